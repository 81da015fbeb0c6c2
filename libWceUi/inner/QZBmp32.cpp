/*
 * Blends, tints, darkens and rotates 32-bit pixels. The scalar rows in wceui::ref define the
 * results; the row functions of the same names do the bulk with vector code and give the rest to
 * the scalar ones, so both must agree to the bit or a seam would show. The record kernels at the
 * end check their bitmaps, then run these rows over a rectangle line by line or over the whole
 * buffer at once. They refuse a shared target, so callers must make it private first.
 */
#include "QZBmp32.h"

#include <cstring>

#include "QZBmpSimd.h"
#include "QZCheck.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define QZ_BMP32_SSE2 1
#endif

namespace {
const DWORD kA = 0xFF000000;
// Red and blue have 8 empty bits above each of them, so both can be multiplied by a weight up to
// 255 in one DWORD without running into each other.
const DWORD kRB = 0xFF00FF;
const DWORD kG = 0xFF00;

// The weights add up to 255, so no group overflows. With wd 155 and ws 100, a channel of 100
// toward 200 gives (15500 + 20000) >> 8 = 138.
inline DWORD Weighted(DWORD d, DWORD s, DWORD wd, DWORD ws) {  // (d * wd + s * ws) >> 8 per group
  return (d & kA) | ((((d & kRB) * wd + (s & kRB) * ws) >> 8) & kRB) | ((((d & kG) * wd + (s & kG) * ws) >> 8) & kG);
}
// The alpha byte is passed in because level 3 swaps d and s but must still keep the target's
// alpha. 100 toward 200 gives (300 + 200) >> 2 = 125.
inline DWORD Quarter(DWORD d, DWORD s, DWORD a) {  // (3d + s) >> 2 per group, alpha byte a
  return a | ((((d & kRB) * 3 + (s & kRB)) >> 2) & kRB) | ((((d & kG) * 3 + (s & kG)) >> 2) & kG);
}
inline DWORD Half(DWORD d, DWORD s) {  // (d + s) >> 1 per group
  return (d & kA) | ((((d & kRB) + (s & kRB)) >> 1) & kRB) | ((((d & kG) + (s & kG)) >> 1) & kG);
}
// One pixel d toward s at a constant-alpha level 1 to 5 (QzGetAlphaLevel); d's alpha byte kept.
inline DWORD ConstLevelPixel(int nLevel, DWORD d, DWORD s, DWORD wd, DWORD ws) {
  // Level 0 must be handled by the caller, as it would fall into the weighted case here.
  switch (nLevel) {
    case 1:
      return Quarter(d, s, d & kA);
    case 2:
      return Half(d, s);
    case 3:
      return Quarter(s, d, d & kA);
    case 4:
      return (d & kA) | (s & 0xFFFFFF);
    default:
      return Weighted(d, s, wd, ws);
  }
}

inline DWORD* Row32(const CQzBmpData* pData, int y) {
  // The picture's top row is the last in memory: with a height of 4, y = 0 is memory row 3. 32-bit
  // rows have no padding, so the width is the row step.
  return (DWORD*)pData->pBmpBits + (size_t)(pData->bmInfo.bmHeight - 1 - y) * pData->bmInfo.bmWidth;
}
inline size_t PixelCount(const CQzBmpData* pData) { return (size_t)pData->bmInfo.bmWidth * pData->bmInfo.bmHeight; }
bool Is32(const CQzBmpData* pData) {
  return pData && pData->hBitmap && pData->pBmpBits && pData->bmInfo.bmBitsPixel == 32;
}
// An empty rectangle is accepted and makes the row loops do nothing. Nothing is clipped: a
// rectangle reaching outside is refused.
bool RectInside(const CQzBmpData* pData, int x, int y, int cx, int cy) {
  return x >= 0 && y >= 0 && cx >= 0 && cy >= 0 && x + cx <= pData->bmInfo.bmWidth && y + cy <= pData->bmInfo.bmHeight;
}
// The COLORREF 0x00BBGGRR in pixel order 0x00RRGGBB.
inline DWORD ColorToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

#if QZ_BMP32_SSE2
// Unaligned access, because a rectangle may start at any x.
inline __m128i Load(const DWORD* p) { return _mm_loadu_si128((const __m128i*)p); }
inline void Store(DWORD* p, __m128i v) { _mm_storeu_si128((__m128i*)p, v); }
inline __m128i Set(DWORD v) { return _mm_set1_epi32((int)v); }

// The alpha bytes of d with the colour bytes of c.
inline __m128i KeepAlpha(__m128i d, __m128i c) {
  return _mm_or_si128(_mm_and_si128(d, Set(kA)), _mm_and_si128(c, Set(0xFFFFFF)));
}
// Floor average per byte.
inline __m128i Avg8(__m128i x, __m128i y) {
  // The shared bits plus half of the differing bits, with the mask removing what the shift brings
  // in from the next byte. For 5 and 8 that is 0 + (13 >> 1) = 6. The SSE2 average instruction
  // rounds up and would differ from the scalar code.
  return _mm_add_epi8(_mm_and_si128(x, y), _mm_and_si128(_mm_srli_epi32(_mm_xor_si128(x, y), 1), Set(0x7F7F7F7F)));
}
// Each colour byte times w >> 8 (w, 0..255, in both 16-bit halves of each lane);
// the products of 8-bit channels fit 16-bit lanes exactly.
inline __m128i Scale(__m128i d, __m128i w) {
  const __m128i m = Set(0x00FF00FF);
  // Red and blue sit at the bottom of their lanes, so their products need the shift down.
  const __m128i rb = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(d, m), w), 8);
  // Green is moved down to be multiplied, and the high byte of its product is already in green's
  // place, so a mask replaces two shifts. The mask also drops the product of the alpha byte.
  const __m128i g = _mm_and_si128(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(d, 8), m), w), Set(kG));
  return _mm_or_si128(_mm_or_si128(_mm_and_si128(d, Set(kA)), rb), g);
}
// (d * wd + s * ws) >> 8 per colour byte, wd + ws = 255; d's alpha byte kept.
inline __m128i Weighted32(__m128i d, __m128i s, __m128i wd, __m128i ws) {
  const __m128i m = Set(0x00FF00FF);
  // The sum is at most 255 * 255 = 65025, which fits an unsigned 16-bit lane only because the
  // weights add up to 255.
  const __m128i rb = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, m), wd), _mm_mullo_epi16(_mm_and_si128(s, m), ws)), 8);
  const __m128i g = _mm_and_si128(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(d, 8), m), wd),
                                                _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(s, 8), m), ws)),
                                  Set(kG));
  return _mm_or_si128(_mm_or_si128(_mm_and_si128(d, Set(kA)), rb), g);
}
inline __m128i ConstLevel(int nLevel, __m128i d, __m128i s, __m128i wd, __m128i ws) {
  switch (nLevel) {
    case 1:
      // Two floor averages equal (3d + s) >> 2 exactly: for 100 and 201 the inner one gives 150
      // and the outer 125, and (300 + 201) >> 2 is 125 as well.
      return KeepAlpha(d, Avg8(d, Avg8(d, s)));
    case 2:
      return KeepAlpha(d, Avg8(d, s));
    case 3:
      return KeepAlpha(d, Avg8(s, Avg8(d, s)));
    case 4:
      return KeepAlpha(d, s);
    default:
      return Weighted32(d, s, wd, ws);
  }
}
// Puts the weight into both 16-bit halves of each lane, the form in which Scale and Weighted32
// expect it.
inline __m128i Both16(DWORD w) { return Set(w | (w << 16)); }
#endif
}  // namespace

