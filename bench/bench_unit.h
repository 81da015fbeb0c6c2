// What several benchmarks share: the ready-made unit's datasets.
#pragma once
#include <benchmark/benchmark.h>

// Copies the ready-made unit's 800x480 and 480x272 packs once into the bench's
// unit under \bench\ and starts the UI library on the 800x480 one; false (and
// the benchmark skipped) when the ready-made unit is not built.
bool PrepareDatasets(benchmark::State& state);

// The 480x272 dataset of the ready-made unit as a folder (the one its pack file is
// made from), copied once into the bench's unit as \bench\folder\dataset_480X272.pack;
// false (and the benchmark skipped) when it is not built. Needs PrepareDatasets.
bool PrepareFolderDataset(benchmark::State& state);

// The processor time of this thread in microseconds: other work on the machine does
// not count.
double ThreadMicroseconds();
