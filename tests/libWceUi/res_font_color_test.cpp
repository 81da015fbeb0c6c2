// Shared fonts and colours by id: configuration files, fallbacks and their retry,
// handles, skin change and the lines about unreleased resources.
#include <gtest/gtest.h>
#include "QZGetColor.h"
#include "QZGetFont.h"
#include "QZLoadFont.h"
#include "WceUiCommon.h"
#include "WceUiLoadColor.h"
#include "WceUiLoadFont.h"
#include "res_test_util.h"

using namespace restest;

namespace {

// Reads back the description GDI holds for the handle, so tests can compare fonts by content. A
// failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value,
// and the zeroed LOGFONT is returned.
LOGFONT LogFontOf(HFONT hFont) {
  LOGFONT lf = {};
  EXPECT_NE(GetObject(hFont, sizeof(LOGFONT), &lf), 0);
  return lf;
}

// The GDI's own answer, which the library's fonts start from.
LOGFONT SystemLogFont() { return LogFontOf((HFONT)GetStockObject(SYSTEM_FONT)); }

}  // namespace

TEST(ResFontConf, Table) {
  LogCapture log;
  const std::u16string dir = Dir();
  const LOGFONT sys = SystemLogFont();
  // The rows cover numbers that need adjusting. Italic is one byte, so 257 becomes 257 - 256 = 1;
  // " 7px" is read as 7, and "abc" as 0, which replaces the system height. A face name has room
  // for 31 units and the terminating zero, so 40 digits are cut to 31.
  struct Case {
    std::u16string text;
    LONG height;
    BYTE italic;
    std::u16string face;  // empty: the system font's
  } cases[] = {
      {u"height=-20", -20, sys.lfItalic, u""},
      {u"italic=257\nheight= 7px", 7, 1, u""},
      {u"facename=1234567890123456789012345678901234567890", sys.lfHeight, sys.lfItalic,
       u"1234567890123456789012345678901"},
      {u"unknown=5\nheight=abc", 0, sys.lfItalic, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    // The same file is overwritten for each row and read by a new reader, so no value can carry
    // over from the row before.
    WriteText(dir + u"f.conf", c.text);
    CReadFontConfInfo info;
    ASSERT_TRUE(info.LoadFontConfFile((dir + u"f.conf").c_str()));
    LOGFONT lf;
    ASSERT_TRUE(info.GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, c.height);
    EXPECT_EQ(lf.lfItalic, c.italic);
    EXPECT_EQ(std::u16string(lf.lfFaceName), c.face.empty() ? std::u16string(sys.lfFaceName) : c.face);
    // No row sets the weight, so it must still be the system font's: keys that are not in the file
    // keep the values the reader started from.
    EXPECT_EQ(lf.lfWeight, sys.lfWeight);
  }
  CReadFontConfInfo info;
  EXPECT_FALSE(info.LoadFontConfFile((dir + u"none.conf").c_str()));
  LOGFONT lf;
  // Without a loaded file there is no description to hand out, not even the system font's, so
  // callers must look at the result before using lf.
  EXPECT_FALSE(info.GetLogFont(&lf));
  EXPECT_EQ(QzLoadFontFromConfFile((dir + u"none.conf").c_str()), nullptr);
  EXPECT_TRUE(log.Contains(u"load file " + dir + u"none.conf failed"));
}

TEST(ResFont, FaceNamesDifferingAtTheEndAreDifferentFonts) {
  LOGFONT a = SystemLogFont(), b = a;
  // The names have 30 units, within the limit of 31, and differ only in the last. A comparison of
  // 32 bytes would cover 16 units and take them for the same font.
  wcscpy(a.lfFaceName, u"DejaVu Sans Long Name Number A");
  wcscpy(b.lfFaceName, u"DejaVu Sans Long Name Number B");
  CWceUiFont font;
  font.SetLogFont(&a);
  HFONT h1 = font.GetFont();
  font.SetLogFont(&a);
  // Setting an equal LOGFONT must not make a new GDI font, since users may still hold the handle.
  EXPECT_EQ(font.GetFont(), h1);
  font.SetLogFont(&b);
  LOGFONT got;
  font.GetLogFont(&got);
  // The change is checked by the description and not by comparing handles, because GDI may give a
  // new font the value of a deleted one.
  EXPECT_EQ(std::u16string(got.lfFaceName), std::u16string(b.lfFaceName));
}

TEST(ResFont, MissingIdFallsBackAndRetries) {
  LogCapture log;
  const std::u16string dir = Dir();
  ResDir res(dir);
  CWceUiLoadFont handle(u"ui/title.conf");
  HFONT h = handle.GetFont();
  ASSERT_NE(h, nullptr);
  // The fallback is compared by content: it has to describe the system font, whatever handle it
  // has.
  EXPECT_TRUE(QzIsLogFontEqual(LogFontOf(h), SystemLogFont()));
  EXPECT_TRUE(log.Contains(u"load font id ui/title.conf failed use default font"));
  // The handle keeps its id while it shows the fallback, and this is what lets a later GetFont try
  // again.
  EXPECT_EQ(handle.GetType(), WCEUI_RES_BY_ID);
  WriteText(dir + u"font\\ui\\title.conf", u"height=31");
  // The file exists only now, so 31 proves that the fallback was not kept as the final answer.
  EXPECT_EQ(LogFontOf(handle.GetFont()).lfHeight, 31);
  // The id was given with a slash and is counted under the backslash form. The failed first
  // attempt has left no reference, so the count is 1.
  EXPECT_EQ(QzGetGVar()->GetFontResLoader()->GetRefCount(u"ui\\title.conf"), 1);
  CWceUiLoadFont copy(handle);
  EXPECT_EQ(copy.GetFont(), handle.GetFont());
  EXPECT_EQ(QzGetGVar()->GetFontResLoader()->GetRefCount(u"ui\\title.conf"), 2);
}

// Giving a handle the GDI font it handed out keeps that font (it used to end with
// the system font, the handle being deleted before it was read).
TEST(ResFont, SetFontFromHFONTWithItsOwnFont) {
  LogCapture log;
  const std::u16string dir = Dir();
  WriteText(dir + u"font\\big.conf", u"height=40\nweight=700");
  ResDir res(dir);
  LOGFONT lf = SystemLogFont();
  // Must differ from the system font's height; otherwise a wrong fall back to that font would pass
  // unnoticed.
  lf.lfHeight = 33;
  CWceUiLoadFont own(lf);
  own.SetFontFromHFONT(own.GetFont());
  EXPECT_EQ(LogFontOf(own.GetFont()).lfHeight, 33);

  CWceUiLoadFont byId(u"big.conf");
  // The argument belongs to the shared font this call lets go, so its description has to be read
  // before the release. The handle was the only holder, hence the count 0 below.
  byId.SetFontFromHFONT(byId.GetFont());
  EXPECT_EQ(QzGetGVar()->GetFontResLoader()->GetCount(), 0);
  EXPECT_EQ(byId.GetType(), WCEUI_RES_OWN);
  EXPECT_EQ(LogFontOf(byId.GetFont()).lfHeight, 40);
  EXPECT_FALSE(log.Contains(u"GetObject in CWceUiLoadFont::SetFontFromHFONT failed"));
}

// A NULL GDI font: the check line names the handle's own constructor or method,
// then GetObject fails as for any bad handle and the system font is taken.
TEST(ResFont, NullHFONTIsCheckedByTheHandle) {
  LogCapture log;
  // The cast picks the constructor for a GDI font; a bare NULL would also suit the one that takes
  // an id.
  CWceUiLoadFont made((HFONT)NULL);
  CWceUiLoadFont set;
  set.SetFontFromHFONT(NULL);
  const std::u16string text = log.Text();
  const size_t nMade = text.find(u"error: CWceUiLoadFont::CWceUiLoadFont,check(NULL != hFont)fail\r\n");
  const size_t nSet = text.find(u"error: CWceUiLoadFont::SetFontFromHFONT,check(NULL != hFont)fail\r\n");
  ASSERT_NE(nMade, std::u16string::npos) << Narrow(text);
  ASSERT_NE(nSet, std::u16string::npos) << Narrow(text);
  // The order matters: the check line comes first and does not stop the method, which goes on to
  // GetObject and fails there.
  EXPECT_LT(nMade, text.find(u"GetObject in CWceUiLoadFont(HFONT hFont) failed"));
  EXPECT_LT(nSet, text.find(u"GetObject in CWceUiLoadFont::SetFontFromHFONT failed"));
  EXPECT_EQ(text.find(u"ReadLogFont"), std::u16string::npos);
  for (CWceUiLoadFont* p : {&made, &set}) {
    EXPECT_EQ(p->GetType(), WCEUI_RES_OWN);
    EXPECT_EQ(LogFontOf(p->GetFont()).lfHeight, SystemLogFont().lfHeight);
  }
}

TEST(ResFont, SkinChangeGivesNewHeight) {
  LogCapture log;
  const std::u16string dir = Dir();
  WriteText(dir + u"s1\\font\\a.conf", u"height=10");
  WriteText(dir + u"s1\\font\\b.conf", u"height=12");
  WriteText(dir + u"s2\\font\\a.conf", u"height=20");
  WriteText(dir + u"s2\\font\\b.conf", u"height=12");
  ResDir res(dir + u"s1\\");
  CWceUiLoadFont a(u"a.conf"), b(u"b.conf");
  // Fetched before the change so that the loader has an entry to reload. A handle that had loaded
  // nothing would simply read the second folder later and prove nothing about the reload.
  a.GetFont();
  HFONT hb = b.GetFont();
  WceUiChangeResDir((dir + u"s2\\").c_str());  // FALSE here: the skins have no colour file
  EXPECT_EQ(LogFontOf(a.GetFont()).lfHeight, 20);
  // Asks the font loader alone, because the result of the whole change also covers the colours.
  // The files are unchanged since then, so b is reloaded with an equal LOGFONT.
  EXPECT_TRUE(QzGetGVar()->GetFontResLoader()->ReLoad());
  EXPECT_EQ(b.GetFont(), hb);  // the same LOGFONT keeps its handle
  CQzFontResLoader* pLoader = QzGetGVar()->GetFontResLoader();
  a.Clean();
  b.Clean();
  EXPECT_EQ(pLoader->GetCount(), 0);
}

TEST(ResColor, SharedByIdFallbackAndRetry) {
  LogCapture log;
  const std::u16string dir = Dir();
  // The text is RRGGBB, with or without "0x", while a COLORREF is 0x00BBGGRR; "FF0000" therefore
  // comes back as 0x000000FF.
  WriteText(dir + u"color\\wceui.color", u"red=FF0000\nblue=0x0000FF\n");
  // A skin change to the folder: it also drops a colour file that an earlier case of
  // a whole run left loaded.
  WceUiChangeResDir(dir.c_str());
  CWceUiLoadColor h1(u"red"), h2(u"red");
  EXPECT_EQ(h1.GetColor(), 0x000000FFu);
  EXPECT_EQ(h2.GetColor(), 0x000000FFu);
  CQzColorResLoader* pLoader = QzGetGVar()->GetColorResLoader();
  // Unlike a repeated fetch by one handle, two handles with the same id hold one reference each.
  EXPECT_EQ(pLoader->GetRefCount(u"red"), 2);
  h1.SetColor(u"RED");  // the same id in other case keeps the fetched colour
  EXPECT_EQ(pLoader->GetRefCount(u"red"), 2);
  h1.Clean();
  h2.Clean();
  EXPECT_EQ(pLoader->GetCount(), 0);

  CWceUiLoadColor other(u"Red");  // ids of the file compare exactly
  // The entry for "red" is gone by now, so the id has to be looked up in the file, where only
  // "red" is found. Black stands for the missing colour, and the handle stays one by id.
  EXPECT_EQ(other.GetColor(), 0u);
  EXPECT_TRUE(log.Contains(u"load color id Red failed, use black"));
  EXPECT_EQ(other.GetType(), WCEUI_RES_BY_ID);

  CWceUiLoadColor own((COLORREF)0x123456);
  // A colour of its own is copied as a value, so no loader and no file take part.
  CWceUiLoadColor copy(own);
  EXPECT_EQ(copy.GetColor(), 0x123456u);
  EXPECT_EQ(copy.GetType(), WCEUI_RES_OWN);
}

TEST(ResColor, WithoutResourceFolderGivesBlack) {
  // The colour file is loaded once per process, so only a new process can show the case without a
  // folder. Keep commas inside parentheses or strings here, since braces do not hold a macro
  // argument together.
  WCEUI_IN_A_FRESH_LIBRARY({
    LogCapture log;
    CWceUiLoadColor h(u"red");
    EXPECT_EQ(h.GetColor(), 0u);
    EXPECT_TRUE(log.Contains(u"please set the resource directory use WceUiInit or WceUiChangeResDir"));
  });
}

TEST(ResColor, SkinChangeWithMissingId) {
  LogCapture log;
  const std::u16string dir = Dir();
  WriteText(dir + u"s1\\color\\wceui.color", u"a=010203\nb=040506");
  WriteText(dir + u"s2\\color\\wceui.color", u"a=0A0B0C");
  // A skin change to the first folder: it also drops a colour file that an earlier
  // case of a whole run left loaded.
  ASSERT_TRUE(WceUiChangeResDir((dir + u"s1\\").c_str()));
  CWceUiLoadColor a(u"a"), b(u"b");
  // The bytes 01, 02, 03 are red, green and blue, which makes 0x030201. Fetching both colours here
  // also gives the loader the two entries that the change has to reload.
  EXPECT_EQ(a.GetColor(), 0x030201u);
  EXPECT_EQ(b.GetColor(), 0x060504u);
  EXPECT_FALSE(WceUiChangeResDir((dir + u"s2\\").c_str()));
  EXPECT_TRUE(log.Contains(u"load b color failed when changing skin"));
  EXPECT_EQ(a.GetColor(), 0x0C0B0Au);
  // b is missing in the second file and keeps its last value instead of turning black, while a
  // already has the new one.
  EXPECT_EQ(b.GetColor(), 0x060504u);
}

TEST(ResFontColor, UnreleasedLinesAtExit) {
  LogCapture log;
  const std::u16string dir = Dir();
  WriteText(dir + u"color\\wceui.color", u"c=FFFFFF");
  WriteText(dir + u"font\\f.conf", u"height=9");
  ResDir res(dir);
  CWceUiColor* pColor = NULL;
  CWceUiFont* pFont = NULL;
  {
    // Loaders of the test's own, so that their destructors run at the end of the block and write
    // the lines while the log is still captured.
    CQzColorResLoader colors;
    CQzFontResLoader fonts;
    pColor = colors.Get(u"c");
    pFont = fonts.Get(u"f.conf");
    ASSERT_TRUE(pColor && pFont);
  }
  EXPECT_TRUE(log.Contains(u"c is not released, reference count is 1. call WceUiReleaseColor to release"));
  EXPECT_TRUE(log.Contains(u"f.conf is not released, reference count is 1. call WceUiReleaseFont to release"));
  // Loaders do not delete what is still referenced, so the test has to free both objects itself.
  delete pColor;
  delete pFont;
}

TEST(ResFont, IdsBeyondTheLimitAreRefused) {
  LogCapture log;
  const std::u16string dir = Dir();
  ResDir res(dir);
  const std::u16string longID(MAX_PATH, u'f');
  EXPECT_EQ(WceUiGetFont(longID.c_str()), nullptr);
  EXPECT_TRUE(log.Contains(u"the resource id " + longID.substr(0, 64) + u"... is too long (260 units)"));
  // Leaves out the length of "font\" on purpose. With a folder of 40 units the id has 219, short
  // enough as an id, but 40 + 5 + 219 gives the 264 units of the line.
  const std::u16string joinedTooLong(MAX_PATH - 1 - dir.size(), u'g');
  EXPECT_EQ(WceUiGetFont(joinedTooLong.c_str()), nullptr);
  EXPECT_TRUE(log.Contains(u"the path of the resource " + joinedTooLong.substr(0, 64) + u"... is too long (264 units)"));
  CWceUiLoadFont handle(longID.c_str());
  LOGFONT lf = LogFontOf(handle.GetFont());
  // WceUiGetFont reports the refusal with NULL, whereas a handle always has to give a font to draw
  // with and takes the system font.
  EXPECT_EQ(lf.lfHeight, SystemLogFont().lfHeight);
  EXPECT_EQ(handle.GetType(), WCEUI_RES_BY_ID);
}
