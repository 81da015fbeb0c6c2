// Capture control: the requests to the capture driver, filtered by the capture state;
// the signal, overlay and power threads; suspend and resume.
#include "capture.h"

#include <msgqueue.h>
#include <pm.h>

// Turns capture control codes into driver requests, dropping those that the capture state makes
// pointless, and runs three workers that wait for driver events and power changes. The signal
// worker passes events to the viewer window with blocking sends, the overlay worker only keeps
// flags, and the power worker moves the state to suspended and back. The block and the state are
// shared with the window thread under g_csCapture, which must not be held while sending to the
// window. OpenCamera has to run before the workers start, because they wait for the events it
// makes; CloseCamera ends the workers before it closes their handles.
CAPTURE_BLOCK g_captureBlock;
volatile WORD g_wCaptureState = CAPTURE_IDLE;
CRITICAL_SECTION g_csCapture;
HWND g_hViewerWnd = NULL;
int g_nScreenWidth = 800, g_nScreenHeight = 480;
volatile LONG g_bInitialized = FALSE, g_bCaptureWanted = FALSE, g_bIgnoreTaps = FALSE, g_bOverlayBusy = FALSE;
volatile LONG g_bDisplaySuspended = FALSE, g_bPlayerSuspended = FALSE;

namespace {

// INVALID_HANDLE_VALUE, not NULL, means closed: that is what CreateFileW returns on failure, so a
// later OpenCamera tries again.
HANDLE g_hCamera = INVALID_HANDLE_VALUE;

// The named events the drivers set, in the order the signal thread waits for them.
enum { EV_LOSS_IMAGE, EV_GET_IMAGE, EV_PLUG_IN, EV_RESUME, EV_PLUG_OUT, EV_DDRAW_START, EV_DDRAW_STOP, EV_COUNT };
// Indexed by the EV_ values, so the order must follow the enum. The names are system-wide and have
// to match the setting side letter for letter.
const struct {
  LPCWSTR name;
  LPCWSTR failure;
} kEvents[EV_COUNT] = {
    {u"CameraLossImage", u"[CAMERA] Fail to create CAMERA loss image event \r\n"},
    {u"CameraGetImage", u"[CAMERA] Fail to create CAMERA get image event \r\n"},
    {u"CameraPlugIn", u"[CAMERA] Fail to create SENSOR Plug in event \r\n"},
    {u"CameraResume", u"[SENSOR] Fail to create SENSOR resume event \r\n"},
    {u"CameraPlugOut", u"[CAMERA] Fail to create SENSOR Plug out event \r\n"},
    {u"MT3351_DDRAW_SATRT", u"[CAMERA] Fail to create DDraw start notify event \r\n"},
    {u"MT3351_DDRAW_STOP", u"[CAMERA] Fail to create DDraw stop notify event \r\n"},
};
HANDLE g_hEvents[EV_COUNT];

// Each worker leaves when the stop event is set (a manual-reset event of the
// program's own): closing the handles a thread waits on would not end its wait.
enum { TH_SIGNAL, TH_OVERLAY, TH_POWER, TH_COUNT };
// A non-NULL entry marks a worker as made; StartThread then does not make it again until
// CloseCamera clears the entry.
HANDLE g_hThreads[TH_COUNT];
// Checked as well as the stop event, so a worker that wakes for other work during a stop still
// leaves.
volatile LONG g_bStop[TH_COUNT];
HANDLE g_hStopEvent = NULL;

// Consecutive failed queue reads after which the power thread gives up.
constexpr int kMaxFailedReads = 3;

// Written byte by byte, so the target needs no alignment: 0x1234 becomes 34 12.
void PutLe16(BYTE* p, WORD v) {
  p[0] = (BYTE)v;
  p[1] = (BYTE)(v >> 8);
}
// Low byte first: 800 (0x320) becomes 20 03 00 00.
void PutLe32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = (BYTE)(v >> (8 * i));
}

// One static buffer serves all requests, so callers hold g_csCapture from building to sending. The
// result is only the driver's success or failure; no data comes back.
BOOL SendRequest(DWORD kind, DWORD code, const CAPTURE_BLOCK* block) {
  static BYTE request[CAPTURE_REQUEST_SIZE];
  BuildCaptureRequest(request, kind, code, block);
  return DeviceIoControl(g_hCamera, IOCTL_CAPTURE_REQUEST, request, CAPTURE_REQUEST_SIZE, NULL, 0, NULL, NULL);
}

