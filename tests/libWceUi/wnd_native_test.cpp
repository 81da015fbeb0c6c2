// Native windows: creation and the handle map, the message table, the wrappers,
// the window text and centring.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "RealGenericWnd.h"
#include "RealWnd.h"
#include "wnd_fixture.h"

using namespace wceui_test;

namespace {

// Drives native windows with real messages and calls, then checks what their handlers, the handle
// map and the log show. CRecordWnd overrides handlers of CRealWnd and appends a Call for each pen,
// key, capture, timer or close event, so a test sends messages synchronously and reads the calls
// back in order. Bound asks the map of the shared helper which object a handle belongs to. The
// last test expects that map to be empty, so no window may still be bound when it runs.
struct Call {
  std::string what;
  UINT a = 0, b = 0, c = 0;
  POINT pt = {};
  HWND hwnd = NULL;
};

// Records events instead of acting on them. Pen events put their flags in a and the position in
// pt, key events fill a, b and c with the key, repeat count and flags, and whatever an event does
// not use stays zero.
class CRecordWnd : public CRealWnd {
 public:
  std::vector<Call> calls;
  // Copied from m_hWnd inside OnCreate, which shows that the object has its handle before Create
  // returns.
  HWND hWndSeenInCreate = NULL;
  HWND hWndSeenInDestroy = NULL;
  bool bKeepOnClose = false;
  // Counts the WM_SETTEXT messages that get as far as DefWindowProc, so a text that was not set
  // again can be told from one that was.
  int nSetText = 0;

  void Add(const char* what, UINT a = 0, UINT b = 0, UINT c = 0, POINT pt = {}, HWND hwnd = NULL) {
    Call call;
    call.what = what;
    call.a = a;
    call.b = b;
    call.c = c;
    call.pt = pt;
    call.hwnd = hwnd;
    calls.push_back(call);
  }
  void OnLButtonDown(UINT n, POINT pt) override { Add("down", n, 0, 0, pt); }
  void OnLButtonUp(UINT n, POINT pt) override { Add("up", n, 0, 0, pt); }
  void OnMouseMove(UINT n, POINT pt) override { Add("move", n, 0, 0, pt); }
  void OnLButtonDblClk(UINT n, POINT pt) override { Add("dbl", n, 0, 0, pt); }
  void OnKeyDown(UINT ch, UINT rep, UINT fl) override { Add("keydown", ch, rep, fl); }
  void OnKeyUp(UINT ch, UINT rep, UINT fl) override { Add("keyup", ch, rep, fl); }
  void OnCaptureChanged(HWND h) override { Add("capture", 0, 0, 0, {}, h); }
  void OnTimer(UINT id) override { Add("timer", id); }
  void OnClose() override {
    Add("close");
    // The base handler is what destroys the window; leaving it out keeps the window alive.
    if (!bKeepOnClose) CRealWnd::OnClose();
  }
  LRESULT OnCreate(LPCREATESTRUCT) override {
    hWndSeenInCreate = m_hWnd;
    return 0;
  }
  void OnDestroy() override { hWndSeenInDestroy = m_hWnd; }
  LRESULT DefWindowProc(UINT nMsg, WPARAM w, LPARAM l) override {
    if (nMsg == WM_SETTEXT) ++nSetText;
    // An arbitrary result that a test can recognise, to show that the value returned here gets
    // back to the sender.
    if (nMsg == WM_USER + 5) return 55;
    return CRealWnd::DefWindowProc(nMsg, w, l);
  }
};

CRealWnd* Bound(HWND hWnd) {
  CRealWnd* pWnd = NULL;
  return QzGetWndHelper()->GetWndMap().Lookup(hWnd, pWnd) ? pWnd : NULL;
}

const RECT kRect = {100, 50, 300, 150};

}  // namespace

