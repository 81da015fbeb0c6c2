// The backlight driver "BKL1:". unit.ini [BKL1]: level=N (the brightness the
// driver holds, default 40).
#include <wcesim/unit.h>

#include "devices/driver.h"

namespace wcesim {
namespace {

constexpr DWORD kSetLevel = 0x220008;  // input: DWORD level, exactly 4 bytes
constexpr DWORD kGetLevel = 0x22000C;  // output: DWORD level, 4 bytes

class BacklightDriver : public Driver {
 public:
  std::u16string LegacyName() const override { return u"BKL1:"; }
  std::u16string DeviceKey() const override { return u"Drivers\\BuiltIn\\Backlight"; }

  bool IoControl(DWORD code, const std::vector<BYTE>& in, BYTE* out, DWORD outSize, DWORD& returned) override {
    switch (code) {
      case kSetLevel:
        if (in.size() != 4) return Fail(ERROR_INVALID_PARAMETER);
        Set("level", std::to_string(GetLe32(in.data())));
        return true;
      case kGetLevel: {
        if (out == nullptr || outSize < 4) return Fail(ERROR_INSUFFICIENT_BUFFER);
        PutLe32(out, (DWORD)Number("level", 40, 0, UINT32_MAX));
        returned = 4;
        return true;
      }
      default:
        return Fail(ERROR_NOT_SUPPORTED);
    }
  }
};

}  // namespace

std::unique_ptr<Driver> MakeBacklightDriver() { return std::make_unique<BacklightDriver>(); }

}  // namespace wcesim
