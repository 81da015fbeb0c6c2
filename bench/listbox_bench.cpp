// A full-screen list box of 200 text rows in its host window:
//   ListScrollStep          one drag step of 6 pixels, the cached picture shifted
//                           and only the uncovered strip of rows drawn
//   ListScrollStepUncached  the same step with the cache off (every row drawn)
//   ListFullRepaint         the whole list drawn again
#include <benchmark/benchmark.h>
#include <windows.h>

#include "QZGVar.h"
#include "QZGlobalData.h"
#include "WceUiDlg.h"
#include "WceUiLayerCtrl.h"
#include "WceUiListBox.h"
#include "WceUiRealWnd.h"

namespace {

// The window, a dialog and the list filling the screen.
class ListScreen {
 public:
  ListScreen() {
    QzGetGVar()->GetGlobalData()->SetInstance(GetModuleHandleW(NULL));
    RECT rc = {0, 0, 800, 480};
    if (!m_wnd.CreateModeless(WS_VISIBLE, &rc, NULL)) return;
    m_pDlg = new CWceUiDlg;
    m_pDlg->SetLayerCtrl(m_wnd.GetLayerCtrl());
    m_wnd.GetLayerCtrl()->InitLayerInfo(m_pDlg, u"bench");
    if (!m_pDlg->RunModeless()) return;
    CWceUiLayer* p = m_wnd.GetLayerCtrl()->CreateLayer(m_pDlg, u"CWceUiListBox", u"list");
    if (p == NULL) return;
    m_pList = static_cast<CWceUiListBox*>(p);
    m_pList->MoveLayer(0, 0, 800, 480, FALSE);
    m_pList->OnInitLayer();
    m_pList->m_nItemHeight = 48;
    for (int i = 0; i < 200; ++i) {
      WCHAR sz[48];
      swprintf(sz, 48, u"Row %d of the list, with some text", i);
      m_pList->AddString(sz, FALSE);
    }
    m_pList->SetScrollPos(2400, FALSE);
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

 private:
  CWceUiRealWnd m_wnd;
  CWceUiDlg* m_pDlg = nullptr;
  CWceUiListBox* m_pList = nullptr;
};

void ScrollSteps(benchmark::State& state, BOOL bUseCache) {
  ListScreen screen;
  if (screen.List() == NULL) {
    state.SkipWithError("no list");
    return;
  }
  screen.List()->SetUseCache(bUseCache);
  int nStep = 6, n = 0;
  for (auto _ : state) {
    // Back and forth over 60 steps, always inside the range.
    if (++n % 60 == 0) nStep = -nStep;
    screen.List()->ScrollBy(nStep, TRUE);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ListScrollStep(benchmark::State& state) { ScrollSteps(state, TRUE); }
BENCHMARK(BM_ListScrollStep)->Unit(benchmark::kMicrosecond);

void BM_ListScrollStepUncached(benchmark::State& state) { ScrollSteps(state, FALSE); }
BENCHMARK(BM_ListScrollStepUncached)->Unit(benchmark::kMicrosecond);

void BM_ListFullRepaint(benchmark::State& state) {
  ListScreen screen;
  if (screen.List() == NULL) {
    state.SkipWithError("no list");
    return;
  }
  for (auto _ : state) {
    screen.List()->InvalidateRect(NULL);
    screen.Paint();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListFullRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
