/*
 * Blends, tints, darkens and rotates 16-bit 5-6-5 bitmaps held bottom-up in memory. The record
 * kernels check their arguments and formats first, then hand rows of a rectangle, or the whole
 * pixel memory as one long row, to the row kernels. A row kernel picks its arithmetic from the
 * alpha level, does blocks of pixels with vector code and passes the rest to the plain form in
 * wceui::ref, so the count reached by one stage is where the next begins. Both forms must agree
 * bit for bit, or a pixel's colour would depend on its position in the row and on the machine.
 */
#include "QZBmp565.h"

#include <cstring>

#include "QZBmpSimd.h"
#include "QZCheck.h"

#if defined(__SSE2__)
#include <emmintrin.h>
// Guards the vector code in this file; without it the row kernels still compile and the plain
// forms do the pixels that no wider kernel took.
#define QZ_BMP565_SSE2 1
#endif

namespace {
// Red and blue can share one multiplication because the six empty green bits between them take up
// blue's product: 31 * 63 = 1953 stays below bit 11. Green is handled apart for the same reason.
const unsigned kRB = 0xF81F;
const unsigned kG = 0x07E0;

// Weighted mix of one pixel, each channel group on its own: (d * wd + s * ws) >> 6.
inline WORD Weighted(unsigned d, unsigned s, unsigned wd, unsigned ws) {
  return (WORD)(((((d & kRB) * wd + (s & kRB) * ws) >> 6) & kRB) | ((((d & kG) * wd + (s & kG) * ws) >> 6) & kG));
}
inline WORD Quarter(unsigned d, unsigned s) {  // (3d + s) >> 2 per group
  return (WORD)(((((d & kRB) * 3 + (s & kRB)) >> 2) & kRB) | ((((d & kG) * 3 + (s & kG)) >> 2) & kG));
}
inline WORD Half(unsigned d, unsigned s) {  // (d + s) >> 1 per group
  return (WORD)(((((d & kRB) + (s & kRB)) >> 1) & kRB) | ((((d & kG) + (s & kG)) >> 1) & kG));
}
// One pixel d toward s at a constant-alpha level 1 to 5 (QzGetAlphaLevel).
inline WORD ConstLevelPixel(int nLevel, unsigned d, unsigned s, unsigned wd, unsigned ws) {
  switch (nLevel) {
    case 1:
      return Quarter(d, s);
    case 2:
      return Half(d, s);
    case 3:
      return Quarter(s, d);
    case 4:
      return (WORD)s;
    default:
      return Weighted(d, s, wd, ws);
  }
}

// Word pointer of image row y (y down) of a bottom-up 16-bit record.
inline WORD* Row565(const CQzBmpData* pData, int y) {
  const int nStride = QzRoundUpToEven(pData->bmInfo.bmWidth);
  return (WORD*)pData->pBmpBits + (size_t)(pData->bmInfo.bmHeight - 1 - y) * nStride;
}
// The alpha plane has one byte per pixel with the same row order and padding as the colours, so
// one pixel index serves both.
inline BYTE* AlphaRow(const CQzBmpData* pData, int y) {
  const int nStride = QzRoundUpToEven(pData->bmInfo.bmWidth);
  return pData->pAlphaBits + (size_t)(pData->bmInfo.bmHeight - 1 - y) * nStride;
}
// Counts the padding pixels too, which lets the whole-bitmap kernels run through memory without
// stopping at row ends.
inline size_t PixelCount(const CQzBmpData* pData) {
  return (size_t)QzRoundUpToEven(pData->bmInfo.bmWidth) * pData->bmInfo.bmHeight;
}

bool Is565(const CQzBmpData* pData) {
  return pData && pData->hBitmap && pData->pBmpBits && pData->bmInfo.bmBitsPixel == 16;
}
// Empty rectangles pass, even at the right or bottom edge. Negative sizes must fail here because
// the row kernels take the width as an unsigned count.
bool RectInside(const CQzBmpData* pData, int x, int y, int cx, int cy) {
  return x >= 0 && y >= 0 && cx >= 0 && cy >= 0 && x + cx <= pData->bmInfo.bmWidth && y + cy <= pData->bmInfo.bmHeight;
}

#if QZ_BMP565_SSE2
// Unaligned access, as a rectangle may start at any pixel of a row.
inline __m128i Load(const WORD* p) { return _mm_loadu_si128((const __m128i*)p); }
inline void Store(WORD* p, __m128i v) { _mm_storeu_si128((__m128i*)p, v); }

// Floor average per channel: (x & y) + ((x ^ y) >> 1), the bit that each shift
// moves into the channel below masked off.
inline __m128i Avg565(__m128i x, __m128i y) {
  const __m128i m = _mm_set1_epi16(0x7BEF);
  return _mm_add_epi16(_mm_and_si128(x, y), _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(x, y), 1), m));
}

