/*
 * Reads and switches the client of the USB function bus and shows the result as two buttons, one
 * of them checked. Each request opens the bus driver, exchanges fixed-size name blocks or records
 * with it and closes it again, so no handle outlives a call. The page asks for the mode once when
 * it opens and falls back on a registry flag if the answer is neither mode. After that, taps go
 * through SelectMode, which keeps m_nUsbMode and m_bBusAsked in step.
 */
#include "UsbSettingDlg.h"
#include <objbase.h>
#include "SetRegistry.h"

namespace {

const WCHAR kUsbFnBusGuid[] = u"{E2BDC372-598F-4619-BC50-54B3F7848D35}";
const WCHAR kSerialClient[] = u"Serial_Class";
const WCHAR kStorageClient[] = u"Mass_Storage_Class";
// The device manager's record as the device has it.
const DWORD kDeviceInfoSize = 1584;

// Copies at most nChars - 1 characters and the terminator.
void CopyName(WCHAR* pDest, LPCWSTR pSrc, size_t nChars) {
  size_t i = 0;
  if (pSrc != NULL)
    for (; i + 1 < nChars && pSrc[i] != 0; ++i) pDest[i] = pSrc[i];
  pDest[i] = 0;
}

// Reads the current client record into a zeroed buffer.
BOOL ReadClientRecord(HANDLE hBus, BYTE* pRecord) {
  memset(pRecord, 0, UFN_CLIENT_RECORD_SIZE);
  DWORD dwReturned = 0;
  return DeviceIoControl(hBus, IOCTL_UFN_GET_CURRENT_CLIENT, NULL, 0, pRecord, UFN_CLIENT_RECORD_SIZE, &dwReturned,
                         NULL);
}

// The name at the start of a client record, as text.
void RecordName(const BYTE* pRecord, WCHAR* pName) {
  // Characters are joined low byte first, so 53 00 gives "S". The last one is overwritten with the
  // terminator, which leaves at most 127 even if the record has none.
  for (int i = 0; i < UFN_CLIENT_NAME_CHARS; ++i) pName[i] = (WCHAR)(pRecord[2 * i] | (pRecord[2 * i + 1] << 8));
  pName[UFN_CLIENT_NAME_CHARS - 1] = 0;
}

// A 256-byte name block in the driver's byte order.
void MakeNameBlock(LPCWSTR pName, BYTE* pBlock) {
  WCHAR szName[UFN_CLIENT_NAME_CHARS];
  // Names longer than 127 characters are cut, and a NULL name gives a block of zeros; the bytes
  // after the name stay zero.
  CopyName(szName, pName, UFN_CLIENT_NAME_CHARS);
  memset(pBlock, 0, UFN_CLIENT_NAME_CHARS * 2);
  for (int i = 0; i < UFN_CLIENT_NAME_CHARS && szName[i] != 0; ++i) {
    pBlock[2 * i] = (BYTE)(szName[i] & 0xFF);
    pBlock[2 * i + 1] = (BYTE)(szName[i] >> 8);
  }
}

BOOL SendNameBlock(HANDLE hBus, DWORD dwCode, BYTE* pBlock) {
  DWORD dwReturned = 0;
  return DeviceIoControl(hBus, dwCode, pBlock, UFN_CLIENT_NAME_CHARS * 2, NULL, 0, &dwReturned, NULL);
}

}  // namespace

