// Test helper: moves the library's log into a folder of its own and reads it back.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <string>
#include "QZGVar.h"
#include "QZWriteLogFile.h"
#include "WceUiCommon.h"

namespace wceui_test {

inline std::u16string Widen(const char* p) {
  std::u16string s;
  while (*p) s += (char16_t)(unsigned char)*p++;
  return s;
}

// The executable's file name ("test_wceui").
inline std::u16string ExeName() {
  WCHAR szPath[MAX_PATH];
  DWORD n = GetModuleFileNameW(NULL, szPath, MAX_PATH);
  std::u16string s(szPath, n);
  return s.substr(s.rfind(u'\\') + 1);
}

// A CE folder unique to the running test: "\<area>\<Suite>_<Test>".
inline std::u16string TestFolder(const char* pArea) {
  const testing::TestInfo* pInfo = testing::UnitTest::GetInstance()->current_test_info();
  return Widen("\\") + Widen(pArea) + u"\\" + Widen(pInfo->test_suite_name()) + u"_" + Widen(pInfo->name());
}

inline bool ReadBytes(const std::u16string& path, std::string& bytes) {
  bytes.clear();
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, NULL) && n > 0) bytes.append(buf, n);
  CloseHandle(h);
  return true;
}

inline std::string Bytes(const std::u16string& s) {
  std::string b;
  for (char16_t c : s) {
    b += (char)(c & 0xFF);
    b += (char)(c >> 8);
  }
  return b;
}

inline std::u16string Units(const std::string& b) {
  std::u16string s;
  for (size_t i = 0; i + 1 < b.size(); i += 2) s += (char16_t)((unsigned char)b[i] | ((unsigned char)b[i + 1] << 8));
  return s;
}

// The time stamp of a line written now: the unit's local time, which stands still on
// its virtual clock while a test writes (earlier tests of the process may have moved it).
inline std::u16string Stamp() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char buf[64];
  snprintf(buf, sizeof buf, "%02u:%02u:%02u %04u-%02u-%02u  ", t.wHour, t.wMinute, t.wSecond, t.wYear, t.wMonth,
           t.wDay);
  return Widen(buf);
}

// Moves the log into a fresh folder of the running test for its lifetime.
class LogCapture {
 public:
  explicit LogCapture(DWORD nMax = 512000) {
    m_dir = TestFolder("logtest") + u"\\";
    m_path = m_dir + ExeName() + u".wceuilog";
    // The log of an earlier capture may still be open on the same file, and an open
    // file cannot be deleted: close it first.
    QzGetGVar()->GetWriteLogFile()->CloseLogFile();
    DeleteFileW(m_path.c_str());
    EXPECT_TRUE(WceUiSetLogFile(m_dir.c_str(), nMax));
  }
  const std::u16string& Dir() const { return m_dir; }
  const std::u16string& Path() const { return m_path; }
  std::string FileBytes() const {
    std::string b;
    ReadBytes(m_path, b);
    return b;
  }
  // The log's text without the byte-order mark.
  std::u16string Text() const {
    std::string b = FileBytes();
    return b.size() >= 2 ? Units(b.substr(2)) : std::u16string();
  }
  bool Contains(const std::u16string& s) const { return Text().find(s) != std::u16string::npos; }

 private:
  std::u16string m_dir;
  std::u16string m_path;
};

inline CQzWriteLogFile* LogFile() { return QzGetGVar()->GetWriteLogFile(); }

}  // namespace wceui_test
