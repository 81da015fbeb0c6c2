// The list box: rows and their scroll range, taps and drags on rows, the
// single check, item data and images, bad properties, and the pictures of a
// drag drawn through the cache against the same rows drawn whole.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include "QZGVar.h"
#include "QZDrawStamp.h"
#include "QZGlobalData.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "WceUiListBox.h"
#include "host_fixture.h"
#include "wcesim/screen.h"

using namespace ctltest;

namespace ctltest {

// A layer that runs a function as it is drawn.
class CDrawHookLayer : public CWceUiLayer {
  WCEUI_DYNCREATE_BEGIN(CDrawHookLayer, CWceUiLayer)
 public:
  std::function<void()> m_onDraw;
  void OnDraw(CWceUiGenericBitmap* pWndBitmap, RECT rcDraw) override {
    if (m_onDraw) m_onDraw();
    CWceUiLayer::OnDraw(pWndBitmap, rcDraw);
  }
};
WCEUI_DYNCREATE_END(CDrawHookLayer)

}  // namespace ctltest

namespace {

const COLORREF kBack = RGB(0x20, 0x30, 0x40);

class ListBoxTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    m_pDlg->RegisterMsg(WCEUI_WM_LISTBOX_CLICK);
    // A list 300 x 100 at (100, 50) with a background colour and white text.
    LoadStyles(
        u"<l><position rect=\"100 50 300 100\"/><background color=\"0x203040\"/>"
        u"<text color=\"0xFFFFFF\"/></l>");
  }
  CWceUiListBox* Make(int nRows, const std::u16string& attrs = u"item_height=\"20\"") {
    CWceUiLayer* p = AddXml(u"<x><l type=\"CWceUiListBox\" name=\"lb\" style=\"l\" " + attrs + u"/></x>");
    EXPECT_TRUE(p && p->IsKindOf(u"CWceUiListBox"));
    CWceUiListBox* pList = static_cast<CWceUiListBox*>(p);
    for (int i = 0; i < nRows; ++i) {
      WCHAR sz[32];
      swprintf(sz, 32, u"Row %d & more", i);
      pList->AddString(sz, FALSE);
    }
    return pList;
  }
  int Clicks(CWceUiListBox* pList) {
    Pump();
    int n = 0;
    for (const Note& note : m_pDlg->m_Msgs)
      if (note.nMsg == WCEUI_WM_LISTBOX_CLICK) {
        EXPECT_EQ(note.wParam, 1u);
        EXPECT_EQ(note.lParam, (LPARAM)pList);
        ++n;
      }
    return n;
  }
  void Settle(CWceUiScrollLayer* s) {
    for (int i = 0; i < 2000 && s->IsAnimating(); ++i) {
      Sleep(1);
      Pump();
    }
  }
  // The window's pixels as last painted.
  std::string Pixels() {
    UpdateWindow(m_hWnd);
    return TakeBytes(m_wnd.GetLastWndBmp());
  }
  // The bytes of a picture, which is deleted.
  static std::string TakeBytes(CWceUiGenericBitmap* p) {
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return "";
    void* pBits = nullptr;
    p->GetHBitmap(&pBits);
    std::string s((const char*)pBits, (size_t)p->GetTotalSize());
    p->Unlock();
    delete p;
    return s;
  }
};

TEST_F(ListBoxTest, RowsSetTheScrollRange) {
  CWceUiListBox* p = Make(0);
  int nMin = -1, nMax = -1;
  for (int i = 0; i < 6; ++i) {
    p->GetScrollRange(&nMin, &nMax);
    EXPECT_EQ(nMax, 0) << i;
    EXPECT_EQ(p->AddString(u"x", FALSE), i);
  }
  p->AddString(u"x", FALSE);
  p->GetScrollRange(&nMin, &nMax);
  EXPECT_EQ(nMax, 40);
  EXPECT_EQ(p->SetTopIndex(7, FALSE), -1);
  EXPECT_EQ(p->SetTopIndex(1, FALSE), 0);
  EXPECT_EQ(p->GetScrollPos(), 20);
  EXPECT_EQ(p->SetTopIndex(6, FALSE), 0);  // as far as the range goes
  EXPECT_EQ(p->GetScrollPos(), 40);
}

TEST_F(ListBoxTest, RowUnderThePoint) {
  CWceUiListBox* p = Make(8);
  p->SetExtraScroll(60);
  p->ScrollBy(-50, FALSE);  // 50 pixels of overscroll above row 0
  struct {
    int y, row;
  } cases[] = {{50, -1} /* -50: past the gap */, {85, 0} /* -15 truncates to 0 */, {105, 0}, {149, 2}};
  for (auto c : cases) EXPECT_EQ(p->RowFromPoint(POINT{150, c.y}), c.row) << c.y;
  p->ScrollBy(150, FALSE);  // position 100
  EXPECT_EQ(p->RowFromPoint(POINT{150, 50}), 5);
  EXPECT_EQ(p->RowFromPoint(POINT{150, 115}), -1);  // 165 is past row 7
}

