// The registry as the programs use it: one change (read under the lock, written,
// flushed, renamed) while other programs of the unit change it too, one look-up
// of a value that nobody changed since the last, and the ready-made unit's
// registry.reg read into its keys (what a program's first registry call does) and
// written back as text (what each change does).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "registry/reg_document.h"

namespace {

HKEY BenchKey() {
  HKEY key = NULL;
  RegCreateKeyExW(HKEY_CURRENT_USER, u"Bench\\Registry", 0, NULL, 0, 0, NULL, &key, NULL);
  return key;
}

// Arg: the programs writing the registry, this one included.
void BM_RegSetValue(benchmark::State& state) {
  HKEY key = BenchKey();
  std::vector<pid_t> others;
  for (int i = 1; i < state.range(0); ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      const std::u16string name = u"Other" + std::u16string(1, (char16_t)(u'0' + i));
      for (DWORD v = 0;; ++v) RegSetValueExW(key, name.c_str(), 0, REG_DWORD, (const BYTE*)&v, sizeof v);
    }
    others.push_back(pid);
  }
  DWORD v = 0;
  for (auto _ : state) {
    ++v;
    if (RegSetValueExW(key, u"Mine", 0, REG_DWORD, (const BYTE*)&v, sizeof v) != ERROR_SUCCESS)
      state.SkipWithError("RegSetValueExW failed");
  }
  for (pid_t pid : others) kill(pid, SIGKILL);
  for (pid_t pid : others) waitpid(pid, nullptr, 0);
  RegCloseKey(key);
}
BENCHMARK(BM_RegSetValue)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RegQueryUnchangedValue(benchmark::State& state) {
  HKEY key = BenchKey();
  DWORD v = 7;
  RegSetValueExW(key, u"Mine", 0, REG_DWORD, (const BYTE*)&v, sizeof v);
  for (auto _ : state) {
    DWORD size = sizeof v;
    RegQueryValueExW(key, u"Mine", NULL, NULL, (LPBYTE)&v, &size);
    benchmark::DoNotOptimize(v);
  }
  RegCloseKey(key);
}
BENCHMARK(BM_RegQueryUnchangedValue);

void BM_RegDocumentRead(benchmark::State& state) {
  std::ostringstream text;
  text << std::ifstream(std::string(WCE_BENCH_UNIT_DIR) + "/registry.reg", std::ios::binary).rdbuf();
  const std::string reg = text.str();
  if (reg.empty()) {
    state.SkipWithError("the ready-made unit has no registry.reg");
    return;
  }
  for (auto _ : state) {
    wcesim::RegDocument doc(reg);
    benchmark::DoNotOptimize(&doc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reg.size()));
}
BENCHMARK(BM_RegDocumentRead)->Unit(benchmark::kMicrosecond);

// The ready-made unit's registry written back as text: what every registry change
// does after it read the file (the time zones' hex values are most of it).
void BM_RegDocumentWrite(benchmark::State& state) {
  std::ostringstream text;
  text << std::ifstream(std::string(WCE_BENCH_UNIT_DIR) + "/registry.reg", std::ios::binary).rdbuf();
  const wcesim::RegDocument doc(text.str());
  if (text.str().empty()) {
    state.SkipWithError("the ready-made unit has no registry.reg");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = doc.Text();
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_RegDocumentWrite)->Unit(benchmark::kMicrosecond);

// A registry.reg of one key with many values, and of many keys (a damaged or
// generated file): each name is looked for among those read before.
void BM_RegDocumentManyNames(benchmark::State& state) {
  std::string reg = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Many]\n";
  for (int i = 0; i < state.range(0); ++i) reg += "\"v" + std::to_string(i) + "\"=dword:1\n";
  for (int i = 0; i < state.range(0); ++i) reg += "[HKEY_LOCAL_MACHINE\\K" + std::to_string(i) + "]\n";
  for (auto _ : state) {
    wcesim::RegDocument doc(reg);
    benchmark::DoNotOptimize(&doc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reg.size()));
}
BENCHMARK(BM_RegDocumentManyNames)->Arg(10)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
