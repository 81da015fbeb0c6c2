/*
 * Counts down on a one-second timer and asks for a reset when the count runs out, unless a button
 * ends the wait first. The tip comes from the language texts and is checked before it serves as a
 * printf format, since a wrong conversion would read arguments that were never passed. Sleep,
 * shutdown, cancel and the timer all finish with EndDialog(0), even when the power request is
 * refused.
 */
#include "PowerdownDlg.h"
#include <mmsystem.h>
#include <pm.h>
#include "QZWriteLogFile.h"
#include "WceUiRealWnd.h"

namespace {

const DWORD kSleepCoverMs = 2000;
const DWORD kAfterWakeMs = 200;

// Whether pFormat is a format of exactly one int: "%%" any number of times
// and one conversion of flags, a width and d or i.
BOOL IsOneIntFormat(LPCWSTR pFormat) {
  int nConversions = 0;
  for (LPCWSTR p = pFormat; *p != 0; ++p) {
    if (*p != u'%') continue;
    ++p;
    if (*p == u'%') continue;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'0' || *p == u'#') ++p;
    // The width may have up to three digits, so "%999d" passes and "%1000d" does not.
    for (int nDigits = 0; *p >= u'0' && *p <= u'9'; ++p)
      if (++nDigits > 3) return FALSE;
    // A "%" at the very end leaves p on the terminator, which fails here, so the loop never steps
    // past the text. "%s", "%ld" and "%.2d" fail here too, while "%02d" passes.
    if (*p != u'd' && *p != u'i') return FALSE;
    ++nConversions;
  }
  return nConversions == 1;
}

}  // namespace

CPowerdownDlg::CPowerdownDlg() : m_nCountdown(POWERDOWN_COUNTDOWN) {}

CPowerdownDlg::~CPowerdownDlg() {}

void CPowerdownDlg::FormatTip(LPCWSTR pFormat, int nSeconds, LPWSTR pszOut, int nChars) {
  if (pszOut == NULL || nChars <= 0) return;
  pszOut[0] = 0;
  if (pFormat == NULL) return;
  if (IsOneIntFormat(pFormat)) {
    swprintf(pszOut, nChars, pFormat, nSeconds);
  } else {
    QzWriteLogW(3, u"CPowerdownDlg: the tip \"%s\" is no format of one number; shown as it is", pFormat);
    wcsncpy(pszOut, pFormat, nChars - 1);
  }
  // wcsncpy writes no terminator when the text fills its count, so the last place is always ended
  // here.
  pszOut[nChars - 1] = 0;
}

void CPowerdownDlg::ShowCountdown() {
  WCHAR szTip[POWERDOWN_TIP_CHARS];
  FormatTip(m_TipText.GetString(), m_nCountdown, szTip, POWERDOWN_TIP_CHARS);
  if (CWceUiLayer* pTime = GetChildByName(u"time")) pTime->SetText(szTip);
}

void CPowerdownDlg::OnInitDialog() {
  SetTimer(POWERDOWN_TIMER, 1000);
  CSetBaseDlg::OnInitDialog();
  m_TipText.SetTextResID(u"powerdown_tip");
  ShowCountdown();
  if (CWceUiRealWnd* pWnd = GetWindow())
    ::SetWindowPos(pWnd->GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CPowerdownDlg::RequestReset() {
  // The request returns its error; it does not set the thread's last error.
  if (DWORD dwError = SetSystemPowerState(NULL, POWER_STATE_RESET, POWER_FORCE))
    QzWriteLogW(3, u"CPowerdownDlg: the reset was refused, error %u", (unsigned)dwError);
}

void CPowerdownDlg::OnTimer(UINT nIDEvent) {
  if (nIDEvent == POWERDOWN_TIMER) {
    // The page opens showing 5, the next four ticks show 4 to 1, and the fifth reaches 0 and
    // resets.
    if (--m_nCountdown > 0) {
      ShowCountdown();
    } else {
      KillTimer(POWERDOWN_TIMER);
      RequestReset();
      EndDialog(0);
    }
  }
  CSetBaseDlg::OnTimer(nIDEvent);
}

LRESULT CPowerdownDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // The base would end the page on this message, so it must not see it.
  if (nMsg == g_nScanCodeMenuMsg) return 0;
  return CSetBaseDlg::OnMsg(nMsg, wParam, lParam);
}

void CPowerdownDlg::OnBtnClick(CWceUiLayer* pBtn) {
  // No branch calls the base, whose handler would end the page on "back".
  if (pBtn == NULL) return;
  if (pBtn->IsEqualName(u"sleep")) {
    GoToSleep();
  } else if (pBtn->IsEqualName(u"shutdown")) {
    RequestReset();
    EndDialog(0);
  } else if (pBtn->IsEqualName(u"cancel")) {
    PostMessageW(HWND_BROADCAST, WM_SET_POWERDOWN_CANCEL, 0, 0);
    EndDialog(0);
  }
}

void CPowerdownDlg::GoToSleep() {
  // The cover must be painted by UpdateWindow now, because the Sleep below blocks this thread and
  // no paint message would be handled meanwhile.
  if (CWceUiLayer* pBlock = GetChildByName(u"black_block")) pBlock->ShowLayer(TRUE, TRUE);
  InvalidateRect(NULL);
  if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->UpdateWindow();
  PostMessageW(HWND_BROADCAST, g_nPowerKeyExitMsg, POWERDOWN_KEY_EXIT_WPARAM, 0);
  // The broadcast is only posted, so this wait gives the other programs time to act on it before
  // the suspend.
  Sleep(kSleepCoverMs);
  // The request returns its error; it does not set the thread's last error.
  if (DWORD dwError = SetSystemPowerState(NULL, POWER_STATE_SUSPEND, POWER_FORCE))
    QzWriteLogW(3, u"CPowerdownDlg: the suspend was refused, error %u", (unsigned)dwError);
  Sleep(kAfterWakeMs);
  // A NULL name starts no sound; it stops a waveform sound that is still playing.
  PlaySoundW(NULL, NULL, SND_ASYNC);
  EndDialog(0);
}
