// Threads and critical sections. A new thread runs on a thread of the host; the
// scheduler of the virtual clock counts it from its creation (or its resumption) to
// its end, so the clock does not jump while it may still run.
#include <sys/syscall.h>
#include <unistd.h>

#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>

#include <windows.h>

#include "kernel/sync.h"

namespace wcesim {
namespace {

using Guard = std::lock_guard<std::mutex>;

// All fields under SyncMutex().
class ThreadObject : public Waitable {
 public:
  bool SignalledLocked() const override { return ended; }

  DWORD id = 0;            // set by the thread as it starts
  DWORD suspendCount = 0;  // held while above 0
  bool go = false;         // let go: counted by the scheduler from now on
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  int priority = 251;  // 0..255, kept for the program to read back
  std::condition_variable cv;  // id set, or go
};

// The calling thread's own object (threads made by CreateThread), for GetCurrentThread().
thread_local ThreadObject* t_self = nullptr;
// The priority of a thread the program did not make (its first thread).
thread_local int t_priority = 251;

void RunThread(std::shared_ptr<ThreadObject> t, LPTHREAD_START_ROUTINE start, LPVOID param) {
  {
    std::unique_lock<std::mutex> lk(SyncMutex());
    t->id = GetCurrentThreadId();
    t->cv.notify_all();
    t->cv.wait(lk, [&] { return t->go; });
  }
  SchedThreadBegin();
  t_self = t.get();
  DWORD code = start(param);
  t_self = nullptr;
  {
    Guard g(SyncMutex());
    t->exitCode = code;
    t->ended = true;
    ReleaseWaitersLocked(*t);
  }
  SchedNotify();
  SchedThreadEnd();
}

// Counts the thread with the scheduler before it may run, then lets it go.
void LetGo(ThreadObject& t) {
  SchedThreadAnnounce();
  Guard g(SyncMutex());
  t.go = true;
  t.cv.notify_all();
}

// A critical section's lock. Only a thread that must wait goes through the scheduler.
struct CsLock {
  std::mutex mu;
  DWORD owner = 0;
  DWORD depth = 0;
  int waiting = 0;
};

CsLock* LockOf(LPCRITICAL_SECTION cs, const char* fn) {
  CsLock* l = cs ? static_cast<CsLock*>(cs->impl) : nullptr;
  if (!l) fprintf(stderr, "%s: %s on a critical section that is not initialized\n", ProgramName().c_str(), fn);
  return l;
}

}  // namespace
}  // namespace wcesim

using wcesim::ThreadObject;

DWORD GetCurrentThreadId(void) { return (DWORD)syscall(SYS_gettid); }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  // The creator is one of the program's threads: the clock must not jump while it runs.
  wcesim::SchedWait(0, [] { return true; });
  auto t = std::make_shared<ThreadObject>();
  bool suspended = (flags & CREATE_SUSPENDED) != 0;
  t->suspendCount = suspended ? 1 : 0;
  HANDLE h = wcesim::HandleInsert(t);
  if (!h) return NULL;
  try {
    std::thread(wcesim::RunThread, t, start, param).detach();
  } catch (const std::system_error&) {
    wcesim::HandleRemove(h);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
  }
  DWORD id;
  {
    std::unique_lock<std::mutex> lk(wcesim::SyncMutex());
    t->cv.wait(lk, [&] { return t->id != 0; });
    id = t->id;
  }
  if (!suspended) wcesim::LetGo(*t);
  if (threadId) *threadId = id;
  return h;
}

DWORD ResumeThread(HANDLE thread) {
  std::shared_ptr<ThreadObject> t = wcesim::HandleGet<ThreadObject>(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return (DWORD)-1;
  }
  DWORD previous;
  {
    std::lock_guard<std::mutex> g(wcesim::SyncMutex());
    previous = t->suspendCount;
    if (previous > 0) t->suspendCount--;
  }
  if (previous == 1) wcesim::LetGo(*t);
  return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  std::shared_ptr<ThreadObject> t = wcesim::HandleGet<ThreadObject>(thread);
  if (!t || !exitCode) {
    SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(wcesim::SyncMutex());
  *exitCode = t->ended ? t->exitCode : STILL_ACTIVE;
  return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) cs->impl = new wcesim::CsLock;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  delete static_cast<wcesim::CsLock*>(cs->impl);
  cs->impl = nullptr;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  wcesim::CsLock* l = wcesim::LockOf(cs, "TryEnterCriticalSection");
  if (!l) return FALSE;
  DWORD me = GetCurrentThreadId();
  std::lock_guard<std::mutex> g(l->mu);
  if (l->owner != 0 && l->owner != me) return FALSE;
  l->owner = me;
  l->depth++;
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (TryEnterCriticalSection(cs)) return;
  wcesim::CsLock* l = static_cast<wcesim::CsLock*>(cs ? cs->impl : nullptr);
  if (!l) return;
  DWORD me = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> g(l->mu);
    l->waiting++;
  }
  // Waits as any other wait does, so the clock may jump meanwhile.
  wcesim::SchedWait(UINT64_MAX, [&] {
    std::lock_guard<std::mutex> g(l->mu);
    if (l->owner != 0) return false;
    l->owner = me;
    l->depth = 1;
    l->waiting--;
    return true;
  });
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  wcesim::CsLock* l = wcesim::LockOf(cs, "LeaveCriticalSection");
  if (!l) return;
  bool wake;
  {
    std::lock_guard<std::mutex> g(l->mu);
    if (l->owner != GetCurrentThreadId() || l->depth == 0) return;  // not held by this thread
    if (--l->depth == 0) l->owner = 0;
    wake = l->owner == 0 && l->waiting > 0;
  }
  if (wake) wcesim::SchedNotify();
}

namespace {
// The priority field of a thread handle (or of the calling thread for
// GetCurrentThread()); null with the error set.
int* PriorityOf(HANDLE thread, std::shared_ptr<ThreadObject>& hold) {
  if (thread == GetCurrentThread()) return wcesim::t_self ? &wcesim::t_self->priority : &wcesim::t_priority;
  hold = wcesim::HandleGet<ThreadObject>(thread);
  if (!hold) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &hold->priority;
}
}  // namespace

HANDLE GetCurrentThread(void) { return reinterpret_cast<HANDLE>(intptr_t(-2)); }

BOOL CeSetThreadPriority(HANDLE thread, int priority) {
  if (priority < 0 || priority > 255) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<ThreadObject> hold;
  std::lock_guard<std::mutex> g(wcesim::SyncMutex());
  int* p = PriorityOf(thread, hold);
  if (!p) return FALSE;
  *p = priority;
  return TRUE;
}

int CeGetThreadPriority(HANDLE thread) {
  std::shared_ptr<ThreadObject> hold;
  std::lock_guard<std::mutex> g(wcesim::SyncMutex());
  int* p = PriorityOf(thread, hold);
  return p ? *p : THREAD_PRIORITY_ERROR_RETURN;
}

BOOL SetThreadPriority(HANDLE thread, int level) {
  if (level < THREAD_PRIORITY_TIME_CRITICAL || level > THREAD_PRIORITY_IDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return CeSetThreadPriority(thread, 248 + level);
}

int GetThreadPriority(HANDLE thread) {
  int p = CeGetThreadPriority(thread);
  if (p == THREAD_PRIORITY_ERROR_RETURN) return p;
  return p < 248 ? THREAD_PRIORITY_TIME_CRITICAL : p - 248;
}
