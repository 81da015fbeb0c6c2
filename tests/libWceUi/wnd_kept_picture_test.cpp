// The host window's kept picture: a paint of the whole window while nothing has
// changed copies the window bitmap again without drawing the tree; after any change
// (a layer, its text or style, a part of a style or a bitmap kept by pointer, a
// message handled by the window, a move of the window) the tree is drawn again.
// After random changes the window bitmap and the screen hold the picture of a fresh
// drawing of the tree.
#include <gtest/gtest.h>
#include <wcesim/screen.h>
#include <windows.h>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "QZDrawStamp.h"
#include "QZLayer.h"
#include "RealDlg.h"
#include "WceUi565Bitmap.h"
#include "WceUiBgItem.h"
#include "WceUiDlg.h"
#include "WceUiLayer.h"
#include "WceUiLayerCtrl.h"
#include "WceUiLoadString.h"
#include "WceUiRealWnd.h"
#include "WceUiStyle.h"
#include "bitmap_test_util.h"
#include "wnd_fixture.h"

using namespace wceui_test;

namespace {

// A dialog that counts its drawings (it lies below every other layer, which never
// covers all of it, so it is drawn whenever the tree is).
class CKeptCountDlg : public CWceUiDlg {
  WCEUI_DYNCREATE_BEGIN(CKeptCountDlg, CWceUiDlg)
 public:
  int m_nDraws = 0;
  bool m_bAskWhileDrawing = false;
  std::function<void()> m_onDraw;  // run as the dialog is drawn
  void OnDraw(CWceUiGenericBitmap* pWndBitmap, RECT rcDraw) override {
    ++m_nDraws;
    if (m_bAskWhileDrawing) InvalidateRect(NULL);  // dropped while the window paints
    if (m_onDraw) m_onDraw();
    CWceUiDlg::OnDraw(pWndBitmap, rcDraw);
  }
};

// A layer that draws a mark of its own colour over its base drawing.
class CKeptMarkLayer : public CWceUiLayer {
  WCEUI_DYNCREATE_BEGIN(CKeptMarkLayer, CWceUiLayer)
 public:
  COLORREF m_cr = RGB(255, 255, 0);
  std::function<void()> m_onDraw;  // run as the mark is drawn (after the dialog)
  void OnDrawForeGround(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) override {
    if (m_onDraw) m_onDraw();
    RECT rc = {2, 2, 12, 12};
    if (!bLayerCoords) ClientToWindow(&rc);
    pDrawBitmap->FillColor(m_cr, &rc);
  }
  LRESULT OnMsg(UINT, WPARAM wParam, LPARAM) override {
    m_cr = (COLORREF)wParam;  // own state: no invalidation
    return 0;
  }
};

}  // namespace

WCEUI_DYNCREATE_END(CKeptCountDlg)
WCEUI_DYNCREATE_END(CKeptMarkLayer)

