// Pixel kernels of 16-bit (RGB565) bitmaps.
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

// Per-pixel alpha: pAlpha holds 0..63 per pixel, the source colour is premultiplied.
void QzRow565AlphaBlend(WORD* pDst, const WORD* pSrc, const BYTE* pAlpha, size_t n);
// Constant alpha 0..255 in the six levels of QzGetAlphaLevel.
void QzRow565ConstAlphaBlend(WORD* pDst, const WORD* pSrc, size_t n, int nAlpha);
// pDst = pSrc blended at nAlpha over pUnder: the bits of copying pUnder into
// pDst and then QzRow565ConstAlphaBlend(pDst, pSrc), in one pass.
void QzRow565ConstAlphaMix(WORD* pDst, const WORD* pUnder, const WORD* pSrc, size_t n, int nAlpha);
// A colour (RGB565, not 0) mixed in with alpha 0..255: the rectangle form, and
// the whole-bitmap form, whose half and three-quarter levels work on whole words.
void QzRow565MixColor(WORD* pDst, size_t n, WORD c, int nAlpha);
void QzRow565MixColorWhole(WORD* pDst, size_t n, WORD c, int nAlpha);
// Black mixed in with alpha 0..255 (the same for both forms).
void QzRow565MixBlack(WORD* pDst, size_t n, int nAlpha);

namespace wceui {
namespace ref {
void QzRow565AlphaBlend(WORD* pDst, const WORD* pSrc, const BYTE* pAlpha, size_t n);
void QzRow565ConstAlphaBlend(WORD* pDst, const WORD* pSrc, size_t n, int nAlpha);
void QzRow565MixColor(WORD* pDst, size_t n, WORD c, int nAlpha);
void QzRow565MixColorWhole(WORD* pDst, size_t n, WORD c, int nAlpha);
void QzRow565MixBlack(WORD* pDst, size_t n, int nAlpha);
}  // namespace ref
}  // namespace wceui

WORD QzColorTo565(COLORREF c);

BOOL QzBmp565AlphaBlendRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, const CQzBmp* pSrcBmp, int xSrc, int ySrc);
BOOL QzBmp565AlphaBlend(CQzBmp* pDstBmp, const CQzBmp* pSrcBmp);
BOOL QzBmp565ConstAlphaBlendRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, const CQzBmp* pSrcBmp, int xSrc,
                                 int ySrc, int nAlpha);
BOOL QzBmp565ConstAlphaBlend(CQzBmp* pDstBmp, const CQzBmp* pSrcBmp, int nAlpha);
BOOL QzBmp565MixColorRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, COLORREF crColor, int nAlpha);
BOOL QzBmp565MixColor(CQzBmp* pDstBmp, COLORREF crColor, int nAlpha);
BOOL QzBmp565MixBlackRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, int nAlpha);
BOOL QzBmp565MixBlack(CQzBmp* pDstBmp, int nAlpha);
// Quarter turns into a new bitmap of the right size (pDstBmp already created).
BOOL QzBmp565Rotate90(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp);
BOOL QzBmp565Rotate180(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp);
BOOL QzBmp565Rotate270(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp);