TEST_F(ListBoxTest, TapPostsOneClickAndDragPostsNone) {
  CWceUiListBox* p = Make(3);
  Pen(WM_LBUTTONDOWN, 150, 75);
  EXPECT_EQ(p->GetPressedRow(), 1);
  Pen(WM_LBUTTONUP, 150, 75);
  EXPECT_EQ(Clicks(p), 1);
  EXPECT_EQ(p->m_nCurSel, 1);
  EXPECT_EQ(p->GetPressedRow(), -1);
  DWORD dwState = 9;
  EXPECT_TRUE(p->GetItemState(1, &dwState));
  EXPECT_EQ(dwState, 0u);  // the receiver decides about the check

  Tap(150, 140);  // below the last row
  EXPECT_EQ(Clicks(p), 1);

  Pen(WM_LBUTTONDOWN, 150, 55);
  Pen(WM_MOUSEMOVE, 150, 80);  // a drag: the row lets go at once
  EXPECT_EQ(p->GetPressedRow(), -1);
  Pen(WM_LBUTTONUP, 150, 80);
  EXPECT_EQ(Clicks(p), 1);
}

// A press whose row is gone or whose capture is lost never clicks.
TEST_F(ListBoxTest, NoClickForAVanishedRowOrALostCapture) {
  CWceUiListBox* p = Make(5);
  Pen(WM_LBUTTONDOWN, 150, 135);  // row 4
  p->ResetContent();
  EXPECT_EQ(p->m_nCurSel, -1);
  p->AddString(u"only", FALSE);
  Pen(WM_LBUTTONUP, 150, 135);
  EXPECT_EQ(Clicks(p), 0);
  EXPECT_EQ(p->m_nCurSel, -1);

  Pen(WM_LBUTTONDOWN, 150, 55);
  m_wnd.IgnoreMsgBeforeTime(0);
  Pump();
  Pen(WM_LBUTTONUP, 150, 55);
  EXPECT_EQ(Clicks(p), 0);
  EXPECT_EQ(p->GetPressedRow(), -1);
}

// Emptied while a row is pressed and filled again: the list looks as one newly
// filled (no row in its pressed look), the release clicks nothing and nothing is
// selected, though a row of the pressed index exists again.
TEST_F(ListBoxTest, ResetContentForgetsThePressAndTheSelection) {
  CWceUiListBox* p = Make(5, u"item_height=\"20\" textcolor_select=\"0xFF0000\"");
  const std::string fresh = Pixels();
  p->SetCurSel(3, FALSE);
  Pen(WM_LBUTTONDOWN, 150, 75);  // row 1
  ASSERT_NE(Pixels(), fresh);   // the pressed look shows
  p->ResetContent();
  for (int i = 0; i < 5; ++i) {
    WCHAR sz[32];
    swprintf(sz, 32, u"Row %d & more", i);
    p->AddString(sz, FALSE);
  }
  EXPECT_EQ(p->m_nCurSel, -1);
  EXPECT_EQ(p->GetPressedRow(), -1);
  EXPECT_TRUE(Pixels() == fresh);
  Pen(WM_LBUTTONUP, 150, 75);
  EXPECT_EQ(Clicks(p), 0);
  EXPECT_EQ(p->m_nCurSel, -1);
}

// Row texts are shown as written: an '&' is a character, not a mark for the next.
TEST_F(ListBoxTest, AmpersandsInRowsShowAsWritten) {
  CWceUiListBox* p = Make(0);
  for (const char16_t* text : {u"R&D", u"RD", u"R&D"}) p->AddString(text, FALSE);
  Pixels();
  CWceUiGenericBitmap* pWnd = m_wnd.GetLastWndBmp();
  ASSERT_NE(pWnd, nullptr);
  BYTE* pBits = nullptr;
  pWnd->GetHBitmap((void**)&pBits);
  const int nBytes = pWnd->GetBitsPixel() / 8;
  // The bytes of row i of the list (x 100..400, 20 lines from y = 50 + 20 i).
  auto Band = [&](int i) {
    std::string band;
    for (int y = 50 + 20 * i; y < 70 + 20 * i; ++y) {
      int yy = pWnd->GetBitMapInfo()->bmHeight > 0 ? pWnd->GetHeight() - 1 - y : y;
      band.append((const char*)pBits + (size_t)yy * pWnd->GetRowLength() + 100 * nBytes, 300 * nBytes);
    }
    return band;
  };
  EXPECT_TRUE(Band(0) == Band(2));  // the same text, the same picture
  EXPECT_FALSE(Band(0) == Band(1));
  pWnd->Unlock();
  delete pWnd;
}

TEST_F(ListBoxTest, SetCurSelKeepsOneCheck) {
  CWceUiListBox* p = Make(4);
  p->SetItemState(0, WCEUI_LBS_CHECK | 0x10, FALSE);
  p->SetItemState(2, WCEUI_LBS_CHECK, FALSE);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(p->SetCurSel(2, TRUE), 2);
    DWORD states[4];
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(p->GetItemState(i, &states[i]));
    EXPECT_EQ(states[0], 0x10u);  // the caller's bits stay
    EXPECT_EQ(states[2], (DWORD)WCEUI_LBS_CHECK);
    EXPECT_EQ(states[1] | states[3], 0u);
  }
  EXPECT_EQ(p->SetCurSel(4, TRUE), -1);
  EXPECT_EQ(p->m_nCurSel, 2);
  EXPECT_FALSE(p->GetItemState(0, nullptr));
}

