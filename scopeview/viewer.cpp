// The camera viewer's program and window: start-up, the registry settings, the
// window procedure and what it does on the capture events, taps and other programs'
// messages.
#include <stdarg.h>

#include "capture.h"
#include "resource.h"

// Runs the viewer on its window thread: start-up loads the settings, makes a hidden window, starts
// the capture workers and probes once, then the message loop takes over. The signal worker's
// messages reach ViewerWndProc, whose handlers start or stop the capture, show or hide the window,
// switch the audio and tell other programs. Driver calls are made under g_csCapture. The rotation
// and mirror kept here are changed by taps, saved during the restart and reused when the next
// signal comes. On exit g_bExiting is set before the workers are stopped, because they may still
// be sending.
DWORD m_Rotate = 0, m_FligData = 0;

namespace {

HINSTANCE g_hInst = NULL;
HANDLE g_hInstanceMutex = NULL;
WCHAR szTitle[MAX_LOADSTRING];
WCHAR szWindowClass[MAX_LOADSTRING];
// Zero until WinMain registers the message, which has to happen before the first broadcast.
UINT g_uAvinMessage = 0;
// The path last asked for, so a repeated signal or loss does not switch again.
volatile LONG g_bAudioAvin = FALSE;
// Taken with an interlocked exchange by OnScreenTap while a restart runs.
volatile LONG g_lTapBusy = 0;
// Set once the exit began: capture events the workers sent meanwhile change nothing.
bool g_bExiting = false;

// The registered message of the settings program's menu key; kept, never used.
const UINT g_uScanCodeMenu = RegisterWindowMessageW(u"SCAN_CODE_MENU");

// Opened by both registry functions but created by neither: without the key the settings stay at 0
// and nothing is saved.
const LPCWSTR kAvinKey = u"AVIN";

// A DWORD setting of the key: only a REG_DWORD of 4 bytes counts; a value of
// another type or size is as if missing, and says so on the debug output.
BOOL ReadDword(HKEY hKey, LPCWSTR name, DWORD* value) {
  DWORD type = 0, data = 0, size = sizeof data;
  const LONG rc = RegQueryValueExW(hKey, name, NULL, &type, reinterpret_cast<LPBYTE>(&data), &size);
  // A value over 4 bytes gives ERROR_MORE_DATA and goes on to be logged below; a value that is
  // simply absent returns quietly. The caller's variable changes only on success.
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return FALSE;
  if (rc == ERROR_MORE_DATA || type != REG_DWORD || size != sizeof data) {
    ViewerDebug(u"Registry value \"%s\" is type %u of %u bytes, not taken: treated as missing\r\n", name,
                (unsigned)type, (unsigned)size);
    return FALSE;
  }
  *value = data;
  return TRUE;
}

// The audio path follows the picture: switched only when it changes.
void SwitchAudioToAvin(BOOL bAvin) {
  if (g_bAudioAvin == bAvin) return;
  waveOutMessage((HWAVEOUT)0, bAvin ? WAVEOUT_MSG_AVIN_ON : WAVEOUT_MSG_AVIN_OFF, 0, 1);
  g_bAudioAvin = bAvin;
}

// The first parameter is 0 when the picture starts and 1 when it has stopped. Posting does not
// wait for the receivers.
void BroadcastAvin(WPARAM stopped) { PostMessageW(HWND_BROADCAST, g_uAvinMessage, stopped, 0); }

// Other programs are told first, then the window is shown, and the capture starts last. All waits
// here block the window thread, and with it the signal worker whose send is being handled.
void OnHasSignal(HWND hWnd) {
  ViewerDebug(u"[scopeview] XXXXXXXX---- Has Signal ----XXXXXXX\r\n");
  if (g_wCaptureState == CAPTURE_SUSPENDED) return;
  if (FindWindowW(NULL, u"VIDEO_TAVO_KIRP")) {
    if (g_bDisplaySuspended) {
      ViewerDebug(u"[scopeview] MP4 Player is Running.\r\n");
      // The media player wakes the display first: wait until the panel is on.
      HDC hdc = GetDC(NULL);
      // Starts at a value other than 0, so a query that writes nothing is not taken for a panel
      // that is on.
      DWORD dwPowerState = 4;
      // Sixteen queries with 15 pauses of 200 ms: about 3 seconds at most, after which the start
      // goes on regardless.
      for (int i = 0; i <= 15; ++i) {
        if (i > 0) Sleep(200);
        ExtEscape(hdc, DISPLAY_ESCAPE_GET_POWER_STATE, 0, NULL, sizeof dwPowerState,
                  reinterpret_cast<LPSTR>(&dwPowerState));
        if (dwPowerState == 0) break;
      }
      ReleaseDC(NULL, hdc);
      ViewerDebug(u"[scopeview] dwPowerState: %d.\r\n", (int)dwPowerState);
      g_bDisplaySuspended = FALSE;
    }
    PostMessageW(HWND_BROADCAST, WM_AVIN_STARTING, 0, 0);
    Sleep(50);
  }
  if (FindWindowW(u"LOBELVIEW", NULL)) {
    ViewerDebug(u"[scopeview] CMMB Player is Running.\r\n");
    // The long wait applies only to the first signal after a suspend, unless an overlay start has
    // already cleared the flag.
    if (g_bPlayerSuspended) {
      Sleep(4000);
      g_bPlayerSuspended = FALSE;
    }
    BroadcastAvin(0);
    // Gives the player up to 200 times 5 ms, one second, to release the overlay.
    for (int i = 0; i < 200 && g_bOverlayBusy; ++i) Sleep(5);
  }
  if (FindWindowW(NULL, u"SORRELNET")) PostMessageW(HWND_BROADCAST, WM_AVIN_STARTING, 0, 0);
  ShowWindow(hWnd, SW_SHOWNORMAL);
  if (GetForegroundWindow() != hWnd) {
    SetForegroundWindow(hWnd);
    SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  // Held over the whole sequence, so a suspend or resume cannot change the block or the state
  // between two requests.
  EnterCriticalSection(&g_csCapture);
  CameraReset();
  g_captureBlock.dwRestart = 0;
  // Also moves a running state to probed, so CameraPinRunStart does not drop the two start codes
  // below. The start goes on whatever the probe returns.
  CameraPinRunStart(CAPTURE_PROBE);
  g_captureBlock.dwPrepared = 1;
  g_captureBlock.dwMode = 2;
  g_captureBlock.dwMirror = m_FligData;
  g_captureBlock.dwRotate = m_Rotate;
  SetPictureSize((int)m_Rotate);
  static const BYTE kPicture[4] = {0, 128, 128, 128};
  memcpy(g_captureBlock.picture, kPicture, 4);
  CameraPinRunStart(CAPTURE_RUN_PREPARE);
  CameraPinRunStart(CAPTURE_RUN);
  LeaveCriticalSection(&g_csCapture);
}

// The locked way to stop for the window side. The fields are set inside the lock because the
// request is built from the shared block.
void StopCapture(DWORD dwStopFlag, WORD wReason) {
  EnterCriticalSection(&g_csCapture);
  g_captureBlock.dwStopFlag = dwStopFlag;
  g_captureBlock.wStopReason = wReason;
  CameraPinRunStart(CAPTURE_STOP);
  LeaveCriticalSection(&g_csCapture);
}

void OnNoSignal(HWND hWnd) {
  ViewerDebug(u"[scopeview] XXXXXXXX---- NO Signal ----XXXXXXX\r\n");
  StopCapture(1, STOP_NO_SIGNAL);
  // Sent to a window of this same thread, so the handler runs at once and the window is hidden
  // before the others are told.
  SendMessageW(hWnd, WM_SCOPEVIEW_HIDE, 0, 0);
  PostMessageW(HWND_BROADCAST, WM_AVIN_STOPPED, 0, 0);
  Sleep(10);
  BroadcastAvin(1);
}

void OnPlugOut(HWND hWnd) {
  ViewerDebug(u"[scopeview] XXXXXXXX---- Plug Out ----XXXXXXX\r\n");
  // Unlike a lost signal, unplugging matters only while a capture runs; otherwise the window is
  // not touched and nothing is broadcast.
  if (!g_bInitialized || g_wCaptureState != CAPTURE_RUNNING) return;
  StopCapture(1, STOP_UNPLUGGED);
  Sleep(10);
  if (GetForegroundWindow() != hWnd) SetForegroundWindow(hWnd);
  InvalidateRect(hWnd, NULL, TRUE);
  SendMessageW(hWnd, WM_SCOPEVIEW_HIDE, 0, 0);
  Sleep(10);
  PostMessageW(HWND_BROADCAST, WM_AVIN_STOPPED, 0, 0);
  BroadcastAvin(1);
}

// Once g_bIgnoreTaps is set by a suspend or the power key, only HandleSystemResume clears it.
void OnScreenTap(HWND hWnd, BOOL bMirror) {
  if (g_bIgnoreTaps) return;
  ShowWindow(hWnd, SW_SHOWNORMAL);
  SetForegroundWindow(hWnd);
  // A tap that arrives while a restart is under way is dropped, not queued.
  if (InterlockedCompareExchange(&g_lTapBusy, 1, 0) != 0) return;
  if (bMirror) {
    RestartCamera((int)m_Rotate, TRUE);
  } else {
    // Quarter turns go 0, 1, 2, 3 and back to 0. The new value is stored first because
    // RestartCamera saves m_Rotate to the registry.
    DWORD rotate = (m_Rotate + 1) % 4;
    m_Rotate = rotate;
    if (rotate <= 3) RestartCamera((int)rotate, FALSE);
  }
  InterlockedExchange(&g_lTapBusy, 0);
}

void OnPowerKey() {
  ViewerDebug(u"[scopeview]------ POWERKEY_DETECT --------  \r\n");
  // A second press does nothing until the signal thread or a resume sets the flag again.
  if (!g_bCaptureWanted) return;
  StopCapture(1, STOP_TAP);
  g_bIgnoreTaps = TRUE;
  g_bCaptureWanted = FALSE;
}

void OnExit(HWND hWnd) {
  ViewerDebug(u"Received exit message, exit now \r\n");
  // Must come before CloseCamera, which lets blocked worker messages in while it waits; a late
  // signal would otherwise start the capture again.
  g_bExiting = true;
  StopCapture(0, STOP_EXIT);
  g_bInitialized = FALSE;
  CloseCamera(TRUE);
  // The unit's own sound comes back with the viewer's end.
  SwitchAudioToAvin(FALSE);
  Sleep(1);
  ShowWindow(hWnd, SW_SHOW);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hWnd, &ps);
  RECT rc;
  GetClientRect(hWnd, &rc);
  DrawTextW(hdc, u"No Video, exit now!", -1, &rc, DT_CENTER | DT_TOP);
  EndPaint(hWnd, &ps);
  InvalidateRect(hWnd, NULL, TRUE);
  // Runs the WM_DESTROY handler directly: it posts the quit message that ends WinMain's loop and
  // brings the task bar back.
  SendMessageW(hWnd, WM_DESTROY, 0, 0);
}

// Looked up on each call; without a task bar nothing happens.
void ShowTaskBar(int nCmdShow) {
  HWND hTaskBar = FindWindowW(u"HHTaskBar", NULL);
  if (hTaskBar) ShowWindow(hTaskBar, nCmdShow);
}

ATOM MyRegisterClass(HINSTANCE hInstance, LPCWSTR szClass) {
  WNDCLASSW wc = {};
  // CS_DBLCLKS turns the second press of a quick double tap into a double-click message, which
  // ViewerWndProc swallows, so it counts as one tap.
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = ViewerWndProc;
  wc.hInstance = hInstance;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = szClass;
  return RegisterClassW(&wc);
}

BOOL InitInstance(HINSTANCE hInstance) {
  g_hInst = hInstance;
  g_hInstanceMutex = CreateMutexW(NULL, TRUE, u"scopeviewInstance");
  // Read right after CreateMutexW, before another call can change it: the handle is valid even
  // when the name was already taken.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    MessageBoxW(NULL, u"scopeview.exe is already running!", NULL, MB_OK);
    return FALSE;
  }
  // Released at once; the open handle keeps the name taken while the program runs.
  ReleaseMutex(g_hInstanceMutex);
  // Needed by CreateWindowW below and later by SetPictureSize, so it is read before both.
  g_nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  g_nScreenHeight = GetSystemMetrics(SM_CYSCREEN);
  HWND hWnd = CreateWindowW(szWindowClass, szTitle, WS_VISIBLE, 0, 0, g_nScreenWidth, g_nScreenHeight, NULL, NULL,
                            hInstance, NULL);
  if (!hWnd) return FALSE;
  // Set before WinMain starts the workers, which send to this handle.
  g_hViewerWnd = hWnd;
  ShowTaskBar(SW_HIDE);
  MoveWindow(hWnd, 0, 0, g_nScreenWidth, g_nScreenHeight, TRUE);
  ShowWindow(hWnd, SW_HIDE);
  return TRUE;
}

}  // namespace