// A stop with the block's stop flag and reason set first.
BOOL Stop(DWORD dwStopFlag, WORD wReason) {
  // Both values stay in the shared block, so later probes and starts carry them too until they are
  // set again.
  g_captureBlock.dwStopFlag = dwStopFlag;
  g_captureBlock.wStopReason = wReason;
  return CameraPinRunStart(CAPTURE_STOP);
}

// Sets everything a start needs except the rotation field, which the caller fills in itself.
void PrepareStart(int nRotate) {
  g_captureBlock.dwPrepared = 1;
  g_captureBlock.dwMode = 2;
  SetPictureSize(nRotate);
}

// Made on first use. CloseCamera sets the handle back to NULL, so workers started after that get a
// fresh, unsignalled event.
HANDLE StopEvent() {
  if (!g_hStopEvent) g_hStopEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
  return g_hStopEvent;
}

// Makes one worker once, at the given priority; the failure lines are the caller's.
BOOL StartThread(int index, LPTHREAD_START_ROUTINE proc, int priority, LPCWSTR createFailure,
                 LPCWSTR priorityFailure) {
  if (g_hThreads[index]) return TRUE;
  if (!StopEvent()) {
    ViewerDebug(u"%s", createFailure);
    return FALSE;
  }
  // Cleared before the thread exists; a flag left from an earlier CloseCamera would make the new
  // worker leave at its first wait.
  g_bStop[index] = FALSE;
  g_hThreads[index] = CreateThread(NULL, 0, proc, NULL, 0, NULL);
  if (!g_hThreads[index]) {
    ViewerDebug(u"%s", createFailure);
    return FALSE;
  }
  // On this failure the worker is already running and its handle is kept, so FALSE here does not
  // mean that there is no thread.
  if (!CeSetThreadPriority(g_hThreads[index], priority)) {
    ViewerDebug(u"%s", priorityFailure);
    return FALSE;
  }
  return TRUE;
}

// Waits for the stop event or one of the given events; -1 to leave (stop, or a
// failed wait, which is written to the debug output), else the index into events.
int WaitForWork(int thread, const int* events, int count, LPCWSTR name) {
  HANDLE handles[1 + EV_COUNT];
  int which[1 + EV_COUNT];
  int n = 0;
  // The stop event takes slot 0 because the wait reports the lowest signalled slot, so a stop wins
  // over pending work.
  handles[n++] = g_hStopEvent;
  for (int i = 0; i < count; ++i) {
    if (!g_hEvents[events[i]]) continue;  // an event that could not be made never comes
    // Remembers which event sits in which slot, since skipped events shift the rest. With
    // EV_GET_IMAGE missing from the signal thread's list, slots 1 to 3 hold EV_LOSS_IMAGE,
    // EV_PLUG_IN and EV_PLUG_OUT, and a result of 2 gives EV_PLUG_IN.
    which[n] = events[i];
    handles[n++] = g_hEvents[events[i]];
  }
  DWORD r = WaitForMultipleObjects((DWORD)n, handles, FALSE, INFINITE);
  if (g_bStop[thread] || r == WAIT_OBJECT_0) return -1;
  // WAIT_FAILED is 0xFFFFFFFF, far above the slots, and is caught here before it could index the
  // array.
  if (r >= WAIT_OBJECT_0 + (DWORD)n) {
    ViewerDebug(u"[scopeview] %s: wait failed (%u), leaving\r\n", name, GetLastError());
    return -1;
  }
  return which[r - WAIT_OBJECT_0];
}

