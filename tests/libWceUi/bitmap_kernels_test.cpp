// The pixel kernels of both depths: the blending levels at their edges, and the
// fast row kernels against the plain reference arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "QZBmp.h"
#include "QZBmp32.h"
#include "QZBmp565.h"
#include "QZBmpSimd.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "bitmap_test_util.h"

namespace {

TEST(BitmapAlphaLevel, ClassEdges) {
  const struct {
    int nAlpha, nLevel;
  } cases[] = {{0, 0},   {8, 0},   {9, 5},   {55, 5},  {56, 1},  {72, 1},  {73, 5},  {119, 5},
               {120, 2}, {136, 2}, {137, 5}, {183, 5}, {184, 3}, {200, 3}, {201, 5}, {246, 5},
               {247, 4}, {255, 4}};
  for (const auto& c : cases) EXPECT_EQ(c.nLevel, QzGetAlphaLevel(c.nAlpha)) << c.nAlpha;
}

// White under black at every edge of every level, in both depths; the 32-bit
// destination's alpha byte 0xAA is kept.
TEST(BitmapKernels, ConstantAlphaAtTheClassEdges) {
  const struct {
    int nAlpha;
    WORD w565;
    BYTE b32;
  } cases[] = {
      {8, 0xFFFF, 0xFF},   {9, 0xEF9D, 0xF5},   {55, 0xC638, 0xC7},  {56, 0xBDF7, 0xBF}, {72, 0xBDF7, 0xBF},
      {73, 0xAD95, 0xB5},  {120, 0x7BEF, 0x7F}, {136, 0x7BEF, 0x7F}, {137, 0x738E, 0x75}, {183, 0x4228, 0x47},
      {184, 0x39E7, 0x3F}, {200, 0x39E7, 0x3F}, {201, 0x3186, 0x35}, {246, 0x0020, 0x08}, {247, 0x0000, 0x00},
      {255, 0x0000, 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nAlpha);
    for (size_t n : {1u, 9u}) {  // the plain tail and the wide path
      std::vector<WORD> d16(n, 0xFFFF), s16(n, 0x0000);
      QzRow565ConstAlphaBlend(d16.data(), s16.data(), n, c.nAlpha);
      EXPECT_EQ(c.w565, d16[0]);
      EXPECT_EQ(c.w565, d16[n - 1]);
      std::vector<DWORD> d32(n, 0xAAFFFFFF), s32(n, 0x11000000);
      QzRow32ConstAlphaBlend(d32.data(), s32.data(), n, c.nAlpha);
      const DWORD want = 0xAA000000u | c.b32 * 0x010101u;
      EXPECT_EQ(want, d32[0]);
      EXPECT_EQ(want, d32[n - 1]);
    }
  }
}

TEST(BitmapKernels, PerPixelAlpha565) {
  // 63 copies the source, 0 keeps the destination, 32 scales by 31/64 and adds.
  WORD d[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  const WORD s[3] = {0x1234, 0x0821, 0x0821};
  const BYTE a[3] = {63, 0, 32};
  QzRow565AlphaBlend(d, s, a, 3);
  EXPECT_EQ(0x1234, d[0]);
  EXPECT_EQ(0xFFFF, d[1]);
  EXPECT_EQ(0x83F0, d[2]);
}

TEST(BitmapKernels, PerPixelAlpha32) {
  // A source of alpha 0 and colour 0 still scales by 255/256: 200 -> 199.
  DWORD d[5] = {0x80C8C8C8, 0x80C8C8C8, 0x80C8C8C8, 0x80C8C8C8, 0x80C8C8C8};
  const DWORD s[5] = {0x00000000, 0xFF123456, 0, 0, 0x00000000};
  QzRow32AlphaBlend(d, s, 5);
  EXPECT_EQ(0x80C7C7C7u, d[0]);
  EXPECT_EQ(0x80123456u, d[1]);
  EXPECT_EQ(0x80C7C7C7u, d[4]);
}

TEST(BitmapKernels, MixColorAndBlack) {
  // White at 255 fills with 0xFFFF, black at 255 clears.
  WORD d[10];
  std::fill(d, d + 10, 0x1234);
  QzRow565MixColor(d, 10, QzColorTo565(0xFFFFFF), 255);
  EXPECT_EQ(0xFFFF, d[9]);
  QzRow565MixBlack(d, 10, 255);
  EXPECT_EQ(0, d[0]);
  EXPECT_EQ(0x001F, QzColorTo565(RGB(0, 0, 255)));
  EXPECT_EQ(0xF800, QzColorTo565(RGB(255, 0, 0)));
  EXPECT_EQ(0x07E0, QzColorTo565(RGB(0, 255, 0)));
  // The whole-bitmap half level halves both sides before adding: 1 + 1 -> 0 in
  // blue, where the rectangle form gives (1 + 1) >> 1 = 1.
  WORD w = 0x0001, r = 0x0001;
  wceui::ref::QzRow565MixColorWhole(&w, 1, 0x0001, 128);
  wceui::ref::QzRow565MixColor(&r, 1, 0x0001, 128);
  EXPECT_EQ(0, w);
  EXPECT_EQ(1, r);
  // 32 bits: pure red (COLORREF 0x0000FF) pulls the red byte only; alpha kept.
  DWORD p[5] = {0x40000000, 0x40000000, 0x40000000, 0x40000000, 0x40000000};
  QzRow32MixColor(p, 5, 0xFF0000, 128);
  EXPECT_EQ(0x407F0000u, p[0]);
  EXPECT_EQ(0x407F0000u, p[4]);
  QzRow32MixBlack(p, 5, 255);
  EXPECT_EQ(0x40000000u, p[3]);
}

// The fast rows give exactly the reference bits for every alpha, every length
// around the vector widths and random pixels (alpha planes with runs of 0 and 63
// and some damaged bytes above 63), at every kernel width the machine has.
class KernelEquivalence : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (GetParam() > QzBmpKernelLevel()) GTEST_SKIP() << "the machine lacks kernel level " << GetParam();
    wceui::testing::SetKernelLevel(GetParam());
  }
  void TearDown() override { wceui::testing::SetKernelLevel(-1); }
  std::mt19937 rng{12345};
  WORD Word() { return (WORD)rng(); }
  DWORD Dword() { return (DWORD)rng(); }
  BYTE AlphaByte() {
    const unsigned r = rng() % 16;
    if (r < 4) return 0;
    if (r < 8) return 63;
    if (r == 8) return (BYTE)(64 + rng() % 192);
    return (BYTE)(rng() % 64);
  }
};

