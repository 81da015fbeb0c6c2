// ATL's CRegKey: an owned registry key with typed value access.
#pragma once
#include <windows.h>

#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif

class CRegKey {
 public:
  CRegKey() = default;
  explicit CRegKey(HKEY key) : m_hKey(key) {}
  ~CRegKey() { Close(); }
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;

  operator HKEY() const { return m_hKey; }
  LONG Open(HKEY parent, LPCTSTR name, REGSAM sam = KEY_READ | KEY_WRITE);
  LONG Create(HKEY parent, LPCTSTR name, LPTSTR keyClass = NULL, DWORD options = REG_OPTION_NON_VOLATILE,
              REGSAM sam = KEY_READ | KEY_WRITE, LPSECURITY_ATTRIBUTES sa = NULL, LPDWORD disposition = NULL);
  LONG Close();
  void Attach(HKEY key);
  HKEY Detach();

  // ERROR_INVALID_DATA when the value has another type or size.
  LONG QueryDWORDValue(LPCTSTR name, DWORD& value);
  // *chars: the buffer's size on entry, the characters with terminator on return
  // (the size needed with ERROR_MORE_DATA). The text is always terminated.
  LONG QueryStringValue(LPCTSTR name, LPTSTR value, ULONG* chars);
  LONG QueryBinaryValue(LPCTSTR name, void* value, ULONG* bytes);
  LONG QueryValue(LPCTSTR name, DWORD* type, void* data, ULONG* bytes);
  LONG SetDWORDValue(LPCTSTR name, DWORD value);
  LONG SetStringValue(LPCTSTR name, LPCTSTR value, DWORD type = REG_SZ);
  LONG SetBinaryValue(LPCTSTR name, const void* value, ULONG bytes);
  LONG SetValue(LPCTSTR name, DWORD type, const void* value, ULONG bytes);
  LONG DeleteValue(LPCTSTR name);
  LONG DeleteSubKey(LPCTSTR name);
  LONG RecurseDeleteKey(LPCTSTR name);

  HKEY m_hKey = NULL;
};
