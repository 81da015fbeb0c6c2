#include "bench_unit.h"

#include <windows.h>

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
