#include "SetMainWnd.h"
#include <cstdio>
#include "QZGVar.h"
#include "QZWriteLogFile.h"
#include "SetMessages.h"
#include "WceUiDlg.h"
#include "WceUiLayerCtrl.h"

namespace {

// No page could be made (a missing or damaged dataset): the program ends showing
// nothing, so it says why where a person looks first, the device's debug output and
// the program's error output, and points at the library's log, which has the details.
void ReportNoPage(LPCWSTR pszPageClass) {
  CQzGVar* pGVar = QzGetGVar();
  CQzWriteLogFile* pLog = pGVar != NULL ? pGVar->PeekWriteLogFile() : NULL;
  LPCWSTR pszLog = pLog != NULL && pLog->GetLogPath()[0] != 0 ? pLog->GetLogPath() : u"the UI log";
  WCHAR szLine[2 * MAX_PATH];
  _snwprintf(szLine, 2 * MAX_PATH - 1,
             u"vantor: the page %s could not be created (its dataset is missing or damaged); see %s", pszPageClass,
             pszLog);
  szLine[2 * MAX_PATH - 1] = 0;
  OutputDebugStringW(szLine);
  char szText[6 * MAX_PATH];
  if (WideCharToMultiByte(CP_UTF8, 0, szLine, -1, szText, sizeof(szText), NULL, NULL) > 0) {
    fputs(szText, stderr);
    fputc('\n', stderr);
  }
}

}  // namespace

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
    } else {
      ReportNoPage(m_strPageClass);
    }
  }
  EndDialog(0);
}