// (d * wd + s * ws) >> 6 per channel; wd + ws = 63 keeps every sum in 16 bits.
inline __m128i Weighted565(__m128i d, __m128i s, __m128i wd, __m128i ws) {
  const __m128i m5 = _mm_set1_epi16(0x1F);
  const __m128i m6 = _mm_set1_epi16(0x3F);
  __m128i r = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(d, 11), wd), _mm_mullo_epi16(_mm_srli_epi16(s, 11), ws));
  __m128i g = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(d, 5), m6), wd),
                            _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(s, 5), m6), ws));
  __m128i b = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, m5), wd), _mm_mullo_epi16(_mm_and_si128(s, m5), ws));
  r = _mm_slli_epi16(_mm_srli_epi16(r, 6), 11);
  g = _mm_slli_epi16(_mm_srli_epi16(g, 6), 5);
  b = _mm_srli_epi16(b, 6);
  return _mm_or_si128(_mm_or_si128(r, g), b);
}

// One of the levels 1, 2, 3, 5 on eight pixels.
inline __m128i ConstLevel(int nLevel, __m128i d, __m128i s, __m128i wd, __m128i ws) {
  switch (nLevel) {
    case 1:
      return Avg565(d, Avg565(d, s));
    case 2:
      return Avg565(d, s);
    case 3:
      return Avg565(s, Avg565(d, s));
    default:
      return Weighted565(d, s, wd, ws);
  }
}

// Whole vectors of one level; returns the pixels done.
template <int L>
size_t ConstRows(WORD* pDst, const WORD* pUnder, const WORD* pSrc, size_t n, __m128i wd, __m128i ws) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) Store(pDst + i, ConstLevel(L, Load(pUnder + i), Load(pSrc + i), wd, ws));
  return i;
}
#endif
}  // namespace

// ---- reference rows: the blend arithmetic one pixel at a time (the vector rows give the same pixels) ----

