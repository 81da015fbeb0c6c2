// The date page's "back" with a new zone: SetTimeZoneInformation writes the zone to
// unit.ini, each change of the shared file flushed with its folder. Timed beside one
// change of one value (the zone's bias written again as it stands), in turn in warm
// blocks (bench_ratio.h); the counter "x_one_change" is the zone's time over that
// change's, so it holds while the disk's load comes and goes. The bench's unit.ini
// is put back as it was.
#include <benchmark/benchmark.h>
#include <wcesim/unit.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "bench_ratio.h"

namespace {

void BM_TimeZoneChange(benchmark::State& state) {
  const std::string ini = wcesim::UnitRoot() + "/unit.ini";
  const std::string saved = wcesim::ReadHostFile(ini);
  TIME_ZONE_INFORMATION was, other;
  GetTimeZoneInformation(&was);
  other = was;
  other.Bias = was.Bias == -300 ? -480 : -300;
  memcpy(other.StandardName, u"Bench Standard Time", sizeof u"Bench Standard Time");
  bool flip = false;
  const std::string bias = wcesim::IniGet("timezone", "bias", std::to_string(was.Bias));
  double dZone = 0, dOne = 0;
  for (auto _ : state) {
    const double d = benchratio::BlockSeconds([&] {
      flip = !flip;
      SetTimeZoneInformation(flip ? &other : &was);
    });
    dZone += d;
    dOne += benchratio::BlockSeconds([&] { wcesim::IniSet("timezone", "bias", bias); });
    state.SetIterationTime(d);
  }
  wcesim::UpdateFileLocked(ini, [&](std::string& text) {
    text = saved;
    return true;
  });
  if (state.iterations() > 0) state.counters["x_one_change"] = dZone / dOne;
}
BENCHMARK(BM_TimeZoneChange)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
