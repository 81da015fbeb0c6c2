// Opening stream drivers by name. The simulated drivers hook in here: this function
// will find the driver registered under the name and return a handle to a
// StreamObject of it. Until then no driver is present.
#include "fs/stream.h"

namespace wcesim {

HANDLE OpenStreamDevice(const std::u16string& name, DWORD access, DWORD share, DWORD creation, DWORD flags) {
  (void)name, (void)access, (void)share, (void)creation, (void)flags;
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}

}  // namespace wcesim
