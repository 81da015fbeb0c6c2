// CFileFind over a small folder: every entry is visited, the last one included, and
// paths keep the form of the pattern.
#include <afx.h>

#include <vector>

#include "unit_fixture.h"

namespace {

class MfcFileFind : public UnitFolderTest {
 protected:
  void SetUp() override {
    UnitFolderTest::SetUp();
    WriteHostFile(Host("a.exe"), "12345");
    WriteHostFile(Host("Sub/b.txt"), "1");
    WriteHostFile(Host("z.com"), "1");
  }
};

TEST_F(MfcFileFind, TheLastEntryIsReadAfterFindNextFileEnds) {
  CFileFind ff;
  std::u16string pattern = Ce(u"*.*");
  BOOL more = ff.FindFile(pattern.c_str());
  ASSERT_TRUE(more);
  EXPECT_TRUE(ff.GetFileName().IsEmpty());  // nothing current before the first move
  std::vector<std::string> seen;
  while (more) {
    more = ff.FindNextFile();
    std::string entry = wcesim::ToUtf8((LPCWSTR)ff.GetFilePath()) + (ff.IsDirectory() ? "/" : "");
    seen.push_back(entry);
    EXPECT_FALSE(ff.IsDots());
  }
  std::string root = wcesim::ToUtf8(Ce()) + "\\";
  EXPECT_EQ(seen, (std::vector<std::string>{root + "a.exe", root + "Sub/", root + "z.com"}));
  EXPECT_EQ(wcesim::ToUtf8((LPCWSTR)ff.GetFileName()), "z.com");  // still readable
  EXPECT_EQ(wcesim::ToUtf8((LPCWSTR)ff.GetFileTitle()), "z");
  EXPECT_FALSE(ff.FindNextFile());
  ff.Close();
  EXPECT_TRUE(ff.GetFileName().IsEmpty());

  ASSERT_TRUE(ff.FindFile(Ce(u"A.EXE").c_str()));
  EXPECT_FALSE(ff.FindNextFile());  // the only entry is the last
  EXPECT_EQ(ff.GetLength(), 5u);
  EXPECT_TRUE(ff.MatchesMask(FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(ff.IsDirectory());

  EXPECT_FALSE(ff.FindFile(Ce(u"*.bmp").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(ff.FindNextFile());
}

// A pattern without a folder is searched from the root, and its paths stay relative.
TEST_F(MfcFileFind, RelativePatternGivesRelativePaths) {
  std::u16string rel = m_ce.substr(1) + u"\\Sub\\*.txt";  // "tmp\...\Sub\*.txt"
  CFileFind ff;
  ASSERT_TRUE(ff.FindFile(rel.c_str()));
  EXPECT_FALSE(ff.FindNextFile());
  EXPECT_EQ(std::u16string((LPCWSTR)ff.GetFilePath()), m_ce.substr(1) + u"\\Sub\\b.txt");
  EXPECT_EQ(std::u16string((LPCWSTR)ff.GetRoot()), m_ce.substr(1) + u"\\Sub\\");
}

}  // namespace
