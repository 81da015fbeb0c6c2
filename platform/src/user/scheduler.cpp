// The scheduler of the virtual clock. Each thread of the program that the platform
// knows of (a thread with a message queue, or one announced through wcesim/script.h)
// is runnable until it waits. When every one of them waits, nothing can happen before
// the nearest deadline (a timer, a script step, a timed wait), so the clock jumps
// there. When there is none, or it lies beyond the idle limit after the script ended,
// the program is ended with "exit idle".
#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "user/user_internal.h"

namespace user {

namespace {

struct ThreadMark {
  bool counted = false;
  ~ThreadMark() {
    if (!counted) return;
    State& s = S();
    Lock lk(s.mu);
    s.known--;
    s.cv.notify_all();
  }
};
thread_local ThreadMark t_mark;

bool AllWaitLocked() {
  State& s = S();
  return s.announced == 0 && s.playing == 0 && s.blocked >= s.known;
}

// How long the program may go on with nothing to do after its script has ended.
uint64_t IdleLimit() {
  static const uint64_t limit = (uint64_t)wcesim::IniGetNumber("clock", "idle_limit", 60000, 0, INT32_MAX);
  return limit;
}

[[noreturn]] void ExitIdle(uint64_t at) {
  wcesim::ClockAdvanceTo(at);
  EndProgram(true, "idle", wcesim::kIdleExitCode,
             "idle for " + std::to_string(IdleLimit()) +
                 " ms of unit time; ended (the virtual clock's [clock] idle_limit; a unit on the real clock has "
                 "none: tools/unit/newunit --clock real)");
}

// Every known thread waits: moves the clock to the nearest deadline (a wait's, a
// timer's or the script's next step), plays the script steps due then and wakes the
// threads whose deadline it is.
void JumpLocked(Lock& lk, Queue& self) {
  State& s = S();
  uint64_t target = kNever;
  for (Queue* q : s.queues)
    if (q->blocked) target = std::min(target, q->deadline);
  for (Queue* q : s.waiters)
    if (q->blocked) target = std::min(target, q->deadline);
  // The script's next step falls due at its own time, whatever the program waits for.
  target = std::min(target, ScriptNextStep());
  // The program idles from the script's end (or the wait after it) on, but only while
  // every thread waits: the clock a thread moved by sleeping meanwhile (an animation)
  // is not idle time.
  uint64_t scriptEnd = 0;
  const bool scriptActive = ScriptActive(&scriptEnd);
  const uint64_t idleFrom = std::max(scriptEnd, wcesim::ClockElapsedMs());
  const uint64_t idleEnd = scriptActive ? kNever : idleFrom + (IdleLimit() - std::min(s.idleMs, IdleLimit()));
  if (target == kNever || target > idleEnd) {
    // Give threads the platform does not know of a moment of real time to speak up.
    s.cv.wait_for(lk, std::chrono::milliseconds(200));
    if (!self.blocked || !AllWaitLocked()) return;
    ExitIdle(std::max<uint64_t>(idleEnd, wcesim::ClockElapsedMs()));
  }
  if (!scriptActive && target > idleFrom) s.idleMs += target - idleFrom;
  wcesim::ClockAdvanceTo(target);
  ScriptPlayDue(lk);
  uint64_t now = wcesim::ClockElapsedMs();
  for (Queue* q : s.queues)
    if (q->blocked && q->deadline <= now) Unblock(q);
  for (Queue* q : s.waiters)
    if (q->blocked && q->deadline <= now) Unblock(q);
  s.cv.notify_all();
}

}  // namespace

void CountThisThreadLocked() {
  if (t_mark.counted) return;
  t_mark.counted = true;
  S().known++;
}

void WaitLocked(Lock& lk, Queue& q, uint64_t deadline) {
  State& s = S();
  uint64_t now = wcesim::ClockElapsedMs();
  if (!wcesim::ClockIsVirtual()) {
    if (deadline == kNever) {
      s.cv.wait_for(lk, std::chrono::seconds(1));
    } else if (deadline > now) {
      s.cv.wait_for(lk, std::chrono::milliseconds(deadline - now));
    }
    return;
  }
  if (deadline <= now) return;
  q.blocked = true;
  q.deadline = deadline;
  s.blocked++;
  while (q.blocked && wcesim::ClockElapsedMs() < deadline) {
    if (AllWaitLocked()) {
      JumpLocked(lk, q);
      continue;
    }
    // Only a check of the state; nothing moves on real time.
    s.cv.wait_for(lk, std::chrono::milliseconds(100));
  }
  if (q.blocked) {
    q.blocked = false;
    s.blocked--;
  }
}

}  // namespace user

namespace wcesim {

using namespace user;

void SchedThreadAnnounce() {
  State& s = S();
  Lock lk(s.mu);
  s.announced++;
  // The creator runs: it counts from now on too. A thread the platform did not know
  // of yet (a program's first thread before its first wait) would else let the new
  // thread move the clock under it, as far as the real time it takes to wait allows.
  CountThisThreadLocked();
}

void SchedThreadBegin() {
  State& s = S();
  Lock lk(s.mu);
  if (s.announced > 0) s.announced--;
  CountThisThreadLocked();
  s.cv.notify_all();
}

void SchedThreadEnd() {
  State& s = S();
  Lock lk(s.mu);
  if (t_mark.counted) {
    t_mark.counted = false;
    s.known--;
  }
  s.cv.notify_all();
}

bool SchedWait(uint64_t deadlineMs, const std::function<bool()>& ready) {
  State& s = S();
  Lock lk(s.mu);
  CountThisThreadLocked();
  Queue self;
  s.waiters.push_back(&self);
  bool ok;
  while (!(ok = ready()) && ClockElapsedMs() < deadlineMs) WaitLocked(lk, self, deadlineMs);
  s.waiters.erase(std::remove(s.waiters.begin(), s.waiters.end(), &self), s.waiters.end());
  return ok;
}

void SchedSleep(uint64_t ms) {
  State& s = S();
  Lock lk(s.mu);
  uint64_t wake = ClockElapsedMs() + ms;
  // The script's steps that fall due while the thread sleeps come at their own time.
  for (;;) {
    WaitForScriptPlayerLocked(lk);  // a step another thread plays comes at its own time
    uint64_t next = ScriptNextStep();
    if (next > wake) break;
    ClockAdvanceTo(next);
    ScriptPlayDue(lk);
  }
  ClockAdvanceTo(wake);
  s.cv.notify_all();
}

void SchedNotify() {
  State& s = S();
  Lock lk(s.mu);
  for (Queue* q : s.waiters) Unblock(q);
  s.cv.notify_all();
}

}  // namespace wcesim
