// The device manager: opening stream drivers by name, control calls on their handles
// (each one journaled), and the search for drivers by name or device class.
#include <wcesim/unit.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "devices/driver.h"
#include "fs/stream.h"

namespace wcesim {

// Connects device names and handles to the driver objects and keeps their settings in unit.ini.
// OpenStreamDevice looks a name up in the fixed driver list and wraps the driver in a handle;
// DeviceIoControl turns that handle back into the driver and passes the call to CallDriver, which
// either injects a configured failure or runs the driver's IoControl, then journals the outcome.
// FindFirstDevice collects all matches at once and FindNextDevice walks them. One lock covers
// opens, control calls and the collecting of matches.
std::unique_ptr<Driver> MakeFmDriver();
std::unique_ptr<Driver> MakeUsbFnBus();
std::unique_ptr<Driver> MakeBacklightDriver();
std::unique_ptr<Driver> MakeCaptureDriver();
std::unique_ptr<Driver> MakeBluetoothStackService();
std::unique_ptr<Driver> MakeRadioTestDriver();

namespace {

// All driver calls of the program run one at a time, as the drivers' state lives in
// unit.ini.
std::mutex& DriverMutex() {
  // Never freed, so the lock still exists for calls made while the program's statics are being
  // destroyed. It is not recursive: a driver's IoControl must not open, search for or call devices
  // through this layer.
  static std::mutex* m = new std::mutex;
  return *m;
}

// An open device. It supports control calls only; reads and writes report zero bytes and are
// refused. The driver pointer is borrowed and stays valid because the driver list is never
// destroyed.
class DeviceHandle : public StreamObject {
 public:
  explicit DeviceHandle(Driver* d) : driver(d) {}
  bool Read(void*, DWORD, DWORD& read) override {
    read = 0;
    return Unsupported();
  }
  bool Write(const void*, DWORD, DWORD& written) override {
    written = 0;
    return Unsupported();
  }
  Driver* const driver;
};

// The matches of one search, fixed when it starts, so later changes to a driver's "present" key do
// not alter them. The mutex guards next, the index of the record to hand out.
class DeviceSearch : public FindHandleObject {
 public:
  std::mutex mutex;
  std::vector<Driver*> found;
  size_t next = 0;
};

// Whether the driver's section asks this code to fail; err is the error to report.
// An item of the list that is neither a code nor "all" is reported and matches nothing.
bool InjectedFailure(const Driver& d, DWORD code, DWORD& err) {
  std::string list = d.Get("fail_ioctl", "");
  if (list.empty()) return false;
  bool match = false;
  size_t start = 0;
  // The bound is <= so that an item after the last comma is handled too. For "1,2" start goes 0,
  // 2, 4, and 4 exceeds the length of 3. A match does not end the loop, so later bad items are
  // still reported.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string item = list.substr(start, comma - start);
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    while (!item.empty() && item.back() == ' ') item.pop_back();
    int64_t v = 0;
    if (item == "all" || (ParseIniNumber(item, v) && v == (int64_t)code)) {
      match = true;
    } else if (!item.empty() && (!ParseIniNumber(item, v) || v < 0 || v > UINT32_MAX)) {
      IniReportValue(d.Section(), "fail_ioctl", list, "holds " + item + ", not a control code", "the other codes");
    }
    start = comma + 1;
  }
  // err is written only on a match; without a fail_error key the code is ERROR_GEN_FAILURE.
  if (match) err = (DWORD)d.Number("fail_error", ERROR_GEN_FAILURE, 0, UINT32_MAX);
  return match;
}

std::string Hex(const BYTE* p, size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

// A control call's input as the journal shows it: hex, "-" when empty. A long input
// (more than 64 bytes) leaves out its trailing zero bytes from the first whole DWORD
// after its last non-zero byte on, and says how many: "0100...3800 and 968 zero bytes".
std::string InputText(const std::vector<BYTE>& in) {
  if (in.empty()) return "-";
  constexpr size_t kLong = 64;
  size_t keep = in.size();
  if (in.size() > kLong) {
    size_t used = in.size();
    while (used > 0 && in[used - 1] == 0) --used;
    // Rounds up to a whole DWORD: 9 used bytes keep 12. The minimum matters when the size is no
    // multiple of 4: 66 used bytes of 66 would round to 68, past the end.
    keep = std::min(in.size(), (used + 3) / 4 * 4);
  }
  std::string text = Hex(in.data(), keep);
  if (keep < in.size()) text += (keep ? " and " : "") + std::to_string(in.size() - keep) + " zero bytes";
  return text;
}

std::u16string StripBackslash(const std::u16string& name) {
  return !name.empty() && name[0] == u'\\' ? name.substr(1) : name;
}

// Compares without regard to case. A star anywhere but at the end is an ordinary character, and
// "*" alone matches every name.
bool Matches(const std::u16string& pattern, const std::u16string& name) {
  // '*' at the end matches any rest ("UFN*").
  if (!pattern.empty() && pattern.back() == u'*') {
    std::u16string head = pattern.substr(0, pattern.size() - 1);
    return name.size() >= head.size() && EqualNoCase(name.substr(0, head.size()), head);
  }
  return EqualNoCase(pattern, name);
}

// Drops the colon and adds the device prefix: "BKL1:" becomes "\$device\BKL1".
std::u16string DeviceName(const Driver& d) {
  std::u16string n = d.LegacyName();
  if (!n.empty() && n.back() == u':') n.pop_back();
  return u"\\$device\\" + n;
}

// cap counts the terminator and must be at least 1, or cap - 1 wraps around. Longer text is cut
// silently.
void CopyText(WCHAR* dst, size_t cap, const std::u16string& text) {
  size_t n = std::min(text.size(), cap - 1);
  std::memcpy(dst, text.data(), n * sizeof(WCHAR));
  dst[n] = 0;
}

// The caller must set dwSize before the call. 1584 is three 4-byte fields, 12 bytes of legacy name
// and three texts of 520 bytes.
bool FillInfo(const Driver& d, PDEVMGR_DEVICE_INFORMATION info) {
  // The record on the device is 1584 bytes; a caller may give that size or ours.
  if (!info || info->dwSize < 1584) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  info->hDevice = NULL;
  info->hParentDevice = NULL;
  // Six characters hold a name such as "BKL1:" and its terminator.
  CopyText(info->szLegacyName, 6, d.LegacyName());
  CopyText(info->szDeviceKey, MAX_PATH, d.DeviceKey());
  CopyText(info->szDeviceName, MAX_PATH, DeviceName(d));
  // The bus name opens the driver as its legacy name does.
  CopyText(info->szBusName, MAX_PATH, d.LegacyName());
  return true;
}

}  // namespace

// ---- Driver ----

std::string Driver::Section() const {
  std::string s = ToUtf8(LegacyName());
  if (!s.empty() && s.back() == ':') s.pop_back();
  return s;
}

std::string Driver::Get(const std::string& key, const std::string& def) const { return IniGet(Section(), key, def); }

int64_t Driver::Number(const std::string& key, int64_t def, int64_t lo, int64_t hi) const {
  return IniGetNumber(Section(), key, def, lo, hi);
}

void Driver::Set(const std::string& key, const std::string& value) const { Set({{key, value}}); }

// Passes on only the pairs whose stored value differs, together in one IniSet call. The \x01
// marker stands in for an absent key, so a key that is missing gets written even when its new
// value is empty.
void Driver::Set(const std::vector<std::pair<std::string, std::string>>& values) const {
  const std::string kMissing = std::string("\x01missing");
  std::vector<std::pair<std::string, std::string>> changed;
  for (const auto& kv : values)
    if (IniGet(Section(), kv.first, kMissing) != kv.second) changed.push_back(kv);
  IniSet(Section(), changed);
}

// Succeeds only if a terminator lies within maxChars units; otherwise text comes back empty. The
// wide text "card" therefore needs 10 bytes, 5 units. An odd last byte is ignored.
bool GetLeText(const std::vector<BYTE>& block, size_t maxChars, std::u16string& text) {
  text.clear();
  size_t units = std::min(block.size() / 2, maxChars);
  for (size_t i = 0; i < units; ++i) {
    char16_t c = (char16_t)(block[i * 2] | (block[i * 2 + 1] << 8));
    if (c == 0) return true;
    text += c;
  }
  text.clear();
  return false;
}

// maxChars includes the terminator and must be at least 1; p needs room for maxChars * 2 bytes.
void PutLeText(BYTE* p, size_t maxChars, const std::u16string& text) {
  size_t n = std::min(text.size(), maxChars - 1);
  for (size_t i = 0; i < n; ++i) {
    p[i * 2] = (BYTE)(text[i] & 0xFF);
    p[i * 2 + 1] = (BYTE)(text[i] >> 8);
  }
  p[n * 2] = p[n * 2 + 1] = 0;
}

// Built on first use and never freed, so raw Driver pointers in handles and searches stay valid.
// The order here is the order in which searches return matches.
const std::vector<std::unique_ptr<Driver>>& AllDrivers() {
  static const std::vector<std::unique_ptr<Driver>>* drivers = [] {
    auto* list = new std::vector<std::unique_ptr<Driver>>;
    list->push_back(MakeFmDriver());
    list->push_back(MakeUsbFnBus());
    list->push_back(MakeBacklightDriver());
    list->push_back(MakeCaptureDriver());
    list->push_back(MakeBluetoothStackService());
    list->push_back(MakeRadioTestDriver());
    return list;
  }();
  return *drivers;
}

// Read from unit.ini at each open or search. A handle that is already open keeps working, as
// control calls do not check it.
bool DriverPresent(const Driver& d) { return d.Number("present", 1, 0, 1) != 0; }

Driver* FindDriver(const std::u16string& name) {
  std::u16string n = StripBackslash(name);
  for (const auto& d : AllDrivers())
    if (EqualNoCase(d->LegacyName(), n)) return DriverPresent(*d) ? d.get() : nullptr;
  return nullptr;
}

HANDLE OpenStreamDevice(const std::u16string& name, DWORD access, DWORD share, DWORD creation, DWORD flags) {
  (void)access, (void)share, (void)creation, (void)flags;
  std::lock_guard<std::mutex> lock(DriverMutex());
  Driver* d = FindDriver(name);
  if (!d) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // A non-zero fail_open makes the open fail with that number as the error.
  if (DWORD err = (DWORD)d->Number("fail_open", 0, 0, UINT32_MAX)) {
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = HandleInsert(std::make_shared<DeviceHandle>(d));
  return h ? h : INVALID_HANDLE_VALUE;
}

// Runs one control call under the driver lock. An injected failure skips the driver, so its state
// stays unchanged, but the call is still journaled. Null buffers with a non-zero size are refused
// before that and leave no journal line.
bool CallDriver(Driver& d, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
  if (returned) *returned = 0;
  if ((!in && inSize) || (!out && outSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The driver works on a copy of the input, so the caller may pass the same buffer for input and
  // output.
  std::vector<BYTE> input(static_cast<const BYTE*>(in), static_cast<const BYTE*>(in) + (in ? inSize : 0));
  std::lock_guard<std::mutex> lock(DriverMutex());
  DWORD err = 0;
  DWORD got = 0;
  bool ok;
  if (InjectedFailure(d, code, err)) {
    ok = false;
  } else {
    ok = d.IoControl(code, input, static_cast<BYTE*>(out), outSize, got);
    // The driver's error is taken before the journal is written and set again afterwards, so
    // nothing in between can replace it.
    err = ok ? 0 : GetLastError();
  }
  char head[64];
  snprintf(head, sizeof head, " 0x%08X ", code);
  std::string line = ToUtf8(d.LegacyName()) + head + InputText(input);
  line += ok ? " -> ok" : " -> error " + std::to_string(err);
  Journal("ioctl", line);
  if (!ok) {
    SetLastError(err);
    return false;
  }
  if (returned) *returned = got;
  return true;
}

}  // namespace wcesim

using namespace wcesim;

BOOL DeviceIoControl(HANDLE h, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                     void*) {
  if (returned) *returned = 0;
  std::shared_ptr<DeviceHandle> dev = HandleGet<DeviceHandle>(h);
  if (!dev) {
    // A handle to some other stream is valid but takes no control calls, so it gets a different
    // error from a bad handle.
    SetLastError(HandleGet<StreamObject>(h) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CallDriver(*dev->driver, code, in, inSize, out, outSize, returned) ? TRUE : FALSE;
}

HANDLE FindFirstDevice(DeviceSearchType type, LPCVOID param, PDEVMGR_DEVICE_INFORMATION info) {
  if (!param || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_shared<DeviceSearch>();
  {
    std::lock_guard<std::mutex> lock(DriverMutex());
    for (const auto& d : AllDrivers()) {
      if (!DriverPresent(*d)) continue;
      bool match = false;
      switch (type) {
        case DeviceSearchByLegacyName:
        case DeviceSearchByBusName:
          match = Matches(StripBackslash(static_cast<LPCWSTR>(param)), d->LegacyName());
          break;
        case DeviceSearchByDeviceName:
          // The leading backslash is kept here, as it is part of the device name being compared.
          match = Matches(static_cast<LPCWSTR>(param), DeviceName(*d));
          break;
        case DeviceSearchByGuid: {
          GUID g;
          match = d->ClassGuid(g) && std::memcmp(&g, param, sizeof(GUID)) == 0;
          break;
        }
        default:
          SetLastError(ERROR_INVALID_PARAMETER);
          return INVALID_HANDLE_VALUE;
      }
      if (match) search->found.push_back(d.get());
    }
  }
  if (search->found.empty()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return INVALID_HANDLE_VALUE;
  }
  // The size of info is checked only once something matched; a search without matches reports
  // ERROR_NO_MORE_ITEMS first.
  if (!FillInfo(*search->found[0], info)) return INVALID_HANDLE_VALUE;
  search->next = 1;
  HANDLE h = HandleInsert(search);
  return h ? h : INVALID_HANDLE_VALUE;
}

BOOL FindNextDevice(HANDLE h, PDEVMGR_DEVICE_INFORMATION info) {
  std::shared_ptr<DeviceSearch> search = HandleGet<DeviceSearch>(h);
  if (!search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(search->mutex);
  if (search->next >= search->found.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  if (!FillInfo(*search->found[search->next], info)) return FALSE;
  // Advances only after the record was filled, so a call refused for its dwSize can be repeated
  // without losing a match.
  ++search->next;
  return TRUE;
}