namespace wceui {
namespace ref {
// Source colour is premultiplied, so it is added unscaled. Alpha 128 gives w = 127; a target red
// of 200 becomes 25400 >> 8 = 99, and a source red of 64 makes it 163. As long as no source
// channel exceeds its alpha, the sum stays within 255 and carries nothing into the next channel.
void QzRow32AlphaBlend(DWORD* pDst, const DWORD* pSrc, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const DWORD s = pSrc[i], d = pDst[i];
    const DWORD w = 255 - (s >> 24);
    pDst[i] = ((d & kA) | ((((d & kRB) * w) >> 8) & kRB) | ((((d & kG) * w) >> 8) & kG)) + (s & 0xFFFFFF);
  }
}

void QzRow32ConstAlphaBlend(DWORD* pDst, const DWORD* pSrc, size_t n, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  if (nLevel == 0) return;
  // The weights matter for level 5 alone; the other levels use fixed fractions, so an alpha of 60
  // blends exactly like 64.
  const DWORD ws = (DWORD)nAlpha, wd = (DWORD)(255 - nAlpha);
  for (size_t i = 0; i < n; ++i) pDst[i] = ConstLevelPixel(nLevel, pDst[i], pSrc[i], wd, ws);
}

void QzRow32MixColor(DWORD* pDst, size_t n, DWORD c, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  if (nLevel == 0) return;
  const DWORD ws = (DWORD)nAlpha, wd = (DWORD)(255 - nAlpha);
  for (size_t i = 0; i < n; ++i) pDst[i] = ConstLevelPixel(nLevel, pDst[i], c, wd, ws);
}

void QzRow32MixBlack(DWORD* pDst, size_t n, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  const DWORD wd = (DWORD)(255 - nAlpha);
  for (size_t i = 0; i < n; ++i) {
    const DWORD d = pDst[i];
    switch (nLevel) {
      case 0:
        // Leaves the function at the first pixel, since level 0 changes nothing.
        return;
      case 1:
        pDst[i] = (d & kA) | ((((d & kRB) * 3) >> 2) & kRB) | ((((d & kG) * 3) >> 2) & kG);
        break;
      case 2:
        // The mask clears the bit that each channel receives from the one above it when the whole
        // word is shifted.
        pDst[i] = (d & kA) | ((d >> 1) & 0x7F7F7F);
        break;
      case 3:
        pDst[i] = (d & kA) | ((d >> 2) & 0x3F3F3F);
        break;
      case 4:
        pDst[i] = d & kA;
        break;
      default:
        pDst[i] = (d & kA) | ((((d & kRB) * wd) >> 8) & kRB) | ((((d & kG) * wd) >> 8) & kG);
        break;
    }
  }
}
}  // namespace ref
}  // namespace wceui

