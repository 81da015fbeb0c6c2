/*
 * Stores the wave volume and the tap-click loudness in the registry and applies them to the
 * system, with a page on top that edits both. Slider messages go to SetVolumeLevel; the button
 * opens a choice list whose result goes to SetTapSound. Levels are small indexes into the tables
 * below, so they are limited or refused before any lookup. Tap-sound texts pass through one shared
 * buffer, which callers must copy from before asking for the next.
 */
#include "VolumeDlg.h"
#include <mmsystem.h>
#include "BacklightDlg.h"
#include "SetRegistry.h"
#include "SingleChoiceListDlg.h"

namespace {

// waveOutSetVolume takes the left channel in the low word and the right in the high word; both
// halves are equal, so the balance stays centred. Level 3 sets 0x9FFF on each side.
const DWORD kVolumeTable[VOLUME_LEVEL_MAX + 1] = {0x00000000, 0x3FFF3FFF, 0x6FFF6FFF, 0x9FFF9FFF, 0xAFFFAFFF,
                                                  0xBFFFBFFF, 0xCFFFCFFF, 0xDFFFDFFF, 0xEFFFEFFF, 0xFFFFFFFF};
// The platform's click setting for each tap-sound level.
const DWORD kScreenClick[TAPSOUND_LEVEL_MAX + 1] = {0, 1, 0x10002};
const LPCWSTR kTapSoundTextIds[TAPSOUND_LEVEL_MAX + 1] = {u"vol_off", u"vol_soft", u"vol_loud"};
const WCHAR kShellExKey[] = u"OEM\\ShellEx";
const DWORD kDefaultVolume = 3;
const DWORD kDefaultTapSound = 2;

WCHAR g_szTapSoundText[SET_TEXT_BUF_LEN];

typedef void (*AudioUpdateProc)(void);

}  // namespace

BOOL SetVolumeLevel(DWORD nLevel) {
  HKEY hKey = NULL;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kShellExKey, 0, KEY_READ | KEY_WRITE, &hKey) != ERROR_SUCCESS) return FALSE;
  // Limited before both uses, so the stored number and the table index agree: 12 is stored and
  // applied as 9.
  if (nLevel > VOLUME_LEVEL_MAX) nLevel = VOLUME_LEVEL_MAX;
  BOOL bWritten = SetRegWriteDword(hKey, u"Volume", nLevel);
  RegCloseKey(hKey);
  if (!bWritten) return FALSE;
  waveOutSetVolume(NULL, kVolumeTable[nLevel]);
  return TRUE;
}

DWORD GetVolumeLevel() { return SetRegReadUserDword(kShellExKey, u"Volume", kDefaultVolume); }

// With bSave FALSE only the platform's setting changes. With TRUE the level is stored first, so it
// stays stored even if a later step fails and the result is FALSE.
BOOL SetTapSound(DWORD nLevel, BOOL bSave) {
  if (nLevel > TAPSOUND_LEVEL_MAX) return FALSE;
  HKEY hKey = NULL;
  if (bSave) {
    DWORD dwDisposition = 0;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kShellExKey, 0, NULL, 0, KEY_READ | KEY_WRITE, NULL, &hKey,
                        &dwDisposition) != ERROR_SUCCESS)
      return FALSE;
    SetRegWriteDword(hKey, u"TapSound", nLevel);
    RegCloseKey(hKey);
  }
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, KEY_READ | KEY_WRITE, &hKey) != ERROR_SUCCESS)
    return FALSE;
  BOOL bWritten = SetRegWriteDword(hKey, u"Screen", kScreenClick[nLevel]);
  RegCloseKey(hKey);
  if (!bWritten) return FALSE;
  HMODULE hCore = LoadLibraryW(u"coredll.dll");
  if (hCore == NULL) return FALSE;
  // Looked up at run time; without this export the result is FALSE, though the registry values are
  // already written. The library is released only after the call.
  FARPROC pfn = GetProcAddressW(hCore, u"AudioUpdateFromRegistry");
  if (pfn != NULL) reinterpret_cast<AudioUpdateProc>(pfn)();
  FreeLibrary(hCore);
  return pfn != NULL;
}

