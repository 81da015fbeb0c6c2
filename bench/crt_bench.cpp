// The formatter writes every log line of the programs.
#include <benchmark/benchmark.h>
#include <windows.h>

namespace {

// Passes its arguments on as a va_list; count is in characters, not bytes, so callers use
// ARRAYSIZE (512 here) where sizeof would say 1024.
int formatLine(WCHAR* buf, size_t count, const WCHAR* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = _vsnwprintf(buf, count, fmt, ap);
  va_end(ap);
  return n;
}

void BM_FormatLogLine(benchmark::State& state) {
  WCHAR buf[512];
  for (auto _ : state) {
    int n = formatLine(buf, ARRAYSIZE(buf), u"%04d-%02d-%02d %02d:%02d:%02d.%03d [%d] %s,check(%s)fail err=%lu\r\n",
                       2026, 1, 2, 3, 4, 5, 678, 3, u"CQzGlobalData::SetWndDir", u"NULL != pWndDir", 87ul);
    // Using n and clobbering memory keeps the compiler from dropping the formatting as unused
    // work.
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FormatLogLine);

void BM_FormatNarrowArgument(benchmark::State& state) {
  WCHAR buf[512];
  for (auto _ : state) {
    // In a wide format %S takes a narrow string, so its characters are widened; %08X pads 0x1234
    // to 00001234.
    int n = formatLine(buf, ARRAYSIZE(buf), u"%S(%d): %s = 0x%08X", "settings/PageDisplay.cpp", 214,
                       u"brightness", 0x1234u);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FormatNarrowArgument);

}  // namespace
