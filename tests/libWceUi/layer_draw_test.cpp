// Layer drawing through the controller's draw pass: background colours, the
// coverage of layers below, image order and alignment, text, alpha and mix filters.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <vector>
#include "WceUi565Bitmap.h"
#include "WceUiBgItem.h"
#include "WceUiDlg.h"
#include "WceUiLayer.h"
#include "WceUiLayerCtrl.h"
#include "WceUiStyle.h"
#include "bitmap_test_util.h"

namespace {

const WORD kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF;

class LayerDraw : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Wnd.CreateDIB(kW, kH));
    m_pDlg = new CWceUiDlg;
    m_pDlg->SetLayerCtrl(&m_Ctrl);
    m_Ctrl.InitLayerInfo(m_pDlg, u"dlg");
    ASSERT_TRUE(m_Ctrl.RootLayer()->AppendChild(m_pDlg));
    Place(m_pDlg, 0, 0, kW, kH);
    m_pDlg->GetStyle()->GetBgColorCtrl()->SetColor(RGB(0, 0, 255));
  }
  void TearDown() override { m_Ctrl.DeleteLayer(m_pDlg); }

  CWceUiLayer* Add(int x, int y, int w, int h, CWceUiLayer* pParent = NULL) {
    CWceUiLayer* p = m_Ctrl.CreateLayer(pParent ? pParent : m_pDlg, u"CWceUiLayer", NULL);
    Place(p, x, y, w, h);
    return p;
  }
  static void Place(CWceUiLayer* p, int x, int y, int w, int h) {
    RECT rc = {x, y, x + w, y + h};
    p->SetLayerPosition(&rc, 0, FALSE);
  }
  // A background item of a w x h bitmap of one colour.
  static CWceUiBgItem Item(int w, int h, COLORREF cr, UINT nAlign = 0, BOOL bZoom = FALSE, int nCommon = 0) {
    CWceUi565Bitmap bmp;
    EXPECT_TRUE(bmp.CreateDIB(w, h));
    bmp.FillColor(cr, NULL);
    CWceUiBgItem item;
    item.SetBitmap(&bmp);
    item.SetAlign(nAlign);
    item.SetZoom(bZoom);
    item.SetCommonIndex(nCommon);
    return item;
  }
  // Fills the window with green (stale pixels), then draws it all.
  void DrawAll() {
    RECT all = {0, 0, kW, kH};
    m_Wnd.FillColor(RGB(0, 255, 0), &all);
    m_Ctrl.Draw(&m_Wnd, all);
  }
  WORD Px(int x, int y) { return bmptest::Px(m_Wnd, x, y); }
  bool NeedsDraw(CWceUiLayer* p) {
    for (CWceUiLayer* q = m_Ctrl.GetNeedDrawHead(); q; q = m_Ctrl.GetNeedDrawNext(q))
      if (q == p) return true;
    return false;
  }

  static const int kW = 64, kH = 48;
  CWceUi565Bitmap m_Wnd;
  CWceUiLayerCtrl m_Ctrl;
  CWceUiDlg* m_pDlg = NULL;
};

TEST_F(LayerDraw, OnlyLayersThatPaintEveryPixelHideWhatLiesBelow) {
  CWceUiLayer* pLabel = Add(0, 0, 16, 16);             // no background at all
  CWceUiLayer* pSmallImage = Add(16, 0, 16, 16);       // an opaque image smaller than the layer
  pSmallImage->GetStyle()->GetBgItemCtrl()->AddTail(Item(4, 4, RGB(255, 0, 0)));
  CWceUiLayer* pHidden = Add(36, 4, 8, 8);             // below an opaque layer
  pHidden->GetStyle()->GetBgColorCtrl()->SetColor(RGB(255, 255, 255));
  CWceUiLayer* pOpaque = Add(32, 0, 16, 16);
  pOpaque->GetStyle()->GetBgColorCtrl()->SetColor(RGB(255, 0, 0));
  CWceUiLayer* pZoomed = Add(48, 0, 16, 16);            // an opaque image stretched over the layer
  pZoomed->GetStyle()->GetBgItemCtrl()->AddTail(Item(4, 4, RGB(255, 0, 0), 0, TRUE));
  CWceUiLayer* pTransparent = Add(0, 16, 16, 16);
  pTransparent->GetStyle()->GetBgColorCtrl()->SetColor(RGB(255, 0, 0));
  pTransparent->GetStyle()->GetBgColorCtrl()->SetTransparent(TRUE);

  EXPECT_TRUE(pLabel->IsLayerTransparent());
  EXPECT_TRUE(pSmallImage->IsLayerTransparent());
  EXPECT_FALSE(pOpaque->IsLayerTransparent());
  EXPECT_FALSE(pZoomed->IsLayerTransparent());

  DrawAll();
  EXPECT_EQ(Px(8, 8), kBlue);    // the dialog below the label is repainted: no stale pixels
  EXPECT_EQ(Px(17, 1), kRed);    // the small image
  EXPECT_EQ(Px(24, 10), kBlue);  // and the dialog around it
  EXPECT_EQ(Px(40, 8), kRed);
  EXPECT_EQ(Px(63, 15), kRed);
  EXPECT_EQ(Px(4, 20), kBlue);   // a transparent background is not filled
  EXPECT_FALSE(NeedsDraw(pHidden));
  EXPECT_TRUE(NeedsDraw(pLabel));
  EXPECT_TRUE(NeedsDraw(m_pDlg));
  m_Ctrl.DeleteLayer(pLabel);  // a deleted layer leaves the need-draw list
  EXPECT_FALSE(NeedsDraw(pLabel));

  // A paint inside the opaque layer draws only it and what lies above it.
  RECT inner = {34, 2, 46, 14};
  m_Ctrl.Draw(&m_Wnd, inner);
  EXPECT_EQ(m_Ctrl.GetNeedDrawHead(), pOpaque);
  EXPECT_EQ(m_Ctrl.GetNeedDrawNext(pOpaque), nullptr);
}