namespace wceui {
namespace ref {
// Alpha here runs from 0 to 63. The source is premultiplied, so it is added unscaled and only the
// destination is weighted. With a = 32 a destination blue of 31 becomes 31 * 31 >> 6 = 15, and a
// full blue premultiplied to 15 brings it to 30. A source that was not premultiplied could carry
// into the neighbouring channel.
void QzRow565AlphaBlend(WORD* pDst, const WORD* pSrc, const BYTE* pAlpha, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int a = pAlpha[i];
    // The ends are special cases because the formula is not exact there: a = 0 would weight the
    // destination by 63/64 and darken it a step.
    if (a == 63) {
      pDst[i] = pSrc[i];
    } else if (a != 0) {
      const int d = pDst[i];
      const int w = 63 - a;
      pDst[i] = (WORD)((((((d & 0xF81F) * w) >> 6) & 0xF81F) | ((((d & 0x07E0) * w) >> 6) & 0x07E0)) + pSrc[i]);
    }
  }
}

void QzRow565ConstAlphaBlend(WORD* pDst, const WORD* pSrc, size_t n, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  if (nLevel == 0) return;
  const unsigned ws = (unsigned)nAlpha >> 2, wd = (unsigned)(255 - nAlpha) >> 2;
  for (size_t i = 0; i < n; ++i) pDst[i] = ConstLevelPixel(nLevel, pDst[i], pSrc[i], wd, ws);
}

void QzRow565MixColor(WORD* pDst, size_t n, WORD c, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  if (nLevel == 0) return;
  const unsigned ws = (unsigned)nAlpha >> 2, wd = (unsigned)(255 - nAlpha) >> 2;
  for (size_t i = 0; i < n; ++i) pDst[i] = ConstLevelPixel(nLevel, pDst[i], c, wd, ws);
}

// Shifts pixel and colour separately and then adds, so at levels 2 and 3 it can come out one lower
// per channel than QzRow565MixColor. At level 2 channels 5 and 3 give 2 + 1 = 3, where Half gives
// 4. The other levels share the common arithmetic.
void QzRow565MixColorWhole(WORD* pDst, size_t n, WORD c, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  if (nLevel == 2) {
    // Two pixels per word in the device's code; per pixel the same bits.
    const WORD c2 = (WORD)((c >> 1) & 0x7BEF);
    for (size_t i = 0; i < n; ++i) pDst[i] = (WORD)(((pDst[i] >> 1) & 0x7BEF) + c2);
  } else if (nLevel == 3) {
    // Three quarters of the colour are worked out once. Adding a quarter of the pixel cannot
    // overflow a channel: 23 + 7 = 30 for five bits, 47 + 15 = 62 for six.
    const WORD c3 = (WORD)(((((unsigned)c & kRB) * 3 >> 2) & kRB) | ((((unsigned)c & kG) * 3 >> 2) & kG));
    for (size_t i = 0; i < n; ++i) pDst[i] = (WORD)(((pDst[i] >> 2) & 0x39E7) + c3);
  } else {
    QzRow565MixColor(pDst, n, c, nAlpha);
  }
}

void QzRow565MixBlack(WORD* pDst, size_t n, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  const unsigned wd = (unsigned)(255 - nAlpha) >> 2;
  for (size_t i = 0; i < n; ++i) {
    const unsigned d = pDst[i];
    switch (nLevel) {
      case 0:
        return;
      case 1:
        // Subtracting the floored quarter rounds the result up, unlike Quarter with black: a
        // channel of 5 becomes 5 - 1 = 4, not 15 >> 2 = 3. The mask clears the top two bits of
        // each channel, where bits shifted out of the channel above would land, so no channel
        // borrows from another.
        pDst[i] = (WORD)(d - ((d >> 2) & 0x39E7));
        break;
      case 2:
        pDst[i] = (WORD)((d >> 1) & 0x7BEF);
        break;
      case 3:
        pDst[i] = (WORD)((d >> 2) & 0x39E7);
        break;
      case 4:
        pDst[i] = 0;
        break;
      default:
        pDst[i] = (WORD)(((((d & kRB) * wd) >> 6) & kRB) | ((((d & kG) * wd) >> 6) & kG));
        break;
    }
  }
}
}  // namespace ref
}  // namespace wceui

// ---- fast rows ----

