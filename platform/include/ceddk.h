// Driver development helpers: physical registers mapped into the caller's memory.
#pragma once
#include <windows.h>

typedef union _LARGE_INTEGER_PA {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  long long QuadPart;
} PHYSICAL_ADDRESS, *PPHYSICAL_ADDRESS;

// The unit models the board's GPIO register block (four banks of 0x10 bytes from
// 0x80002300, their data registers from unit.ini [GPIO] bank0..bank3). A range
// outside it gives NULL with ERROR_INVALID_PARAMETER. Writes through the mapping are
// stored back when it is unmapped. Each call is journalled ("io").
PVOID MmMapIoSpace(PHYSICAL_ADDRESS address, ULONG size, BOOL cached);
void MmUnmapIoSpace(PVOID base, ULONG size);
