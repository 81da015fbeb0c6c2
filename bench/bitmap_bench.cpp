// The bitmap kernels on a full 800 x 480 surface, beside the same operation
// through pixman and a memcpy of the destination's bytes, run in turn with ours
// (bench_ratio.h). Each of our benchmarks reports the counters "x_pixman" (our
// mean time / pixman's mean) and "x_memcpy" (our mean time / memcpy's mean);
// below 1 means faster.
//
// Pixman equivalents: the per-pixel blends are OVER of a premultiplied
// a8r8g8b8 source onto r5g6b5 (16 bits) or a8r8g8b8 (32 bits); the
// constant-alpha blends are OVER of an r5g6b5 source through a solid alpha mask
// (SRC for the copy level).
#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "QZBmp32.h"
#include "QZBmp565.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "bench_ratio.h"

#ifdef WCE_BENCH_PIXMAN
#include <pixman.h>
#endif

namespace {

const int W = 800, H = 480;

enum AlphaPattern { ALPHA_RANDOM, ALPHA_UI };

// Alpha per pixel (0..63): random, or a UI picture (a third transparent, a third
// opaque, a third soft edges).
std::vector<BYTE> MakeAlpha(AlphaPattern ePattern) {
  std::mt19937 rng(42);
  std::vector<BYTE> a((size_t)W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      BYTE v;
      if (ePattern == ALPHA_RANDOM) {
        v = (BYTE)(rng() % 64);
      } else {
        const int band = x * 3 / W;
        v = band == 0 ? 0 : band == 1 ? 63 : (BYTE)((x + y) % 64);
      }
      a[(size_t)y * W + x] = v;
    }
  return a;
}

#ifdef WCE_BENCH_PIXMAN
// The same composite of the whole surface through pixman.
class PixmanRef {
 public:
  PixmanRef(pixman_op_t op, pixman_format_code_t srcFormat, void* pSrc, int nSrcStride, int nMaskAlpha,
            pixman_format_code_t dstFormat, void* pDst, int nDstStride)
      : m_op(op), m_mask(NULL) {
    m_src = pixman_image_create_bits(srcFormat, W, H, (uint32_t*)pSrc, nSrcStride);
    if (nMaskAlpha >= 0) {
      pixman_color_t c = {0, 0, 0, (uint16_t)(nMaskAlpha * 257)};
      m_mask = pixman_image_create_solid_fill(&c);
    }
    m_dst = pixman_image_create_bits(dstFormat, W, H, (uint32_t*)pDst, nDstStride);
  }
  ~PixmanRef() {
    pixman_image_unref(m_src);
    if (m_mask) pixman_image_unref(m_mask);
    pixman_image_unref(m_dst);
  }
  void Run() { pixman_image_composite32(m_op, m_src, m_mask, m_dst, 0, 0, 0, 0, 0, 0, W, H); }

 private:
  pixman_op_t m_op;
  pixman_image_t* m_src;
  pixman_image_t* m_mask;
  pixman_image_t* m_dst;
};

// A premultiplied a8r8g8b8 picture whose alpha is a 0..63 plane scaled to 8 bits.
std::vector<uint32_t> Premultiplied8888(const std::vector<BYTE>& alpha63) {
  std::mt19937 rng(7);
  std::vector<uint32_t> px(alpha63.size());
  for (size_t i = 0; i < px.size(); ++i) {
    const uint32_t a = alpha63[i] * 255 / 63;
    const uint32_t r = rng() % (a + 1), g = rng() % (a + 1), b = rng() % (a + 1);
    px[i] = a << 24 | r << 16 | g << 8 | b;
  }
  return px;
}
#else
struct PixmanRef {
  void Run() {}
};
#endif

// Runs our operation and its references in turn (see bench_ratio.h): a memcpy of
// nMemcpyBytes and pixman's composite (when given). The benchmark's time is
// ours alone (manual time).
class Ratio {
 public:
  Ratio(benchmark::State& state, size_t nMemcpyBytes, PixmanRef* pPixman)
      : m_state(state), m_from(nMemcpyBytes, 1), m_to(nMemcpyBytes, 2), m_pPixman(pPixman) {}
  template <class F>
  void Run(F&& ours) {
    double dOurs = 0, dMemcpy = 0, dPixman = 0;
    for (auto _ : m_state) {
      const double d = benchratio::BlockSeconds(ours);
      dOurs += d;
      dMemcpy += benchratio::BlockSeconds([&] { memcpy(m_to.data(), m_from.data(), m_to.size()); });
      if (m_pPixman) dPixman += benchratio::BlockSeconds([&] { m_pPixman->Run(); });
      m_state.SetIterationTime(d);
    }
    if (m_state.iterations() == 0) return;
    if (m_pPixman) m_state.counters["x_pixman"] = dOurs / dPixman;
    m_state.counters["x_memcpy"] = dOurs / dMemcpy;
    m_state.counters["Mpix_s"] = (double)W * H / 1e6 / (dOurs / (double)m_state.iterations());
  }