// Each send blocks until the window has handled the message. An auto-reset event set several times
// meanwhile is seen once afterwards. The thread holds no lock while sending, because the window's
// handlers take g_csCapture.
DWORD WINAPI CameraSignalThread(LPVOID) {
  static const int kWatched[] = {EV_LOSS_IMAGE, EV_GET_IMAGE, EV_PLUG_IN, EV_PLUG_OUT};
  for (;;) {
    int ev = WaitForWork(TH_SIGNAL, kWatched, 4, u"CameraSignalThread");
    if (ev < 0) break;
    // The wait has already reset the event, so a dropped one is not replayed after the resume.
    if (g_wCaptureState == CAPTURE_SUSPENDED) continue;  // pictures during a suspend are dropped
    switch (ev) {
      case EV_LOSS_IMAGE:
        SendMessageW(g_hViewerWnd, WM_SCOPEVIEW_NOSIGNAL, 0, 0);
        break;
      case EV_GET_IMAGE:
        // Set before the blocking send, so a power key handled right after the picture starts
        // already finds it TRUE.
        g_bCaptureWanted = TRUE;
        SendMessageW(g_hViewerWnd, WM_SCOPEVIEW_SIGNAL, 0, 0);
        ViewerDebug(u"***CAMERA get image event!! ***\n\r");
        break;
      case EV_PLUG_IN:
        g_bCaptureWanted = TRUE;
        SendMessageW(g_hViewerWnd, WM_SCOPEVIEW_PLUGIN, 0, 0);
        break;
      case EV_PLUG_OUT:
        // Only unplugging clears the flag in this thread; a lost picture leaves it set.
        g_bCaptureWanted = FALSE;
        SendMessageW(g_hViewerWnd, WM_SCOPEVIEW_PLUGOUT, 0, 0);
        break;
    }
  }
  return 0;
}

// Sends nothing to the window, so it keeps running while OnHasSignal, on the window thread, polls
// g_bOverlayBusy.
DWORD WINAPI OverlayNotifyThread(LPVOID) {
  static const int kWatched[] = {EV_DDRAW_START, EV_DDRAW_STOP};
  for (;;) {
    int ev = WaitForWork(TH_OVERLAY, kWatched, 2, u"OverlayNotifyThread");
    if (ev < 0) break;
    if (ev == EV_DDRAW_START) {
      g_bOverlayBusy = TRUE;
      // An overlay start shows that the player is awake again, which spares OnHasSignal its
      // four-second wait.
      g_bPlayerSuspended = FALSE;
    } else {
      g_bOverlayBusy = FALSE;
    }
  }
  return 0;
}

void OnPowerNotification(const POWER_BROADCAST* pb) {
  if (pb->Message == PBT_TRANSITION &&
      (pb->Flags == POWER_STATE_SUSPEND || pb->Flags == POWER_STATE_OFF)) {
    ViewerDebug(u"[scopeview]Received suspend message, turn off 5150. \r\n");
    EnterCriticalSection(&g_csCapture);
    g_bInitialized = FALSE;
    // Set here, before the window is told, so the signal thread drops pictures from this moment
    // on.
    g_wCaptureState = CAPTURE_SUSPENDED;
    LeaveCriticalSection(&g_csCapture);
    // Sent after the lock is released: the window's handler enters the same critical section, and
    // holding it here would deadlock both threads.
    SendMessageW(g_hViewerWnd, WM_SCOPEVIEW_SUSPEND, 0, 0);
  } else if (pb->Message == PBT_RESUME) {
    EnterCriticalSection(&g_csCapture);
    g_bInitialized = FALSE;
    ViewerDebug(u"[scopeview]Resume ReOpen Camera now. \r\n");
    // Leaving the suspended state lets the signal thread pass events on again and lets InitCamera
    // probe.
    g_wCaptureState = CAPTURE_IDLE;
    g_bCaptureWanted = TRUE;
    LeaveCriticalSection(&g_csCapture);
    // Takes the lock itself. Called with the lock still held, it would keep it during its
    // ShowWindow, as critical sections nest within one thread.
    HandleSystemResume(g_hViewerWnd);
  }
}

