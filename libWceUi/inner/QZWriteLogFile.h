// The library's log file: one UTF-16 file beside the executable.
#pragma once
#include <windows.h>

void QzWriteLogW(int nLevel, LPCWSTR pFormat, ...);
void QzWriteLogA(int nLevel, LPCSTR pFormat, ...);
