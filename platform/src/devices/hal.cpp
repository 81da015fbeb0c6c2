// The board's hardware layer behind KernelIoControl. Its answers come from the
// unit.ini section [HAL]; every call is journalled as a driver call ("ioctl HAL ...")
// and the section's fail_ioctl / fail_error make codes fail, as for the stream drivers.
//
// Each control code the unit knows is one row of kCodes: its number and the function
// that answers it from the section.
#include <wcesim/unit.h>

#include <cstdio>
#include <cstring>
#include <pkfuncs.h>

#include "devices/driver.h"

namespace wcesim {
namespace {

// Bytes of the device id record's header: five DWORDs.
constexpr DWORD kDeviceIdHeader = 5 * 4;

class Hal;
typedef bool (*AnswerFn)(const Hal& hal, const std::vector<BYTE>& in, BYTE* out, DWORD outSize, DWORD& returned);

// "0A1b2C" -> bytes; blanks and '-' between pairs are allowed. A bad text gives no
// bytes and a line on stderr.
std::vector<BYTE> ParseHexBytes(const std::string& key, const std::string& text) {
  std::vector<BYTE> bytes;
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '-' || c == ':') {
      if (high < 0) continue;
    }
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) {
      IniReportValue("HAL", key, text, "is not a list of hex bytes", "none");
      return {};
    }
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back((BYTE)(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0) {
    IniReportValue("HAL", key, text, "has an odd number of digits", "none");
    return {};
  }
  return bytes;
}

class Hal : public Driver {
 public:
  std::u16string LegacyName() const override { return u"HAL"; }
  bool IoControl(DWORD code, const std::vector<BYTE>& in, BYTE* out, DWORD outSize, DWORD& returned) override;
};

// A NUL-terminated UTF-16 text from the section; the output must hold it whole,
// else ERROR_INSUFFICIENT_BUFFER.
bool AnswerText(const Hal& hal, const char* key, BYTE* out, DWORD outSize, DWORD& returned) {
  std::u16string text = FromUtf8(hal.Get(key, ""));
  DWORD need = (DWORD)(text.size() + 1) * 2;
  if (!out || outSize < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  PutLeText(out, text.size() + 1, text);
  returned = need;
  return true;
}

bool BootVersion(const Hal& hal, const std::vector<BYTE>&, BYTE* out, DWORD outSize, DWORD& returned) {
  return AnswerText(hal, "boot_version", out, outSize, returned);
}

bool RomVersion(const Hal& hal, const std::vector<BYTE>&, BYTE* out, DWORD outSize, DWORD& returned) {
  return AnswerText(hal, "rom_version", out, outSize, returned);
}

// The device id record: {size, preset id offset, preset id bytes, platform id offset,
// platform id bytes} in little-endian DWORDs, then the two ids. An output too small
// for the record fails with ERROR_INSUFFICIENT_BUFFER and, when it holds a DWORD,
// carries the size needed in its first four bytes.
bool DeviceId(const Hal& hal, const std::vector<BYTE>&, BYTE* out, DWORD outSize, DWORD& returned) {
  std::vector<BYTE> preset = ParseHexBytes("preset_id", hal.Get("preset_id", ""));
  std::vector<BYTE> platform = ParseHexBytes("platform_id", hal.Get("platform_id", ""));
  DWORD need = kDeviceIdHeader + (DWORD)preset.size() + (DWORD)platform.size();
  if (!out || outSize < need) {
    if (out && outSize >= 4) PutLe32(out, need);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  DWORD presetOffset = kDeviceIdHeader, platformOffset = kDeviceIdHeader + (DWORD)preset.size();
  PutLe32(out, need);
  PutLe32(out + 4, preset.empty() ? 0 : presetOffset);
  PutLe32(out + 8, (DWORD)preset.size());
  PutLe32(out + 12, platform.empty() ? 0 : platformOffset);
  PutLe32(out + 16, (DWORD)platform.size());
  std::copy(preset.begin(), preset.end(), out + presetOffset);
  std::copy(platform.begin(), platform.end(), out + platformOffset);
  returned = need;
  return true;
}

// The GPIO pin of the Bluetooth module's power, in the first DWORD of the output.
bool BluetoothPin(const Hal& hal, const std::vector<BYTE>&, BYTE* out, DWORD outSize, DWORD& returned) {
  if (!out || outSize < 4) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  // A pin of the four 32-bit GPIO banks.
  DWORD pin = (DWORD)hal.Number("bt_pin", 37, 0, 127);
  memset(out, 0, outSize);
  PutLe32(out, pin);
  returned = outSize < 12 ? outSize : 12;
  return true;
}

// The codes the board's hardware layer answers.
const struct {
  DWORD code;
  AnswerFn answer;
} kCodes[] = {
    {IOCTL_HAL_GET_DEVICEID, DeviceId},
    {IOCTL_HAL_GET_ROM_VERSION, RomVersion},
    {IOCTL_HAL_GET_BOOT_VERSION, BootVersion},
    {IOCTL_HAL_GET_BT_HW_PIN, BluetoothPin},
};

bool Hal::IoControl(DWORD code, const std::vector<BYTE>& in, BYTE* out, DWORD outSize, DWORD& returned) {
  for (const auto& row : kCodes)
    if (row.code == code) return row.answer(*this, in, out, outSize, returned);
  return Fail(ERROR_NOT_SUPPORTED);
}

Hal& TheHal() {
  static Hal* hal = new Hal;
  return *hal;
}

}  // namespace
}  // namespace wcesim

BOOL KernelIoControl(DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned) {
  return wcesim::CallDriver(wcesim::TheHal(), code, in, inSize, out, outSize, returned) ? TRUE : FALSE;
}
