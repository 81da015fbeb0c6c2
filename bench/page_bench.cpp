// A settings page as the unit shows it, from the built datasets of the
// ready-made unit (copied once into the bench's unit under \bench\):
//   PageCreate     the USB page built from its dialog and style files
//   PagePaint      one full repaint of the unchanged page in its host window (the
//                  window bitmap, kept from the last drawing, copied to the screen);
//                  the counter drawn_us is a repaint after the page asked for one
//                  (layer tree drawn into the window bitmap, then copied), and
//                  drawn_over_kept its time over the first's
//   PackRead       a style file read out of the 480x272 pack file
//   PageCreatePackOverFolder
//                  the USB page built from the 480x272 pack file and from the
//                  same dataset as a folder, in turn, each timed in this thread's
//                  processor time; the counter pack_over_folder is the first's
//                  time over the second's
//   ProgramStartUp vantor started in a unit of its own, up to its first wait for input,
//                  on a 16-bit and on a 32-bit screen (with the datasets of its depth),
//                  beside an empty program with the same libraries (counter x_empty)
//   EditBoxLines   the system information box breaking a text of 10 times its own
//                  length into lines (text extents measured with its font)
#include <benchmark/benchmark.h>
#include <windows.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QZGVar.h"
#include "QZGlobalData.h"
#include "QzFile.h"
#include "WceUiCommon.h"
#include "WceUiDlg.h"
#include "WceUiLayerCtrl.h"
#include "WceUiMEditBox.h"
#include "WceUiRealWnd.h"
#include "bench_ratio.h"
#include "bench_unit.h"

