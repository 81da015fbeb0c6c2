// The registry functions on the test unit's registry.reg. Each test works below a
// key of its own, removed afterwards.
#include "unit_fixture.h"

#include <atlbase.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../platform/src/registry/reg_document.h"

namespace {

// m_key stays open for the whole test and m_path names the same key relative to HKEY_CURRENT_USER,
// so a test can reach it by handle or by path. SetUp insists on a new key, so what a test counts
// or enumerates is its own.
class RegApi : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // For the ErrorCodes test this gives Tests\RegApi_ErrorCodes. The underscore keeps suite and
    // test in one key name, one level below Tests.
    m_path = u"Tests\\" + wcesim::FromUtf8(std::string(info->test_suite_name()) + "_" + info->name());
    // A run stopped before TearDown may have left the key behind with its values. The result is
    // not checked, as the key is normally missing here.
    RegDeleteKeyW(HKEY_CURRENT_USER, m_path.c_str());
    DWORD disp = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &m_key, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, (DWORD)REG_CREATED_NEW_KEY);
  }
  void TearDown() override {
    RegCloseKey(m_key);
    RegDeleteKeyW(HKEY_CURRENT_USER, m_path.c_str());
  }

  // The size is in bytes and counts the terminator, which c_str() supplies: u"abcdef" is (6 + 1) *
  // 2 = 14.
  LONG SetSz(HKEY key, const char16_t* name, const std::u16string& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)(text.size() + 1) * 2);
  }
  LONG SetDword(HKEY key, const char16_t* name, DWORD v) {
    return RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&v, 4);
  }
  static std::string RegFile() { return ReadHostFile(wcesim::UnitRoot() + "/registry.reg"); }

  std::u16string m_path;
  HKEY m_key = NULL;
};