namespace {

const int kW = 160, kH = 120;

// A bitmap of one colour; with per-pixel alpha its alpha runs from 0 to 255 across it.
CWceUi565Bitmap* MakeBitmap(int w, int h, COLORREF cr, bool bAlpha) {
  CWceUi565Bitmap* p = new CWceUi565Bitmap;
  EXPECT_TRUE(p->CreateDIB(w, h));
  p->FillColor(cr, NULL);
  if (bAlpha) {
    EXPECT_TRUE(p->SetPerPixelAlpha(TRUE));
    BYTE* pAlpha = NULL;
    p->GetBmpData(NULL, &pAlpha);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pAlpha[y * w + x] = (BYTE)(x * 255 / (w - 1));
    p->Unlock();
  }
  return p;
}

// The pixels of the window's part of the screen that differ from pExpected.
int ScreenDiffs(HWND hWnd, CWceUiGenericBitmap* pExpected) {
  RECT rcWnd;
  ::GetWindowRect(hWnd, &rcWnd);
  const wcesim::Framebuffer& fb = wcesim::Screen();
  int nDiffs = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      nDiffs += *(const WORD*)(fb.pixels + (size_t)(rcWnd.top + y) * fb.stride + (size_t)(rcWnd.left + x) * 2) !=
                bmptest::Px(*(CWceUi565Bitmap*)pExpected, x, y);
  return nDiffs;
}

// A window whose class shades a corner of its bitmap before the screen shows it.
class CShadingWnd : public CWceUiRealWnd {
 public:
  static void Shade(CWceUiGenericBitmap* pBitmap) { pBitmap->MixColor(0, 0, kW / 2, kH / 2, RGB(255, 255, 255), 128); }
  void OnDrawWndBmp(CWceUiGenericBitmap* pWndBmp) override { Shade(pWndBmp); }
};

// A picture that the subclass drew over is no picture of the tree: each paint of
// the whole window draws the tree again and shades it once.
class KeptPictureDrawnOver : public WndTest {};

TEST_F(KeptPictureDrawnOver, APictureTheWindowsClassDrewOverIsNotCopiedAgain) {
  CShadingWnd wnd;
  RECT rc = {0, 0, kW, kH};
  ASSERT_TRUE(wnd.CreateModeless(WS_VISIBLE, &rc, NULL));
  CKeptCountDlg* pDlg = new CKeptCountDlg;
  pDlg->SetLayerCtrl(wnd.GetLayerCtrl());
  wnd.GetLayerCtrl()->InitLayerInfo(pDlg, u"dlg");
  ASSERT_TRUE(pDlg->RunModeless());
  pDlg->MoveLayer(0, 0, kW, kH, FALSE);
  pDlg->GetStyle()->GetBgColorCtrl()->SetColor(RGB(0, 0, 128));
  for (int i = 0; i < 3; ++i) {
    ::InvalidateRect(wnd.m_hWnd, NULL, FALSE);
    ::UpdateWindow(wnd.m_hWnd);
  }
  CWceUiGenericBitmap* pExpected = wnd.GetCurWndBmp();
  ASSERT_NE(pExpected, nullptr);
  CShadingWnd::Shade(pExpected);
  EXPECT_EQ(ScreenDiffs(wnd.m_hWnd, pExpected), 0);
  EXPECT_FALSE(wnd.CanOweWndBmp());
  delete pExpected;
  wnd.EndModeless();
}

class KeptPicture : public WndTest {
 protected:
  CWceUiRealWnd m_wnd;
  CKeptCountDlg* m_pDlg = nullptr;
  CKeptMarkLayer* m_pMark = nullptr;
  std::vector<CWceUiLayer*> m_Layers;
  std::vector<CWceUiBgItem*> m_Items;  // kept by pointer, changed in place
  std::vector<CWceUiBgItemCtrl*> m_ItemLists;  // the same, of two items each
  std::vector<CWceUiAlphaFilterCtrl*> m_Filters;  // the layers' alpha filters, kept by pointer
  CWceUiGenericBitmap* m_pMarkBitmap = nullptr;  // the mark's picture, kept by pointer
  UINT m_nMsg = 0;

