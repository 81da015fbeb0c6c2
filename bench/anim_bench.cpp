// One middle frame of each window animation on a full 800 x 480 16-bit window
// bitmap (the unit's screen), beside a memcpy of the mixed bitmap's pixel bytes:
// the counter "x_memcpy" is our mean frame time / memcpy's mean, run in turn
// (bench_ratio.h); a frame writes each pixel of the rectangle once, the blend
// reading both pictures for it.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "WceUi565Bitmap.h"
#include "WceUiBarnAni.h"
#include "WceUiBlendAni.h"
#include "WceUiComeAni.h"
#include "WceUiGoAni.h"
#include "WceUiSliderAni.h"
#include "bench_ratio.h"

namespace {

const int W = 800, H = 480;

std::unique_ptr<CWceUi565Bitmap> Picture(WORD wSeed) {
  std::vector<WORD> px((size_t)W * H);
  for (size_t i = 0; i < px.size(); ++i) px[i] = (WORD)(i * 2654435761u >> 7) ^ wSeed;
  auto p = std::make_unique<CWceUi565Bitmap>();
  p->CreateDIB565(W, H, px.data(), NULL);
  return p;
}

// The middle frame played and the mixed bitmap's pixel bytes copied with memcpy
// in turn (bench_ratio.h). The benchmark's time is the frame's (manual time).
void BenchFrame(benchmark::State& state, CWceUiWndAnimate* pAni) {
  std::unique_ptr<CWceUiWndAnimate> ani(pAni);
  auto from = Picture(0x1234), to = Picture(0x5678), mixed = Picture(0x1234);
  if (!ani->ReStart(mixed.get(), from.get(), to.get())) {
    state.SkipWithError("ReStart failed");
    return;
  }
  std::vector<WORD> a((size_t)W * H, 1), b((size_t)W * H, 2);
  DWORD dwTime = 0;
  double dOurs = 0, dMemcpy = 0;
  for (auto _ : state) {
    const double d = benchratio::BlockSeconds([&] { ani->Play(mixed.get(), from.get(), to.get(), 5, &dwTime); });
    dOurs += d;
    dMemcpy += benchratio::BlockSeconds([&] { memcpy(b.data(), a.data(), a.size() * sizeof(WORD)); });
    state.SetIterationTime(d);
  }
  if (state.iterations() == 0) return;
  state.counters["x_memcpy"] = dOurs / dMemcpy;
  state.counters["Mpix_s"] = (double)W * H / 1e6 / (dOurs / (double)state.iterations());
}

template <class T>
CWceUiWndAnimate* Make(int nDirection) {
  T* p = new T;
  p->SetDirection(nDirection);
  return p;
}

void BM_AnimSlideRight(benchmark::State& s) { BenchFrame(s, Make<CWceUiSliderAni>(WCEUI_SLIDE_RIGHT)); }
void BM_AnimSlideUp(benchmark::State& s) { BenchFrame(s, Make<CWceUiSliderAni>(WCEUI_SLIDE_UP)); }
void BM_AnimBlend(benchmark::State& s) { BenchFrame(s, new CWceUiBlendAni); }
void BM_AnimBarnLrMid(benchmark::State& s) { BenchFrame(s, Make<CWceUiBarnAni>(WCEUI_ANI_LR_MID)); }
void BM_AnimComeLeft(benchmark::State& s) { BenchFrame(s, Make<CWceUiComeAni>(WCEUI_ANI_LEFT)); }
void BM_AnimGoMidUd(benchmark::State& s) { BenchFrame(s, Make<CWceUiGoAni>(WCEUI_ANI_MID_UD)); }

BENCHMARK(BM_AnimSlideRight)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(0.1);
BENCHMARK(BM_AnimSlideUp)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(0.1);
BENCHMARK(BM_AnimBlend)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(0.1);
BENCHMARK(BM_AnimBarnLrMid)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(0.1);
BENCHMARK(BM_AnimComeLeft)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(0.1);
BENCHMARK(BM_AnimGoMidUd)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(0.1);

}  // namespace
