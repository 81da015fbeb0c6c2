// dlgshow: the UI library on its own in a unit. It shows one dialog, "CTapDlg",
// from the pack "dlgshow.pack" beside the program: a square that counts the taps
// it takes (it turns red, the count below it changes, and each tap leaves a
// debug line), and a mark that ends the run. The program tests drive it with a
// script and read the journal and the screen.
#include <windows.h>
#include "WceUiCommon.h"
#include "WceUiDlg.h"
#include "WceUiLayer.h"
#include "WceUiLayerCtrl.h"
#include "WceUiLoadString.h"
#include "WceUiRealWnd.h"

// A layer that reports a pen lifted over it to its dialog, as a button does.
class CTapLayer : public CWceUiLayer {
  WCEUI_DYNCREATE_BEGIN(CTapLayer, CWceUiLayer)
 public:
  void OnLButtonDown(UINT nFlags, POINT pt) override {
    (void)nFlags, (void)pt;
    m_bPressed = TRUE;
    SetCapture();
  }
  void OnLButtonUp(UINT nFlags, POINT pt) override {
    (void)nFlags;
    if (!m_bPressed) return;
    m_bPressed = FALSE;
    ReleaseCapture();
    RECT rc;
    GetWindowRect(&rc);
    if (!PtInRect(&rc, pt)) return;
    if (CWceUiLayer* pNotify = GetNotifyLayer()) pNotify->OnBtnClick(this);
  }
  void OnCaptureChanged() override { m_bPressed = FALSE; }

 private:
  BOOL m_bPressed = FALSE;
};
WCEUI_DYNCREATE_END(CTapLayer)

class CTapDlg : public CWceUiDlg {
  WCEUI_DYNCREATE_BEGIN(CTapDlg, CWceUiDlg)
 public:
  void OnBtnClick(CWceUiLayer* pLayer) override {
    WCHAR szLine[64];
    if (pLayer->IsEqualName(u"pad")) {
      ++m_nTaps;
      pLayer->SetStyle(u"pad_tapped");
      CWceUiLoadString format(u"count_some");
      WCHAR szCount[64];
      wsprintfW(szCount, format.GetString(), m_nTaps);
      if (CWceUiLayer* pCount = GetChildByName(u"count")) pCount->SetText(szCount);
      wsprintfW(szLine, u"pad tapped %d", m_nTaps);
      OutputDebugStringW(szLine);
    } else if (pLayer->IsEqualName(u"done")) {
      wsprintfW(szLine, u"done after %d taps", m_nTaps);
      OutputDebugStringW(szLine);
      EndDialog(m_nTaps);
    }
  }

 private:
  int m_nTaps = 0;
};
WCEUI_DYNCREATE_END(CTapDlg)

// The native window: runs the dialog, then ends itself with the dialog's result.
class CDlgShowWnd : public CWceUiRealWnd {
 public:
  void OnInitDialog() override {
    CWceUiLayerCtrl* pCtrl = GetLayerCtrl();
    int nResult = -1;
    if (CWceUiDlg* pDlg = pCtrl->CreateDlg(u"CTapDlg")) {
      nResult = pDlg->DoModal();
      pCtrl->DeleteLayer(pDlg);
    }
    EndDialog(nResult);
  }
};

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR pCmdLine, int nCmdShow) {
  (void)hPrevInstance, (void)pCmdLine, (void)nCmdShow;
  if (!WceUiInit(hInstance, u"dlgshow.pack\\wnd", u"dlgshow.pack\\res", u"dlgshow.pack\\language\\english.ini",
                 FALSE))
    return 1;
  CDlgShowWnd wnd;
  RECT rc = {0, 0, WceUiGetScreenWidth(), WceUiGetScreenHeight()};
  // The run ends with the number of taps; -1 when the dialog could not be shown.
  int nTaps = wnd.DoModal(WS_POPUP | WS_VISIBLE, &rc, NULL);
  return nTaps < 0 ? 1 : 0;
}

int main(int argc, char** argv) { return WceWinMain(argc, argv, WinMain); }