void QzRow565AlphaBlend(WORD* pDst, const WORD* pSrc, const BYTE* pAlpha, size_t n) {
  // Overlapping rows need the one-pixel order of the plain loop; reading a block before writing it
  // would miss pixels changed just before.
  if (QzRowsOverlap(pDst, pSrc, n * sizeof(WORD))) return wceui::ref::QzRow565AlphaBlend(pDst, pSrc, pAlpha, n);
  const int nKernel = QzBmpKernelLevel();
  // The wider kernels return how many pixels they did. The SSE2 loop goes on from there and the
  // plain row takes what is left.
  size_t i = nKernel >= 3   ? QzAvx512Row565AlphaBlend(pDst, pSrc, pAlpha, n)
             : nKernel >= 2 ? QzAvx2Row565AlphaBlend(pDst, pSrc, pAlpha, n)
                            : 0;
#if QZ_BMP565_SSE2
  // A limit of 0 keeps the loop below from running at kernel level 0, leaving the row to the plain
  // form.
  const size_t nWide = nKernel >= 1 ? n : 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i c63 = _mm_set1_epi16(63);
  const __m128i c63b = _mm_set1_epi8(63);
  const __m128i mRB = _mm_set1_epi16((short)0xF81F);
  const __m128i mG = _mm_set1_epi16(0x07E0);
  for (; i + 8 <= nWide; i += 8) {
    const __m128i a8 = _mm_loadl_epi64((const __m128i*)(pAlpha + i));
    // All eight transparent: nothing to do; all opaque: the source.
    const int nZero = _mm_movemask_epi8(_mm_cmpeq_epi8(a8, zero)) & 0xFF;
    // Skipping leaves the destination unread and unwritten, which is also what the plain form does
    // for alpha 0.
    if (nZero == 0xFF) continue;
    const int nOpaque = _mm_movemask_epi8(_mm_cmpeq_epi8(a8, c63b)) & 0xFF;
    const __m128i s = Load(pSrc + i);
    if (nOpaque == 0xFF) {
      Store(pDst + i, s);
      continue;
    }
    // Alpha bytes above 63 (a damaged plane) keep the plain arithmetic.
    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(a8, c63b), a8)) & 0xFF) != 0xFF) {
      // Above 63 the weight 63 - a turns negative, while the product below reads it as unsigned.
      // One such byte sends all eight pixels through the plain row.
      wceui::ref::QzRow565AlphaBlend(pDst + i, pSrc + i, pAlpha + i, 8);
      continue;
    }
    const __m128i d = Load(pDst + i);
    const __m128i a = _mm_unpacklo_epi8(a8, zero);
    // Each channel group times (63 - a) >> 6, done in place as the high half of
    // a 16-bit product with (63 - a) << 10; exact for both groups (blue times
    // at most 63 stays below red's bit 11, so nothing carries between them).
    const __m128i w = _mm_slli_epi16(_mm_sub_epi16(c63, a), 10);
    // For a = 32 the weight is 31 << 10, and a blue of 31 gives 31 * 31 * 1024 >> 16 = 15, the
    // same as 961 >> 6.
    const __m128i rb = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(d, mRB), w), mRB);
    const __m128i g = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(d, mG), w), mG);
    __m128i res = _mm_add_epi16(_mm_or_si128(rb, g), s);
    // Lanes with alpha 0 in a mixed block must get their old pixel back, since the formula would
    // darken them and add the source. Opaque lanes need no mask: their weight is 0, so the sum is
    // the source itself.
    const __m128i keep = _mm_cmpeq_epi16(a, zero);
    res = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, res));
    Store(pDst + i, res);
  }
#endif
  wceui::ref::QzRow565AlphaBlend(pDst + i, pSrc + i, pAlpha + i, n - i);
}

namespace {
// The wide part of the constant-alpha blend of levels 1, 2, 3 and 5: pSrc over
// pUnder into pDst; returns the pixels done.
size_t ConstBlendWide(WORD* pDst, const WORD* pUnder, const WORD* pSrc, size_t n, int nLevel, int nAlpha) {
  const int nKernel = QzBmpKernelLevel();
  size_t i =
      nKernel >= 2 ? QzAvx2Row565ConstBlend(pDst, pUnder, pSrc, n, nLevel, (255 - nAlpha) >> 2, nAlpha >> 2) : 0;
#if QZ_BMP565_SSE2
  if (nKernel >= 1) {
    const __m128i ws = _mm_set1_epi16((short)(nAlpha >> 2));
    const __m128i wd = _mm_set1_epi16((short)((255 - nAlpha) >> 2));
    switch (nLevel) {
      case 1:
        i += ConstRows<1>(pDst + i, pUnder + i, pSrc + i, n - i, wd, ws);
        break;
      case 2:
        i += ConstRows<2>(pDst + i, pUnder + i, pSrc + i, n - i, wd, ws);
        break;
      case 3:
        i += ConstRows<3>(pDst + i, pUnder + i, pSrc + i, n - i, wd, ws);
        break;
      default:
        i += ConstRows<5>(pDst + i, pUnder + i, pSrc + i, n - i, wd, ws);
        break;
    }
  }
#endif
  return i;
}
}  // namespace

