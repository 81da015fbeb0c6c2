// A file opened and closed again, as a page's dataset files are: the share modes are
// checked and recorded in the unit's table of open files and the record removed.
// Arg: other programs of the unit, each holding another file open meanwhile.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wcesim/unit.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

HANDLE OpenBenchFile(const std::u16string& name, DWORD creation) {
  return CreateFileW((u"\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, creation,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

void BM_FileOpenClose(benchmark::State& state) {
  std::vector<pid_t> others;
  int ready[2];
  if (pipe(ready) != 0) return state.SkipWithError("pipe failed");
  for (int i = 0; i < state.range(0); ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      HANDLE h = OpenBenchFile(u"BenchHeld" + std::u16string(1, (char16_t)(u'0' + i)) + u".txt", CREATE_ALWAYS);
      char opened = h != INVALID_HANDLE_VALUE;
      if (write(ready[1], &opened, 1) != 1) _exit(1);
      for (;;) pause();
    }
    others.push_back(pid);
  }
  for (size_t i = 0; i < others.size(); ++i) {
    char opened = 0;
    if (read(ready[0], &opened, 1) != 1 || !opened) state.SkipWithError("another program could not open its file");
  }
  close(ready[0]);
  close(ready[1]);
  CloseHandle(OpenBenchFile(u"BenchOpenClose.txt", CREATE_ALWAYS));
  for (auto _ : state) {
    HANDLE h = OpenBenchFile(u"BenchOpenClose.txt", OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) {
      state.SkipWithError("CreateFileW failed");
      break;
    }
    CloseHandle(h);
  }
  for (pid_t pid : others) kill(pid, SIGKILL);
  for (pid_t pid : others) waitpid(pid, nullptr, 0);
}
BENCHMARK(BM_FileOpenClose)->Arg(0)->Arg(4);

}  // namespace

// A folder of the memory card's size listed whole, as the file list reads it: the
// search takes every entry and puts them in name order. Arg: the entries.
void BM_FindFolder(benchmark::State& state) {
  const std::string folder = wcesim::UnitRoot() + "/BenchFind";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (int i = 0; i < state.range(0); ++i) std::ofstream(folder + "/Prog" + std::to_string(i * 7919 % 100000) + ".exe");
  for (auto _ : state) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(u"\\BenchFind\\*", &data);
    if (h == INVALID_HANDLE_VALUE) {
      state.SkipWithError("FindFirstFileW failed");
      break;
    }
    int64_t n = 1;
    while (FindNextFileW(h, &data)) ++n;
    FindClose(h);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FindFolder)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
