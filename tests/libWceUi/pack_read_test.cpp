// WceUiReadFile over plain files and pack items, and the life of a pack object.
#include <algorithm>
#include <random>

#include "QzFile.h"
#include "QzKeptFile.h"
#include "packtest_util.h"

using namespace packtest;

namespace {

struct ReadResult {
  BYTE* data;
  DWORD size;
  std::string Text() const { return data ? std::string((const char*)data, size) : std::string("<null>"); }
};

ReadResult Read(const std::u16string& path, LPCWSTR password = NULL) {
  ReadResult r{NULL, 12345};
  r.data = WceUiReadFile(path.c_str(), &r.size, password);
  return r;
}

std::string ReadText(const std::u16string& path, LPCWSTR password = NULL) {
  ReadResult r = Read(path, password);
  std::string text = r.Text();
  if (!r.data) {
    EXPECT_EQ(r.size, 0u);
  }
  delete[] r.data;
  return text;
}

CQzPackedFile* PackObject(const std::u16string& path) {
  return QzGetGVar()->GetPackedFileMgr()->GetPackedFile(Lower(path).c_str());
}

}  // namespace

TEST(PackRead, PathsTable) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  WriteUnitFile(dir + u"data.pack", MakePack({{"wnd/Main.dlg.xml", "<dlg/>"}, {"res/a.bmp", "BMxx"},
                                              {"empty.txt", ""}, {"language/English.xml", "hello"},
                                              {"Язык/Ärger.TXT", "folded"}}));
  CreateDirectoryW((dir + u"plain.pack").c_str(), NULL);
  WriteUnitFile(dir + u"plain.pack\\x.txt", Bytes("plain"));
  WriteUnitFile(dir + u"zero.txt", {});
  const std::u16string lower = Lower(dir);

  struct Case {
    std::u16string path;
    std::string expected;   // the item's text, or "<null>"
    std::u16string logged;  // a fragment of the failure's log line
  } cases[] = {
      {dir + u"data.pack\\wnd\\main.dlg.xml", "<dlg/>", u""},
      {dir + u"DATA.pack\\Wnd/Main.dlg.xml", "<dlg/>", u""},
      {dir + u"data.pack\\res\\a.bmp", "BMxx", u""},
      {dir + u"data.pack\\language\\english.xml", "hello", u""},
      {dir + u"data.pack\\empty.txt", "", u""},
      // Letters beyond ASCII are folded by the writer as the reader folds them.
      {dir + u"data.pack\\ЯЗЫК/äRGER.txt", "folded", u""},
      {dir + u"plain.pack\\x.txt", "plain", u""},
      // A path through a pack already read from that climbs out of it names a plain file.
      {dir + u"data.pack\\..\\plain.pack\\x.txt", "plain", u""},
      {dir + u"zero.txt", "", u""},
      {dir + u"data.PACK\\wnd\\main.dlg.xml", "<null>", u"data.PACK\\wnd\\main.dlg.xml is not a valid packed file path"},
      {dir + u"data.pack/wnd/main.dlg.xml", "<null>", u"data.pack/wnd/main.dlg.xml is not a valid packed file path"},
      {dir + u"none.pack\\", "<null>", u"none.pack\\ is not a valid packed file path"},
      {dir + u"data.pack\\nothing.xml", "<null>", u"Can not find the item nothing.xml in " + lower + u"data.pack"},
      {dir + u"none.pack\\a.xml", "<null>", lower + u"none.pack is not a valid packed file"},
      {dir + u"plain.pack\\missing.txt", "<null>", lower + u"plain.pack is not a valid packed file"},
      {dir + u"plain.pack", "<null>", u"WceUiReadFile failed, " + dir + u"plain.pack is a directory"},
      {dir + u"data.pack\\" + std::u16string(260, u'a'), "<null>", u"units is too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    ReadResult r = Read(c.path);
    EXPECT_EQ(r.Text(), c.expected);
    if (c.expected != "<null>") {
      EXPECT_NE(r.data, nullptr);
    }
    if (!r.data) {
      EXPECT_EQ(r.size, 0u);
    }
    delete[] r.data;
    if (!c.logged.empty()) {
      EXPECT_TRUE(log.Has(c.logged)) << Narrow(c.logged);
    }
  }
}

