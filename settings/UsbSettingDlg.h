// The USB function page: whether the unit, plugged into a computer, is a
// mass-storage device or a serial device for desktop synchronisation. The
// choice goes to the USB function bus driver, found by its device class.
#pragma once
#include <windows.h>
#include "SetBaseDlg.h"

// USB function modes.
#define USB_MODE_NO_BUS (-1)  // the bus driver cannot be asked
#define USB_MODE_UNKNOWN 0    // a client of another name
#define USB_MODE_SERIAL 1     // "Serial_Class"
#define USB_MODE_STORAGE 2    // "Mass_Storage_Class"

// Bus driver control codes; every one starts with a 256-byte client-name block.
#define IOCTL_UFN_CHANGE_CLIENT 0x220010
#define IOCTL_UFN_GET_CURRENT_CLIENT 0x220014  // output: 756-byte client record
#define IOCTL_UFN_SET_CLIENT_NAME 0x220018
#define UFN_CLIENT_NAME_CHARS 128
#define UFN_CLIENT_RECORD_SIZE 756

// The bus driver opened for reading, or INVALID_HANDLE_VALUE.
HANDLE OpenUsbFnBus();
// The current client's name (at most 128 characters with the terminator);
// 0, or 31 when the bus cannot be asked.
DWORD GetUsbFnClientName(LPWSTR pszName, DWORD* pcbName);
// Switches the bus to the client pszName; 0 or an error code, never 0 on failure.
DWORD ChangeUsbFnClient(LPCWSTR pszName);
int GetUsbFunctionMode();
BOOL SetUsbFunctionMode(int nMode);

class CUsbSettingDlg : public CSetBaseDlg {
  WCEUI_DYNCREATE_BEGIN(CUsbSettingDlg, CSetBaseDlg)

 public:
  CUsbSettingDlg();
  virtual ~CUsbSettingDlg();

  virtual void OnBtnClick(CWceUiLayer* pBtn) override;
  virtual void OnInitDialog() override;

  void UpdateButtons(int nMode);
  void SelectMode(int nMode);
  int GetShownMode() const { return m_nUsbMode; }

 private:
  CWceUiButton* m_pStorageBtn;
  CWceUiButton* m_pActiveSyncBtn;
  int m_nUsbMode;
  // FALSE while the bus's client is not known to be the mode shown (it could
  // not be read, or it is neither mode): the next choice goes to the driver
  // even when it is the mode shown.
  BOOL m_bBusAsked;
};
WCEUI_DYNCREATE_END(CUsbSettingDlg)
