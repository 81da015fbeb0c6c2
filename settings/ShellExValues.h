// The user's settings under HKEY_CURRENT_USER "OEM\ShellEx", as the pages read and
// write them. The key is opened for reading and writing and never created: on a
// unit without it the pages show their defaults and store nothing.
#pragma once
#include <windows.h>

enum ShellExRead {
  SHELLEX_NO_KEY,     // the key does not open
  SHELLEX_MISSING,    // no such value
  SHELLEX_UNREADABLE, // a value of another type, or too long for the buffer
  SHELLEX_READ,
};

// A REG_DWORD value; *pValue is 0 unless it was read.
ShellExRead ReadShellExDword(LPCWSTR pName, DWORD* pValue);
// A REG_SZ value into a buffer of cchBuf characters, always terminated; the buffer
// is empty unless the value was read whole.
ShellExRead ReadShellExString(LPCWSTR pName, LPWSTR pszBuf, DWORD cchBuf);
// FALSE when the key does not open; the write's own result is not checked.
BOOL WriteShellExDword(LPCWSTR pName, DWORD dwValue);
BOOL WriteShellExString(LPCWSTR pName, LPCWSTR pszValue);
// The value to store for an on/off flag that was read as dwRead: the value read
// itself while the flag still says what it said (any non-zero number is on),
// else 1 or 0.
DWORD ShellExFlagValue(BOOL bOn, DWORD dwRead);