TEST_P(KernelEquivalence, Rows565) {
  for (int nAlpha = 0; nAlpha <= 255; ++nAlpha) {
    for (size_t n = 0; n <= 50; n += (n < 34 ? 1 : 16)) {
      std::vector<WORD> d(n), s(n);
      std::vector<BYTE> a(n);
      for (size_t i = 0; i < n; ++i) d[i] = Word(), s[i] = Word(), a[i] = AlphaByte();
      const WORD c = (WORD)(Word() | 1);
      auto fast = d, ref = d;
      QzRow565ConstAlphaBlend(fast.data(), s.data(), n, nAlpha);
      wceui::ref::QzRow565ConstAlphaBlend(ref.data(), s.data(), n, nAlpha);
      ASSERT_EQ(ref, fast) << "const " << nAlpha << " n " << n;
      fast = d, ref = d;
      QzRow565MixColor(fast.data(), n, c, nAlpha);
      wceui::ref::QzRow565MixColor(ref.data(), n, c, nAlpha);
      ASSERT_EQ(ref, fast) << "mix " << nAlpha;
      fast = d, ref = d;
      QzRow565MixColorWhole(fast.data(), n, c, nAlpha);
      wceui::ref::QzRow565MixColorWhole(ref.data(), n, c, nAlpha);
      ASSERT_EQ(ref, fast) << "mix whole " << nAlpha;
      fast = d, ref = d;
      QzRow565MixBlack(fast.data(), n, nAlpha);
      wceui::ref::QzRow565MixBlack(ref.data(), n, nAlpha);
      ASSERT_EQ(ref, fast) << "black " << nAlpha;
      if (nAlpha == 0) {
        fast = d, ref = d;
        QzRow565AlphaBlend(fast.data(), s.data(), a.data(), n);
        wceui::ref::QzRow565AlphaBlend(ref.data(), s.data(), a.data(), n);
        ASSERT_EQ(ref, fast) << "per-pixel n " << n;
      }
    }
  }
  // The per-pixel blend over every alpha value and many pixels.
  std::vector<WORD> d(4096), s(4096);
  std::vector<BYTE> a(4096);
  for (size_t i = 0; i < d.size(); ++i) {
    d[i] = Word(), s[i] = Word();
    const size_t nBlock = (i / 16) % 3;  // whole vectors transparent or opaque, then mixed
    if (i < 2048)
      a[i] = nBlock == 0 ? 0 : nBlock == 1 ? 63 : AlphaByte();
    else
      a[i] = (BYTE)(i % 7 ? i % 64 : AlphaByte());
  }
  auto fast = d, ref = d;
  QzRow565AlphaBlend(fast.data(), s.data(), a.data(), d.size());
  wceui::ref::QzRow565AlphaBlend(ref.data(), s.data(), a.data(), d.size());
  EXPECT_EQ(ref, fast);
}

