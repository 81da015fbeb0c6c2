#include "QZBmpSimd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QZ_HAVE_AVX2_CODE 1
#define QZ_AVX2 __attribute__((target("avx2")))
#define QZ_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
#endif

#include "QZBmp32.h"
#include "QZBmp565.h"

namespace {
int g_nLevelCap = -1;

int MachineLevel() {
#if QZ_HAVE_AVX2_CODE
  static const int s_nLevel = __builtin_cpu_supports("avx512bw") ? 3 : __builtin_cpu_supports("avx2") ? 2 : 1;
  return s_nLevel;
#elif defined(__SSE2__)
  return 1;
#else
  return 0;
#endif
}
}  // namespace

int QzBmpKernelLevel() {
  const int nLevel = MachineLevel();
  return g_nLevelCap >= 0 && g_nLevelCap < nLevel ? g_nLevelCap : nLevel;
}

namespace wceui {
namespace testing {
void SetKernelLevel(int nLevel) { g_nLevelCap = nLevel; }
}  // namespace testing
}  // namespace wceui

#if QZ_HAVE_AVX2_CODE
namespace {
typedef __m256i V;

QZ_AVX2 inline V Load(const void* p) { return _mm256_loadu_si256((const V*)p); }
QZ_AVX2 inline void Store(void* p, V v) { _mm256_storeu_si256((V*)p, v); }

// Per-channel floor average of RGB565 pixels.
QZ_AVX2 inline V Avg565(V x, V y) {
  return _mm256_add_epi16(_mm256_and_si256(x, y),
                          _mm256_and_si256(_mm256_srli_epi16(_mm256_xor_si256(x, y), 1), _mm256_set1_epi16(0x7BEF)));
}

QZ_AVX2 inline V Weighted565(V d, V s, V wd, V ws) {
  const V m5 = _mm256_set1_epi16(0x1F), m6 = _mm256_set1_epi16(0x3F);
  V r = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(d, 11), wd),
                         _mm256_mullo_epi16(_mm256_srli_epi16(s, 11), ws));
  V g = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(d, 5), m6), wd),
                         _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(s, 5), m6), ws));
  V b = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, m5), wd), _mm256_mullo_epi16(_mm256_and_si256(s, m5), ws));
  r = _mm256_slli_epi16(_mm256_srli_epi16(r, 6), 11);
  g = _mm256_slli_epi16(_mm256_srli_epi16(g, 6), 5);
  b = _mm256_srli_epi16(b, 6);
  return _mm256_or_si256(_mm256_or_si256(r, g), b);
}

template <int L>
QZ_AVX2 size_t Const565(uint16_t* pDst, const uint16_t* pUnder, const uint16_t* pSrc, size_t n, V wd, V ws) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const V d = Load(pUnder + i), s = Load(pSrc + i);
    V r;
    if (L == 1)
      r = Avg565(d, Avg565(d, s));
    else if (L == 2)
      r = Avg565(d, s);
    else if (L == 3)
      r = Avg565(s, Avg565(d, s));
    else
      r = Weighted565(d, s, wd, ws);
    Store(pDst + i, r);
  }
  return i;
}

QZ_AVX2 inline V Set32(uint32_t v) { return _mm256_set1_epi32((int)v); }
QZ_AVX2 inline V KeepAlpha(V d, V c) {
  return _mm256_or_si256(_mm256_and_si256(d, Set32(0xFF000000)), _mm256_and_si256(c, Set32(0xFFFFFF)));
}
QZ_AVX2 inline V Avg8(V x, V y) {
  return _mm256_add_epi8(_mm256_and_si256(x, y),
                         _mm256_and_si256(_mm256_srli_epi32(_mm256_xor_si256(x, y), 1), Set32(0x7F7F7F7F)));
}
QZ_AVX2 inline V Weighted32(V d, V s, V wd, V ws) {
  const V m = Set32(0x00FF00FF);
  const V rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, m), wd),
                                                  _mm256_mullo_epi16(_mm256_and_si256(s, m), ws)),
                                 8);
  const V g = _mm256_and_si256(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(d, 8), m), wd),
                                                _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(s, 8), m), ws)),
                               Set32(0xFF00));
  return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(d, Set32(0xFF000000)), rb), g);
}

