// A settings page as the unit shows it, from the built datasets of the
// ready-made unit (copied once into the bench's unit under \bench\):
//   PageCreate     the USB page built from its dialog and style files
//   PagePaint      one full repaint of the page in its host window (layer tree
//                  drawn into the window bitmap, then copied to the screen)
//   PackRead       a style file read out of the 480x272 pack file
//   PageCreatePackOverFolder
//                  the USB page built from the 480x272 pack file and from the
//                  same dataset as a folder, in turn, each timed in this thread's
//                  processor time; the counter pack_over_folder is the first's
//                  time over the second's
//   ProgramStartUp vantor started in a unit of its own, up to its first wait for input,
//                  on a 16-bit and on a 32-bit screen (with the datasets of its depth)
//   EditBoxLines   the system information box breaking a text of 10 times its own
//                  length into lines (text extents measured with its font)
#include <benchmark/benchmark.h>
#include <windows.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "QZGVar.h"
#include "QZGlobalData.h"
#include "QzFile.h"
#include "WceUiCommon.h"
#include "WceUiDlg.h"
#include "WceUiLayerCtrl.h"
#include "WceUiMEditBox.h"
#include "WceUiRealWnd.h"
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
  for (auto _ : state) {
    ::InvalidateRect(wnd.m_hWnd, NULL, FALSE);
    ::UpdateWindow(wnd.m_hWnd);
  }
  state.SetItemsProcessed(state.iterations());
  pDlg->EndModeless();
  wnd.GetLayerCtrl()->DeleteLayer(pDlg);
  wnd.EndModeless();
}
BENCHMARK(BM_PagePaint)->Unit(benchmark::kMicrosecond);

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

// A whole program start: process, platform, dataset, first page drawn. The
// script ends the run at the first wait for input.
void BM_ProgramStartUp(benchmark::State& state) {
  const fs::path unit = fs::temp_directory_path() / ("wce_bench_unit_" + std::to_string(getpid()));
  const std::string make = std::string(WCE_BENCH_NEWUNIT) + " --template " + WCE_BENCH_UNIT_DIR + " --depth " +
                           std::to_string(state.range(0)) + " " + unit.string() + " >/dev/null";
  if (std::system(make.c_str()) != 0) {
    state.SkipWithError("no unit for the program");
    return;
  }
  const std::string script = (unit / "exit.txt").string();
  std::ofstream(script) << "exit\n";
  const std::string run = "cd " + unit.string() + " && WCE_UNIT=" + unit.string() + " WCE_SCRIPT=" + script +
                          " ./vantor usb >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(run.c_str()) != 0) {
      state.SkipWithError("vantor did not end cleanly");
      break;
    }
  }
  std::error_code ec;
  fs::remove_all(unit, ec);
}
BENCHMARK(BM_ProgramStartUp)->ArgName("bpp")->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(20);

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
