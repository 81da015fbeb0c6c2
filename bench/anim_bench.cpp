// One middle frame of each window animation on a full 800 x 480 16-bit window
// bitmap (the unit's screen), beside a memcpy of the mixed bitmap's pixel bytes:
// the counter "x_memcpy" is our mean frame time / memcpy's mean (a frame writes
// each pixel of the rectangle once; the blend reads both pictures for it).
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

namespace {

const int W = 800, H = 480;

std::unique_ptr<CWceUi565Bitmap> Picture(WORD wSeed) {
  std::vector<WORD> px((size_t)W * H);
  for (size_t i = 0; i < px.size(); ++i) px[i] = (WORD)(i * 2654435761u >> 7) ^ wSeed;
  auto p = std::make_unique<CWceUi565Bitmap>();
  p->CreateDIB565(W, H, px.data(), NULL);
  return p;
}

// The middle frame played in the benchmark's loop, then as many memcpys of the
// mixed bitmap's pixel bytes: the ratio is of two means over the same number of
// runs, both with warm caches.
void BenchFrame(benchmark::State& state, CWceUiWndAnimate* pAni) {
  std::unique_ptr<CWceUiWndAnimate> ani(pAni);
  auto from = Picture(0x1234), to = Picture(0x5678), mixed = Picture(0x1234);
  if (!ani->ReStart(mixed.get(), from.get(), to.get())) {
    state.SkipWithError("ReStart failed");
    return;
  }
  DWORD dwTime = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ani->Play(mixed.get(), from.get(), to.get(), 5, &dwTime);
    benchmark::ClobberMemory();
  }
  const double dOurs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const size_t nRuns = (size_t)state.iterations();
  if (nRuns == 0) return;
  std::vector<WORD> a((size_t)W * H, 1), b((size_t)W * H, 2);
  memcpy(b.data(), a.data(), a.size() * sizeof(WORD));
  const auto t1 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < nRuns; ++i) {
    memcpy(b.data(), a.data(), a.size() * sizeof(WORD));
    benchmark::ClobberMemory();
  }
  const double dMemcpy = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
  state.counters["x_memcpy"] = dOurs / dMemcpy;
  state.counters["Mpix_s"] = (double)W * H / 1e6 / (dOurs / (double)nRuns);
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

BENCHMARK(BM_AnimSlideRight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimSlideUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimBlend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimBarnLrMid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimComeLeft)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimGoMidUd)->Unit(benchmark::kMicrosecond);

}  // namespace