  void SetUp() override {
    WndTest::SetUp();
    RECT rc = {0, 0, kW, kH};
    ASSERT_TRUE(m_wnd.CreateModeless(WS_VISIBLE, &rc, NULL));
    m_pDlg = new CKeptCountDlg;
    m_pDlg->SetLayerCtrl(Ctrl());
    Ctrl()->InitLayerInfo(m_pDlg, u"dlg");
    ASSERT_TRUE(m_pDlg->RunModeless());
    m_pDlg->MoveLayer(0, 0, kW, kH, FALSE);
    m_pDlg->GetStyle()->GetBgColorCtrl()->SetColor(RGB(0, 0, 128));

    static const COLORREF kColours[] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(240, 240, 240), RGB(90, 60, 200)};
    for (int i = 0; i < 5; ++i) {
      CWceUiLayer* p = Ctrl()->CreateLayer(m_pDlg, u"CWceUiLayer", NULL);
      ASSERT_NE(p, nullptr);
      p->MoveLayer(10 + 25 * i, 8 + 18 * i, 60, 40, FALSE);
      CWceUiStyle* s = p->GetStyle();
      if (i % 2 == 0) s->GetBgColorCtrl()->SetColor(kColours[i % 4]);
      CWceUiGenericBitmap* pBmp = MakeBitmap(30, 20, kColours[(i + 1) % 4], i % 3 != 2);
      CWceUiBgItem item;
      item.SetBitmap(pBmp);
      delete pBmp;
      item.SetAlign(i % 2 ? WCEUI_ALIGN_CENTER | WCEUI_ALIGN_VCENTER : 0);
      m_Items.push_back(s->GetBgItemCtrl()->AddTail(item));
      CWceUiGenericBitmap* pUnder = MakeBitmap(40, 26, kColours[(i + 3) % 4], false);
      item.SetBitmap(pUnder);
      delete pUnder;
      item.SetAlign(0);
      s->GetBgItemCtrl()->AddHead(item);
      m_ItemLists.push_back(s->GetBgItemCtrl());
      m_Filters.push_back(s->GetAlphaFilterCtrl());
      LOGFONT lf = {};
      lf.lfHeight = 12 + 2 * i;
      s->GetFontCtrl()->SetFontFromLOGFONT(lf);
      s->SetTextColor(kColours[(i + 2) % 4]);
      p->SetText(u"Kept");
      m_Layers.push_back(p);
    }
    m_pMark = (CKeptMarkLayer*)Ctrl()->CreateLayer(m_pDlg, u"CKeptMarkLayer", u"mark");
    ASSERT_NE(m_pMark, nullptr);
    m_pMark->MoveLayer(kW - 30, kH - 30, 24, 24, FALSE);
    CWceUiGenericBitmap* pBmp = MakeBitmap(24, 24, RGB(0, 160, 160), false);
    CWceUiBgItem item;
    item.SetBitmap(pBmp);
    delete pBmp;
    m_pMarkBitmap = m_pMark->GetStyle()->GetBgItemCtrl()->AddTail(item)->GetBitmap();
    ASSERT_NE(m_pMarkBitmap, nullptr);
    m_nMsg = RegisterWindowMessageW(u"KEPT_PICTURE_TEST_MSG");
    m_pMark->RegisterMsg(m_nMsg);
  }
  void TearDown() override {
    if (IsWindow(m_wnd.m_hWnd)) m_wnd.EndModeless();
    WndTest::TearDown();
  }
  CWceUiLayerCtrl* Ctrl() { return m_wnd.GetLayerCtrl(); }

  // A paint of the whole window, as the system asks for one (nothing of the program runs).
  void PaintWhole() {
    ::InvalidateRect(m_wnd.m_hWnd, NULL, FALSE);
    ::UpdateWindow(m_wnd.m_hWnd);
  }

  // The window bitmap and the screen under the window hold the picture of a fresh drawing.
  void ExpectFreshPicture(const std::string& step) {
    CWceUiGenericBitmap* pFresh = m_wnd.GetCurWndBmp();
    CWceUiGenericBitmap* pLast = m_wnd.GetLastWndBmp();
    ASSERT_NE(pFresh, nullptr);
    ASSERT_NE(pLast, nullptr);
    int nWndDiffs = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        nWndDiffs += bmptest::Px(*(CWceUi565Bitmap*)pLast, x, y) != bmptest::Px(*(CWceUi565Bitmap*)pFresh, x, y);
    EXPECT_EQ(nWndDiffs, 0) << "window bitmap after " << step;
    EXPECT_EQ(ScreenDiffs(m_wnd.m_hWnd, pFresh), 0) << "screen after " << step;
    delete pFresh;
    delete pLast;
  }
};

