// The host window: pen routing and capture, keys, timers packed by layer id,
// registered-message fan-out, painting into the screen, the hue shift, and
// transitions played on the virtual clock.
#include <gtest/gtest.h>
#include <wcesim/screen.h>
#include <windows.h>
#include <string>
#include <vector>
#include "QZIgnoreMsg.h"
#include "WceUi565Bitmap.h"
#include "bitmap_test_util.h"
#include "WceUiDlg.h"
#include "WceUiGenericBitmap.h"
#include "WceUiLayer.h"
#include "WceUiLayerCtrl.h"
#include "WceUiRealWnd.h"
#include "WceUiWndAnimate.h"
#include "wnd_fixture.h"

using namespace wceui_test;

namespace {

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}
void Note(const std::string& s) { Events().push_back(s); }

// A layer that fills its rectangle with its colour and notes what reaches it.
class CTestLayer : public CWceUiLayer {
  WCEUI_DYNCREATE_BEGIN(CTestLayer, CWceUiLayer)
 public:
  COLORREF m_cr = RGB(255, 0, 0);
  bool m_bReleaseOnCaptureLost = false;  // as buttons and scroll layers do
  std::function<LRESULT(CTestLayer&)> onMsg;

  std::string Tag() const {
    std::string s;
    for (LPCWSTR p = GetName(); *p; ++p) s += (char)*p;
    return s;
  }
  void OnDraw(CWceUiGenericBitmap* pWndBitmap, RECT rcDraw) override { pWndBitmap->FillColor(m_cr, &rcDraw); }
  void OnLButtonDown(UINT, POINT pt) override { Note(Tag() + ".down " + std::to_string(pt.x)); }
  void OnLButtonUp(UINT, POINT) override { Note(Tag() + ".up"); }
  void OnMouseMove(UINT, POINT) override { Note(Tag() + ".move"); }
  void OnLButtonDblClk(UINT, POINT) override { Note(Tag() + ".dbl"); }
  void OnTimer(UINT nIDEvent) override { Note(Tag() + ".timer " + std::to_string(nIDEvent)); }
  void OnCaptureChanged() override {
    Note(Tag() + ".lost");
    if (m_bReleaseOnCaptureLost) ReleaseCapture();
  }
  LRESULT OnMsg(UINT, WPARAM, LPARAM) override {
    Note(Tag() + ".msg");
    return onMsg ? onMsg(*this) : (LRESULT)GetID();
  }
};

class CTestHostDlg : public CWceUiDlg {
  WCEUI_DYNCREATE_BEGIN(CTestHostDlg, CWceUiDlg)
 public:
  void OnLButtonDownBlank(UINT, POINT) override { Note("dlg.blank"); }
  void OnKeyDown(UINT nChar, UINT, UINT) override { Note("dlg.key " + std::to_string(nChar)); }
};

// An animation that copies the to-picture on its last frame and notes the
// virtual time of every frame.
class CTestAnim : public CWceUiWndAnimate {
  WCEUI_DYNCREATE_BEGIN(CTestAnim, CWceUiWndAnimate)
 public:
  DWORD m_dwFrameTime = 20;
  std::vector<std::pair<int, DWORD>> m_Frames;
  int m_nEnds = 0;
  BOOL Play(CWceUiGenericBitmap* pMixed, CWceUiGenericBitmap*, CWceUiGenericBitmap* pTo, int nFrame,
            LPDWORD lpTime) override {
    m_Frames.push_back({nFrame, GetTickCount()});
    if (nFrame + 1 == GetFrameCount()) pMixed->BitBlt(0, 0, pTo->GetWidth(), pTo->GetHeight(), pTo, 0, 0, SRCCOPY);
    *lpTime = m_dwFrameTime;
    return TRUE;
  }
  void OnPlayEnd() override { ++m_nEnds; }
};

}  // namespace

WCEUI_DYNCREATE_END(CTestLayer)
WCEUI_DYNCREATE_END(CTestHostDlg)
WCEUI_DYNCREATE_END(CTestAnim)

namespace {

WORD ScreenPx(int x, int y) {
  const wcesim::Framebuffer& fb = wcesim::Screen();
  return *(const WORD*)(fb.pixels + (size_t)y * fb.stride + (size_t)x * 2);
}

const WORD kRed565 = 0xF800;
const RECT kMoved = {300, 200, 400, 300};
const WORD kBlue565 = 0x001F;

class HostTest : public WndTest {
 protected:
  CWceUiRealWnd m_wnd;
  CTestHostDlg* m_pDlg = nullptr;
  HWND m_hWnd = nullptr;

