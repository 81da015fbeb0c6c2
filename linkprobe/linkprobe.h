// linkprobe: the Bluetooth radio test tray utility. A hidden window with a tray icon;
// a tap on the icon opens the radio test dialog; other programs post to the window to
// raise the dialog, end the program or switch the Bluetooth radio off.
#pragma once
#include <windows.h>

// Private messages of the hidden window "BluetoothPower".
#define WM_BTPOWER_TRAYICON (WM_USER + 1)   // lParam: the pen message on the icon
#define WM_BTPOWER_ACTIVATE (WM_USER + 5)   // raise the dialog, or end without one
#define WM_BTPOWER_RADIO_OFF 0x9001         // switch the Bluetooth radio off

// The program record: made at start and kept for the life of the process.
struct BtPowerApp {
  HINSTANCE hInstance;
  HWND hDlg;  // the radio test dialog while it is open
  HWND hWnd;  // the hidden window
};
extern BtPowerApp* g_pBtPowerApp;

// The mode saved when the radio test dialog opened, restored when it is left.
extern int g_nSavedBtMode;

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);
LRESULT CALLBACK BluetoothPowerWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// Bluetooth modes: 0 off; 1-4 running with the scan mask mode - 1 (none, inquiry,
// page, both); 5 running with any other mask.
BOOL BthGetMode(int* pMode);
BOOL BthSetMode(int nMode);
// The radio-off request: the module's power pin, then up to 24 polls of the mode.
void BthRadioOff();

// The radio test dialog.
INT_PTR CALLBACK RadioTestDlgProc(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam);
void FillParamCombos(BOOL bSelectFirst);
void InitTestCaseCombo();
void EnableParamCombos(BOOL bEnable, BOOL bReset, int nKind);
BOOL OpenTestDriver();
// Forgets the test driver's handle (closing it); the next command opens it again.
void CloseTestDriver();

// Commands to the radio test driver "HCE8:": 0 on success, 1062 when the driver
// cannot be opened, else the error of the failed call (31 when it left none).
DWORD HciExtSetName();
DWORD HciExtEnterTestMode();
DWORD HciExtReset();
DWORD HciExtTxTest(DWORD dwChannel, DWORD dwPacket, DWORD dwPattern, DWORD dwHopping);
DWORD HciExtRxSpuriousTest(DWORD dwChannel);

// The name that HciExtSetName gives the controller.
extern const WCHAR g_szDutName[];

// Debug output in the printf manner of the device's debug messages.
void BtDebug(const WCHAR* pszFormat, ...);
