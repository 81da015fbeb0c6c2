// Double-clicks: a second pen-down soon after and close to the first on one window
// of a CS_DBLCLKS class arrives as WM_LBUTTONDBLCLK; other classes get plain downs.
#include "user_fixture.h"

namespace {

LRESULT CALLBACK PenProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_LBUTTONUP)
    WindowTest::Log().push_back({h, m, w, l, (DWORD)GetMessageTime()});
  return DefWindowProcW(h, m, w, l);
}

TEST_F(WindowTest, SecondQuickCloseTapIsADoubleClickOnlyForClassesThatAskForIt) {
  const UINT D = WM_LBUTTONDOWN, C = WM_LBUTTONDBLCLK;
  struct Case {
    const WCHAR* cls;
    UINT style;
    std::vector<UINT> downs;  // what each of the script's pen-downs arrives as
  } cases[] = {
      {u"DblClickWnd", CS_DBLCLKS, {D, C, D, D, D, D, C}},
      {u"PlainClickWnd", 0, {D, D, D, D, D, D, D}},
  };
  // Taps: a double-click, a third tap right after it, one after the double-click
  // time, one a few pixels away, then a double-click two pixels apart.
  const char* script =
      "tap 100 100\nwait 100\ntap 101 101\ntap 101 101\nwait 600\ntap 101 101\ntap 110 101\n"
      "wait 1000\ntap 200 200\ntap 202 198\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(wcesim::ToUtf8(c.cls));
    Log().clear();
    WNDCLASSW wc = {};
    wc.style = c.style;
    wc.lpfnWndProc = PenProc;
    wc.lpszClassName = c.cls;
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, c.cls, u"", WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    wcesim::ScriptStart(script);
    RunUntil([&] { return Only(WM_LBUTTONUP).size() >= c.downs.size(); });
    std::vector<UINT> got;
    for (const Got& g : Log())
      if (g.msg != WM_LBUTTONUP) got.push_back(g.msg);
    EXPECT_EQ(got, c.downs);
    DestroyWindow(h);
    UnregisterClassW(c.cls, nullptr);
  }
}

}  // namespace