TEST_F(LayerDraw, CommonItemsGoInByTheirIndexAndItemsAlign) {
  // Each item is smaller than the one drawn before it, all at the top-left
  // corner: every size shows its colour only when the order is X Y A Z B.
  CWceUiLayer* p = Add(0, 0, 20, 20);
  CWceUiBgItemCtrl* pOwn = p->GetStyle()->GetBgItemCtrl();
  pOwn->AddTail(Item(6, 6, RGB(0, 0, 255)));    // A
  pOwn->AddTail(Item(2, 2, RGB(0, 255, 0)));    // B
  CWceUiStyle* pCommon = p->GetCommonStyle();
  pCommon->SetBgImagesSet(TRUE);
  pCommon->GetBgItemCtrl()->AddTail(Item(10, 10, RGB(255, 0, 0), 0, FALSE, 0));       // X
  pCommon->GetBgItemCtrl()->AddTail(Item(8, 8, RGB(255, 255, 255), 0, FALSE, 1));     // Y
  pCommon->GetBgItemCtrl()->AddTail(Item(4, 4, RGB(255, 0, 255), 0, FALSE, -1));      // Z
  CWceUiLayer* pCorner = Add(30, 20, 20, 20);
  pCorner->GetStyle()->GetBgItemCtrl()->AddTail(Item(4, 4, RGB(255, 0, 0), DT_RIGHT | DT_BOTTOM));
  CWceUiLayer* pLast = Add(0, 30, 10, 10);
  pLast->GetStyle()->GetBgItemCtrl()->AddTail(Item(10, 10, RGB(255, 255, 255)));
  pLast->GetCommonStyle()->SetBgImagesSet(TRUE);
  pLast->GetCommonStyle()->GetBgItemCtrl()->AddTail(Item(10, 10, RGB(255, 0, 0), 0, FALSE, 5));
  // An image with per-pixel alpha is never stretched, zoom or not: it keeps its size
  // and its place by its alignment (here centred).
  CWceUiLayer* pAlpha = Add(52, 0, 12, 12);
  CWceUi565Bitmap alphaBmp;
  ASSERT_TRUE(alphaBmp.CreateDIB565(4, 4, bmptest::Rows565(4, 4, std::vector<WORD>(16, kRed)).data(),
                                    bmptest::RowsAlpha(4, 4, std::vector<BYTE>(16, 63)).data()));
  CWceUiBgItem alphaItem;
  alphaItem.SetBitmap(&alphaBmp);
  alphaItem.SetZoom(TRUE);
  alphaItem.SetAlign(DT_CENTER | DT_VCENTER);
  pAlpha->GetStyle()->GetBgItemCtrl()->AddTail(alphaItem);

  DrawAll();
  EXPECT_EQ(Px(9, 9), kRed);
  EXPECT_EQ(Px(7, 7), kWhite);
  EXPECT_EQ(Px(5, 5), kBlue);
  EXPECT_EQ(Px(3, 3), 0xF81F);
  EXPECT_EQ(Px(1, 1), kGreen);
  EXPECT_EQ(Px(12, 12), kBlue);  // nothing drawn outside the items
  EXPECT_EQ(Px(49, 39), kRed);
  EXPECT_EQ(Px(46, 36), kRed);
  EXPECT_EQ(Px(45, 39), kBlue);
  EXPECT_EQ(Px(30, 20), kBlue);
  EXPECT_EQ(Px(5, 35), kRed);    // a common index beyond the list draws last
  EXPECT_EQ(Px(56, 4), kRed);
  EXPECT_EQ(Px(59, 7), kRed);
  EXPECT_EQ(Px(55, 3), kBlue);
  EXPECT_EQ(Px(60, 8), kBlue);
}

