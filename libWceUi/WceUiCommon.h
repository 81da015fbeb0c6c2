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
