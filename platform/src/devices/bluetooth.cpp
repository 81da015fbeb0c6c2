// The Bluetooth stack of the unit: its service "BTD0:" (start and stop), the stack
// API (hardware status, scan mask), its notifications into message queues, and the
// radio test driver "HCE8:" that puts the controller into its test modes.
//
// unit.ini [BTD0]: running=0|1, scan=<mask>, and fail_api=<calls>|all with
// fail_api_error=N for the stack API, besides the driver keys of every driver.
// unit.ini [HCE8]: test=<what the controller does> (idle, dut, tx ..., rx ...,
// carrier ...), written by the driver.
#include <wcesim/unit.h>

#include <bt_api.h>
#include <service.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devices/driver.h"
#include "kernel/msgqueue.h"

namespace wcesim {

namespace {

const char kStack[] = "BTD0";
constexpr DWORD kErrorAlreadyInitialized = 1247;

bool StackRunning() { return IniGetNumber(kStack, "running", 0, 0, 1) != 0; }

void SetStack(const std::string& key, const std::string& value) {
  if (IniGet(kStack, key, "\x01") != value) IniSet(kStack, key, value);
}

std::string Hex2(unsigned v) {
  char buf[8];
  snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}

// ---- notifications -------------------------------------------------------

struct Listener {
  HANDLE id;
  DWORD classes;
  std::shared_ptr<MsgQueueCore> queue;
};

struct Notifications {
  std::mutex mu;
  std::vector<Listener> listeners;
  std::vector<std::pair<DWORD, BTEVENT>> held;  // class, event
  uintptr_t next = 0xB7E0010;
};

Notifications& Notes() {
  static auto* n = new Notifications;
  return *n;
}

const char* EventName(DWORD id) { return id == BTE_STACK_UP ? "stack up" : id == BTE_STACK_DOWN ? "stack down" : "event"; }

// Delivers an event to every queue that listens for its class, or holds it.
void Raise(DWORD cls, DWORD id) {
  BTEVENT ev = {};
  ev.dwEventId = id;
  std::vector<std::shared_ptr<MsgQueueCore>> targets;
  {
    Notifications& n = Notes();
    std::lock_guard<std::mutex> g(n.mu);
    for (const Listener& l : n.listeners)
      if (l.classes & cls) targets.push_back(l.queue);
    if (targets.empty()) n.held.push_back({cls, ev});
  }
  for (auto& q : targets) MsgQueuePost(*q, &ev, sizeof ev);
  Journal("bt", std::string("notify ") + EventName(id) + " (" + std::to_string(id) + ") -> " +
                    (targets.empty() ? "held" : std::to_string(targets.size()) + " queue(s)"));
}

// ---- the stack's service -------------------------------------------------

class StackService : public Driver {
 public:
  std::u16string LegacyName() const override { return u"BTD0:"; }
  std::u16string DeviceKey() const override { return u"Services\\BTD"; }

  bool IoControl(DWORD code, const std::vector<BYTE>& in, BYTE*, DWORD, DWORD&) override {
    if (code != IOCTL_SERVICE_START && code != IOCTL_SERVICE_STOP) return Fail(ERROR_NOT_SUPPORTED);
    // The service's argument: the wide text "card" with its terminator.
    std::u16string arg;
    if (!GetLeText(in, in.size() / 2, arg) || arg != u"card") return Fail(ERROR_INVALID_PARAMETER);
    bool start = code == IOCTL_SERVICE_START;
    if (start == StackRunning()) return Fail(start ? kErrorAlreadyInitialized : ERROR_SERVICE_NOT_ACTIVE);
    Set("running", start ? "1" : "0");
    if (start) {
      Set("scan", "0");  // a fresh stack scans for nothing until told
    } else {
      IniSet("HCE8", "test", "idle");
    }
    Raise(BTE_CLASS_STACK, start ? BTE_STACK_UP : BTE_STACK_DOWN);
    return true;
  }
};

// ---- the radio test driver -----------------------------------------------

constexpr size_t kBlock = 16;
constexpr DWORD kChannels = 79, kPackets = 24, kPatterns = 4;

class RadioTestDriver : public Driver {
 public:
  std::u16string LegacyName() const override { return u"HCE8:"; }
  std::u16string DeviceKey() const override { return u"Drivers\\BuiltIn\\HCE"; }

