// The volume page: the master volume of the wave output in ten steps with a
// slider, and the loudness of the screen-tap click (off, soft, loud) in a
// single-choice list. Both are stored under "OEM\ShellEx" and applied at once.
#pragma once
#include <windows.h>
#include "SetBaseDlg.h"
#include "SetRegistry.h"

#define VOLUME_LEVEL_MAX 9
#define TAPSOUND_LEVEL_MAX 2

// Stores "Volume" (levels above 9 become 9) and sets the wave volume; FALSE
// when the key is missing or the write fails (the volume is then untouched).
BOOL SetVolumeLevel(DWORD nLevel);
// "Volume" as stored, 3 when missing.
DWORD GetVolumeLevel();
// Stores "TapSound" (when bSave), writes the platform's click setting and has
// the core library re-read it; FALSE for a bad level or a failed step.
BOOL SetTapSound(DWORD nLevel, BOOL bSave);
// "TapSound", 2 when missing; values above 2 give 2.
DWORD GetTapSound();

class CVolumeDlg : public CSetBaseDlg {
  WCEUI_DYNCREATE_BEGIN(CVolumeDlg, CSetBaseDlg)

 public:
  CVolumeDlg();
  virtual ~CVolumeDlg();

  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnBtnClick(CWceUiLayer* pBtn) override;
  virtual void OnInitDialog() override;

  // The text of tap-sound level nLevel in a shared buffer (empty for a bad level).
  static LPCWSTR GetTapSoundText(DWORD nLevel);
  void ChooseTapSound();

 private:
  CWceUiSlider* m_pVolumeSlider;
  CWceUiButton* m_pTapSoundBtn;
};
WCEUI_DYNCREATE_END(CVolumeDlg)
