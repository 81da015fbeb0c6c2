// Geometry and value text shared by the library: the rectangle and colour texts
// of dialog, style and configuration files, the clipped rectangles of plain and
// stretched blits, placing an image by alignment flags, and the eased displacement
// of an animation frame.
#pragma once
#include <windows.h>

// Alignment flags (the DrawText values). Without a horizontal flag an image sits
// at the left, without a vertical one at the top; centring wins over right/bottom.
#ifndef DT_CENTER
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#endif

// "x y w h" (separated by blanks, tabs, line breaks, commas or '-', a '-' right
// before a digit being its sign) -> (x, y, x + w, y + h). FALSE, lpRect unchanged,
// when fewer than four numbers are found.
BOOL ConvertRectStrToRect(LPCWSTR pRectStr, LPRECT lpRect);

// Hex text RRGGBB (leading blanks and "0x" allowed) -> COLORREF 0x00BBGGRR.
// Digits above the lowest six are dropped; text without hex digits gives black.
COLORREF ConvertHexStrToColor(LPCWSTR pText);

// Clipped rectangles of an unscaled blit of rcSrc to rcDst (equal sizes), keeping
// the destination inside rcDstLimit and the source inside rcSrcLimit. FALSE with
// both outputs empty when nothing is left to draw.
BOOL CalcBitBltRects(RECT& rcFinalDst, RECT& rcFinalSrc, const RECT& rcDstLimit, const RECT& rcSrcLimit,
                     const RECT& rcDst, const RECT& rcSrc);
// The same for a scaled blit of rcSrc onto rcDst.
BOOL CalcStretchBltRects(RECT& rcFinalDst, RECT& rcFinalSrc, const RECT& rcDstLimit, const RECT& rcSrcLimit,
                         const RECT& rcDst, const RECT& rcSrc);
// Places the image rcSrc unscaled into the area rcDst by nAlign: the output
// destination and the source window of equal size. Not clipped to the bitmaps.
void CalcAlignBltRects(RECT& rcOutDst, RECT& rcOutSrc, const RECT& rcDst, const RECT& rcSrc, UINT nAlign);
// Moves *lpRect (keeping its size) inside *lpContainer by nAlign.
void CalcAlignRect(LPRECT lpRect, LPCRECT lpContainer, UINT nAlign);

// Displacement after frame nCurFrame (0-based) of nFrameCount frames over the
// distance nStotal: accelerating over the first half, decelerating over the second.
int CalcAnidisplacement(int nCurFrame, int nFrameCount, int nStotal);

// Hex text -> bytes, first character of a pair the high nibble; at most nHexLen / 2
// pairs and nMemLen bytes. Returns the number of bytes written.
int QzHexToMemW(LPCWSTR pHex, int nHexLen, BYTE* pMem, int nMemLen);