template <int L>
QZ_AVX2 size_t Const32(uint32_t* pDst, const uint32_t* pUnder, const uint32_t* pSrc, size_t n, V wd, V ws) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const V d = Load(pUnder + i), s = Load(pSrc + i);
    V r;
    if (L == 1)
      r = KeepAlpha(d, Avg8(d, Avg8(d, s)));
    else if (L == 2)
      r = KeepAlpha(d, Avg8(d, s));
    else if (L == 3)
      r = KeepAlpha(d, Avg8(s, Avg8(d, s)));
    else if (L == 4)
      r = KeepAlpha(d, s);
    else
      r = Weighted32(d, s, wd, ws);
    Store(pDst + i, r);
  }
  return i;
}
}  // namespace

// The per-pixel blend of one vector of 16 pixels whose alpha a (0..63) is not
// all 0, from the weights w = (63 - a) << 10 and the mask of the pixels of
// alpha 0. Both channel groups of d are scaled by (63 - a) >> 6 as the high half
// of a 16-bit product with w: the red-and-blue group in one product (blue times
// at most 63 stays below bit 11, where red starts, so nothing carries between
// them), the green group in the other. At a = 63 the weight is 0 and the result
// is the source itself; at a = 0 the destination is kept.
QZ_AVX2 inline V Blend565(V d, V s, V w, V keep) {
  const V mRB = _mm256_set1_epi16((short)0xF81F), mG = _mm256_set1_epi16(0x07E0);
  const V rb = _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(d, mRB), w), mRB);
  const V g = _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(d, mG), w), mG);
  return _mm256_blendv_epi8(_mm256_add_epi16(_mm256_or_si256(rb, g), s), d, keep);
}

// The blend of 32 pixels whose alpha bytes a8 are all at most 63. The weights
// are made in the bytes, (63 - a) << 2 = (a ^ 63) << 2 (a 16-bit shift: no bit
// crosses a byte), and become the high bytes of 16-bit lanes by unpacking; the
// quadwords are put in the order 0, 2, 1, 3 first so that the in-lane unpacks
// give pixels 0..15 and 16..31: fewer instructions than widening each half of
// the alpha bytes and shifting the 16-bit weights, beside the two products of
// each vector, which only one of the processor's vector units does.
QZ_AVX2 inline void Blend565x32(uint16_t* pDst, const uint16_t* pSrc, V a8) {
  const V zero = _mm256_setzero_si256(), wKeep = _mm256_set1_epi16((short)0xFC00);
  const V w8 = _mm256_slli_epi16(_mm256_xor_si256(_mm256_permute4x64_epi64(a8, 0xD8), _mm256_set1_epi8(63)), 2);
  const V w0 = _mm256_unpacklo_epi8(zero, w8), w1 = _mm256_unpackhi_epi8(zero, w8);
  Store(pDst, Blend565(Load(pDst), Load(pSrc), w0, _mm256_cmpeq_epi16(w0, wKeep)));
  Store(pDst + 16, Blend565(Load(pDst + 16), Load(pSrc + 16), w1, _mm256_cmpeq_epi16(w1, wKeep)));
}

QZ_AVX2 inline void Copy565x32(uint16_t* pDst, const uint16_t* pSrc) {
  Store(pDst, Load(pSrc));
  Store(pDst + 16, Load(pSrc + 16));
}

QZ_AVX2 size_t QzAvx2Row565AlphaBlend(uint16_t* pDst, const uint16_t* pSrc, const uint8_t* pAlpha, size_t n) {
  const V c63b = _mm256_set1_epi8(63), cHigh = _mm256_set1_epi8((char)0xC0);
  size_t i = 0;
  // 64 alpha bytes are looked at once, as they are loaded: bytes above 63 (a
  // damaged plane: the plain arithmetic, called outside the inner loop so that
  // its constants stay in registers); then, only where both halves hold the
  // same bytes (as all transparent and all opaque ones do), all transparent and
  // all opaque.
  while (i + 64 <= n) {
    for (; i + 64 <= n; i += 64) {
      const V a8 = Load(pAlpha + i), b8 = Load(pAlpha + i + 32);
      if (!_mm256_testz_si256(_mm256_or_si256(a8, b8), cHigh)) break;
      const V diff = _mm256_xor_si256(a8, b8);
      if (_mm256_testz_si256(diff, diff)) {
        if (_mm256_testz_si256(a8, a8)) continue;
        if (_mm256_testc_si256(a8, c63b)) {
          Copy565x32(pDst + i, pSrc + i);
          Copy565x32(pDst + i + 32, pSrc + i + 32);
          continue;
        }
      }
      Blend565x32(pDst + i, pSrc + i, a8);
      Blend565x32(pDst + i + 32, pSrc + i + 32, b8);
    }
    if (i + 64 <= n) {
      wceui::ref::QzRow565AlphaBlend(pDst + i, pSrc + i, pAlpha + i, 64);
      i += 64;
    }
  }
  // A last block of 32 the same way.
  if (i + 32 <= n) {
    const V a8 = Load(pAlpha + i);
    if (!_mm256_testz_si256(a8, cHigh))
      wceui::ref::QzRow565AlphaBlend(pDst + i, pSrc + i, pAlpha + i, 32);
    else if (_mm256_testc_si256(a8, c63b))
      Copy565x32(pDst + i, pSrc + i);
    else if (!_mm256_testz_si256(a8, a8))
      Blend565x32(pDst + i, pSrc + i, a8);
    i += 32;
  }
  return i;
}