TEST_F(RegApi, ValuesRoundTripWithTypeAndSize) {
  ASSERT_EQ(SetSz(m_key, u"Language", u"English.xml"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(m_key, u"FM", 981), ERROR_SUCCESS);
  const BYTE blob[] = {0, 1, 2, 0xFE};
  ASSERT_EQ(RegSetValueExW(m_key, u"Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  // A NULL name means the key's default value, which the query below reaches with an empty name
  // and the file writes as @. Four characters and the terminator make the 10 bytes.
  ASSERT_EQ(RegSetValueExW(m_key, NULL, 0, REG_SZ, (const BYTE*)u"dflt", 10), ERROR_SUCCESS);

  // Another handle, opened by a path in other case, sees the same values.
  HKEY key;
  std::u16string upper = m_path;
  for (char16_t& c : upper) c = towupper((WCHAR)c);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, upper.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  WCHAR text[64];
  // size goes in as the room in bytes and comes back as the bytes of the value, so it is set again
  // before each query.
  DWORD type = 0, size = sizeof text;
  ASSERT_EQ(RegQueryValueExW(key, u"LANGUAGE", NULL, &type, (LPBYTE)text, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  EXPECT_EQ(size, 24u);
  EXPECT_EQ(std::u16string(text), u"English.xml");
  DWORD fm = 0;
  size = 4;
  ASSERT_EQ(RegQueryValueExW(key, u"fm", NULL, &type, (LPBYTE)&fm, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(fm, 981u);
  BYTE got[8];
  size = sizeof got;
  ASSERT_EQ(RegQueryValueExW(key, u"Blob", NULL, &type, got, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(memcmp(got, blob, 4), 0);
  size = sizeof text;
  ASSERT_EQ(RegQueryValueExW(key, u"", NULL, &type, (LPBYTE)text, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"dflt");
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  std::string file = RegFile();
  // One search for all four lines together also checks that they follow each other in the order
  // they were set. 981 is 3d5 in hex, padded to eight digits.
  EXPECT_NE(file.find("\"Language\"=\"English.xml\"\n\"FM\"=dword:000003d5\n\"Blob\"=hex:00,01,02,fe\n@=\"dflt\"\n"),
            std::string::npos)
      << file;
}

TEST_F(RegApi, ErrorCodes) {
  ASSERT_EQ(SetSz(m_key, u"Name", u"abcdef"), ERROR_SUCCESS);  // 14 bytes
  // A made-up value that is not NULL, so the check after the loop can tell that the failed calls
  // cleared it.
  HKEY h = (HKEY)(ULONG_PTR)0x12345678;
  BYTE buf[64];
  DWORD type = 0, size = 0;
  // The calls run later, in the loop, and capture h, buf, type and size by reference. A case whose
  // size matters sets it inside its own call, because the case before may have changed it.
  struct Case {
    const char* what;
    std::function<LONG()> call;
    LONG expected;
    DWORD expectedSize;  // checked when not ~0
  } cases[] = {
      {"open missing key", [&] { return RegOpenKeyExW(m_key, u"Missing", 0, 0, &h); }, ERROR_FILE_NOT_FOUND, ~0u},
      {"open with bad handle", [&] { return RegOpenKeyExW((HKEY)(ULONG_PTR)0x999, u"", 0, 0, &h); },
       ERROR_INVALID_HANDLE, ~0u},
      {"open without result", [&] { return RegOpenKeyExW(m_key, u"", 0, 0, NULL); }, ERROR_INVALID_PARAMETER, ~0u},
      {"query missing value", [&] { size = sizeof buf; return RegQueryValueExW(m_key, u"None", NULL, &type, buf, &size); },
       ERROR_FILE_NOT_FOUND, ~0u},
      {"query short buffer", [&] { size = 4; return RegQueryValueExW(m_key, u"Name", NULL, &type, buf, &size); },
       ERROR_MORE_DATA, 14},
      {"query size only", [&] { size = 0; return RegQueryValueExW(m_key, u"Name", NULL, &type, NULL, &size); },
       ERROR_SUCCESS, 14},
      {"query data without size", [&] { return RegQueryValueExW(m_key, u"Name", NULL, &type, buf, NULL); },
       ERROR_INVALID_PARAMETER, ~0u},
      {"set NULL data with a size", [&] { return RegSetValueExW(m_key, u"X", 0, REG_BINARY, NULL, 4); },
       ERROR_INVALID_PARAMETER, ~0u},
      {"set a name with a line break", [&] { return SetDword(m_key, u"Two\nLines", 1); }, ERROR_INVALID_PARAMETER, ~0u},
      {"create a key with a line break", [&] { return RegCreateKeyExW(m_key, u"A\r\nB", 0, 0, 0, 0, 0, &h, 0); },
       ERROR_INVALID_PARAMETER, ~0u},
      {"delete missing value", [&] { return RegDeleteValueW(m_key, u"None"); }, ERROR_FILE_NOT_FOUND, ~0u},
      {"delete missing key", [&] { return RegDeleteKeyW(m_key, u"None"); }, ERROR_FILE_NOT_FOUND, ~0u},
      {"delete a root", [&] { return RegDeleteKeyW(HKEY_CURRENT_USER, u""); }, ERROR_ACCESS_DENIED, ~0u},
      {"close bad handle", [&] { return RegCloseKey((HKEY)(ULONG_PTR)0x999); }, ERROR_INVALID_HANDLE, ~0u},
      {"enum past the end", [&] { size = 64; return RegEnumKeyExW(m_key, 0, (LPWSTR)buf, &size, 0, 0, 0, 0); },
       ERROR_NO_MORE_ITEMS, ~0u},
  };
  for (const Case& c : cases) {
    // The code is expected both as the result and as the last error. Clearing it first keeps a
    // code left by the case before from passing for this one.
    SetLastError(0);
    EXPECT_EQ(c.call(), c.expected) << c.what;
    EXPECT_EQ(GetLastError(), (DWORD)c.expected) << c.what;
    if (c.expectedSize != ~0u) {
      EXPECT_EQ(size, c.expectedSize) << c.what;
    }
  }
  // A failed open gives no handle, and opening never creates the key.
  EXPECT_EQ(h, (HKEY)NULL);
  EXPECT_EQ(RegOpenKeyExW(m_key, u"Missing", 0, 0, &h), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegApi, TextValuesAreStoredTerminatedWhateverTheSizeGiven) {
  const char16_t raw[] = u"abcXYZ";
  // raw is 14 bytes with its terminator. 12 bytes leave the terminator out and it is added; 7
  // bytes hold three characters and half of a fourth, which is dropped; 0 bytes become a lone
  // terminator, so the size read back is 2.
  struct Case {
    const char16_t* name;
    DWORD bytes;
    std::u16string stored;
  } cases[] = {
      {u"Exact", 14, u"abcXYZ"},
      {u"NoTerminator", 12, u"abcXYZ"},
      {u"Odd", 7, u"abc"},
      {u"Empty", 0, u""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RegSetValueExW(m_key, c.name, 0, REG_SZ, (const BYTE*)raw, c.bytes), ERROR_SUCCESS);
    DWORD size = 0, type = 0;
    ASSERT_EQ(RegQueryValueExW(m_key, c.name, NULL, &type, NULL, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, (c.stored.size() + 1) * 2) << wcesim::ToUtf8(c.name);
    WCHAR buf[16];
    ASSERT_EQ(RegQueryValueExW(m_key, c.name, NULL, &type, (LPBYTE)buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(buf), c.stored);
  }
  // A list of strings ends in an empty one: two terminators, however many were given.
  for (DWORD bytes : {10u, 12u, 16u}) {
    // The literal is 16 bytes: ab, a zero, cd and three zeros, the last one implied. 10 bytes stop
    // after cd, 12 keep one terminator and 16 all three; each must end up as the same 14 bytes.
    const char16_t list[] = u"ab\0cd\0\0";
    ASSERT_EQ(RegSetValueExW(m_key, u"List", 0, REG_MULTI_SZ, (const BYTE*)list, bytes), ERROR_SUCCESS);
    BYTE buf[32];
    DWORD size = sizeof buf, type = 0;
    ASSERT_EQ(RegQueryValueExW(m_key, u"List", NULL, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_MULTI_SZ);
    ASSERT_EQ(size, 14u) << bytes;
    EXPECT_EQ(memcmp(buf, list, 14), 0) << bytes;
  }
}

TEST_F(RegApi, KeysEnumerateDeleteAndStaleHandles) {
  HKEY a, b;
  DWORD disp;
  // Creates both levels in one call, and a is the handle of Deep, not of Alpha. That matters
  // further down, where Alpha is deleted and a is used again.
  ASSERT_EQ(RegCreateKeyExW(m_key, u"Alpha\\Deep", 0, NULL, 0, 0, NULL, &a, &disp), ERROR_SUCCESS);
  EXPECT_EQ(disp, (DWORD)REG_CREATED_NEW_KEY);
  ASSERT_EQ(RegCreateKeyExW(m_key, u"ALPHA", 0, NULL, 0, 0, NULL, &b, &disp), ERROR_SUCCESS);
  EXPECT_EQ(disp, (DWORD)REG_OPENED_EXISTING_KEY);
  RegCloseKey(b);
  ASSERT_EQ(RegCreateKeyExW(m_key, u"Beta", 0, NULL, 0, 0, NULL, &b, &disp), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(m_key, u"v1", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetSz(m_key, u"v2", u"two"), ERROR_SUCCESS);

  std::vector<std::u16string> keys;
  WCHAR name[32];
  for (DWORD i = 0;; ++i) {
    // Set anew in each round, because it goes in as the room in characters with the terminator and
    // comes back as the length of the name without it.
    DWORD len = 32;
    LONG err = RegEnumKeyExW(m_key, i, name, &len, NULL, NULL, NULL, NULL);
    if (err == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(err, ERROR_SUCCESS);
    EXPECT_EQ(len, wcslen(name));
    keys.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"Beta"}));
  // "Alpha" needs room for its terminator too.
  DWORD len = 5;
  // On success the length leaves the terminator out (5), but on ERROR_MORE_DATA it counts it (6),
  // which is the room to ask with next time.
  EXPECT_EQ(RegEnumKeyExW(m_key, 0, name, &len, NULL, NULL, NULL, NULL), ERROR_MORE_DATA);
  EXPECT_EQ(len, 6u);
  // The counts and the longest name and data of the key.
  DWORD subKeys = 0, maxKeyLen = 0, values = 0, maxNameLen = 0, maxDataLen = 0;
  ASSERT_EQ(RegQueryInfoKeyW(m_key, NULL, NULL, NULL, &subKeys, &maxKeyLen, NULL, &values, &maxNameLen, &maxDataLen,
                             NULL, NULL),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 2u);
  // Name lengths are in characters without the terminator: 5 for Alpha, 2 for v1 and v2. Data is
  // in bytes: "two" takes (3 + 1) * 2 = 8, more than the 4 of the dword.
  EXPECT_EQ(maxKeyLen, 5u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(maxNameLen, 2u);
  EXPECT_EQ(maxDataLen, 8u);

  DWORD type, size = 2, nameLen = 32;
  BYTE data[2];
  EXPECT_EQ(RegEnumValueW(m_key, 1, name, &nameLen, NULL, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(std::u16string(name), u"v2");
  nameLen = 32;
  EXPECT_EQ(RegEnumValueW(m_key, 2, name, &nameLen, NULL, &type, NULL, NULL), ERROR_NO_MORE_ITEMS);

  // Deleting a key takes its subkeys; handles to them then fail.
  ASSERT_EQ(RegDeleteKeyW(m_key, u"alpha"), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(a, u"x", 1), ERROR_KEY_DELETED);
  DWORD v, vs = 4;
  EXPECT_EQ(RegQueryValueExW(a, u"x", NULL, NULL, (LPBYTE)&v, &vs), ERROR_KEY_DELETED);
  // Creating below a deleted key fails as well, rather than bringing the deleted path back.
  EXPECT_EQ(RegCreateKeyExW(a, u"Sub", 0, NULL, 0, 0, NULL, &b, &disp), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(a), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueW(m_key, u"V1"), ERROR_SUCCESS);
  nameLen = 32;
  // Indexes are positions, not names: with v1 gone, v2 moves from index 1 to 0. A loop that
  // deletes while it enumerates has to allow for that.
  ASSERT_EQ(RegEnumValueW(m_key, 0, name, &nameLen, NULL, &type, NULL, NULL), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"v2");
}

TEST_F(RegApi, CRegKeyChecksTypesAndTerminatesText) {
  CRegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, m_path.c_str()), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDWORDValue(u"FunExOne", 0x10), ERROR_SUCCESS);
  ASSERT_EQ(key.SetStringValue(u"Language", u"Russian.xml"), ERROR_SUCCESS);
  DWORD v = 0;
  EXPECT_EQ(key.QueryDWORDValue(u"FunExOne", v), ERROR_SUCCESS);
  EXPECT_EQ(v, 0x10u);
  EXPECT_EQ(key.QueryDWORDValue(u"Language", v), ERROR_INVALID_DATA);
  WCHAR text[64];
  // Counts characters, not bytes as RegQueryValueExW does, and includes the terminator:
  // "Russian.xml" comes back as 12, also when the room of 5 is too small.
  ULONG chars = 64;
  EXPECT_EQ(key.QueryStringValue(u"Language", text, &chars), ERROR_SUCCESS);
  EXPECT_EQ(chars, 12u);
  EXPECT_EQ(std::u16string(text), u"Russian.xml");
  chars = 5;
  EXPECT_EQ(key.QueryStringValue(u"Language", text, &chars), ERROR_MORE_DATA);
  EXPECT_EQ(chars, 12u);
  chars = 64;
  EXPECT_EQ(key.QueryStringValue(u"FunExOne", text, &chars), ERROR_INVALID_DATA);
  CRegKey missing;
  EXPECT_EQ(missing.Open(HKEY_CURRENT_USER, (m_path + u"\\Nope").c_str()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ((HKEY)missing, (HKEY)NULL);
}

// A second process's changes are seen at once, and nobody's change is lost when two
// processes write at the same time.
TEST_F(RegApi, ProcessesSeeEachOthersWrites) {
  // Each process writes 30 values under names of its own, so 60 must be there at the end. If one
  // process wrote back a state it had read before the other's change, a value would be missing
  // from the count.
  constexpr int kRounds = 30;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0; i < kRounds; ++i)
      if (SetDword(m_key, (u"child" + wcesim::FromUtf8(std::to_string(i))).c_str(), (DWORD)i) != ERROR_SUCCESS)
        _exit(1);
    // _exit ends the child here without running the exit handlers copied from the parent, and
    // keeps it from going on into the parent's half of the test and TearDown.
    _exit(0);
  }
  for (int i = 0; i < kRounds; ++i)
    ASSERT_EQ(SetDword(m_key, (u"parent" + wcesim::FromUtf8(std::to_string(i))).c_str(), (DWORD)i), ERROR_SUCCESS);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(m_key, NULL, NULL, NULL, NULL, NULL, NULL, &values, NULL, NULL, NULL, NULL),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 2u * kRounds);
  DWORD v = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(m_key, u"child29", NULL, NULL, (LPBYTE)&v, &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 29u);
}

// A writer killed at any moment never leaves a half-written registry.reg.
TEST_F(RegApi, KilledWriterLeavesAWholeFile) {
  const std::u16string big(2000, u'x');
  for (int round = 0; round < 5; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) SetSz(m_key, u"Big", big + wcesim::FromUtf8(std::to_string(i)));
    }
    // Waits 20, 27, 34, 41 and 48 ms, so that the rounds stop the writer at different points.
    usleep(20000 + round * 7000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::vector<std::string> problems;
    wcesim::RegDocument doc(RegFile(), &problems);
    EXPECT_TRUE(problems.empty());
    std::vector<std::u16string> path = {u"HKEY_CURRENT_USER", u"Tests"};
    // m_path starts with "Tests\", which is 6 characters, and path already has that level.
    for (auto& n : wcesim::SplitRegPath(m_path.substr(6))) path.push_back(n);
    wcesim::RegKeyNode* key = doc.Find(path);
    ASSERT_NE(key, nullptr);
    // The writer may be killed before its first write is in place, so a missing value is accepted.
    // One that is there needs at least the 2000 characters and a terminator: 2001 * 2 = 4002
    // bytes.
    if (const wcesim::RegValue* v = key->Value(u"Big")) {
      EXPECT_GE(v->data.size(), 4002u);
    }
  }
}

// A key line of 20,000 levels (40 KB), each level written back with its whole path
// when it was read: 400 MB.
std::string DeepKeyLine() {
  std::string line = "[HKEY_CURRENT_USER";
  for (int i = 0; i < 20000; ++i) line += "\\k";
  return line + "]";
}

// In a unit of its own: a registry.reg with a value line it cannot read, and after the
// key of the values a key deeper than the registry's levels.
int MalformedChild(const std::string& unit) {
  std::filesystem::remove_all(unit);
  WriteHostFile(unit + "/unit.ini", "[clock]\nmode=virtual\n");
  WriteHostFile(unit + "/registry.reg",
                "REGEDIT4\n\n[HKEY_CURRENT_USER\\OEM\\ShellEx]\n\"FM\"=dword:zz\n\"FMON\"=dword:00000001\n" +
                    DeepKeyLine() + "\n");
  setenv("WCE_UNIT", unit.c_str(), 1);
  HKEY key;
  DWORD v = 0, size = 4;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"OEM\\ShellEx", 0, 0, &key) != ERROR_SUCCESS) return 3;
  if (RegQueryValueExW(key, u"FM", NULL, NULL, (LPBYTE)&v, &size) != ERROR_FILE_NOT_FOUND) return 4;
  if (RegQueryValueExW(key, u"FMON", NULL, NULL, (LPBYTE)&v, &size) != ERROR_SUCCESS || v != 1) return 5;
  v = 981;
  if (RegSetValueExW(key, u"Freq", 0, REG_DWORD, (const BYTE*)&v, 4) != ERROR_SUCCESS) return 6;
  // Read again after the write: the line is not reported a second time.
  if (RegQueryValueExW(key, u"FMON", NULL, NULL, (LPBYTE)&v, &size) != ERROR_SUCCESS) return 7;
  std::string text = ReadHostFile(unit + "/registry.reg");
  bool kept = text.find("\"FM\"=dword:zz\n") != std::string::npos;
  bool written = text.find("\"Freq\"=dword:000003d5") != std::string::npos;
  // Besides the line itself, the size is checked: under twice the 40 KB line there is no room for
  // a second copy or for the paths of the levels above it.
  bool deepKept = text.find("\n" + DeepKeyLine() + "\n") != std::string::npos && text.size() < 2 * DeepKeyLine().size();
  return kept && written && deepKept ? 0 : 8;
}

TEST(RegMalformed, UnreadableLinesAreReportedOnceAndSurviveChanges) {
  // In this style the child starts the test program anew instead of going on from a fork, so it
  // holds no registry state from tests that ran before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string unit = HostTestUnit() + "/tmp/RegMalformed";
  EXPECT_EXIT(exit(MalformedChild(unit)), ::testing::ExitedWithCode(0),
              "^test_platform: registry.reg line 4: dword needs 1 to 8 hex digits: \"FM\"=dword:zz \\(kept, not read\\)\n"
              "test_platform: registry.reg line 6: key deeper than 512 levels: \\[HKEY_CURRENT_USER[\\k]+\\] "
              "\\(kept, not read\\)\n$");
  std::filesystem::remove_all(unit);
}

}  // namespace
