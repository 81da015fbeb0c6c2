// A full-screen list box of 200 text rows in its host window, in the unit's
// own list look (/unit) and as bare text rows (/bare). Every case ends with the
// changed pixels on the screen, as the unit shows them:
//   ListScrollStep          one drag step of 6 pixels, the pen move queued and
//                           dispatched to the pressed list as a person's drag
//                           is; the rows still in view come from the cache and
//                           only the uncovered strip is drawn
//   ListScrollStepUncached  the same step with the cache off (every row drawn)
//   ListFullRepaint         the whole list drawn again
//   ListStepOverFull        steps and full repaints in turn on one list, each
//                           timed in this thread's processor time; the counter
//                           step_over_full is a step's time over a full
//                           repaint's (at most 1/3 is what the cache is for)
// A step writes the whole list once: the rows kept go from the cache's ring
// straight onto the screen, and only the strip's rows are drawn. The window
// bitmap is owed the kept rows until something reads or draws over them (the
// next paint that does not keep them, a look at the window bitmap), so in
// ListStepOverFull the full repaint after each step writes them into the
// window bitmap first; a drag of many steps pays that once. Before, a step
// wrote the list twice (ring -> window bitmap -> screen, about 33% and 44% of
// a bare step), the least while the window bitmap had to be whole after
// every paint.
#include <benchmark/benchmark.h>
#include <windows.h>

#include "QZGVar.h"
#include "QZGlobalData.h"
#include "WceUiDlg.h"
#include "WceUiLayerCtrl.h"
#include "WceUiListBox.h"
#include "WceUiRealWnd.h"
#include "bench_unit.h"

namespace {

// How the rows look: bare text rows on nothing, or the unit's own list (its
// background colour, row pictures, check mark, scrollbar and font, 60-pixel
// rows) from the ready-made unit's 800x480 dataset.
enum class Look { kBare, kUnit };

// The window, a dialog and the list filling the screen.
class ListScreen {
 public:
  ListScreen(benchmark::State& state, Look look) {
    QzGetGVar()->GetGlobalData()->SetInstance(GetModuleHandleW(NULL));
    if (look == Look::kUnit && !PrepareDatasets(state)) return;
    RECT rc = {0, 0, 800, 480};
    if (!m_wnd.CreateModeless(WS_VISIBLE, &rc, NULL)) return;
    m_pDlg = new CWceUiDlg;
    m_pDlg->SetLayerCtrl(m_wnd.GetLayerCtrl());
    m_wnd.GetLayerCtrl()->InitLayerInfo(m_pDlg, u"bench");
    if (look == Look::kUnit && !m_pDlg->LoadStyleFile(u"\\bench\\dataset_800X480.pack\\wnd\\CLanguageDlg.style.xml"))
      return;
    if (!m_pDlg->RunModeless()) return;
    CWceUiLayer* p =
        look == Look::kUnit
            ? m_wnd.GetLayerCtrl()->CreateLayerByXmlStr(
                  m_pDlg,
                  u"<x><list type=\"CWceUiListBox\" name=\"list\" style=\"language_list\" item_height=\"60\" "
                  u"extra_scroll=\"90\" linebg_normal=\"listbox\\line_normal.565.conf\" "
                  u"linebg_select=\"listbox\\line_select.565.conf\" textcolor_select=\"FFFFFF\" "
                  u"item_check=\"listbox\\check.565a.conf\" text_left_offset=\"24\" "
                  u"scrollbar_top=\"listbox\\scroll_top.565a.conf\" "
                  u"scrollbar_middle=\"listbox\\scroll_middle.565a.conf\" "
                  u"scrollbar_bottom=\"listbox\\scroll_bottom.565a.conf\"/></x>")
            : m_wnd.GetLayerCtrl()->CreateLayer(m_pDlg, u"CWceUiListBox", u"list");
    if (p == NULL || !p->IsKindOf(u"CWceUiListBox")) return;
    m_pList = static_cast<CWceUiListBox*>(p);
    m_pList->MoveLayer(0, 0, 800, 480, FALSE);
    if (look == Look::kBare) {
      m_pList->OnInitLayer();
      m_pList->m_nItemHeight = 48;
    }
    for (int i = 0; i < 200; ++i) {
      WCHAR sz[48];
      swprintf(sz, 48, u"Row %d of the list, with some text", i);
      m_pList->AddString(sz, FALSE);
    }
    m_pList->SetScrollPos(2400, FALSE);
    if (look == Look::kUnit) m_pList->SetCurSel(43, FALSE);  // a check mark in view
    Paint();
  }
  ~ListScreen() {
    if (m_pDlg != NULL) {
      m_pDlg->EndModeless();
      m_wnd.GetLayerCtrl()->DeleteLayer(m_pDlg);
    }
    if (IsWindow(m_wnd.m_hWnd)) m_wnd.EndModeless();
  }
  void Paint() {
    ::InvalidateRect(m_wnd.m_hWnd, NULL, FALSE);
    ::UpdateWindow(m_wnd.m_hWnd);
  }
  CWceUiListBox* List() const { return m_pList; }

