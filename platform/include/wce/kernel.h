// Kernel services: errors, interlocked counters, the unit's clock, debug output,
// module names, memory.
#pragma once
#include "types.h"

DWORD GetLastError(void);
void SetLastError(DWORD err);
LONG InterlockedIncrement(LONG volatile* p);
LONG InterlockedDecrement(LONG volatile* p);
LONG InterlockedExchange(LONG volatile* p, LONG v);
LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand);

// The tick counter, Sleep and the local time run on the unit's clock
// (virtual or real, as unit.ini says).
DWORD GetTickCount(void);
void Sleep(DWORD ms);
void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTime(LPSYSTEMTIME st);

// Debug output goes to the unit's journal as "debug" (and to stderr when
// WCE_DEBUG_STDERR is set).
void OutputDebugStringW(LPCWSTR text);
#define OutputDebugString OutputDebugStringW
#define RETAILMSG(cond, printf_exp) ((cond) ? (void)0 : (void)0)
#define DEBUGMSG(cond, printf_exp) ((void)0)
#define NKDbgPrintfW(...) ((void)0)

// The executable's own CE path (module NULL); the instance of the program.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buf, DWORD size);
HMODULE GetModuleHandleW(LPCWSTR name);
#define GetModuleFileName GetModuleFileNameW
#define GetModuleHandle GetModuleHandleW

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL mem);
