// Files of the unit that the fuzz targets write their inputs into.
#pragma once
#include <windows.h>
#include <cstddef>
#include <string>

// Writes size bytes as the whole file at pPath; FALSE when any is not written.
inline BOOL FuzzWriteFile(LPCWSTR pPath, const void* pData, size_t size) {
  HANDLE h = CreateFileW(pPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  DWORD n = 0;
  BOOL ok = WriteFile(h, pData, (DWORD)size, &n, NULL);
  CloseHandle(h);
  return ok && n == size;
}

// Writes a text file as the unit's tools write them: UTF-16 after its byte-order mark.
inline BOOL FuzzWriteText(LPCWSTR pPath, const char16_t* pText) {
  const std::u16string text = std::u16string(1, u'\xFEFF') + pText;
  return FuzzWriteFile(pPath, text.data(), text.size() * sizeof(char16_t));
}
