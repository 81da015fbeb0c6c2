// Helpers of the file, pack and key-and-value document tests: files below the
// test unit, pack images built with the pack writer, and the library's log.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "QZGVar.h"
#include "QZPackCommon.h"
#include "QZWriteLogFile.h"
#include "WceUiCommon.h"
#include "packbuild.h"

namespace packtest {

inline std::u16string U16(const std::string& s) { return packwriter::Utf16FromUtf8(s); }

// ASCII lower case, as the pack manager keys its packs.
inline std::u16string Lower(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= 'A' && c <= 'Z') c = (char16_t)(c - 'A' + 'a');
  }
  return s;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A folder of this test's own below the unit ("\packtest\<suite>_<test>\"), made
// empty-or-new; tests run in parallel processes, so names must not collide.
inline std::u16string TestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  CreateDirectoryW(u"\\packtest", NULL);
  std::u16string dir = u"\\packtest\\" + U16(name);
  CreateDirectoryW(dir.c_str(), NULL);
  return dir + u"\\";
}

inline void WriteUnitFile(const std::u16string& path, const std::vector<uint8_t>& data) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << "cannot create a test file";
  DWORD written = 0;
  BOOL ok = WriteFile(h, data.data(), (DWORD)data.size(), &written, NULL);
  CloseHandle(h);
  ASSERT_TRUE(ok && written == data.size());
}

// A pack image of the given items (path, text).
inline std::vector<uint8_t> MakePack(const std::vector<std::pair<std::string, std::string>>& items,
                                     const packwriter::Options& options = {}) {
  std::vector<packwriter::Item> list;
  for (const auto& [path, text] : items) list.push_back({U16(path), Bytes(text)});
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(packwriter::BuildPack(list, options, out, error)) << error;
  return out;
}

// Access to the directory of a pack image: the body is deciphered for reading
// and changing its fields and enciphered again by Seal.
class PackImage {
 public:
  explicit PackImage(std::vector<uint8_t> bytes, LPCWSTR password = NULL)
      : m_bytes(std::move(bytes)), m_key(QzGetPackKey(password)), m_headSize(Head(QZ_PACK_HEAD_SIZE)) {
    Cipher();
  }
  uint32_t Head(uint32_t offset) const { return QzReadLE32(m_bytes.data() + offset); }
  size_t Size() const { return m_bytes.size(); }
  void SetHead(uint32_t offset, uint32_t value) { QzWriteLE32(m_bytes.data() + offset, value); }
  uint32_t Body(uint32_t offset) const { return Head(QZ_PACK_PLAIN_HEAD_SIZE + offset); }
  void SetBody(uint32_t offset, uint32_t value) { SetHead(QZ_PACK_PLAIN_HEAD_SIZE + offset, value); }
  // Body offset of the i-th item record.
  uint32_t Record(int index) const {
    uint32_t offset = QZ_PACK_BODY_NAME + 2 * Body(QZ_PACK_BODY_NAME_LEN);
    for (int i = 0; i < index; ++i) offset += Body(offset + QZ_PACK_REC_LENGTH);
    return offset;
  }
  std::vector<uint8_t>& Bytes() { return m_bytes; }
  // The enciphered image.
  std::vector<uint8_t> Seal() {
    Cipher();
    std::vector<uint8_t> out = m_bytes;
    Cipher();
    return out;
  }

 private:
  void Cipher() {
    QzDecryptPackData((DWORD*)(m_bytes.data() + QZ_PACK_PLAIN_HEAD_SIZE), (int)(m_headSize - QZ_PACK_PLAIN_HEAD_SIZE),
                      m_key);
  }
  std::vector<uint8_t> m_bytes;
  DWORD m_key;
  uint32_t m_headSize;
};

// Moves the library's log into the test's folder, so that a test reads only its
// own lines.
class LogCapture {
 public:
  explicit LogCapture(const std::u16string& dir) {
    EXPECT_TRUE(WceUiSetLogFile(dir.c_str(), QZ_LOG_MAX_MAX_SIZE));
    m_path = QzGetGVar()->GetWriteLogFile()->GetLogPath();
    m_start = ReadAll().size();  // lines of earlier runs do not count
  }
  std::u16string Text() const { return ReadAll().substr(m_start); }
  std::u16string ReadAll() const {
    std::u16string text;
    HANDLE h = CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0,
                           NULL);
    if (h == INVALID_HANDLE_VALUE) return text;
    DWORD size = GetFileSize(h, NULL);
    std::vector<uint8_t> data(size);
    DWORD read = 0;
    if (size != 0) ReadFile(h, data.data(), size, &read, NULL);
    CloseHandle(h);
    for (DWORD i = 0; i + 1 < read; i += 2) text += (char16_t)(data[i] | (data[i + 1] << 8));
    return text;
  }
  // TRUE when a logged line holds the fragment.
  bool Has(const std::u16string& fragment) const { return Text().find(fragment) != std::u16string::npos; }
  int Count(const std::u16string& fragment) const {
    std::u16string text = Text();
    int n = 0;
    for (size_t at = text.find(fragment); at != std::u16string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
  }

 private:
  std::u16string m_path;
  size_t m_start = 0;
};

inline std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? (char)c : '?';
  return out;
}

}  // namespace packtest
