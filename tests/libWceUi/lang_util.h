// Helpers of the language tests: language files (UTF-16 LE with a mark) in the
// test's own folder.
#pragma once
#include <string>
#include <vector>
#include "packtest_util.h"

namespace langtest {

// The bytes of a UTF-16 LE file with its mark.
inline std::string Utf16File(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += (char)(c & 0xFF);
    out += (char)(c >> 8);
  }
  return out;
}

// Writes a language file into the folder and returns its path.
inline std::u16string WriteLangFile(const std::u16string& dir, const std::u16string& name,
                                    const std::u16string& text) {
  std::u16string path = dir + name;
  packtest::WriteUnitFile(path, packtest::Bytes(Utf16File(text)));
  return path;
}

inline std::u16string Str(LPCWSTR p) { return p ? std::u16string(p) : u"<null>"; }

}  // namespace langtest