TEST_F(ListBoxTest, ItemDataIsPointerSized) {
  CWceUiListBox* p = Make(2);
  int nLocal = 0;
  EXPECT_EQ(p->SetItemData(1, (DWORD_PTR)&nLocal), 0);
  EXPECT_EQ((int*)p->GetItemData(1), &nLocal);
  EXPECT_EQ(p->GetItemData(2), (DWORD_PTR)-1);
  EXPECT_EQ(p->GetItemData(-1), (DWORD_PTR)-1);
  EXPECT_EQ(p->SetItemData(5, 1), -1);
  CWceUi565Bitmap empty;
  EXPECT_FALSE(p->SetItemImage(0, &empty));
  EXPECT_TRUE(p->SetItemImage(0, NULL));
  EXPECT_FALSE(p->SetItemImage(3, NULL));
}

TEST_F(ListBoxTest, PropertiesAreReadOrRefused) {
  struct {
    const char16_t* attrs;
    int nHeight;
    COLORREF crSelect;
  } cases[] = {{u"item_height=\"36\" textcolor_select=\"FF0000\"", 36, RGB(255, 0, 0)},
               {u"item_height=\"0\" textcolor_select=\"0x0000FF\"", 20, RGB(0, 0, 255)},
               {u"item_height=\"-4\"", 20, 0},
               {u"item_height=\"tall\"", 20, 0}};
  for (auto c : cases) {
    CWceUiListBox* p = Make(0, c.attrs);
    EXPECT_EQ(p->m_nItemHeight, c.nHeight) << (const char*)nullptr;
    EXPECT_EQ(p->GetSelectTextColor(), c.crSelect);
    Ctrl()->DeleteLayer(p);
  }
}

// An image 32 high in rows of 40 shows whole, 4 pixels below the row's top,
// centred in the image column.
TEST_F(ListBoxTest, ItemImageSitsInItsColumn) {
  CWceUiListBox* p = Make(2, u"item_height=\"40\" draw_item_image=\"true\" item_image_width=\"60\"");
  CWceUi565Bitmap img;
  std::vector<WORD> px(32 * 32, 0xF800);  // red
  ASSERT_TRUE(img.CreateDIB565(32, 32, px.data(), NULL));
  ASSERT_TRUE(p->SetItemImage(1, &img));
  Pixels();
  CWceUiGenericBitmap* pWnd = m_wnd.GetLastWndBmp();
  ASSERT_NE(pWnd, nullptr);
  WORD* pBits = nullptr;
  pWnd->GetHBitmap((void**)&pBits);
  int nRow = pWnd->GetRowLength() / 2;
  // The window bitmap is bottom-up when its height is positive.
  auto At = [&](int x, int y) {
    int yy = pWnd->GetBitMapInfo()->bmHeight > 0 ? pWnd->GetHeight() - 1 - y : y;
    return pBits[(size_t)yy * nRow + x];
  };
  const int x0 = 100 + (60 - 32) / 2, y0 = 50 + 40 + 4;
  EXPECT_EQ(At(x0, y0), 0xF800);
  EXPECT_EQ(At(x0 + 31, y0 + 31), 0xF800);
  EXPECT_NE(At(x0, y0 - 1), 0xF800);
  EXPECT_NE(At(x0 - 1, y0), 0xF800);
  EXPECT_NE(At(x0 + 32, y0 + 31), 0xF800);
  pWnd->Unlock();
  delete pWnd;
}

// The check mark 5 pixels from the row's right edge at the row's top, and the
// scrollbar's top, repeated middle and bottom pieces right-aligned at the thumb:
// a list 40 x 40 at (10, 10) with eight rows of 10 at position 10 has a thumb
// of 20 at 5.
TEST_F(ListBoxTest, CheckMarkAndScrollbarLieAtTheRightEdge) {
  WritePicture(u"t", 6, 3, TRUE, [](int, int) { return 0xFFFF0000u; });
  WritePicture(u"m", 6, 2, TRUE, [](int, int) { return 0xFF00FF00u; });
  WritePicture(u"b", 6, 3, TRUE, [](int, int) { return 0xFF0000FFu; });
  WritePicture(u"c", 8, 5, TRUE, [](int, int) { return 0xFFFFFFFFu; });
  LoadStyles(u"<s><position rect=\"10 10 40 40\"/></s>");
  CWceUiLayer* pLayer = AddXml(
      u"<x><l type=\"CWceUiListBox\" name=\"lb\" style=\"s\" item_height=\"10\" scrollbar_top=\"t.conf\" "
      u"scrollbar_middle=\"m.conf\" scrollbar_bottom=\"b.conf\" item_check=\"c.conf\"/></x>");
  ASSERT_TRUE(pLayer && pLayer->IsKindOf(u"CWceUiListBox"));
  CWceUiListBox* p = static_cast<CWceUiListBox*>(pLayer);
  for (int i = 0; i < 8; ++i) p->AddString(u"", FALSE);
  p->SetCurSel(2, FALSE);
  p->SetScrollPos(10, FALSE);
  ASSERT_EQ(p->GetThumbSize(), 20);
  ASSERT_EQ(p->GetThumbPos(), 5);
  PaintWhole();
  // x 30..50: the check at 37..44 (row 2 at y 20), the bar at 44..49 (y 15..34).
  const std::string check = ".......WWWWWWWW......", blank(21, '.');
  const std::string top = "..............RRRRRR.", middle = "..............GGGGGG.", bottom = "..............BBBBBB.";
  for (int y = 9; y < 52; ++y) {
    std::string want = y >= 20 && y < 25 ? check : blank;
    const std::string& bar = y >= 15 && y < 18 ? top : y >= 18 && y < 32 ? middle : y >= 32 && y < 35 ? bottom : blank;
    for (size_t i = 0; i < bar.size(); ++i)
      if (bar[i] != '.') want[i] = bar[i];  // the bar goes over the check
    EXPECT_EQ(ScreenLetters(y, 30, 51), want) << y;
  }
}

