// The tray program: start-up, the hidden window and its messages, the Bluetooth mode
// of the stack and the radio-off request.
#include <windows.h>

#include <bt_api.h>
#include <ceddk.h>
#include <msgqueue.h>
#include <pkfuncs.h>
#include <service.h>
#include <shellapi.h>

#include <cstdarg>
#include <new>

#include "linkprobe.h"
#include "resource.h"

BtPowerApp* g_pBtPowerApp = NULL;
int g_nSavedBtMode = 0;

namespace {

const WCHAR kWindowName[] = TEXT("BluetoothPower");
const UINT kTrayIconId = 1;

// The stack's answer to a start or stop comes as an event within this time.
const DWORD kStackEventWaitMs = 10000;
// The radio-off request polls the mode this often, this far apart.
const int kRadioOffPolls = 24;
const DWORD kRadioOffPollMs = 500;

// The GPIO data registers of the board: one bank of 32 pins every 0x10 bytes.
const DWORD kGpioDataBase = 0x80002300;
const DWORD kGpioBankStride = 0x10;
const DWORD kHighestCheckedPin = 123;

// The service's argument, as its driver expects it.
const WCHAR kServiceArg[] = TEXT("card");

// A notification queue for the stack's events, registered before the request that
// causes them, so that no event can come before anyone listens.
class StackEventWait {
 public:
  StackEventWait() : m_hQueue(NULL), m_hNotify(NULL) {
    MSGQUEUEOPTIONS opts = {};
    opts.dwSize = sizeof(opts);
    opts.dwMaxMessages = 10;
    opts.cbMaxMessage = sizeof(BTEVENT);
    opts.bReadAccess = TRUE;
    m_hQueue = CreateMsgQueue(NULL, &opts);
    if (!m_hQueue) return;
    m_hNotify = RequestBluetoothNotifications(BTE_CLASS_STACK, m_hQueue);
    if (!m_hNotify) {
      CloseMsgQueue(m_hQueue);
      m_hQueue = NULL;
    }
  }
  ~StackEventWait() {
    if (m_hNotify) StopBluetoothNotifications(m_hNotify);
    if (m_hQueue) CloseMsgQueue(m_hQueue);
  }

  // Waits until the event comes, or until the time is up (measured from the start
  // of the wait, whatever other events come meanwhile).
  void Wait(DWORD dwEvent) {
    if (!m_hQueue) return;
    DWORD dwStart = GetTickCount();
    for (;;) {
      DWORD dwSpent = GetTickCount() - dwStart;
      if (dwSpent >= kStackEventWaitMs) return;
      if (WaitForSingleObject(m_hQueue, kStackEventWaitMs - dwSpent) != WAIT_OBJECT_0) return;
      BTEVENT ev;
      DWORD dwRead = 0, dwFlags = 0;
      if (!ReadMsgQueue(m_hQueue, &ev, sizeof(ev), &dwRead, 10, &dwFlags)) {
        BtDebug(TEXT("[BTPower] reading the stack event failed! Err = %x\r\n"), GetLastError());
        return;
      }
      if (dwRead >= sizeof(DWORD) && ev.dwEventId == dwEvent) return;
    }
  }

 private:
  HANDLE m_hQueue;
  HANDLE m_hNotify;
};

// Starts or stops the stack's service and waits for the stack's event. FALSE when the
// service cannot be opened or refuses the request (no wait then).
BOOL StackServiceRequest(DWORD dwCode, DWORD dwEvent) {
  HANDLE hService = CreateFileW(TEXT("BTD0:"), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, 0, NULL);
  if (hService == INVALID_HANDLE_VALUE) return FALSE;
  BOOL bOk;
  {
    StackEventWait wait;
    bOk = DeviceIoControl(hService, dwCode, (LPVOID)kServiceArg, sizeof(kServiceArg), NULL, 0, NULL, NULL);
    if (bOk) wait.Wait(dwEvent);
  }
  CloseHandle(hService);
  return bOk;
}

// Whether the module's power pin is high; TRUE when it cannot be told.
BOOL ModulePowered() {
  BYTE out[12] = {0};
  DWORD dwReturned = 0;
  if (!KernelIoControl(IOCTL_HAL_GET_BT_HW_PIN, NULL, 0, out, sizeof(out), &dwReturned)) {
    BtDebug(TEXT("[BT_Transport] Radio_HWTurnOn: IOCTL_HAL_GET_BT_HW_PIN failed! Err = %x\n"), GetLastError());
    return TRUE;
  }
  DWORD dwPin = (DWORD)out[0] | ((DWORD)out[1] << 8) | ((DWORD)out[2] << 16) | ((DWORD)out[3] << 24);
  if (dwPin > kHighestCheckedPin) return TRUE;
  PHYSICAL_ADDRESS pa;
  pa.QuadPart = kGpioDataBase + kGpioBankStride * (dwPin / 32);
  volatile DWORD* pReg = (volatile DWORD*)MmMapIoSpace(pa, sizeof(DWORD), FALSE);
  if (!pReg) {
    BtDebug(TEXT("[BTPower] GPIO bank %u cannot be mapped; pin check skipped\r\n"), dwPin / 32);
    return TRUE;
  }
  DWORD dwData = *pReg;
  MmUnmapIoSpace((PVOID)pReg, sizeof(DWORD));
  return (dwData & (1u << (dwPin % 32))) != 0;
}

void EndProgram(HWND hWnd) {
  NOTIFYICONDATA nid = {};
  nid.cbSize = sizeof(nid);
  nid.hWnd = hWnd;
  nid.uID = kTrayIconId;
  Shell_NotifyIcon(NIM_DELETE, &nid);
  DestroyWindow(hWnd);
}

void RunRadioTestDialog(HWND hWnd) {
  INT_PTR nResult = -1;
  HINSTANCE hInst = g_pBtPowerApp->hInstance;
  HRSRC hRes = FindResourceW(hInst, MAKEINTRESOURCE(IDD_BT_RADIOTEST), RT_DIALOG);
  HGLOBAL hData = hRes ? LoadResource(hInst, hRes) : NULL;
  LPCDLGTEMPLATE pTemplate = hData ? (LPCDLGTEMPLATE)LockResource(hData) : NULL;
  if (pTemplate) nResult = DialogBoxIndirectParamW(hInst, pTemplate, NULL, RadioTestDlgProc, 0);
  else BtDebug(TEXT("[BTPower] the radio test dialog cannot be loaded! Err = %x\r\n"), GetLastError());
  if (nResult == 0) EndProgram(hWnd);
  g_pBtPowerApp->hDlg = NULL;
}

}  // namespace

