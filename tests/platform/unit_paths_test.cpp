#include "unit_fixture.h"
#include <unistd.h>
#include <filesystem>
#include <random>
#include <string>

using wcesim::HostPathFromCe;

namespace {

class UnitPaths : public UnitFolderTest {
 protected:
  void SetUp() override {
    UnitFolderTest::SetUp();
    WriteHostFile(Host("a/B.txt"), "b");
    WriteHostFile(Host("Data/Sub/file.bin"), "f");
  }
  // The host path of a CE path, relative to the test's folder ("" when it is the folder).
  std::string Resolve(const std::u16string& ce) {
    std::string host;
    EXPECT_TRUE(HostPathFromCe(ce, host)) << wcesim::ToUtf8(ce);
    if (host == m_host) return "";
    if (host.compare(0, m_host.size() + 1, m_host + "/") != 0) return "OUTSIDE:" + host;
    return host.substr(m_host.size() + 1);
  }
};

TEST_F(UnitPaths, NamesMatchWithoutCaseAndMissingPartsKeepTheirCase) {
  struct Case {
    std::u16string rel;
    const char* host;
  } cases[] = {
      {u"\\A\\b.TXT", "a/B.txt"},
      {u"\\a\\B.txt", "a/B.txt"},
      {u"/A/b.txt", "a/B.txt"},                   // '/' is a separator too
      {u"\\DATA\\sub\\FILE.BIN", "Data/Sub/file.bin"},
      {u"\\data\\NewDir\\New.Txt", "Data/NewDir/New.Txt"},  // missing parts as given
      {u"\\a\\.\\b.txt", "a/B.txt"},
      {u"\\a\\..\\Data", "Data"},
      {u"\\a\\\\b.txt", "a/B.txt"},               // empty names are skipped
      {u"\\a\\b.txt\\", "a/B.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(Ce() + c.rel), c.host) << wcesim::ToUtf8(c.rel);
}

TEST_F(UnitPaths, DotDotNeverLeavesTheUnit) {
  struct Case {
    std::u16string ce;
    std::string host;  // relative to the unit root
  } cases[] = {
      {u"\\..\\..\\etc\\passwd", "/etc/passwd"},
      {u"..\\..\\..", ""},
      {u"\\bin\\..\\..\\..\\BIN", "/bin"},
      {u"a/../b", "/b"},                    // relative paths start at the root
      {u"\\", ""},
      {u".", ""},
  };
  const std::string& root = wcesim::UnitRoot();
  for (const Case& c : cases) {
    std::string host;
    ASSERT_TRUE(HostPathFromCe(c.ce, host)) << wcesim::ToUtf8(c.ce);
    EXPECT_EQ(host, root + c.host) << wcesim::ToUtf8(c.ce);
  }
}

TEST_F(UnitPaths, LinksThatLeadOutOfTheUnitAreRefused) {
  namespace fs = std::filesystem;
  fs::create_directory_symlink("/tmp", Host("ToHost"));
  fs::create_symlink("/nonexistent_wce_target", Host("Dangling"));
  fs::create_directory_symlink(Host("Data"), Host("ToData"));
  // A folder outside with a file in it: the link's names spelt exactly lead to an
  // existing file, which is refused all the same.
  const fs::path outside = fs::temp_directory_path() / ("wce_paths_outside_" + std::to_string(getpid()));
  WriteHostFile((outside / "x.txt").string(), "x");
  fs::create_directory_symlink(outside, Host("Out"));
  // A folder beside the unit whose name starts with the unit folder's own.
  const fs::path beside = wcesim::UnitRoot() + "_beside_" + std::to_string(getpid());
  WriteHostFile((beside / "x.txt").string(), "x");
  fs::create_directory_symlink(beside, Host("Beside"));
  std::string host;
  for (const char16_t* rel : {u"ToHost", u"tohost\\x.txt", u"dangling", u"Dangling", u"Out", u"Out\\x.txt", u"out\\X.TXT",
                              u"Beside", u"beside\\x.txt"})
    EXPECT_FALSE(HostPathFromCe(Ce(rel), host)) << wcesim::ToUtf8(rel);
  fs::remove_all(beside);
  // A link within the unit is fine, spelt exactly or not.
  EXPECT_EQ(Resolve(Ce(u"todata\\sub\\FILE.bin")), "ToData/Sub/file.bin");
  EXPECT_EQ(Resolve(Ce(u"ToData\\Sub\\file.bin")), "ToData/Sub/file.bin");
  fs::remove_all(outside);
  // The file functions refuse them with an error, and create nothing outside (a name
  // of this process's own, so that a file another run left there proves nothing).
  const std::string escape = "wce_escape_" + std::to_string(getpid()) + ".txt";
  SetLastError(0);
  HANDLE h = CreateFileW((Ce(u"ToHost\\") + wcesim::FromUtf8(escape)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(fs::exists("/tmp/" + escape));
  fs::remove("/tmp/" + escape);
  EXPECT_EQ(CreateFileW(Ce(u"Dangling").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_FALSE(fs::exists("/nonexistent_wce_target"));
}

TEST_F(UnitPaths, NamesDifferingOnlyInCaseAreChosenTheSameWayEveryTime) {
  WriteHostFile(Host("dup/same.txt"), "1");
  WriteHostFile(Host("dup/SAME.txt"), "2");
  WriteHostFile(Host("dup/Same.txt"), "3");
  EXPECT_EQ(Resolve(Ce(u"dup\\same.txt")), "dup/same.txt");  // an exact match wins
  EXPECT_EQ(Resolve(Ce(u"dup\\Same.txt")), "dup/Same.txt");
  EXPECT_EQ(Resolve(Ce(u"dup\\sAME.TXT")), "dup/SAME.txt");  // otherwise the smallest in byte order
}

TEST_F(UnitPaths, NonAsciiNamesMatchWithoutCase) {
  WriteHostFile(Host("Ärger/Übung.txt"), "x");
  EXPECT_EQ(Resolve(Ce(u"\u00e4RGER\\\u00fcBUNG.TXT")), "Ärger/Übung.txt");
}

TEST(UnitDevices, DeviceNamesAreNotFiles) {
  std::string host;
  for (const char16_t* name : {u"BKL1:", u"\\BKL1:", u"fmc1:", u"HCE8:"}) {
    EXPECT_TRUE(wcesim::IsDeviceName(name)) << wcesim::ToUtf8(name);
    EXPECT_FALSE(HostPathFromCe(name, host)) << wcesim::ToUtf8(name);
  }
  EXPECT_FALSE(HostPathFromCe(u"", host));
  for (const char16_t* name : {u"BKL1", u"BK1:", u"BKLX:", u"\\a\\BKL1:", u"BKL12:"})
    EXPECT_FALSE(wcesim::IsDeviceName(name)) << wcesim::ToUtf8(name);
}

TEST(UnitPathsBack, HostPathsGiveCePaths) {
  const std::string& root = wcesim::UnitRoot();
  EXPECT_EQ(wcesim::CePathFromHost(root), u"\\");
  EXPECT_EQ(wcesim::CePathFromHost(root + "/bin/vantor"), u"\\bin\\vantor");
  EXPECT_EQ(wcesim::CePathFromHost("/elsewhere/tool"), u"\\tool");
  EXPECT_EQ(wcesim::CePathFromHost(root + "x/tool"), u"\\tool");  // a sibling folder is outside
}

TEST(UnitText, Utf8RoundTripsAndBadInputIsReplaced) {
  std::u16string text = u"a\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(wcesim::ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(wcesim::FromUtf8(wcesim::ToUtf8(text)), text);
  EXPECT_EQ(wcesim::ToUtf8(std::u16string(1, (char16_t)0xD800) + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(wcesim::FromUtf8("\xC0\x80x"), u"\uFFFD\uFFFDx");  // overlong
  EXPECT_EQ(wcesim::FromUtf8("a\xE2\x82"), u"a\uFFFD\uFFFD");  // cut short
  EXPECT_EQ(wcesim::FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // a surrogate
  EXPECT_EQ(wcesim::ToUtf8((const char16_t*)nullptr), "");
}

// The plain decoder: a byte at a time, each byte that starts no character of the
// right length a replacement character of its own.
std::u16string PlainFromUtf8(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = (unsigned char)s[i];
    const int extra = b < 0x80 ? 0 : b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    static const unsigned char kLeadBits[4] = {0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = extra < 0 ? 0xFFFD : b & kLeadBits[extra];
    bool ok = extra >= 0 && i + (size_t)extra < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char t = (unsigned char)s[i + k];
      ok = (t & 0xC0) == 0x80;
      c = (c << 6) | (t & 0x3F);
    }
    static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (!ok || c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
    i += size_t(extra) + 1;
  }
  return out;
}

// Random texts of ASCII runs, whole characters of every length and stray bytes (cut
// characters, overlong forms, surrogates, bytes that start nothing) read as the
// plain decoder reads them.
TEST(UnitText, RandomBytesReadAsAPlainDecoderReadsThem) {
  std::mt19937 rng(1251);
  const char* pieces[] = {"a", "path\\to\\file.ini", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80",
                          "\xC0\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xE2\x82", "\xFF", "\x7F"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int n = int(rng() % 12); n > 0; --n) {
      const std::string piece = std::string(pieces[rng() % std::size(pieces)]) + (rng() % 5 == 0 ? std::string(1, '\0') : "");
      text += piece.substr(0, rng() % 6 == 0 ? piece.size() / 2 : piece.size());
    }
    ASSERT_EQ(wcesim::FromUtf8(text), PlainFromUtf8(text)) << "round " << round;
  }
}

}  // namespace
