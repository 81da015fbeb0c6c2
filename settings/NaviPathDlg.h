// The navigation path page: which program the unit starts as its navigation
// program ("GpsPath", chosen from a file list of the unit's storage) and whether
// it starts it by itself ("GpsAutoRun"). Both are read when the page opens and
// written when it is left by "back" or the menu key.
#pragma once
#include <windows.h>
#include "SetBaseDlg.h"

class CNaviPathDlg : public CSetBaseDlg {
  WCEUI_DYNCREATE_BEGIN(CNaviPathDlg, CSetBaseDlg)

 public:
  CNaviPathDlg();
  virtual ~CNaviPathDlg();

  // "SCAN_CODE_MENU" saves, then ends the page.
  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnBtnClick(CWceUiLayer* pBtn) override;
  virtual void OnInitDialog() override;

  void ToggleAutoRun();
  // Opens the file list of programs (exe, com); a confirmed choice becomes the path.
  void ChoosePath();
  void SaveSettings();
  BOOL IsAutoRun() const { return m_bAutoRun; }

 private:
  void ShowAutoRun();

  CWceUiButton* m_pAutoRunBtn;
  CWceUiButton* m_pPathBtn;
  BOOL m_bAutoRun;
  // The flag's value as read at opening (0 when missing), stored again while the
  // flag is as it was.
  DWORD m_dwAutoRunRead;
  // "GpsPath" was read (or was missing) or a path was chosen: only then is it
  // written back, so a stored value this page cannot read is never overwritten.
  BOOL m_bPathKnown;
};
WCEUI_DYNCREATE_END(CNaviPathDlg)