TEST_P(KernelEquivalence, Rows32) {
  for (int nAlpha = 0; nAlpha <= 255; ++nAlpha) {
    for (size_t n = 0; n <= 27; n += (n < 18 ? 1 : 9)) {
      std::vector<DWORD> d(n), s(n);
      for (size_t i = 0; i < n; ++i) d[i] = Dword(), s[i] = Dword();
      const DWORD c = Dword();  // an alpha byte too: every form keeps the destination's
      auto fast = d, ref = d;
      QzRow32ConstAlphaBlend(fast.data(), s.data(), n, nAlpha);
      wceui::ref::QzRow32ConstAlphaBlend(ref.data(), s.data(), n, nAlpha);
      ASSERT_EQ(ref, fast) << "const " << nAlpha << " n " << n;
      fast = d, ref = d;
      QzRow32MixColor(fast.data(), n, c, nAlpha);
      wceui::ref::QzRow32MixColor(ref.data(), n, c, nAlpha);
      ASSERT_EQ(ref, fast) << "mix " << nAlpha;
      fast = d, ref = d;
      QzRow32MixBlack(fast.data(), n, nAlpha);
      wceui::ref::QzRow32MixBlack(ref.data(), n, nAlpha);
      ASSERT_EQ(ref, fast) << "black " << nAlpha;
      fast = d, ref = d;
      QzRow32AlphaBlend(fast.data(), s.data(), n);
      wceui::ref::QzRow32AlphaBlend(ref.data(), s.data(), n);
      ASSERT_EQ(ref, fast) << "per-pixel";
    }
  }
}

// The blend of a source over a separate picture into a third row gives the bits
// of copying the picture and blending in place at the plain width: every alpha,
// lengths around the vector widths, and rows that share memory (in place, the
// source as the destination, shifted by a few pixels).
TEST_P(KernelEquivalence, ConstantAlphaMixRows) {
  for (int nAlpha = 0; nAlpha <= 255; ++nAlpha) {
    for (size_t n : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 31u, 33u, 100u}) {
      SCOPED_TRACE("alpha " + std::to_string(nAlpha) + " n " + std::to_string(n));
      // Room for the shifted forms: the rows sit inside buffers of n + 8.
      std::vector<WORD> buf16(3 * (n + 8));
      std::vector<DWORD> buf32(3 * (n + 8));
      for (auto& v : buf16) v = Word();
      for (auto& v : buf32) v = Dword();
      const size_t kUnder = 0, kSrc = n + 8, kDst = 2 * (n + 8) + 4;
      // {destination, under, source} offsets into the buffer.
      const size_t layouts[][3] = {{kDst, kUnder, kSrc}, {kUnder, kUnder, kSrc}, {kDst, kUnder, kDst},
                                   {kUnder + 3, kUnder, kSrc}, {kSrc + 2, kUnder, kSrc}, {kSrc, kUnder, kSrc + 3}};
      for (const auto& l : layouts) {
        // The two steps at the plain width: a memory copy, then the blend row.
        auto ref16 = buf16;
        auto ref32 = buf32;
        wceui::testing::SetKernelLevel(0);
        memmove(&ref16[l[0]], &ref16[l[1]], n * sizeof(WORD));
        QzRow565ConstAlphaBlend(&ref16[l[0]], &ref16[l[2]], n, nAlpha);
        memmove(&ref32[l[0]], &ref32[l[1]], n * sizeof(DWORD));
        QzRow32ConstAlphaBlend(&ref32[l[0]], &ref32[l[2]], n, nAlpha);
        wceui::testing::SetKernelLevel(GetParam());
        auto fast16 = buf16;
        QzRow565ConstAlphaMix(&fast16[l[0]], &fast16[l[1]], &fast16[l[2]], n, nAlpha);
        ASSERT_EQ(ref16, fast16) << "16 bits, layout " << l[0] << " " << l[1] << " " << l[2];
        auto fast32 = buf32;
        QzRow32ConstAlphaMix(&fast32[l[0]], &fast32[l[1]], &fast32[l[2]], n, nAlpha);
        ASSERT_EQ(ref32, fast32) << "32 bits, layout " << l[0] << " " << l[1] << " " << l[2];
      }
    }
  }
}