QZ_AVX2 size_t QzAvx2Row565ConstBlend(uint16_t* pDst, const uint16_t* pUnder, const uint16_t* pSrc, size_t n,
                                      int nLevel, int wd, int ws) {
  const V vd = _mm256_set1_epi16((short)wd), vs = _mm256_set1_epi16((short)ws);
  switch (nLevel) {
    case 1:
      return Const565<1>(pDst, pUnder, pSrc, n, vd, vs);
    case 2:
      return Const565<2>(pDst, pUnder, pSrc, n, vd, vs);
    case 3:
      return Const565<3>(pDst, pUnder, pSrc, n, vd, vs);
    case 5:
      return Const565<5>(pDst, pUnder, pSrc, n, vd, vs);
    default:
      return 0;
  }
}

// The byte shuffle that gives each 32-bit pixel its alpha byte in bytes 0 and 2
// and zero in bytes 1 and 3 (index 0x80); complemented there it is the weight
// 255 - alpha (a ^ 255 for a byte) in both 16-bit halves.
#define QZ_ALPHA_TO_HALVES (int)0x80038003, (int)0x80078007, (int)0x800B800B, (int)0x800F800F

QZ_AVX2 size_t QzAvx2Row32AlphaBlend(uint32_t* pDst, const uint32_t* pSrc, size_t n) {
  const V shuf = _mm256_setr_epi32(QZ_ALPHA_TO_HALVES, QZ_ALPHA_TO_HALVES);
  const V m = Set32(0x00FF00FF), mA = Set32(0xFF000000), mG = Set32(0xFF00), mColour = Set32(0xFFFFFF);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const V s = Load(pSrc + i), d = Load(pDst + i);
    const V w = _mm256_xor_si256(_mm256_shuffle_epi8(s, shuf), m);
    // Red and blue times w >> 8 in their 16-bit halves; green times w in the
    // low half, its high byte landing where green sits. Products of bytes fit.
    const V rb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, m), w), 8);
    const V g = _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), w);
    const V t = _mm256_blendv_epi8(_mm256_blendv_epi8(rb, d, mA), g, mG);
    Store(pDst + i, _mm256_add_epi32(t, _mm256_and_si256(s, mColour)));
  }
  return i;
}

QZ_AVX2 size_t QzAvx2Row32ConstBlend(uint32_t* pDst, const uint32_t* pUnder, const uint32_t* pSrc, size_t n, int nLevel,
                                     int wd, int ws) {
  const V vd = Set32((uint32_t)wd * 0x10001u), vs = Set32((uint32_t)ws * 0x10001u);
  switch (nLevel) {
    case 1:
      return Const32<1>(pDst, pUnder, pSrc, n, vd, vs);
    case 2:
      return Const32<2>(pDst, pUnder, pSrc, n, vd, vs);
    case 3:
      return Const32<3>(pDst, pUnder, pSrc, n, vd, vs);
    case 4:
      return Const32<4>(pDst, pUnder, pSrc, n, vd, vs);
    case 5:
      return Const32<5>(pDst, pUnder, pSrc, n, vd, vs);
    default:
      return 0;
  }
}
// ---- AVX-512BW: the same arithmetic, 512 bits a step ----

