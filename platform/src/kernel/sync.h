// The objects a thread can wait for (events, threads) and the waits themselves.
// All their states are kept under one lock, SyncMutex(), so that a wait for several
// objects sees and takes them at once. Lock order: the scheduler's lock (held while
// SchedWait asks whether a wait is over) before SyncMutex(); nothing calls the
// scheduler with SyncMutex() held.
#pragma once
#include <mutex>
#include <vector>

#include "kernel/handles.h"

namespace wcesim {

std::mutex& SyncMutex();

struct WaitBlock;

class Waitable : public KernelObject {
 public:
  // SyncMutex() held for all of these.
  virtual bool SignalledLocked() const = 0;
  // A wait that the object satisfied takes it (an auto-reset event resets).
  virtual void TakeLocked() {}
  // The same for one waiting thread: objects that a thread owns (mutexes) answer
  // for the thread; the others as above.
  virtual bool SignalledForLocked(DWORD thread) const {
    (void)thread;
    return SignalledLocked();
  }
  virtual void TakeForLocked(DWORD thread) {
    (void)thread;
    TakeLocked();
  }
  std::vector<WaitBlock*> waiters;  // in the order they began to wait
};

// The object just became signalled (SyncMutex() held): releases the waiters it can,
// in the order they began to wait. The caller calls SchedNotify() after unlocking.
void ReleaseWaitersLocked(Waitable& obj);

}  // namespace wcesim
