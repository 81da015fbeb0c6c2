// The speed-camera page: whether the unit starts its speed-camera (radar warning)
// programs by itself ("AutoRunRadar"), and a button that starts them now.
#pragma once
#include <windows.h>
#include "SetBaseDlg.h"

// The unit's application folder, where the speed-camera programs live.
#define EDOG_APP_FOLDER u"\\Residentflash2\\app"
// How long the page waits after starting a program, so that it can come up.
#define EDOG_START_WAIT_MS 1500

// Starts the program pszPath with the command line pszCmdLine (may be NULL). The
// thread handle is closed at once; the process handle goes to *phProcess when given,
// else it is closed too. CreateProcessW's result.
BOOL RunProcess(LPCWSTR pszPath, LPWSTR pszCmdLine, HANDLE* phProcess);

class CEdogSetupDlg : public CSetBaseDlg {
  WCEUI_DYNCREATE_BEGIN(CEdogSetupDlg, CSetBaseDlg)

 public:
  CEdogSetupDlg();
  virtual ~CEdogSetupDlg();

  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnBtnClick(CWceUiLayer* pBtn) override;
  virtual void OnInitDialog() override;

  // Starts pszPath (below the application folder when bRelative); after a start,
  // waits EDOG_START_WAIT_MS when bWait and drops the input that came meanwhile.
  BOOL RunProgram(LPCWSTR pszPath, LPWSTR pszCmdLine, BOOL bRelative, BOOL bWait, HANDLE* phProcess);
  void StartRadarPrograms();
  void ToggleAutoRun();
  void SaveSettings();
  BOOL IsAutoRun() const { return m_bAutoRun; }

 private:
  void ShowAutoRun();

  CWceUiButton* m_pAutoRunBtn;
  BOOL m_bAutoRun;
  // The flag's value as read at opening (0 when missing), stored again while the
  // flag is as it was.
  DWORD m_dwAutoRunRead;
};
WCEUI_DYNCREATE_END(CEdogSetupDlg)
