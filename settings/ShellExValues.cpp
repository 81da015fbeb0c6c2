#include "ShellExValues.h"
#include "WceUiCommon.h"

namespace {

const WCHAR kShellExKey[] = u"OEM\\ShellEx";

HKEY OpenShellEx() {
  HKEY hKey = NULL;
  return RegOpenKeyExW(HKEY_CURRENT_USER, kShellExKey, 0, KEY_READ | KEY_WRITE, &hKey) == ERROR_SUCCESS ? hKey
                                                                                                        : NULL;
}

// Reads a value of the wanted type (and of cbExact bytes, when not 0) into
// pData (*pcbData bytes); the outcome. A value of another type or size is logged.
ShellExRead ReadValue(LPCWSTR pName, DWORD dwWantType, BYTE* pData, DWORD* pcbData, DWORD cbExact) {
  HKEY hKey = OpenShellEx();
  if (hKey == NULL) return SHELLEX_NO_KEY;
  LONG lResult = WceUiRegQueryValue(hKey, pName, dwWantType, pData, pcbData, cbExact);
  RegCloseKey(hKey);
  if (lResult == ERROR_FILE_NOT_FOUND) return SHELLEX_MISSING;
  return lResult == ERROR_SUCCESS ? SHELLEX_READ : SHELLEX_UNREADABLE;
}

BOOL WriteValue(LPCWSTR pName, DWORD dwType, const BYTE* pData, DWORD cbData) {
  HKEY hKey = OpenShellEx();
  if (hKey == NULL) return FALSE;
  RegSetValueExW(hKey, pName, 0, dwType, pData, cbData);
  RegCloseKey(hKey);
  return TRUE;
}

}  // namespace

ShellExRead ReadShellExDword(LPCWSTR pName, DWORD* pValue) {
  DWORD dwValue = 0, cb = sizeof(dwValue);
  ShellExRead result = ReadValue(pName, REG_DWORD, (BYTE*)&dwValue, &cb, sizeof(dwValue));
  *pValue = result == SHELLEX_READ ? dwValue : 0;
  return result;
}

ShellExRead ReadShellExString(LPCWSTR pName, LPWSTR pszBuf, DWORD cchBuf) {
  if (cchBuf == 0) return SHELLEX_UNREADABLE;
  memset(pszBuf, 0, cchBuf * sizeof(WCHAR));
  DWORD cb = cchBuf * sizeof(WCHAR);
  ShellExRead result = ReadValue(pName, REG_SZ, (BYTE*)pszBuf, &cb, 0);
  if (result == SHELLEX_READ) {
    // A text stored without its terminator is ended after its last character; one
    // that fills the whole buffer that way did not fit.
    DWORD cch = cb / sizeof(WCHAR);
    if (wcsnlen(pszBuf, cch) == cch) {
      if (cch < cchBuf) {
        pszBuf[cch] = 0;
      } else {
        WceUiLogRegValueRefused(pName, REG_SZ, cb);
        result = SHELLEX_UNREADABLE;
      }
    }
  }
  if (result != SHELLEX_READ) memset(pszBuf, 0, cchBuf * sizeof(WCHAR));
  return result;
}

BOOL WriteShellExDword(LPCWSTR pName, DWORD dwValue) {
  return WriteValue(pName, REG_DWORD, (const BYTE*)&dwValue, sizeof(dwValue));
}

DWORD ShellExFlagValue(BOOL bOn, DWORD dwRead) {
  if (!bOn == !dwRead) return dwRead;
  return bOn ? 1 : 0;
}

BOOL WriteShellExString(LPCWSTR pName, LPCWSTR pszValue) {
  return WriteValue(pName, REG_SZ, (const BYTE*)pszValue, (DWORD)(wcslen(pszValue) + 1) * sizeof(WCHAR));
}
