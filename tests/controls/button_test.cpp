// The button's pen sequences: looks while pressed, clicks only for a release
// inside after a press inside, and no click after a lost capture.
#include "WceUiButton.h"
#include "WceUiStyle.h"
#include "host_fixture.h"

using namespace ctltest;

namespace {

// Each look has its own text colour, so the style in use can be told.
const COLORREF kNormal = RGB(0x10, 0, 0), kDown = RGB(0x20, 0, 0), kFocus = RGB(0x30, 0, 0),
               kChecked = RGB(0x40, 0, 0);

class ButtonTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    LoadStyles(
        u"<place><position rect=\"100 100 200 50\"/></place>"
        u"<n><text color=\"0x100000\"/></n><d><text color=\"0x200000\"/></d>"
        u"<f><text color=\"0x300000\"/></f><c><text color=\"0x400000\"/></c>");
  }
  CWceUiButton* Make(const std::u16string& attrs) {
    CWceUiLayer* p = AddXml(u"<x><b type=\"CWceUiButton\" name=\"btn\" common.style=\"place\" " + attrs + u"/></x>");
    EXPECT_TRUE(p && p->IsKindOf(u"CWceUiButton"));
    return static_cast<CWceUiButton*>(p);
  }
  COLORREF Look(CWceUiButton* p) { return p->GetStyle()->GetTextColor(); }
};

TEST_F(ButtonTest, PressMoveOutAndBackReleaseInsideClicksOnce) {
  CWceUiButton* p = Make(u"style=\"n\" down.style=\"d\" focus.style=\"f\"");
  EXPECT_EQ(Look(p), kNormal);
  Pen(WM_LBUTTONDOWN, 150, 120);
  EXPECT_EQ(p->GetState(), WCEUI_BTN_DOWN);
  EXPECT_EQ(Look(p), kDown);
  Pen(WM_MOUSEMOVE, 400, 400);  // the capture brings the move to the button
  EXPECT_EQ(p->GetState(), WCEUI_BTN_FOCUS);
  EXPECT_EQ(Look(p), kFocus);
  Pen(WM_MOUSEMOVE, 299, 149);  // right and bottom edges are outside, this is inside
  EXPECT_EQ(Look(p), kDown);
  Pen(WM_LBUTTONUP, 299, 149);
  EXPECT_EQ(Look(p), kNormal);
  EXPECT_EQ(p->GetState(), WCEUI_BTN_NORMAL);
  EXPECT_EQ(m_pDlg->m_Clicks, std::vector<std::u16string>{u"btn"});
  EXPECT_EQ(m_wnd.GetCaptureLayer(), nullptr);
}

TEST_F(ButtonTest, ReleaseOutsideOrOnTheEdgeDoesNotClick) {
  CWceUiButton* p = Make(u"style=\"n\" down.style=\"d\"");
  for (POINT pt : {POINT{400, 400}, POINT{300, 120}, POINT{150, 150}}) {
    Pen(WM_LBUTTONDOWN, 150, 120);
    Pen(WM_MOUSEMOVE, pt.x, pt.y);  // no focus style: the down look stays
    EXPECT_EQ(Look(p), kDown);
    Pen(WM_LBUTTONUP, pt.x, pt.y);
    EXPECT_EQ(Look(p), kNormal);
  }
  EXPECT_TRUE(m_pDlg->m_Clicks.empty());
}

TEST_F(ButtonTest, WithoutDownStyleKeepsItsLookAndStillClicks) {
  CWceUiButton* p = Make(u"style=\"n\"");
  Pen(WM_LBUTTONDOWN, 150, 120);
  EXPECT_EQ(Look(p), kNormal);
  Pen(WM_LBUTTONUP, 150, 120);
  EXPECT_EQ(m_pDlg->m_Clicks.size(), 1u);
}

TEST_F(ButtonTest, LostCaptureEndsThePressWithoutAClick) {
  CWceUiButton* p = Make(u"style=\"n\" down.style=\"d\"");
  // Another layer takes the capture.
  Pen(WM_LBUTTONDOWN, 150, 120);
  CWceUiLayer* pOther = AddXml(u"<x><o type=\"CWceUiLayer\" name=\"other\"/></x>");
  pOther->SetCapture();
  EXPECT_EQ(Look(p), kNormal);
  EXPECT_FALSE(p->IsPressed());
  EXPECT_EQ(m_wnd.GetCaptureLayer(), pOther);  // the button's release did not take it away
  pOther->ReleaseCapture();
  // The window cancels the capture (a transition that drops input).
  Pen(WM_LBUTTONDOWN, 150, 120);
  m_wnd.IgnoreMsgBeforeTime(0);
  Pump();
  EXPECT_EQ(Look(p), kNormal);
  Pen(WM_LBUTTONUP, 150, 120);  // a later release finds no press
  EXPECT_TRUE(m_pDlg->m_Clicks.empty());
}

TEST_F(ButtonTest, StyleNamesAreCutAndAppliedOnlyInTheirState) {
  CWceUiButton* p = Make(u"style=\"n\" down.style=\"d\"");
  std::u16string longName(70, u'x');
  p->SetFocusStyle(longName.c_str());
  EXPECT_EQ(std::u16string(p->GetFocusStyle()), std::u16string(63, u'x'));
  // A new normal style while pressed shows only at the release.
  Pen(WM_LBUTTONDOWN, 150, 120);
  p->SetNormalStyle(u"c");
  EXPECT_EQ(Look(p), kDown);
  Pen(WM_LBUTTONUP, 150, 120);
  EXPECT_EQ(Look(p), kChecked);
  p->SetNormalStyle(u"n");  // idle: at once
  EXPECT_EQ(Look(p), kNormal);
}

}  // namespace
