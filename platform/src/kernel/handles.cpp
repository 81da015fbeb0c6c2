// The kernel's handle table, and CloseHandle.
#include "kernel/handles.h"

#include <mutex>
#include <unordered_map>

namespace wcesim {
namespace {

// Handle values are multiples of 4 counting up from kFirst, as the device's handles
// look; the counter wraps after 2^30 values and skips values still in use.
constexpr uintptr_t kFirst = 0x10004;
constexpr uintptr_t kStep = 4;
constexpr uintptr_t kCount = uintptr_t(1) << 30;

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  uintptr_t next = 0;  // index of the next value to try
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // kept to the end: static destructors may still close handles
  return *table;
}

}  // namespace

HANDLE HandleInsert(std::shared_ptr<KernelObject> obj) {
  if (!obj) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  HandleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (t.objects.size() >= kCount / 2) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
  }
  for (;;) {
    uintptr_t value = kFirst + t.next * kStep;
    t.next = (t.next + 1) % kCount;
    if (t.objects.emplace(value, obj).second) return reinterpret_cast<HANDLE>(value);
  }
}

std::shared_ptr<KernelObject> HandleLookup(HANDLE h) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second;
}

bool HandleRemove(HANDLE h) {
  std::shared_ptr<KernelObject> last;  // destroyed after the lock is released
  HandleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.objects.end()) return false;
  last = std::move(it->second);
  t.objects.erase(it);
  return true;
}

}  // namespace wcesim

BOOL CloseHandle(HANDLE h) {
  if (!wcesim::HandleRemove(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
