// GDI: device contexts, DIB sections, blits, fonts and text, the screen.
#pragma once
#include "types.h"

#define BITSPIXEL 12
#define HORZRES 8
#define VERTRES 10
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
int GetDeviceCaps(HDC dc, int index);
