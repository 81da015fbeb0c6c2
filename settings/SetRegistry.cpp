/*
 * Reads and writes single registry numbers and copies language texts into fixed buffers. Failures
 * come back as FALSE, as the caller's default or as an empty text.
 */
#include "SetRegistry.h"
#include "WceUiCommon.h"
#include "WceUiLoadString.h"

BOOL SetRegReadDword(HKEY hKey, LPCWSTR pName, DWORD* pdwValue) {
  if (hKey == NULL || pdwValue == NULL) return FALSE;
  DWORD dwValue = 0, cb = sizeof(dwValue);
  if (WceUiRegQueryValue(hKey, pName, REG_DWORD, &dwValue, &cb, sizeof(dwValue)) != ERROR_SUCCESS) return FALSE;
  *pdwValue = dwValue;
  return TRUE;
}

DWORD SetRegReadUserDword(LPCWSTR pKey, LPCWSTR pName, DWORD dwDefault) {
  DWORD dwValue = dwDefault;
  HKEY hKey = NULL;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, pKey, 0, KEY_READ | KEY_WRITE, &hKey) == ERROR_SUCCESS) {
    // The result can be ignored: on failure dwValue is left untouched and still holds the default.
    SetRegReadDword(hKey, pName, &dwValue);
    RegCloseKey(hKey);
  }
  return dwValue;
}

BOOL SetRegWriteDword(HKEY hKey, LPCWSTR pName, DWORD dwValue) {
  return RegSetValueExW(hKey, pName, 0, REG_DWORD, (const BYTE*)&dwValue, sizeof(dwValue)) == ERROR_SUCCESS;
}

void SetCopyLangText(LPCWSTR pTextID, WCHAR* pBuffer, int nChars) {
  if (pBuffer == NULL || nChars < 1) return;
  pBuffer[0] = 0;
  if (pTextID == NULL) return;
  CWceUiLoadString text(pTextID);
  LPCWSTR p = text.GetString();
  int i = 0;
  // One place is kept for the terminator: with nChars 4, "Sunday" becomes "Sun".
  if (p != NULL)
    for (; i + 1 < nChars && p[i] != 0; ++i) pBuffer[i] = p[i];
  pBuffer[i] = 0;
}
