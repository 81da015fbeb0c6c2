// Events and the wait functions. A wait first tries to take its objects; when it
// cannot, it puts a wait block on each of them and waits through the scheduler, so a
// timed wait runs on the unit's clock. An object that becomes signalled releases the
// blocks waiting on it there and then, under SyncMutex(), in the order they began to
// wait: an auto-reset event releases exactly one waiter, and a wait for all objects
// takes them all at once or none.
#include "kernel/sync.h"

#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <windows.h>

namespace wcesim {

std::mutex& SyncMutex() {
  static std::mutex* mu = new std::mutex;  // kept to the end: detached threads may still end
  return *mu;
}

struct WaitBlock {
  std::vector<Waitable*> objects;  // the waiting thread holds them alive
  bool all = false;
  DWORD thread = 0;  // the waiting thread
  int result = -1;  // the index that ended the wait (0 for wait-all); -1 while it waits
};

namespace {

using Guard = std::lock_guard<std::mutex>;

// Ends the wait if its objects allow it, taking them (SyncMutex() held).
bool TrySatisfyLocked(WaitBlock& w) {
  if (w.all) {
    for (Waitable* o : w.objects)
      if (!o->SignalledForLocked(w.thread)) return false;
    for (Waitable* o : w.objects) o->TakeForLocked(w.thread);
    w.result = 0;
    return true;
  }
  for (size_t i = 0; i < w.objects.size(); ++i) {
    if (w.objects[i]->SignalledForLocked(w.thread)) {
      w.objects[i]->TakeForLocked(w.thread);
      w.result = (int)i;
      return true;
    }
  }
  return false;
}

class EventObject : public Waitable {
 public:
  EventObject(bool manual, bool initial) : m_manual(manual), m_signalled(initial) {}
  bool SignalledLocked() const override { return m_signalled; }
  void TakeLocked() override {
    if (!m_manual) m_signalled = false;
  }
  void SetLocked(bool on) { m_signalled = on; }
  // The name it was created with (empty: unnamed); set once, before it is shared.
  std::u16string name;

 private:
  const bool m_manual;
  bool m_signalled;
};

// Named events of the program. An entry outlives its event only until the next
// named create sweeps it.
std::map<std::u16string, std::weak_ptr<EventObject>>& NamedLocked() {
  static auto* named = new std::map<std::u16string, std::weak_ptr<EventObject>>;
  return *named;
}

enum class EventOp { Set, Reset, Pulse };

void Apply(EventObject& e, EventOp op) {
  {
    Guard g(SyncMutex());
    if (op == EventOp::Reset) {
      e.SetLocked(false);
      return;
    }
    e.SetLocked(true);
    ReleaseWaitersLocked(e);
    if (op == EventOp::Pulse) e.SetLocked(false);
  }
  SchedNotify();
}

// A program's change of a named event leaves the program: it is journalled.
BOOL ApplyToHandle(HANDLE h, EventOp op) {
  std::shared_ptr<EventObject> e = HandleGet<EventObject>(h);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!e->name.empty())
    Journal("event", ToUtf8(e->name) + (op == EventOp::Set ? " set" : op == EventOp::Reset ? " reset" : " pulse"));
  Apply(*e, op);
  return TRUE;
}

// The script's "event NAME" line sets the program's event of that name, if any.
void SetNamedEventFromScript(const std::string& name) {
  std::shared_ptr<EventObject> e;
  {
    Guard g(SyncMutex());
    auto it = NamedLocked().find(FromUtf8(name));
    if (it != NamedLocked().end()) e = it->second.lock();
  }
  if (e) Apply(*e, EventOp::Set);
}

// Registered before main, while no script plays yet.
const bool kScriptEventsHooked = (SetScriptEventHandler(SetNamedEventFromScript), true);

}  // namespace

void ReleaseWaitersLocked(Waitable& obj) {
  // A released block stays in the list until its thread takes it out.
  for (WaitBlock* w : obj.waiters) {
    if (!obj.SignalledLocked()) break;
    if (w->result < 0) TrySatisfyLocked(*w);
  }
}

}  // namespace wcesim

using wcesim::Waitable;
using wcesim::WaitBlock;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  (void)wcesim::kScriptEventsHooked;  // the script hook, registered before main
  std::u16string key = name ? std::u16string(name) : std::u16string();
  if (key.size() > MAX_PATH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  std::shared_ptr<wcesim::EventObject> e;
  bool existed = false;
  if (key.empty()) {
    e = std::make_shared<wcesim::EventObject>(manualReset != FALSE, initialState != FALSE);
  } else {
    std::lock_guard<std::mutex> g(wcesim::SyncMutex());
    auto& named = wcesim::NamedLocked();
    for (auto it = named.begin(); it != named.end();) it = it->second.expired() ? named.erase(it) : std::next(it);
    auto it = named.find(key);
    if (it != named.end()) {
      e = it->second.lock();
      existed = true;
    } else {
      e = std::make_shared<wcesim::EventObject>(manualReset != FALSE, initialState != FALSE);
      e->name = key;
      named.emplace(key, e);
    }
  }
  HANDLE h = wcesim::HandleInsert(e);
  if (!h) return NULL;
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL SetEvent(HANDLE event) { return wcesim::ApplyToHandle(event, wcesim::EventOp::Set); }
BOOL ResetEvent(HANDLE event) { return wcesim::ApplyToHandle(event, wcesim::EventOp::Reset); }
BOOL PulseEvent(HANDLE event) { return wcesim::ApplyToHandle(event, wcesim::EventOp::Pulse); }

BOOL EventModify(HANDLE event, DWORD func) {
  switch (func) {
    case EVENT_SET:
      return SetEvent(event);
    case EVENT_RESET:
      return ResetEvent(event);
    case EVENT_PULSE:
      return PulseEvent(event);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<Waitable>> held;
  held.reserve(count);
  WaitBlock w;
  w.all = waitAll != FALSE;
  w.thread = GetCurrentThreadId();
  for (DWORD i = 0; i < count; ++i) {
    std::shared_ptr<Waitable> o = wcesim::HandleGet<Waitable>(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // A wait for all may not name one object twice (it could never take it twice).
    if (w.all && std::find(w.objects.begin(), w.objects.end(), o.get()) != w.objects.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    w.objects.push_back(o.get());
    held.push_back(std::move(o));
  }
  std::mutex& mu = wcesim::SyncMutex();
  {
    std::lock_guard<std::mutex> g(mu);
    if (wcesim::TrySatisfyLocked(w)) return WAIT_OBJECT_0 + (DWORD)w.result;
    if (ms == 0) return WAIT_TIMEOUT;
    for (Waitable* o : w.objects) o->waiters.push_back(&w);
  }
  uint64_t deadline = ms == INFINITE ? UINT64_MAX : wcesim::ClockElapsedMs() + ms;
  wcesim::SchedWait(deadline, [&] {
    std::lock_guard<std::mutex> g(mu);
    return w.result >= 0;
  });
  std::lock_guard<std::mutex> g(mu);
  for (Waitable* o : w.objects) o->waiters.erase(std::remove(o->waiters.begin(), o->waiters.end(), &w), o->waiters.end());
  return w.result >= 0 ? WAIT_OBJECT_0 + (DWORD)w.result : WAIT_TIMEOUT;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForMultipleObjects(1, &h, FALSE, ms); }
