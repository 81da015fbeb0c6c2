#include "EdogSetupDlg.h"
#include "ShellExValues.h"
#include "WceUiRealWnd.h"

namespace {

const WCHAR kAutoRunValue[] = u"AutoRunRadar";

// The programs the start button launches, in order.
const WCHAR kRadarProgram[] = u"Radar.exe";
const WCHAR kVkmProgram[] = u"VKM\\VKM.exe";
// Where older units keep the VKM program. The folder name is spelt as those units
// spell it, and the path is not below the application folder.
const WCHAR kVkmFallback[] = u"ResidetFlash\\APP\\VKM\\VKM.EXE";

}  // namespace

BOOL RunProcess(LPCWSTR pszPath, LPWSTR pszCmdLine, HANDLE* phProcess) {
  PROCESS_INFORMATION pi;
  memset(&pi, 0, sizeof(pi));
  BOOL bStarted = CreateProcessW(pszPath, pszCmdLine, NULL, NULL, FALSE, 0, NULL, NULL, NULL, &pi);
  if (bStarted) {
    CloseHandle(pi.hThread);
    if (phProcess != NULL)
      *phProcess = pi.hProcess;
    else
      CloseHandle(pi.hProcess);
  }
  return bStarted;
}

// ---------------------------------------------------------------------------

CEdogSetupDlg::CEdogSetupDlg() : m_pAutoRunBtn(NULL), m_bAutoRun(FALSE), m_dwAutoRunRead(0) {}

CEdogSetupDlg::~CEdogSetupDlg() {}

void CEdogSetupDlg::OnInitDialog() {
  CSetBaseDlg::OnInitDialog();
  m_pAutoRunBtn = static_cast<CWceUiButton*>(FindChild(u"auto_run_btn", WCEUI_CLASS_NAME(CWceUiButton)));
  DWORD dwAutoRun = 0;
  if (ReadShellExDword(kAutoRunValue, &dwAutoRun) != SHELLEX_NO_KEY) {
    m_dwAutoRunRead = dwAutoRun;
    m_bAutoRun = dwAutoRun != 0;
    ShowAutoRun();
  }
  PlaySlideAnimate(FALSE);
}

void CEdogSetupDlg::ShowAutoRun() {
  if (m_pAutoRunBtn) m_pAutoRunBtn->SetNormalStyle(m_bAutoRun ? u"auto_run_btn_check" : u"auto_run_btn_normal");
}

void CEdogSetupDlg::ToggleAutoRun() {
  m_bAutoRun = !m_bAutoRun;
  ShowAutoRun();
}

void CEdogSetupDlg::SaveSettings() { WriteShellExDword(kAutoRunValue, ShellExFlagValue(m_bAutoRun, m_dwAutoRunRead)); }

BOOL CEdogSetupDlg::RunProgram(LPCWSTR pszPath, LPWSTR pszCmdLine, BOOL bRelative, BOOL bWait, HANDLE* phProcess) {
  WCHAR szPath[MAX_PATH];
  if (bRelative) {
    // A path that does not fit is not started in part.
    int n = _snwprintf(szPath, MAX_PATH, u"%s\\%s", EDOG_APP_FOLDER, pszPath);
    if (n < 0 || n >= MAX_PATH) return FALSE;
  } else {
    if (wcslen(pszPath) >= MAX_PATH) return FALSE;
    wcscpy(szPath, pszPath);
  }
  if (!RunProcess(szPath, pszCmdLine, phProcess)) return FALSE;
  if (bWait) Sleep(EDOG_START_WAIT_MS);
  // Taps made while the program came up must not reach the page.
  if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->IgnoreMsgBeforeTime(0);
  return TRUE;
}

void CEdogSetupDlg::StartRadarPrograms() {
  WCHAR szNoArgs[1] = {0};
  RunProgram(kRadarProgram, szNoArgs, TRUE, TRUE, NULL);
  if (!RunProgram(kVkmProgram, szNoArgs, TRUE, TRUE, NULL)) RunProgram(kVkmFallback, szNoArgs, FALSE, TRUE, NULL);
}

LRESULT CEdogSetupDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) { return CSetBaseDlg::OnMsg(nMsg, wParam, lParam); }

void CEdogSetupDlg::OnBtnClick(CWceUiLayer* pBtn) {
  if (pBtn != NULL) {
    if (pBtn->IsEqualName(u"auto_run_btn"))
      ToggleAutoRun();
    else if (pBtn->IsEqualName(u"path_btn"))
      StartRadarPrograms();
    else if (pBtn->IsEqualName(u"back"))
      SaveSettings();
  }
  CSetBaseDlg::OnBtnClick(pBtn);
}
