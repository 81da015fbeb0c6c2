// Look-ups in the library's keyed tables: class names and resource ids by text,
// layers by id.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "QZMap.h"
#include "QZMapStringToType.h"

namespace {

std::vector<std::u16string> MakeNames(int n, const char16_t* prefix) {
  std::vector<std::u16string> names;
  for (int i = 0; i < n; ++i) {
    std::u16string name = prefix;
    for (char c : std::to_string(i * 7919)) name += (char16_t)c;
    names.push_back(name);
  }
  return names;
}

// The class registry: 47 buckets, keys not copied.
void BM_StringMapLookupHit(benchmark::State& state) {
  std::vector<std::u16string> names = MakeNames((int)state.range(0), u"CWceUiRegisteredClass");
  QZMapStringToType<DWORD_PTR> map(10);
  map.InitHashTable(47, TRUE);
  for (size_t i = 0; i < names.size(); ++i) map.SetAt(names[i].c_str(), i, FALSE);
  size_t i = 0;
  for (auto _ : state) {
    DWORD_PTR value;
    benchmark::DoNotOptimize(map.Lookup(names[i].c_str(), value));
    if (++i == names.size()) i = 0;
  }
}
BENCHMARK(BM_StringMapLookupHit)->Arg(50)->Arg(400);

// A resource loader: 17 buckets, copied keys, many ids not loaded yet.
void BM_StringMapLookupMiss(benchmark::State& state) {
  std::vector<std::u16string> names = MakeNames(200, u"res_bitmap_");
  std::vector<std::u16string> missing = MakeNames(200, u"res_bitmap_x");
  QZMapStringToType<DWORD_PTR> map(10);
  for (size_t i = 0; i < names.size(); ++i) map.SetAt(names[i].c_str(), i, TRUE);
  size_t i = 0;
  for (auto _ : state) {
    DWORD_PTR value;
    benchmark::DoNotOptimize(map.Lookup(missing[i].c_str(), value));
    if (++i == missing.size()) i = 0;
  }
}
BENCHMARK(BM_StringMapLookupMiss);

// The layer id map: 401 buckets of 16 consecutive ids.
void BM_IdMapLookup(benchmark::State& state) {
  QZMap<DWORD, DWORD_PTR> map(10);
  map.InitHashTable(401, TRUE);
  for (DWORD id = 1; id <= 500; ++id) map[id] = id;
  DWORD id = 1;
  for (auto _ : state) {
    DWORD_PTR value;
    benchmark::DoNotOptimize(map.Lookup(id, value));
    if (++id > 500) id = 1;
  }
}
BENCHMARK(BM_IdMapLookup);

}  // namespace
