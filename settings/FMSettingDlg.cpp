/*
 * Drives the FM device and the page that controls it. The free functions open the device for one
 * control code, close it again and record the new state in the user's settings, so no handle is
 * held between calls. The page reads that record at opening; after that, slider moves and step
 * buttons go through ApplySlider, which turns the position into a frequency, tunes to it and shows
 * it. m_bFMOn decides whether the step buttons act and is changed together with the slider's
 * enabled state.
 */
#include "FMSettingDlg.h"
#include <mmsystem.h>
#include "ShellExValues.h"
#include "WceUiRealWnd.h"

namespace {

// A failed open gives INVALID_HANDLE_VALUE, not NULL; a good handle is the caller's to close.
HANDLE OpenFMDevice() {
  return CreateFileW(u"fmc1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, 0,
                     NULL);
}

// A DWORD value of the user's settings; 0 when the key, the value, its type or size is wrong.
DWORD ReadShellExValue(LPCWSTR pName) {
  DWORD dwValue = 0;
  ReadShellExDword(pName, &dwValue);
  return dwValue;
}

// Power on or off: the driver first, then the audio path and the registry.
BOOL FMPower(BOOL bOn) {
  HANDLE hFM = OpenFMDevice();
  if (hFM == INVALID_HANDLE_VALUE) return FALSE;
  DWORD dwReturned = 0;
  DeviceIoControl(hFM, bOn ? IOCTL_FM_POWER_ON : IOCTL_FM_POWER_OFF, NULL, 0, NULL, 0, &dwReturned, NULL);
  CloseHandle(hFM);
  // The route message takes 0 for on and 1 for off, the reverse of the FMON value written next. A
  // failed open has returned before this, so route and record then stay as they were.
  waveOutMessage(NULL, WODM_FM_ROUTE, bOn ? 0 : 1, 0);
  WriteShellExDword(u"FMON", bOn ? 1 : 0);
  return TRUE;
}

}  // namespace

BOOL SetFMFrequency(DWORD dwFreq) {
  HANDLE hFM = OpenFMDevice();
  if (hFM == INVALID_HANDLE_VALUE) return FALSE;
  DWORD dwReturned = 0;
  DeviceIoControl(hFM, IOCTL_FM_TUNE, &dwFreq, sizeof(dwFreq), NULL, 0, &dwReturned, NULL);
  CloseHandle(hFM);
  // Reached only when the device opened; otherwise FM keeps the frequency stored before.
  WriteShellExDword(u"FM", dwFreq);
  return TRUE;
}

BOOL FMPowerOn() { return FMPower(TRUE); }
BOOL FMPowerOff() { return FMPower(FALSE); }
DWORD GetFMFrequency() { return ReadShellExValue(u"FM"); }
BOOL GetFMOn() { return ReadShellExValue(u"FMON") != 0; }

// ---------------------------------------------------------------------------

CFMSettingDlg::CFMSettingDlg()
    : m_pFMSlider(NULL),
      m_pOpenBtn(NULL),
      m_pCloseBtn(NULL),
      m_pIncreaseBtn(NULL),
      m_pDecreaseBtn(NULL),
      m_pFrequencyText(NULL),
      m_bFMOn(FALSE) {}

CFMSettingDlg::~CFMSettingDlg() {}

// Adds 7 for each gap passed: position 24 gives offset 24 (78.4 MHz), 25 gives 32 (79.2 MHz), 214
// gives 221 (98.1 MHz), 215 gives 229 (98.9 MHz) and 306 gives 320. A negative position becomes a
// huge unsigned number and so ends as 0.
int CFMSettingDlg::SliderToOffset(int nPos) {
  unsigned int uPos = (unsigned int)nPos;
  if (uPos > FM_SLIDER_MAX) return 0;
  if (uPos < 25) return (int)uPos;
  if (uPos < 215) return (int)uPos + 7;
  return (int)uPos + 14;
}

int CFMSettingDlg::OffsetToSlider(int nOffset) {
  if (nOffset < 0 || nOffset > FM_FREQ_HIGHEST - FM_FREQ_LOWEST) return 0;
  // Both gap tests must come before the subtraction: offset 28 becomes 24 and stays 24, offset 225
  // becomes 221 and gives position 214.
  if (nOffset >= 25 && nOffset <= 31) nOffset = 24;
  if (nOffset >= 222 && nOffset <= 228) nOffset = 221;
  if (nOffset < 25) return nOffset;
  if (nOffset < 222) return nOffset - 7;
  return nOffset - 14;
}

void CFMSettingDlg::SetFrequencyText(DWORD dwFreq) {
  if (m_pFrequencyText == NULL) return;
  WCHAR szText[32];
  swprintf(szText, 32, u"%.1f MHz", dwFreq * 0.1);
  m_pFrequencyText->SetText(szText);
}