TEST_F(WndTest, CreateBindsTheHandleUntilDestroy) {
  CRecordWnd wnd;
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_TRUE(wnd.IsInvalidateEnabled());
  ASSERT_TRUE(wnd.Create(WS_VISIBLE, &kRect, NULL));
  // Kept aside because m_hWnd is cleared with the window, and the checks after DestroyWindow need
  // the old handle.
  HWND hWnd = wnd.m_hWnd;
  ASSERT_TRUE(IsWindow(hWnd));
  EXPECT_EQ(wnd.hWndSeenInCreate, hWnd);
  EXPECT_EQ(Bound(hWnd), &wnd);
  EXPECT_TRUE(QzGetWndHelper()->IsClassRegistered());
  WCHAR szClass[32] = {};
  GetClassNameW(hWnd, szClass, 32);
  EXPECT_EQ(std::u16string(szClass), u"WceUiWnd");
  RECT rc;
  ASSERT_TRUE(wnd.GetWindowRect(&rc));
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(rc.bottom, 150);

  // A second window for an object that has one is refused; the first stays bound.
  {
    LogCapture log;
    EXPECT_FALSE(wnd.Create(WS_VISIBLE, &kRect, NULL));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(log.Contains(u"CreateWindow failed, the object already has the window"));
    EXPECT_EQ(wnd.m_hWnd, hWnd);
    EXPECT_EQ(Bound(hWnd), &wnd);
  }

  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_FALSE(IsWindow(hWnd));
  EXPECT_EQ(wnd.hWndSeenInDestroy, hWnd);  // OnDestroy still sees the handle
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(Bound(hWnd), nullptr);
  ASSERT_TRUE(wnd.Create(WS_VISIBLE, &kRect, NULL));  // a new window once the old one is gone
  EXPECT_TRUE(wnd.DestroyWindow());
}

