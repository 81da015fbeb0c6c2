// The library's public start-up and settings functions.
#pragma once
#include <windows.h>

// Library start-up: stores the instance, resolves the window and resource
// folders against the executable's folder (each stored with a trailing '\')
// and loads the language file. TRUE once the arguments are valid, whatever the
// language load gave; FALSE with nothing stored when one of them is NULL.
BOOL WceUiInit(HINSTANCE hInstance, LPCWSTR pWndDir, LPCWSTR pResDir, LPCWSTR pLangFilePath, BOOL bEscape);
HINSTANCE WceUiGetInstanceHandle();
int WceUiGetBitsPixel();
int WceUiGetScreenWidth();
int WceUiGetScreenHeight();
// Skin change: a new resource folder, then every shared bitmap, font and
// colour reloaded in place; TRUE only when all three reloads succeed.
BOOL WceUiChangeResDir(LPCWSTR pResDir);
BOOL WceUIChangeLanguage(LPCWSTR pLangFilePath, BOOL bEscape);
void WceUiSetPackPassword(LPCWSTR pPassword);
LPCWSTR WceUiGetPackPassword();
// Moves the log to another folder; the maximum is held to 4096..10240000 bytes.
// FALSE without any effect when the folder is NULL or the size is 0.
BOOL WceUiSetLogFile(LPCWSTR pLogDir, DWORD nMaxLogFileSize);
LPCWSTR WceUiGetWndDir();
// TRUE only for the unlimited rectangle (-65535, -65535, 65535, 65535).
BOOL WceUiIsRectLarge(const RECT* lpRect);
// Writes the library version "1.3.0.0" (at least 16 units); returns its length.
int WceUiGetVerString(LPWSTR pVersionStr);

// Registry values the programs read. A value of another type or size than the
// reader takes counts as missing, and leaves one warning in the log naming the
// value and the type found:
//   "Registry value "<name>" is <type> of <n> bytes, not taken: treated as missing"
void WceUiLogRegValueRefused(LPCWSTR pName, DWORD dwTypeFound, DWORD cbFound);
// Reads the value pName of hKey into pData (room for *pcbData bytes; on success
// *pcbData is the length read). Only a value of type dwType counts, and with
// cbExact not 0 only one of exactly cbExact bytes. Result: ERROR_SUCCESS;
// ERROR_FILE_NOT_FOUND when there is no such value; ERROR_INVALID_DATA for a
// value of another type or size, or longer than the room (logged as above);
// else the query's own error.
LONG WceUiRegQueryValue(HKEY hKey, LPCWSTR pName, DWORD dwType, void* pData, DWORD* pcbData, DWORD cbExact);
