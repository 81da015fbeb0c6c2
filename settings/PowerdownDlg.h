// The power-down page: what the unit shows when it is about to go off. A
// five-second countdown ends in a reset; "sleep" covers the screen, tells the
// other programs and suspends the unit (the page ends after waking);
// "shutdown" resets at once; "cancel" tells the other programs that the unit
// stays on. The page lies above all windows, ignores the menu key and "back",
// and plays no opening slide.
#pragma once
#include <windows.h>
#include "SetBaseDlg.h"
#include "WceUiLoadString.h"

// Power requests of the page (SetSystemPowerState with no state name).
#define POWERDOWN_COUNTDOWN 5
#define POWERDOWN_TIMER 1
// wParam of the "POWER_KEY_EXIT" broadcast before a suspend.
#define POWERDOWN_KEY_EXIT_WPARAM 95
// Characters of the countdown text, its terminator included.
#define POWERDOWN_TIP_CHARS 128

// Broadcast before the unit goes to sleep.
static const UINT g_nPowerKeyExitMsg = RegisterWindowMessageW(u"POWER_KEY_EXIT");

class CPowerdownDlg : public CSetBaseDlg {
  WCEUI_DYNCREATE_BEGIN(CPowerdownDlg, CSetBaseDlg)

 public:
  CPowerdownDlg();
  virtual ~CPowerdownDlg();

  virtual void OnTimer(UINT nIDEvent) override;
  // The menu key does nothing here; everything else goes to the base.
  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnBtnClick(CWceUiLayer* pBtn) override;
  virtual void OnInitDialog() override;

  void GoToSleep();
  int GetCountdown() const { return m_nCountdown; }

  // The tip for nSeconds: pFormat when it holds exactly one integer conversion
  // (besides "%%"), else pFormat itself, cut to nChars - 1 characters.
  static void FormatTip(LPCWSTR pFormat, int nSeconds, LPWSTR pszOut, int nChars);

 private:
  void ShowCountdown();
  // Asks the power manager for a reset; the page ends whatever it answers.
  void RequestReset();

  int m_nCountdown;
  CWceUiLoadString m_TipText;
};
WCEUI_DYNCREATE_END(CPowerdownDlg)
