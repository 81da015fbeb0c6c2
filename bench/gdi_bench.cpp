// The GDI's hot paths: full-screen 16-bit BitBlt, StretchBlt and AlphaBlend, a
// 32-bit picture copied onto the 16-bit screen, and a line of text. Beside each
// runs the same work through pixman (SRC copies of r5g6b5, OVER of premultiplied
// a8r8g8b8 onto r5g6b5) and a memcpy of the same bytes; the counters vs_pixman
// and vs_memcpy are our time over theirs.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#ifdef WCE_BENCH_PIXMAN
#include <pixman.h>
#endif

#include "bench_unit.h"
#include "gdi/gdi_internal.h"

namespace {

constexpr int kW = 800, kH = 480;

struct Surface565 {
  HBITMAP bmp = nullptr;
  HDC dc = nullptr;
  uint16_t* bits = nullptr;
  int w, h;
  Surface565(int width, int height) : w(width), h(height) {
    struct {
      BITMAPINFOHEADER h;
      DWORD masks[3];
    } info = {};
    info.h = {sizeof(BITMAPINFOHEADER), width, -height, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0};
    info.masks[0] = 0xF800, info.masks[1] = 0x07E0, info.masks[2] = 0x001F;
    void* p = nullptr;
    bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint16_t*>(p);
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bmp);
    uint32_t seed = uint32_t(width * 31 + height);
    for (int i = 0; i < width * height; ++i) bits[i] = uint16_t((seed = seed * 1664525u + 1013904223u) >> 16);
  }
  int Stride() const { return ((w * 16 + 31) / 32) * 4; }
};

Surface565& Screen() {
  static Surface565 s(kW, kH);
  return s;
}
Surface565& Picture() {
  static Surface565 s(kW, kH);
  return s;
}
Surface565& Half() {
  static Surface565 s(kW / 2, kH / 2);
  return s;
}

// Seconds per call of fn, over enough calls to be steady.
template <class F>
double TimePerCall(F fn) {
  using Clock = std::chrono::steady_clock;
  fn();
  int n = 1;
  for (;;) {
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) fn();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (s > 0.05) return s / n;
    n *= 2;
  }
}

#ifdef WCE_BENCH_PIXMAN
pixman_image_t* PixmanImage(Surface565& s) {
  return pixman_image_create_bits(PIXMAN_r5g6b5, s.w, s.h, reinterpret_cast<uint32_t*>(s.bits), s.Stride());
}

void PixmanCopy() {
  static pixman_image_t* src = PixmanImage(Picture());
  static pixman_image_t* dst = PixmanImage(Screen());
  pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
}

void PixmanStretch() {
  static pixman_image_t* src = [] {
    pixman_image_t* img = PixmanImage(Half());
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(img, &t);
    pixman_image_set_filter(img, PIXMAN_FILTER_NEAREST, nullptr, 0);
    return img;
  }();
  static pixman_image_t* dst = PixmanImage(Screen());
  pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
}
#endif

void MemcpyScreen() {
  memcpy(Screen().bits, Picture().bits, size_t(Screen().Stride()) * kH);
  benchmark::ClobberMemory();
}

template <class Ours>
void RunWithRatios(benchmark::State& state, Ours ours, void (*pixman)()) {
  for (auto _ : state) {
    ours();
    benchmark::ClobberMemory();
  }
  double mine = TimePerCall(ours);
  state.counters["vs_memcpy"] = mine / TimePerCall(MemcpyScreen);
  if (pixman) state.counters["vs_pixman"] = mine / TimePerCall(pixman);
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}

void BM_BitBlt565Full(benchmark::State& state) {
  auto ours = [] { BitBlt(Screen().dc, 0, 0, kW, kH, Picture().dc, 0, 0, SRCCOPY); };
#ifdef WCE_BENCH_PIXMAN
  RunWithRatios(state, ours, PixmanCopy);
#else
  RunWithRatios(state, ours, nullptr);
#endif
}
BENCHMARK(BM_BitBlt565Full);

void BM_StretchBlt565Double(benchmark::State& state) {
  SetStretchBltMode(Screen().dc, COLORONCOLOR);
  auto ours = [] { StretchBlt(Screen().dc, 0, 0, kW, kH, Half().dc, 0, 0, kW / 2, kH / 2, SRCCOPY); };
#ifdef WCE_BENCH_PIXMAN
  RunWithRatios(state, ours, PixmanStretch);
#else
  RunWithRatios(state, ours, nullptr);
#endif
}
BENCHMARK(BM_StretchBlt565Double);

void BM_MemcpyFull565(benchmark::State& state) {
  for (auto _ : state) MemcpyScreen();
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_MemcpyFull565);

#ifdef WCE_BENCH_PIXMAN
void BM_PixmanCopyFull565(benchmark::State& state) {
  for (auto _ : state) PixmanCopy();
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_PixmanCopyFull565);

void BM_PixmanStretchDouble565(benchmark::State& state) {
  for (auto _ : state) PixmanStretch();
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_PixmanStretchDouble565);
#endif

