// The backlight page: the brightness of the screen's backlight with a slider
// (straight to the driver "BKL1:" while it moves) and the time after which the
// backlight switches off on battery, chosen in a single-choice list, stored in
// the backlight registry key and announced to the driver by a named event.
#pragma once
#include <windows.h>
#include "SetBaseDlg.h"
#include "SetRegistry.h"

#define IOCTL_BKL_SET_LEVEL 0x220008  // input: DWORD level
#define IOCTL_BKL_GET_LEVEL 0x22000C  // output: DWORD level
#define BKL_LEVEL_MAX 64
#define BKL_AUTOOFF_COUNT 6

// The level to the driver; FALSE when it cannot be opened or refuses.
BOOL SetBacklightLevel(DWORD dwLevel);
// The driver's level, 0 when it cannot be asked.
DWORD GetBacklightLevel();
// Stores auto-off choice nIndex (0: never, 10, 30, 60, 120, 180 s) and sets
// "BackLightChangeEvent"; FALSE for a bad index or a missing key.
BOOL SetBacklightAutoOff(DWORD nIndex);
// The choice the registry holds, 0..5.
DWORD GetBacklightAutoOff();

class CBacklightDlg : public CSetBaseDlg {
  WCEUI_DYNCREATE_BEGIN(CBacklightDlg, CSetBaseDlg)

 public:
  CBacklightDlg();
  virtual ~CBacklightDlg();

  // A change of the own slider sets the level; every slider change ends here.
  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnBtnClick(CWceUiLayer* pBtn) override;
  virtual void OnInitDialog() override;

  // The text of auto-off choice nIndex in a buffer shared by every call
  // (empty for a bad index); the next call overwrites it.
  static LPCWSTR GetAutoOffText(DWORD nIndex);
  void ChooseAutoOff();

 private:
  CWceUiSlider* m_pBacklightSlider;
  CWceUiButton* m_pAutoOffBtn;
};
WCEUI_DYNCREATE_END(CBacklightDlg)
