// The board around the processor: the GPIO register block that MmMapIoSpace maps, and
// the readiness of the system's API sets.
//
// unit.ini [GPIO] bank0..bank3: the data registers of the four banks (hex); the other
// registers of a bank read 0 and keep what is written while mapped; present=0 takes
// the block away (nothing maps).
// unit.ini [API] not_ready=<set>,<set>...: API sets (numbers) that IsAPIReady denies.
#include <wcesim/unit.h>

#include <ceddk.h>
#include <pkfuncs.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "devices/driver.h"

namespace wcesim {
namespace {

constexpr uint64_t kGpioBase = 0x80002300;
constexpr uint64_t kGpioBanks = 4, kBankBytes = 0x10;
constexpr uint64_t kGpioEnd = kGpioBase + kGpioBanks * kBankBytes;

struct Mapping {
  uint64_t address;
  ULONG size;
  std::vector<BYTE> bytes;     // the whole block while mapped
  std::vector<BYTE> original;  // as read, to find what was written
};

std::mutex& MapMu() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<void*, Mapping>& Mappings() {
  static auto* m = new std::map<void*, Mapping>;
  return *m;
}

std::string BankKey(uint64_t bank) { return "bank" + std::to_string(bank); }

DWORD ReadBank(uint64_t bank) { return (DWORD)IniGetNumber("GPIO", BankKey(bank), 0, 0, UINT32_MAX, IniDigits::Hex); }

std::string Hex32(uint64_t v) {
  char buf[24];
  snprintf(buf, sizeof buf, "0x%08llX", (unsigned long long)v);
  return buf;
}

}  // namespace
}  // namespace wcesim

using namespace wcesim;

PVOID MmMapIoSpace(PHYSICAL_ADDRESS address, ULONG size, BOOL cached) {
  (void)cached;
  uint64_t at = (uint64_t)address.QuadPart;
  std::string call = "map " + Hex32(at) + " " + std::to_string(size);
  bool present = IniGetNumber("GPIO", "present", 1, 0, 1) != 0;
  if (!present || size == 0 || at < kGpioBase || at >= kGpioEnd || size > kGpioEnd - at) {
    Journal("io", call + " -> error 87");
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Mapping m;
  m.address = at;
  m.size = size;
  m.bytes.assign(kGpioEnd - kGpioBase, 0);
  for (uint64_t bank = 0; bank < kGpioBanks; ++bank) PutLe32(&m.bytes[bank * kBankBytes], ReadBank(bank));
  m.original = m.bytes;
  // The caller's pointer points into the block's copy, which moves into the table
  // with its buffer and lives until the unmap.
  void* base = m.bytes.data() + (at - kGpioBase);
  std::lock_guard<std::mutex> g(MapMu());
  Mappings().emplace(base, std::move(m));
  Journal("io", call + " -> ok");
  return base;
}

void MmUnmapIoSpace(PVOID base, ULONG size) {
  Mapping m;
  {
    std::lock_guard<std::mutex> g(MapMu());
    auto it = Mappings().find(base);
    if (it == Mappings().end()) {
      Journal("io", "unmap of an address never mapped");
      return;
    }
    m = std::move(it->second);
    Mappings().erase(it);
  }
  for (uint64_t bank = 0; bank < kGpioBanks; ++bank) {
    DWORD now = GetLe32(&m.bytes[bank * kBankBytes]), was = GetLe32(&m.original[bank * kBankBytes]);
    if (now != was) IniSet("GPIO", BankKey(bank), Hex32(now).substr(2));
  }
  Journal("io", "unmap " + Hex32(m.address) + " " + std::to_string(size));
}

BOOL IsAPIReady(DWORD apiSet) {
  std::string list = IniGet("API", "not_ready", "");
  bool ready = true;
  size_t start = 0;
  while (start < list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string item = list.substr(start, comma - start);
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    while (!item.empty() && item.back() == ' ') item.pop_back();
    int64_t set = 0;
    if (!ParseIniNumber(item, set) || set < 0 || set > UINT32_MAX)
      IniReportValue("API", "not_ready", list, "holds " + (item.empty() ? std::string("an empty item") : item) +
                                                   ", not an API set number", "the other sets");
    else if (set == (int64_t)apiSet)
      ready = false;
    start = comma + 1;
  }
  return ready ? TRUE : FALSE;
}