TEST_F(KeptPicture, RandomChangesAreDrawnAndAnUnchangedWindowIsOnlyCopied) {
  std::mt19937 rng(20261217);
  auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
  auto colour = [&]() { return RGB(pick(256), pick(256), pick(256)); };
  auto layer = [&]() { return m_Layers[pick((int)m_Layers.size())]; };
  // Made beforehand: the assignment alone must count.
  CWceUiAlphaFilterCtrl filters[3];
  filters[1].SetFilter(TRUE, 90);
  filters[2].SetFilter(TRUE, 200);
  struct Change {
    const char* pName;
    std::function<void()> run;
  };
  const std::vector<Change> changes = {
      {"nothing", [] {}},
      {"text", [&] { layer()->SetText(pick(2) ? u"Kept picture" : u"Changed"); }},
      {"text colour", [&] { layer()->GetStyle()->SetTextColor(colour()); }},
      {"background colour", [&] { layer()->GetStyle()->GetBgColorCtrl()->SetColor(colour()); }},
      {"background made transparent", [&] { layer()->GetStyle()->GetBgColorCtrl()->SetTransparent(pick(2)); }},
      {"source of a kept item",
       [&] {
         RECT rc = {pick(10), pick(8), 12 + pick(18), 10 + pick(10)};
         m_Items[pick((int)m_Items.size())]->SetSrcRect(&rc);
       }},
      {"alignment of a kept item", [&] { m_Items[pick((int)m_Items.size())]->SetAlign((UINT)pick(16)); }},
      {"bitmap of a kept item",
       [&] {
         CWceUiGenericBitmap* p = MakeBitmap(20 + pick(20), 10 + pick(20), colour(), pick(2));
         m_Items[pick((int)m_Items.size())]->SetBitmap(p);
         delete p;
       }},
      {"pixels of a kept bitmap changed in place",
       [&] {
         RECT rc = {pick(12), pick(12), 12 + pick(12), 12 + pick(12)};
         m_pMarkBitmap->FillColor(colour(), &rc);
       }},
      {"item record changed in place", [&] { m_Items[pick((int)m_Items.size())]->GetData()->m_nAlign = pick(16); }},
      {"items of a layer reordered in their list", [&] {
         CWceUiBgItemList* pList = m_ItemLists[pick((int)m_ItemLists.size())]->GetData();
         pList->AddTail(pList->RemoveHead());
       }},
      {"font",
       [&] {
         LOGFONT lf = {};
         lf.lfHeight = 8 + pick(20);
         layer()->GetStyle()->GetFontCtrl()->SetFontFromLOGFONT(lf);
       }},
      {"text format", [&] { layer()->GetStyle()->GetDrawTextCtrl()->SetFormat(pick(2) ? DT_SINGLELINE : DT_CENTER); }},
      {"moved without a redraw", [&] { layer()->MoveLayer(pick(kW - 20), pick(kH - 20), 20 + pick(60), 10 + pick(50), FALSE); }},
      {"shown or hidden", [&] { layer()->ShowLayer(pick(3) != 0, FALSE); }},
      {"drawn or not", [&] { layer()->SetLayerNoDraw(pick(3) == 0); }},
      {"redraw flag", [&] { layer()->SetReDraw(pick(3) != 0); }},
      {"raised", [&] { layer()->MoveAfter(NULL); }},
      {"lowered", [&] { layer()->MoveBefore(NULL); }},
      {"alpha filter", [&] { layer()->GetStyle()->GetAlphaFilterCtrl()->SetFilter(pick(2), pick(256)); }},
      {"alpha filter assigned", [&] { *m_Filters[pick((int)m_Filters.size())] = filters[pick(3)]; }},
      {"mix filter", [&] { layer()->GetStyle()->GetMixColorFilterCtrl()->SetFilter(pick(2), colour(), pick(256)); }},
      {"record of a layer changed in place",
       [&] {
         CWceUiLayer* p = layer();
         p->GetData()->m_bTextSet = TRUE;
         p->GetData()->m_strText.SetString(pick(2) ? u"In place" : u"Record");
       }},
      {"record of a style changed in place", [&] { layer()->GetStyle()->GetData()->m_bVisible = pick(3) != 0; }},
      {"own state set by a message the window handles",
       [&] { SendMessageW(m_wnd.m_hWnd, m_nMsg, (WPARAM)colour(), 0); }},
      {"window moved", [&] { m_wnd.MoveWindow(pick(200), pick(200), kW, kH, FALSE); }},
  };

  for (int nStep = 0; nStep < 300; ++nStep) {
    PaintWhole();  // the picture is kept from here
    const Change& c = changes[pick((int)changes.size())];
    const int nDraws = m_pDlg->m_nDraws;
    c.run();
    PaintWhole();
    if (std::string(c.pName) == "nothing")
      EXPECT_EQ(m_pDlg->m_nDraws, nDraws) << "step " << nStep << ": an unchanged window is drawn again";
    else
      EXPECT_GT(m_pDlg->m_nDraws, nDraws) << "step " << nStep << ": " << c.pName << " is not drawn";
    ExpectFreshPicture(std::to_string(nStep) + " " + c.pName);
    if (HasFailure()) break;
  }
}

