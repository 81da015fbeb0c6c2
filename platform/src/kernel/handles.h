// The kernel's handle table: every HANDLE the kernel hands out (files, find searches,
// and later events, mutexes, threads, drivers) names an object derived from
// KernelObject. Handle values are opaque, never 0 or INVALID_HANDLE_VALUE, and are not
// reused until about a billion other handles have been made. Safe from any thread: a
// caller holding a std::shared_ptr from HandleGet keeps the object alive even if another
// thread closes the handle meanwhile.
#pragma once
#include <memory>

#include <windows.h>

namespace wcesim {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// The searches that FindClose ends: folder searches and device searches.
class FindHandleObject : public KernelObject {};

// Makes a new handle for obj (several handles may name the same object). NULL, with
// ERROR_NOT_ENOUGH_MEMORY, when obj is empty or the table is full.
HANDLE HandleInsert(std::shared_ptr<KernelObject> obj);

// The object a handle names, or empty (the caller sets ERROR_INVALID_HANDLE).
std::shared_ptr<KernelObject> HandleLookup(HANDLE h);

// The object a handle names if it is a T, else empty.
template <class T>
std::shared_ptr<T> HandleGet(HANDLE h) {
  return std::dynamic_pointer_cast<T>(HandleLookup(h));
}

// Removes a handle; the object is destroyed when its last handle is closed and no
// caller holds it any more. False when h names nothing.
bool HandleRemove(HANDLE h);

// Removes h only if it names a T (FindClose closes find handles, and nothing else).
template <class T>
bool HandleRemoveIf(HANDLE h) {
  return HandleGet<T>(h) && HandleRemove(h);
}

}  // namespace wcesim