// Every step of a drag drawn through the cache gives the very picture of the
// same rows drawn whole, on a 16- and on a 32-bit window, with rows whose
// text would darken if it were drawn twice.
class ListBoxDepthTest : public ListBoxTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    QzGetGVar()->GetGlobalData()->SetBitsPixel(GetParam());
    ListBoxTest::SetUp();
  }
  void TearDown() override {
    ListBoxTest::TearDown();
    QzGetGVar()->GetGlobalData()->SetBitsPixel(16);
  }
};

TEST_P(ListBoxDepthTest, CachedDragMatchesWholeRedraw) {
  CWceUiListBox* p = Make(30, u"item_height=\"23\" extra_scroll=\"40\"");
  Pixels();
  int nSteps = 0;
  auto Check = [&](const char* what) {
    std::string cached = Pixels();
    p->SetUseCache(FALSE);
    p->InvalidateRect(NULL);
    std::string whole = Pixels();
    p->SetUseCache(TRUE);
    EXPECT_TRUE(cached == whole) << what << " step " << nSteps;
    ++nSteps;
  };
  Pen(WM_LBUTTONDOWN, 200, 140);
  Check("press");
  for (int y = 120; y >= 20; y -= 7) {
    Pen(WM_MOUSEMOVE, 200, y);
    Check("drag");
  }
  for (int y = 20; y <= 150; y += 33) {  // back, further than a view at once
    Pen(WM_MOUSEMOVE, 200, y);
    Check("drag back");
  }
  p->ScrollBy(-150, FALSE);  // moved without a paint, then a step
  p->ScrollBy(3, TRUE);
  Check("after an unpainted move");
  Pen(WM_LBUTTONUP, 200, 150);
  Settle(p);
  Check("rest");
  // The pictures compared were real ones: the rows' text shows on the background.
  std::string shot = Pixels();
  EXPECT_NE(shot, std::string(shot.size(), '\0'));
}

INSTANTIATE_TEST_SUITE_P(Depths, ListBoxDepthTest, ::testing::Values(16, 32));

}  // namespace

