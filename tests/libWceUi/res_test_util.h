// Helpers of the shared-resource and style tests: a resource folder of the
// running test, UTF-16 text files, small bitmap files and the resource folder
// setting.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>
#include <string>
#include <vector>
#include "QZCommon.h"
#include "QZGVar.h"
#include "QZGlobalData.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "log_capture.h"

namespace restest {

using wceui_test::LogCapture;

// Removes a folder with everything below it.
inline void RemoveTree(const std::u16string& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + u"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::u16string name = fd.cFileName;
      if (name == u"." || name == u"..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(dir + u"\\" + name);
      else
        DeleteFileW((dir + u"\\" + name).c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

// "\restest\<suite>_<test>\", emptied of an earlier run's files.
inline std::u16string Dir() {
  std::u16string dir = wceui_test::TestFolder("restest");
  RemoveTree(dir);
  return dir + u"\\";
}

inline void MakeDirFor(const std::u16string& path) {
  std::u16string dir = path.substr(0, path.rfind(u'\\') + 1);
  ASSERT_TRUE(QzMakeDir(dir.c_str()));
}

inline void WriteBytes(const std::u16string& path, const std::string& bytes) {
  MakeDirFor(path);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, NULL);
  CloseHandle(h);
}

// A UTF-16 LE file with its byte-order mark.
inline void WriteText(const std::u16string& path, const std::u16string& text) {
  WriteBytes(path, std::string("\xFF\xFE", 2) + wceui_test::Bytes(text));
}

// A w x h bitmap file of one colour; 16 or 32 bits; a 16-bit one with an ".alpha" file when asked.
inline void WriteBmp(const std::u16string& path, int w, int h, int bits, bool alpha = false) {
  MakeDirFor(path);
  if (bits == 32) {
    std::vector<DWORD> px((size_t)w * h, 0xFF102030);
    CWceUi32Bitmap bmp;
    ASSERT_TRUE(bmp.CreateDIB32(w, h, px.data(), FALSE));
    ASSERT_TRUE(bmp.SaveFile(path.c_str()));
    return;
  }
  std::vector<WORD> px((size_t)QzRoundUpToEven(w) * h, 0x1234);
  std::vector<BYTE> a((size_t)QzRoundUpToEven(w) * h, 40);
  CWceUi565Bitmap bmp;
  ASSERT_TRUE(bmp.CreateDIB565(w, h, px.data(), alpha ? a.data() : NULL));
  if (alpha) {
    std::u16string alphaPath = path.substr(0, path.size() - 4) + u".alpha";
    ASSERT_TRUE(bmp.SaveFileAndAlpha(path.c_str(), alphaPath.c_str()));
  } else {
    ASSERT_TRUE(bmp.SaveFile(path.c_str()));
  }
}

inline CQzGlobalData* Global() { return QzGetGVar()->GetGlobalData(); }

// Runs the statements in a fresh process of this test executable: the resource
// folder and the colour file are the process's own, set once, so a case about a library
// that has none must not see what earlier cases of a whole run left set.
#define WCEUI_IN_A_FRESH_LIBRARY(statements)                                            \
  do {                                                                                 \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                    \
    EXPECT_EXIT(                                                                       \
        {                                                                              \
          statements;                                                                  \
          _exit(::testing::Test::HasFailure() ? 1 : 0);                                \
        },                                                                             \
        ::testing::ExitedWithCode(0), "");                                             \
  } while (0)

// Sets the resource folder (each test runs in its own process).
class ResDir {
 public:
  explicit ResDir(const std::u16string& dir) { EXPECT_TRUE(Global()->SetResDir(dir.c_str())); }

};

inline std::u16string Narrowable(LPCWSTR p) { return p ? std::u16string(p) : std::u16string(u"(null)"); }

inline std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? (char)c : '?';
  return out;
}

}  // namespace restest