// The per-pixel blends on long random rows whose alpha comes in runs (all
// transparent, all opaque, soft, with damaged bytes above 63) of lengths that
// meet the wide paths' blocks of 8, 16 and 32 pixels at every alignment, from
// every start offset; the 32-bit rows with random words (alpha 0 and 255 among
// them, colours above their alpha too).
TEST_P(KernelEquivalence, PerPixelRowsWithRunsOfAlpha) {
  const size_t N = 2048;
  std::vector<WORD> d(N), s(N);
  std::vector<BYTE> a(N);
  for (size_t i = 0; i < N;) {
    const size_t nRun = std::min(N - i, (size_t)(1 + rng() % 70));
    const unsigned nKind = rng() % 4;
    for (size_t k = 0; k < nRun; ++k, ++i)
      a[i] = nKind == 0 ? 0 : nKind == 1 ? 63 : nKind == 2 ? (BYTE)(rng() % 64) : AlphaByte();
  }
  for (size_t i = 0; i < N; ++i) d[i] = Word(), s[i] = Word();
  std::vector<DWORD> d32(N), s32(N);
  for (size_t i = 0; i < N; ++i) {
    d32[i] = Dword(), s32[i] = Dword();
    if (i % 5 == 0) s32[i] = (s32[i] & 0xFFFFFF) | (i % 10 ? 0xFF000000u : 0u);
  }
  for (size_t nStart = 0; nStart < 40; ++nStart) {
    const size_t n = N - nStart - rng() % 40;
    auto fast = d, ref = d;
    QzRow565AlphaBlend(&fast[nStart], &s[nStart], &a[nStart], n);
    wceui::ref::QzRow565AlphaBlend(&ref[nStart], &s[nStart], &a[nStart], n);
    ASSERT_EQ(ref, fast) << "16 bits from " << nStart;
    auto fast32 = d32, ref32 = d32;
    QzRow32AlphaBlend(&fast32[nStart], &s32[nStart], n);
    wceui::ref::QzRow32AlphaBlend(&ref32[nStart], &s32[nStart], n);
    ASSERT_EQ(ref32, fast32) << "32 bits from " << nStart;
  }
}

// A bitmap blended onto itself, shifted along its rows (source and destination
// rows overlap in memory), ends with the same pixels at every kernel width.
TEST_P(KernelEquivalence, SelfBlendAtAnOverlappingOffsetGivesThePlainResult) {
  const int W = 48, H = 2;
  std::vector<WORD> image565(W * H);
  std::vector<BYTE> alpha(W * H);
  std::vector<DWORD> image32(W * H);
  for (int i = 0; i < W * H; ++i) image565[i] = Word(), alpha[i] = (BYTE)(rng() % 64), image32[i] = Dword();
  const auto rows565 = bmptest::Rows565(W, H, image565);
  const auto rowsAlpha = bmptest::RowsAlpha(W, H, alpha);
  const auto rows32 = bmptest::Rows32(W, H, image32);
  const struct {
    BYTE nConstant;
    BYTE nFormat;  // 1: per-pixel alpha
  } blends[] = {{255, 1}, {64, 0}, {128, 0}, {192, 0}, {100, 0}};
  // The pixel memory after one self blend at the given kernel level.
  auto run = [&](int nLevel, int nDepth, int dx, BLENDFUNCTION bf) {
    wceui::testing::SetKernelLevel(nLevel);
    const int x = dx > 0 ? dx : 0, xSrc = dx < 0 ? -dx : 0, cx = W - (dx < 0 ? -dx : dx);
    std::unique_ptr<CWceUiGenericBitmap> pBmp;
    if (nDepth == 16) {
      auto p = std::make_unique<CWceUi565Bitmap>();
      EXPECT_TRUE(p->CreateDIB565(W, H, rows565.data(), rowsAlpha.data()));
      pBmp = std::move(p);
    } else {
      auto p = std::make_unique<CWceUi32Bitmap>();
      EXPECT_TRUE(p->CreateDIB32(W, H, rows32.data(), TRUE));
      pBmp = std::move(p);
    }
    EXPECT_TRUE(pBmp->AlphaBlend(x, 0, cx, H, pBmp.get(), xSrc, 0, bf));
    const BYTE* pBits = (const BYTE*)pBmp->GetData()->pBmpBits;
    return std::vector<BYTE>(pBits, pBits + pBmp->GetTotalSize());
  };
  for (int nDepth : {16, 32})
    for (const auto& b : blends)
      for (int dx : {-9, -3, -1, 1, 3, 9}) {
        BLENDFUNCTION bf = {AC_SRC_OVER, 0, b.nConstant, b.nFormat};
        const auto plain = run(0, nDepth, dx, bf);
        EXPECT_EQ(plain, run(GetParam(), nDepth, dx, bf))
            << nDepth << " bits, alpha " << (int)b.nConstant << " format " << (int)b.nFormat << ", shifted " << dx;
      }
}

std::string WidthName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"plain", "sse2", "avx2", "avx512"};
  return kNames[info.param];
}
INSTANTIATE_TEST_SUITE_P(Widths, KernelEquivalence, ::testing::Values(0, 1, 2, 3), WidthName);

}  // namespace