void QzRow32AlphaBlend(DWORD* pDst, const DWORD* pSrc, size_t n) {
  // Vector code loads several pixels before it stores any, so on overlapping rows it could miss
  // values just written; the scalar loop keeps the order pixel by pixel.
  if (QzRowsOverlap(pDst, pSrc, n * sizeof(DWORD))) return wceui::ref::QzRow32AlphaBlend(pDst, pSrc, n);
  const int nKernel = QzBmpKernelLevel();
  // The widest kernel reports how many pixels it has done, and the narrower loops go on from
  // there.
  size_t i = nKernel >= 3   ? QzAvx512Row32AlphaBlend(pDst, pSrc, n)
             : nKernel >= 2 ? QzAvx2Row32AlphaBlend(pDst, pSrc, n)
                            : 0;
#if QZ_BMP32_SSE2
  const __m128i c255 = Set(255);
  const __m128i mColour = Set(0xFFFFFF);
  // At kernel level 0 the limit is 0, so the loop is skipped and the scalar code does the whole
  // row.
  const size_t nWide = nKernel >= 1 ? n : 0;
  // With 11 pixels and level 1, this loop does 8 and leaves 3 to the scalar call.
  for (; i + 4 <= nWide; i += 4) {
    const __m128i s = Load(pSrc + i);
    const __m128i w = _mm_sub_epi32(c255, _mm_srli_epi32(s, 24));
    const __m128i w2 = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    // A plain 32-bit addition of the source colour, as in the reference.
    Store(pDst + i, _mm_add_epi32(Scale(Load(pDst + i), w2), _mm_and_si128(s, mColour)));
  }
#endif
  wceui::ref::QzRow32AlphaBlend(pDst + i, pSrc + i, n - i);
}

namespace {
// The wide part of the constant-alpha blend of levels 1 to 5: pSrc over pUnder
// into pDst; returns the pixels done.
size_t ConstBlendWide(DWORD* pDst, const DWORD* pUnder, const DWORD* pSrc, size_t n, int nLevel, int nAlpha) {
  const int nKernel = QzBmpKernelLevel();
  // Level 3 also uses the AVX2 kernel here. pUnder is separate from pDst so that one routine
  // serves both the blend in place and the blend into a third row.
  size_t i = nKernel >= 2 ? QzAvx2Row32ConstBlend(pDst, pUnder, pSrc, n, nLevel, 255 - nAlpha, nAlpha) : 0;
#if QZ_BMP32_SSE2
  const __m128i ws = Both16((DWORD)nAlpha), wd = Both16((DWORD)(255 - nAlpha));
  const size_t nWide = nKernel >= 1 ? n : 0;
  for (; i + 4 <= nWide; i += 4) Store(pDst + i, ConstLevel(nLevel, Load(pUnder + i), Load(pSrc + i), wd, ws));
#endif
  return i;
}
}  // namespace