void BtDebug(const WCHAR* pszFormat, ...) {
  WCHAR szLine[256];
  va_list args;
  va_start(args, pszFormat);
  _vsnwprintf(szLine, sizeof(szLine) / sizeof(szLine[0]) - 1, pszFormat, args);
  va_end(args);
  szLine[sizeof(szLine) / sizeof(szLine[0]) - 1] = 0;
  OutputDebugStringW(szLine);
}

BOOL BthGetMode(int* pMode) {
  int nStatus = HCI_HARDWARE_UNKNOWN;
  if (BthGetHardwareStatus(&nStatus) != ERROR_SUCCESS) return FALSE;
  if (nStatus != HCI_HARDWARE_RUNNING) {
    *pMode = 0;
    return TRUE;
  }
  unsigned char mask = 0;
  if (BthReadScanEnableMask(&mask) != ERROR_SUCCESS) return FALSE;
  *pMode = mask <= 3 ? mask + 1 : 5;
  return TRUE;
}

BOOL BthSetMode(int nMode) {
  if (nMode < 0 || nMode > 4) return FALSE;
  // A mode that cannot be read counts as off.
  int nCurrent = 0;
  if (!BthGetMode(&nCurrent)) nCurrent = 0;
  if (nCurrent == 0) {
    if (nMode == 0) return TRUE;
    if (!StackServiceRequest(IOCTL_SERVICE_START, BTE_STACK_UP)) return FALSE;
    return BthWriteScanEnableMask((unsigned char)(nMode - 1)) == ERROR_SUCCESS;
  }
  if (nMode != 0) return BthWriteScanEnableMask((unsigned char)(nMode - 1)) == ERROR_SUCCESS;
  return StackServiceRequest(IOCTL_SERVICE_STOP, BTE_STACK_DOWN);
}

void BthRadioOff() {
  if (!ModulePowered()) {
    BtDebug(TEXT("[BTPower]Need not uint\r\n"));
    return;
  }
  for (int i = 0; i < kRadioOffPolls; ++i) {
    // The request reads the mode into its own variable: the dialog's saved mode
    // stays what it was when the dialog opened.
    int nMode = 0;
    if (!BthGetMode(&nMode)) nMode = 0;
    if (nMode >= 1 && nMode <= 4) {
      BthSetMode(0);
      BtDebug(TEXT("=====[BTPower] Power Off.. BYE\r\n"));
      return;
    }
    BtDebug(TEXT("=====[BTPower] BthGetMode.. %d\r\n"), nMode);
    Sleep(kRadioOffPollMs);
  }
}

LRESULT CALLBACK BluetoothPowerWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  switch (nMsg) {
    case WM_CREATE:
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_BTPOWER_TRAYICON:
      if (lParam == WM_LBUTTONDOWN) {
        if (g_pBtPowerApp->hDlg) SetForegroundWindow(g_pBtPowerApp->hDlg);
        else RunRadioTestDialog(hWnd);
      }
      return 0;
    case WM_BTPOWER_ACTIVATE:
      if (g_pBtPowerApp->hDlg) SetForegroundWindow(g_pBtPowerApp->hDlg);
      else EndProgram(hWnd);
      return 0;
    case WM_BTPOWER_RADIO_OFF:
      BthRadioOff();
      return 1;
  }
  return DefWindowProcW(hWnd, nMsg, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int) {
  for (int i = 0; i < 10 && !IsAPIReady(SH_WMGR); ++i) Sleep(1000);

  g_pBtPowerApp = new (std::nothrow) BtPowerApp();
  if (!g_pBtPowerApp) return 0;
  g_pBtPowerApp->hInstance = hInstance;

  WNDCLASS wc = {};
  wc.lpfnWndProc = BluetoothPowerWndProc;
  wc.hInstance = hInstance;
  wc.lpszClassName = kWindowName;
  if (!RegisterClass(&wc)) return 0;
  g_pBtPowerApp->hWnd = CreateWindow(kWindowName, kWindowName, WS_DISABLED, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, hInstance, NULL);
  if (!g_pBtPowerApp->hWnd) return 0;

  if (!lpCmdLine || !wcsstr(lpCmdLine, TEXT("/noicon"))) {
    NOTIFYICONDATA nid = {};
    nid.cbSize = sizeof(nid);
    nid.hWnd = g_pBtPowerApp->hWnd;
    nid.uID = kTrayIconId;
    nid.uFlags = NIF_MESSAGE | NIF_ICON;
    nid.uCallbackMessage = WM_BTPOWER_TRAYICON;
    nid.hIcon = LoadIcon(hInstance, MAKEINTRESOURCE(IDI_BT_POWER));
    Shell_NotifyIcon(NIM_ADD, &nid);
  }

  BtDebug(TEXT("----[BTPower] is Running \r\n"));
  MSG msg;
  while (GetMessage(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return 0;
}
