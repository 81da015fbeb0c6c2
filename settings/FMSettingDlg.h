// The FM page: switches the FM device "fmc1:" on and off and tunes it between
// 76.0 and 108.0 MHz in steps of 0.1 MHz with a slider and two step buttons.
// The slider's 307 positions skip two short stretches of the band (78.5-79.1
// and 98.2-98.8 MHz). The state is mirrored in HKEY_CURRENT_USER "OEM\ShellEx"
// "FM" (0.1 MHz) and "FMON".
#pragma once
#include <windows.h>
#include "SetBaseDlg.h"

#define FM_FREQ_LOWEST 760   // 76.0 MHz
#define FM_FREQ_HIGHEST 1080 // 108.0 MHz
#define FM_SLIDER_MAX 306

// Driver "fmc1:" control codes.
#define IOCTL_FM_TUNE 0x224004
#define IOCTL_FM_POWER_ON 0x22401C
#define IOCTL_FM_POWER_OFF 0x224020
// Wave driver message that switches the audio path (0 FM on, 1 off).
#define WODM_FM_ROUTE 0x41C

BOOL SetFMFrequency(DWORD dwFreq);
BOOL FMPowerOn();
BOOL FMPowerOff();
DWORD GetFMFrequency();
BOOL GetFMOn();

class CFMSettingDlg : public CSetBaseDlg {
  WCEUI_DYNCREATE_BEGIN(CFMSettingDlg, CSetBaseDlg)

 public:
  CFMSettingDlg();
  virtual ~CFMSettingDlg();

  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnBtnClick(CWceUiLayer* pBtn) override;
  virtual void OnInitDialog() override;

  // Slider position (taken unsigned) -> offset of the frequency from 76.0 MHz.
  static int SliderToOffset(int nPos);
  // Offset -> slider position; an offset in a gap gives the position below it.
  static int OffsetToSlider(int nOffset);

  void UpdateButtons(BOOL bOn);
  void ApplySlider();
  void OnOpen();
  void OnClose();
  void OnIncrease();
  void OnDecrease();
  BOOL IsFMOn() const { return m_bFMOn; }

 private:
  void SetFrequencyText(DWORD dwFreq);
  void RepaintNow();

  CWceUiSlider* m_pFMSlider;
  CWceUiButton* m_pOpenBtn;
  CWceUiButton* m_pCloseBtn;
  CWceUiButton* m_pIncreaseBtn;
  CWceUiButton* m_pDecreaseBtn;
  CWceUiLayer* m_pFrequencyText;
  BOOL m_bFMOn;
};
WCEUI_DYNCREATE_END(CFMSettingDlg)
