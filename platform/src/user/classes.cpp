// Window classes, the window manager's state and the threads' message queues.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "user/user_internal.h"

namespace user {

State& S() {
  // Made on first use (static initialisers register classes before main) and kept to
  // the end: threads may still post while the process exits.
  static State* state = new State;
  return *state;
}

DWORD CurrentThreadId() { return (DWORD)syscall(SYS_gettid); }

namespace {

// The registered class of a name (compared without case); null with
// ERROR_CLASS_DOES_NOT_EXIST when there is none. The caller holds the lock.
WndClass* FindClassOrFail(State& s, LPCWSTR className) {
  auto it = s.classes.find(Fold(className));
  if (it == s.classes.end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return nullptr;
  }
  return it->second.get();
}

// Removes a thread's queue when the thread ends.
struct QueueHolder {
  Queue* q = nullptr;
  ~QueueHolder() {
    if (!q) return;
    State& s = S();
    Lock lk(s.mu);
    FailPendingSends(q, nullptr);
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.queue == q; }),
                   s.timers.end());
    s.queues.erase(std::remove(s.queues.begin(), s.queues.end(), q), s.queues.end());
    for (auto& kv : s.windows)
      if (kv.second->queue == q) kv.second->queue = nullptr;
    if (s.uiQueue == q) s.uiQueue = nullptr;
    if (q->blocked) s.blocked--;
    delete q;
    s.cv.notify_all();
  }
};
thread_local QueueHolder t_queue;

}  // namespace

Queue& MyQueueLocked() {
  if (!t_queue.q) {
    State& s = S();
    t_queue.q = new Queue;
    t_queue.q->threadId = CurrentThreadId();
    s.queues.push_back(t_queue.q);
    CountThisThreadLocked();  // a thread with a queue counts as runnable unless it waits
  }
  return *t_queue.q;
}

std::u16string Fold(const std::u16string& s) {
  std::u16string out = s;
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = (char16_t)(c - u'A' + u'a');
  return out;
}

}  // namespace user

using namespace user;

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpszClassName[0] || !wc->lpfnWndProc || wc->cbWndExtra < 0 ||
      wc->cbClsExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& s = S();
  Lock lk(s.mu);
  std::u16string name = wc->lpszClassName;
  std::u16string key = Fold(name);
  if (s.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // The atom: the lowest number from 0xC001 on that no class alive holds; the number
  // of a class unregistered is free again.
  std::set<ATOM> taken;
  for (const auto& kv : s.classes) taken.insert(kv.second->atom);
  ATOM atom = 0xC001;
  while (atom != 0 && taken.count(atom)) ++atom;
  if (atom == 0) {  // every number is held
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto cls = std::make_shared<WndClass>();
  cls->name = name;
  cls->wc = *wc;
  cls->wc.lpszClassName = nullptr;  // the name is kept in the class itself
  cls->wc.lpszMenuName = nullptr;
  cls->atom = atom;
  s.classes[key] = cls;
  return atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  State& s = S();
  Lock lk(s.mu);
  WndClass* cls = FindClassOrFail(s, className);
  if (!cls) return FALSE;
  if (cls->windows > 0) {
    SetLastError(ERROR_ACCESS_DENIED);  // windows of the class still exist
    return FALSE;
  }
  s.classes.erase(Fold(className));
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, LPWNDCLASSW wc) {
  if (!className || !wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  State& s = S();
  Lock lk(s.mu);
  const WndClass* cls = FindClassOrFail(s, className);
  if (!cls) return FALSE;
  *wc = cls->wc;
  wc->lpszClassName = className;
  return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR name, int maxCount) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = FindOrFail(hwnd);
  if (!w) return 0;
  if (!name || maxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = std::min((int)w->cls->name.size(), maxCount - 1);
  std::copy(w->cls->name.begin(), w->cls->name.begin() + n, name);
  name[n] = 0;
  return n;
}