TEST_F(WndTest, MessagesReachTheirHandlers) {
  CRecordWnd wnd;
  ASSERT_TRUE(wnd.Create(WS_VISIBLE, &kRect, NULL));
  HWND h = wnd.m_hWnd;
  // Pen points are two signed 16-bit halves.
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((WORD)-5, (WORD)-10));
  SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(7, 9));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(30000, 2));
  SendMessageW(h, WM_LBUTTONDBLCLK, 0, MAKELPARAM(1, 1));
  // The low half of the parameter is the repeat count, 3, and the high half the flags, 0x1C; the
  // handler gets them apart.
  SendMessageW(h, WM_KEYDOWN, VK_RETURN, MAKELPARAM(3, 0x1C));
  SendMessageW(h, WM_KEYUP, 'A', MAKELPARAM(1, 0xC01E));
  // The id is wider than 16 bits, so a handler that was given only the low half would see 7.
  SendMessageW(h, WM_TIMER, 0x50007, 0);
  // This message ends in OnCaptureChanged too, with a NULL window, which is why calls[7] is a
  // capture event.
  SendMessageW(h, WCEUI_WM_CANCEL_CAPTURE, 0, 0);
  SendMessageW(h, WM_CAPTURECHANGED, 0, (LPARAM)h);
  // Nine messages were sent, one call for each; an exact count also shows that creating the window
  // recorded nothing.
  ASSERT_EQ(wnd.calls.size(), 9u);
  EXPECT_EQ(wnd.calls[0].what, "down");
  EXPECT_EQ(wnd.calls[0].a, (UINT)MK_LBUTTON);
  EXPECT_EQ(wnd.calls[0].pt.x, -5);
  EXPECT_EQ(wnd.calls[0].pt.y, -10);
  EXPECT_EQ(wnd.calls[1].pt.x, 7);
  EXPECT_EQ(wnd.calls[2].what, "up");
  EXPECT_EQ(wnd.calls[2].pt.x, 30000);
  EXPECT_EQ(wnd.calls[3].what, "dbl");
  EXPECT_EQ(wnd.calls[4].what, "keydown");
  EXPECT_EQ(wnd.calls[4].a, (UINT)VK_RETURN);
  EXPECT_EQ(wnd.calls[4].b, 3u);
  EXPECT_EQ(wnd.calls[4].c, 0x1Cu);
  EXPECT_EQ(wnd.calls[5].what, "keyup");
  EXPECT_EQ(wnd.calls[5].c, 0xC01Eu);
  EXPECT_EQ(wnd.calls[6].what, "timer");
  EXPECT_EQ(wnd.calls[6].a, 0x50007u);
  EXPECT_EQ(wnd.calls[7].what, "capture");
  EXPECT_EQ(wnd.calls[7].hwnd, nullptr);
  EXPECT_EQ(wnd.calls[8].hwnd, h);
  // The background is never erased by the system; other messages reach DefWindowProc.
  EXPECT_EQ(SendMessageW(h, WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(SendMessageW(h, WM_USER + 5, 0, 0), 55);
}

TEST_F(WndTest, CloseDestroysUnlessTheHandlerKeepsTheWindow) {
  CRecordWnd plain;
  ASSERT_TRUE(plain.Create(WS_VISIBLE, &kRect, NULL));
  HWND h = plain.m_hWnd;
  SendMessageW(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(plain.m_hWnd, nullptr);

  CRecordWnd keeper;
  keeper.bKeepOnClose = true;
  ASSERT_TRUE(keeper.Create(WS_VISIBLE, &kRect, NULL));
  SendMessageW(keeper.m_hWnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(keeper.m_hWnd));
  keeper.DestroyWindow();
}

TEST_F(WndTest, DeletingAnObjectWithALiveWindowDestroysIt) {
  LogCapture log;
  CRealWnd* pWnd = new CRealWnd;
  ASSERT_TRUE(pWnd->Create(WS_VISIBLE, &kRect, NULL));
  // Copied before the delete, as the object cannot be asked afterwards.
  HWND h = pWnd->m_hWnd;
  delete pWnd;
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(Bound(h), nullptr);
  EXPECT_TRUE(log.Contains(u"warning: call destroy window in destruct"));
}

TEST_F(WndTest, WrappersOnADeadHandleLogAndFail) {
  LogCapture log;
  // Create is not called, so there is no window and the wrappers stop at their IsWindow check.
  CRealGenericWnd* pWnd = new CRealWnd;
  EXPECT_FALSE(pWnd->UpdateWindow());
  EXPECT_EQ(pWnd->GetParent(), nullptr);
  RECT rc;
  EXPECT_FALSE(pWnd->GetClientRect(&rc));
  EXPECT_TRUE(log.Contains(u"CRealGenericWnd::UpdateWindow,check(::IsWindow(m_hWnd))fail"));
  EXPECT_TRUE(log.Contains(u"CRealGenericWnd::GetClientRect,check(::IsWindow(m_hWnd))fail"));
  delete pWnd;
}

TEST_F(WndTest, InvalidateWhileDisabledInvalidatesNothing) {
  CRecordWnd wnd;
  ASSERT_TRUE(wnd.Create(WS_VISIBLE, &kRect, NULL));
  // Paints what creation left pending. Without this the update region would not be empty, and the
  // checks below could not tell whether InvalidateRect added to it.
  wnd.UpdateWindow();
  RECT rcUpdate;
  EXPECT_FALSE(GetUpdateRect(wnd.m_hWnd, &rcUpdate, FALSE));
  wnd.EnableInvalidate(FALSE);
  // The call reports success although it marks nothing, so callers cannot learn from the result
  // that invalidation is off.
  EXPECT_TRUE(wnd.InvalidateRect(NULL, TRUE));
  EXPECT_FALSE(GetUpdateRect(wnd.m_hWnd, &rcUpdate, FALSE));
  wnd.EnableInvalidate(TRUE);
  EXPECT_TRUE(wnd.InvalidateRect(NULL, TRUE));
  EXPECT_TRUE(GetUpdateRect(wnd.m_hWnd, &rcUpdate, FALSE));
  wnd.DestroyWindow();
}

// Every window of the library is asked to paint again, whole (after a change that
// all of them show, such as the language).
TEST_F(WndTest, InvalidateAllWindowsAsksEveryWindowToPaintWhole) {
  CRecordWnd a, b;
  // Another size than kRect, so each window has to be compared with its own client area.
  const RECT rcB = {400, 200, 450, 260};
  ASSERT_TRUE(a.Create(WS_VISIBLE, &kRect, NULL));
  ASSERT_TRUE(b.Create(WS_VISIBLE, &rcB, NULL));
  // Empties both update regions first, so that what is found later comes from
  // WceUiInvalidateAllWnd.
  a.UpdateWindow();
  b.UpdateWindow();
  WceUiInvalidateAllWnd();
  for (CRecordWnd* p : {&a, &b}) {
    RECT rcUpdate, rcClient;
    ASSERT_TRUE(GetUpdateRect(p->m_hWnd, &rcUpdate, FALSE));
    ::GetClientRect(p->m_hWnd, &rcClient);
    EXPECT_TRUE(EqualRect(&rcUpdate, &rcClient));
    p->DestroyWindow();
  }
}

TEST_F(WndTest, WindowTextIsSetOnlyWhenItChanges) {
  CRecordWnd wnd;
  ASSERT_TRUE(wnd.Create(WS_VISIBLE, &kRect, NULL));
  wnd.SetWindowText(u"SETTING");
  wnd.SetWindowText(u"SETTING");
  EXPECT_EQ(wnd.nSetText, 1);
  wnd.SetWindowText(u"setting");  // compared with case
  EXPECT_EQ(wnd.nSetText, 2);
  // 256 characters are never read back whole, so such a text is set every time.
  std::u16string longText(256, u'x');
  wnd.SetWindowText(longText.c_str());
  wnd.SetWindowText(longText.c_str());
  EXPECT_EQ(wnd.nSetText, 4);
  WceUiSetWindowText(NULL, u"x");  // refused with a check line
  wnd.DestroyWindow();
}

TEST_F(WndTest, CenterWindowOnTheScreenAndOnTheParent) {
  CRealWnd top;
  RECT rcTop = {0, 0, 200, 100};
  ASSERT_TRUE(top.Create(WS_VISIBLE, &rcTop, NULL));
  ASSERT_TRUE(top.CenterWindow());
  RECT rc;
  top.GetWindowRect(&rc);
  // The simulated screen is 800 by 480, which puts the 200 by 100 window at 300, 190.
  EXPECT_EQ(rc.left, (800 - 200) / 2);
  EXPECT_EQ(rc.top, (480 - 100) / 2);
  EXPECT_EQ(rc.right - rc.left, 200);

  // A child is centred in its parent's client area and kept inside it.
  CRealWnd parent;
  RECT rcParent = {100, 100, 500, 300};
  ASSERT_TRUE(parent.Create(WS_VISIBLE, &rcParent, NULL));
  CRealWnd child;
  RECT rcChild = {0, 0, 100, 40};
  ASSERT_TRUE(child.Create(WS_VISIBLE | WS_CHILD, &rcChild, parent.m_hWnd));
  ASSERT_TRUE(child.CenterWindow());
  child.GetWindowRect(&rc);
  // GetWindowRect gives screen coordinates, so the parent's origin of 100 is added to the offset
  // in its client area: (400 - 100) / 2 is 150 across and (200 - 40) / 2 is 80 down.
  EXPECT_EQ(rc.left, 100 + 150);
  EXPECT_EQ(rc.top, 100 + 80);

  // Centred on a window at the screen's edge, it stays on the screen.
  CRealWnd corner;
  RECT rcCorner = {700, 400, 800, 480};
  ASSERT_TRUE(corner.Create(WS_VISIBLE, &rcCorner, NULL));
  ASSERT_TRUE(top.CenterWindow(corner.m_hWnd));
  top.GetWindowRect(&rc);
  // The middle of the corner window is 750, 440, which would give a rectangle from 650, 390 to
  // 850, 490. It is pushed back by 50 and 10 to end at the screen's edges, 800 and 480.
  EXPECT_EQ(rc.left, 600);
  EXPECT_EQ(rc.top, 380);
  // The child goes first, because destroying the parent would destroy the child's window with it.
  child.DestroyWindow();
  parent.DestroyWindow();
  corner.DestroyWindow();
  top.DestroyWindow();
}

TEST_F(WndTest, CreationRefusedInWmCreateLeavesNothingBound) {
  // A window of the class made without an object (no creation parameter) is refused.
  CJvWndHelper* pHelper = QzGetWndHelper();
  // CreateWindowExW is called directly here, so the class has to be registered first; otherwise
  // the call would fail for that reason and not reach the refusal under test.
  pHelper->RegisterClassOnce();
  HWND h = CreateWindowExW(0, pHelper->GetWndClassName(), u"", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
  EXPECT_EQ(h, nullptr);
  EXPECT_TRUE(pHelper->GetWndMap().IsEmpty());

  // An object whose OnCreate refuses the window is left unbound.
  class CRefuseWnd : public CRealWnd {
    // By the rules of WM_CREATE, -1 makes the system destroy the window and the creation call
    // return NULL.
    LRESULT OnCreate(LPCREATESTRUCT) override { return -1; }
  } refuse;
  LogCapture log;
  EXPECT_FALSE(refuse.Create(WS_VISIBLE, &kRect, NULL));
  EXPECT_EQ(refuse.m_hWnd, nullptr);
  // The handle was already bound when OnCreate ran, so the failed creation has to take it out of
  // the map again; an entry left behind would point to an object without a window.
  EXPECT_TRUE(pHelper->GetWndMap().IsEmpty());
  EXPECT_TRUE(log.Contains(u"error: CreateWindow failed, GetLastError is "));
}