  bool IoControl(DWORD code, const std::vector<BYTE>& in, BYTE*, DWORD, DWORD&) override {
    if (code < 1 || code > 8) return Fail(ERROR_NOT_SUPPORTED);
    if (in.size() != kBlock) return Fail(ERROR_INVALID_PARAMETER);
    if (!StackRunning()) return Fail(ERROR_SERVICE_NOT_ACTIVE);
    const BYTE* b = in.data();
    switch (code) {
      case 1:  // local name: the block holds the text's address
        Set("name", "set");
        return true;
      case 2:  // write scan enable
        if (b[0] > 3) return Fail(ERROR_INVALID_PARAMETER);
        SetStack("scan", std::to_string(b[0]));
        return true;
      case 3: {  // set event filter
        std::string filter;
        for (int i = 0; i < 9; ++i) filter += Hex2(b[i]);
        Set("filter", filter);
        return true;
      }
      case 4:  // enable device-under-test mode
        Set("test", "dut");
        return true;
      case 5:  // reset
        Set("test", "idle");
        SetStack("scan", "0");
        return true;
      case 6: {  // transmitter test; packet and pattern one past their lists: the carrier
        DWORD ch = GetLe32(b), packet = GetLe32(b + 4), pattern = GetLe32(b + 8), hop = GetLe32(b + 12);
        if (ch >= kChannels || hop > 1) return Fail(ERROR_INVALID_PARAMETER);
        if (packet == kPackets && pattern == kPatterns) {
          Set("test", "carrier channel=" + std::to_string(ch));
          return true;
        }
        if (packet >= kPackets || pattern >= kPatterns) return Fail(ERROR_INVALID_PARAMETER);
        Set("test", "tx channel=" + std::to_string(ch) + " packet=" + std::to_string(packet) +
                        " pattern=" + std::to_string(pattern) + " hopping=" + std::to_string(hop));
        return true;
      }
      case 7: {  // receiver channel
        DWORD ch = GetLe32(b);
        if (ch >= kChannels) return Fail(ERROR_INVALID_PARAMETER);
        Set("rx_channel", std::to_string(ch));
        return true;
      }
      case 8:  // receiver test on the channel given before
        Set("test", "rx channel=" + std::to_string(Number("rx_channel", 0, 0, kChannels - 1)));
        return true;
    }
    return Fail(ERROR_NOT_SUPPORTED);
  }
};

// The stack API's injected failures: [BTD0] fail_api=<names>|all, fail_api_error=N.
// An item that names no stack call is reported (once a run), as a typing error would
// otherwise leave the call working unnoticed.
bool ApiFails(const char* name, int& err) {
  static const char* const kCalls[] = {"BthGetHardwareStatus", "BthReadScanEnableMask", "BthWriteScanEnableMask",
                                       "RequestBluetoothNotifications"};
  std::string list = IniGet(kStack, "fail_api", "");
  if (list.empty()) return false;
  std::string item;
  bool match = false;
  for (size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || list[i] == ',') {
      while (!item.empty() && item.front() == ' ') item.erase(item.begin());
      while (!item.empty() && item.back() == ' ') item.pop_back();
      if (item == "all" || EqualNoCaseAscii(item, name)) match = true;
      bool known = item.empty() || item == "all";
      for (const char* call : kCalls) known = known || EqualNoCaseAscii(item, call);
      if (!known) IniReportValue(kStack, "fail_api", list, "holds " + item + ", not a stack call", "the other calls");
      item.clear();
    } else {
      item += list[i];
    }
  }
  if (match) err = (int)IniGetNumber(kStack, "fail_api_error", ERROR_GEN_FAILURE, 0, INT32_MAX);
  return match;
}

int Result(const std::string& call, int err) {
  Journal("bt", call + " -> " + std::to_string(err));
  return err;
}

}  // namespace