void QzRow565ConstAlphaBlend(WORD* pDst, const WORD* pSrc, size_t n, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  if (nLevel == 0) return;
  if (nLevel == 4) {
    // Level 4 is a plain copy, and memmove allows the rows to overlap. The test on n keeps an
    // empty row's pointers out of the call.
    if (n) memmove(pDst, pSrc, n * sizeof(WORD));
    return;
  }
  if (QzRowsOverlap(pDst, pSrc, n * sizeof(WORD)))
    return wceui::ref::QzRow565ConstAlphaBlend(pDst, pSrc, n, nAlpha);
  // The destination is its own underlay here, which works because each block is read before it is
  // written.
  const size_t i = ConstBlendWide(pDst, pDst, pSrc, n, nLevel, nAlpha);
  wceui::ref::QzRow565ConstAlphaBlend(pDst + i, pSrc + i, n - i, nAlpha);
}

void QzRow565ConstAlphaMix(WORD* pDst, const WORD* pUnder, const WORD* pSrc, size_t n, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  const size_t nBytes = n * sizeof(WORD);
  // The levels that copy, and rows sharing memory, take the two steps as such.
  if (nLevel == 0 || nLevel == 4 || pDst == pSrc || QzRowsOverlap(pDst, pUnder, nBytes) ||
      QzRowsOverlap(pDst, pSrc, nBytes)) {
    // Copying first and blending afterwards is the defined result, so the cases that cannot be
    // merged into one pass do just that. At level 0 the copy is the whole effect.
    if (n && pDst != pUnder) memmove(pDst, pUnder, nBytes);
    return QzRow565ConstAlphaBlend(pDst, pSrc, n, nAlpha);
  }
  const size_t i = ConstBlendWide(pDst, pUnder, pSrc, n, nLevel, nAlpha);
  // The plain row blends in place, so it needs the underlay in pDst first, but just for the pixels
  // not yet done: with n = 21 and 16 done, five are copied. The blended part must not be
  // overwritten.
  if (i < n && pDst != pUnder) memcpy(pDst + i, pUnder + i, (n - i) * sizeof(WORD));
  wceui::ref::QzRow565ConstAlphaBlend(pDst + i, pSrc + i, n - i, nAlpha);
}

void QzRow565MixColor(WORD* pDst, size_t n, WORD c, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  if (nLevel == 0) return;
  size_t i = 0;
  [[maybe_unused]] const size_t nWide = QzBmpKernelLevel() >= 1 ? n : 0;
#if QZ_BMP565_SSE2
  const __m128i s = _mm_set1_epi16((short)c);
  // Level 4 has to be split off because ConstLevel has no case for it.
  if (nLevel == 4) {
    for (; i + 8 <= nWide; i += 8) Store(pDst + i, s);
  } else {
    const __m128i ws = _mm_set1_epi16((short)(nAlpha >> 2));
    const __m128i wd = _mm_set1_epi16((short)((255 - nAlpha) >> 2));
    for (; i + 8 <= nWide; i += 8) Store(pDst + i, ConstLevel(nLevel, Load(pDst + i), s, wd, ws));
  }
#endif
  wceui::ref::QzRow565MixColor(pDst + i, n - i, c, nAlpha);
}

