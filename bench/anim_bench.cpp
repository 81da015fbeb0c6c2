// One middle frame of each window animation on a full 800 x 480 16-bit window
// bitmap (the unit's screen), beside a memcpy of the mixed bitmap's pixel bytes:
// the counter "x_memcpy" is our frame time / memcpy's (a frame copies each
// pixel of the rectangle once, the blend twice).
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

double MemcpySeconds() {
  std::vector<WORD> a((size_t)W * H, 1), b((size_t)W * H, 2);
  double best = 1e9;
  for (int r = 0; r < 20; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    memcpy(b.data(), a.data(), a.size() * sizeof(WORD));
    benchmark::DoNotOptimize(b.data());
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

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
  if (state.iterations() == 0) return;
  const double dOurs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / (double)state.iterations();
  state.counters["x_memcpy"] = dOurs / MemcpySeconds();
  state.counters["Mpix_s"] = (double)W * H / 1e6 / dOurs;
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