// A timer's callback runs from the message loop without the window's procedure:
// the mark's colour that it sets is drawn at the next paint of the whole window.
CKeptMarkLayer* g_pTimerMark = nullptr;
BOOL g_bTimerRan = FALSE;
void CALLBACK ChangeMarkOnTimer(HWND hWnd, UINT, UINT_PTR nID, DWORD) {
  ::KillTimer(hWnd, nID);
  g_pTimerMark->m_cr = RGB(255, 0, 255);  // own state: no invalidation
  g_bTimerRan = TRUE;
}

TEST_F(KeptPicture, WhatATimersCallbackChangesIsDrawn) {
  PaintWhole();
  g_pTimerMark = m_pMark;
  g_bTimerRan = FALSE;
  ASSERT_NE(m_wnd.SetTimer(77, 10, ChangeMarkOnTimer), 0u);
  EXPECT_TRUE(WceUiRunModalLoop(&g_bTimerRan, m_wnd.m_hWnd));
  PaintWhole();
  ExpectFreshPicture("a timer's callback");
}

TEST_F(KeptPicture, OnlyAPaintOfTheWholeWindowIsAnsweredFromTheKeptPicture) {
  PaintWhole();
  const int nDraws = m_pDlg->m_nDraws;
  RECT rc = {kW - 40, 0, kW, 6};  // where no layer covers the dialog
  ::InvalidateRect(m_wnd.m_hWnd, &rc, FALSE);
  ::UpdateWindow(m_wnd.m_hWnd);
  EXPECT_EQ(m_pDlg->m_nDraws, nDraws + 1);
  // After a part was drawn only that part is known to be whole: the next whole paint draws.
  PaintWhole();
  EXPECT_EQ(m_pDlg->m_nDraws, nDraws + 2);
  PaintWhole();
  EXPECT_EQ(m_pDlg->m_nDraws, nDraws + 2);
  // A new size makes a new window bitmap, drawn afresh.
  m_wnd.MoveWindow(0, 0, kW, kH - 10, FALSE);
  PaintWhole();
  EXPECT_EQ(m_pDlg->m_nDraws, nDraws + 3);
}

TEST_F(KeptPicture, ADrawingDuringWhichALayerAskedForAnotherIsNotKept) {
  m_pDlg->m_bAskWhileDrawing = true;
  PaintWhole();
  const int nDraws = m_pDlg->m_nDraws;
  PaintWhole();
  EXPECT_EQ(m_pDlg->m_nDraws, nDraws + 1);
  m_pDlg->m_bAskWhileDrawing = false;
  PaintWhole();
  PaintWhole();
  EXPECT_EQ(m_pDlg->m_nDraws, nDraws + 2);
}

