/*
 * Reads and sets the backlight level through driver calls, and keeps the battery auto-off time in
 * the registry as one of a fixed set of choices. The free functions do the device and registry
 * work and hold no handle between calls; the dialog turns slider moves and button presses into
 * calls to them. Opening the page loads both current values into the controls. After that a slider
 * change goes straight to the driver, while an auto-off choice passes through the list dialog, the
 * registry and the change event before the button text follows.
 */
#include "BacklightDlg.h"
#include "SetRegistry.h"
#include "SingleChoiceListDlg.h"

namespace {

// The position here is the choice number used everywhere else, so this table, the text ids below
// and the thresholds in GetBacklightAutoOff must change together.
const DWORD kAutoOffSeconds[BKL_AUTOOFF_COUNT] = {0, 10, 30, 60, 120, 180};
const LPCWSTR kAutoOffTextIds[BKL_AUTOOFF_COUNT] = {u"bk_off_0",  u"bk_off_10",  u"bk_off_30",
                                                    u"bk_off_60", u"bk_off_120", u"bk_off_180"};
const WCHAR kBacklightKey[] = u"ControlPanel\\BackLight";
const DWORD kDefaultOldTimeout = 15;

WCHAR g_szAutoOffText[SET_TEXT_BUF_LEN];

HANDLE OpenBacklight() {
  return CreateFileW(u"BKL1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, 0,
                     NULL);
}

}  // namespace

BOOL SetBacklightLevel(DWORD dwLevel) {
  HANDLE h = OpenBacklight();
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  DWORD dwReturned = 0;
  BOOL bResult = DeviceIoControl(h, IOCTL_BKL_SET_LEVEL, &dwLevel, sizeof(dwLevel), NULL, 0, &dwReturned, NULL);
  CloseHandle(h);
  return bResult;
}

DWORD GetBacklightLevel() {
  HANDLE h = OpenBacklight();
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD dwLevel = 0, dwReturned = 0;
  // A failed request gives 0, which a caller cannot tell from a real level of 0.
  if (!DeviceIoControl(h, IOCTL_BKL_GET_LEVEL, NULL, 0, &dwLevel, sizeof(dwLevel), &dwReturned, NULL)) dwLevel = 0;
  CloseHandle(h);
  return dwLevel;
}

BOOL SetBacklightAutoOff(DWORD nIndex) {
  if (nIndex >= BKL_AUTOOFF_COUNT) return FALSE;
  DWORD dwSeconds = kAutoOffSeconds[nIndex];
  HKEY hKey = NULL;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kBacklightKey, 0, KEY_READ | KEY_WRITE, &hKey) != ERROR_SUCCESS) return FALSE;
  if (dwSeconds != 0) {
    SetRegWriteDword(hKey, u"UseBattery", 1);
    SetRegWriteDword(hKey, u"BatteryTimeout", dwSeconds);
  } else {
    SetRegWriteDword(hKey, u"UseBattery", 0);
    // The time in force is kept for later; when auto-off was already off there
    // is none, and the one kept then stays.
    DWORD dwOld = kDefaultOldTimeout;
    // Must come before the delete below, which removes the value being saved.
    BOOL bHadTimeout = SetRegReadDword(hKey, u"BatteryTimeout", &dwOld);
    RegDeleteValueW(hKey, u"BatteryTimeout");
    if (bHadTimeout) SetRegWriteDword(hKey, u"OldBatteryTimeout", dwOld);
  }
  RegCloseKey(hKey);
  // Creating a named event that already exists opens that one, so the signal reaches whoever waits
  // on it. It is set only after the new values are written.
  HANDLE hEvent = CreateEventW(NULL, FALSE, FALSE, u"BackLightChangeEvent");
  if (hEvent != NULL) {
    EventModify(hEvent, EVENT_SET);
    CloseHandle(hEvent);
  }
  return TRUE;
}

