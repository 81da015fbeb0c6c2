// Test helper: UTF-16 files in a folder of the running test.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "QZCommon.h"
#include "log_capture.h"

namespace wceui_test {

inline const std::string& Bom() {
  static const std::string s("\xFF\xFE", 2);
  return s;
}

inline bool WriteBytes(const std::u16string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  BOOL bOk = bytes.empty() || WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, NULL);
  CloseHandle(h);
  return bOk && n == bytes.size();
}

// A fresh folder of the running test ("\<area>\<Suite>_<Test>\") for its files.
class TestFiles {
 public:
  explicit TestFiles(const char* pArea) : m_dir(TestFolder(pArea) + u"\\") { EXPECT_TRUE(QzMakeDir(m_dir.c_str())); }
  const std::u16string& Dir() const { return m_dir; }
  std::u16string Path(const std::u16string& name) const { return m_dir + name; }
  // Writes the bytes as they are; returns the file's path.
  std::u16string Raw(const std::u16string& name, const std::string& bytes) const {
    std::u16string path = Path(name);
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
  }
  // Writes a UTF-16 text file with its byte-order mark.
  std::u16string Text(const std::u16string& name, const std::u16string& text) const {
    return Raw(name, Bom() + Bytes(text));
  }

 private:
  std::u16string m_dir;
};

}  // namespace wceui_test
