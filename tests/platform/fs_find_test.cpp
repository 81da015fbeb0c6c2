/*
 * Runs searches with FindFirstFileW, FindNextFileW and FindClose over a small tree that is written
 * through host paths and searched through the unit's paths. Most tests go through Find, which
 * walks a search to its end and returns the names in the order they came, so comparing lists
 * checks the order as well as the matches. The last test makes the calls itself to look at the
 * entry data and at how handles are told apart.
 */
#include "unit_fixture.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

class FsFind : public UnitFolderTest {
 protected:
  // Every file holds four bytes, the size a later test expects. Sub comes into being only as the
  // folder of inner.txt. A name added here also belongs in the lists of the pattern test.
  void SetUp() override {
    UnitFolderTest::SetUp();
    for (const char* name : {"Alpha.txt", "beta.TXT", "gamma.bmp", "README", "a1.txt", "a22.txt", "Sub/inner.txt"})
      WriteHostFile(Host(name), "1234");
  }
  // The names a search finds, in order; the error when it finds nothing.
  std::vector<std::string> Find(const std::u16string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    // FindFirstFileW has already filled data with the first entry, so the name is stored before
    // the next one is asked for.
    do names.push_back(wcesim::ToUtf8(data.cFileName));
    while (FindNextFileW(h, &data));
    // Read before FindClose can change the last error; it tells a search that ran out from one
    // that broke off.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  }
  using Names = std::vector<std::string>;
};

TEST_F(FsFind, PatternsMatchTheLastNameWithoutCase) {
  struct Case {
    const char16_t* pattern;
    Names names;
  } cases[] = {
      {u"*", {"a1.txt", "a22.txt", "Alpha.txt", "beta.TXT", "gamma.bmp", "README", "Sub"}},
      {u"*.*", {"a1.txt", "a22.txt", "Alpha.txt", "beta.TXT", "gamma.bmp", "README", "Sub"}},
      {u"*.txt", {"a1.txt", "a22.txt", "Alpha.txt", "beta.TXT"}},
      {u"A*", {"a1.txt", "a22.txt", "Alpha.txt"}},
      {u"a?.txt", {"a1.txt"}},
      {u"a??.TXT", {"a22.txt"}},
      {u"*a*.t?t", {"a1.txt", "a22.txt", "Alpha.txt", "beta.TXT"}},
      {u"readme", {"README"}},
      {u"SUB", {"Sub"}},
      {u"sub\\*", {"inner.txt"}},
      {u"*e", {"README"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(Ce(c.pattern)), c.names) << wcesim::ToUtf8(c.pattern);
}

// A folder of many names lists them in name order, the order of a plain sort of the
// names: letters without case (also beyond ASCII), a name before the longer names it
// begins, and names that differ only in case by their characters' codes.
TEST_F(FsFind, ManyNamesListInNameOrder) {
  const std::u16string letters = u"aAbBzZ09_.-\u00e4\u00c4\u0436\u0416";
  // The fixed seed and the plain remainder give the same names on each run.
  std::mt19937 rng(7);
  std::vector<std::u16string> names;
  for (int i = 0; i < 600; ++i) {
    std::u16string name;
    for (int n = 1 + (int)(rng() % 6); n > 0; --n) name += letters[rng() % letters.size()];
    // A repeated name would be expected twice though the folder holds it once. Names that differ
    // only in case both stay, which needs a host file system that tells case apart.
    if (name == u"." || name == u".." || std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
    WriteHostFile(Host("Many/" + wcesim::ToUtf8(name)), "");
  }
  auto plainLess = [](const std::u16string& x, const std::u16string& y) {
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
      if (wcesim::FoldCase(x[i]) != wcesim::FoldCase(y[i])) return wcesim::FoldCase(x[i]) < wcesim::FoldCase(y[i]);
    // Distinct names never tie, so the sort has one result: Ab and aB fold alike and have equal
    // length, and Ab goes first because 'A' has the lower code.
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  };
  std::sort(names.begin(), names.end(), plainLess);
  Names expected;
  for (const std::u16string& name : names) expected.push_back(wcesim::ToUtf8(name));
  EXPECT_EQ(Find(Ce(u"Many\\*")), expected);
}

TEST_F(FsFind, NothingFoundAndMissingFolders) {
  // The error tells which part failed: a folder that exists but holds no match gives
  // ERROR_FILE_NOT_FOUND, while a folder part that is missing, or is a file like readme, gives
  // ERROR_PATH_NOT_FOUND.
  struct Case {
    std::u16string pattern;
    DWORD error;
  } cases[] = {
      {Ce(u"*.wav"), ERROR_FILE_NOT_FOUND},
      {Ce(u"a?"), ERROR_FILE_NOT_FOUND},
      {Ce(u"."), ERROR_FILE_NOT_FOUND},  // the device lists no "." or ".."
      {Ce(u".."), ERROR_FILE_NOT_FOUND},
      {Ce(u"sub\\"), ERROR_FILE_NOT_FOUND},
      {Ce(u"nodir\\*"), ERROR_PATH_NOT_FOUND},
      {Ce(u"readme\\*"), ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    DWORD error = 0;
    EXPECT_TRUE(Find(c.pattern, &error).empty()) << wcesim::ToUtf8(c.pattern);
    EXPECT_EQ(error, c.error) << wcesim::ToUtf8(c.pattern);
  }
}

TEST_F(FsFind, EntriesCarryAttributesAndSizes) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(Ce(u"s*").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  // Only Sub matches s*, so the search is at its end after the first entry.
  EXPECT_FALSE(FindNextFileW(h, &data));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
  EXPECT_FALSE(FindNextFileW(h, &data));  // stays at the end
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);

  h = FindFirstFileW(Ce(u"gamma.bmp").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(data.nFileSizeLow, 4u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  // The high half counts steps of about 429 seconds since 1601, so it is nonzero for any
  // present-day time.
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  EXPECT_TRUE(FindClose(h));

  // The root is a folder that can be searched; FindClose closes find handles only.
  h = FindFirstFileW(u"\\*", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A valid handle of the wrong kind. The refused FindClose must leave it open, or the CloseHandle
  // below would fail.
  HANDLE file = CreateFileW(Ce(u"readme").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(FindClose(file));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindNextFileW(file, &data));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_TRUE(FindClose(h));
  EXPECT_EQ(FindFirstFileW(nullptr, &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

}  // namespace