void ViewerDebug(LPCWSTR format, ...) {
  WCHAR text[512];
  va_list args;
  va_start(args, format);
  // Writes at most 511 characters and adds no terminator when the text fills them, so the last
  // element is set by hand; longer text is cut.
  _vsnwprintf(text, 511, format, args);
  va_end(args);
  text[511] = 0;
  OutputDebugStringW(text);
}

BOOL GetVideoRegValue(void) {
  HKEY hKey;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAvinKey, 0, 0, &hKey) != ERROR_SUCCESS) return FALSE;
  DWORD flip = 0, rotate = 0;
  // The mirror is read first, and without it the rotation is not read. Whatever is missing keeps
  // its earlier value.
  BOOL ok = ReadDword(hKey, u"AvinFlag", &flip);
  if (ok) {
    m_FligData = flip ? 1 : 0;
    ok = ReadDword(hKey, u"AvinRote", &rotate);
    // A rotation the capture cannot take starts upright.
    if (ok) m_Rotate = rotate <= 3 ? rotate : 0;
  }
  RegCloseKey(hKey);
  return ok;
}

BOOL SetVideoRegValue(DWORD dwRotate, DWORD dwFlip) {
  HKEY hKey;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAvinKey, 0, 0, &hKey) != ERROR_SUCCESS) return FALSE;
  // The mirror is written only if the rotation was, and TRUE means both were stored.
  BOOL ok = RegSetValueExW(hKey, u"AvinRote", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwRotate),
                           sizeof dwRotate) == ERROR_SUCCESS &&
            RegSetValueExW(hKey, u"AvinFlag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwFlip), sizeof dwFlip) ==
                ERROR_SUCCESS;
  RegCloseKey(hKey);
  return ok;
}

