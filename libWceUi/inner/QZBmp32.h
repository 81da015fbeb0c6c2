// Pixel kernels of 32-bit (0xAARRGGBB) bitmaps.
//
// The record kernels work on the data of CQzBmp handles whose callers have
// checked the arguments and made the destination private (CopyBeforeWrite);
// they return FALSE and write nothing when the destination is not a private
// record with pixels. Rectangles are in image coordinates (y down) and must lie
// inside both bitmaps.
//
// The row kernels below them do the arithmetic on n pixels of one row; they use
// SSE2 where the machine has it, with results bit-identical to the plain forms
// in wceui::ref (kept for the tests).
#pragma once
#include <windows.h>
#include <cstddef>
#include "QZBmp.h"

// Per-pixel alpha: the source's top byte, its colour premultiplied. Every kernel
// keeps the destination's alpha byte.
void QzRow32AlphaBlend(DWORD* pDst, const DWORD* pSrc, size_t n);
// Constant alpha 0..255 in the six levels of QzGetAlphaLevel.
void QzRow32ConstAlphaBlend(DWORD* pDst, const DWORD* pSrc, size_t n, int nAlpha);
// pDst = pSrc blended at nAlpha over pUnder: the bits of copying pUnder into
// pDst and then QzRow32ConstAlphaBlend(pDst, pSrc), in one pass.
void QzRow32ConstAlphaMix(DWORD* pDst, const DWORD* pUnder, const DWORD* pSrc, size_t n, int nAlpha);
// A colour (0x00RRGGBB, pixel order) mixed in with alpha 0..255.
void QzRow32MixColor(DWORD* pDst, size_t n, DWORD c, int nAlpha);
// Black mixed in with alpha 0..255.
void QzRow32MixBlack(DWORD* pDst, size_t n, int nAlpha);

namespace wceui {
namespace ref {
void QzRow32AlphaBlend(DWORD* pDst, const DWORD* pSrc, size_t n);
void QzRow32ConstAlphaBlend(DWORD* pDst, const DWORD* pSrc, size_t n, int nAlpha);
void QzRow32MixColor(DWORD* pDst, size_t n, DWORD c, int nAlpha);
void QzRow32MixBlack(DWORD* pDst, size_t n, int nAlpha);
}  // namespace ref
}  // namespace wceui

BOOL QzBmp32AlphaBlendRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, const CQzBmp* pSrcBmp, int xSrc, int ySrc);
BOOL QzBmp32AlphaBlend(CQzBmp* pDstBmp, const CQzBmp* pSrcBmp);
BOOL QzBmp32ConstAlphaBlendRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, const CQzBmp* pSrcBmp, int xSrc,
                                int ySrc, int nAlpha);
BOOL QzBmp32ConstAlphaBlend(CQzBmp* pDstBmp, const CQzBmp* pSrcBmp, int nAlpha);
BOOL QzBmp32MixColorRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, COLORREF crColor, int nAlpha);
BOOL QzBmp32MixColor(CQzBmp* pDstBmp, COLORREF crColor, int nAlpha);
BOOL QzBmp32MixBlackRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, int nAlpha);
BOOL QzBmp32MixBlack(CQzBmp* pDstBmp, int nAlpha);
// Quarter turns into a new bitmap of the right size (pDstBmp already created).
BOOL QzBmp32Rotate90(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp);
BOOL QzBmp32Rotate180(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp);
BOOL QzBmp32Rotate270(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp);