TEST(PackRead, WrongPasswordLeavesThePackEmpty) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  packwriter::Options options;
  options.password = u"Secret";
  WriteUnitFile(dir + u"p.pack", MakePack({{"a.txt", "one"}}, options));
  CQzPackedFile* pack = PackObject(dir + u"p.pack");

  EXPECT_EQ(ReadText(dir + u"p.pack\\a.txt", u"Secret"), "one");
  EXPECT_TRUE(pack->IsLoaded());
  EXPECT_EQ(ReadText(dir + u"p.pack\\a.txt"), "<null>");
  EXPECT_TRUE(log.Has(u"failed, wrong password?"));
  EXPECT_FALSE(pack->IsLoaded());
  EXPECT_EQ(pack->GetItemCount(), 0);
  EXPECT_EQ(ReadText(dir + u"p.pack\\a.txt", u"Secret"), "one");
  // An item kept after its reads with the password is not given for another one.
  const std::u16string item = dir + u"p.pack\\a.txt";
  for (LPCWSTR password : {u"Secret", u"Secret", u"Other"}) {
    DWORD size = 12345;
    BYTE* data = QzReadKeptFile(item.c_str(), &size, password);
    EXPECT_EQ(data ? std::string((const char*)data, size) : "<null>", password[0] == u'S' ? "one" : "<null>");
    delete[] data;
  }
}

// A replaced pack is reloaded only when its check word changed.
TEST(PackRead, ReplacedPackIsReloadedByCheckWord) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  packwriter::Options options;
  options.checkWord = 7;
  WriteUnitFile(dir + u"r.pack", MakePack({{"a.txt", "one"}}, options));
  EXPECT_EQ(ReadText(dir + u"r.pack\\a.txt"), "one");

  WriteUnitFile(dir + u"r.pack", MakePack({{"b.txt", "two"}}, options));
  EXPECT_EQ(ReadText(dir + u"r.pack\\b.txt"), "<null>");  // the old directory is kept
  EXPECT_TRUE(log.Has(u"Can not find the item b.txt"));

  options.checkWord = 8;
  WriteUnitFile(dir + u"r.pack", MakePack({{"b.txt", "two"}}, options));
  EXPECT_EQ(ReadText(dir + u"r.pack\\b.txt"), "two");

  // A pack that disappears fails cleanly; it reads again when it comes back.
  DeleteFileW((dir + u"r.pack").c_str());
  EXPECT_EQ(ReadText(dir + u"r.pack\\b.txt"), "<null>");
  options.checkWord = 9;
  WriteUnitFile(dir + u"r.pack", MakePack({{"b.txt", "three"}}, options));
  EXPECT_EQ(ReadText(dir + u"r.pack\\b.txt"), "three");
}

// Random items read out of a pack, in turn, again and again, in other spellings of
// their paths, are the bytes of the same files in a folder; the pack replaced by one
// with other bytes under the same names (and another check word) reads as the new one.
TEST(PackRead, ItemsReadAgainMatchTheirFolderCopy) {
  const std::u16string dir = TestDir();
  std::mt19937 rng(20261217);
  auto spell = [&](std::u16string s) {
    for (char16_t& c : s) {
      if (c >= 'a' && c <= 'z' && rng() % 2) c = (char16_t)(c - 'a' + 'A');
    }
    return s;
  };
  std::vector<std::string> names;
  for (int i = 0; i < 24; ++i) names.push_back("d" + std::to_string(i % 3) + "/item" + std::to_string(i) + ".bin");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::pair<std::string, std::string>> items;
    const std::u16string folder = dir + u"folder" + U16(std::to_string(round)) + u"\\";
    CreateDirectoryW(folder.c_str(), NULL);
    for (const std::string& name : names) {
      // Sizes from empty to beyond what the pack keeps unpacked; runs that compress.
      std::string bytes(rng() % 4 == 0 ? 70000 + rng() % 30000 : rng() % 3000, '\0');
      for (char& c : bytes) c = rng() % 3 ? 'a' + (char)(rng() % 4) : (char)rng();
      items.push_back({name, bytes});
      std::u16string path = folder + U16(name);
      std::replace(path.begin(), path.end(), u'/', u'\\');
      CreateDirectoryW(path.substr(0, path.rfind(u'\\')).c_str(), NULL);
      WriteUnitFile(path, Bytes(bytes));
    }
    packwriter::Options options;
    options.checkWord = 40 + round;
    WriteUnitFile(dir + u"r.pack", MakePack(items, options));
    for (int pass = 0; pass < 3; ++pass) {
      std::shuffle(items.begin(), items.end(), rng);
      for (const auto& [name, bytes] : items) {
        std::u16string plain = folder + U16(name);
        std::replace(plain.begin(), plain.end(), u'/', u'\\');
        const std::string expected = ReadText(plain);
        ASSERT_EQ(expected, bytes) << name;
        const std::u16string packed = spell(dir + u"r") + u".pack\\" + spell(U16(name));
        EXPECT_EQ(ReadText(packed), expected) << Narrow(packed);
      }
    }
  }
}

