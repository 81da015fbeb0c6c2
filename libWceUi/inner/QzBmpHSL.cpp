/*
 * Turns the hue of pixels or makes them grey in integer arithmetic, and copies a rectangle between
 * two bitmaps. For a hue shift a pixel is first tested for grey, then HueOf finds its angle and
 * its strongest and weakest channel, Wrap brings the shifted angle into 0..359, and Rebuild makes
 * the channels anew from those three values. The bitmap loops and the single-colour functions
 * share this path through Hue565 and Hue32, so both give the same colour.
 */
#include "QzBmpHSL.h"

#include "QZCheck.h"
#include "WceUiGenericBitmap.h"

namespace {
// 16.16 fixed-point tables: Q turns a channel difference into degrees, R0, R120
// and R240 are the sector ramps (i / 60 shifted by 0, 120 and 240 degrees).
struct HueTables {
  DWORD Q[256] = {};
  int R0[360] = {};
  int R120[360] = {};
  int R240[360] = {};
  constexpr HueTables() {
    Q[0] = 0xFFFFFFFF;
    // 60 degrees divided by the difference: for d = 62 the entry is 63421, about 0.97 degrees per
    // step. Q[0] is not reached, because grey pixels are turned away before HueOf.
    for (int d = 1; d < 256; ++d) Q[d] = (60u << 16) / (unsigned)d;
    for (int i = 0; i < 360; ++i) {
      R0[i] = (i << 16) / 60;
      R120[i] = (((i + 120) % 360) << 16) / 60;
      R240[i] = (((i + 240) % 360) << 16) / 60;
    }
    // The device's tables hold these four one unit below the rule.
    R120[90] = 0x37FFF;
    R120[270] = 0x7FFF;
    R120[315] = 0x13FFF;
    R240[330] = 0x37FFF;
  }
};
constexpr HueTables g_tables;

// The hue of (r, g, b), none of them all equal, as the device computes it.
int HueOf(int r, int g, int b, int* pnMax, int* pnMin) {
  int nMax, nMin, h;
  // e is at most d in size, so the product stays within 60 << 16 and fits an int. A negative
  // product rounds down.
  auto scaled = [](int d, int e) { return (int)((int)g_tables.Q[d] * e) >> 16; };
  if (r <= g && g < b) {
    nMax = b, nMin = r, h = 240 + scaled(b - r, r - g);
  } else if (r <= b && b <= g) {
    nMax = g, nMin = r, h = 120 + scaled(g - r, b - r);
  } else if (b < r && r <= g) {
    nMax = g, nMin = b, h = 120 + scaled(g - b, b - r);
  } else if (b < g && g < r) {
    nMax = r, nMin = b, h = scaled(r - b, g - b);
  } else if (g < r && r <= b) {
    nMax = b, nMin = g, h = 240 + scaled(b - g, r - g);
  } else {  // g <= b < r
    nMax = r, nMin = g, h = scaled(r - g, g - b);
  }
  *pnMax = nMax;
  *pnMin = nMin;
  return h;
}

// Channels of hue h (0..359) with the given strongest and weakest value.
void Rebuild(int h, int nMax, int nMin, int* r, int* g, int* b) {
  const int d = nMax - nMin;
  // t is 16.16 with 0x10000 as the whole distance from nMin to nMax. Rising ramps come straight
  // from a table; falling ones are 4.0 (0x40000) minus a table value between 3.0 and 4.0, so at h
  // = 60 red gets 4.0 - 3.0 = 1.0, the full nMax.
  auto u = [&](int t) { return nMin + ((d * t) >> 16); };
  if (h < 60) {
    *r = nMax, *g = u(g_tables.R0[h]), *b = nMin;
  } else if (h < 120) {
    *r = u(0x40000 - g_tables.R120[h]), *g = nMax, *b = nMin;
  } else if (h < 180) {
    *r = nMin, *g = nMax, *b = u(g_tables.R240[h]);
  } else if (h < 240) {
    *r = nMin, *g = u(0x40000 - g_tables.R0[h]), *b = nMax;
  } else if (h == 240) {
    *r = nMin, *g = nMin, *b = nMax;
  } else if (h < 300) {
    *r = u(g_tables.R120[h]), *g = nMin, *b = nMax;
  } else {
    *r = nMax, *g = nMin, *b = u(0x40000 - g_tables.R240[h]);
  }
}

// One turn is enough: HueOf gives -60 to 300 (negative when red leads and blue is above green) and
// the offset is at most 180 either way, so the sum lies between -240 and 480.
int Wrap(int h) {
  if (h >= 360) return h - 360;
  if (h < 0) return h + 360;
  return h;
}

inline bool IsGrey565(unsigned p) {
  const unsigned g5 = (p >> 6) & 0x1F;
  return (p >> 11) == g5 && (p & 0x1F) == g5;
}

WORD Hue565(WORD p, int nOffsetHue, int* pnOld, int* pnNew) {
  if (IsGrey565(p)) {
    *pnOld = *pnNew = 0;
    return p;
  }
  // Red and blue are doubled to the six-bit scale of green so that the three compare directly; the
  // packing below halves them again.
  const int r = (p >> 10) & 0x3E, g = (p >> 5) & 0x3F, b = (p & 0x1F) * 2;
  int nMax, nMin;
  const int h0 = HueOf(r, g, b, &nMax, &nMin);
  const int h = Wrap(h0 + nOffsetHue);
  int nr, ng, nb;
  Rebuild(h, nMax, nMin, &nr, &ng, &nb);
  *pnOld = h0;
  *pnNew = h;
  return (WORD)(((nr >> 1) << 11) | (ng << 5) | (nb >> 1));
}

// The 32-bit kernel gives the tables' roles R, G, B to the bytes blue, green and
// red, and turns the other way, so the colour's hue turns as in 16 bits.
DWORD Hue32(DWORD p, int nOffsetHue, int* pnOld, int* pnNew) {
  const int c0 = p & 0xFF, c1 = (p >> 8) & 0xFF, c2 = (p >> 16) & 0xFF;
  if (c0 == c1 && c1 == c2) {
    *pnOld = *pnNew = 0;
    return p;
  }
  int nMax, nMin;
  const int h0 = HueOf(c0, c1, c2, &nMax, &nMin);
  // Pure red, 0x00FF0000, has hue 240 in these roles; an offset of 120 leads to hue 120, which is
  // 0x0000FF00, green. The 16-bit form goes from hue 0 to 120 for the same turn, so the reported
  // hues differ between the depths.
  const int h = Wrap(h0 - nOffsetHue);
  int n0, n1, n2;
  Rebuild(h, nMax, nMin, &n0, &n1, &n2);
  *pnOld = h0;
  *pnNew = h;
  return (p & 0xFF000000) | ((DWORD)n2 << 16) | ((DWORD)n1 << 8) | (DWORD)n0;
}

inline int Max3(int a, int b, int c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
inline int Min3(int a, int b, int c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }

bool HasPixels(const CQzBmpData* pData, int nBits) {
  return QZ_ASSERT(NULL != pData) && pData->pBmpBits && pData->bmInfo.bmBitsPixel == nBits &&
         pData->bmInfo.bmWidth > 0 && pData->bmInfo.bmHeight > 0;
}
}  // namespace

void QzBmp565SetHSLOffsetHue(CQzBmpData* pData, int nOffsetHue) {
  if (!HasPixels(pData, 16)) return;
  WORD* p = (WORD*)pData->pBmpBits;
  // Rows of 16-bit pixels are padded to an even count, so a width of 5 takes 6 words; the padding
  // is converted too, which lets one loop run over the whole block.
  const size_t n = (size_t)QzRoundUpToEven(pData->bmInfo.bmWidth) * pData->bmInfo.bmHeight;
  int nOld, nNew;
  for (size_t i = 0; i < n; ++i) p[i] = Hue565(p[i], nOffsetHue, &nOld, &nNew);
}

void QzBmp32SetHSLOffsetHue(CQzBmpData* pData, int nOffsetHue) {
  if (!HasPixels(pData, 32)) return;
  DWORD* p = (DWORD*)pData->pBmpBits;
  const size_t n = (size_t)pData->bmInfo.bmWidth * pData->bmInfo.bmHeight;
  int nOld, nNew;
  for (size_t i = 0; i < n; ++i) p[i] = Hue32(p[i], nOffsetHue, &nOld, &nNew);
}

void QzBmp565SetGray(CQzBmpData* pData) {
  if (!HasPixels(pData, 16)) return;
  WORD* p = (WORD*)pData->pBmpBits;
  const size_t n = (size_t)QzRoundUpToEven(pData->bmInfo.bmWidth) * pData->bmInfo.bmHeight;
  for (size_t i = 0; i < n; ++i) {
    const unsigned v = p[i];
    if (IsGrey565(v)) continue;
    const int r = (v >> 10) & 0x3E, g = (v >> 5) & 0x3F, b = (v & 0x1F) * 2;
    const int l = (Max3(r, g, b) + Min3(r, g, b)) >> 1;
    p[i] = (WORD)(((l >> 1) << 11) | (l << 5) | (l >> 1));
  }
}

void QzBmp32SetGray(CQzBmpData* pData) {
  if (!HasPixels(pData, 32)) return;
  DWORD* p = (DWORD*)pData->pBmpBits;
  const size_t n = (size_t)pData->bmInfo.bmWidth * pData->bmInfo.bmHeight;
  for (size_t i = 0; i < n; ++i) {
    const DWORD v = p[i];
    const int c0 = v & 0xFF, c1 = (v >> 8) & 0xFF, c2 = (v >> 16) & 0xFF;
    if (c0 == c1 && c1 == c2) continue;
    const DWORD l = (DWORD)((Max3(c0, c1, c2) + Min3(c0, c1, c2)) >> 1);
    p[i] = (v & 0xFF000000) | l * 0x010101u;
  }
}

WORD WceUiSetHSLOffsetHue565(WORD wColor, int nOffsetHue, int* pnOldHue, int* pnNewHue) {
  if (!QZ_CHECK(nOffsetHue >= -180) || !QZ_CHECK(nOffsetHue <= 180)) return 0;
  // The locals let a caller pass NULL for a hue it does not need. A refused offset returns 0 and
  // leaves both outputs untouched; a grey colour reports 0 for both.
  int nOld, nNew;
  const WORD w = Hue565(wColor, nOffsetHue, &nOld, &nNew);
  if (pnOldHue) *pnOldHue = nOld;
  if (pnNewHue) *pnNewHue = nNew;
  return w;
}

DWORD WceUiSetHSLOffsetHue32(DWORD dwColor, int nOffsetHue, int* pnOldHue, int* pnNewHue) {
  if (!QZ_CHECK(nOffsetHue >= -180) || !QZ_CHECK(nOffsetHue <= 180)) return 0;
  int nOld, nNew;
  const DWORD d = Hue32(dwColor, nOffsetHue, &nOld, &nNew);
  if (pnOldHue) *pnOldHue = nOld;
  if (pnNewHue) *pnNewHue = nNew;
  return d;
}

BOOL QzCopyBmpRect(CWceUiGenericBitmap* pDstBmp, CWceUiGenericBitmap* pSrcBmp, LPCRECT lpRect) {
  if (!QZ_CHECK(NULL != pDstBmp) || !QZ_CHECK(NULL != lpRect)) return FALSE;
  return pDstBmp->BitBlt(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, pSrcBmp,
                         lpRect->left, lpRect->top, SRCCOPY);
}
