// The shell's notification area (tray). The unit shows no task bar: each icon added,
// changed or deleted is a "tray" line of the journal, and the script reaches the
// icon's window with its "post" step (the callback message and the pen message).
#pragma once
#include <windows.h>

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004

typedef struct _NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[64];
} NOTIFYICONDATAW, *PNOTIFYICONDATAW;
typedef NOTIFYICONDATAW NOTIFYICONDATA;
typedef PNOTIFYICONDATAW PNOTIFYICONDATA;

// The size of the record on the device (32-bit fields); accepted besides ours. The
// tip of such a record is read only as far as it reaches.
#define NOTIFYICONDATAW_DEVICE_SIZE 152

// FALSE with ERROR_INVALID_PARAMETER for a bad record or action, with
// ERROR_ALREADY_EXISTS when the icon (window and id) is there already, with
// ERROR_NOT_FOUND (1168) when it is not there to change or delete.
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);
#define Shell_NotifyIcon Shell_NotifyIconW