  void SetUp() override {
    WndTest::SetUp();
    Events().clear();
    RECT rc = {0, 0, 800, 480};
    ASSERT_TRUE(m_wnd.CreateModeless(WS_VISIBLE, &rc, NULL));
    m_hWnd = m_wnd.m_hWnd;
    m_pDlg = new CTestHostDlg;
    m_pDlg->SetLayerCtrl(Ctrl());
    Ctrl()->InitLayerInfo(m_pDlg, u"dlg");
    ASSERT_TRUE(m_pDlg->RunModeless());
  }
  void TearDown() override {
    // The window's end ends and deletes the modeless dialog with its layers.
    if (IsWindow(m_hWnd)) m_wnd.EndModeless();
    EXPECT_EQ(Ctrl()->RootLayer()->GetChildCount(), 0);
    WndTest::TearDown();
  }
  CWceUiLayerCtrl* Ctrl() { return m_wnd.GetLayerCtrl(); }
  CTestLayer* Add(LPCWSTR pName, RECT rc, COLORREF cr = RGB(255, 0, 0)) {
    CTestLayer* p = (CTestLayer*)Ctrl()->CreateLayer(m_pDlg, u"CTestLayer", pName);
    EXPECT_NE(p, nullptr);
    p->SetLayerPosition(&rc, 0, FALSE);
    p->m_cr = cr;
    return p;
  }
  LRESULT Pen(UINT nMsg, int x, int y) { return SendMessageW(m_hWnd, nMsg, 0, MAKELPARAM(x, y)); }
  // Dispatches what is queued, dropping what the input-ignore filter names.
  void PumpFiltered() {
    MSG msg;
    for (int i = 0; i < 100 && PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE); ++i) {
      if (WceUiIsIgnoreMsg(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
};

}  // namespace

TEST_F(HostTest, PenGoesToTheTopmostLayerUnderItAndKeysToTheTopDialog) {
  Add(u"a", {10, 10, 110, 110});
  Add(u"b", {50, 50, 150, 150});
  Pen(WM_LBUTTONDOWN, 60, 60);
  Pen(WM_LBUTTONDOWN, 20, 20);
  Pen(WM_LBUTTONUP, 149, 149);
  Pen(WM_LBUTTONUP, 150, 150);  // right and bottom edges are outside
  Pen(WM_MOUSEMOVE, 500, 400);
  Pen(WM_LBUTTONDOWN, 500, 400);
  Pen(WM_LBUTTONDBLCLK, 100, 100);
  SendMessageW(m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"b.down 60", "a.down 20", "b.up", "dlg.blank", "b.dbl", "dlg.key 13"}));
}

TEST_F(HostTest, CaptureHolderGetsThePenEverywhereUntilTheWindowLosesIt) {
  CTestLayer* pA = Add(u"a", {10, 10, 110, 110});
  Add(u"b", {200, 200, 300, 300});
  EXPECT_EQ(pA->SetCapture(), nullptr);
  EXPECT_EQ(GetCapture(), m_hWnd);
  Pen(WM_MOUSEMOVE, 250, 250);
  Pen(WM_LBUTTONUP, 700, 400);
  EXPECT_EQ(Events(), (std::vector<std::string>{"a.move", "a.up"}));
  // While its dialog is disabled (as under a modal dialog opened meanwhile) the holder
  // hears no more of the pen, and no other layer does: the lift is no click on a page
  // below the dialog on top.
  m_pDlg->EnableLayer(FALSE, FALSE);
  EXPECT_EQ(m_wnd.GetCaptureLayer(), pA);
  Pen(WM_LBUTTONUP, 20, 20);
  Pen(WM_LBUTTONUP, 250, 250);
  EXPECT_EQ(Events().size(), 2u);
  m_pDlg->EnableLayer(TRUE, FALSE);

  // Another window takes the system capture: the holder hears of it and lets go.
  Events().clear();
  CRealWnd other;
  RECT rc = {0, 0, 10, 10};
  ASSERT_TRUE(other.Create(WS_VISIBLE, &rc, NULL));
  SetCapture(other.m_hWnd);
  EXPECT_EQ(Events(), (std::vector<std::string>{"a.lost"}));
  EXPECT_EQ(m_wnd.GetCaptureLayer(), nullptr);
  Pen(WM_LBUTTONDOWN, 250, 250);
  EXPECT_EQ(Events().back(), "b.down 250");
  ReleaseCapture();
  other.DestroyWindow();
}

// A capture holder that is disabled gets no pen input, not even inside it: disabled
// itself it gives the capture back at once; disabled through its parent it keeps the
// capture but hears the pen again only once enabled.
TEST_F(HostTest, ADisabledCaptureHolderGetsNoPenInput) {
  CTestLayer* pA = Add(u"a", {10, 10, 110, 110});
  pA->SetCapture();
  pA->EnableLayer(FALSE, FALSE);
  EXPECT_EQ(m_wnd.GetCaptureLayer(), nullptr);
  EXPECT_NE(GetCapture(), m_hWnd);
  Pen(WM_MOUSEMOVE, 20, 20);
  Pen(WM_LBUTTONDOWN, 20, 20);
  EXPECT_EQ(Events(), (std::vector<std::string>{"dlg.blank"}));

  Events().clear();
  CTestLayer* pBox = Add(u"box", {200, 200, 300, 300});
  CTestLayer* pIn = (CTestLayer*)Ctrl()->CreateLayer(pBox, u"CTestLayer", u"in");
  RECT rcIn = {210, 210, 250, 250};
  pIn->SetLayerPosition(&rcIn, 0, FALSE);
  pIn->SetCapture();
  pBox->EnableLayer(FALSE, FALSE);
  EXPECT_EQ(m_wnd.GetCaptureLayer(), pIn);
  Pen(WM_MOUSEMOVE, 220, 220);
  Pen(WM_LBUTTONUP, 220, 220);
  EXPECT_TRUE(Events().empty());
  pBox->EnableLayer(TRUE, FALSE);
  Pen(WM_LBUTTONUP, 700, 400);
  EXPECT_EQ(Events(), (std::vector<std::string>{"in.up"}));
  pIn->ReleaseCapture();
}

TEST_F(HostTest, NewCaptureHolderKeepsTheCaptureWhenTheOldOneReleases) {
  CTestLayer* pA = Add(u"a", {10, 10, 110, 110});
  CTestLayer* pB = Add(u"b", {200, 200, 300, 300});
  pA->m_bReleaseOnCaptureLost = true;
  pB->m_bReleaseOnCaptureLost = true;
  pA->SetCapture();
  // Taking it again: no notice, so the holder does not release itself.
  EXPECT_EQ(pA->SetCapture(), pA);
  EXPECT_EQ(m_wnd.GetCaptureLayer(), pA);
  // Handing it over: the old holder's ReleaseCapture must not undo it.
  EXPECT_EQ(pB->SetCapture(), pA);
  EXPECT_EQ(m_wnd.GetCaptureLayer(), pB);
  EXPECT_EQ(GetCapture(), m_hWnd);
  Pen(WM_LBUTTONUP, 20, 20);
  EXPECT_EQ(Events(), (std::vector<std::string>{"a.lost", "b.up"}));
  pB->ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(m_wnd.GetCaptureLayer(), nullptr);
}

TEST_F(HostTest, TheWindowsEndTakesTheCaptureFromItsHolder) {
  // A second open dialog: the window's end leaves both dialogs and their layers alone.
  CTestHostDlg* pOther = new CTestHostDlg;
  pOther->SetLayerCtrl(Ctrl());
  Ctrl()->InitLayerInfo(pOther, u"other");
  ASSERT_TRUE(Ctrl()->RootLayer()->AppendChild(pOther));
  CTestLayer* pA = (CTestLayer*)Ctrl()->CreateLayer(pOther, u"CTestLayer", u"a");
  ASSERT_NE(pA, nullptr);
  RECT rcA = {10, 10, 110, 110};
  pA->SetLayerPosition(&rcA, 0, FALSE);
  pA->SetCapture();
  {
    LogCapture log;
    ASSERT_TRUE(m_wnd.DestroyWindow());
    EXPECT_TRUE(log.Contains(u"the WceUiDlgLayer was not closed normally"));
  }
  EXPECT_EQ(Events(), (std::vector<std::string>{"a.lost"}));
  EXPECT_EQ(m_wnd.GetCaptureLayer(), nullptr);

  // A new run of the window hears the pen again.
  RECT rc = {0, 0, 800, 480};
  ASSERT_TRUE(m_wnd.CreateModeless(WS_VISIBLE, &rc, NULL));
  m_hWnd = m_wnd.m_hWnd;
  Pen(WM_LBUTTONDOWN, 20, 20);
  EXPECT_EQ(Events().back(), "a.down 20");
  Ctrl()->RootLayer()->RemoveTail();
  Ctrl()->DeleteLayer(pOther);
}

TEST_F(HostTest, IgnoreBeforeTimeDropsQueuedPenInputAndCancelsTheCapture) {
  CTestLayer* pA = Add(u"a", {10, 10, 110, 110});
  pA->m_bReleaseOnCaptureLost = true;
  pA->SetCapture();  // a pressed button
  PostMessageW(m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  m_wnd.IgnoreMsgBeforeTime(0);
  PumpFiltered();
  EXPECT_EQ(Events(), (std::vector<std::string>{"a.lost"}));  // released without a click
  EXPECT_EQ(m_wnd.GetCaptureLayer(), nullptr);
  EXPECT_NE(GetCapture(), m_hWnd);
  // Input after the mark passes and ends it.
  Sleep(5);
  PostMessageW(m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
  PumpFiltered();
  EXPECT_EQ(Events().back(), "a.down 20");
  EXPECT_EQ(QzGetIgnoreMsg()->GetHwndCount(), 0);

  // Marks go with their window; a window that is gone leaves none.
  m_wnd.IgnoreMsgBeforeTime(0);
  EXPECT_EQ(QzGetIgnoreMsg()->GetHwndCount(), 1);
  m_wnd.EndModeless();
  EXPECT_EQ(QzGetIgnoreMsg()->GetHwndCount(), 0);
  LogCapture log;
  m_wnd.IgnoreMsgBeforeTime(0);
  EXPECT_TRUE(log.Contains(u"CWceUiRealWnd::IgnoreMsgBeforeTime,check(::IsWindow(m_hWnd))fail"));
  EXPECT_EQ(QzGetIgnoreMsg()->GetHwndCount(), 0);
}

TEST_F(HostTest, TimersArePackedWithTheLayerId) {
  CTestLayer* pA = Add(u"a", {10, 10, 110, 110});
  UINT nId = pA->GetID();
  SendMessageW(m_hWnd, WM_TIMER, (5u << 16) | nId, 0);
  SendMessageW(m_hWnd, WM_TIMER, 5u << 16, 0);          // layer id 0: ignored
  SendMessageW(m_hWnd, WM_TIMER, (5u << 16) | 0x7FFF, 0);  // unknown layer: ignored
  EXPECT_EQ(Events(), (std::vector<std::string>{"a.timer 5"}));
  // A real timer of the layer comes back to it on the virtual clock.
  Events().clear();
  pA->SetTimer(9, 250);
  DWORD dwStart = GetTickCount();
  PumpUntil([] { return !Events().empty(); });
  EXPECT_EQ(Events(), (std::vector<std::string>{"a.timer 9"}));
  EXPECT_GE(GetTickCount() - dwStart, 250u);
  pA->KillTimer(9);
}

TEST_F(HostTest, RegisteredMessagesReachEverySubscriberInOrder) {
  UINT nMsg = RegisterWindowMessageW(u"WND_HOST_TEST_MSG");
  EXPECT_EQ(SendMessageW(m_hWnd, nMsg, 0, 0), 0);  // nobody subscribed: the system's default
  CTestLayer* pA = Add(u"a", {10, 10, 20, 20});
  CTestLayer* pB = Add(u"b", {10, 10, 20, 20});
  pA->RegisterMsg(nMsg);
  pB->RegisterMsg(nMsg);
  EXPECT_EQ(SendMessageW(m_hWnd, nMsg, 0, 0), (LRESULT)pB->GetID());
  EXPECT_EQ(Events(), (std::vector<std::string>{"a.msg", "b.msg"}));

  // The first subscriber deletes the second while the message is delivered,
  // and unregisters itself: the second is skipped, nothing dangles.
  Events().clear();
  pA->onMsg = [&](CTestLayer& self) {
    Ctrl()->DeleteLayer(pB);
    self.UnRegisterMsg(nMsg);
    return (LRESULT)77;
  };
  EXPECT_EQ(SendMessageW(m_hWnd, nMsg, 0, 0), 77);
  EXPECT_EQ(Events(), (std::vector<std::string>{"a.msg"}));
  Events().clear();
  EXPECT_EQ(SendMessageW(m_hWnd, nMsg, 0, 0), 0);
  EXPECT_TRUE(Events().empty());

  LogCapture log;
  m_wnd.UnRegisterMsg(nMsg, pA);
  EXPECT_TRUE(log.Contains(u"CWceUiRealWnd::UnRegisterMsg failed, nMsg "));
}

TEST_F(HostTest, PaintDrawsTheTreeOnTheScreenWithTheHueShiftOnACopy) {
  Add(u"a", {10, 10, 110, 110}, RGB(255, 0, 0));
  Add(u"b", {60, 60, 160, 160}, RGB(0, 0, 255));
  m_wnd.InvalidateRect(NULL, TRUE);
  m_wnd.UpdateWindow();
  EXPECT_EQ(ScreenPx(20, 20), kRed565);
  EXPECT_EQ(ScreenPx(100, 100), kBlue565);

  m_wnd.SetOffsetHue(200);  // out of range: no shift
  m_wnd.UpdateWindow();
  EXPECT_EQ(ScreenPx(20, 20), kRed565);
  m_wnd.SetOffsetHue(120);
  m_wnd.UpdateWindow();
  EXPECT_NE(ScreenPx(20, 20), kRed565);
  CWceUiGenericBitmap* pLast = m_wnd.GetLastWndBmp();  // the window bitmap keeps its colours
  ASSERT_NE(pLast, nullptr);
  CWceUiGenericBitmap* pCur = m_wnd.GetCurWndBmp();
  ASSERT_NE(pCur, nullptr);
  EXPECT_EQ(pLast->GetWidth(), 800);
  delete pLast;
  delete pCur;
  m_wnd.SetOffsetHue(0);

  // WM_CLOSE keeps the window; a smaller window rebuilds the bitmap at the next paint.
  SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(IsWindow(m_hWnd));
  m_wnd.MoveWindow(0, 0, 400, 240, TRUE);
  m_wnd.UpdateWindow();
  pLast = m_wnd.GetLastWndBmp();
  ASSERT_NE(pLast, nullptr);
  EXPECT_EQ(pLast->GetWidth(), 400);
  EXPECT_EQ(pLast->GetHeight(), 240);
  delete pLast;
}

// A part of the window bitmap owed as a green square (200..300 each way) that
// goes on the screen from elsewhere, as a scrolling list's kept rows do.
class CGreenDebt : public CWceUiWndBmpDebt {
 public:
  const RECT m_rc = {200, 200, 300, 300};
  int m_nBeforeDraw = 0;
  void BeforeDraw(CWceUiGenericBitmap*, const RECT&) override { ++m_nBeforeDraw; }
  void Pay(CWceUiGenericBitmap* pWndBmp) override { pWndBmp->FillColor(RGB(0, 255, 0), &m_rc); }
  void PutOnDc(HDC hDC, const RECT& rcPaint, RECT* prcPut) override {
    if (!IntersectRect(prcPut, &m_rc, &rcPaint)) return;
    HBRUSH hBrush = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(hDC, prcPut, hBrush);
    DeleteObject(hBrush);
  }
};
const WORD kGreen565 = 0x07E0;

// A window of a subclass that looks at its bitmap before the screen does.
class CLookingWnd : public CWceUiRealWnd {
 public:
  std::vector<WORD> m_Seen;  // the pixel at (250, 250) at each look
  void OnDrawWndBmp(CWceUiGenericBitmap* pWndBmp) override {
    m_Seen.push_back(bmptest::Px(*static_cast<CWceUi565Bitmap*>(pWndBmp), 250, 250));
  }
};

// A window of a subclass that leaves OnDrawWndBmp alone (as vantor's main window).
class CPlainSubWnd : public CWceUiRealWnd {};

// The owed pixels reach the screen from where they are kept and the window
// bitmap when someone looks at it; a window whose subclass looks at its
// bitmap in OnDrawWndBmp, or whose screen is hue-shifted, owes nothing.
TEST_F(HostTest, AnOwedPartOfTheWindowBitmapIsPaidBeforeAnyoneLooksAtIt) {
  Add(u"a", {0, 0, 800, 480}, RGB(255, 0, 0));
  m_wnd.InvalidateRect(NULL, TRUE);
  m_wnd.UpdateWindow();
  CGreenDebt debt, other;
  ASSERT_TRUE(m_wnd.CanOweWndBmp());
  ASSERT_TRUE(m_wnd.OweWndBmp(&debt));
  EXPECT_FALSE(m_wnd.OweWndBmp(&other));  // one debt at a time
  RECT rc = {0, 0, 400, 400};
  m_wnd.InvalidateRect(&rc, FALSE);
  m_wnd.UpdateWindow();
  EXPECT_EQ(debt.m_nBeforeDraw, 1);
  EXPECT_EQ(ScreenPx(250, 250), kGreen565);  // put from where it is kept
  EXPECT_EQ(ScreenPx(150, 150), kRed565);
  EXPECT_TRUE(m_wnd.IsWndBmpOwedBy(&debt));
  CWceUiGenericBitmap* pLast = m_wnd.GetLastWndBmp();
  ASSERT_NE(pLast, nullptr);
  EXPECT_EQ(bmptest::Px(*static_cast<CWceUi565Bitmap*>(pLast), 250, 250), kGreen565);  // paid
  EXPECT_EQ(bmptest::Px(*static_cast<CWceUi565Bitmap*>(pLast), 150, 150), kRed565);
  delete pLast;
  EXPECT_FALSE(m_wnd.IsWndBmpOwedBy(&debt));

  // A hue shift reads the window bitmap: the debt is paid before it.
  ASSERT_TRUE(m_wnd.OweWndBmp(&debt));
  m_wnd.SetOffsetHue(120);
  EXPECT_FALSE(m_wnd.CanOweWndBmp());
  m_wnd.UpdateWindow();
  EXPECT_FALSE(m_wnd.IsWndBmpOwedBy(&debt));
  m_wnd.SetOffsetHue(0);
  m_wnd.UpdateWindow();
  EXPECT_TRUE(m_wnd.CanOweWndBmp());

  // A subclass's OnDrawWndBmp sees the paid pixels; a subclass without one may
  // owe once its first paint has shown that it has none.
  RECT rcWnd = {0, 0, 800, 480};
  CPlainSubWnd plain;
  EXPECT_FALSE(plain.CanOweWndBmp());
  ASSERT_TRUE(plain.CreateModeless(WS_VISIBLE, &rcWnd, NULL));
  plain.InvalidateRect(NULL, FALSE);
  plain.UpdateWindow();
  EXPECT_TRUE(plain.CanOweWndBmp());
  plain.EndModeless();
  CLookingWnd looking;
  EXPECT_FALSE(looking.CanOweWndBmp());
  ASSERT_TRUE(looking.CreateModeless(WS_VISIBLE, &rcWnd, NULL));
  looking.InvalidateRect(NULL, FALSE);
  looking.UpdateWindow();
  ASSERT_TRUE(looking.OweWndBmp(&debt));
  looking.InvalidateRect(&rc, FALSE);
  looking.UpdateWindow();
  ASSERT_EQ(looking.m_Seen.size(), 2u);
  EXPECT_EQ(looking.m_Seen[0], 0);  // an empty tree leaves the new bitmap black
  EXPECT_EQ(looking.m_Seen[1], kGreen565);
  EXPECT_FALSE(looking.IsWndBmpOwedBy(&debt));
  looking.EndModeless();
}

TEST_F(HostTest, TransitionPlaysFramesOnTheVirtualClockAndDropsQueuedTaps) {
  CTestLayer* pA = Add(u"a", {10, 10, 110, 110}, RGB(255, 0, 0));
  m_wnd.InvalidateRect(NULL, TRUE);
  m_wnd.UpdateWindow();
  ASSERT_TRUE(m_wnd.Apply(NULL));
  pA->m_cr = RGB(0, 0, 255);  // the new tree

  CTestAnim first, second;
  first.SetFrameCount(12);
  first.m_dwFrameTime = 30;
  second.SetFrameCount(15);
  second.m_dwFrameTime = 10;
  CWceUiWndAnimate* anims[] = {&first, &second};
  PostMessageW(m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));  // a tap made before the end
  DWORD dwStart = GetTickCount();
  ASSERT_TRUE(m_wnd.Play(anims, 2, TRUE));
  ASSERT_EQ(first.m_Frames.size(), 12u);
  ASSERT_EQ(second.m_Frames.size(), 15u);
  // Frames 0-11 are paced by the first animation, 12-14 by the second.
  EXPECT_EQ(first.m_Frames[0].second, dwStart);
  EXPECT_EQ(first.m_Frames[11].second - first.m_Frames[0].second, 11u * 30u);
  EXPECT_EQ(second.m_Frames[14].second - second.m_Frames[12].second, 2u * 10u);
  EXPECT_EQ(GetTickCount() - dwStart, 12u * 30u + 3u * 10u);
  EXPECT_EQ(first.m_nEnds, 1);
  EXPECT_EQ(ScreenPx(20, 20), kBlue565);  // the last frame is the new tree
  PumpFiltered();
  EXPECT_TRUE(Events().empty());  // the tap was dropped

  // The starting picture is consumed: a second Play fails.
  LogCapture log;
  EXPECT_FALSE(m_wnd.Play(anims, 2, FALSE));
  EXPECT_TRUE(log.Contains(u"CWceUiRealWnd::Play failed, please make sure the previous Apply return TRUE"));

  // Only disabled animations: success without painting, input still dropped.
  ASSERT_TRUE(m_wnd.Apply(NULL));
  first.SetEnabled(FALSE);
  second.SetEnabled(FALSE);
  first.m_Frames.clear();
  Sleep(5);
  PostMessageW(m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
  EXPECT_TRUE(m_wnd.Play(anims, 2, TRUE));
  EXPECT_TRUE(first.m_Frames.empty());
  PumpFiltered();
  EXPECT_TRUE(Events().empty());
}

// A transition reuses the window bitmap for the picture it ends on: that picture is
// still the tree drawn on black, as a new picture is, whatever the window showed before.
TEST_F(HostTest, TransitionEndsOnTheTreeDrawnOnBlack) {
  CTestLayer* pA = Add(u"a", {10, 10, 110, 110}, RGB(255, 0, 0));
  m_wnd.InvalidateRect(NULL, TRUE);
  m_wnd.UpdateWindow();
  ASSERT_EQ(ScreenPx(20, 20), kRed565);
  ASSERT_TRUE(m_wnd.Apply(NULL));
  pA->SetLayerPosition(&kMoved, 0, FALSE);  // (20, 20) is left to what lies below

  CTestAnim anim;
  anim.SetFrameCount(1);
  CWceUiWndAnimate* anims[] = {&anim};
  ASSERT_TRUE(m_wnd.Play(anims, 1, FALSE));
  CWceUiGenericBitmap* pCur = m_wnd.GetCurWndBmp();
  ASSERT_NE(pCur, nullptr);
  void* pBits = NULL;
  ASSERT_NE(pCur->GetHBitmap(&pBits), nullptr);
  int nDiffer = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 800; ++x)
      nDiffer += ScreenPx(x, y) != ((const WORD*)pBits)[(size_t)(479 - y) * 800 + x];
  pCur->Unlock();
  delete pCur;
  EXPECT_EQ(nDiffer, 0);
  EXPECT_NE(ScreenPx(20, 20), kRed565);
  EXPECT_EQ(ScreenPx(kMoved.left + 5, kMoved.top + 5), kRed565);
}

TEST_F(HostTest, ApplyRefusesPicturesOfAnotherDepthOrSize) {
  LogCapture log;
  CWceUiGenericBitmap* p32 = WceUiCreateBitmapObject(32);
  ASSERT_TRUE(p32->CreateDIB(800, 480));
  EXPECT_FALSE(m_wnd.Apply(p32));
  EXPECT_TRUE(log.Contains(u"CWceUiRealWnd::Apply, the pFromBitmap's BitsPixel is not match screen's BitsPixel"));
  CWceUiGenericBitmap* pNarrow = WceUiCreateBitmapObject(16);
  ASSERT_TRUE(pNarrow->CreateDIB(799, 480));
  EXPECT_FALSE(m_wnd.Apply(pNarrow));
  EXPECT_TRUE(log.Contains(u"the size of pFromBitmap does not match the window rect size"));
  CWceUiGenericBitmap* pGood = WceUiCreateBitmapObject(16);
  ASSERT_TRUE(pGood->CreateDIB(800, 480));
  EXPECT_TRUE(m_wnd.Apply(pGood));
  delete p32;
  delete pNarrow;
  delete pGood;
}

TEST_F(HostTest, DestroyingTheWindowEndsTheModelessDialog) {
  Add(u"a", {10, 10, 110, 110});
  LogCapture log;
  m_wnd.EndModeless();
  EXPECT_EQ(Ctrl()->RootLayer()->GetChildCount(), 0);
  EXPECT_FALSE(log.Contains(u"was not closed normally"));
}
