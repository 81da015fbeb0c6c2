// The native dialog window: modal and modeless runs, their ends, nested loops,
// WM_QUIT and the input-ignore filter in the modal loop.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <vector>
#include "QZIgnoreMsg.h"
#include "RealDlg.h"
#include "wnd_fixture.h"

using namespace wceui_test;

namespace {

const RECT kRect = {0, 0, 200, 100};
const UINT WM_TEST_STEP = WM_USER + 20;

// A dialog whose steps are given by the test: OnInitDialog runs onInit, each
// posted WM_TEST_STEP runs onStep, pen messages are counted.
class CTestDlg : public CRealDlg {
 public:
  std::function<void(CTestDlg&)> onInit;
  std::function<void(CTestDlg&)> onStep;
  int nInit = 0;
  int nDown = 0;
  int nUp = 0;
  int nRunWayInInit = 0;

  void OnInitDialog() override {
    ++nInit;
    nRunWayInInit = GetDlgRunWay();
    if (onInit) onInit(*this);
  }
  void OnLButtonDown(UINT, POINT) override { ++nDown; }
  void OnLButtonUp(UINT, POINT) override {
    ++nUp;
    EndDialog(nUp * 10);
  }
  LRESULT DefWindowProc(UINT nMsg, WPARAM w, LPARAM l) override {
    if (nMsg == WM_TEST_STEP && onStep) {
      onStep(*this);
      return 0;
    }
    return CRealDlg::DefWindowProc(nMsg, w, l);
  }
};

}  // namespace

TEST_F(WndTest, EndDialogInInitDialogSkipsTheLoop) {
  CTestDlg dlg;
  EXPECT_EQ(dlg.GetDlgRunWay(), DLG_RUN_NONE);
  HWND hSeen = NULL;
  dlg.onInit = [&](CTestDlg& d) {
    hSeen = d.m_hWnd;
    EXPECT_TRUE(d.EndDialog(5));
    EXPECT_FALSE(d.EndDialog(6));  // already ended: the first result stays
  };
  EXPECT_EQ(dlg.DoModal(WS_VISIBLE, &kRect, NULL), 5);
  EXPECT_EQ(dlg.nInit, 1);
  EXPECT_EQ(dlg.nRunWayInInit, DLG_RUN_IN_MODAL);
  EXPECT_FALSE(IsWindow(hSeen));
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(dlg.GetDlgRunWay(), DLG_RUN_NONE);
  // Not running: EndDialog is refused.
  EXPECT_FALSE(dlg.EndDialog(1));
}

TEST_F(WndTest, ModalRunDisablesAnEnabledParentOnly) {
  CRealWnd parent;
  RECT rcParent = {0, 0, 800, 480};
  ASSERT_TRUE(parent.Create(WS_VISIBLE, &rcParent, NULL));
  for (BOOL bEnabledBefore : {TRUE, FALSE}) {
    EnableWindow(parent.m_hWnd, bEnabledBefore);
    CTestDlg dlg;
    BOOL bEnabledDuring = TRUE;
    dlg.onInit = [&](CTestDlg& d) { d.PostMessage(WM_TEST_STEP); };
    dlg.onStep = [&](CTestDlg& d) {
      bEnabledDuring = IsWindowEnabled(parent.m_hWnd);
      d.EndDialog(3);
    };
    EXPECT_EQ(dlg.DoModal(WS_VISIBLE, &kRect, parent.m_hWnd), 3);
    EXPECT_FALSE(bEnabledDuring);
    EXPECT_EQ(!!IsWindowEnabled(parent.m_hWnd), !!bEnabledBefore);
  }
  parent.DestroyWindow();
}

TEST_F(WndTest, PenInputQueuedBeforeAMarkIsNotDispatched) {
  CTestDlg dlg;
  dlg.onInit = [&](CTestDlg& d) {
    // Queued now, then the window is marked: both are dropped by the loop.
    d.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    d.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    QzGetIgnoreMsg()->AddHwndTime(d.m_hWnd, GetTickCount());
    d.PostMessage(WM_TEST_STEP);
  };
  dlg.onStep = [&](CTestDlg& d) {
    Sleep(10);  // later input passes
    d.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    d.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  };
  EXPECT_EQ(dlg.DoModal(WS_VISIBLE, &kRect, NULL), 10);
  EXPECT_EQ(dlg.nDown, 1);
  EXPECT_EQ(dlg.nUp, 1);
  EXPECT_EQ(QzGetIgnoreMsg()->GetHwndCount(), 0);  // the newer message ended the mark
}

