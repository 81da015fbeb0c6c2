// Truth-value comparison for the flag setters: non-zero when both values are zero
// or both are non-zero (b2 itself when b1 is non-zero).
#pragma once
#include <windows.h>

inline BOOL IsBoolEqual(BOOL b1, BOOL b2) { return b1 ? b2 : (b2 == 0 ? TRUE : FALSE); }
