// Timers. A timer makes no message until it is due and its thread has nothing else
// to do; then GetMessage makes one WM_TIMER and the timer is armed again. So a
// killed timer leaves no WM_TIMER behind, and a slow thread never gets a pile of them.
#include <wcesim/unit.h>

#include <algorithm>

#include "user/user_internal.h"

namespace user {

uint64_t NextTimerDue(Queue* q) {
  uint64_t next = kNever;
  for (const Timer& t : S().timers)
    if (t.queue == q) next = std::min(next, t.due);
  return next;
}

void DropTimersLocked(HWND hwnd) {
  State& s = S();
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 s.timers.end());
}

}  // namespace user

using namespace user;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  State& s = S();
  Lock lk(s.mu);
  Queue* q;
  if (hwnd) {
    Window* w = Find(hwnd);
    if (!w || w->destroying) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    q = w->queue ? w->queue : &MyQueueLocked();
  } else {
    q = &MyQueueLocked();
    // A thread timer keeps its id when set again; a new one gets a fresh id.
    bool known = false;
    for (const Timer& t : s.timers) known = known || (!t.hwnd && t.id == id && t.queue == q);
    if (!known) {
      do {
        id = ++s.nextTimerId;
      } while (id == 0);
    }
  }
  uint64_t due = wcesim::ClockElapsedMs() + std::max<UINT>(elapse, 1);
  auto it = std::find_if(s.timers.begin(), s.timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && t.queue == q; });
  if (it != s.timers.end()) {
    it->elapse = elapse;
    it->proc = proc;
    it->due = due;
    it->order = ++s.timerOrder;
  } else {
    s.timers.push_back(Timer{hwnd, id, elapse, proc, due, q, ++s.timerOrder});
  }
  Unblock(q);  // its thread may wait for an earlier deadline now
  return hwnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  State& s = S();
  Lock lk(s.mu);
  Queue* q = hwnd ? nullptr : &MyQueueLocked();
  auto it = std::find_if(s.timers.begin(), s.timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && (hwnd || t.queue == q); });
  if (it == s.timers.end()) {
    SetLastError(hwnd && !Find(hwnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s.timers.erase(it);
  return TRUE;
}