// A drawing during which a layer changed what an earlier layer drew (through a
// setter that asks for no drawing), or another thread did, is not kept: the next
// paint of the whole window draws the change. The pixels that a drawing writes are its own: a
// drawing during which nothing else changed is kept.
TEST_F(KeptPicture, ADrawingDuringWhichALayerChangedSomethingIsNotKept) {
  const struct {
    const char* pName;
    std::function<void()> change;
  } cases[] = {
      {"the dialog's colour", [&] { m_pDlg->GetStyle()->GetBgColorCtrl()->SetColor(RGB(0, 128, 0)); }},
      {"a layer's text colour", [&] { m_Layers[0]->GetStyle()->SetTextColor(RGB(255, 0, 255)); }},
      {"a layer's text", [&] { m_Layers[1]->SetText(u"Changed while drawn"); }},
      {"a kept item's alignment", [&] { m_Items[1]->SetAlign(WCEUI_ALIGN_RIGHT | WCEUI_ALIGN_BOTTOM); }},
      {"a kept item's source",
       [&] {
         RECT rc = {4, 2, 20, 14};
         m_Items[2]->SetSrcRect(&rc);
       }},
      {"a kept item's destination",
       [&] {
         RECT rc = {6, 4, 26, 20};
         m_Items[3]->SetDstRect(&rc);
       }},
      {"the dialog's colour, by another thread",
       [&] { std::thread([&] { m_pDlg->GetStyle()->GetBgColorCtrl()->SetColor(RGB(128, 0, 0)); }).join(); }},
  };
  for (const auto& c : cases) {
    m_pMark->m_onDraw = [&] {
      m_pMark->m_onDraw = nullptr;
      c.change();
    };
    m_pMark->InvalidateRect(NULL);
    PaintWhole();
    EXPECT_EQ(m_pMark->m_onDraw, nullptr) << c.pName;
    PaintWhole();
    ExpectFreshPicture(std::string("a drawing that changed ") + c.pName);
  }
  PaintWhole();
  const int nDraws = m_pDlg->m_nDraws;
  PaintWhole();
  EXPECT_EQ(m_pDlg->m_nDraws, nDraws);
}

// A picture's pixels are written through the pointer or the section that locking
// it hands out, until it is unlocked: what was written shows at the first paint
// of the whole window after the unlock, also when the window painted meanwhile.
TEST_F(KeptPicture, PixelsWrittenToALockedPictureShowOnceItIsUnlocked) {
  const struct {
    const char* pName;
    void (*write)(CWceUiGenericBitmap* p, void* pBits, HBITMAP hBitmap);
  } cases[] = {
      {"its pointer",
       [](CWceUiGenericBitmap* p, void* pBits, HBITMAP) {
         for (int i = 0; i < p->GetTotalSize() / 2; ++i) ((WORD*)pBits)[i] = (WORD)(0xF81F ^ i);
       }},
      {"a device context",
       [](CWceUiGenericBitmap*, void*, HBITMAP hBitmap) {
         HDC hDC = CreateCompatibleDC(NULL);
         HGDIOBJ hOld = SelectObject(hDC, hBitmap);
         PatBlt(hDC, 3, 3, 12, 12, WHITENESS);
         SelectObject(hDC, hOld);
         DeleteDC(hDC);
       }},
  };
  for (const auto& c : cases) {
    void* pBits = NULL;
    HBITMAP hBitmap = m_pMarkBitmap->GetHBitmap(&pBits);
    ASSERT_NE(hBitmap, nullptr);
    PaintWhole();
    PaintWhole();  // the picture is kept from here
    c.write(m_pMarkBitmap, pBits, hBitmap);
    EXPECT_TRUE(m_pMarkBitmap->Unlock());
    PaintWhole();
    ExpectFreshPicture(std::string("pixels written through ") + c.pName);
  }
}

