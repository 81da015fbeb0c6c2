// What several benchmarks share: the ready-made unit's datasets.
#pragma once
#include <benchmark/benchmark.h>

// Copies the ready-made unit's 800x480 and 480x272 packs once into the bench's
// unit under \bench\ and starts the UI library on the 800x480 one; false (and
// the benchmark skipped) when the ready-made unit is not built.
bool PrepareDatasets(benchmark::State& state);
