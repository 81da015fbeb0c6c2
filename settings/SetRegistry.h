// Small registry helpers of the settings pages. A number counts only as a
// REG_DWORD of 4 bytes; anything else is as if the value were missing.
#pragma once
#include <windows.h>

// The text buffers of the pages, in characters with the terminator.
#define SET_TEXT_BUF_LEN 64

// The DWORD value, or FALSE (and *pdwValue unchanged) when it is missing or no
// REG_DWORD of 4 bytes.
BOOL SetRegReadDword(HKEY hKey, LPCWSTR pName, DWORD* pdwValue);
// The DWORD value pName of HKEY_CURRENT_USER pKey (opened with read and write
// access), or dwDefault when the key or the value is missing.
DWORD SetRegReadUserDword(LPCWSTR pKey, LPCWSTR pName, DWORD dwDefault);
BOOL SetRegWriteDword(HKEY hKey, LPCWSTR pName, DWORD dwValue);
// Copies the text of id pTextID in the current language into a buffer of
// nChars characters (cut, always terminated).
void SetCopyLangText(LPCWSTR pTextID, WCHAR* pBuffer, int nChars);