namespace {
typedef __m512i Z;
QZ_AVX512 inline Z Set16Z(int v) { return _mm512_set1_epi16((short)v); }
QZ_AVX512 inline Z Set32Z(uint32_t v) { return _mm512_set1_epi32((int)v); }
// The same four 32-bit words in each 128-bit lane.
QZ_AVX512 inline Z Lanes4(int a, int b, int c, int d) { return _mm512_setr4_epi32(a, b, c, d); }
// Bitwise select: mask ? x : y.
QZ_AVX512 inline Z SelectZ(Z mask, Z x, Z y) { return _mm512_ternarylogic_epi32(mask, x, y, 0xCA); }
}  // namespace

QZ_AVX512 size_t QzAvx512Row565AlphaBlend(uint16_t* pDst, const uint16_t* pSrc, const uint8_t* pAlpha, size_t n) {
  const V c63b = _mm256_set1_epi8(63), cHigh = _mm256_set1_epi8((char)0xC0);
  const Z mRB = Set16Z(0xF81F), mG = Set16Z(0x07E0), c63 = Set16Z(63);
  size_t i = 0;
  while (i + 32 <= n) {  // as the AVX2 row
    for (; i + 32 <= n; i += 32) {
      const V a8 = Load(pAlpha + i);
      if (_mm256_testz_si256(a8, a8)) continue;
      if (!_mm256_testz_si256(a8, cHigh)) break;
      const Z s = _mm512_loadu_si512(pSrc + i);
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(a8, c63b)) == -1) {
        _mm512_storeu_si512(pDst + i, s);
        continue;
      }
      // As Blend565; the pixels of alpha 0 are left unwritten.
      const Z a = _mm512_cvtepu8_epi16(a8);
      const __mmask32 kWrite = _mm512_test_epi16_mask(a, a);
      const Z d = _mm512_loadu_si512(pDst + i);
      const Z w = _mm512_slli_epi16(_mm512_sub_epi16(c63, a), 10);
      const Z rb = _mm512_mulhi_epu16(_mm512_and_si512(d, mRB), w);
      const Z g = _mm512_mulhi_epu16(_mm512_and_si512(d, mG), w);
      _mm512_mask_storeu_epi16(pDst + i, kWrite, _mm512_add_epi16(SelectZ(mRB, rb, g), s));
    }
    if (i + 32 <= n) {
      wceui::ref::QzRow565AlphaBlend(pDst + i, pSrc + i, pAlpha + i, 32);
      i += 32;
    }
  }
  return i;
}

QZ_AVX512 size_t QzAvx512Row32AlphaBlend(uint32_t* pDst, const uint32_t* pSrc, size_t n) {
  const Z shuf = Lanes4(QZ_ALPHA_TO_HALVES);
  const Z m = Set32Z(0x00FF00FF), mA = Set32Z(0xFF000000), mG = Set32Z(0xFF00), mColour = Set32Z(0xFFFFFF);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const Z s = _mm512_loadu_si512(pSrc + i), d = _mm512_loadu_si512(pDst + i);
    const Z w = _mm512_xor_si512(_mm512_shuffle_epi8(s, shuf), m);
    const Z rb = _mm512_srli_epi16(_mm512_mullo_epi16(_mm512_and_si512(d, m), w), 8);
    const Z g = _mm512_mullo_epi16(_mm512_srli_epi16(d, 8), w);
    const Z t = SelectZ(mG, g, SelectZ(mA, d, rb));
    _mm512_storeu_si512(pDst + i, _mm512_add_epi32(t, _mm512_and_si512(s, mColour)));
  }
  return i;
}
#else
size_t QzAvx2Row565AlphaBlend(uint16_t*, const uint16_t*, const uint8_t*, size_t) { return 0; }
size_t QzAvx2Row565ConstBlend(uint16_t*, const uint16_t*, const uint16_t*, size_t, int, int, int) { return 0; }
size_t QzAvx2Row32AlphaBlend(uint32_t*, const uint32_t*, size_t) { return 0; }
size_t QzAvx2Row32ConstBlend(uint32_t*, const uint32_t*, const uint32_t*, size_t, int, int, int) { return 0; }
size_t QzAvx512Row565AlphaBlend(uint16_t*, const uint16_t*, const uint8_t*, size_t) { return 0; }
size_t QzAvx512Row32AlphaBlend(uint32_t*, const uint32_t*, size_t) { return 0; }
#endif
