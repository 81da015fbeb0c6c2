// The camera viewer's capture control: the protocol of the capture driver "MDK1:",
// the capture state, the worker threads and the power handling, and the state that
// the window side shares with them.
#pragma once
#include <windows.h>

// Messages of the viewer window.
#define WM_SCOPEVIEW_HIDE 0x402
#define WM_SCOPEVIEW_INIT 0x403
#define WM_SCOPEVIEW_PLUGOUT 0x404
#define WM_SCOPEVIEW_PLUGIN 0x405
#define WM_SCOPEVIEW_NOSIGNAL 0x406
#define WM_SCOPEVIEW_SIGNAL 0x407
#define WM_SCOPEVIEW_SUSPEND 0x408
#define POWERKEY_DETECT 0x7001
#define WM_SCOPEVIEW_EXIT 0x7002
// Told to every top-level window when the AV-in picture takes the screen and leaves it.
#define WM_AVIN_STARTING 0x9201
#define WM_AVIN_STOPPED 0x9202

// The capture driver's one control code and its request.
#define IOCTL_CAPTURE_REQUEST 0x88000408
#define CAPTURE_REQUEST_SIZE 1024
#define CAPTURE_HEADER_SIZE 16
#define CAPTURE_BLOCK_SIZE 56
#define CAPTURE_RESET_BLOCK_SIZE 52

// Capture control codes.
#define CAPTURE_PROBE 1
#define CAPTURE_RUN 2
#define CAPTURE_STOP 4
#define CAPTURE_RUN_PREPARE 0x20

// Capture states.
#define CAPTURE_IDLE 0
#define CAPTURE_PROBED 1
#define CAPTURE_PREPARED 2
#define CAPTURE_RUNNING 3
#define CAPTURE_SUSPENDED 4

// Why a capture is stopped (block offset 52).
#define STOP_UNPLUGGED 0  // also after a resume
#define STOP_EXIT 1
#define STOP_TAP 2        // also the power key
#define STOP_NO_SIGNAL 3

// The capture control block sent with every control call (56 bytes on the wire,
// written field by field).
typedef struct {
  DWORD dwPrepared;     // 0: 1 when a start is prepared
  BYTE picture[4];      // 4: 0, 128, 128, 128 once a signal came
  WORD wWidth;          // 26
  WORD wHeight;         // 28
  DWORD dwMode;         // 32: 2 when a start is prepared
  DWORD dwRotate;       // 36: quarter turns 0..3
  DWORD dwMirror;       // 40: 0 or 1
  DWORD dwStopFlag;     // 44: 1 before every stop but the one at exit
  DWORD dwRestart;      // 48: 1 before the stop of a tap restart, else 0 before a probe
  WORD wStopReason;     // 52
} CAPTURE_BLOCK;

// Fills the 1024-byte request: the header (kind 0 for control codes, 1 for the reset;
// the code; the data's length; the data's address, cut to 32 bits as the driver's
// field is) and the data right after it. The rest of the buffer is zero.
void BuildCaptureRequest(BYTE* request, DWORD kind, DWORD code, const CAPTURE_BLOCK* block);

// Shared by the window thread and the workers. Words written by one side and read
// by the other; the capture calls and the state change under g_csCapture.
extern CAPTURE_BLOCK g_captureBlock;
extern volatile WORD g_wCaptureState;
extern CRITICAL_SECTION g_csCapture;
extern HWND g_hViewerWnd;
extern int g_nScreenWidth, g_nScreenHeight;
extern DWORD m_Rotate, m_FligData;  // the registry's rotation and mirror
extern volatile LONG g_bInitialized, g_bCaptureWanted, g_bIgnoreTaps, g_bOverlayBusy;
extern volatile LONG g_bDisplaySuspended, g_bPlayerSuspended;

BOOL CameraPinRunStart(int nCtrlCode);
// The driver's reset (header kind 1, the 52-byte zero block).
BOOL CameraReset(void);
BOOL OpenCamera(void);
BOOL InitCamera(BOOL bStopAfterProbe);
BOOL RestartCamera(int nRotate, BOOL bToggleMirror);
BOOL HandleSystemResume(HWND hWnd);
BOOL InitSignalThread(void);
BOOL InitOverlayNotifyThread(void);
BOOL CAMERA_InitPowerMonitorThread(void);
void CloseCamera(BOOL bStop);
// Width and height of the picture for a rotation: the screen's, swapped for a quarter turn.
void SetPictureSize(int nRotate);

// The window side (viewer.cpp), used by the capture side.
BOOL SetVideoRegValue(DWORD dwRotate, DWORD dwFlip);
void ViewerDebug(LPCWSTR format, ...);

// The window side (viewer.cpp).
LRESULT CALLBACK ViewerWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GetVideoRegValue(void);
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);