std::unique_ptr<Driver> MakeBluetoothStackService() { return std::make_unique<StackService>(); }
std::unique_ptr<Driver> MakeRadioTestDriver() { return std::make_unique<RadioTestDriver>(); }

}  // namespace wcesim

using namespace wcesim;

int BthGetHardwareStatus(int* status) {
  int err = 0;
  if (!status) return Result("BthGetHardwareStatus", ERROR_INVALID_PARAMETER);
  if (ApiFails("BthGetHardwareStatus", err)) return Result("BthGetHardwareStatus", err);
  *status = StackRunning() ? HCI_HARDWARE_RUNNING : HCI_HARDWARE_SHUTDOWN;
  Journal("bt", "BthGetHardwareStatus -> 0 status " + std::to_string(*status));
  return 0;
}

int BthReadScanEnableMask(unsigned char* mask) {
  int err = 0;
  if (!mask) return Result("BthReadScanEnableMask", ERROR_INVALID_PARAMETER);
  if (ApiFails("BthReadScanEnableMask", err)) return Result("BthReadScanEnableMask", err);
  if (!StackRunning()) return Result("BthReadScanEnableMask", ERROR_SERVICE_NOT_ACTIVE);
  *mask = (unsigned char)IniGetNumber(kStack, "scan", 0, 0, 255);
  Journal("bt", "BthReadScanEnableMask -> 0 mask " + Hex2(*mask));
  return 0;
}

int BthWriteScanEnableMask(unsigned char mask) {
  int err = 0;
  std::string call = "BthWriteScanEnableMask " + Hex2(mask);
  if (ApiFails("BthWriteScanEnableMask", err)) return Result(call, err);
  if (!StackRunning()) return Result(call, ERROR_SERVICE_NOT_ACTIVE);
  if (mask > 3) return Result(call, ERROR_INVALID_PARAMETER);
  SetStack("scan", std::to_string(mask));
  return Result(call, 0);
}

HANDLE RequestBluetoothNotifications(DWORD classes, HANDLE msgQueue) {
  char call[64];
  snprintf(call, sizeof call, "RequestBluetoothNotifications %u", (unsigned)classes);
  int err = 0;
  if (ApiFails("RequestBluetoothNotifications", err)) {
    Result(call, err);
    SetLastError((DWORD)err);
    return nullptr;
  }
  std::shared_ptr<MsgQueueCore> queue = classes ? MsgQueueOf(msgQueue) : nullptr;
  if (!queue) {
    Result(call, ERROR_INVALID_PARAMETER);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Notifications& n = Notes();
  std::vector<BTEVENT> due;
  HANDLE id;
  {
    std::lock_guard<std::mutex> g(n.mu);
    id = (HANDLE)(n.next += 4);
    n.listeners.push_back({id, classes, queue});
    // Events that came while nobody listened go to the first queue that does.
    for (auto it = n.held.begin(); it != n.held.end();) {
      if (it->first & classes) {
        due.push_back(it->second);
        it = n.held.erase(it);
      } else {
        ++it;
      }
    }
  }
  Result(call, 0);
  for (BTEVENT& ev : due) {
    MsgQueuePost(*queue, &ev, sizeof ev);
    Journal("bt", std::string("notify ") + EventName(ev.dwEventId) + " (" + std::to_string(ev.dwEventId) +
                      ") -> held until now, 1 queue(s)");
  }
  return id;
}

int StopBluetoothNotifications(HANDLE notifications) {
  Notifications& n = Notes();
  bool found = false;
  {
    std::lock_guard<std::mutex> g(n.mu);
    auto it = std::find_if(n.listeners.begin(), n.listeners.end(),
                           [&](const Listener& l) { return l.id == notifications; });
    if (it != n.listeners.end()) {
      n.listeners.erase(it);
      found = true;
    }
  }
  return Result("StopBluetoothNotifications", found ? 0 : ERROR_INVALID_HANDLE);
}