void QzRow565MixColorWhole(WORD* pDst, size_t n, WORD c, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  // Just these two levels have their own rounding.
  if (nLevel != 2 && nLevel != 3) {
    QzRow565MixColor(pDst, n, c, nAlpha);
    return;
  }
  size_t i = 0;
  [[maybe_unused]] const size_t nWide = QzBmpKernelLevel() >= 1 ? n : 0;
#if QZ_BMP565_SSE2
  if (nLevel == 2) {
    const __m128i m = _mm_set1_epi16(0x7BEF);
    const __m128i c2 = _mm_set1_epi16((short)((c >> 1) & 0x7BEF));
    for (; i + 8 <= nWide; i += 8) Store(pDst + i, _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(Load(pDst + i), 1), m), c2));
  } else {
    // Must stay the same expression as in the plain form, or the tail would differ in colour from
    // the blocks before it.
    const unsigned c3v = ((((unsigned)c & kRB) * 3 >> 2) & kRB) | ((((unsigned)c & kG) * 3 >> 2) & kG);
    const __m128i m = _mm_set1_epi16(0x39E7);
    const __m128i c3 = _mm_set1_epi16((short)c3v);
    for (; i + 8 <= nWide; i += 8) Store(pDst + i, _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(Load(pDst + i), 2), m), c3));
  }
#endif
  // The tail goes to the plain form of this function, not to that of QzRow565MixColor, whose
  // rounding at levels 2 and 3 is different.
  wceui::ref::QzRow565MixColorWhole(pDst + i, n - i, c, nAlpha);
}

void QzRow565MixBlack(WORD* pDst, size_t n, int nAlpha) {
  const int nLevel = QzGetAlphaLevel(nAlpha);
  if (nLevel == 0) return;
  if (nLevel == 4) {
    // Black is all zero bits in 5-6-5, so a byte fill does.
    if (n) memset(pDst, 0, n * sizeof(WORD));
    return;
  }
  size_t i = 0;
  [[maybe_unused]] const size_t nWide = QzBmpKernelLevel() >= 1 ? n : 0;
#if QZ_BMP565_SSE2
  const __m128i m2 = _mm_set1_epi16(0x7BEF);
  const __m128i m4 = _mm_set1_epi16(0x39E7);
  const __m128i zero = _mm_setzero_si128();
  const __m128i wd = _mm_set1_epi16((short)((255 - nAlpha) >> 2));
  for (; i + 8 <= nWide; i += 8) {
    const __m128i d = Load(pDst + i);
    __m128i r;
    switch (nLevel) {
      case 1:
        r = _mm_sub_epi16(d, _mm_and_si128(_mm_srli_epi16(d, 2), m4));
        break;
      case 2:
        r = _mm_and_si128(_mm_srli_epi16(d, 1), m2);
        break;
      case 3:
        r = _mm_and_si128(_mm_srli_epi16(d, 2), m4);
        break;
      default:
        // With black as the source its term vanishes, leaving d * wd >> 6 per channel.
        r = Weighted565(d, zero, wd, zero);
        break;
    }
    Store(pDst + i, r);
  }
#endif
  wceui::ref::QzRow565MixBlack(pDst + i, n - i, nAlpha);
}

WORD QzColorTo565(COLORREF c) {
  // COLORREF holds red in its low byte and blue in its third, the reverse of the pixel order. Each
  // channel drops its low bits without rounding. The mask ~31 removes the red bits that the shift
  // by 5 drags below green. RGB(255, 128, 64) gives 0xF800 | 0x0400 | 0x0008 = 0xFC08.
  return (WORD)(((c & 0xF8) << 8) | (((c & 0xFFFF) >> 5) & ~31u) | (((c >> 16) & 0xFF) >> 3));
}

// ---- record kernels ----