// What a drawing reads of the layers, their styles and their items is no change:
// read while the tree is drawn, none of it moves the draw stamp (which would make
// every other window draw again); a setter called meanwhile still counts, and the
// same reads outside a drawing count as before (the records are handed out).
TEST_F(KeptPicture, ReadingWhatLayersDrawIsNoChange) {
  CWceUiLayer* pLayer = m_Layers[0];
  CWceUiStyle* pStyle = pLayer->GetStyle();
  CWceUiBgItem* pItem = m_Items[0];
  RECT rc;
  int n = 0;
  COLORREF cr = 0;
  struct Read {
    const char* pName;
    std::function<void()> run;
  };
  const std::vector<Read> reads = {
      {"window and client rectangles", [&] { pLayer->GetWindowRect(&rc), pLayer->GetClientRect(&rc); }},
      {"need-draw rectangle", [&] { pLayer->GetNeedDrawRect(&rc); }},
      {"visible, drawn, transparent",
       [&] { n = pLayer->IsLayerVisible() + pLayer->IsLayerNoDraw() + pLayer->IsLayerTransparent(); }},
      {"text set", [&] { pLayer->GetText(); }},
      {"no text", [&] { m_pDlg->GetText(); }},
      {"layer record", [&] { n = pLayer->GetData()->m_bReDraw; }},
      {"position and flags", [&] { n = pStyle->GetPosition(&rc) + pStyle->IsVisible() + pStyle->GetBgImagesSet(); }},
      {"text colour and font", [&] { cr = pStyle->GetTextColor(), pStyle->GetFontCtrl()->GetFont(); }},
      {"background colour", [&] { cr = pStyle->GetBgColorCtrl()->GetColor(); }},
      {"filters", [&] { n = pStyle->GetAlphaFilterCtrl()->GetFilter(&n) + pStyle->GetMixColorFilterCtrl()->GetFilter(&cr, &n); }},
      {"items", [&] { n = pStyle->GetBgItemCtrl()->GetCount() + (pItem->GetBitmap() != NULL) + pItem->GetZoom(); }},
      {"item rectangles and record", [&] { pItem->GetSrcRect(&rc), pItem->GetDstRect(&rc), n = pItem->GetData()->m_nAlign; }},
  };
  std::vector<std::string> moved;
  bool bSetterCounted = false;
  m_pDlg->m_onDraw = [&] {
    for (const Read& r : reads) {
      const DWORD dwStamp = WceUiGetDrawStamp();
      r.run();
      if (WceUiGetDrawStamp() != dwStamp) moved.push_back(r.pName);
    }
    const DWORD dwStamp = WceUiGetDrawStamp();
    pLayer->GetStyle()->GetDrawTextCtrl()->SetFormat(pLayer->GetStyle()->GetDrawTextCtrl()->GetFormat());
    bSetterCounted = WceUiGetDrawStamp() != dwStamp;
  };
  m_pDlg->InvalidateRect(NULL);
  PaintWhole();
  m_pDlg->m_onDraw = nullptr;
  EXPECT_TRUE(bSetterCounted);
  EXPECT_EQ(std::vector<std::string>(), moved);
  for (const Read& r : reads) {
    if (std::string(r.pName).find("record") == std::string::npos) continue;
    const DWORD dwStamp = WceUiGetDrawStamp();
    r.run();
    EXPECT_NE(WceUiGetDrawStamp(), dwStamp) << r.pName << " outside a drawing";
  }
  // The same text id set again is no change either; another one is.
  CWceUiLoadString text(u"kept_id");
  DWORD dwStamp = WceUiGetDrawStamp();
  text.SetTextResID(u"kept_id");
  EXPECT_EQ(WceUiGetDrawStamp(), dwStamp);
  text.SetTextResID(u"other_id");
  EXPECT_NE(WceUiGetDrawStamp(), dwStamp);
}

}  // namespace