TEST_F(LayerDraw, AlphaFilterBlendsAndLeavesNoStalePixelsAndMixColours) {
  CWceUiLayer* p = Add(0, 0, 16, 16);
  p->GetStyle()->GetBgColorCtrl()->SetColor(RGB(255, 0, 0));
  struct Case {
    int nOpacity;
    WORD wExpected;
  } cases[] = {{0, kBlue}, {255, kRed}};
  for (const Case& c : cases) {
    p->GetStyle()->GetAlphaFilterCtrl()->SetFilter(TRUE, c.nOpacity);
    DrawAll();
    EXPECT_EQ(Px(8, 8), c.wExpected) << c.nOpacity;
  }
  p->GetStyle()->GetAlphaFilterCtrl()->SetFilter(TRUE, 128);
  EXPECT_TRUE(p->HasAlphaFilter());
  EXPECT_TRUE(p->IsLayerTransparent());
  DrawAll();
  const WORD w = Px(8, 8);
  EXPECT_NEAR(w >> 11, 15, 1);
  EXPECT_NEAR(w & 0x1F, 15, 1);
  EXPECT_EQ(Px(20, 8), kBlue);
  // A paint of part of the layer blends that part once more over a fresh
  // background: the same half strength, not a blend of the earlier blend.
  RECT part = {4, 4, 8, 8};
  m_Ctrl.Draw(&m_Wnd, part);
  EXPECT_EQ(Px(5, 5), w);

  // The layer stops painting: the blend shows what lies below, not the last drawing.
  p->GetStyle()->GetBgColorCtrl()->SetHasBgColor(FALSE);
  DrawAll();
  EXPECT_EQ(Px(8, 8), kBlue);

  CWceUiLayer* pMix = Add(20, 0, 8, 8);
  pMix->GetStyle()->GetBgColorCtrl()->SetColor(RGB(255, 255, 255));
  pMix->GetStyle()->GetMixColorFilterCtrl()->SetFilter(TRUE, RGB(0, 0, 0), 128);
  DrawAll();
  const WORD m = Px(22, 2);
  EXPECT_NE(m, kWhite);
  EXPECT_NE(m, 0);
  EXPECT_EQ(Px(30, 2), kBlue);
}

TEST_F(LayerDraw, TextIsDrawnOnlyWhenThereIsText) {
  CWceUiLayer* p = Add(0, 0, 60, 24);
  p->GetStyle()->GetBgColorCtrl()->SetColor(RGB(255, 255, 255));
  p->GetStyle()->SetTextColor(RGB(0, 0, 0));
  auto darkPixels = [&]() {
    int n = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 60; ++x) n += Px(x, y) != kWhite;
    return n;
  };
  p->SetText(u"");
  DrawAll();
  EXPECT_EQ(darkPixels(), 0);
  p->SetText(u"Wm");
  DrawAll();
  EXPECT_GT(darkPixels(), 10);
  EXPECT_EQ(Px(61, 1), kBlue);  // the text stays inside the layer
}

// A text too long for its layer: on one line it ends in an ellipsis (the last
// ink is dots on the baseline, not a cut letter); in a wrapped format it goes on
// at the next lines.
TEST_F(LayerDraw, LongTextEndsInDotsOnOneLineAndWrapsOtherwise) {
  CWceUiLayer* p = Add(0, 0, kW, kH);
  p->GetStyle()->GetBgColorCtrl()->SetColor(RGB(255, 255, 255));
  p->GetStyle()->SetTextColor(RGB(0, 0, 0));
  p->SetText(u"Wm Wm Wm Wm Wm Wm");
  auto inked = [&](int x, int y) { return Px(x, y) != kWhite; };
  // The runs of rows with ink, one per line of text.
  auto lines = [&]() {
    int n = 0;
    bool bPrevious = false;
    for (int y = 0; y < kH; ++y) {
      bool bInk = false;
      for (int x = 0; x < kW && !bInk; ++x) bInk = inked(x, y);
      n += bInk && !bPrevious;
      bPrevious = bInk;
    }
    return n;
  };

  p->GetStyle()->GetDrawTextCtrl()->SetFormat(DT_SINGLELINE);
  DrawAll();
  EXPECT_EQ(lines(), 1);
  // The ink of the ten columns that end with the rightmost ink: its top and bottom rows.
  int nTop = kH, nBottom = -1, nColumns = 0;
  for (int x = kW - 1; x >= 0 && nColumns < 10; --x) {
    for (int y = 0; y < kH; ++y)
      if (inked(x, y)) nTop = std::min(nTop, y), nBottom = std::max(nBottom, y);
    if (nBottom >= 0) ++nColumns;
  }
  EXPECT_LE(nBottom - nTop, 2) << "the last columns reach from row " << nTop << " to " << nBottom;

  p->GetStyle()->GetDrawTextCtrl()->SetFormat(0);
  DrawAll();
  EXPECT_GE(lines(), 3);
}

}  // namespace