HANDLE OpenUsbFnBus() {
  GUID guid;
  if (FAILED(CLSIDFromString(kUsbFnBusGuid, &guid))) return INVALID_HANDLE_VALUE;
  DEVMGR_DEVICE_INFORMATION di;
  memset(&di, 0, sizeof(di));
  di.dwSize = kDeviceInfoSize;
  HANDLE hSearch = FindFirstDevice(DeviceSearchByGuid, &guid, &di);
  if (hSearch == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  // The search handle is needed only to find the first match; the bus name is already in di.
  FindClose(hSearch);
  // A failed open passes INVALID_HANDLE_VALUE on to the caller; any other handle is the caller's
  // to close.
  return CreateFileW(di.szBusName, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
}

// Either pointer may be NULL. pszName needs room for 128 characters, and *pcbName becomes 256
// whatever the length of the name; neither is written on failure.
DWORD GetUsbFnClientName(LPWSTR pszName, DWORD* pcbName) {
  HANDLE hBus = OpenUsbFnBus();
  if (hBus == INVALID_HANDLE_VALUE) return ERROR_GEN_FAILURE;
  BYTE record[UFN_CLIENT_RECORD_SIZE];
  BOOL bRead = ReadClientRecord(hBus, record);
  CloseHandle(hBus);
  if (!bRead) return ERROR_GEN_FAILURE;
  if (pcbName != NULL) *pcbName = UFN_CLIENT_NAME_CHARS * 2;
  if (pszName != NULL) RecordName(record, pszName);
  return ERROR_SUCCESS;
}

// Works in two steps on one handle: set the client name if it differs from the current one, then
// ask the driver to change to it. The current record is read first because it is needed both for
// the comparison and for setting the old name back.
DWORD ChangeUsbFnClient(LPCWSTR pszName) {
  BYTE newBlock[UFN_CLIENT_NAME_CHARS * 2];
  MakeNameBlock(pszName, newBlock);
  WCHAR szNew[UFN_CLIENT_NAME_CHARS];
  CopyName(szNew, pszName, UFN_CLIENT_NAME_CHARS);

  HANDLE hBus = OpenUsbFnBus();
  if (hBus == INVALID_HANDLE_VALUE) return ERROR_GEN_FAILURE;
  DWORD dwResult = ERROR_SUCCESS;
  BYTE record[UFN_CLIENT_RECORD_SIZE];
  WCHAR szCurrent[UFN_CLIENT_NAME_CHARS];
  if (!ReadClientRecord(hBus, record)) {
    dwResult = ERROR_GEN_FAILURE;
  } else {
    RecordName(record, szCurrent);
    // Equal names, ignoring case, skip only the naming step; the change request in the next branch
    // is still sent. If the naming fails, no change is attempted.
    if (_wcsicmp(szCurrent, szNew) != 0 && !SendNameBlock(hBus, IOCTL_UFN_SET_CLIENT_NAME, newBlock)) {
      dwResult = ERROR_GEN_FAILURE;
    } else if (!SendNameBlock(hBus, IOCTL_UFN_CHANGE_CLIENT, newBlock)) {
      // A refused switch is never reported as success, whatever error the
      // driver left; the old name is set back.
      dwResult = GetLastError();
      if (dwResult == ERROR_SUCCESS) dwResult = ERROR_GEN_FAILURE;
      // The record begins with the client name in the same layout as a name block, so its first
      // 256 bytes can be sent as they are.
      SendNameBlock(hBus, IOCTL_UFN_SET_CLIENT_NAME, record);
    }
  }
  CloseHandle(hBus);
  return dwResult;
}

int GetUsbFunctionMode() {
  WCHAR szName[UFN_CLIENT_NAME_CHARS] = {0};
  DWORD cbName = 0;
  if (GetUsbFnClientName(szName, &cbName) != ERROR_SUCCESS) return USB_MODE_NO_BUS;
  // Unlike the comparison in ChangeUsbFnClient, this one is case-sensitive: a name differing only
  // in case counts as unknown.
  if (wcscmp(szName, kSerialClient) == 0) return USB_MODE_SERIAL;
  if (wcscmp(szName, kStorageClient) == 0) return USB_MODE_STORAGE;
  return USB_MODE_UNKNOWN;
}

// Any other mode, USB_MODE_UNKNOWN included, returns FALSE without opening the bus.
BOOL SetUsbFunctionMode(int nMode) {
  if (nMode == USB_MODE_SERIAL) return ChangeUsbFnClient(kSerialClient) == ERROR_SUCCESS;
  if (nMode == USB_MODE_STORAGE) return ChangeUsbFnClient(kStorageClient) == ERROR_SUCCESS;
  return FALSE;
}

// ---------------------------------------------------------------------------

CUsbSettingDlg::CUsbSettingDlg()
    : m_pStorageBtn(NULL), m_pActiveSyncBtn(NULL), m_nUsbMode(USB_MODE_NO_BUS), m_bBusAsked(FALSE) {}

CUsbSettingDlg::~CUsbSettingDlg() {}

void CUsbSettingDlg::OnInitDialog() {
  CSetBaseDlg::OnInitDialog();
  m_pStorageBtn = static_cast<CWceUiButton*>(FindChild(u"storage_btn", WCEUI_CLASS_NAME(CWceUiButton)));
  m_pActiveSyncBtn = static_cast<CWceUiButton*>(FindChild(u"activesync_btn", WCEUI_CLASS_NAME(CWceUiButton)));
  if (m_pStorageBtn) m_pStorageBtn->SetText(u"MASS STORAGE");
  if (m_pActiveSyncBtn) m_pActiveSyncBtn->SetText(u"MS ACTIVESYNC");

  m_nUsbMode = GetUsbFunctionMode();
  // Only a recognised client counts as known; the fallback below replaces the mode shown but
  // leaves this flag FALSE.
  m_bBusAsked = m_nUsbMode == USB_MODE_SERIAL || m_nUsbMode == USB_MODE_STORAGE;
  if (!m_bBusAsked) {
    // The unit's default: serial when "FunExOne" has bit 0x10, else mass storage.
    const DWORD dwFlags = SetRegReadUserDword(u"OEM\\ShellEx", u"FunExOne", 0);
    m_nUsbMode = (dwFlags & 0x10) ? USB_MODE_SERIAL : USB_MODE_STORAGE;
  }
  UpdateButtons(m_nUsbMode);
  PlaySlideAnimate(FALSE);
}

// Checks one button and unchecks the other; a mode that is neither serial nor storage leaves both
// looks as they are.
void CUsbSettingDlg::UpdateButtons(int nMode) {
  LPCWSTR pStorage = NULL, pSync = NULL;
  if (nMode == USB_MODE_SERIAL) {
    pStorage = u"storage_btn_normal";
    pSync = u"activesync_btn_check";
  } else if (nMode == USB_MODE_STORAGE) {
    pStorage = u"storage_btn_check";
    pSync = u"activesync_btn_normal";
  } else {
    return;
  }
  if (m_pStorageBtn) m_pStorageBtn->SetNormalStyle(pStorage);
  if (m_pActiveSyncBtn) m_pActiveSyncBtn->SetNormalStyle(pSync);
}

void CUsbSettingDlg::SelectMode(int nMode) {
  // If serial is shown only because of the registry flag, the first tap on it still reaches
  // SetUsbFunctionMode; a second tap just redraws the buttons.
  if (m_nUsbMode != nMode || !m_bBusAsked) {
    m_nUsbMode = nMode;
    m_bBusAsked = TRUE;
    SetUsbFunctionMode(nMode);
  }
  UpdateButtons(m_nUsbMode);
}

void CUsbSettingDlg::OnBtnClick(CWceUiLayer* pBtn) {
  if (pBtn != NULL) {
    if (pBtn->IsEqualName(u"storage_btn"))
      SelectMode(USB_MODE_STORAGE);
    else if (pBtn->IsEqualName(u"activesync_btn"))
      SelectMode(USB_MODE_SERIAL);
  }
  CSetBaseDlg::OnBtnClick(pBtn);
}
