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

// Setting the clock: every field is checked (ERROR_INVALID_PARAMETER for a bad
// one, wDayOfWeek ignored); the new time persists in unit.ini [clock] start and
// is journalled as "time".
BOOL SetLocalTime(const SYSTEMTIME* st);
BOOL SetSystemTime(const SYSTEMTIME* st);

// The time zone of the unit (unit.ini [timezone]). The local time is the system
// time minus (Bias + StandardBias) minutes; daylight saving is not simulated.
typedef struct _TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;
#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi);
// A new zone keeps the local time where it is (the system time moves); journalled.
BOOL SetTimeZoneInformation(const TIME_ZONE_INFORMATION* tzi);
// FILETIME: 100-nanosecond units since 1601-01-01.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);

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

// Loadable modules: shared libraries at CE paths in the unit. A bare name is looked
// for beside the program, then in \Windows. Loading a module again counts it; its
// DllMain (when it exports one) sees DLL_PROCESS_ATTACH on the first load and
// DLL_PROCESS_DETACH when the last FreeLibrary unloads it. A module resolves the
// platform's functions from the program that loads it.
// The unit's system library "coredll.dll" is built in (unit.ini [coredll]
// present=0 removes it, hide=NAME,... hides exports).
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_DLL_INIT_FAILED 1114L
// A generic function pointer: cast it to the export's own type.
typedef void (*FARPROC)(void);
HMODULE LoadLibraryW(LPCWSTR name);
#define LoadLibrary LoadLibraryW
// A file that is not a whole library of this machine (empty, text, cut short) is
// refused with ERROR_BAD_EXE_FORMAT before anything of it is mapped.
#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif
// A library's exports by ordinal, as a module definition file gives them on the
// device: the library exports (with C names) a table of ordinal and export name,
// ending with {0, NULL}:
//   extern "C" const WCE_EXPORT_ORDINAL WceExportOrdinals[] = {{1, "DllGetClassObject"}, {0, NULL}};
// The table itself is the loader's, not an export.
typedef struct {
  WORD ordinal;
  const char* name;
} WCE_EXPORT_ORDINAL;
// An export by name, or by ordinal (MAKEINTRESOURCE(n)); ERROR_PROC_NOT_FOUND when
// the module has no such export (the built-in modules have none by ordinal).
FARPROC GetProcAddressW(HMODULE module, LPCWSTR name);
#define GetProcAddress GetProcAddressW
BOOL FreeLibrary(HMODULE module);

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL mem);

// ---------------------------------------------------------------------------
// Threads, events and waits. Waits run on the unit's clock: on the virtual clock a
// timed wait takes no real time when every thread of the program waits.
typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID param);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define STILL_ACTIVE 259L
#define CREATE_SUSPENDED 0x00000004
#define MAXIMUM_WAIT_OBJECTS 64
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 258L
#define WAIT_FAILED 0xFFFFFFFFu

// Events: manual reset (stays signalled until ResetEvent) or auto reset (a released
// waiter resets it). A named event is shared by every create of that name (names are
// matched with case); a create that finds it gives ERROR_ALREADY_EXISTS. The script's
// line "event NAME" sets the named event when it exists.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCWSTR name);
#define CreateEvent CreateEventW
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL PulseEvent(HANDLE event);
// EventModify: the device's one call behind the three above.
#define EVENT_PULSE 1
#define EVENT_RESET 2
#define EVENT_SET 3
BOOL EventModify(HANDLE event, DWORD func);

// Threads run on threads of the host. The handle is signalled when the thread ends;
// until then GetExitCodeThread gives STILL_ACTIVE, then the thread's return value.
// CREATE_SUSPENDED holds the thread until ResumeThread.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID param,
                    DWORD flags, LPDWORD threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetCurrentThreadId(void);

// Waits for events and threads. WAIT_OBJECT_0 + i: the lowest index i of a signalled
// object (wait-any) or 0 when all were signalled (wait-all); WAIT_TIMEOUT; WAIT_FAILED
// with the error for bad handles or arguments. INFINITE waits without end.
DWORD WaitForSingleObject(HANDLE h, DWORD ms);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms);

// Critical sections: a lock the owning thread may take again (each Enter needs its
// Leave). Initialize before use, Delete after the last use.
typedef struct _CRITICAL_SECTION {
  void* impl;  // the platform's lock, made by InitializeCriticalSection
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);

// ---------------------------------------------------------------------------
// Mutexes: owned by one thread at a time, which may take it again (each wait needs
// its ReleaseMutex). A named mutex is one for the whole unit: a create that finds the
// name held open by this or another program of the unit gives ERROR_ALREADY_EXISTS
// (and, across programs, only that: ownership is kept within each program).
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCWSTR name);
#define CreateMutex CreateMutexW
BOOL ReleaseMutex(HANDLE mutex);

// Thread priorities: 0 (highest) to 255, 251 for a normal thread. The unit keeps the
// value for the program to read back; its threads are scheduled by the host.
#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF
BOOL CeSetThreadPriority(HANDLE thread, int priority);
int CeGetThreadPriority(HANDLE thread);
// The eight levels of the desktop functions are priorities 248..255.
BOOL SetThreadPriority(HANDLE thread, int level);
int GetThreadPriority(HANDLE thread);
// A handle for the calling thread, valid only in that thread.
HANDLE GetCurrentThread(void);