// Capture messages arrive through SendMessageW, so the sending worker waits until the case
// returns.
LRESULT CALLBACK ViewerWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SCOPEVIEW_HIDE:
      Sleep(10);
      ShowWindow(hWnd, SW_HIDE);
      return 0;
    case WM_SCOPEVIEW_INIT:
      if (g_bExiting) return 0;
      Sleep(50);
      InitCamera(FALSE);
      return 0;
    case WM_SCOPEVIEW_PLUGOUT:
      if (g_bExiting) return 0;
      OnPlugOut(hWnd);
      SwitchAudioToAvin(FALSE);
      return 0;
    // Starts nothing: the capture waits for the driver's picture event.
    case WM_SCOPEVIEW_PLUGIN:
      ViewerDebug(u"[scopeview] XXXXXXXX---- Plug In ----XXXXXXX\r\n");
      Sleep(10);
      return 0;
    case WM_SCOPEVIEW_NOSIGNAL:
      if (g_bExiting) return 0;
      OnNoSignal(hWnd);
      SwitchAudioToAvin(FALSE);
      return 0;
    case WM_SCOPEVIEW_SIGNAL:
      if (g_bExiting) return 0;
      OnHasSignal(hWnd);
      SwitchAudioToAvin(TRUE);
      return 0;
    case WM_SCOPEVIEW_SUSPEND:
      // The power thread has let go of the lock before sending, so it can be entered here.
      EnterCriticalSection(&g_csCapture);
      g_wCaptureState = CAPTURE_SUSPENDED;
      LeaveCriticalSection(&g_csCapture);
      g_bIgnoreTaps = TRUE;
      // These two make the next OnHasSignal wait for the panel and for the player to wake.
      g_bDisplaySuspended = TRUE;
      g_bPlayerSuspended = TRUE;
      return 0;
    case POWERKEY_DETECT:
      OnPowerKey();
      return 0;
    case WM_SCOPEVIEW_EXIT:
      ViewerDebug(u"[scopeview]------ WM_SCOPEVIEW_EXIT --------  \r\n");
      if (!g_bExiting) OnExit(hWnd);
      return 0;
    case WM_CLOSE:
      // Asked to close (by the shell or another program): the viewer ends as on its
      // exit message, with the capture stopped and the sound and the task bar given
      // back; the default handling would only destroy the window.
      if (!g_bExiting) OnExit(hWnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair marks the window as painted; without it WM_PAINT would keep coming.
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
    case WM_ACTIVATE:
      return 0;
    case WM_LBUTTONDBLCLK:
    case 0x206:  // the right and middle buttons' double-clicks
    case 0x209:
    case 0x20D:  // and the extra buttons'
      return 0;
    case WM_LBUTTONDOWN:
      // The left half rotates and the right half mirrors: at a width of 800, x 399 rotates and x
      // 400 mirrors.
      OnScreenTap(hWnd, LOWORD(lParam) < g_nScreenWidth / 2 ? FALSE : TRUE);
      return 0;
    case WM_DESTROY:
      Sleep(500);
      PostQuitMessage(0);
      ShowTaskBar(SW_SHOW);
      return 0;
  }
  return DefWindowProcW(hWnd, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int) {
  (void)g_uScanCodeMenu;
  LoadStringW(hInstance, IDS_APP_TITLE, szTitle, MAX_LOADSTRING);
  LoadStringW(hInstance, IDC_SCOPEVIEW, szWindowClass, MAX_LOADSTRING);
  MyRegisterClass(hInstance, szWindowClass);
  // Has to come before the workers and the first InitCamera, which enter it.
  InitializeCriticalSection(&g_csCapture);
  GetVideoRegValue();
  ViewerDebug(u"----------GetVideoRegValue:m_FligData=%d,m_Rotate=%d----------\r\n", (int)m_FligData, (int)m_Rotate);
  if (!InitInstance(hInstance)) return 0;
  g_bCaptureWanted = FALSE;
  // Programs that register the same string get the same number, which is how the broadcast is
  // recognized.
  g_uAvinMessage = RegisterWindowMessageW(u"MTK3351_AV-IN");
  ViewerDebug(u"[scopeview]: Get AV-IN Message ID = %d \r\n", (int)g_uAvinMessage);
  // Before the workers, which wait for its events. Its result is not checked, so the window runs
  // even without the driver.
  OpenCamera();
  if (!InitSignalThread()) ViewerDebug(u"[CAMERA] Fail to init CAMERA loss image thread \r\n");
  if (!CAMERA_InitPowerMonitorThread()) ViewerDebug(u"[CAMERA] Fail to init CAMERA Pow monitor thread \r\n");
  InitOverlayNotifyThread();
  // FALSE leaves a found signal in the probed state; the driver's picture event then starts the
  // capture.
  InitCamera(FALSE);
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Whatever ended the loop, no worker outlives the program's window thread.
  if (!g_bExiting) CloseCamera(TRUE);
  return (int)msg.wParam;
}
