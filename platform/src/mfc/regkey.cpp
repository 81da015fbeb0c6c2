// CRegKey on the registry functions.
#include <atlbase.h>

#include <vector>

LONG CRegKey::Open(HKEY parent, LPCTSTR name, REGSAM sam) {
  HKEY key = NULL;
  LONG err = RegOpenKeyExW(parent, name, 0, sam, &key);
  if (err == ERROR_SUCCESS) {
    // The old key is closed only after the new one is open. A failed call thus leaves this object
    // as it was, and parent may be the key it holds.
    Close();
    m_hKey = key;
  }
  return err;
}

LONG CRegKey::Create(HKEY parent, LPCTSTR name, LPTSTR keyClass, DWORD options, REGSAM sam, LPSECURITY_ATTRIBUTES sa,
                     LPDWORD disposition) {
  HKEY key = NULL;
  LONG err = RegCreateKeyExW(parent, name, 0, keyClass, options, sam, sa, &key, disposition);
  if (err == ERROR_SUCCESS) {
    // The same order as in Open: a failure keeps the key already held.
    Close();
    m_hKey = key;
  }
  return err;
}

LONG CRegKey::Close() {
  LONG err = ERROR_SUCCESS;
  if (m_hKey) err = RegCloseKey(m_hKey);
  // Cleared even when RegCloseKey fails, so a handle is not closed twice; closing with no key held
  // returns ERROR_SUCCESS.
  m_hKey = NULL;
  return err;
}

// The object takes over the handle, and a later Close, Open, Create or Attach can close it.
void CRegKey::Attach(HKEY key) {
  Close();
  m_hKey = key;
}

// The caller now owns the handle and must close it.
HKEY CRegKey::Detach() {
  HKEY key = m_hKey;
  m_hKey = NULL;
  return key;
}

LONG CRegKey::QueryValue(LPCTSTR name, DWORD* type, void* data, ULONG* bytes) {
  return RegQueryValueExW(m_hKey, name, NULL, type, static_cast<LPBYTE>(data), bytes);
}

LONG CRegKey::QueryDWORDValue(LPCTSTR name, DWORD& value) {
  DWORD type = 0;
  BYTE le[4] = {0, 0, 0, 0};
  ULONG size = sizeof le;
  LONG err = QueryValue(name, &type, le, &size);
  // More than four bytes cannot be a DWORD, so this counts as wrong data, not as a buffer to
  // enlarge. The caller's value changes only on success.
  if (err == ERROR_MORE_DATA) return ERROR_INVALID_DATA;
  if (err != ERROR_SUCCESS) return err;
  if (type != REG_DWORD || size != sizeof le) return ERROR_INVALID_DATA;
  // The lowest byte comes first: 10 27 00 00 reads as 0x2710, which is 10000.
  value = (DWORD)le[0] | ((DWORD)le[1] << 8) | ((DWORD)le[2] << 16) | ((DWORD)le[3] << 24);
  return ERROR_SUCCESS;
}

// On entry chars holds the room in value, in characters; on return it holds the characters needed
// or written, terminator included. A null value just asks for that count: 4 for "abc".
LONG CRegKey::QueryStringValue(LPCTSTR name, LPTSTR value, ULONG* chars) {
  if (!chars) return ERROR_INVALID_PARAMETER;
  DWORD type = 0;
  ULONG size = 0;
  // The first query gets the type and the size in bytes, the second the data.
  LONG err = QueryValue(name, &type, NULL, &size);
  if (err != ERROR_SUCCESS) return err;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  std::vector<BYTE> data(size);
  err = QueryValue(name, &type, data.data(), &size);
  if (err != ERROR_SUCCESS) return err;
  // The text up to its first NUL, whatever the stored size.
  size_t n = 0;
  while (n < size / 2 && (data[n * 2] || data[n * 2 + 1])) ++n;
  // "abc" with room for 3 needs 4, so chars becomes 4, value is not written and ERROR_MORE_DATA is
  // returned.
  if (!value || n + 1 > *chars) {
    *chars = (ULONG)(n + 1);
    return value ? ERROR_MORE_DATA : ERROR_SUCCESS;
  }
  // Each character is joined from its low and high byte, so the data needs no terminator of its
  // own; one is added after the loop.
  for (size_t i = 0; i < n; ++i) value[i] = (WCHAR)(data[i * 2] | (data[i * 2 + 1] << 8));
  value[n] = 0;
  *chars = (ULONG)(n + 1);
  return ERROR_SUCCESS;
}

LONG CRegKey::QueryBinaryValue(LPCTSTR name, void* value, ULONG* bytes) {
  DWORD type = 0;
  LONG err = QueryValue(name, &type, value, bytes);
  // The type is known only after the read, so value and bytes may already be filled when this
  // error is returned.
  if (err == ERROR_SUCCESS && type != REG_BINARY) return ERROR_INVALID_DATA;
  return err;
}

LONG CRegKey::SetValue(LPCTSTR name, DWORD type, const void* value, ULONG bytes) {
  return RegSetValueExW(m_hKey, name, 0, type, static_cast<const BYTE*>(value), bytes);
}

LONG CRegKey::SetDWORDValue(LPCTSTR name, DWORD value) {
  // Lowest byte first, the order QueryDWORDValue joins them in.
  BYTE le[4] = {(BYTE)value, (BYTE)(value >> 8), (BYTE)(value >> 16), (BYTE)(value >> 24)};
  return SetValue(name, REG_DWORD, le, sizeof le);
}

LONG CRegKey::SetStringValue(LPCTSTR name, LPCTSTR value, DWORD type) {
  if (!value) return ERROR_INVALID_PARAMETER;
  // The size is in bytes and counts the terminator: "abc" is stored as 8 bytes.
  return SetValue(name, type, value, (ULONG)((wcslen(value) + 1) * sizeof(WCHAR)));
}

LONG CRegKey::SetBinaryValue(LPCTSTR name, const void* value, ULONG bytes) {
  return SetValue(name, REG_BINARY, value, bytes);
}

LONG CRegKey::DeleteValue(LPCTSTR name) { return RegDeleteValueW(m_hKey, name); }

LONG CRegKey::DeleteSubKey(LPCTSTR name) { return RegDeleteKeyW(m_hKey, name); }

LONG CRegKey::RecurseDeleteKey(LPCTSTR name) { return RegDeleteKeyW(m_hKey, name); }