DWORD WINAPI CAMERA_PowMonitorThread(LPVOID) {
  ViewerDebug(u"CAMERA_PowMonitorThread\r\n");
  // The reading end of a queue for up to 32 messages of at most 80 bytes each.
  MSGQUEUEOPTIONS options = {sizeof(MSGQUEUEOPTIONS), 0, 32, 80, TRUE};
  HANDLE hQueue = CreateMsgQueue(NULL, &options);
  if (!hQueue) {
    ViewerDebug(u"SPC!CreateMessageQueue ERROR\r\n");
    return 0;
  }
  HANDLE hNotify = RequestPowerNotifications(hQueue, PBT_TRANSITION | PBT_RESUME);
  if (!hNotify) {
    ViewerDebug(u"CAMERA RequestPowerNotifications ERROR!\r\n");
    CloseMsgQueue(hQueue);
    return 0;
  }
  // The record is read into a DWORD-aligned buffer.
  static DWORD buffer[2560 / sizeof(DWORD)];
  int failedReads = 0;
  for (;;) {
    HANDLE waits[2] = {g_hStopEvent, hQueue};
    DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (g_bStop[TH_POWER] || r == WAIT_OBJECT_0) break;
    if (r != WAIT_OBJECT_0 + 1) {
      ViewerDebug(u"[scopeview] CAMERA_PowMonitorThread: wait failed (%u), leaving\r\n", GetLastError());
      break;
    }
    memset(buffer, 0, sizeof buffer);
    DWORD bytes = 0, flags = 0;
    // The timeout is 0 because the wait has just reported a message; the read must not block, or a
    // stop would go unnoticed.
    if (!ReadMsgQueue(hQueue, buffer, sizeof buffer, &bytes, 0, &flags)) {
      ViewerDebug(u"CAM ReadMsgQueue: ERROR!\r\n");
      // A queue that stays signalled while its reads fail would otherwise spin this loop forever.
      // Only failures in a row count: two failures, a success and two more failures do not end the
      // thread.
      if (++failedReads >= kMaxFailedReads) {
        ViewerDebug(u"[scopeview] CAMERA_PowMonitorThread: %d reads failed, leaving\r\n", failedReads);
        break;
      }
      continue;
    }
    failedReads = 0;
    // Message and Flags take the first 8 bytes; records under 16 bytes are skipped without
    // counting as failed reads.
    if (bytes < 16) continue;
    OnPowerNotification(reinterpret_cast<const POWER_BROADCAST*>(buffer));
  }
  // Notifications are stopped before the queue they are written to is closed.
  StopPowerNotifications(hNotify);
  CloseMsgQueue(hQueue);
  ViewerDebug(u"***ERR: CAMERA_PowMonitorThread  exit!!***\n\r");
  return 0;
}

}  // namespace

// Fields go to fixed wire offsets because the struct's own layout differs: wWidth follows the
// picture bytes in memory but belongs at data offset 26. With the 16-byte header, a width of 800
// lands in request bytes 42 and 43 as 20 03.
void BuildCaptureRequest(BYTE* request, DWORD kind, DWORD code, const CAPTURE_BLOCK* block) {
  memset(request, 0, CAPTURE_REQUEST_SIZE);
  WORD length = kind ? CAPTURE_RESET_BLOCK_SIZE : CAPTURE_BLOCK_SIZE;
  PutLe32(request, kind);
  PutLe32(request + 4, code);
  PutLe16(request + 8, length);
  // This address points into the same buffer, so the request has to be sent from where it was
  // built; a copy would still refer to the original.
  PutLe32(request + 12, (DWORD)(UINT_PTR)(request + CAPTURE_HEADER_SIZE));
  if (kind || !block) return;  // the reset block is all zero
  BYTE* d = request + CAPTURE_HEADER_SIZE;
  PutLe32(d + 0, block->dwPrepared);
  memcpy(d + 4, block->picture, 4);
  PutLe16(d + 26, block->wWidth);
  PutLe16(d + 28, block->wHeight);
  PutLe32(d + 32, block->dwMode);
  PutLe32(d + 36, block->dwRotate);
  PutLe32(d + 40, block->dwMirror);
  PutLe32(d + 44, block->dwStopFlag);
  PutLe32(d + 48, block->dwRestart);
  PutLe16(d + 52, block->wStopReason);
}

// A rotation outside 0 to 3 leaves the previous size in place. On an 800 by 480 screen, rotation 1
// gives 480 by 800.
void SetPictureSize(int nRotate) {
  if (nRotate == 0 || nRotate == 2) {
    g_captureBlock.wWidth = (WORD)g_nScreenWidth;
    g_captureBlock.wHeight = (WORD)g_nScreenHeight;
  } else if (nRotate == 1 || nRotate == 3) {
    g_captureBlock.wWidth = (WORD)g_nScreenHeight;
    g_captureBlock.wHeight = (WORD)g_nScreenWidth;
  }
}

