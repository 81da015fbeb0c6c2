#include "bench_unit.h"

#include <windows.h>

#include <time.h>

#include <cstdlib>
#include <filesystem>

#include "WceUiCommon.h"

bool PrepareDatasets(benchmark::State& state) {
  namespace fs = std::filesystem;
  static const bool bReady = [] {
    const fs::path unit = std::getenv("WCE_UNIT") ? fs::path(std::getenv("WCE_UNIT")) : fs::path(WCE_BENCH_TEST_UNIT);
    std::error_code ec;
    fs::create_directories(unit / "bench", ec);
    for (const char* pack : {"dataset_800X480.pack", "dataset_480X272.pack"}) {
      // The copy has no overwrite option, so files left by an earlier run would make it fail.
      fs::remove_all(unit / "bench" / pack, ec);
      fs::copy(fs::path(WCE_BENCH_UNIT_DIR) / pack, unit / "bench" / pack, fs::copy_options::recursive, ec);
      if (ec) return false;
    }
    return WceUiInit(GetModuleHandleW(NULL), u"\\bench\\dataset_800X480.pack\\wnd",
                     u"\\bench\\dataset_800X480.pack\\res", u"\\bench\\dataset_800X480.pack\\language\\english.ini",
                     FALSE) != FALSE;
  }();
  if (!bReady) state.SkipWithError("the ready-made unit's datasets are not built");
  return bReady;
}

bool PrepareFolderDataset(benchmark::State& state) {
  namespace fs = std::filesystem;
  static const bool bReady = [] {
    const fs::path unit = std::getenv("WCE_UNIT") ? fs::path(std::getenv("WCE_UNIT")) : fs::path(WCE_BENCH_TEST_UNIT);
    const fs::path dest = unit / "bench" / "folder" / "dataset_480X272.pack";
    std::error_code ec;
    fs::remove_all(dest, ec);
    fs::create_directories(dest, ec);
    fs::copy(fs::path(WCE_BENCH_STAGED_480), dest, fs::copy_options::recursive, ec);
    // ec holds only the copy's result here, as each call resets it.
    return !ec && fs::exists(dest / "wnd");
  }();
  if (!bReady) state.SkipWithError("the 480x272 dataset's folder is not built");
  return bReady;
}

double ThreadMicroseconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  // 2 s and 500000 ns give 2000500.0.
  return (double)ts.tv_sec * 1e6 + (double)ts.tv_nsec / 1e3;
}
