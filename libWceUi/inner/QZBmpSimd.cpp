#include "QZBmpSimd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QZ_HAVE_AVX2_CODE 1
#define QZ_AVX2 __attribute__((target("avx2")))
#endif

namespace {
int g_nLevelCap = -1;

int MachineLevel() {
#if QZ_HAVE_AVX2_CODE
  static const int s_nLevel = __builtin_cpu_supports("avx2") ? 2 : 1;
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
QZ_AVX2 size_t Const565(uint16_t* pDst, const uint16_t* pSrc, size_t n, V wd, V ws) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const V d = Load(pDst + i), s = Load(pSrc + i);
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
QZ_AVX2 inline V Scale32(V d, V w) {
  const V m = Set32(0x00FF00FF);
  const V rb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, m), w), 8);
  const V g = _mm256_and_si256(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(d, 8), m), w), Set32(0xFF00));
  return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(d, Set32(0xFF000000)), rb), g);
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
QZ_AVX2 size_t Const32(uint32_t* pDst, const uint32_t* pSrc, size_t n, V wd, V ws) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const V d = Load(pDst + i), s = Load(pSrc + i);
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

QZ_AVX2 size_t QzAvx2Row565AlphaBlend(uint16_t* pDst, const uint16_t* pSrc, const uint8_t* pAlpha, size_t n) {
  const __m128i zero8 = _mm_setzero_si128(), c63b = _mm_set1_epi8(63);
  const V zero = _mm256_setzero_si256(), c63 = _mm256_set1_epi16(63);
  const V mR = _mm256_set1_epi16((short)0xF800), mG = _mm256_set1_epi16(0x07E0), mB = _mm256_set1_epi16(0x001F);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a8 = _mm_loadu_si128((const __m128i*)(pAlpha + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(a8, zero8)) == 0xFFFF) continue;  // all transparent
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(a8, c63b)) == 0xFFFF) {           // all opaque
      Store(pDst + i, Load(pSrc + i));
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(a8, c63b), a8)) != 0xFFFF) break;  // damaged plane
    const V d = Load(pDst + i), s = Load(pSrc + i);
    const V a = _mm256_cvtepu8_epi16(a8);
    const V w = _mm256_slli_epi16(_mm256_sub_epi16(c63, a), 10);
    const V r = _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(d, mR), w), mR);
    const V g = _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(d, mG), w), mG);
    const V b = _mm256_mulhi_epu16(_mm256_and_si256(d, mB), w);
    V res = _mm256_add_epi16(_mm256_or_si256(_mm256_or_si256(r, g), b), s);
    const V keep = _mm256_cmpeq_epi16(a, zero);
    res = _mm256_blendv_epi8(res, d, keep);
    Store(pDst + i, res);
  }
  return i;
}

QZ_AVX2 size_t QzAvx2Row565ConstBlend(uint16_t* pDst, const uint16_t* pSrc, size_t n, int nLevel, int wd, int ws) {
  const V vd = _mm256_set1_epi16((short)wd), vs = _mm256_set1_epi16((short)ws);
  switch (nLevel) {
    case 1:
      return Const565<1>(pDst, pSrc, n, vd, vs);
    case 2:
      return Const565<2>(pDst, pSrc, n, vd, vs);
    case 3:
      return Const565<3>(pDst, pSrc, n, vd, vs);
    case 5:
      return Const565<5>(pDst, pSrc, n, vd, vs);
    default:
      return 0;
  }
}

QZ_AVX2 size_t QzAvx2Row32AlphaBlend(uint32_t* pDst, const uint32_t* pSrc, size_t n) {
  const V c255 = Set32(255), mColour = Set32(0xFFFFFF);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const V s = Load(pSrc + i);
    const V w = _mm256_sub_epi32(c255, _mm256_srli_epi32(s, 24));
    const V w2 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    Store(pDst + i, _mm256_add_epi32(Scale32(Load(pDst + i), w2), _mm256_and_si256(s, mColour)));
  }
  return i;
}

QZ_AVX2 size_t QzAvx2Row32ConstBlend(uint32_t* pDst, const uint32_t* pSrc, size_t n, int nLevel, int wd, int ws) {
  const V vd = Set32((uint32_t)wd * 0x10001u), vs = Set32((uint32_t)ws * 0x10001u);
  switch (nLevel) {
    case 1:
      return Const32<1>(pDst, pSrc, n, vd, vs);
    case 2:
      return Const32<2>(pDst, pSrc, n, vd, vs);
    case 3:
      return Const32<3>(pDst, pSrc, n, vd, vs);
    case 4:
      return Const32<4>(pDst, pSrc, n, vd, vs);
    case 5:
      return Const32<5>(pDst, pSrc, n, vd, vs);
    default:
      return 0;
  }
}
#else
size_t QzAvx2Row565AlphaBlend(uint16_t*, const uint16_t*, const uint8_t*, size_t) { return 0; }
size_t QzAvx2Row565ConstBlend(uint16_t*, const uint16_t*, size_t, int, int, int) { return 0; }
size_t QzAvx2Row32AlphaBlend(uint32_t*, const uint32_t*, size_t) { return 0; }
size_t QzAvx2Row32ConstBlend(uint32_t*, const uint32_t*, size_t, int, int, int) { return 0; }
#endif