BOOL CameraPinRunStart(int nCtrlCode) {
  if (nCtrlCode == CAPTURE_STOP) {
    // A stop is sent whatever the state is, and the state becomes idle even if the driver refuses,
    // so the next probe or start is not filtered out.
    BOOL ok = SendRequest(0, CAPTURE_STOP, &g_captureBlock);
    g_wCaptureState = CAPTURE_IDLE;
    return ok;
  }
  if (nCtrlCode == CAPTURE_PROBE) {
    // A repeated probe returns TRUE without asking the driver. As the state becomes probed even
    // without a signal, InitCamera and RestartCamera follow a failed probe with a stop; otherwise
    // the next probe would report success.
    if (g_wCaptureState == CAPTURE_PROBED) return TRUE;
    BOOL ok = SendRequest(0, CAPTURE_PROBE, &g_captureBlock);
    g_wCaptureState = CAPTURE_PROBED;
    return ok;
  }
  if (((nCtrlCode & CAPTURE_RUN) && g_wCaptureState == CAPTURE_RUNNING) ||
      ((nCtrlCode & CAPTURE_RUN_PREPARE) && g_wCaptureState == CAPTURE_PREPARED)) {
    ViewerDebug(u"[scopeview]CameraPinRunStart: CtrlCode = %d return directly \r\n", nCtrlCode);
    return TRUE;
  }
  if (nCtrlCode & (CAPTURE_RUN | CAPTURE_RUN_PREPARE)) {
    BOOL ok = SendRequest(0, (DWORD)nCtrlCode, &g_captureBlock);
    // A start does not lift a suspend: the state stays suspended.
    if (g_wCaptureState != CAPTURE_SUSPENDED)
      g_wCaptureState = (nCtrlCode & CAPTURE_RUN) ? CAPTURE_RUNNING : CAPTURE_PREPARED;
    return ok;
  }
  // Other codes, such as 8, send nothing and count as success.
  return TRUE;
}

// Leaves g_wCaptureState alone, so the calls after it are still filtered by the earlier state.
BOOL CameraReset(void) { return SendRequest(1, CAPTURE_STOP, NULL); }