void CFMSettingDlg::OnInitDialog() {
  CSetBaseDlg::OnInitDialog();
  m_pFMSlider = static_cast<CWceUiSlider*>(FindChild(u"fm_slider", WCEUI_CLASS_NAME(CWceUiSlider)));
  m_pOpenBtn = static_cast<CWceUiButton*>(FindChild(u"open_btn", WCEUI_CLASS_NAME(CWceUiButton)));
  m_pCloseBtn = static_cast<CWceUiButton*>(FindChild(u"close_btn", WCEUI_CLASS_NAME(CWceUiButton)));
  m_pIncreaseBtn = static_cast<CWceUiButton*>(FindChild(u"increase_btn", WCEUI_CLASS_NAME(CWceUiButton)));
  m_pDecreaseBtn = static_cast<CWceUiButton*>(FindChild(u"decrease_btn", WCEUI_CLASS_NAME(CWceUiButton)));
  m_pFrequencyText = FindChild(u"frequency", WCEUI_CLASS_NAME(CWceUiLayer));

  DWORD dwFreq = GetFMFrequency();
  if (m_pFMSlider) {
    m_pFMSlider->SetRange(0, FM_SLIDER_MAX, FALSE);
    // Any stored value outside the band (also one beyond the range of int)
    // puts the slider at its start.
    int nOffset = dwFreq >= FM_FREQ_LOWEST && dwFreq <= FM_FREQ_HIGHEST ? (int)(dwFreq - FM_FREQ_LOWEST) : -1;
    m_pFMSlider->SetPos(OffsetToSlider(nOffset));
  }
  // Shows the stored number itself, not the slider's: 785 reads 78.5 MHz while the slider stands
  // at 24, the position for 78.4 MHz.
  SetFrequencyText(dwFreq);
  m_bFMOn = GetFMOn();
  UpdateButtons(m_bFMOn);
  if (!m_bFMOn && m_pFMSlider) m_pFMSlider->EnableLayer(FALSE, TRUE);
  PlaySlideAnimate(FALSE);
}

LRESULT CFMSettingDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_SET_SLIDER_CHANGE) {
    if (m_pFMSlider != NULL && wParam == (WPARAM)m_pFMSlider) ApplySlider();
    return 0;
  }
  return CSetBaseDlg::OnMsg(nMsg, wParam, lParam);
}

void CFMSettingDlg::OnBtnClick(CWceUiLayer* pBtn) {
  if (pBtn != NULL) {
    if (pBtn->IsEqualName(u"open_btn"))
      OnOpen();
    else if (pBtn->IsEqualName(u"close_btn"))
      OnClose();
    else if (pBtn->IsEqualName(u"increase_btn"))
      OnIncrease();
    else if (pBtn->IsEqualName(u"decrease_btn"))
      OnDecrease();
  }
  CSetBaseDlg::OnBtnClick(pBtn);
}

void CFMSettingDlg::UpdateButtons(BOOL bOn) {
  if (m_pOpenBtn) m_pOpenBtn->SetNormalStyle(bOn ? u"open_btn_check" : u"open_btn_normal");
  if (m_pCloseBtn) m_pCloseBtn->SetNormalStyle(bOn ? u"close_btn_normal" : u"close_btn_check");
}

void CFMSettingDlg::ApplySlider() {
  int nPos = m_pFMSlider ? m_pFMSlider->GetPos() : 0;
  // The position is read back from the slider, so text, device and record all follow the same
  // number.
  DWORD dwFreq = FM_FREQ_LOWEST + SliderToOffset(nPos);
  SetFMFrequency(dwFreq);
  SetFrequencyText(dwFreq);
}

void CFMSettingDlg::RepaintNow() {
  if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->UpdateWindow();
}

void CFMSettingDlg::OnOpen() {
  if (m_bFMOn) {
    UpdateButtons(TRUE);
    return;
  }
  m_bFMOn = TRUE;
  UpdateButtons(TRUE);
  if (m_pFMSlider) m_pFMSlider->EnableLayer(TRUE, TRUE);
  // Paints the new look before the driver calls, which run on this same thread.
  RepaintNow();
  FMPowerOn();
  // Tunes after power-on and from the slider, so a stored frequency outside its positions is
  // replaced here.
  SetFMFrequency(FM_FREQ_LOWEST + SliderToOffset(m_pFMSlider ? m_pFMSlider->GetPos() : 0));
}

void CFMSettingDlg::OnClose() {
  if (!m_bFMOn) {
    UpdateButtons(FALSE);
    return;
  }
  m_bFMOn = FALSE;
  UpdateButtons(FALSE);
  if (m_pFMSlider) m_pFMSlider->EnableLayer(FALSE, TRUE);
  RepaintNow();
  FMPowerOff();
}

void CFMSettingDlg::OnIncrease() {
  if (!m_bFMOn || m_pFMSlider == NULL) return;
  m_pFMSlider->SetPos(m_pFMSlider->GetPos() + 1);
  ApplySlider();
}

void CFMSettingDlg::OnDecrease() {
  if (!m_bFMOn || m_pFMSlider == NULL) return;
  m_pFMSlider->SetPos(m_pFMSlider->GetPos() - 1);
  ApplySlider();
}