namespace {

// Shaded row pictures (normal and pressed), a check mark and a scrollbar piece
// in the test's resource folder, which becomes the resource folder: a row a
// pixel off shows.
void WriteShadedPictures() {
  WritePicture(u"line", 300, 23, FALSE, [](int x, int y) { return 0xFF000000u | (DWORD)(y * 11) << 16 | (DWORD)(x / 3) << 8; });
  WritePicture(u"sel", 300, 23, FALSE, [](int x, int y) { return 0xFF0000C0u | (DWORD)(255 - y * 11) << 16 | (DWORD)x / 2; });
  WritePicture(u"check", 16, 16, TRUE, [](int x, int y) { return (DWORD)(x * 16) << 24 | 0x00FFFF00u | (DWORD)y * 8; });
  WritePicture(u"bar", 6, 7, TRUE, [](int x, int y) { return 0xC0FF00FFu ^ (DWORD)(x + y) << 8; });
}

// The list's attributes that use those pictures.
const char16_t kShadedList[] =
    u"item_height=\"23\" extra_scroll=\"40\" linebg_normal=\"line.conf\" "
    u"linebg_select=\"sel.conf\" item_check=\"check.conf\" scrollbar_top=\"bar.conf\" "
    u"scrollbar_middle=\"bar.conf\" scrollbar_bottom=\"bar.conf\" textcolor_select=\"FF0000\"";

// The host window keeps its picture while nothing changes: a list changed
// without a redraw of its own (rows added, scrolled, checked, the scrollbar
// hidden) still shows at the next paint of the whole window, in the window
// bitmap and on the screen, as a fresh drawing has it.
TEST_F(ListBoxTest, ChangedWithoutARedrawShowsAtTheNextWholePaint) {
  WriteShadedPictures();
  const std::u16string marks = u"item_height=\"23\" linebg_normal=\"line.conf\" item_check=\"check.conf\"";
  const std::u16string bar = u"item_height=\"23\" scrollbar_top=\"bar.conf\"";
  const std::u16string over = u"item_height=\"23\" extra_scroll=\"40\"";
  struct {
    const char* pName;
    int nRows;
    const std::u16string& attrs;
    void (*change)(CWceUiListBox*);
  } cases[] = {
      {"row added", 3, marks, [](CWceUiListBox* p) { p->AddString(u"A row added late", FALSE); }},
      {"scrolled", 8, marks, [](CWceUiListBox* p) { p->SetTopIndex(2, FALSE); }},
      {"row checked", 4, marks, [](CWceUiListBox* p) { p->SetItemState(1, WCEUI_LBS_CHECK, FALSE); }},
      {"row selected", 4, marks, [](CWceUiListBox* p) { p->SetCurSel(2, FALSE); }},
      {"scrollbar hidden", 8, bar, [](CWceUiListBox* p) { p->SetShowScrollBar(FALSE); }},
      {"pulled past its end", 3, over, [](CWceUiListBox* p) { p->ScrollBy(20, FALSE); }},
  };
  for (const auto& c : cases) {
    CWceUiListBox* p = Make(c.nRows, c.attrs);
    PaintWhole();
    PaintWhole();  // the picture is kept from here
    c.change(p);
    PaintWhole();
    ExpectFreshPicture(c.pName);
    Ctrl()->DeleteLayer(p);
  }
}

// A row added without a redraw while the tree is drawn (by a layer drawn after
// the list) shows at the next paint of the whole window: that drawing, which
// showed the list without the row, is not kept.
TEST_F(ListBoxTest, ARowAddedWhileTheTreeIsDrawnShowsAtTheNextWholePaint) {
  CWceUiListBox* p = Make(2);
  CDrawHookLayer* pHook = static_cast<CDrawHookLayer*>(Ctrl()->CreateLayer(m_pDlg, u"CDrawHookLayer", u"hook"));
  ASSERT_NE(pHook, nullptr);
  pHook->MoveLayer(0, 0, 10, 10, FALSE);
  PaintWhole();
  pHook->m_onDraw = [&] {
    pHook->m_onDraw = nullptr;
    p->AddString(u"A row added while drawn", FALSE);
  };
  pHook->InvalidateRect(NULL);
  PaintWhole();
  ASSERT_EQ(p->GetCount(), 3);
  PaintWhole();
  ExpectFreshPicture("a row added while the tree was drawn");
}

// The ring the cache keeps is only ever refreshed in strips, so a wrong row
// offset would pile up over many cached steps: a sequence of steps, presses
// and check changes with the cache on gives after every single step the very
// picture the same sequence gives with every row drawn whole. The row
// backgrounds are shaded so that a row a pixel off shows.
class ListBoxRingTest : public ListBoxDepthTest {
 protected:
  void SetUp() override {
    ListBoxDepthTest::SetUp();
    WriteShadedPictures();
  }

  // Runs the sequence on a fresh list and returns the picture after each step:
  // as painted through the cache, or (bWhole) drawn whole again after it.
  std::vector<std::string> Run(BOOL bWhole) {
    CWceUiListBox* p = Make(30, kShadedList);
    std::vector<std::string> shots;
    if (p == nullptr) return shots;
    p->SetUseCache(!bWhole);
    auto Shot = [&] {
      if (bWhole) p->InvalidateRect(NULL);
      shots.push_back(Pixels());
    };
    for (int i = 0; i < 30; i += 4) p->SetItemState(i, WCEUI_LBS_CHECK, FALSE);
    Shot();
    auto Step = [&](int d) {
      p->ScrollBy(d, TRUE);
      Shot();
    };
    // Fractions of a row, far enough to go round the ring several times.
    for (int d : {5, 7, 11, 23, 1, 46, 13, 29, 3, 61, 17, 19, 37, 2, 31, 43, 9, 77})
      Step(d);
    Step(100);  // exactly a view
    Step(99);   // one pixel less than a view
    Step(-100);
    Step(-99);
    for (int d : {-8, -15, 4, -23, -6}) Step(d);
    // A press shows one row in its pressed look over the cache, then a check
    // mark changes on a row in view, then the press becomes a drag.
    Pen(WM_LBUTTONDOWN, 200, 95);
    Shot();
    int nRow = p->RowFromPoint(POINT{200, 130});
    DWORD dwState = 0;
    EXPECT_TRUE(p->GetItemState(nRow, &dwState));
    p->SetItemState(nRow, dwState ^ WCEUI_LBS_CHECK, TRUE);
    Shot();
    for (int y = 110; y <= 260; y += 9) {
      Pen(WM_MOUSEMOVE, 200, y);
      Shot();
    }
    Pen(WM_LBUTTONUP, 200, 260);
    Settle(p);
    Shot();
    for (int d : {-30, -6, -7, 12, 25, -1}) Step(d);
    // Pulled past the top (positions below 0), then let go: it glides back.
    p->SetScrollPos(0, TRUE);
    Shot();
    Pen(WM_LBUTTONDOWN, 200, 60);
    for (int y : {85, 92, 99, 117, 140}) {
      Pen(WM_MOUSEMOVE, 200, y);
      Shot();
    }
    for (int d : {3, 11, -6}) Step(d);
    Pen(WM_LBUTTONUP, 200, 140);
    Settle(p);
    Shot();
    EXPECT_EQ(p->GetScrollPos(), 0);
    Ctrl()->DeleteLayer(p);
    return shots;
  }
};

TEST_P(ListBoxRingTest, StepsThroughTheCacheMatchWholeRedraws) {
  std::vector<std::string> cached = Run(FALSE);
  std::vector<std::string> whole = Run(TRUE);
  ASSERT_EQ(cached.size(), whole.size());
  ASSERT_GT(cached.size(), 40u);
  for (size_t i = 0; i < cached.size(); ++i) EXPECT_TRUE(cached[i] == whole[i]) << "step " << i;
  // The steps were real ones: the pictures changed along the way.
  EXPECT_NE(cached[0], cached[1]);
  EXPECT_NE(cached[1], cached[2]);
}

INSTANTIATE_TEST_SUITE_P(Depths, ListBoxRingTest, ::testing::Values(16, 32));

}  // namespace

