// What the input method's tests share: the unit's registry values and option files
// that choose the keyboard language, and a callback that records what the keyboard
// sends. The cases of this directory share one unit and run one at a time.
#pragma once
#include <gtest/gtest.h>
#include <wcesim/unit.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "padkeys.h"

namespace padtest {

inline void SetRegString(HKEY root, const WCHAR* subKey, const WCHAR* name, const std::u16string& value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(root, subKey, 0, NULL, 0, 0, NULL, &key, NULL), ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 DWORD((value.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

inline void DeleteRegValue(HKEY root, const WCHAR* subKey, const WCHAR* name) {
  HKEY key;
  if (RegOpenKeyExW(root, subKey, 0, 0, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

// The unit's data folder "\padkeys" with its option files, and no language in the
// user's settings.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_data = wcesim::UnitRoot() + "/padkeys";
    std::filesystem::remove_all(m_data);
    std::filesystem::remove_all(wcesim::UnitRoot() + "/APP");
    DeleteRegValue(HKEY_CURRENT_USER, u"OEM\\ShellEx", u"Language");
    SetRegString(HKEY_LOCAL_MACHINE, u"OEM", u"PATH", u"\\padkeys");
  }
  void TearDown() override {
    std::filesystem::remove_all(m_data);
    std::filesystem::remove_all(wcesim::UnitRoot() + "/APP");
  }

  // Writes bytes to a file below the data folder ("APP/Options.txt").
  void WriteData(const std::string& rel, const std::string& bytes, const std::string& folder = "") {
    std::filesystem::path p = (folder.empty() ? m_data : folder) + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  void WriteOptions(const std::string& bytes) { WriteData("APP/Options.txt", bytes); }
  void WriteLanguages(const std::string& bytes) { WriteData("APP/LanguageTXT/LANGUAGE.txt", bytes); }

  std::string m_data;
};

// ASCII text as UTF-16 with its byte-order mark.
inline std::string Utf16(const std::string& text, bool bigEndian = false) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    if (bigEndian) out += '\0';
    out += c;
    if (!bigEndian) out += '\0';
  }
  return out;
}

// What the keyboard sent, one entry per callback call.
struct Sent {
  std::string what;  // "vk", "char", "string", "info"
  UINT vk = 0;
  UINT flags = 0;  // SendVirtualKey flags or the key-state word
  UINT ch = 0;
  std::u16string text;
  DWORD tick = 0;
  bool operator==(const Sent& o) const {
    return what == o.what && vk == o.vk && flags == o.flags && ch == o.ch && text == o.text;
  }
};

inline void PrintTo(const Sent& s, std::ostream* os) {
  *os << s.what << " vk=" << s.vk << " flags=0x" << std::hex << s.flags << " ch=0x" << s.ch << std::dec;
  if (!s.text.empty()) *os << " text=" << wcesim::ToUtf8(s.text);
}

inline Sent Vk(UINT vk, UINT flags) { return Sent{"vk", vk, flags, 0, u"", 0}; }
inline Sent Char(UINT vk, UINT state, UINT ch) { return Sent{"char", vk, state, ch, u"", 0}; }
inline Sent Str(const std::u16string& s) { return Sent{"string", 0, 0, 0, s, 0}; }

class RecordingCallback : public IIMCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = NULL;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SetImInfo(IMINFO* info) override {
    lastInfo = info;
    Add(Sent{"info", 0, info->fdwFlags, 0, u"", 0});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendVirtualKey(BYTE vk, DWORD flags) override {
    Add(Vk(vk, flags));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendCharEvents(UINT vk, UINT keyFlags, UINT uChars, UINT* puShift, UINT* puChars) override {
    EXPECT_EQ(uChars, 1u);
    EXPECT_EQ(puShift[0], keyFlags);
    Add(Char(vk, keyFlags, puChars[0]));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendString(LPWSTR text, DWORD chars) override {
    Add(Str(std::u16string(text, chars)));
    return S_OK;
  }
  void Add(Sent s) {
    s.tick = GetTickCount();
    sent.push_back(s);
  }
  std::vector<Sent> sent;
  IMINFO* lastInfo = NULL;
};

}  // namespace padtest
