// Objects behind file handles: the files below the unit and, later, the stream
// drivers ("BKL1:"). ReadFile, WriteFile, SetFilePointer, GetFileSize, SetEndOfFile
// and FlushFileBuffers call these; each returns false with the error set.
#pragma once
#include <cstdint>
#include <string>

#include "kernel/handles.h"

namespace wcesim {

class StreamObject : public KernelObject {
 public:
  virtual bool Read(void* buf, DWORD toRead, DWORD& read) = 0;
  virtual bool Write(const void* buf, DWORD toWrite, DWORD& written) = 0;
  // Moves the position by distance from FILE_BEGIN, FILE_CURRENT or FILE_END.
  virtual bool Seek(int64_t distance, DWORD method, uint64_t& position) {
    (void)distance, (void)method, (void)position;
    return Unsupported();
  }
  virtual bool Size(uint64_t& size) {
    (void)size;
    return Unsupported();
  }
  virtual bool SetEnd() { return Unsupported(); }
  virtual bool Flush() { return true; }

 protected:
  static bool Unsupported() {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
};

// Opens a stream driver by its name ("BKL1:"). The hook for the simulated drivers:
// until they exist, every device name fails with ERROR_FILE_NOT_FOUND.
HANDLE OpenStreamDevice(const std::u16string& name, DWORD access, DWORD share, DWORD creation, DWORD flags);

}  // namespace wcesim
