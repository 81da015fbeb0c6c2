// The FM transmitter "fmc1:". unit.ini [fmc1]: power=0|1, freq=<frequency in 0.1 MHz>.
#include <wcesim/unit.h>

#include "devices/driver.h"

namespace wcesim {
namespace {

constexpr DWORD kTune = 0x224004;      // input: DWORD frequency in 0.1 MHz (760..1080)
constexpr DWORD kPowerOn = 0x22401C;   // no input
constexpr DWORD kPowerOff = 0x224020;  // no input
constexpr DWORD kLowest = 760, kHighest = 1080;

// Holds no fields of its own: frequency and power live in the unit.ini section, written through
// Set.
class FmDriver : public Driver {
 public:
  std::u16string LegacyName() const override { return u"fmc1:"; }
  std::u16string DeviceKey() const override { return u"Drivers\\BuiltIn\\FMC"; }

  // No code produces output, so returned keeps the 0 it had on entry.
  bool IoControl(DWORD code, const std::vector<BYTE>& in, BYTE*, DWORD, DWORD&) override {
    switch (code) {
      case kTune: {
        // Must come before GetLe32, which reads four bytes unchecked; bytes after the fourth are
        // ignored.
        if (in.size() < 4) return Fail(ERROR_INVALID_PARAMETER);
        DWORD freq = GetLe32(in.data());
        // Both limits are accepted: bytes E8 03 00 00 give 1000, or 100.0 MHz, while 1081 fails
        // and leaves the stored freq unchanged.
        if (freq < kLowest || freq > kHighest) return Fail(ERROR_INVALID_PARAMETER);
        // Power is neither checked nor changed here, so tuning also works while it is off.
        Set("freq", std::to_string(freq));
        return true;
      }
      case kPowerOn:
        Set("power", "1");
        return true;
      case kPowerOff:
        Set("power", "0");
        return true;
      default:
        return Fail(ERROR_NOT_SUPPORTED);
    }
  }
};

}  // namespace

std::unique_ptr<Driver> MakeFmDriver() { return std::make_unique<FmDriver>(); }

}  // namespace wcesim
