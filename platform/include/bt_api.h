// The unit's Bluetooth stack: the controller's state, its scan settings and the
// stack's notifications. The stack runs while its service "BTD0:" is started
// (IOCTL_SERVICE_START / IOCTL_SERVICE_STOP, service.h).
//
// Every call is journalled ("bt <call> <arguments> -> <result>"). The unit.ini
// section [BTD0] holds the state (running=0|1, scan=<mask>) and can make the calls
// fail: fail_api=<call>,<call>... or all, with fail_api_error=N (default 31).
#pragma once
#include <windows.h>

// Hardware states of BthGetHardwareStatus.
#define HCI_HARDWARE_UNKNOWN 0
#define HCI_HARDWARE_NOT_PRESENT 1
#define HCI_HARDWARE_INITIALIZING 2
#define HCI_HARDWARE_RUNNING 3
#define HCI_HARDWARE_SHUTDOWN 4
#define HCI_HARDWARE_ERROR 5

// 0 on success, else an error code. The scan mask: bit 0 inquiry scan, bit 1 page
// scan. Reading or writing the mask needs a running stack (ERROR_SERVICE_NOT_ACTIVE).
int BthGetHardwareStatus(int* status);
int BthReadScanEnableMask(unsigned char* mask);
int BthWriteScanEnableMask(unsigned char mask);

// Notifications: events of a class go, as BTEVENT records, into a message queue (the
// read or write end of a point-to-point queue) until they are stopped. Events that
// happen while no queue listens for their class are held for the first that does.
#define BTE_CLASS_CONNECTIONS 1
#define BTE_CLASS_PAIRING 2
#define BTE_CLASS_DEVICE 4
#define BTE_CLASS_STACK 8
#define BTE_STACK_UP 400
#define BTE_STACK_DOWN 401

typedef struct _BTEVENT {
  DWORD dwEventId;
  DWORD dwReserved;
  BYTE baEventData[64];
} BTEVENT, *PBTEVENT;  // 72 bytes

// A handle for StopBluetoothNotifications, or NULL (the last error tells why).
HANDLE RequestBluetoothNotifications(DWORD classes, HANDLE msgQueue);
// 0 (ERROR_SUCCESS), or ERROR_INVALID_HANDLE for a handle that names no request.
int StopBluetoothNotifications(HANDLE notifications);
