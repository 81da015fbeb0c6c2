#include "ShellExValues.h"

namespace {

const WCHAR kShellExKey[] = u"OEM\\ShellEx";

HKEY OpenShellEx() {
  HKEY hKey = NULL;
  return RegOpenKeyExW(HKEY_CURRENT_USER, kShellExKey, 0, KEY_READ | KEY_WRITE, &hKey) == ERROR_SUCCESS ? hKey
                                                                                                        : NULL;
}

// Reads a value of the wanted type into pData (cbData bytes); the outcome.
ShellExRead ReadValue(LPCWSTR pName, DWORD dwWantType, BYTE* pData, DWORD* pcbData) {
  HKEY hKey = OpenShellEx();
  if (hKey == NULL) return SHELLEX_NO_KEY;
  DWORD dwType = REG_NONE;
  LONG lResult = RegQueryValueExW(hKey, pName, NULL, &dwType, pData, pcbData);
  RegCloseKey(hKey);
  if (lResult == ERROR_FILE_NOT_FOUND) return SHELLEX_MISSING;
  if (lResult != ERROR_SUCCESS || dwType != dwWantType) return SHELLEX_UNREADABLE;
  return SHELLEX_READ;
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
  ShellExRead result = ReadValue(pName, REG_DWORD, (BYTE*)&dwValue, &cb);
  if (result == SHELLEX_READ && cb != sizeof(dwValue)) result = SHELLEX_UNREADABLE;
  *pValue = result == SHELLEX_READ ? dwValue : 0;
  return result;
}

ShellExRead ReadShellExString(LPCWSTR pName, LPWSTR pszBuf, DWORD cchBuf) {
  if (cchBuf == 0) return SHELLEX_UNREADABLE;
  memset(pszBuf, 0, cchBuf * sizeof(WCHAR));
  DWORD cb = cchBuf * sizeof(WCHAR);
  ShellExRead result = ReadValue(pName, REG_SZ, (BYTE*)pszBuf, &cb);
  if (result == SHELLEX_READ) {
    // A text stored without its terminator is ended after its last character; one
    // that fills the whole buffer that way did not fit.
    DWORD cch = cb / sizeof(WCHAR);
    if (wcsnlen(pszBuf, cch) == cch) {
      if (cch < cchBuf)
        pszBuf[cch] = 0;
      else
        result = SHELLEX_UNREADABLE;
    }
  }
  if (result != SHELLEX_READ) memset(pszBuf, 0, cchBuf * sizeof(WCHAR));
  return result;
}

BOOL WriteShellExDword(LPCWSTR pName, DWORD dwValue) {
  return WriteValue(pName, REG_DWORD, (const BYTE*)&dwValue, sizeof(dwValue));
}

BOOL WriteShellExString(LPCWSTR pName, LPCWSTR pszValue) {
  return WriteValue(pName, REG_SZ, (const BYTE*)pszValue, (DWORD)(wcslen(pszValue) + 1) * sizeof(WCHAR));
}