BOOL QzBmp565AlphaBlendRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, const CQzBmp* pSrcBmp, int xSrc, int ySrc) {
  if (!QZ_ASSERT(0 != pSrcBmp) || !QZ_ASSERT(0 != pSrcBmp->m_pData->pAlphaBits)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is565(pDstBmp->m_pData) || !Is565(pSrcBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  const CQzBmpData* pSrc = pSrcBmp->m_pData;
  if (!QZ_ASSERT(RectInside(pDst, x, y, cx, cy)) || !QZ_ASSERT(RectInside(pSrc, xSrc, ySrc, cx, cy))) return FALSE;
  // Rows are looked up by image coordinate in each bitmap, so bitmaps of different width or height
  // line up correctly.
  for (int j = 0; j < cy; ++j)
    QzRow565AlphaBlend(Row565(pDst, y + j) + x, Row565(pSrc, ySrc + j) + xSrc, AlphaRow(pSrc, ySrc + j) + xSrc, cx);
  return TRUE;
}

BOOL QzBmp565AlphaBlend(CQzBmp* pDstBmp, const CQzBmp* pSrcBmp) {
  if (!QZ_ASSERT(0 != pSrcBmp) || !QZ_ASSERT(0 != pSrcBmp->m_pData->pAlphaBits)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is565(pDstBmp->m_pData) || !Is565(pSrcBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  const CQzBmpData* pSrc = pSrcBmp->m_pData;
  // Equal pixel counts are what allows both memories to be run through as one row, padding
  // included; colours and alpha advance by the same index.
  if (!QZ_ASSERT(PixelCount(pDst) == PixelCount(pSrc))) return FALSE;
  QzRow565AlphaBlend((WORD*)pDst->pBmpBits, (const WORD*)pSrc->pBmpBits, pSrc->pAlphaBits, PixelCount(pDst));
  return TRUE;
}

BOOL QzBmp565ConstAlphaBlendRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, const CQzBmp* pSrcBmp, int xSrc,
                                 int ySrc, int nAlpha) {
  if (!QZ_ASSERT(0 != pSrcBmp) || !QZ_ASSERT(nAlpha <= 255) || !QZ_ASSERT(nAlpha >= 0)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is565(pDstBmp->m_pData) || !Is565(pSrcBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  const CQzBmpData* pSrc = pSrcBmp->m_pData;
  if (!QZ_ASSERT(RectInside(pDst, x, y, cx, cy)) || !QZ_ASSERT(RectInside(pSrc, xSrc, ySrc, cx, cy))) return FALSE;
  // Nothing to blend still counts as success, but only after the checks, so a rectangle outside
  // the bitmap fails at every alpha.
  if (QzGetAlphaLevel(nAlpha) == 0) return TRUE;
  for (int j = 0; j < cy; ++j)
    QzRow565ConstAlphaBlend(Row565(pDst, y + j) + x, Row565(pSrc, ySrc + j) + xSrc, cx, nAlpha);
  return TRUE;
}

BOOL QzBmp565ConstAlphaBlend(CQzBmp* pDstBmp, const CQzBmp* pSrcBmp, int nAlpha) {
  if (!QZ_ASSERT(0 != pSrcBmp) || !QZ_ASSERT(nAlpha <= 255) || !QZ_ASSERT(nAlpha >= 0)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is565(pDstBmp->m_pData) || !Is565(pSrcBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  const CQzBmpData* pSrc = pSrcBmp->m_pData;
  if (!QZ_ASSERT(PixelCount(pDst) == PixelCount(pSrc))) return FALSE;
  QzRow565ConstAlphaBlend((WORD*)pDst->pBmpBits, (const WORD*)pSrc->pBmpBits, PixelCount(pDst), nAlpha);
  return TRUE;
}

BOOL QzBmp565MixColorRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, COLORREF crColor, int nAlpha) {
  // Black is refused as a colour; QzBmp565MixBlackRect does that job with arithmetic of its own.
  if (!QZ_ASSERT(0 != crColor) || !QZ_ASSERT(nAlpha <= 255) || !QZ_ASSERT(nAlpha >= 0)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is565(pDstBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  if (!QZ_ASSERT(RectInside(pDst, x, y, cx, cy))) return FALSE;
  const WORD c = QzColorTo565(crColor);
  for (int j = 0; j < cy; ++j) QzRow565MixColor(Row565(pDst, y + j) + x, cx, c, nAlpha);
  return TRUE;
}

// Uses the whole-bitmap rounding, so at levels 2 and 3 the pixels can differ by one step per
// channel from QzBmp565MixColorRect over the full area.
BOOL QzBmp565MixColor(CQzBmp* pDstBmp, COLORREF crColor, int nAlpha) {
  if (!QZ_ASSERT(0 != crColor) || !QZ_ASSERT(nAlpha <= 255) || !QZ_ASSERT(nAlpha >= 0)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is565(pDstBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  QzRow565MixColorWhole((WORD*)pDst->pBmpBits, PixelCount(pDst), QzColorTo565(crColor), nAlpha);
  return TRUE;
}

BOOL QzBmp565MixBlackRect(CQzBmp* pDstBmp, int x, int y, int cx, int cy, int nAlpha) {
  if (!QZ_ASSERT(nAlpha <= 255) || !QZ_ASSERT(nAlpha >= 0)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is565(pDstBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  if (!QZ_ASSERT(RectInside(pDst, x, y, cx, cy))) return FALSE;
  for (int j = 0; j < cy; ++j) QzRow565MixBlack(Row565(pDst, y + j) + x, cx, nAlpha);
  return TRUE;
}

BOOL QzBmp565MixBlack(CQzBmp* pDstBmp, int nAlpha) {
  if (!QZ_ASSERT(nAlpha <= 255) || !QZ_ASSERT(nAlpha >= 0)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is565(pDstBmp->m_pData)) return FALSE;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  // Padding pixels are darkened along with the image, which does not show.
  QzRow565MixBlack((WORD*)pDst->pBmpBits, PixelCount(pDst), nAlpha);
  return TRUE;
}

namespace {
// Copies every source pixel (xs, ys) to the destination pixel that eAngle maps it to.
BOOL Rotate565(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp, int eAngle) {
  if (!QZ_ASSERT(0 != pDstBmp) || !QZ_ASSERT(0 != pSrcBmp)) return FALSE;
  if (!QzBmpIsWritable(pDstBmp) || !Is565(pDstBmp->m_pData) || !Is565(pSrcBmp->m_pData)) return FALSE;
  const CQzBmpData* pSrc = pSrcBmp->m_pData;
  const CQzBmpData* pDst = pDstBmp->m_pData;
  const int W = pSrc->bmInfo.bmWidth, H = pSrc->bmInfo.bmHeight;
  // Quarter turns swap width and height, a half turn keeps them. The exact size check below keeps
  // every computed position inside the destination.
  const int nDstW = eAngle == 2 ? W : H, nDstH = eAngle == 2 ? H : W;
  if (!QZ_ASSERT(pDst->bmInfo.bmWidth == nDstW && pDst->bmInfo.bmHeight == nDstH)) return FALSE;
  for (int ys = 0; ys < H; ++ys) {
    const WORD* pRow = Row565(pSrc, ys);
    switch (eAngle) {
      case 1:  // to (H - 1 - ys, xs)
        // Pixels of one source row go to different destination rows, so the row is looked up for
        // each. In a 3 by 2 image the top left pixel (0, 0) moves to (1, 0), the top right: a
        // clockwise turn.
        for (int xs = 0; xs < W; ++xs) Row565(pDst, xs)[H - 1 - ys] = pRow[xs];
        break;
      case 2: {  // to (W - 1 - xs, H - 1 - ys)
        WORD* pOut = Row565(pDst, H - 1 - ys);
        for (int xs = 0; xs < W; ++xs) pOut[W - 1 - xs] = pRow[xs];
        break;
      }
      default:  // to (ys, W - 1 - xs)
        // Counter-clockwise: in a 3 by 2 image the top right pixel (2, 0) moves to (0, 0).
        for (int xs = 0; xs < W; ++xs) Row565(pDst, W - 1 - xs)[ys] = pRow[xs];
        break;
    }
  }
  return TRUE;
}
}  // namespace

BOOL QzBmp565Rotate90(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp) { return Rotate565(pSrcBmp, pDstBmp, 1); }
BOOL QzBmp565Rotate180(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp) { return Rotate565(pSrcBmp, pDstBmp, 2); }
BOOL QzBmp565Rotate270(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp) { return Rotate565(pSrcBmp, pDstBmp, 3); }