namespace {

namespace fs = std::filesystem;

void BM_PageCreate(benchmark::State& state) {
  if (!PrepareDatasets(state)) return;
  CWceUiLayerCtrl ctrl;
  for (auto _ : state) {
    CWceUiDlg* pDlg = ctrl.CreateDlg(u"CUsbSettingDlg");
    benchmark::DoNotOptimize(pDlg);
    if (pDlg) ctrl.DeleteLayer(pDlg);
  }
}
BENCHMARK(BM_PageCreate)->Unit(benchmark::kMicrosecond);

void BM_PagePaint(benchmark::State& state) {
  if (!PrepareDatasets(state)) return;
  CWceUiRealWnd wnd;
  RECT rc = {0, 0, 800, 480};
  if (!wnd.CreateModeless(WS_VISIBLE, &rc, NULL)) {
    state.SkipWithError("no host window");
    return;
  }
  CWceUiDlg* pDlg = wnd.GetLayerCtrl()->CreateDlg(u"CUsbSettingDlg");
  if (pDlg == NULL || !pDlg->RunModeless()) {
    state.SkipWithError("the page did not open");
    wnd.EndModeless();
    return;
  }
  // A repaint that the system asks for while the page is unchanged (the window's
  // kept picture copied again), and one that the page asks for (the tree drawn
  // again), timed in turn in warm blocks.
  auto repaint = [&] {
    ::InvalidateRect(wnd.m_hWnd, NULL, FALSE);
    ::UpdateWindow(wnd.m_hWnd);
  };
  auto redraw = [&] {
    pDlg->InvalidateRect(NULL);
    ::UpdateWindow(wnd.m_hWnd);
  };
  double kept = 0, drawn = 0;
  for (auto _ : state) {
    const double t = benchratio::BlockSeconds(repaint);
    state.SetIterationTime(t);
    kept += t;
    drawn += benchratio::BlockSeconds(redraw);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["drawn_us"] = drawn / (double)state.iterations() * 1e6;
  state.counters["drawn_over_kept"] = kept > 0 ? drawn / kept : 0.0;
  pDlg->EndModeless();
  wnd.GetLayerCtrl()->DeleteLayer(pDlg);
  wnd.EndModeless();
}
BENCHMARK(BM_PagePaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PackRead(benchmark::State& state) {
  if (!PrepareDatasets(state)) return;
  const WCHAR kPath[] = u"\\bench\\dataset_480X272.pack\\wnd\\CUsbSettingDlg.style.xml";
  int64_t nBytes = 0;
  for (auto _ : state) {
    DWORD nSize = 0;
    BYTE* pData = WceUiReadFile(kPath, &nSize, NULL);
    benchmark::DoNotOptimize(pData);
    if (pData == NULL) {
      state.SkipWithError("the style file is not in the pack");
      break;
    }
    delete[] pData;
    nBytes += nSize;
  }
  state.SetBytesProcessed(nBytes);
}
BENCHMARK(BM_PackRead)->Unit(benchmark::kMicrosecond);

void BM_PageCreatePackOverFolder(benchmark::State& state) {
  if (!PrepareDatasets(state) || !PrepareFolderDataset(state)) return;
  CQzGlobalData* pData = QzGetGVar()->GetGlobalData();
  const std::u16string wndDir = pData->GetWndDir(), resDir = pData->GetResDir();
  const std::u16string pack = u"\\bench\\dataset_480X272.pack", folder = u"\\bench\\folder\\dataset_480X272.pack";
  CWceUiLayerCtrl ctrl;
  // The page built from one dataset; the time it took.
  auto create = [&](const std::u16string& dataset) {
    pData->SetWndDir((dataset + u"\\wnd").c_str());
    pData->SetResDir((dataset + u"\\res").c_str());
    const double t0 = ThreadMicroseconds();
    CWceUiDlg* pDlg = ctrl.CreateDlg(u"CUsbSettingDlg");
    const double t = ThreadMicroseconds() - t0;
    if (pDlg == NULL) state.SkipWithError("the page did not open");
    if (pDlg) ctrl.DeleteLayer(pDlg);
    return t;
  };
  double fromPack = 0, fromFolder = 0;
  for (auto _ : state) {
    fromPack += create(pack);
    fromFolder += create(folder);
    if (state.error_occurred()) break;
  }
  pData->SetWndDir(wndDir.c_str());
  pData->SetResDir(resDir.c_str());
  const double n = (double)state.iterations();
  state.counters["pack_us"] = fromPack / n;
  state.counters["folder_us"] = fromFolder / n;
  state.counters["pack_over_folder"] = fromFolder > 0 ? fromPack / fromFolder : 0.0;
}
BENCHMARK(BM_PageCreatePackOverFolder)->Unit(benchmark::kMicrosecond);

// One run of a program in the unit with the script, its output dropped; the wall
// time and the page faults of the process. False when it did not end with exit code 0.
struct ProgramRun {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time
  long faults = 0;
};
bool RunProgramOnce(const fs::path& unit, const std::string& script, const std::vector<std::string>& argv,
                    ProgramRun& run) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (chdir(unit.c_str()) != 0 || null < 0) _exit(127);
    dup2(null, 1);
    dup2(null, 2);
    setenv("WCE_UNIT", unit.c_str(), 1);
    setenv("WCE_SCRIPT", script.c_str(), 1);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.faults = usage.ru_minflt + usage.ru_majflt;
  run.cpuSeconds = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A whole program start: process, platform, dataset, first page drawn. The
// script ends the run at the first wait for input. Each start of vantor is paired
// with one of an empty program linked with the same libraries: the counter
// "x_empty" is vantor's time over the empty program's, "x_empty_cpu" the same for
// their processor time (user and system; it holds better on a busy machine), both
// medians of the pairs' ratios; "faults" and "faults_empty" the page faults of one
// start of each (pages made present at once count too).
void BM_ProgramStartUp(benchmark::State& state) {
  const fs::path unit = fs::temp_directory_path() / ("wce_bench_unit_" + std::to_string(getpid()));
  const std::string make = std::string(WCE_BENCH_NEWUNIT) + " --template " + WCE_BENCH_UNIT_DIR + " --depth " +
                           std::to_string(state.range(0)) + " " + unit.string() + " >/dev/null";
  if (std::system(make.c_str()) != 0) {
    state.SkipWithError("no unit for the program");
    return;
  }
  // Another build of vantor (WCE_BENCH_VANTOR, say of an earlier commit) for a comparison.
  std::error_code ec;
  if (const char* other = std::getenv("WCE_BENCH_VANTOR"))
    fs::copy_file(other, unit / "vantor", fs::copy_options::overwrite_existing, ec);
  if (ec) {
    state.SkipWithError("cannot copy WCE_BENCH_VANTOR into the unit");
    fs::remove_all(unit, ec);
    return;
  }
  const std::string script = (unit / "exit.txt").string();
  std::ofstream(script) << "exit\n";
  std::vector<double> ratios, cpuRatios;
  ProgramRun vantor, empty;
  for (auto _ : state) {
    if (!RunProgramOnce(unit, script, {(unit / "vantor").string(), "usb"}, vantor)) {
      state.SkipWithError("vantor did not end cleanly");
      break;
    }
    state.SetIterationTime(vantor.seconds);
    state.PauseTiming();
    const bool ended = RunProgramOnce(unit, script, {WCE_BENCH_EMPTY_PROGRAM}, empty);
    state.ResumeTiming();
    if (!ended) {
      state.SkipWithError("the empty program did not end cleanly");
      break;
    }
    ratios.push_back(vantor.seconds / empty.seconds);
    cpuRatios.push_back(vantor.cpuSeconds / empty.cpuSeconds);
  }
  if (!ratios.empty()) {
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpuRatios.begin(), cpuRatios.end());
    state.counters["x_empty"] = ratios[ratios.size() / 2];
    state.counters["x_empty_cpu"] = cpuRatios[cpuRatios.size() / 2];
    state.counters["faults"] = (double)vantor.faults;
    state.counters["faults_empty"] = (double)empty.faults;
  }
  fs::remove_all(unit, ec);
}
BENCHMARK(BM_ProgramStartUp)
    ->ArgName("bpp")
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseManualTime();

void BM_EditBoxLines(benchmark::State& state) {
  if (!PrepareDatasets(state)) return;
  CWceUiLayerCtrl ctrl;
  CWceUiDlg* pDlg = ctrl.CreateDlg(u"CSysInfoDlg");
  CWceUiLayer* pLayer = pDlg ? pDlg->GetChildByName(u"sysinfo") : NULL;
  if (pLayer == NULL || !pLayer->IsKindOf(u"CWceUiMEditBox")) {
    state.SkipWithError("no system information box");
    if (pDlg) ctrl.DeleteLayer(pDlg);
    return;
  }
  CWceUiMEditBox* pBox = static_cast<CWceUiMEditBox*>(pLayer);
  std::u16string line = u"            Boot loader version: a few words that run on past the box's width \n";
  for (int i = 0; i < 110; ++i) pBox->m_strText += line;
  for (auto _ : state) {
    pBox->RecalcLines();
    benchmark::DoNotOptimize(pBox->GetLineCount());
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)pBox->m_strText.size());
  ctrl.DeleteLayer(pDlg);
}
BENCHMARK(BM_EditBoxLines)->Unit(benchmark::kMicrosecond);

}  // namespace
