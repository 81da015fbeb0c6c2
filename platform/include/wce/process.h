// Processes: starting another program of the unit. The simulated unit starts nothing
// on the host; a launch is checked, journalled ("launch") and handed a waitable
// process handle, as the device would.
#pragma once
#include "types.h"

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif

typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;
typedef STARTUPINFOW STARTUPINFO;
typedef LPSTARTUPINFOW LPSTARTUPINFO;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// Starts the program at imageName (a CE path; a name without a folder is looked for
// in "\" and "\Windows", a name without an extension gets ".exe"). A NULL imageName
// takes the first word of cmdLine. Success only for an existing file: otherwise
// ERROR_FILE_NOT_FOUND (the folder exists), ERROR_PATH_NOT_FOUND (it does not) or
// ERROR_ACCESS_DENIED (the path is a folder); unit.ini [launch] fail= can refuse a
// program (see docs/unit.md). The process and thread handles are signalled when
// the program ends: never, unless unit.ini [launch] run_ms= gives it a run time.
BOOL CreateProcessW(LPCWSTR imageName, LPWSTR cmdLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);
#define CreateProcess CreateProcessW
// STILL_ACTIVE while the program runs, then its exit code (0).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Ends a started program: its handles become signalled with the exit code.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
