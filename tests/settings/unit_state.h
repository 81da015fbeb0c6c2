// Helpers of the settings tests: the drivers' sections of the test unit's
// unit.ini, the user's registry key, the journal lines this test process wrote,
// and a check that a call left no handle open. The settings tests share the
// test unit's driver sections and registry key, so CTest runs them one at a time.
#pragma once
#include <gtest/gtest.h>
#include <wcesim/unit.h>
#include <windows.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace settest {

// Resets a driver's section: every key given, the failure keys cleared.
inline void SetDriver(const std::string& section, const std::vector<std::pair<std::string, std::string>>& keys) {
  for (const char* k : {"present", "fail_open", "fail_ioctl", "fail_error"}) wcesim::IniSet(section, k, "");
  for (const auto& kv : keys) wcesim::IniSet(section, kv.first, kv.second);
}

// HKEY_CURRENT_USER "OEM\ShellEx" made anew with these DWORD values.
inline void ResetShellEx(const std::vector<std::pair<std::u16string, DWORD>>& values) {
  RegDeleteKeyW(HKEY_CURRENT_USER, u"OEM\\ShellEx");
  HKEY hKey = NULL;
  DWORD dwDisp = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"OEM\\ShellEx", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, &dwDisp),
            ERROR_SUCCESS);
  for (const auto& v : values)
    RegSetValueExW(hKey, v.first.c_str(), 0, REG_DWORD, (const BYTE*)&v.second, sizeof(DWORD));
  RegCloseKey(hKey);
}

inline bool ReadShellExDword(const std::u16string& name, DWORD& value) {
  HKEY hKey = NULL;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"OEM\\ShellEx", 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
  DWORD dwType = 0, cb = sizeof(value);
  LONG r = RegQueryValueExW(hKey, name.c_str(), NULL, &dwType, (LPBYTE)&value, &cb);
  RegCloseKey(hKey);
  return r == ERROR_SUCCESS && dwType == REG_DWORD;
}

// The journal lines of this program from the mark on, as "<kind> <details>".
class JournalMark {
 public:
  JournalMark() { m_nStart = Text().size(); }
  std::vector<std::string> Lines(const std::string& kind = "") const {
    std::vector<std::string> lines;
    std::istringstream in(Text().substr(m_nStart));
    const std::string prog = " " + wcesim::ProgramName() + " ";
    for (std::string line; std::getline(in, line);) {
      size_t p = line.find(prog);
      if (p == std::string::npos) continue;
      std::string rest = line.substr(p + prog.size());
      if (kind.empty() || rest.compare(0, kind.size() + 1, kind + " ") == 0) lines.push_back(rest);
    }
    return lines;
  }

 private:
  static std::string Text() {
    std::ifstream in(wcesim::UnitRoot() + "/journal.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  size_t m_nStart;
};

// Handles are handed out in rising steps; every handle made between two marks
// that is still open when the second is taken was left open.
class HandleMark {
 public:
  HandleMark() { m_first = Probe(); }
  // The handles left open since the mark (each is closed by this check).
  int LeftOpen() const {
    uintptr_t last = Probe();
    uintptr_t step = StepSize();
    int n = 0;
    for (uintptr_t h = m_first + step; step != 0 && h < last; h += step)
      if (CloseHandle((HANDLE)h) || FindClose((HANDLE)h)) ++n;
    return n;
  }

 private:
  static uintptr_t Probe() {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(u"\\*", &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    FindClose(h);
    return (uintptr_t)h;
  }
  static uintptr_t StepSize() {
    uintptr_t a = Probe(), b = Probe();
    return b > a ? b - a : 0;
  }
  uintptr_t m_first;
};

}  // namespace settest
