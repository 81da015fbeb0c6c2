// Windows for the window manager's tests: a class whose procedure records the
// messages it gets, and a message loop that runs until a condition holds.
#pragma once
#include <gtest/gtest.h>
#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

struct Got {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

class WindowTest : public ::testing::Test {
 public:
  static std::vector<Got>& Log() {
    static std::vector<Got> log;
    return log;
  }
  static UINT& Watched() {  // messages outside this set are not recorded (0: WM_USER and up only)
    static UINT w = 0;
    return w;
  }

 protected:
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
      case WM_PAINT:
      case WM_TIMER:
      case WM_CAPTURECHANGED:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_MOUSEMOVE:
      case WM_KEYDOWN:
      case WM_KEYUP:
        Log().push_back({h, m, w, l, (DWORD)GetMessageTime()});
        break;
      default:
        if (m >= WM_USER) Log().push_back({h, m, w, l, (DWORD)GetMessageTime()});
    }
    return DefWindowProcW(h, m, w, l);
  }

  void SetUp() override {
    Log().clear();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"UserTestWnd";
    RegisterClassW(&wc);
  }

  HWND Make(int x, int y, int w, int h, HWND parent = nullptr, DWORD style = WS_VISIBLE) {
    if (parent) style |= WS_CHILD;
    HWND hwnd = CreateWindowExW(0, u"UserTestWnd", u"test", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    return hwnd;
  }

  // Runs the message loop until done() holds (checked after each message).
  void RunUntil(const std::function<bool()>& done) {
    MSG msg;
    while (!done() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  static std::vector<Got> Only(UINT msg) {
    std::vector<Got> out;
    for (const Got& g : Log())
      if (g.msg == msg) out.push_back(g);
    return out;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::string JournalText() {
    std::ifstream in(wcesim::UnitRoot() + "/journal.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};