DWORD GetTapSound() {
  const DWORD dwLevel = SetRegReadUserDword(kShellExKey, u"TapSound", kDefaultTapSound);
  // The limit keeps the result usable as a table index and as a row of the choice list.
  return dwLevel > TAPSOUND_LEVEL_MAX ? TAPSOUND_LEVEL_MAX : dwLevel;
}

// ---------------------------------------------------------------------------

CVolumeDlg::CVolumeDlg() : m_pVolumeSlider(NULL), m_pTapSoundBtn(NULL) {}

CVolumeDlg::~CVolumeDlg() {}

LPCWSTR CVolumeDlg::GetTapSoundText(DWORD nLevel) {
  // Cleared first, so a bad level gives an empty text and not the one left by the previous call.
  g_szTapSoundText[0] = 0;
  if (nLevel <= TAPSOUND_LEVEL_MAX) SetCopyLangText(kTapSoundTextIds[nLevel], g_szTapSoundText, SET_TEXT_BUF_LEN);
  return g_szTapSoundText;
}

void CVolumeDlg::OnInitDialog() {
  CSetBaseDlg::OnInitDialog();
  m_pTapSoundBtn = static_cast<CWceUiButton*>(FindChild(u"tabsound_btn", WCEUI_CLASS_NAME(CWceUiButton)));
  m_pVolumeSlider = static_cast<CWceUiSlider*>(FindChild(u"volume_slider", WCEUI_CLASS_NAME(CWceUiSlider)));
  if (m_pVolumeSlider != NULL) {
    m_pVolumeSlider->SetRange(0, VOLUME_LEVEL_MAX, FALSE);
    m_pVolumeSlider->SetPos((int)GetVolumeLevel());
  }
  if (m_pTapSoundBtn != NULL) m_pTapSoundBtn->SetText(GetTapSoundText(GetTapSound()));
  PlaySlideAnimate(FALSE);
}

LRESULT CVolumeDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_SET_SLIDER_CHANGE) {
    // The message carries the slider's pointer in wParam; a change from any other slider is
    // consumed without effect.
    if (m_pVolumeSlider != NULL && wParam == (WPARAM)m_pVolumeSlider)
      SetVolumeLevel((DWORD)m_pVolumeSlider->GetPos());
    return 0;
  }
  return CSetBaseDlg::OnMsg(nMsg, wParam, lParam);
}

void CVolumeDlg::OnBtnClick(CWceUiLayer* pBtn) {
  if (pBtn != NULL && pBtn->IsEqualName(u"tabsound_btn")) ChooseTapSound();
  CSetBaseDlg::OnBtnClick(pBtn);
}

void CVolumeDlg::ChooseTapSound() {
  WCHAR szCaption[SET_TEXT_BUF_LEN];
  SetCopyLangText(u"vol_tapsound", szCaption, SET_TEXT_BUF_LEN);
  CStringArray items;
  // CString takes its own copy of each text, since the next GetTapSoundText call overwrites the
  // buffer. Rows are added in level order, so the row index is the level: row 1 is "vol_soft".
  for (DWORD i = 0; i <= TAPSOUND_LEVEL_MAX; ++i) items.Add(CString(GetTapSoundText(i)));
  int nSel = (int)GetTapSound();
  // Cancelling returns here, before anything is stored or applied.
  if (!CSingleChoiceListDlg::Choose(this, szCaption, &items, &nSel)) return;
  SetTapSound((DWORD)nSel, TRUE);
  // The button shows what is stored, whether or not the platform took the click level.
  if (m_pTapSoundBtn != NULL) m_pTapSoundBtn->SetText(GetTapSoundText(GetTapSound()));
}
