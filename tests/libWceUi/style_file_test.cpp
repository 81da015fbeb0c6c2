// Style files: sections, overwrite chains, the cache and animations by name.
#include <gtest/gtest.h>
#include "QZStyleFile.h"
#include "WceUiStyle.h"
#include "WceUiWndAnimate.h"
#include "res_test_util.h"

using namespace restest;

namespace {

// A smallest possible animation that the style file can create from the text type="CTestStyleAni".
// The two macros register the class under its name, so renaming it means changing the text in
// kFile too. Play draws nothing, as the tests only look at how the object is created and filled.
class CTestStyleAni : public CWceUiWndAnimate {
  WCEUI_DYNCREATE_BEGIN(CTestStyleAni, CWceUiWndAnimate)
 public:
  BOOL Play(CWceUiGenericBitmap*, CWceUiGenericBitmap*, CWceUiGenericBitmap*, int, LPDWORD) override { return TRUE; }
};
WCEUI_DYNCREATE_END(CTestStyleAni)

const char16_t kFile[] =
    u"<root>\n<style>\n"
    u"<a><position way=\"relative\" rect=\"10,10,100,50\"/><text color=\"0xFF0000\" res-id=\"T_A\"/>"
    u"<background color=\"transparent\"><i1 id=\"x.conf\" name=\"one\" align=\"middle\"/></background>"
    u"<filters><alpha enabled=\"true\"/></filters></a>\n"
    u"<b overwrite=\"a\"><Layout container=\"TRUE\" disability=\"true\"/>"
    u"<text><drawtext rect=\"0 0 10 10\"/></text></b>\n"
    u"<c overwrite=\"b\"><text color=\"0XFF0000\"><drawtext multiline=\"true\" valign=\"center\" align=\"right\"/></text>"
    u"<background color=\"0x00ff00\"/><adv-properties no-draw=\"true\"/></c>\n"
    u"<d overwrite=\"e\"/>\n<e/>\n<f overwrite=\"f\"/>\n"
    u"<Button><background><i common-index=\"-2\" valign=\"bottom\" align=\"left\" zoom=\"true\"/></background></Button>\n"
    u"<button><filters><mixcolor enabled=\"true\" opacity=\"256\"/></filters></button>\n"
    u"<g overwrite=\"a\"><background><n1 name=\"new\"/><n2 id=\"\"/></background><filters><mixcolor enabled=\"true\" "
    u"opacity=\"9\" color=\"mixid\"/></filters></g>\n"
    u"<h><position rect=\"1 2 3\"/></h>\n"
    u"<o overwrite=\"\"/>\n"
    u"<k><text color=\"0x5\"/><filters><alpha enabled=\"true\" opacity=\"255\"/></filters></k>\n"
    u"</style>\n<animate><in type=\"CTestStyleAni\" frame-count=\"5\"/><bad type=\"CWceUiStyleNone\"/>"
    u"<obj type=\"CWceUi565Bitmap\"/></animate>\n</root>\n";

// Loads kFile afresh for each test, so each starts with an empty cache. The log is declared before
// the file and is therefore made first and destroyed last, which captures lines from loading as
// well.
class StyleFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::u16string path = Dir() + u"dlg.style.xml";
    WriteText(path, kFile);
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a loaded
    // file.
    ASSERT_TRUE(file.LoadStyleFile(path.c_str()));
  }
  LogCapture log;
  CQzStyleFile file;
};

}  // namespace

