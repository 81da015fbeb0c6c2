// Styles: initial values, merging, background items and the filter groups.
#include <gtest/gtest.h>
#include "QZRes.h"
#include "WceUiStyle.h"
#include "res_test_util.h"

// Builds styles and their control groups as plain stack objects, with no window, and reads the
// results back through getters. A style hands out pointers to its groups, so a change made through
// such a pointer changes the style itself. Values and their "Set" flags are stored separately: a
// setter does not raise the flag, and merging consults the flags. Item lists hold their own
// copies, and a stored item is identified by its address.
TEST(Style, NewStyle) {
  CWceUiStyle style;
  EXPECT_TRUE(style.IsVisible());
  EXPECT_TRUE(style.IsEnabled());
  EXPECT_FALSE(style.IsContainer());
  // DrawText honours DT_VCENTER only together with DT_SINGLELINE, so the two defaults belong
  // together.
  EXPECT_EQ(style.GetDrawTextCtrl()->GetFormat(), (UINT)(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
  EXPECT_FALSE(style.GetBgColorCtrl()->IsHasBgColor());
  EXPECT_EQ(style.GetBgItemCtrl()->GetCount(), 0);
  EXPECT_FALSE(style.GetAlphaFilterCtrl()->IsEnabled());
  EXPECT_FALSE(style.GetMixColorFilterCtrl()->IsEnabled());
  EXPECT_FALSE(style.GetPositionSet() || style.GetFontSet() || style.GetBgImagesSet() || style.GetMixColorSet());
}

// A group comes from the first style if flagged there, otherwise from the second. Text colour is
// flagged in both, so 0x0000FF wins; the font is flagged only in the second, so height 27 arrives;
// position is flagged in neither, so rc2 with 0 is taken.
TEST(Style, MergeTakesFirstForItsGroupsAndSecondsItemsAndFlags) {
  CWceUiStyle first, second, merged;
  first.SetTextColor((COLORREF)0x0000FF);
  first.SetTextColorSet(TRUE);
  RECT rc1 = {1, 2, 3, 4};
  first.SetPosition(&rc1, 1);  // not flagged: not taken
  CWceUiBgItem item;
  item.SetName(u"only-first");
  first.GetBgItemCtrl()->AddTail(item);
  first.SetBgImagesSet(TRUE);

  second.SetTextColor((COLORREF)0xFF0000);
  second.SetTextColorSet(TRUE);
  LOGFONT lf;
  QzGetSystemLogFont(&lf);
  lf.lfHeight = 27;
  second.GetFontCtrl()->SetFontFromLOGFONT(lf);
  second.SetFontSet(TRUE);
  second.SetVisible(FALSE);
  RECT rc2 = {5, 6, 7, 8};
  second.SetPosition(&rc2, 0);

  merged.MergeStyle(first, second);
  EXPECT_EQ(merged.GetTextColor(), 0x0000FFu);
  LOGFONT got = {};
  // Reads the height back from the GDI font itself, which shows that the merged style holds a
  // usable handle.
  GetObject(merged.GetFontCtrl()->GetFont(), sizeof(LOGFONT), &got);
  EXPECT_EQ(got.lfHeight, 27);
  EXPECT_FALSE(merged.IsVisible());
  RECT rc;
  EXPECT_EQ(merged.GetPosition(&rc), 0);
  EXPECT_TRUE(EqualRect(&rc, &rc2));
  // The first style's item and its raised flag are both ignored: background items come from the
  // second style, which has none.
  EXPECT_EQ(merged.GetBgItemCtrl()->GetCount(), 0);
  EXPECT_TRUE(merged.GetTextColorSet());
  EXPECT_TRUE(merged.GetFontSet());
  EXPECT_FALSE(merged.GetBgImagesSet());

  // A copy is deep and takes every flag.
  CWceUiStyle copy(first);
  EXPECT_EQ(copy.GetBgItemCtrl()->GetCount(), 1);
  EXPECT_NE(copy.GetBgItemCtrl()->GetHead(), first.GetBgItemCtrl()->GetHead());
  EXPECT_TRUE(copy.GetBgImagesSet());
}

// The bits form two pairs, 1/2 and 4/8, handled separately. A new bit replaces its partner, a pair
// absent from the flags stays as it was, and if both bits are given, 2 beats 1 and 4 beats 8. So 5
// + 2 keeps 4 and swaps 1 for 2, giving 6.
TEST(Style, SetAlignTable) {
  struct Case {
    UINT before, flags, after;
  } cases[] = {
      {0, 3, 2},  {0, 0, 0},   {1, 0, 1},   {2, 1, 1},  {1, 2, 2},   {0, 12, 4},
      {8, 4, 4},  {4, 8, 8},   {5, 2, 6},   {10, 1, 9}, {9, 4, 5},   {6, 15, 6},
  };
  for (const auto& c : cases) {
    CWceUiBgItem item;
    // No starting value holds both bits of a pair, so this call stores it unchanged on the fresh
    // item.
    item.SetAlign(c.before);
    item.SetAlign(c.flags);
    EXPECT_EQ(item.GetAlign(), c.after) << c.before << " + " << c.flags;
  }
}

TEST(Style, BgItemCtrlKeepsCopies) {
  CWceUiBgItemCtrl items;
  CWceUiBgItem item;
  item.SetName(u"Icon");
  CWceUiBgItem* pStored = items.AddTail(item);
  item.SetName(u"changed");
  EXPECT_EQ(std::u16string(pStored->GetName()), u"Icon");
  EXPECT_EQ(items.GetByName(u"Icon"), pStored);
  // Name lookup is case-sensitive.
  EXPECT_EQ(items.GetByName(u"icon"), nullptr);
  item.SetName(u"first");
  // A NULL position means the head of the list.
  CWceUiBgItem* pFirst = items.InsertBefore(NULL, item);
  EXPECT_EQ(items.GetHead(), pFirst);
  EXPECT_EQ(items.GetAt(1), pStored);
  EXPECT_EQ(items.GetAt(2), nullptr);
  CWceUiBgItemCtrl other;
  EXPECT_FALSE(other.Remove(pStored));  // not in that list: kept
  EXPECT_TRUE(items.Remove(pStored));
  EXPECT_EQ(items.GetCount(), 1);
}

TEST(Style, FilterControls) {
  CWceUiAlphaFilterCtrl alpha;
  alpha.SetFilter(FALSE, 200);
  int n = 77;
  EXPECT_FALSE(alpha.GetFilter(&n));
  // A disabled filter returns FALSE and leaves the output untouched, so callers must check the
  // result before using it.
  EXPECT_EQ(n, 77);
  alpha.SetFilter(TRUE, 200);
  EXPECT_TRUE(alpha.GetFilter(&n));
  EXPECT_EQ(n, 200);

  CWceUiMixColorFilterCtrl mix;
  mix.SetFilterFromRes(FALSE, u"mixid", 100);
  EXPECT_FALSE(mix.IsEnabled());
  // The resource id is kept even though the filter is set as disabled.
  EXPECT_EQ(std::u16string(mix.GetLoadColor().GetID()), u"mixid");
  EXPECT_EQ(mix.GetLoadColor().GetType(), WCEUI_RES_BY_ID);
  COLORREF cr = 5;
  int a = 5;
  EXPECT_FALSE(mix.GetFilter(&cr, &a));
  EXPECT_EQ(cr, 5u);
  mix.SetFilter(TRUE, 0x112233, 64);
  EXPECT_TRUE(mix.GetFilter(&cr, &a));
  EXPECT_EQ(cr, 0x112233u);
  EXPECT_EQ(a, 64);
}

TEST(Style, BgColorGetColorLogsWhenUseless) {
  restest::LogCapture log;
  CWceUiBgColorCtrl ctrl;
  EXPECT_EQ(ctrl.GetColor(), 0u);
  EXPECT_TRUE(log.Contains(u"CWceUiBgColorCtrl::GetColor is useless when IsHasBgColor return FALSE"));
  ctrl.SetColor((COLORREF)0x445566);
  ctrl.SetTransparent(TRUE);
  // Transparency only adds a log entry; the stored colour is still returned.
  EXPECT_EQ(ctrl.GetColor(), 0x445566u);
  EXPECT_TRUE(log.Contains(u"CWceUiBgColorCtrl::GetColor is useless when IsTransparent return TRUE"));
}

// Copying a style, or one of its groups, from itself keeps everything it holds.
TEST(Style, CopyFromItselfKeepsEverything) {
  restest::LogCapture log;
  CWceUiStyle style;
  CWceUiBgItem item;
  item.SetName(u"kept");
  item.SetBitmapFromRes(u"pic.conf");
  style.GetBgItemCtrl()->AddTail(item);
  style.SetBgImagesSet(TRUE);
  style.SetTextColor(u"textid");
  // At 27 units, this id would expose a copy that kept only the first 16.
  style.SetTextResID(u"T_LONGER_THAN_SIXTEEN_UNITS");
  style.GetBgColorCtrl()->SetColor(u"bgid");
  style.GetFontCtrl()->SetFontFromRes(u"font.conf");
  RECT rc = {1, 2, 3, 4};
  style.SetPosition(&rc, 1);

  CWceUiStyle& same = style;
  // A copy that cleared its target before reading the source would lose the items and ids here.
  style = same;
  style.DoCopy(style);
  style.MergeStyle(style, style);
  style.GetBgColorCtrl()->DoCopy(*style.GetBgColorCtrl());
  style.GetFontCtrl()->DoCopy(*style.GetFontCtrl());
  *style.GetBgItemCtrl() = *style.GetBgItemCtrl();
  *style.GetBgItemCtrl()->GetHead() = *style.GetBgItemCtrl()->GetHead();

  // Stops the test on an empty list, since the head is dereferenced next.
  ASSERT_EQ(style.GetBgItemCtrl()->GetCount(), 1);
  EXPECT_EQ(std::u16string(style.GetBgItemCtrl()->GetHead()->GetName()), u"kept");
  EXPECT_EQ(std::u16string(style.GetBgItemCtrl()->GetHead()->GetData()->m_Bitmap.GetID()), u"pic.conf");
  EXPECT_EQ(std::u16string(style.GetData()->m_TextColor.GetID()), u"textid");
  EXPECT_EQ(std::u16string(style.GetTextResID()), u"T_LONGER_THAN_SIXTEEN_UNITS");
  EXPECT_EQ(std::u16string(style.GetBgColorCtrl()->GetLoadColor().GetID()), u"bgid");
  EXPECT_EQ(std::u16string(style.GetFontCtrl()->GetLoadFont().GetID()), u"font.conf");
  RECT got;
  EXPECT_EQ(style.GetPosition(&got), 1);
  EXPECT_TRUE(EqualRect(&got, &rc));
  EXPECT_TRUE(style.GetBgImagesSet());
}

// An item of another list is neither removed nor used as a place by this one.
TEST(Style, BgItemCtrlRefusesItemsOfAnotherList) {
  restest::LogCapture log;
  CWceUiBgItemCtrl mine, other;
  CWceUiBgItem item;
  // Both lists get the same names, so only the address can tell their items apart.
  for (const char16_t* name : {u"a", u"b", u"c"}) {
    item.SetName(name);
    mine.AddTail(item);
    other.AddTail(item);
  }
  // A middle item has neighbours on both sides, so unlinking it by mistake would show in the
  // count, order or links checked below.
  CWceUiBgItem* pOtherMiddle = other.GetAt(1);
  EXPECT_FALSE(mine.Remove(pOtherMiddle));
  EXPECT_EQ(mine.InsertAfter(pOtherMiddle, item), nullptr);
  EXPECT_EQ(mine.InsertBefore(pOtherMiddle, item), nullptr);
  EXPECT_EQ(mine.GetCount(), 3);
  ASSERT_EQ(other.GetCount(), 3);
  EXPECT_EQ(other.GetAt(1), pOtherMiddle);
  EXPECT_EQ(std::u16string(other.GetAt(2)->GetName()), u"c");
  EXPECT_EQ(other.GetNext(other.GetAt(1)), other.GetTail());
}