 private:
  benchmark::State& m_state;
  std::vector<BYTE> m_from, m_to;
  PixmanRef* m_pPixman;
};

void BM_BitmapBlend565PerPixel(benchmark::State& state) {
  const auto alpha = MakeAlpha((AlphaPattern)state.range(0));
  std::mt19937 rng(3);
  // A premultiplied source: each channel at most its alpha's share.
  std::vector<WORD> src((size_t)W * H);
  for (size_t i = 0; i < src.size(); ++i) {
    const unsigned a = alpha[i];
    src[i] = (WORD)(((rng() % 32) * a / 63) << 11 | ((rng() % 64) * a / 63) << 5 | (rng() % 32) * a / 63);
  }
  CWceUi565Bitmap bmpSrc, bmpDst;
  bmpSrc.CreateDIB565(W, H, src.data(), alpha.data());
  bmpDst.CreateDIB(W, H);
  bmpDst.FillColor(RGB(40, 90, 200), NULL);
  PixmanRef* pPixman = NULL;
#ifdef WCE_BENCH_PIXMAN
  auto src8888 = Premultiplied8888(alpha);
  std::vector<WORD> dst565((size_t)W * H, 0x4567);
  PixmanRef pixman(PIXMAN_OP_OVER, PIXMAN_a8r8g8b8, src8888.data(), W * 4, -1, PIXMAN_r5g6b5, dst565.data(), W * 2);
  pPixman = &pixman;
#endif
  const BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  Ratio(state, (size_t)W * H * 2, pPixman).Run([&] { bmpDst.AlphaBlend(0, 0, W, H, &bmpSrc, 0, 0, bf); });
}
BENCHMARK(BM_BitmapBlend565PerPixel)
    ->Arg(ALPHA_RANDOM)
    ->Arg(ALPHA_UI)
    ->ArgName("ui_alpha")
    ->UseManualTime()
    ->MinTime(0.1);

void BM_BitmapBlend565Constant(benchmark::State& state) {
  const int nAlpha = (int)state.range(0);
  std::mt19937 rng(5);
  std::vector<WORD> src((size_t)W * H);
  for (auto& v : src) v = (WORD)rng();
  CWceUi565Bitmap bmpSrc, bmpDst;
  bmpSrc.CreateDIB565(W, H, src.data(), NULL);
  bmpDst.CreateDIB(W, H);
  bmpDst.FillColor(RGB(40, 90, 200), NULL);
  PixmanRef* pPixman = NULL;
#ifdef WCE_BENCH_PIXMAN
  std::vector<WORD> dst565((size_t)W * H, 0x4567);
  PixmanRef pixman(nAlpha >= 247 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, PIXMAN_r5g6b5, src.data(), W * 2,
                   nAlpha >= 247 ? -1 : nAlpha, PIXMAN_r5g6b5, dst565.data(), W * 2);
  pPixman = &pixman;
#endif
  const BLENDFUNCTION bf = {AC_SRC_OVER, 0, (BYTE)nAlpha, 0};
  Ratio(state, (size_t)W * H * 2, pPixman).Run([&] { bmpDst.AlphaBlend(0, 0, W, H, &bmpSrc, 0, 0, bf); });
}
// One alpha per level: a quarter, half, three quarters, copy, weighted; and nothing,
// which returns at once: timed to a minimum it would take more blocks of the
// references than a run can wait for, so it takes a fixed count.
BENCHMARK(BM_BitmapBlend565Constant)->ArgName("alpha")->Arg(0)->UseManualTime()->Iterations(200);
BENCHMARK(BM_BitmapBlend565Constant)
    ->ArgName("alpha")
    ->Arg(64)
    ->Arg(128)
    ->Arg(192)
    ->Arg(255)
    ->Arg(100)
    ->UseManualTime()
    ->MinTime(0.1);

void BM_BitmapBlend32PerPixel(benchmark::State& state) {
  const auto alpha = MakeAlpha(ALPHA_RANDOM);
  std::vector<DWORD> src((size_t)W * H);
  {
    std::mt19937 rng(7);
    for (size_t i = 0; i < src.size(); ++i) {
      const DWORD a = alpha[i] * 255 / 63;
      src[i] = a << 24 | (rng() % (a + 1)) << 16 | (rng() % (a + 1)) << 8 | (rng() % (a + 1));
    }
  }
  CWceUi32Bitmap bmpSrc, bmpDst;
  bmpSrc.CreateDIB32(W, H, src.data(), TRUE);
  bmpDst.CreateDIB(W, H);
  bmpDst.FillColor(RGB(40, 90, 200), NULL);
  PixmanRef* pPixman = NULL;
#ifdef WCE_BENCH_PIXMAN
  std::vector<uint32_t> dst8888((size_t)W * H, 0xFF405060);
  PixmanRef pixman(PIXMAN_OP_OVER, PIXMAN_a8r8g8b8, src.data(), W * 4, -1, PIXMAN_a8r8g8b8, dst8888.data(), W * 4);
  pPixman = &pixman;
#endif
  const BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  Ratio(state, (size_t)W * H * 4, pPixman).Run([&] { bmpDst.AlphaBlend(0, 0, W, H, &bmpSrc, 0, 0, bf); });
}
BENCHMARK(BM_BitmapBlend32PerPixel)->UseManualTime()->MinTime(0.1);

void BM_BitmapBlend32Constant(benchmark::State& state) {
  const int nAlpha = (int)state.range(0);
  std::mt19937 rng(9);
  std::vector<DWORD> src((size_t)W * H);
  for (auto& v : src) v = rng() | 0xFF000000;
  CWceUi32Bitmap bmpSrc, bmpDst;
  bmpSrc.CreateDIB32(W, H, src.data(), FALSE);
  bmpDst.CreateDIB(W, H);
  PixmanRef* pPixman = NULL;
#ifdef WCE_BENCH_PIXMAN
  std::vector<uint32_t> dst8888((size_t)W * H, 0xFF405060);
  PixmanRef pixman(nAlpha >= 247 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, PIXMAN_a8r8g8b8, src.data(), W * 4,
                   nAlpha >= 247 ? -1 : nAlpha, PIXMAN_a8r8g8b8, dst8888.data(), W * 4);
  pPixman = &pixman;
#endif
  const BLENDFUNCTION bf = {AC_SRC_OVER, 0, (BYTE)nAlpha, 0};
  Ratio(state, (size_t)W * H * 4, pPixman).Run([&] { bmpDst.AlphaBlend(0, 0, W, H, &bmpSrc, 0, 0, bf); });
}
BENCHMARK(BM_BitmapBlend32Constant)
    ->ArgName("alpha")
    ->Arg(128)
    ->Arg(100)
    ->Arg(255)
    ->UseManualTime()
    ->MinTime(0.1);

// The plain reference rows, to show what the wide paths gain.
void BM_BitmapBlend565PerPixelPlainRows(benchmark::State& state) {
  const auto alpha = MakeAlpha(ALPHA_RANDOM);
  std::vector<WORD> src((size_t)W * H, 0x0841), dst((size_t)W * H, 0x4567);
  for (auto _ : state) {
    wceui::ref::QzRow565AlphaBlend(dst.data(), src.data(), alpha.data(), dst.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BitmapBlend565PerPixelPlainRows);

void BM_BitmapMemcpy565Surface(benchmark::State& state) {
  std::vector<BYTE> a((size_t)W * H * 2, 1), b((size_t)W * H * 2, 2);
  for (auto _ : state) {
    memcpy(b.data(), a.data(), b.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BitmapMemcpy565Surface);

}  // namespace