// Can be called again: only what is still missing is opened or made. FALSE reports a missing
// event, not a missing driver.
BOOL OpenCamera(void) {
  BOOL ok = TRUE;
  if (g_hCamera == INVALID_HANDLE_VALUE) {
    SetPictureSize(0);
    g_captureBlock.dwRotate = 0;
    // Without the driver every control call fails, which reads as "no signal".
    g_hCamera = CreateFileW(u"MDK1:", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  }
  for (int i = 0; i < EV_COUNT; ++i) {
    if (g_hEvents[i]) continue;
    // Auto-reset, so each set is taken by one wait. If the name already exists, this opens that
    // event.
    g_hEvents[i] = CreateEventW(NULL, FALSE, FALSE, kEvents[i].name);
    if (!g_hEvents[i]) {
      ViewerDebug(u"%s", kEvents[i].failure);
      ok = FALSE;
    }
  }
  return ok;
}

// Returns TRUE on every path, so the result does not say whether a signal was found.
BOOL InitCamera(BOOL bStopAfterProbe) {
  EnterCriticalSection(&g_csCapture);
  if (g_wCaptureState == CAPTURE_RUNNING) {
    ViewerDebug(u"InitCamera, already initialized, return now! \r\n");
  } else if (g_wCaptureState == CAPTURE_SUSPENDED) {
    ViewerDebug(u"InitCamera, in suspend state, return now! \r\n");
  } else {
    g_captureBlock.dwRestart = 0;
    g_captureBlock.wStopReason = STOP_NO_SIGNAL;
    BOOL signal = CameraPinRunStart(CAPTURE_PROBE);
    if (!signal) ViewerDebug(u"CameraPinRunStart Not detect Single, Hide Window \r\n");
    // With a signal and no stop asked for, the state stays "probed": the start waits
    // for the driver's picture event.
    if (!signal || bStopAfterProbe) Stop(1, STOP_NO_SIGNAL);
    if (g_wCaptureState != CAPTURE_SUSPENDED) g_bInitialized = TRUE;
  }
  LeaveCriticalSection(&g_csCapture);
  return TRUE;
}

BOOL RestartCamera(int nRotate, BOOL bToggleMirror) {
  EnterCriticalSection(&g_csCapture);
  g_captureBlock.dwRestart = 1;
  // Stopping first brings the state to idle, so the probe really reaches the driver and the start
  // codes below are not dropped as already running.
  Stop(1, STOP_TAP);
  if (!CameraPinRunStart(CAPTURE_PROBE)) {
    Stop(1, STOP_NO_SIGNAL);
    LeaveCriticalSection(&g_csCapture);
    return FALSE;
  }
  // A mirror tap flips 0 to 1 and back; a rotation tap always clears the mirror.
  g_captureBlock.dwMirror = bToggleMirror ? (g_captureBlock.dwMirror ? 0 : 1) : 0;
  m_FligData = g_captureBlock.dwMirror;
  // Saved only after a successful probe. The caller has already put the new rotation into
  // m_Rotate.
  SetVideoRegValue(m_Rotate, m_FligData);
  PrepareStart(nRotate);
  g_captureBlock.dwRotate = (DWORD)nRotate;
  // Both codes are sent in this order with the block filled in beforehand, since each request
  // carries a copy of it.
  CameraPinRunStart(CAPTURE_RUN_PREPARE);
  CameraPinRunStart(CAPTURE_RUN);
  LeaveCriticalSection(&g_csCapture);
  return TRUE;
}

// Runs on the power thread. The probe's result is ignored and the stop follows at once, so the
// capture ends idle and a later picture event starts it.
BOOL HandleSystemResume(HWND hWnd) {
  EnterCriticalSection(&g_csCapture);
  ViewerDebug(u"====HandleSystemResume====\r\n");
  g_captureBlock.dwRestart = 0;
  CameraPinRunStart(CAPTURE_PROBE);
  BOOL ok = Stop(1, STOP_UNPLUGGED);
  g_bInitialized = TRUE;
  LeaveCriticalSection(&g_csCapture);
  // Outside the lock: hiding sends to the window thread, which may be waiting for it.
  ShowWindow(hWnd, SW_HIDE);
  // Taps were turned off by the suspend message or the power key; this is where they are allowed
  // again.
  g_bIgnoreTaps = FALSE;
  return ok;
}

// Call after OpenCamera: WaitForWork leaves out events without a handle, and the thread would then
// wait for the stop event alone.
BOOL InitSignalThread(void) {
  return StartThread(TH_SIGNAL, CameraSignalThread, 200, u"[scopeview] Fail to create CAMERA Signal Change Thread \r\n",
                     u"[scopeview] Fail to set CAMERA Signal Change Thread priority as 200 \r\n");
}

BOOL InitOverlayNotifyThread(void) {
  return StartThread(TH_OVERLAY, OverlayNotifyThread, 200, u"[CAMERA] Fail to create CAMERA DDraw Notify thread \r\n",
                     u"[CAMERA] Fail to set CAMERA DDraw Notify thread priority as 200 \r\n");
}

// Needs g_csCapture initialized and g_hViewerWnd set, since a notification can arrive as soon as
// the thread runs.
BOOL CAMERA_InitPowerMonitorThread(void) {
  if (g_hThreads[TH_POWER]) return TRUE;
  if (!StartThread(TH_POWER, CAMERA_PowMonitorThread, 201, u"[CAMERA] Fail to create CAMERA pow monitor thread \r\n",
                   u"[CAMERA] Fail to set CAMERA pow monitor thread priority as 201 \r\n"))
    return FALSE;
  ViewerDebug(u"CAMERA_InitPowerMonitorThread ok!!\n\r");
  return TRUE;
}

// Meant for the window thread. A second call finds the handles cleared and closes nothing twice.
void CloseCamera(BOOL bStop) {
  for (int i = 0; i < TH_COUNT; ++i) g_bStop[i] = bStop;
  if (bStop && g_hStopEvent) {
    SetEvent(g_hStopEvent);
    // A worker may be sending to this (the window) thread: take its messages while
    // waiting, so that it can see the stop. Bounded, should a worker hang elsewhere.
    for (int i = 0; i < TH_COUNT; ++i) {
      if (!g_hThreads[i]) continue;
      // 500 waits of 10 ms give each worker about 5 seconds, so at worst about 15 seconds for the
      // three.
      for (int tries = 0; tries < 500 && WaitForSingleObject(g_hThreads[i], 10) == WAIT_TIMEOUT; ++tries) {
        MSG msg;
        // Peeking delivers messages sent by other threads straight to the window procedure, which
        // frees a blocked worker; posted ones stay queued.
        PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE);
      }
    }
  }
  if (g_hCamera != INVALID_HANDLE_VALUE) {
    CloseHandle(g_hCamera);
    g_hCamera = INVALID_HANDLE_VALUE;
  }
  for (HANDLE& h : g_hThreads) {
    if (h) CloseHandle(h);
    h = NULL;
  }
  for (HANDLE& h : g_hEvents) {
    if (h) CloseHandle(h);
    h = NULL;
  }
  // Closed last, since the workers wait on it.
  if (bStop && g_hStopEvent) {
    CloseHandle(g_hStopEvent);
    g_hStopEvent = NULL;
  }
}