TEST_F(StyleFile, SectionsOfOneStyle) {
  CWceUiStyle s;
  ASSERT_TRUE(file.GetStyleData(u"a", &s));
  RECT rc;
  EXPECT_EQ(s.GetPosition(&rc), 1);
  EXPECT_EQ(rc.left, 10);
  // The four numbers are left, top, width and height: "10,10,100,50" gives right 10 + 100 = 110
  // and bottom 10 + 50 = 60.
  EXPECT_EQ(rc.right, 110);
  EXPECT_EQ(rc.bottom, 60);
  // Written as 0xRRGGBB, returned as a COLORREF with red in the lowest byte.
  EXPECT_EQ(s.GetTextColor(), 0x0000FFu);
  EXPECT_EQ(std::u16string(s.GetTextResID()), u"T_A");
  EXPECT_TRUE(s.GetBgColorCtrl()->IsTransparent());
  ASSERT_EQ(s.GetBgItemCtrl()->GetCount(), 1);
  // "middle" is no valid word for align, yet the style still loads: the error is only logged and
  // the item stays centred both ways. A bad opacity or rect, further down, makes the whole style
  // fail.
  EXPECT_EQ(s.GetBgItemCtrl()->GetHead()->GetAlign(), (UINT)(WCEUI_ALIGN_CENTER | WCEUI_ALIGN_VCENTER));
  EXPECT_TRUE(log.Contains(u"can not load style a, middle is not valid for align"));
  // Starts at a value the filter cannot give, so the 0 below shows that it was written. The filter
  // of a is enabled without an opacity, which counts as 0.
  int n = -5;
  EXPECT_TRUE(s.GetAlphaFilterCtrl()->GetFilter(&n));
  EXPECT_EQ(n, 0);
  // These flags tell which sections the style has, apart from their values; a has no font,
  // drawtext or visibility part.
  EXPECT_TRUE(s.GetPositionSet() && s.GetTextColorSet() && s.GetBgColorSet() && s.GetBgImagesSet());
  EXPECT_FALSE(s.GetFontSet() || s.GetDrawTextSet() || s.GetVisibilitySet());

  CWceUiStyle s2;
  // Style names compare exactly: "Button" and "button" are two styles of the file, and only the
  // second has the opacity that is refused.
  ASSERT_TRUE(file.GetStyleData(u"Button", &s2));
  CWceUiBgItem* pItem = s2.GetBgItemCtrl()->GetHead();
  ASSERT_NE(pItem, nullptr);
  EXPECT_EQ(pItem->GetCommonIndex(), -2);
  EXPECT_EQ(pItem->GetAlign(), (UINT)WCEUI_ALIGN_BOTTOM);
  EXPECT_TRUE(pItem->GetZoom());
  EXPECT_FALSE(file.GetStyleData(u"button", &s2));  // opacity 256
  EXPECT_TRUE(log.Contains(u"can not load style button, 256 is not valid alpha value"));
  // The ends of the ranges: a colour of one hex digit, the opacity 255.
  CWceUiStyle k;
  ASSERT_TRUE(file.GetStyleData(u"k", &k));
  // Missing digits count as leading zeros, so "0x5" is 000005, a blue of 5, and blue is the third
  // byte of the COLORREF.
  EXPECT_EQ(k.GetTextColor(), 0x050000u);
  n = -5;
  EXPECT_TRUE(k.GetAlphaFilterCtrl()->GetFilter(&n));
  EXPECT_EQ(n, 255);
  // A rect needs four numbers and h has three, so the whole style is refused.
  EXPECT_FALSE(file.GetStyleData(u"h", &s2));
  EXPECT_TRUE(log.Contains(u"can not load style h, 1 2 3 is not a valid rect"));
  EXPECT_FALSE(file.GetStyleData(u"zz", &s2));
  EXPECT_TRUE(log.Contains(u"Load style zz failed, can not find"));
}

