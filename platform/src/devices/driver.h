// The simulated stream drivers. A driver has a legacy name ("fmc1:"), keeps its state
// in the unit.ini section named after it (wcesim::IniGet / IniSet, written back when
// it changes) and answers control codes. Every driver section also understands:
//   present=0            the driver is missing: opening it fails, searches miss it
//   fail_open=N          opening it fails with error N
//   fail_ioctl=0x..,..   these control codes (or "all") fail ...
//   fail_error=N         ... with this error (default 31, ERROR_GEN_FAILURE; 0 allowed)
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace wcesim {

class Driver {
 public:
  virtual ~Driver() = default;
  // "fmc1:" / "UFN1:"; the unit.ini section is the name without the colon.
  virtual std::u16string LegacyName() const = 0;
  virtual std::u16string DeviceKey() const { return u"Drivers\\BuiltIn"; }
  // The device class; a driver without one is found by name only.
  virtual bool ClassGuid(GUID& guid) const {
    (void)guid;
    return false;
  }
  // Answers one control code; false with the error set. returned is 0 on entry.
  virtual bool IoControl(DWORD code, const std::vector<BYTE>& in, BYTE* out, DWORD outSize, DWORD& returned) = 0;

  std::string Section() const;
  std::string Get(const std::string& key, const std::string& def) const;
  // A number of the section, lo..hi (see IniGetNumber: a bad value is reported, def used).
  int64_t Number(const std::string& key, int64_t def, int64_t lo, int64_t hi) const;
  // Writes the value back only when it differs from what unit.ini holds.
  void Set(const std::string& key, const std::string& value) const;
  // The same for several values (key, value), written back in one change.
  void Set(const std::vector<std::pair<std::string, std::string>>& values) const;

 protected:
  // The failed answer of IoControl: sets err and gives false.
  static bool Fail(DWORD err) {
    SetLastError(err);
    return false;
  }
};

// The drivers of the unit, present or not.
const std::vector<std::unique_ptr<Driver>>& AllDrivers();
// A present driver by legacy name (without case, a leading '\' allowed), or null.
Driver* FindDriver(const std::u16string& name);
bool DriverPresent(const Driver& d);
// One control call on a driver, as DeviceIoControl and KernelIoControl make it: the
// section's injected failures first, then the driver's answer, one "ioctl" journal
// line either way. False with the error set; *returned (when given) is 0 on failure.
bool CallDriver(Driver& d, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);

// Little-endian fields of parameter blocks.
inline DWORD GetLe32(const BYTE* p) {
  return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}
inline void PutLe32(BYTE* p, DWORD v) {
  p[0] = (BYTE)v, p[1] = (BYTE)(v >> 8), p[2] = (BYTE)(v >> 16), p[3] = (BYTE)(v >> 24);
}
// A NUL-terminated UTF-16LE text of at most maxChars characters (terminator included)
// at the start of block; false when no terminator is found within the block.
bool GetLeText(const std::vector<BYTE>& block, size_t maxChars, std::u16string& text);
// Writes text (cut to maxChars - 1 characters) and a terminator at p.
void PutLeText(BYTE* p, size_t maxChars, const std::u16string& text);

}  // namespace wcesim
