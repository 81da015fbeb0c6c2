#include "SetMainWnd.h"
#include "SetMessages.h"
#include "WceUiDlg.h"
#include "WceUiLayerCtrl.h"

CSetMainWnd::CSetMainWnd() {}

CSetMainWnd::~CSetMainWnd() {}

void CSetMainWnd::OnLButtonDown(UINT nFlags, POINT pt) { CWceUiRealWnd::OnLButtonDown(nFlags, pt); }

void CSetMainWnd::OnClose() { PostMessage(WM_SET_CLOSE_REQUEST, 0, 0); }

void CSetMainWnd::OnInitDialog() {
  SetWindowText(u"SETTING_PWB");
  if (!m_strPageClass.IsEmpty()) {
    CWceUiLayerCtrl* pCtrl = GetLayerCtrl();
    if (CWceUiDlg* pPage = pCtrl->CreateDlg(m_strPageClass)) {
      pPage->DoModal();
      pCtrl->DeleteLayer(pPage);
    }
  }
  EndDialog(0);
}