namespace {

// Random drags, with check marks changed and steps of more than a view among
// them, painted through the cache give on the screen after every step, and in
// the window bitmap whenever it is looked at, the very pictures the same drags
// give with the whole list drawn again after each step: in a plain look
// (background colour and text) and in a shaded one (row pictures, check
// marks, scrollbar), at both depths. Between looks at the window bitmap the
// rows a step keeps go to the screen straight from the cache and are owed to
// the window bitmap over several steps, check changes and the glide back; the
// list is finally deleted while it still owes them.
enum class Look { kPlain, kShaded };

class ListBoxRandomDragTest : public ListBoxTest, public ::testing::WithParamInterface<std::tuple<int, Look>> {
 protected:
  void SetUp() override {
    QzGetGVar()->GetGlobalData()->SetBitsPixel(std::get<0>(GetParam()));
    ListBoxTest::SetUp();
    if (std::get<1>(GetParam()) == Look::kShaded) WriteShadedPictures();
  }
  void TearDown() override {
    ListBoxTest::TearDown();
    QzGetGVar()->GetGlobalData()->SetBitsPixel(16);
  }

  // The window's part of the screen.
  std::string ScreenPixels() {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    POINT org = {0, 0};
    ClientToScreen(m_hWnd, &org);
    const wcesim::Framebuffer& fb = wcesim::Screen();
    const int nBytes = fb.bitsPerPixel / 8;
    std::string s;
    for (int y = org.y; y < org.y + rc.bottom && y < fb.height; ++y)
      s.append((const char*)fb.pixels + (size_t)y * fb.stride + (size_t)org.x * nBytes,
               (size_t)std::min<int>(rc.right, fb.width - org.x) * nBytes);
    return s;
  }

  // One action of the drag: the pen moved to y, or (nCheck >= 0) the check
  // mark of the row under y turned over; then (bLook) the window bitmap is
  // looked at.
  struct Action {
    int y;
    int nCheck;
    bool bLook;
  };
  struct Shot {
    std::string wnd;  // empty when not looked at
    std::string screen;
  };

  // A drag of 80 random actions, the window bitmap looked at after about one in four.
  static std::vector<Action> RandomDrag(unsigned nSeed) {
    std::mt19937 rng(nSeed);
    std::vector<Action> actions;
    int y = 100;
    actions.push_back({y = 130, -1, true});  // past the drag threshold
    for (int i = 0; i < 80; ++i) {
      const bool bLook = rng() % 4 == 0;
      int nKind = (int)(rng() % 10);
      if (nKind == 0) {
        actions.push_back({50 + (int)(rng() % 100), 1, bLook});
        continue;
      }
      // Mostly small steps, sometimes more than the 100-pixel view at once.
      int d = nKind == 1 ? 101 + (int)(rng() % 80) : 1 + (int)(rng() % 30);
      if (rng() % 2) d = -d;
      if (y + d < 0 || y + d > 470) d = -d;
      y += d;
      actions.push_back({y, -1, bLook});
    }
    return actions;
  }

  // The screen after each action and the window bitmap where looked at (after
  // every action with bLookAlways), as painted through the cache or (bWhole)
  // drawn whole again after it; then both after the glide back and a paint of
  // the whole window, and after a few more steps and the list's deletion.
  std::vector<Shot> Run(const std::vector<Action>& actions, BOOL bWhole, bool bLookAlways = false) {
    CWceUiListBox* p = std::get<1>(GetParam()) == Look::kShaded
                           ? Make(30, kShadedList)
                           : Make(30, u"item_height=\"23\" extra_scroll=\"40\"");
    std::vector<Shot> shots;
    if (p == nullptr) return shots;
    p->SetUseCache(!bWhole);
    for (int i = 0; i < 30; i += 3) p->SetItemState(i, WCEUI_LBS_CHECK, FALSE);
    auto Take = [&](bool bLook) {
      if (bWhole) p->InvalidateRect(NULL);
      UpdateWindow(m_hWnd);
      std::string screen = ScreenPixels();
      shots.push_back({bLook || bLookAlways ? Pixels() : std::string(), screen});
    };
    Pen(WM_LBUTTONDOWN, 200, 100);
    for (const Action& a : actions) {
      if (a.nCheck >= 0) {
        int nRow = p->RowFromPoint(POINT{200, a.y});
        DWORD dwState = 0;
        if (p->GetItemState(nRow, &dwState)) p->SetItemState(nRow, dwState ^ WCEUI_LBS_CHECK, TRUE);
      } else {
        Pen(WM_MOUSEMOVE, 200, a.y);
      }
      Take(a.bLook);
    }
    Pen(WM_LBUTTONUP, 200, actions.empty() ? 100 : actions.back().y);
    Settle(p);
    // The whole window painted again with nothing changed (its kept picture).
    ::InvalidateRect(m_hWnd, NULL, FALSE);
    Take(false);
    Take(true);
    // Steps owe rows again; the list goes with them owed.
    for (int d : {7, 12, -5}) p->ScrollBy(d, TRUE);
    if (bWhole) p->InvalidateRect(NULL);
    UpdateWindow(m_hWnd);
    std::string screen = ScreenPixels();
    Ctrl()->DeleteLayer(p);
    shots.push_back({Pixels(), screen});
    return shots;
  }

