// The power manager: system power states.
#pragma once
#include <windows.h>

#define POWER_NAME 0x00000001
#define POWER_FORCE 0x00001000

#define POWER_STATE_ON 0x00010000
#define POWER_STATE_OFF 0x00020000
#define POWER_STATE_CRITICAL 0x00040000
#define POWER_STATE_BOOT 0x00080000
#define POWER_STATE_IDLE 0x00100000
#define POWER_STATE_SUSPEND 0x00200000
#define POWER_STATE_UNATTENDED 0x00400000
#define POWER_STATE_RESET 0x00800000
#define POWER_STATE_USERIDLE 0x01000000
#define POWER_STATE_PASSWORD 0x10000000

// Moves the unit to a power state, by name (pszState) or by the state flags (pszState
// NULL). ERROR_SUCCESS or an error code. Journalled as "power": "suspend|reset|...
// 0xSTATE 0xOPTIONS", then "resume" when a suspend ends. A suspend returns when the
// unit wakes: after [power] suspend_ms of unit time, or at the script's "power resume".
// A reset returns, so that the program can end. [power] fail=N makes every request
// fail with error N.
DWORD SetSystemPowerState(LPCWSTR pszState, DWORD dwStateFlags, DWORD dwOptions);

// Power notifications: records written into the caller's message queue (a read end
// made with CreateMsgQueue) on every change the flags ask for. A record is a
// POWER_BROADCAST: the event (PBT_), the power state's flags, the length in bytes of
// the state's name and the name; records are at least 16 bytes. A suspend (by
// SetSystemPowerState or the script's "power suspend") gives PBT_TRANSITION with
// POWER_STATE_SUSPEND ("suspend"); the wake gives PBT_RESUME, then PBT_TRANSITION
// with POWER_STATE_ON ("on"). A record that finds the queue full is dropped.
#define PBT_TRANSITION 0x00000001
#define PBT_RESUME 0x00000002
#define PBT_POWERSTATUSCHANGE 0x00000004
#define PBT_POWERINFOCHANGE 0x00000100
#define POWER_NOTIFY_ALL 0xFFFFFFFF

typedef struct _POWER_BROADCAST {
  DWORD Message;  // PBT_
  DWORD Flags;    // POWER_STATE_ flags of the new state
  DWORD Length;   // bytes of SystemPowerState, terminator included
  WCHAR SystemPowerState[1];
} POWER_BROADCAST, *PPOWER_BROADCAST;

// NULL with ERROR_INVALID_HANDLE when the queue is not a message queue.
HANDLE RequestPowerNotifications(HANDLE hMsgQ, DWORD Flags);
DWORD StopPowerNotifications(HANDLE h);
