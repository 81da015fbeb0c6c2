// The file list's filter and its walk over folders: which names match, which
// folders lead to a match, and the folders too deep for a search; the clicks it takes.
#include <gtest/gtest.h>
#include <wcesim/unit.h>
#include <windows.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "FileListDlg.h"
#include "SetMessages.h"
#include "host_fixture.h"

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

namespace {

// A file list over a folder of the test unit: "Maps" holding a program, and a
// program beside it.
class FileListClicks : public ctltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    m_host = wcesim::UnitRoot() + "/tmp/FileListClicks";
    std::filesystem::remove_all(m_host);
    std::filesystem::create_directories(m_host + "/Maps");
    std::ofstream(m_host + "/Maps/Navi.exe") << "MZ";
    std::ofstream(m_host + "/Other.exe") << "MZ";
    m_pPage = new CFileListDlg;
    AttachPage(m_pPage, u"filelist", u"<l><position rect=\"0 100 300 200\"/></l>",
               u"<x><l type=\"CWceUiListBox\" name=\"listbox\" style=\"l\"/></x>");
    m_pPage->OnInitDialog();
    CStringArray filters, icons;
    filters.Add(u"exe");
    icons.Add(u"listbox\\file.565a.conf");
    m_pPage->SetFilters(filters, icons);
    m_pPage->ListFolder(u"\\tmp\\FileListClicks", filters);
    m_pList = m_pPage->GetListBox();
    ASSERT_NE(m_pList, nullptr);
  }
  void TearDown() override {
    if (m_pPage != nullptr) Ctrl()->DeleteLayer(m_pPage);
    HostTest::TearDown();
    std::filesystem::remove_all(m_host);
  }
  std::vector<std::u16string> Rows() {
    std::vector<std::u16string> rows;
    for (int i = 0; i < m_pList->GetCount(); ++i) rows.push_back(m_pList->GetText(i));
    return rows;
  }
  std::string m_host;
  CFileListDlg* m_pPage = nullptr;
  CWceUiListBox* m_pList = nullptr;
};

// A click message that names another list box, or no list box at all, is not the
// file list's: the folder row it would open stays closed.
TEST_F(FileListClicks, OnlyItsOwnListsClickCounts) {
  const std::vector<std::u16string> folder = Rows();
  ASSERT_EQ(folder.size(), 3u);  // up, Maps, Other.exe
  ASSERT_EQ(folder[1], u"Maps");
  m_pList->m_nCurSel = 1;
  CWceUiListBox other;
  m_pPage->OnMsg(WM_SET_LISTBOX_CLICK, 1, (LPARAM)&other);
  m_pPage->OnMsg(WM_SET_LISTBOX_CLICK, 1, 12345);
  EXPECT_EQ(Rows(), folder);
  m_pPage->OnMsg(WM_SET_LISTBOX_CLICK, 1, (LPARAM)m_pList);
  const std::vector<std::u16string> maps = Rows();
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[1], u"Navi.exe");
}

}  // namespace
