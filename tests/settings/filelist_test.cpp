// The file list's filter and its walk over folders: which names match, which
// folders lead to a match, and the folders too deep for a search.
#include <gtest/gtest.h>
#include <wcesim/unit.h>
#include <windows.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "FileListDlg.h"

namespace {

CStringArray Filters(std::initializer_list<const char16_t*> list) {
  CStringArray a;
  for (const char16_t* p : list) a.Add(p);
  return a;
}

TEST(FileListFilter, ExtensionAfterTheLastDotLowerCased) {
  struct {
    const char16_t* name;
    bool match;
  } cases[] = {
      {u"Navi.exe", true},    {u"NAVI.EXE", true},       {u"archive.tar.exe", true}, {u"setup.com", true},
      {u"exe", false},        {u"Navi.exe.bak", false},  {u"Navi.", false},          {u".exe", true},
      {u"Navi.exec", false},  {u"Navi.ex", false},
  };
  CStringArray filters = Filters({u"exe", u"com"});
  for (const auto& c : cases)
    EXPECT_EQ(CFileListDlg::MatchesFilter(c.name, filters), c.match) << wcesim::ToUtf8(c.name);
  // A filter given in upper case never matches.
  EXPECT_FALSE(CFileListDlg::MatchesFilter(u"NAVI.EXE", Filters({u"EXE"})));
  EXPECT_FALSE(CFileListDlg::MatchesFilter(u"Navi.exe", Filters({})));
}

// A folder of the test unit laid out for one case, removed afterwards.
class FileListWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    m_host = wcesim::UnitRoot() + "/tmp/FileListWalk";
    std::filesystem::remove_all(m_host);
  }
  void TearDown() override { std::filesystem::remove_all(m_host); }
  void File(const std::string& rel) {
    std::filesystem::create_directories(std::filesystem::path(m_host + "/" + rel).parent_path());
    std::ofstream(m_host + "/" + rel) << "MZ";
  }
  void Folder(const std::string& rel) { std::filesystem::create_directories(m_host + "/" + rel); }
  std::string m_host;
};

TEST_F(FileListWalk, OnlyFoldersLeadingToAMatchHoldMatches) {
  File("other/readme.txt");
  Folder("empty/inner/deeper");
  File("deep/a/b/c/d/Navi.EXE");
  File("last/a.txt");
  File("last/z.com");  // the search's last entry counts too
  CStringArray filters = Filters({u"exe", u"com"});
  struct {
    const char16_t* folder;
    bool match;
  } cases[] = {
      {u"tmp\\FileListWalk\\other", false}, {u"tmp\\FileListWalk\\empty", false},
      {u"tmp\\FileListWalk\\deep", true},   {u"\\tmp\\FileListWalk\\last", true},
      {u"tmp\\FileListWalk", true},         {u"tmp\\FileListWalk\\missing", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CFileListDlg::HasMatches(c.folder, filters), c.match) << wcesim::ToUtf8(c.folder);
}

// A folder whose search pattern would not fit 260 characters is not walked: the
// match below it is not found, and the walk ends instead of running on.
TEST_F(FileListWalk, FoldersTooDeepForASearchAreSkipped) {
  std::string deep = "long";
  while (deep.size() < 240) deep += "/" + std::string(20, 'd');
  File(deep + "/Navi.exe");
  std::u16string top = u"tmp\\FileListWalk\\long";
  EXPECT_FALSE(CFileListDlg::HasMatches(top.c_str(), Filters({u"exe"})));
  File("long/Navi.exe");
  EXPECT_TRUE(CFileListDlg::HasMatches(top.c_str(), Filters({u"exe"})));
}

}  // namespace