  // The pen goes down on the list and starts a drag; each Step then moves it
  // 6 pixels, up for 56 steps and down again, so the list stays in range.
  void Press() {
    Pen(WM_LBUTTONDOWN, m_y = 400);
    Pen(WM_MOUSEMOVE, m_y -= 24);  // the drag begins past 20 pixels
  }
  void Step() {
    if (m_y - m_nStep < 40 || m_y - m_nStep > 376) m_nStep = -m_nStep;
    Pen(WM_MOUSEMOVE, m_y -= m_nStep);
  }
  void Release() { Pen(WM_LBUTTONUP, m_y); }
  // The whole list invalidated and painted.
  void Repaint() {
    m_pList->InvalidateRect(NULL);
    ::UpdateWindow(m_wnd.m_hWnd);
  }

 private:
  void Pen(UINT nMsg, int y) {
    ::PostMessageW(m_wnd.m_hWnd, nMsg, nMsg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(400, y));
    MSG msg;
    while (::PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }

 private:
  CWceUiRealWnd m_wnd;
  CWceUiDlg* m_pDlg = nullptr;
  CWceUiListBox* m_pList = nullptr;
  int m_y = 400, m_nStep = 6;
};

void BM_ListScrollStep(benchmark::State& state, Look look, BOOL bUseCache) {
  ListScreen screen(state, look);
  if (screen.List() == NULL) {
    if (!state.error_occurred()) state.SkipWithError("no list");
    return;
  }
  screen.List()->SetUseCache(bUseCache);
  screen.Press();
  for (auto _ : state) screen.Step();
  screen.Release();
  state.SetItemsProcessed(state.iterations());
}
void BM_ListScrollStepUncached(benchmark::State& state, Look look) { BM_ListScrollStep(state, look, FALSE); }

void BM_ListFullRepaint(benchmark::State& state, Look look) {
  ListScreen screen(state, look);
  if (screen.List() == NULL) {
    if (!state.error_occurred()) state.SkipWithError("no list");
    return;
  }
  for (auto _ : state) screen.Repaint();
  state.SetItemsProcessed(state.iterations());
}

// Steps and full repaints in turn, each timed on its own.
void BM_ListStepOverFull(benchmark::State& state, Look look) {
  ListScreen screen(state, look);
  if (screen.List() == NULL) {
    if (!state.error_occurred()) state.SkipWithError("no list");
    return;
  }
  double step = 0, full = 0;
  screen.Press();
  for (auto _ : state) {
    double t0 = ThreadMicroseconds();
    screen.Step();
    double t1 = ThreadMicroseconds();
    screen.Repaint();
    full += ThreadMicroseconds() - t1;
    step += t1 - t0;
  }
  screen.Release();
  const double n = (double)state.iterations();
  state.counters["step_us"] = step / n;
  state.counters["full_us"] = full / n;
  state.counters["step_over_full"] = full > 0 ? step / full : 0.0;
}

BENCHMARK_CAPTURE(BM_ListScrollStep, unit, Look::kUnit, TRUE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListScrollStepUncached, unit, Look::kUnit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListFullRepaint, unit, Look::kUnit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListStepOverFull, unit, Look::kUnit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListScrollStep, bare, Look::kBare, TRUE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListScrollStepUncached, bare, Look::kBare)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListFullRepaint, bare, Look::kBare)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListStepOverFull, bare, Look::kBare)->Unit(benchmark::kMicrosecond);

}  // namespace