void QzRow32ConstAlphaBlend(DWORD* pDst, const DWORD* pSrc, size_t n, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  if (nLevel == 0) return;
  if (QzRowsOverlap(pDst, pSrc, n * sizeof(DWORD))) return wceui::ref::QzRow32ConstAlphaBlend(pDst, pSrc, n, nAlpha);
  // The target doubles as the row underneath, which makes this a blend in place.
  const size_t i = ConstBlendWide(pDst, pDst, pSrc, n, nLevel, nAlpha);
  wceui::ref::QzRow32ConstAlphaBlend(pDst + i, pSrc + i, n - i, nAlpha);
}

// Gives what copying pUnder to pDst and then blending pSrc over it would give, but touches pDst
// once per pixel.
void QzRow32ConstAlphaMix(DWORD* pDst, const DWORD* pUnder, const DWORD* pSrc, size_t n, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  const size_t nBytes = n * sizeof(DWORD);
  // Nothing to blend, and rows sharing memory, take the two steps as such.
  if (nLevel == 0 || pDst == pSrc || QzRowsOverlap(pDst, pUnder, nBytes) || QzRowsOverlap(pDst, pSrc, nBytes)) {
    // memmove, because the two rows may share memory on this path.
    if (n && pDst != pUnder) memmove(pDst, pUnder, nBytes);
    return QzRow32ConstAlphaBlend(pDst, pSrc, n, nAlpha);
  }
  const size_t i = ConstBlendWide(pDst, pUnder, pSrc, n, nLevel, nAlpha);
  // The scalar blend works in place, so the pixels left over by the wide part need their
  // background copied in first.
  if (i < n && pDst != pUnder) memcpy(pDst + i, pUnder + i, (n - i) * sizeof(DWORD));
  wceui::ref::QzRow32ConstAlphaBlend(pDst + i, pSrc + i, n - i, nAlpha);
}

// Needs no overlap test, since the source is one constant and not a row.
void QzRow32MixColor(DWORD* pDst, size_t n, DWORD c, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  if (nLevel == 0) return;
  size_t i = 0;
#if QZ_BMP32_SSE2
  const __m128i s = Set(c);
  const __m128i ws = Both16((DWORD)nAlpha), wd = Both16((DWORD)(255 - nAlpha));
  const size_t nWide = QzBmpKernelLevel() >= 1 ? n : 0;
  for (; i + 4 <= nWide; i += 4) Store(pDst + i, ConstLevel(nLevel, Load(pDst + i), s, wd, ws));
#endif
  wceui::ref::QzRow32MixColor(pDst + i, n - i, c, nAlpha);
}

void QzRow32MixBlack(DWORD* pDst, size_t n, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  if (nLevel == 0) return;
  size_t i = 0;
#if QZ_BMP32_SSE2
  // Three quarters of a byte is its 192/256; the weighted level scales by 255 - alpha.
  const __m128i w = Both16(nLevel == 1 ? 192u : (DWORD)(255 - nAlpha));
  // Scaling by 192 matches the reference's (3d) >> 2 exactly: 101 gives 19392 >> 8 = 75 and 303 >>
  // 2 = 75.
  const size_t nWide = QzBmpKernelLevel() >= 1 ? n : 0;
  for (; i + 4 <= nWide; i += 4) {
    const __m128i d = Load(pDst + i);
    __m128i r;
    switch (nLevel) {
      case 2:
        r = KeepAlpha(d, _mm_and_si128(_mm_srli_epi32(d, 1), Set(0x7F7F7F)));
        break;
      case 3:
        r = KeepAlpha(d, _mm_and_si128(_mm_srli_epi32(d, 2), Set(0x3F3F3F)));
        break;
      case 4:
        r = _mm_and_si128(d, Set(kA));
        break;
      default:
        // Serves level 1 and the weighted level, which differ only in w.
        r = Scale(d, w);
        break;
    }
    Store(pDst + i, r);
  }
#endif
  wceui::ref::QzRow32MixBlack(pDst + i, n - i, nAlpha);
}

