// The power manager: the program's requests for a power state and the notifications
// of its changes. A suspend holds the calling thread until the unit wakes (after
// [power] suspend_ms of unit time, 5000 by default, or at the script's "power resume",
// which the suspended thread itself plays when it is the program's UI thread); other
// states are journalled and return.
#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <pm.h>

#include "kernel/handles.h"
#include "kernel/msgqueue.h"
#include "user/user_internal.h"

namespace wcesim {
namespace {

std::atomic<bool> g_suspended{false};

// A program's request for notifications: the queue it reads, what it asked for.
class Subscription : public KernelObject {
 public:
  std::shared_ptr<MsgQueueCore> queue;
  DWORD flags = 0;
};

std::mutex& SubscriptionMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::vector<std::weak_ptr<Subscription>>& Subscriptions() {
  static auto* list = new std::vector<std::weak_ptr<Subscription>>;
  return *list;
}

// Writes one record into every queue whose request asked for this event.
void Notify(DWORD message, DWORD stateFlags, const char16_t* stateName) {
  size_t nameBytes = (std::char_traits<char16_t>::length(stateName) + 1) * 2;
  std::vector<BYTE> record(std::max<size_t>(16, (12 + nameBytes + 3) & ~(size_t)3), 0);
  auto put32 = [&](size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) record[at + i] = (BYTE)(v >> (8 * i));
  };
  put32(0, message);
  put32(4, stateFlags);
  put32(8, (DWORD)nameBytes);
  for (size_t i = 0; stateName[i]; ++i) {
    record[12 + i * 2] = (BYTE)(stateName[i] & 0xFF);
    record[13 + i * 2] = (BYTE)(stateName[i] >> 8);
  }
  std::vector<std::shared_ptr<Subscription>> targets;
  {
    std::lock_guard<std::mutex> g(SubscriptionMutex());
    auto& subs = Subscriptions();
    subs.erase(std::remove_if(subs.begin(), subs.end(), [](const auto& w) { return w.expired(); }), subs.end());
    for (auto& w : subs)
      if (auto sub = w.lock())
        if (sub->flags & message) targets.push_back(sub);
  }
  for (auto& sub : targets)
    if (!MsgQueuePost(*sub->queue, record.data(), (DWORD)record.size()))
      Journal("debug", "power notification dropped: the program's queue is full or too small");
}

void NotifySuspend() { Notify(PBT_TRANSITION, POWER_STATE_SUSPEND, u"suspend"); }
void NotifyWake() {
  Notify(PBT_RESUME, 0, u"");
  Notify(PBT_TRANSITION, POWER_STATE_ON, u"on");
}

const struct {
  DWORD flag;
  const char* name;
} kStates[] = {
    {POWER_STATE_RESET, "reset"},       {POWER_STATE_SUSPEND, "suspend"}, {POWER_STATE_OFF, "off"},
    {POWER_STATE_CRITICAL, "critical"}, {POWER_STATE_BOOT, "boot"},       {POWER_STATE_IDLE, "idle"},
    {POWER_STATE_UNATTENDED, "unattended"}, {POWER_STATE_USERIDLE, "useridle"}, {POWER_STATE_ON, "on"},
};

// The script's "power resume" wakes a suspended unit.
void InstallScriptHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    SetScriptPowerHandler([](bool suspend) {
      if (suspend) {
        NotifySuspend();
      } else if (g_suspended.exchange(false)) {
        SchedNotify();  // the suspended thread sends the wake's notifications
      } else {
        NotifyWake();
      }
    });
  });
}

// Holds the caller until the unit wakes. True when the script woke it.
bool Suspend() {
  InstallScriptHandler();
  uint64_t ms = (uint64_t)IniGetNumber("power", "suspend_ms", 5000, 0, INT32_MAX);
  uint64_t end = ClockElapsedMs() + ms;
  g_suspended = true;
  NotifySuspend();
  bool woken = false;
  for (;;) {
    uint64_t next = end;
    {
      // The UI thread plays its script meanwhile, so that "power resume" can come.
      user::State& s = user::S();
      user::Lock lk(s.mu);
      if (s.uiQueue && s.uiQueue == &user::MyQueueLocked()) {
        user::ScriptPlayDue(lk);
        next = std::min(end, user::ScriptNextStep());
      }
    }
    if (!g_suspended.load()) {
      woken = true;
      break;
    }
    if (ClockElapsedMs() >= end) break;
    SchedWait(std::max(next, ClockElapsedMs() + 1), [] { return !g_suspended.load(); });
  }
  g_suspended = false;
  NotifyWake();
  return woken;
}

}  // namespace
}  // namespace wcesim

DWORD SetSystemPowerState(LPCWSTR pszState, DWORD dwStateFlags, DWORD dwOptions) {
  using namespace wcesim;
  std::string name;
  if (pszState != NULL && *pszState != 0) {
    name = ToUtf8(pszState);
  } else {
    for (const auto& s : kStates)
      if (dwStateFlags & s.flag) {
        name = s.name;
        break;
      }
  }
  if (name.empty()) return ERROR_INVALID_PARAMETER;
  char details[64];
  snprintf(details, sizeof details, " 0x%08X 0x%08X", (unsigned)dwStateFlags, (unsigned)dwOptions);
  DWORD err = (DWORD)IniGetNumber("power", "fail", 0, 0, UINT32_MAX);
  Journal("power", name + details + (err ? " -> error " + std::to_string(err) : std::string()));
  if (err) return err;
  if (name == "suspend" && !Suspend()) Journal("power", "resume");
  return ERROR_SUCCESS;
}

HANDLE RequestPowerNotifications(HANDLE hMsgQ, DWORD Flags) {
  using namespace wcesim;
  InstallScriptHandler();
  auto sub = std::make_shared<Subscription>();
  sub->queue = MsgQueueOf(hMsgQ);
  if (!sub->queue) return NULL;
  sub->flags = Flags;
  HANDLE h = HandleInsert(sub);
  if (!h) return NULL;
  std::lock_guard<std::mutex> g(SubscriptionMutex());
  Subscriptions().push_back(sub);
  return h;
}

DWORD StopPowerNotifications(HANDLE h) {
  using namespace wcesim;
  if (!HandleRemoveIf<Subscription>(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR_INVALID_HANDLE;
  }
  return ERROR_SUCCESS;
}
