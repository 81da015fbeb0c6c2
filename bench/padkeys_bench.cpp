// The soft keyboard: a whole redraw of its legends (8-bit picture onto the 16-bit
// screen), and one key pressed and released (drawn inverted and back).
#include <benchmark/benchmark.h>

#include "padkeys.h"

namespace {

LRESULT CALLBACK PanelProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// An input method selected into a panel at the bottom of the screen.
struct Keyboard {
  HWND panel = NULL;
  IInputMethod* im = NULL;
  Keyboard() {
    DllMain(GetModuleHandleW(NULL), DLL_PROCESS_ATTACH, NULL);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PanelProc;
    wc.lpszClassName = u"BenchPanel";
    RegisterClassW(&wc);
    panel = CreateWindowExW(0, u"BenchPanel", u"", WS_POPUP | WS_VISIBLE, 218, 359, 364, 121, NULL, NULL, NULL, NULL);
    IClassFactory* f = NULL;
    DllGetClassObject(CLSID_PadKeys, IID_IClassFactory, reinterpret_cast<void**>(&f));
    f->CreateInstance(NULL, IID_IInputMethod, reinterpret_cast<void**>(&im));
    f->Release();
    im->Select(panel);
    SIPINFO si = {};
    si.rcSipRect = RECT{218, 359, 582, 480};
    im->ReceiveSipInfo(&si);
  }
  ~Keyboard() {
    im->Deselect();
    im->Release();
    DestroyWindow(panel);
    UnregisterClassW(u"BenchPanel", NULL);
    ResetKeyboardState();
  }
};

void BM_KeyboardRedraw(benchmark::State& state) {
  Keyboard kb;
  if (!g_Keyboard.hwnd) {
    state.SkipWithError("the keyboard window was not made");
    return;
  }
  for (auto _ : state) RedrawKeyboard();
  state.SetItemsProcessed(int64_t(state.iterations()) * kKeyboardWidth * kKeyboardHeight);
}
BENCHMARK(BM_KeyboardRedraw);

void BM_KeyPressAndRelease(benchmark::State& state) {
  Keyboard kb;
  RECT rc;
  KeyRecord* key = HitTestKey(POINT{40, 60}, &rc);
  for (auto _ : state) {
    PressKey(TRUE, key, &rc);
    PressKey(FALSE, key, &rc);
  }
}
BENCHMARK(BM_KeyPressAndRelease);

}  // namespace