TEST_F(StyleFile, OverwriteChain) {
  CWceUiStyle c;
  ASSERT_TRUE(file.GetStyleData(u"c", &c));
  // To build c its base b is needed, and for that a, so one request leaves three styles in the
  // cache.
  EXPECT_EQ(file.GetCachedCount(), 3);  // a and b were read and cached on the way
  RECT rc;
  EXPECT_EQ(c.GetPosition(&rc), 1);  // from a
  EXPECT_EQ(std::u16string(c.GetTextResID()), u"T_A");
  EXPECT_TRUE(c.IsContainer());  // from b
  // The attribute is turned round: disability="true" means not enabled. The element is spelled
  // "Layout" here and "layout" in the long chain, and both are read.
  EXPECT_FALSE(c.IsEnabled());
  EXPECT_EQ(c.GetDrawTextCtrl()->GetFormat(), (UINT)(DT_SINGLELINE | DT_VCENTER | DT_RIGHT));
  EXPECT_EQ(std::u16string(c.GetData()->m_TextColor.GetID()), u"0XFF0000");  // capital X: an id
  EXPECT_TRUE(c.IsNoDraw());
  EXPECT_EQ(c.GetBgItemCtrl()->GetCount(), 1);  // colour without items keeps a's items
  // The background is merged in parts: c's own colour replaces the transparent one from a, while
  // a's item is kept.
  EXPECT_FALSE(c.GetBgColorCtrl()->IsTransparent());
  EXPECT_EQ(c.GetBgColorCtrl()->GetColor(), 0x00FF00u);

  CWceUiStyle b;
  ASSERT_TRUE(file.GetStyleData(u"b", &b));
  // DT_LEFT and DT_TOP are both 0, so no bit remains.
  EXPECT_EQ(b.GetDrawTextCtrl()->GetFormat(), 0u);  // only "rect": left, top, wrapped

  CWceUiStyle g;
  ASSERT_TRUE(file.GetStyleData(u"g", &g));
  ASSERT_EQ(g.GetBgItemCtrl()->GetCount(), 2);  // children replace the items
  EXPECT_EQ(std::u16string(g.GetBgItemCtrl()->GetHead()->GetName()), u"new");
  // The text has no 0x prefix, so it is kept as the id of a shared colour and is not read as a
  // number.
  EXPECT_EQ(std::u16string(g.GetMixColorFilterCtrl()->GetLoadColor().GetID()), u"mixid");
  // An empty bitmap id is refused with the item's check line; the item has no bitmap.
  EXPECT_TRUE(log.Contains(u"error: CWceUiBgItem::SetBitmapFromRes,check(*pBitmapID)fail"));
  // The item n2 stays in the list although its id was refused, so code that walks the items must
  // expect a NULL bitmap.
  EXPECT_EQ(g.GetBgItemCtrl()->GetTail()->GetBitmap(), nullptr);

  CWceUiStyle d;
  // e exists but stands after d. A base has to come earlier in the file, and this order rule also
  // makes endless circles impossible: f, which names itself, is refused by the same test.
  EXPECT_FALSE(file.GetStyleData(u"d", &d));
  EXPECT_TRUE(log.Contains(u"style d can not overwrite e, not right order"));
  EXPECT_FALSE(file.GetStyleData(u"f", &d));
  EXPECT_TRUE(log.Contains(u"style f can not overwrite f, not right order"));
  EXPECT_TRUE(log.Contains(u"can not load style f"));
  // An empty base name is looked up like any other, and refused with its check line.
  EXPECT_FALSE(file.GetStyleData(u"o", &d));
  EXPECT_TRUE(log.Contains(u"error: CQzStyleFile::GetStyleNameIndex,check(*pStyleName)fail\r\n"));
  EXPECT_TRUE(log.Contains(u"error: overwrite: can not find style \r\n"));
  // The error appears at each stage, from the name check through the missing base to the style
  // that was asked for.
  EXPECT_TRUE(log.Contains(u"error: can not load style o\r\n"));
}

TEST_F(StyleFile, Animations) {
  // Animation names ignore case, unlike style names: the element is "in".
  EXPECT_TRUE(file.DoesHaveAnimate(u"IN"));
  EXPECT_FALSE(file.DoesHaveAnimate(u"out"));
  CWceUiWndAnimate* pAni = file.GetWndAnimate(u"IN");
  ASSERT_NE(pAni, nullptr);
  EXPECT_EQ(pAni->GetFrameCount(), 5);
  // The object carries the name as it was requested, not as the element is spelled.
  EXPECT_EQ(std::u16string(pAni->GetName()), u"IN");
  // Each animation is a new object that belongs to the caller.
  delete pAni;
  // Two different failures follow: this type cannot be created by name at all, while the type of
  // "obj" can be created but is no window animation.
  EXPECT_EQ(file.GetWndAnimate(u"bad"), nullptr);
  EXPECT_TRUE(log.Contains(u"Load animate bad failed, can not create object from type: CWceUiStyleNone"));
  EXPECT_EQ(file.GetWndAnimate(u"obj"), nullptr);
  EXPECT_TRUE(log.Contains(u"Load animate obj failed, the type CWceUi565Bitmap is not a kind of CWceUiWndAnimate"));
  EXPECT_EQ(file.GetWndAnimate(u"out"), nullptr);
  EXPECT_TRUE(log.Contains(u"Can not load out element  in style file"));
}