// A premultiplied 32-bit picture with varied alpha, for blending onto the screen.
struct Surface32 {
  HBITMAP bmp = nullptr;
  HDC dc = nullptr;
  uint32_t* bits = nullptr;
  Surface32() {
    BITMAPINFOHEADER h = {sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bmp);
    uint32_t seed = 5;
    for (int i = 0; i < kW * kH; ++i) {
      seed = seed * 1664525u + 1013904223u;
      uint32_t a = (i / 64) % 3 == 0 ? 0 : (i / 64) % 3 == 1 ? 255 : (seed >> 24);
      uint32_t r = ((seed >> 8) & 0xFF) * a / 255, g = ((seed >> 16) & 0xFF) * a / 255, b = (seed & 0xFF) * a / 255;
      bits[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
};

Surface32& Overlay() {
  static Surface32 s;
  return s;
}

#ifdef WCE_BENCH_PIXMAN
void PixmanOver() {
  static pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, Overlay().bits, kW * 4);
  static pixman_image_t* dst = PixmanImage(Screen());
  pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
}
#endif

void BM_AlphaBlendPerPixelOnto565(benchmark::State& state) {
  Overlay();
  auto ours = [] {
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(Screen().dc, 0, 0, kW, kH, Overlay().dc, 0, 0, kW, kH, bf);
  };
#ifdef WCE_BENCH_PIXMAN
  RunWithRatios(state, ours, PixmanOver);
#else
  RunWithRatios(state, ours, nullptr);
#endif
}
BENCHMARK(BM_AlphaBlendPerPixelOnto565);

// The 32-bit picture copied onto the 16-bit screen, each pixel converted.
void BM_BitBlt32To565Full(benchmark::State& state) {
  Overlay();
  auto ours = [] { BitBlt(Screen().dc, 0, 0, kW, kH, Overlay().dc, 0, 0, SRCCOPY); };
  RunWithRatios(state, ours, nullptr);
}
BENCHMARK(BM_BitBlt32To565Full);

// The list rows' font (DejaVu Sans, 20 pixels) selected into the screen, white
// and transparent, for as long as it lives.
struct ScreenListFont {
  HFONT font;
  HGDIOBJ old;
  ScreenListFont() {
    LOGFONTW lf = {};
    lf.lfHeight = -20;
    const char16_t face[] = u"DejaVu Sans";
    memcpy(lf.lfFaceName, face, sizeof face);
    font = CreateFontIndirectW(&lf);
    old = SelectObject(Screen().dc, font);
    SetBkMode(Screen().dc, TRANSPARENT);
    SetTextColor(Screen().dc, RGB(255, 255, 255));
  }
  ~ScreenListFont() {
    SelectObject(Screen().dc, old);
    DeleteObject(font);
  }
};

// One line of a list item, as the layers draw it every frame.
void BM_DrawTextLine565(benchmark::State& state) {
  ScreenListFont font;
  RECT rc = {20, 200, 780, 240};
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawTextW(Screen().dc, u"Display brightness — Яркость экрана", -1, &rc,
                                       DT_SINGLELINE | DT_CENTER | DT_VCENTER));
  }
}
BENCHMARK(BM_DrawTextLine565);

// A line of N characters, far wider than its place, cut with "..." (the text of a
// damaged language file): the time grows with N, not with its square.
void BM_DrawTextEllipsis(benchmark::State& state) {
  ScreenListFont font;
  std::u16string text;
  while (text.size() < size_t(state.range(0))) text += u"Brightness Яркость ";
  text.resize(size_t(state.range(0)));
  RECT rc = {20, 200, 780, 240};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        DrawTextW(Screen().dc, text.c_str(), int(text.size()), &rc, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS));
  }
}
BENCHMARK(BM_DrawTextEllipsis)->Arg(1000)->Arg(10000);

// Glyph coverage blended into 16-bit rows, the GDI's fast path and its plain
// per-pixel path in turn on the same rows (all in the cache), each timed in this
// thread's processor time: 2000 rows of 6 to 21 pixels with runs of no coverage,
// of full coverage and partly covered edges, as a text's glyphs have them. The
// counter plain_over_fast is the plain path's time over the fast one's.
void BM_GlyphBlend565(benchmark::State& state) {
  std::mt19937 rng(565);
  std::vector<int> widths;
  std::vector<uint8_t> cov;
  for (int r = 0; r < 2000; ++r) {
    const int w = 6 + int(rng() % 16);
    widths.push_back(w);
    for (int x = 0; x < w;) {
      const int run = 1 + int(rng() % 4), kind = int(rng() % 10);
      for (int k = 0; k < run && x < w; ++k, ++x) cov.push_back(kind < 4 ? 0 : kind < 7 ? 255 : uint8_t(rng()));
    }
  }
  std::vector<uint16_t> row(cov.size());
  for (uint16_t& p : row) p = uint16_t(rng());
  const uint32_t argb = 0xF0E0D0;
  const uint16_t raw = gdi::To565(argb);
  auto pass = [&](void (*blend)(uint16_t*, const uint8_t*, int, uint32_t, uint16_t)) {
    const double t0 = ThreadMicroseconds();
    size_t at = 0;
    for (int w : widths) {
      blend(row.data() + at, cov.data() + at, w, argb, raw);
      at += size_t(w);
    }
    benchmark::DoNotOptimize(row.data());
    return ThreadMicroseconds() - t0;
  };
  double fast = 0, plain = 0;
  for (auto _ : state) {
    fast += pass(gdi::BlendGlyphRow565);
    plain += pass(gdi::BlendGlyphRow565Plain);
  }
  state.counters["fast_us"] = fast / double(state.iterations());
  state.counters["plain_us"] = plain / double(state.iterations());
  state.counters["plain_over_fast"] = fast > 0 ? plain / fast : 0.0;
}
BENCHMARK(BM_GlyphBlend565);

}  // namespace
