// Shared bitmaps by id: configuration files, sharing and counts, handles, skin change.
#include <gtest/gtest.h>
#include "QZGetBitmap.h"
#include "QZLoadRes.h"
#include "WceUiCommon.h"
#include "WceUiLoadBitmap.h"
#include "res_test_util.h"

using namespace restest;

namespace {

// Asks for the process-wide loader at each call, so the counts read here are the ones that
// WceUiGetBitmap, WceUiReleaseBitmap and the handles change. UnreleasedLinesAtExit builds a loader
// of its own instead, because it needs to see one destroyed.
CQzBitmapResLoader* Loader() { return QzGetGVar()->GetBitmapResLoader(); }

}  // namespace

TEST(ResBitmapConf, Table) {
  LogCapture log;
  const std::u16string dir = Dir();
  WriteBmp(dir + u"pic.bmp", 3, 2, 16);
  struct Case {
    std::u16string text;
    bool ok;
    BOOL pa;
    std::u16string alphaEnd;  // end of the alpha path
    // A COLORREF holds its bytes as 0x00BBGGRR while the file text is RRGGBB, so "tc=FF0000", pure
    // red, is expected as 0x0000FF.
    COLORREF tc;              // 0xFFFFFFFF: none
    int ca;                   // -1: none
    std::u16string line;      // expected log line, may be empty
  } cases[] = {
      {u"src=pic.bmp", true, FALSE, u"", 0xFFFFFFFF, -1, u""},
      {u"src=pic.bmp\npa=TRUE", true, TRUE, u"\\pic.alpha", 0xFFFFFFFF, -1, u""},
      {u"src=pic.bmp\npa=yes", true, FALSE, u"", 0xFFFFFFFF, -1, u""},
      {u"src=PIC.BMP\npa=true", true, TRUE, u"\\PIC.alpha", 0xFFFFFFFF, -1, u""},
      {u"src=pic.png\npa=true", false, FALSE, u"", 0, 0, u""},
      {u"src=pic.bmp\ntc=FF0000", true, FALSE, u"", 0x0000FF, -1, u""},
      {u"src=pic.bmp\ntc=False", true, FALSE, u"", 0xFFFFFFFF, -1, u""},
      {u"src=pic.bmp\nca=255", true, FALSE, u"", 0xFFFFFFFF, 255, u""},
      {u"src=pic.bmp\nca= 1x", true, FALSE, u"", 0xFFFFFFFF, 1, u""},
      {u"src=pic.bmp\nca=false", true, FALSE, u"", 0xFFFFFFFF, -1, u""},
      {u"src=pic.bmp\nca=0", false, FALSE, u"", 0, 0, u"invalid ca in "},
      {u"src=pic.bmp\nca=256", false, FALSE, u"", 0, 0, u"invalid ca in "},
      {u"src=pic.bmp\nca=-1", false, FALSE, u"", 0, 0, u"invalid ca in "},
      {u"pa=true", false, FALSE, u"", 0, 0, u"failed no src item"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    // Each row gets its own file, c0.conf, c1.conf and so on, because the log is captured once for
    // the whole table: a line that ends with the path can then only come from its own row.
    std::u16string path = dir + u"c" + wceui_test::Widen(std::to_string(i++).c_str()) + u".conf";
    WriteText(path, c.text);
    CReadBitmapConfInfo info;
    ASSERT_EQ(info.LoadBitmapConfFile(path.c_str()), c.ok ? TRUE : FALSE);
    if (!c.line.empty()) {
      // A line starting with 'i' is completed with the path, so the row "ca=0", the eleventh,
      // looks for "invalid ca in " followed by the folder and c10.conf. The "failed no src item"
      // line is searched as it stands.
      EXPECT_TRUE(log.Contains(c.line + (c.line[0] == u'i' ? path : u"")));
    }
    // A refused row ends here, so the zeros it lists for tc and ca are not compared with anything.
    if (!c.ok) continue;
    std::u16string bmpPath = info.GetBitmapFullPath();
    EXPECT_EQ(bmpPath.substr(0, dir.size()), dir);
    EXPECT_EQ(info.HasPerPixelAlpha(), c.pa);
    std::u16string alpha = info.GetAlphaFullPath();
    // Compares only the tail: "\pic.alpha" is 10 units, so the last 10 units of the path must
    // match. The size test comes first because the unsigned subtraction would wrap for a shorter
    // path. An empty alphaEnd matches every path, so rows without one leave the alpha path
    // unchecked.
    EXPECT_TRUE(alpha.size() >= c.alphaEnd.size() &&
                alpha.compare(alpha.size() - c.alphaEnd.size(), c.alphaEnd.size(), c.alphaEnd) == 0);
    COLORREF cr = 0;
    EXPECT_EQ(info.GetTransColor(&cr), c.tc != 0xFFFFFFFF ? TRUE : FALSE);
    if (c.tc != 0xFFFFFFFF) {
      EXPECT_EQ(cr, c.tc);
    }
    int ca = 0;
    // The result tells whether a value was given, and the number is compared only then. The
    // accepted values end at 1 and 255, with 0, 256 and -1 refused; " 1x" is read as 1, the blank
    // before and the letter after being ignored.
    EXPECT_EQ(info.GetConstantAlpha(&ca), c.ca != -1 ? TRUE : FALSE);
    if (c.ca != -1) {
      EXPECT_EQ(ca, c.ca);
    }
  }
  // A missing file, and the getters of a reader that is not loaded.
  CReadBitmapConfInfo info;
  EXPECT_FALSE(info.LoadBitmapConfFile((dir + u"missing.conf").c_str()));
  EXPECT_TRUE(log.Contains(u"can not load file " + dir + u"missing.conf"));
  // After a failed load the path is a NULL pointer, not an empty string. The table's rows turn the
  // paths into strings, which needs a non-null pointer, so they do it only after a load that
  // succeeded.
  EXPECT_EQ(info.GetBitmapFullPath(), nullptr);
}

TEST(ResBitmap, SharedByIdWithBothSeparators) {
  LogCapture log;
  const std::u16string dir = Dir();
  // With the alpha flag the helper also writes file.alpha beside the bitmap, the name that
  // "pa=true" resolves to.
  WriteBmp(dir + u"bitmap\\listbox\\file.bmp", 4, 3, 16, true);
  WriteText(dir + u"bitmap\\listbox\\file.565a.conf", u"src=file.bmp\npa=true\nca=128");
  ResDir res(dir);
  CWceUiGenericBitmap* p1 = WceUiGetBitmap(u"listbox\\file.565a.conf");
  CWceUiGenericBitmap* p2 = WceUiGetBitmap(u"listbox/file.565a.conf");
  ASSERT_NE(p1, nullptr);
  // Both spellings of the separator lead to one entry, so the second request gives the same object
  // and only raises its count to 2.
  EXPECT_EQ(p1, p2);
  EXPECT_EQ(p1->GetWidth(), 4);
  EXPECT_TRUE(p1->HasPerPixelAlpha());
  int ca = 0;
  EXPECT_TRUE(p1->GetConstantAlpha(ca));
  EXPECT_EQ(ca, 128);
  EXPECT_EQ(Loader()->GetRefCount(u"listbox\\file.565a.conf"), 2);
  // The first release takes one reference off; the bitmap has to stay alive for p2 until the
  // second release removes the entry.
  WceUiReleaseBitmap(p1);
  EXPECT_EQ(Loader()->GetRefCount(u"listbox\\file.565a.conf"), 1);
  WceUiReleaseBitmap(p2);
  EXPECT_EQ(Loader()->GetCount(), 0);
  // The entry went with the last reference, so this extra release finds no bitmap for the pointer
  // and ends in a log line.
  WceUiReleaseBitmap(p2);
  EXPECT_TRUE(log.Contains(u"call WceUiReleaseBitmap Release but pWceUiBitmap not found"));
  // A missing id gives nothing and makes no entry.
  EXPECT_EQ(WceUiGetBitmap(u"none.conf"), nullptr);
  EXPECT_EQ(Loader()->GetCount(), 0);
}

TEST(ResBitmap, WithoutResourceFolder) {
  // The expectations run in the child process, whose failures reach this one only as exit code 1.
  // Braces do not protect commas in a macro argument, so a statement with a comma outside
  // parentheses or a string, such as "int a, b;", would split the argument and not compile.
  WCEUI_IN_A_FRESH_LIBRARY({
    LogCapture log;
    CWceUiLoadBitmap handle(u"a.conf");
    EXPECT_EQ(handle.GetBitmap(), nullptr);
    EXPECT_TRUE(log.Contains(u"please set the resource directory use WceUiInit or WceUiChangeResDir"));
    EXPECT_TRUE(log.Contains(u"In CWceUiLoadBitmap::GetBitmap, load bitmap id a.conf failed"));
  });
}

TEST(ResBitmap, HandleByIdIsLazyAndHoldsOneReference) {
  LogCapture log;
  const std::u16string dir = Dir();
  WriteBmp(dir + u"bitmap\\a.bmp", 2, 2, 16);
  WriteText(dir + u"bitmap\\a.conf", u"src=a.bmp");
  ResDir res(dir);
  CWceUiLoadBitmap h1(u"a.conf");
  // Copying a handle that has loaded nothing passes on the id alone, so there are now two handles
  // and still no reference.
  CWceUiLoadBitmap h2(h1);
  EXPECT_EQ(Loader()->GetCount(), 0);  // nothing loaded before GetBitmap
  CWceUiGenericBitmap* p = h1.GetBitmap();
  ASSERT_NE(p, nullptr);
  // A repeated GetBitmap returns the bitmap already held and must not count again, otherwise the
  // single release by the handle would leave the entry behind.
  EXPECT_EQ(h1.GetBitmap(), p);
  EXPECT_EQ(Loader()->GetRefCount(u"a.conf"), 1);
  h1.SetBitmapFromRes(u"A.CONF");  // the same id in other case: kept
  EXPECT_EQ(Loader()->GetRefCount(u"a.conf"), 1);
  // Self-assignment must keep the reference: releasing the old bitmap before taking the new one
  // would drop the count from 1 to 0 and free p.
  h1 = h1;
  EXPECT_EQ(h1.GetBitmap(), p);
  EXPECT_EQ(h2.GetBitmap(), p);
  EXPECT_EQ(Loader()->GetRefCount(u"a.conf"), 2);
  // Gives back the reference but keeps the id, which is why the next GetBitmap of h2 finds the
  // bitmap again and the count returns to 2.
  h2.FreeBmpRes();
  EXPECT_EQ(Loader()->GetRefCount(u"a.conf"), 1);
  EXPECT_EQ(h2.GetBitmap(), p);
  EXPECT_EQ(Loader()->GetRefCount(u"a.conf"), 2);
  h1.Clean();
  h2.Clean();
  EXPECT_EQ(Loader()->GetCount(), 0);
}

// Giving a handle its own bitmap back keeps a valid copy (it was freed before being copied).
TEST(ResBitmap, SetBitmapFromAppWithItsOwnBitmap) {
  LogCapture log;
  const std::u16string dir = Dir();
  WriteBmp(dir + u"bitmap\\a.bmp", 5, 4, 16);
  WriteText(dir + u"bitmap\\a.conf", u"src=a.bmp");
  ResDir res(dir);
  CWceUi565Bitmap app;
  // The width 6 is even, so a row needs no padding pixel and 6 * 3 = 18 values are enough;
  // WriteBmp has to round odd widths up. The width also tells this bitmap from a.bmp, which is 5
  // wide.
  std::vector<WORD> px(6 * 3, 0x0F0F);
  ASSERT_TRUE(app.CreateDIB565(6, 3, px.data(), NULL));

  CWceUiLoadBitmap own(&app);
  ASSERT_NE(own.GetBitmap(), nullptr);
  // The handle holds a copy, so app stays with the test and can go away independently.
  EXPECT_NE(own.GetBitmap(), &app);
  // The argument is the very object this call replaces, so it has to be copied before the old one
  // is freed.
  own.SetBitmapFromApp(own.GetBitmap());
  ASSERT_NE(own.GetBitmap(), nullptr);
  EXPECT_TRUE(own.GetBitmap()->IsLoaded());
  EXPECT_EQ(own.GetBitmap()->GetWidth(), 6);

  CWceUiLoadBitmap byId(u"a.conf");
  CWceUiGenericBitmap* pShared = byId.GetBitmap();
  ASSERT_NE(pShared, nullptr);
  byId.SetBitmapFromApp(pShared);  // the shared bitmap is released after it was copied
  // byId was the only holder, so turning it into an owner of a copy takes the count to 0 and
  // removes the shared entry.
  EXPECT_EQ(Loader()->GetCount(), 0);
  ASSERT_NE(byId.GetBitmap(), nullptr);
  EXPECT_EQ(byId.GetBitmap()->GetWidth(), 5);
  EXPECT_EQ(byId.GetType(), WCEUI_RES_OWN);

  // NULL empties the handle; it does not go back to the id it was made with.
  byId.SetBitmapFromApp(NULL);
  EXPECT_EQ(byId.GetBitmap(), nullptr);
}

TEST(ResBitmap, SkinChangeReloadsInPlace) {
  LogCapture log;
  const std::u16string dir = Dir();
  for (const char16_t* skin : {u"skin1\\", u"skin2\\"}) {
    // Index 4 of "skin1\" is the digit, so a.bmp is 2 wide in the first skin and 7 in the second,
    // and the width shows which file was read.
    WriteBmp(dir + skin + u"bitmap\\a.bmp", skin[4] == u'1' ? 2 : 7, 2, 16);
    WriteText(dir + skin + u"bitmap\\a.conf", u"src=a.bmp");
  }
  // Written for the first skin only, so that b has nothing to load after the change.
  WriteBmp(dir + u"skin1\\bitmap\\b.bmp", 2, 2, 16);
  WriteText(dir + u"skin1\\bitmap\\b.conf", u"src=b.bmp");
  WriteBmp(dir + u"skin1\\bitmap\\c.bmp", 2, 2, 16);
  WriteText(dir + u"skin1\\bitmap\\c.conf", u"src=c.bmp");
  WriteBmp(dir + u"skin2\\bitmap\\c.bmp", 2, 2, 32);  // 16 bits replaced by 32
  WriteText(dir + u"skin2\\bitmap\\c.conf", u"src=c.bmp");
  ResDir res(dir + u"skin1\\");
  CWceUiGenericBitmap* pA = WceUiGetBitmap(u"a.conf");
  CWceUiGenericBitmap* pB = WceUiGetBitmap(u"b.conf");
  CWceUiGenericBitmap* pC = WceUiGetBitmap(u"c.conf");
  ASSERT_TRUE(pA && pB && pC);
  // One failure is enough for FALSE, yet the other bitmaps are still tried: a is reloaded although
  // b has no file and c changes its depth.
  EXPECT_FALSE(WceUiChangeResDir((dir + u"skin2\\").c_str()));
  // Read through the old pointer on purpose: the object stays where it is and only its contents
  // are replaced, so holders need not fetch it again.
  EXPECT_EQ(pA->GetWidth(), 7);
  EXPECT_TRUE(log.Contains(u"change skin load " + dir + u"skin2\\bitmap\\b.conf failed"));
  EXPECT_TRUE(log.Contains(u"is not match when changing skin"));
  // A failed reload keeps the entry and its count, so the holder's later release still finds it.
  EXPECT_EQ(Loader()->GetRefCount(u"b.conf"), 1);
  for (CWceUiGenericBitmap* p : {pA, pB, pC}) WceUiReleaseBitmap(p);
  EXPECT_EQ(Loader()->GetCount(), 0);
}

TEST(ResBitmap, UnreleasedLinesAtExit) {
  LogCapture log;
  const std::u16string dir = Dir();
  WriteBmp(dir + u"bitmap\\a.bmp", 2, 2, 16);
  WriteText(dir + u"bitmap\\a.conf", u"src=a.bmp");
  ResDir res(dir);
  // Declared outside the inner block because the bitmap outlives the loader, whose destructor
  // writes the line checked below.
  CWceUiGenericBitmap* p = NULL;
  {
    CQzBitmapResLoader loader;
    p = loader.Get(u"a.conf");
    // The Get inside the assertion also takes a reference, which makes the count 2 in the expected
    // line.
    ASSERT_EQ(loader.Get(u"a.conf"), p);
  }
  EXPECT_TRUE(log.Contains(u"a.conf is not released, reference count is 2. call WceUiReleaseBitmap to release"));
  delete p;  // the loader leaves it to whoever still holds it
}

// Ids, joined paths and "src" paths that do not fit 260 units are refused with a
// line; what fits just below the limit still loads.
TEST(ResBitmap, PathsBeyondTheLimitAreRefused) {
  LogCapture log;
  const std::u16string dir = Dir();
  ResDir res(dir);
  // (root)\restest\<suite>_<test>\bitmap\ + id: fill up to the limit with a folder name.
  const std::u16string base = dir + u"bitmap\\";
  // MAX_PATH is 260 with the terminating zero, so 259 units are usable. With a base of 40 units,
  // 219 are left for the id.
  const size_t nRoom = MAX_PATH - 1 - base.size();  // units left for the id
  // The 7 are the backslash and "a.conf". In the same example that is 212 letters and a backslash,
  // 213 units, and 40 + 213 + 6 gives exactly 259.
  const std::u16string fitDir = std::u16string(nRoom - 7, u'd') + u"\\";  // "d..d\a.conf" fills it exactly
  WriteBmp(base + u"a.bmp", 2, 2, 16);
  // The "src" climbs out of the long folder again, so the resolved bitmap path is short and only
  // the path of the configuration file is at the limit.
  WriteText(base + fitDir + u"a.conf", u"src=..\\a.bmp");
  CWceUiGenericBitmap* pFit = WceUiGetBitmap((fitDir + u"a.conf").c_str());
  EXPECT_NE(pFit, nullptr);
  WceUiReleaseBitmap(pFit);

  // One letter more makes the joined path 260 units, the number in the line. The line quotes just
  // the first 64 units of the id.
  EXPECT_EQ(WceUiGetBitmap((fitDir + u"ab.conf").c_str()), nullptr);
  EXPECT_TRUE(log.Contains(u"the path of the resource " + fitDir.substr(0, 64) + u"... is too long (260 units)"));
  // Here the id alone has 260 units, so it is refused as an id, with another line than a path that
  // grew too long by joining.
  const std::u16string longID(MAX_PATH, u'x');
  EXPECT_EQ(WceUiGetBitmap(longID.c_str()), nullptr);
  EXPECT_TRUE(log.Contains(u"the resource id " + longID.substr(0, 64) + u"... is too long (260 units)"));
  CWceUiLoadBitmap handle(longID.c_str());
  EXPECT_EQ(handle.GetBitmap(), nullptr);

  // A "src" whose resolved path, or its alpha path, does not fit.
  WriteText(base + u"longsrc.conf", u"src=" + std::u16string(MAX_PATH, u's') + u".bmp");
  EXPECT_EQ(WceUiGetBitmap(u"longsrc.conf"), nullptr);
  EXPECT_TRUE(log.Contains(u"load file " + base + u"longsrc.conf failed"));
  // The 4 are for ".bmp". The ending ".alpha" is two units longer, so the alpha path comes to 261
  // and does not fit, although the bitmap path does.
  const std::u16string nearName(MAX_PATH - 1 - base.size() - 4, u'n');  // the .bmp path fills 259 units
  WriteText(base + u"longalpha.conf", u"src=" + nearName + u".bmp\npa=true");
  EXPECT_EQ(WceUiGetBitmap(u"longalpha.conf"), nullptr);
  EXPECT_TRUE(log.Contains(u"load file " + base + u"longalpha.conf failed"));
  // None of the refused requests may leave an entry, and the one that loaded has been released.
  EXPECT_EQ(Loader()->GetCount(), 0);
}