  // The drag through the cache against the same drag with every step drawn
  // whole: the same screens and window bitmaps throughout.
  std::vector<Shot> ExpectCachedAsWhole(const std::vector<Action>& actions) {
    const auto cached = Run(actions, FALSE);
    const auto whole = Run(actions, TRUE);
    EXPECT_EQ(cached.size(), actions.size() + 3);
    EXPECT_EQ(whole.size(), cached.size());
    for (size_t i = 0; i < cached.size() && i < whole.size(); ++i) {
      EXPECT_TRUE(cached[i].wnd == whole[i].wnd) << "window bitmap, step " << i;
      EXPECT_TRUE(cached[i].screen == whole[i].screen) << "screen, step " << i;
    }
    return cached;
  }
};

TEST_P(ListBoxRandomDragTest, CachedStepsMatchWholeRepaintsOnScreenAndInTheWindowBitmap) {
  const auto cached = ExpectCachedAsWhole(RandomDrag(20261217u + (unsigned)std::get<0>(GetParam())));
  ASSERT_GT(cached.size(), 3u);
  // The pictures compared were real ones: the list moved on the screen.
  EXPECT_NE(cached[0].screen, cached[1].screen);
  EXPECT_NE(cached[1].screen, cached[2].screen);
  EXPECT_NE(cached.back().wnd, cached[cached.size() - 2].wnd);
}

// A list that fills the window is painted whole at every step, so the window
// keeps its picture between steps: a paint of the whole window with nothing
// changed puts the rows owed to the window bitmap on the screen from the cache.
TEST_P(ListBoxRandomDragTest, AListFillingTheWindowMatchesWholeRepaints) {
  LoadStyles(
      u"<l><position rect=\"0 0 800 480\"/><background color=\"0x203040\"/>"
      u"<text color=\"0xFFFFFF\"/></l>");
  auto actions = RandomDrag(20261219u + (unsigned)std::get<0>(GetParam()));
  actions.resize(12);
  const auto cached = ExpectCachedAsWhole(actions);
  ASSERT_GT(cached.size(), 3u);
  EXPECT_NE(cached[1].screen, cached[2].screen);
}

// Steps of a drag among whatever else may happen meanwhile (paints the system
// asks for, of the whole window or a part, a layer shown or hidden over the
// list, the list moved, a check turned over, a hue shift, the window moved, a
// look at the window bitmap) put on the screen the pictures that the same
// actions give with the whole tree drawn afresh, without the list's cache, at
// every paint.
TEST_P(ListBoxRandomDragTest, StepsAmongOtherChangesShowWhatWholeDrawingsShow) {
  struct Act {
    int nKind, a, b;
  };
  std::mt19937 rng(20261220u + (unsigned)std::get<0>(GetParam()));
  std::vector<Act> acts;
  for (int i = 0; i < 150; ++i) acts.push_back({(int)(rng() % 16), (int)(rng() % 1000), (int)(rng() % 1000)});
  auto Run = [&](bool bWhole) {
    std::vector<std::string> screens;
    LoadStyles(
        u"<l><position rect=\"100 50 300 100\"/><background color=\"0x203040\"/><text color=\"0xFFFFFF\"/></l>"
        u"<o><position rect=\"360 80 120 40\"/><background color=\"0x00A000\"/></o>"
        u"<b><position rect=\"0 0 800 480\"/><background color=\"0x405060\"/></b>");
    // A background under everything, so that a drawing of the tree covers the window.
    CWceUiLayer* pBack = AddXml(u"<x><b type=\"CWceUiLayer\" name=\"b\" style=\"b\"/></x>");
    CWceUiListBox* p = std::get<1>(GetParam()) == Look::kShaded
                           ? Make(30, kShadedList)
                           : Make(30, u"item_height=\"23\" extra_scroll=\"40\"");
    CWceUiLayer* pOver = AddXml(u"<x><o type=\"CWceUiLayer\" name=\"o\" style=\"o\"/></x>");
    if (pBack == nullptr || p == nullptr || pOver == nullptr) return screens;
    p->SetUseCache(!bWhole);
    pOver->ShowLayer(FALSE, TRUE);
    m_wnd.MoveWindow(0, 0, 800, 480, TRUE);
    m_wnd.SetOffsetHue(0);
    m_wnd.InvalidateRect(NULL, FALSE);
    UpdateWindow(m_hWnd);
    int y = 100;
    Pen(WM_LBUTTONDOWN, 200, y);
    for (const Act& act : acts) {
      if (act.nKind < 7) {
        int d = 1 + act.a % (act.nKind == 0 ? 150 : 30);
        if (act.b % 2) d = -d;
        if (y + d < 0 || y + d > 470) d = -d;
        Pen(WM_MOUSEMOVE, 200, y += d);
      } else if (act.nKind == 7) {
        InvalidateRect(m_hWnd, NULL, FALSE);
      } else if (act.nKind == 8) {
        RECT rc = {act.a % 400, act.b % 240, 0, 0};
        rc.right = rc.left + 1 + act.b % 400;
        rc.bottom = rc.top + 1 + act.a % 240;
        InvalidateRect(m_hWnd, &rc, FALSE);
      } else if (act.nKind == 9) {
        pOver->ShowLayer(!pOver->IsLayerVisible(), TRUE);
      } else if (act.nKind == 10) {
        p->MoveLayer(90 + act.a % 20, 45 + act.b % 10, 300, 100, FALSE);
        m_wnd.InvalidateRect(NULL, FALSE);
      } else if (act.nKind == 11) {
        int nRow = p->RowFromPoint(POINT{200, 50 + act.a % 100});
        DWORD dwState = 0;
        if (p->GetItemState(nRow, &dwState)) p->SetItemState(nRow, dwState ^ WCEUI_LBS_CHECK, TRUE);
      } else if (act.nKind == 12) {
        m_wnd.SetOffsetHue(m_wnd.GetOffsetHue() != 0 ? 0 : 60 + act.a % 60);
        m_wnd.InvalidateRect(NULL, FALSE);
      } else if (act.nKind == 13) {
        m_wnd.MoveWindow(act.a % 2 ? 0 : act.b % 20, 0, 800, 480, TRUE);
      } else {
        delete m_wnd.GetLastWndBmp();
      }
      if (bWhole) {
        WceUiDrawStateChanged();
        m_wnd.InvalidateRect(NULL, FALSE);
      }
      UpdateWindow(m_hWnd);
      screens.push_back(ScreenPixels());
    }
    Pen(WM_LBUTTONUP, 200, y);
    for (CWceUiLayer* pLayer : {(CWceUiLayer*)p, pOver, pBack}) Ctrl()->DeleteLayer(pLayer);
    return screens;
  };
  const auto cached = Run(false);
  const auto whole = Run(true);
  ASSERT_EQ(cached.size(), acts.size());
  ASSERT_EQ(whole.size(), acts.size());
  for (size_t i = 0; i < acts.size(); ++i)
    EXPECT_TRUE(cached[i] == whole[i]) << "action " << i << " of kind " << acts[i].nKind;
  EXPECT_NE(cached.front(), cached.back());
}

INSTANTIATE_TEST_SUITE_P(DepthsAndLooks, ListBoxRandomDragTest,
                         ::testing::Combine(::testing::Values(16, 32), ::testing::Values(Look::kPlain, Look::kShaded)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Look>>& info) {
                           return (std::get<1>(info.param) == Look::kPlain ? "Plain" : "Shaded") +
                                  std::to_string(std::get<0>(info.param));
                         });

// Rows with neither background nor row pictures draw their text over what the
// window bitmap held, so the strip a step uncovers shows the picture before it:
// the same drags give the same screens and window bitmaps whether the window
// bitmap is looked at after every step or only now and then.
class ListBoxBareRowsTest : public ListBoxRandomDragTest {};

TEST_P(ListBoxBareRowsTest, LookingAtTheWindowBitmapChangesNothing) {
  LoadStyles(
      u"<l><position rect=\"100 50 300 100\"/><text color=\"0xFFFFFF\"/></l>"
      u"<b><position rect=\"0 0 800 480\"/><background color=\"0x405060\"/></b>");
  // Each run starts on the same picture: a layer of one colour, gone again.
  auto Run = [&](const std::vector<Action>& actions, bool bLookAlways) {
    CWceUiLayer* pBack = AddXml(u"<x><b type=\"CWceUiLayer\" name=\"b\" style=\"b\"/></x>");
    UpdateWindow(m_hWnd);
    Ctrl()->DeleteLayer(pBack);
    UpdateWindow(m_hWnd);
    return ListBoxRandomDragTest::Run(actions, FALSE, bLookAlways);
  };
  const auto actions = RandomDrag(20261218u + (unsigned)std::get<0>(GetParam()));
  const auto seldom = Run(actions, false);
  const auto always = Run(actions, true);
  ASSERT_EQ(seldom.size(), actions.size() + 3);
  ASSERT_EQ(always.size(), actions.size() + 3);
  for (size_t i = 0; i < seldom.size(); ++i) {
    if (!seldom[i].wnd.empty()) {
      EXPECT_TRUE(seldom[i].wnd == always[i].wnd) << "window bitmap, step " << i;
    }
    EXPECT_TRUE(seldom[i].screen == always[i].screen) << "screen, step " << i;
  }
  EXPECT_NE(seldom[1].screen, seldom[2].screen);
}

INSTANTIATE_TEST_SUITE_P(Depths, ListBoxBareRowsTest,
                         ::testing::Combine(::testing::Values(16, 32), ::testing::Values(Look::kPlain)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Look>>& info) {
                           return std::to_string(std::get<0>(info.param));
                         });

}  // namespace
