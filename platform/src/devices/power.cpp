// The power manager: the program's requests for a power state. A suspend holds the
// calling thread until the unit wakes (after [power] suspend_ms of unit time, 5000 by
// default, or at the script's "power resume"); other states are journalled and return.
#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <pm.h>

namespace wcesim {
namespace {

std::atomic<bool> g_suspended{false};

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
      if (!suspend && g_suspended.exchange(false)) SchedNotify();
    });
  });
}

// Holds the caller until the unit wakes. True when the script woke it.
bool Suspend() {
  InstallScriptHandler();
  uint32_t ms = (uint32_t)IniGetInt("power", "suspend_ms", 5000);
  g_suspended = true;
  bool woken = SchedWait(ClockElapsedMs() + ms, [] { return !g_suspended.load(); });
  g_suspended = false;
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
  DWORD err = (DWORD)IniGetInt("power", "fail", 0);
  Journal("power", name + details + (err ? " -> error " + std::to_string(err) : std::string()));
  if (err) return err;
  if (name == "suspend" && !Suspend()) Journal("power", "resume");
  return ERROR_SUCCESS;
}