// Does without the fixture, whose SetUp demands a file that loads. Dir() empties the folder, so
// the name cannot be left from an earlier run.
TEST(StyleFileLoad, MissingFile) {
  LogCapture log;
  CQzStyleFile file;
  std::u16string path = Dir() + u"none.style.xml";
  EXPECT_FALSE(file.LoadStyleFile(path.c_str()));
  EXPECT_FALSE(file.IsLoaded());
  EXPECT_TRUE(log.Contains(u"CQzStyleFile::LoadStyleFile load xml file " + path + u" failed"));
  // Requests after a failed load are answered with NULL and a line of their own.
  EXPECT_EQ(file.GetWndAnimate(u"in"), nullptr);
  EXPECT_TRUE(log.Contains(u"CQzStyleFile::GetWndAnimate failed, the xml file is not loaded"));
}

// A chain of "overwrite" far deeper than any stack could take in nested calls:
// every level is read and cached, and the last one has the first one's values.
TEST(StyleFileLoad, LongOverwriteChain) {
  LogCapture log;
  const int kLevels = 15000;
  std::u16string text = u"<root><style>\n<s0><text res-id=\"T0\"/><layout container=\"true\"/></s0>\n";
  // Starts at 1 because s0 holds the values. Each further style has nothing but its base, s1 names
  // s0, s2 names s1, so what the last one has must have come through every level. The bases stand
  // first, as the order rule demands.
  for (int i = 1; i < kLevels; ++i) {
    std::u16string n = wceui_test::Widen(std::to_string(i).c_str());
    std::u16string base = wceui_test::Widen(std::to_string(i - 1).c_str());
    text += u"<s" + n + u" overwrite=\"s" + base + u"\"/>\n";
  }
  text += u"</style></root>\n";
  std::u16string path = Dir() + u"chain.style.xml";
  WriteText(path, text);
  CQzStyleFile file;
  ASSERT_TRUE(file.LoadStyleFile(path.c_str()));
  std::u16string last = u"s" + wceui_test::Widen(std::to_string(kLevels - 1).c_str());
  CWceUiStyle style;
  // Asks for s14999 while the cache is still empty, so the whole chain has to be resolved within
  // this one call.
  ASSERT_TRUE(file.GetStyleData(last.c_str(), &style));
  EXPECT_EQ(std::u16string(style.GetTextResID()), u"T0");
  // The flag that the container value was set is inherited together with the value.
  EXPECT_TRUE(style.IsContainer() && style.GetContainerSet());
  // s0 to s14999 are 15000 styles, each cached once.
  EXPECT_EQ(file.GetCachedCount(), kLevels);
}

// A style read once comes from the cache afterwards: the same cached object,
// nothing read again, and a change of a handed-out copy does not reach the cache.
TEST_F(StyleFile, SecondRequestComesFromTheCache) {
  // Returns the cache's own object, which the caller must neither change nor delete; GetStyleData
  // fills a copy instead.
  CWceUiStyle* pCached = file.ReadStyleFromFile(u"a");
  ASSERT_NE(pCached, nullptr);
  EXPECT_EQ(file.ReadStyleFromFile(u"a"), pCached);
  EXPECT_EQ(file.GetCachedCount(), 1);
  CWceUiStyle first, second;
  ASSERT_TRUE(file.GetStyleData(u"a", &first));
  first.SetTextResID(u"changed");
  // Empties the item list of the copy. If the copy shared its items with the cache, the next
  // request would find 0 items instead of 1.
  first.GetBgItemCtrl()->RemoveAll();
  ASSERT_TRUE(file.GetStyleData(u"a", &second));
  EXPECT_EQ(file.GetCachedCount(), 1);
  EXPECT_EQ(std::u16string(second.GetTextResID()), u"T_A");
  EXPECT_EQ(second.GetBgItemCtrl()->GetCount(), 1);
  // A failed style is not cached, and is read (and fails) again.
  EXPECT_FALSE(file.GetStyleData(u"h", &second));
  EXPECT_FALSE(file.GetStyleData(u"h", &second));
  // Still only a: the two failed requests for h have added nothing.
  EXPECT_EQ(file.GetCachedCount(), 1);
}