TEST_F(WndTest, NestedRunsEndInnermostFirst) {
  CTestDlg outer;
  CTestDlg inner;
  std::vector<int> order;
  outer.onInit = [&](CTestDlg& d) { d.PostMessage(WM_TEST_STEP); };
  outer.onStep = [&](CTestDlg& d) {
    inner.onInit = [&](CTestDlg& i) { i.PostMessage(WM_TEST_STEP); };
    inner.onStep = [&](CTestDlg& i) {
      d.EndDialog(1);  // the outer run ends only after the inner one returned
      i.EndDialog(2);
    };
    order.push_back(inner.DoModal(WS_VISIBLE, &kRect, d.m_hWnd));
    order.push_back(99);
  };
  order.push_back(outer.DoModal(WS_VISIBLE, &kRect, NULL));
  EXPECT_EQ(order, (std::vector<int>{2, 99, 1}));
}

TEST_F(WndTest, QuitEndsEveryModalLoopAndStaysForTheCaller) {
  CTestDlg outer;
  CTestDlg inner;
  int nInnerResult = 0;
  int nRunWayAfterInner = 0;
  outer.onInit = [&](CTestDlg& d) { d.PostMessage(WM_TEST_STEP); };
  outer.onStep = [&](CTestDlg& d) {
    inner.onInit = [&](CTestDlg& i) { i.PostMessage(WM_TEST_STEP); };
    inner.onStep = [&](CTestDlg&) { PostQuitMessage(4); };
    nInnerResult = inner.DoModal(WS_VISIBLE, &kRect, d.m_hWnd);
    nRunWayAfterInner = inner.GetDlgRunWay();
  };
  EXPECT_EQ(outer.DoModal(WS_VISIBLE, &kRect, NULL), -1);
  EXPECT_EQ(nInnerResult, -1);
  EXPECT_EQ(nRunWayAfterInner, DLG_RUN_NONE);
  EXPECT_EQ(outer.GetDlgRunWay(), DLG_RUN_NONE);
  // The quit request reaches the caller's own loop too.
  MSG msg;
  ASSERT_EQ(GetMessageW(&msg, NULL, 0, 0), 0);
  EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(WndTest, TheWindowsEndEndsItsModalRun) {
  // WM_CLOSE on a plain dialog destroys its window: nothing could end the run
  // any more, so the loop ends with the window.
  CTestDlg dlg;
  dlg.onInit = [](CTestDlg& d) { d.PostMessage(WM_CLOSE); };
  EXPECT_EQ(dlg.DoModal(WS_VISIBLE, &kRect, NULL), -1);
  EXPECT_EQ(dlg.GetDlgRunWay(), DLG_RUN_NONE);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  // The same object runs again.
  dlg.onInit = [](CTestDlg& d) { d.EndDialog(6); };
  EXPECT_EQ(dlg.DoModal(WS_VISIBLE, &kRect, NULL), 6);
}

TEST_F(WndTest, ModelessRunAndItsEnd) {
  CTestDlg dlg;
  ASSERT_TRUE(dlg.CreateModeless(WS_VISIBLE, &kRect, NULL));
  EXPECT_EQ(dlg.nInit, 1);
  EXPECT_EQ(dlg.GetDlgRunWay(), DLG_RUN_IN_MODELESS);
  EXPECT_FALSE(dlg.EndDialog(1));  // not modal
  HWND h = dlg.m_hWnd;
  EXPECT_TRUE(dlg.EndModeless());
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(dlg.GetDlgRunWay(), DLG_RUN_NONE);
  EXPECT_FALSE(dlg.EndModeless());
}

TEST_F(WndTest, FailedCreationReturnsMinusOneWithoutInitDialog) {
  LogCapture log;
  CTestDlg dlg;
  EXPECT_EQ(dlg.DoModal(WS_VISIBLE | WS_CHILD, &kRect, (HWND)0x7777), -1);
  EXPECT_EQ(dlg.nInit, 0);
  EXPECT_TRUE(log.Contains(u"error: call CRealWnd::Create failed, GetLastError is "));
}
