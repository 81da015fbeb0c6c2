#pragma once
#include <windows.h>

// ---------------------------------------------------------------------------
// The board's hardware layer. KernelIoControl answers the codes below from the unit's
// [HAL] section; a code it does not know fails with ERROR_NOT_SUPPORTED. Every call is
// journalled like a driver call ("ioctl HAL 0x........ <input> -> ok|error N").
BOOL KernelIoControl(DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned);

// The device id: a DEVICE_ID record followed by the preset and platform id bytes.
// An output smaller than the whole record fails with ERROR_INSUFFICIENT_BUFFER and,
// when it holds at least a DWORD, receives the size needed in dwSize.
#define IOCTL_HAL_GET_DEVICEID 0x01010054
typedef struct _DEVICE_ID {
  DWORD dwSize;
  DWORD dwPresetIDOffset;  // 0: no preset id
  DWORD dwPresetIDBytes;
  DWORD dwPlatformIDOffset;  // 0: no platform id
  DWORD dwPlatformIDBytes;
} DEVICE_ID, *PDEVICE_ID;

// The board's version texts (NUL-terminated UTF-16; the output must hold the whole
// text, else ERROR_INSUFFICIENT_BUFFER).
#define IOCTL_HAL_GET_ROM_VERSION 0x01012070
#define IOCTL_HAL_GET_BOOT_VERSION 0x01012074

// The GPIO pin that powers the Bluetooth module: the output (at least 4 bytes; the
// device's callers give 12) receives the pin number in its first DWORD ([HAL] bt_pin).
#define IOCTL_HAL_GET_BT_HW_PIN 0x01012034

// API sets of the system; IsAPIReady tells whether one has started (unit.ini [API]
// not_ready lists those that have not).
#define SH_WMGR 17
#define SH_GDI 16
#define SH_SHELL 21
#define SH_DEVMGR_APIS 20
BOOL IsAPIReady(DWORD apiSet);