TEST(PackRead, EmptyPackLoadsAndFindsNothing) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  WriteUnitFile(dir + u"e.pack", MakePack({}));
  EXPECT_EQ(ReadText(dir + u"e.pack\\a.txt"), "<null>");
  EXPECT_TRUE(PackObject(dir + u"e.pack")->IsLoaded());
  EXPECT_TRUE(log.Has(u"Can not find the item a.txt in "));
}

// Many items: every one is found by the binary search, in both directions.
TEST(PackRead, FindsEveryItemOfALargePack) {
  const std::u16string dir = TestDir();
  std::vector<std::pair<std::string, std::string>> items;
  for (int i = 0; i < 300; ++i) items.push_back({"d" + std::to_string(i % 7) + "/f" + std::to_string(i), std::to_string(i * i)});
  WriteUnitFile(dir + u"big.pack", MakePack(items));
  for (const auto& [path, text] : items) EXPECT_EQ(ReadText(dir + u"big.pack\\" + U16(path)), text) << path;
  CQzPackedFile* pack = PackObject(dir + u"big.pack");
  EXPECT_EQ(pack->GetItemCount(), 300);
  EXPECT_EQ(pack->FindItem(u"d0/f0"), nullptr);  // the reader's form uses '\'
  EXPECT_EQ(pack->FindItem(u"d0\\f"), nullptr);
  EXPECT_EQ(pack->FindItem(u""), nullptr);
}

TEST(PackRead, SplitPath) {
  WCHAR pack[MAX_PATH], rel[MAX_PATH];
  EXPECT_TRUE(QzSplitPackedFilePath(u"\\App\\ds.pack\\wnd\\x.xml", pack, rel));
  EXPECT_EQ(std::u16string(pack), u"\\App\\ds.pack");
  EXPECT_EQ(std::u16string(rel), u"wnd\\x.xml");
  EXPECT_TRUE(QzSplitPackedFilePath(u"a.pack\\b.pack\\c", pack, rel));  // the first ".pack\" splits
  EXPECT_EQ(std::u16string(pack), u"a.pack");
  EXPECT_EQ(std::u16string(rel), u"b.pack\\c");
  EXPECT_FALSE(QzSplitPackedFilePath(u"\\App\\ds.pack", pack, rel));
  EXPECT_FALSE(QzSplitPackedFilePath(std::u16string(259, u'x').c_str(), pack, rel));
  std::u16string longest = u"\\a.pack\\" + std::u16string(251, u'x');  // 259 units fit
  EXPECT_TRUE(QzSplitPackedFilePath(longest.c_str(), pack, rel));
  EXPECT_FALSE(QzSplitPackedFilePath((longest + u"x").c_str(), pack, rel));
}

TEST(PackFormat, KeyAndCipher) {
  EXPECT_EQ(QzGetPackKey(NULL), QzGetPackKey(u""));
  EXPECT_NE(QzGetPackKey(u"a"), QzGetPackKey(NULL));
  // Position 0 adds, 1 ORs in c << 16, 2 multiplies, 3 adds c << 16.
  DWORD k = QZ_PACK_KEY_SEED;
  k += 'a';
  k |= (DWORD)'b' << 16;
  k *= 'c';
  k += (DWORD)'d' << 16;
  k += 'e';
  EXPECT_EQ(QzGetPackKey(u"abcde"), k);

  BYTE buf[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  BYTE copy[9];
  memcpy(copy, buf, 9);
  QzEncryptPackData((DWORD*)buf, 9, 5);  // not a multiple of 4: unchanged
  EXPECT_EQ(memcmp(buf, copy, 9), 0);
  QzEncryptPackData((DWORD*)buf, 8, 5);
  EXPECT_EQ(QzReadLE32(buf), QzReadLE32(copy) ^ 5u ^ QZ_PACK_CIPHER_WORD);
  QzDecryptPackData((DWORD*)buf, 8, 5);
  EXPECT_EQ(memcmp(buf, copy, 9), 0);
}
