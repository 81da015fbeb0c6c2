// The USB function bus "UFN1:" (device class {E2BDC372-598F-4619-BC50-54B3F7848D35}):
// which client driver the unit is when plugged into a computer as a USB device.
// unit.ini [UFN1]:
//   client=Mass_Storage_Class         the current client
//   default=...                       the client chosen for the next start
//   clients=Serial_Class,Mass_Storage_Class   the installed clients
#include <wcesim/unit.h>

#include <cstring>

#include "devices/driver.h"

namespace wcesim {
namespace {

constexpr DWORD kGetCurrentClient = 0x220014;  // output: 756-byte client record
constexpr DWORD kSetClientName = 0x220018;     // input: 256-byte name block
constexpr DWORD kChangeClient = 0x220010;      // input: 256-byte name block
constexpr size_t kNameChars = 128;             // 256 bytes
constexpr size_t kDescriptionChars = 250;      // 500 bytes after the name
constexpr DWORD kRecordSize = 756;

class UsbFnBus : public Driver {
 public:
  std::u16string LegacyName() const override { return u"UFN1:"; }
  std::u16string DeviceKey() const override { return u"Drivers\\BuiltIn\\UsbFn"; }
  bool ClassGuid(GUID& g) const override {
    g = GUID{0xE2BDC372, 0x598F, 0x4619, {0xBC, 0x50, 0x54, 0xB3, 0xF7, 0x84, 0x8D, 0x35}};
    return true;
  }

  bool IoControl(DWORD code, const std::vector<BYTE>& in, BYTE* out, DWORD outSize, DWORD& returned) override {
    switch (code) {
      case kGetCurrentClient: {
        if (!out || outSize < kRecordSize) return Fail(ERROR_INVALID_PARAMETER);
        std::u16string client = FromUtf8(Get("client", "Mass_Storage_Class"));
        std::memset(out, 0, kRecordSize);
        PutLeText(out, kNameChars, client);
        PutLeText(out + kNameChars * 2, kDescriptionChars, Description(client));
        returned = kRecordSize;
        return true;
      }
      case kSetClientName:
      case kChangeClient: {
        std::u16string name;
        if (!GetLeText(in, kNameChars, name) || !Installed(name)) return Fail(ERROR_INVALID_PARAMETER);
        Set(code == kChangeClient ? "client" : "default", ToUtf8(name));
        return true;
      }
      default:
        return Fail(ERROR_NOT_SUPPORTED);
    }
  }

 private:
  bool Installed(const std::u16string& name) const {
    std::string list = Get("clients", "Serial_Class,Mass_Storage_Class");
    size_t start = 0;
    while (start <= list.size()) {
      size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      if (!name.empty() && EqualNoCase(FromUtf8(list.substr(start, comma - start)), name)) return true;
      start = comma + 1;
    }
    return false;
  }

  static std::u16string Description(const std::u16string& client) {
    if (EqualNoCase(client, u"Serial_Class")) return u"Serial over USB";
    if (EqualNoCase(client, u"Mass_Storage_Class")) return u"Mass Storage Class";
    return u"";
  }
};

}  // namespace

std::unique_ptr<Driver> MakeUsbFnBus() { return std::make_unique<UsbFnBus>(); }

}  // namespace wcesim