DWORD GetBacklightAutoOff() {
  HKEY hKey = NULL;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kBacklightKey, 0, KEY_READ | KEY_WRITE, &hKey) != ERROR_SUCCESS) return 0;
  DWORD dwUse = 0, dwSeconds = 0, nIndex = 0;
  SetRegReadDword(hKey, u"UseBattery", &dwUse);
  if (dwUse != 0) {
    SetRegReadDword(hKey, u"BatteryTimeout", &dwSeconds);
    // A stored time that is not in the table falls to the next lower choice: 45 gives 2 (30 s).
    // Anything under 30, including a missing value read as 0, gives 1 (10 s).
    nIndex = dwSeconds >= 180 ? 5 : dwSeconds >= 120 ? 4 : dwSeconds >= 60 ? 3 : dwSeconds >= 30 ? 2 : 1;
  }
  RegCloseKey(hKey);
  return nIndex;
}

// ---------------------------------------------------------------------------

CBacklightDlg::CBacklightDlg() : m_pBacklightSlider(NULL), m_pAutoOffBtn(NULL) {}

CBacklightDlg::~CBacklightDlg() {}

LPCWSTR CBacklightDlg::GetAutoOffText(DWORD nIndex) {
  g_szAutoOffText[0] = 0;
  if (nIndex < BKL_AUTOOFF_COUNT) SetCopyLangText(kAutoOffTextIds[nIndex], g_szAutoOffText, SET_TEXT_BUF_LEN);
  return g_szAutoOffText;
}

void CBacklightDlg::OnInitDialog() {
  CSetBaseDlg::OnInitDialog();
  m_pAutoOffBtn = static_cast<CWceUiButton*>(FindChild(u"autooff_btn", WCEUI_CLASS_NAME(CWceUiButton)));
  m_pBacklightSlider = static_cast<CWceUiSlider*>(FindChild(u"backlight_slider", WCEUI_CLASS_NAME(CWceUiSlider)));
  if (m_pBacklightSlider != NULL) {
    m_pBacklightSlider->SetRange(0, BKL_LEVEL_MAX, FALSE);
    m_pBacklightSlider->SetPos((int)GetBacklightLevel());
  }
  if (m_pAutoOffBtn != NULL) m_pAutoOffBtn->SetText(GetAutoOffText(GetBacklightAutoOff()));
  PlaySlideAnimate(FALSE);
}

LRESULT CBacklightDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_SET_SLIDER_CHANGE) {
    // The sender is only compared by address, never used as a pointer.
    if (m_pBacklightSlider != NULL && wParam == (WPARAM)m_pBacklightSlider)
      SetBacklightLevel((DWORD)m_pBacklightSlider->GetPos());
    return 0;
  }
  return CSetBaseDlg::OnMsg(nMsg, wParam, lParam);
}

void CBacklightDlg::OnBtnClick(CWceUiLayer* pBtn) {
  if (pBtn != NULL && pBtn->IsEqualName(u"autooff_btn")) ChooseAutoOff();
  CSetBaseDlg::OnBtnClick(pBtn);
}

void CBacklightDlg::ChooseAutoOff() {
  WCHAR szCaption[SET_TEXT_BUF_LEN];
  SetCopyLangText(u"bk_autooff", szCaption, SET_TEXT_BUF_LEN);
  CStringArray items;
  // Each text is put into its own CString because the next GetAutoOffText call overwrites the
  // shared buffer.
  for (DWORD i = 0; i < BKL_AUTOOFF_COUNT; ++i) items.Add(CString(GetAutoOffText(i)));
  int nSel = (int)GetBacklightAutoOff();
  if (!CSingleChoiceListDlg::Choose(this, szCaption, &items, &nSel)) return;
  // The button shows a choice only once it is stored.
  if (SetBacklightAutoOff((DWORD)nSel) && m_pAutoOffBtn != NULL) m_pAutoOffBtn->SetText(GetAutoOffText((DWORD)nSel));
}
