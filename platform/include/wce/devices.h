// Stream drivers: control calls on driver handles (CreateFileW on "XXXn:" names)
// and the device manager's search for drivers.
#pragma once
#include "types.h"

#define CTL_CODE(type, function, method, access) (((type) << 16) | ((access) << 14) | ((function) << 2) | (method))
#define FILE_DEVICE_UNKNOWN 0x00000022
#define METHOD_BUFFERED 0
#define METHOD_IN_DIRECT 1
#define METHOD_OUT_DIRECT 2
#define METHOD_NEITHER 3
#define FILE_ANY_ACCESS 0
#define FILE_READ_ACCESS 0x0001
#define FILE_WRITE_ACCESS 0x0002

// Sends a control code to the driver behind h. Every call is written to the unit's
// journal (kind "ioctl": the device, the code and the input bytes in hex, the result).
BOOL DeviceIoControl(HANDLE h, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                     void* overlapped);

typedef enum _DeviceSearchType {
  DeviceSearchByLegacyName,
  DeviceSearchByDeviceName,
  DeviceSearchByBusName,
  DeviceSearchByGuid,
  DeviceSearchByParent
} DeviceSearchType;

// The device manager's record of one driver. dwSize is set by the caller (at least
// 1584, the size of the record on the device).
typedef struct _DEVMGR_DEVICE_INFORMATION {
  DWORD dwSize;
  HANDLE hDevice;
  HANDLE hParentDevice;
  WCHAR szLegacyName[6];
  WCHAR szDeviceKey[MAX_PATH];
  WCHAR szDeviceName[MAX_PATH];
  WCHAR szBusName[MAX_PATH];
} DEVMGR_DEVICE_INFORMATION, *PDEVMGR_DEVICE_INFORMATION;

// Searches the present drivers: by legacy name ("UFN1:", pattern with '*' allowed),
// device name, bus name (strings) or by device class (a GUID*). The search handle
// is closed with FindClose. INVALID_HANDLE_VALUE with ERROR_NO_MORE_ITEMS when
// nothing matches.
HANDLE FindFirstDevice(DeviceSearchType type, LPCVOID param, PDEVMGR_DEVICE_INFORMATION info);
BOOL FindNextDevice(HANDLE search, PDEVMGR_DEVICE_INFORMATION info);
