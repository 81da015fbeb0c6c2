// Ratios of an operation's time to its references' (a memcpy of the same
// bytes, pixman) that hold while other work comes and goes on the machine: in
// each benchmark iteration the operation and then each reference run a block
// of times, each block after one untimed run that warms the caches, and every
// ratio is of the sums, two means over the same stretch of time. The benchmarks
// report their operation's own time (manual time) and ask for 0.1 s of it, the
// references taking several times that beside it.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

namespace benchratio {

const int kBlock = 4;

// The mean time of kBlock runs of run(), after one untimed run.
template <class F>
double BlockSeconds(F&& run) {
  run();
  benchmark::ClobberMemory();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kBlock; ++i) {
    run();
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kBlock;
}

}  // namespace benchratio