// ---- record kernels ----

BOOL QzBmp32AlphaBlendRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, const CQzBmp* pSrcBmp, int xSrc, int ySrc) {
  if (!QZ_ASSERT(0 != pSrcBmp)) return FALSE;
  // The target test comes first because it also covers a NULL handle. It accepts a count of 1 or a
  // lock, so a record that other handles still share is never written.
  if (!QzBmpIsWritable(pDstBmp) || !Is32(pDstBmp->m_pData) || !Is32(pSrcBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  const CQzBmpData* pSrc = pSrcBmp->m_pData;
  if (!QZ_ASSERT(RectInside(pDst, x, y, cx, cy)) || !QZ_ASSERT(RectInside(pSrc, xSrc, ySrc, cx, cy))) return FALSE;
  // Goes row by row, because the rectangle may be narrower than either bitmap and the two may have
  // different widths.
  for (int j = 0; j < cy; ++j) QzRow32AlphaBlend(Row32(pDst, y + j) + x, Row32(pSrc, ySrc + j) + xSrc, cx);
  return TRUE;
}

BOOL QzBmp32AlphaBlend(CQzBmp* pDstBmp, const CQzBmp* pSrcBmp) {
  if (!QZ_ASSERT(0 != pSrcBmp)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is32(pDstBmp->m_pData) || !Is32(pSrcBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  const CQzBmpData* pSrc = pSrcBmp->m_pData;
  // Rows have no padding, so the whole buffer is blended as one long row; equal counts keep that
  // run inside both buffers.
  if (!QZ_ASSERT(PixelCount(pDst) == PixelCount(pSrc))) return FALSE;
  QzRow32AlphaBlend((DWORD*)pDst->pBmpBits, (const DWORD*)pSrc->pBmpBits, PixelCount(pDst));
  return TRUE;
}

BOOL QzBmp32ConstAlphaBlendRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, const CQzBmp* pSrcBmp, int xSrc,
                                int ySrc, int nAlpha) {
  // Alpha must be checked before the rows run: above 255, the weight 255 - nAlpha would wrap round
  // to a huge unsigned number.
  if (!QZ_ASSERT(0 != pSrcBmp) || !QZ_ASSERT(nAlpha <= 255) || !QZ_ASSERT(nAlpha >= 0)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is32(pDstBmp->m_pData) || !Is32(pSrcBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  const CQzBmpData* pSrc = pSrcBmp->m_pData;
  if (!QZ_ASSERT(RectInside(pDst, x, y, cx, cy)) || !QZ_ASSERT(RectInside(pSrc, xSrc, ySrc, cx, cy))) return FALSE;
  for (int j = 0; j < cy; ++j)
    QzRow32ConstAlphaBlend(Row32(pDst, y + j) + x, Row32(pSrc, ySrc + j) + xSrc, cx, nAlpha);
  return TRUE;
}

BOOL QzBmp32ConstAlphaBlend(CQzBmp* pDstBmp, const CQzBmp* pSrcBmp, int nAlpha) {
  if (!QZ_ASSERT(0 != pSrcBmp) || !QZ_ASSERT(nAlpha <= 255) || !QZ_ASSERT(nAlpha >= 0)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is32(pDstBmp->m_pData) || !Is32(pSrcBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  const CQzBmpData* pSrc = pSrcBmp->m_pData;
  if (!QZ_ASSERT(PixelCount(pDst) == PixelCount(pSrc))) return FALSE;
  QzRow32ConstAlphaBlend((DWORD*)pDst->pBmpBits, (const DWORD*)pSrc->pBmpBits, PixelCount(pDst), nAlpha);
  return TRUE;
}

BOOL QzBmp32MixColorRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, COLORREF crColor, int nAlpha) {
  if (!QZ_ASSERT(nAlpha <= 255) || !QZ_ASSERT(nAlpha >= 0)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is32(pDstBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  if (!QZ_ASSERT(RectInside(pDst, x, y, cx, cy))) return FALSE;
  // Converted once for all rows. RGB(255, 128, 0) arrives as 0x000080FF and becomes 0x00FF8000.
  // Its zero top byte never reaches the bitmap, because the blends keep the target's alpha.
  const DWORD c = ColorToPixel(crColor);
  for (int j = 0; j < cy; ++j) QzRow32MixColor(Row32(pDst, y + j) + x, cx, c, nAlpha);
  return TRUE;
}

BOOL QzBmp32MixColor(CQzBmp* pDstBmp, COLORREF crColor, int nAlpha) {
  if (!QZ_ASSERT(nAlpha <= 255) || !QZ_ASSERT(nAlpha >= 0)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is32(pDstBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  QzRow32MixColor((DWORD*)pDst->pBmpBits, PixelCount(pDst), ColorToPixel(crColor), nAlpha);
  return TRUE;
}

BOOL QzBmp32MixBlackRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, int nAlpha) {
  if (!QZ_ASSERT(nAlpha <= 255) || !QZ_ASSERT(nAlpha >= 0)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is32(pDstBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  if (!QZ_ASSERT(RectInside(pDst, x, y, cx, cy))) return FALSE;
  // Needs no colour conversion: with black as the source, only the target's share is left.
  for (int j = 0; j < cy; ++j) QzRow32MixBlack(Row32(pDst, y + j) + x, cx, nAlpha);
  return TRUE;
}

BOOL QzBmp32MixBlack(CQzBmp* pDstBmp, int nAlpha) {
  if (!QZ_ASSERT(nAlpha <= 255) || !QZ_ASSERT(nAlpha >= 0)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is32(pDstBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  // One call covers every row, as the buffer has no gaps between them.
  QzRow32MixBlack((DWORD*)pDst->pBmpBits, PixelCount(pDst), nAlpha);
  return TRUE;
}

namespace {
// eAngle counts clockwise quarter turns, 1 to 3. The target must already have the turned size and
// must not share pixels with the source, because values are written while others are still to be
// read.
BOOL Rotate32(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp, int eAngle) {
  if (!QZ_ASSERT(0 != pDstBmp) || !QZ_ASSERT(0 != pSrcBmp)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is32(pDstBmp->m_pData) || !Is32(pSrcBmp->m_pData)) return FALSE;
  const CQzBmpData* pSrc = pSrcBmp->m_pData;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  const int W = pSrc->bmInfo.bmWidth, H = pSrc->bmInfo.bmHeight;
  // A quarter turn swaps the sides, a half turn keeps them.
  const int nDstW = eAngle == 2 ? W : H, nDstH = eAngle == 2 ? H : W;
  if (!QZ_ASSERT(pDst->bmInfo.bmWidth == nDstW && pDst->bmInfo.bmHeight == nDstH)) return FALSE;
  if (eAngle == 2) {  // the pixel words in reverse order
    const DWORD* pIn = (const DWORD*)pSrc->pBmpBits;
    DWORD* pOut = (DWORD*)pDst->pBmpBits;
    const size_t n = PixelCount(pSrc);
    // Reversing the whole buffer flips rows and columns together, which is a half turn, and it
    // works the same for bottom-up rows. In a 2 x 2 image, word 0 goes to word 3.
    for (size_t i = 0; i < n; ++i) pOut[n - 1 - i] = pIn[i];
    return TRUE;
  }
  for (int ys = 0; ys < H; ++ys) {
    const DWORD* pRow = Row32(pSrc, ys);
    if (eAngle == 1) {  // to (H - 1 - ys, xs)
      // For a 3 x 2 source, the top left pixel (0, 0) goes to the top right (1, 0), and (2, 1)
      // goes to (0, 2).
      for (int xs = 0; xs < W; ++xs) Row32(pDst, xs)[H - 1 - ys] = pRow[xs];
    } else {  // to (ys, W - 1 - xs)
      // For the same 3 x 2 source, (0, 0) goes to the bottom left (0, 2), and (2, 1) goes to (1,
      // 0).
      for (int xs = 0; xs < W; ++xs) Row32(pDst, W - 1 - xs)[ys] = pRow[xs];
    }
  }
  return TRUE;
}
}  // namespace

BOOL QzBmp32Rotate90(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp) { return Rotate32(pSrcBmp, pDstBmp, 1); }
BOOL QzBmp32Rotate180(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp) { return Rotate32(pSrcBmp, pDstBmp, 2); }
BOOL QzBmp32Rotate270(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp) { return Rotate32(pSrcBmp, pDstBmp, 3); }
