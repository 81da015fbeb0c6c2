// Where windows draw: a paint stays inside its update area, a window's DC inside the
// part of the screen the window shows in, the program's clip region inside that, and
// what a window uncovers (moving to the top, going away with its owned popups, hiding)
// is painted again. The pixels are read from the screen of the test unit.
#include "user_fixture.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

// Windows that fill their client area with their colour (GWL_USERDATA) when they paint.
class PaintTest : public WindowTest {
 protected:
  static LRESULT CALLBACK FillProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND) return 1;
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      Fill(dc, rc, (COLORREF)GetWindowLongPtrW(h, GWL_USERDATA));
      EndPaint(h, &ps);
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }

  void SetUp() override {
    WindowTest::SetUp();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = FillProc;
    wc.lpszClassName = u"PaintTestWnd";
    RegisterClassW(&wc);
    Clear();
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    Pump();
  }

  // A shown window of colour c; a child when parent is given, else a top-level
  // window (owned by owner).
  HWND Filled(COLORREF c, RECT r, HWND parent = nullptr, HWND owner = nullptr, DWORD style = WS_VISIBLE) {
    style |= parent ? WS_CHILD : WS_POPUP;
    HWND h = CreateWindowExW(0, u"PaintTestWnd", u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             parent ? parent : owner, nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    SetWindowLongPtrW(h, GWL_USERDATA, (LONG_PTR)c);
    made_.push_back(h);
    return h;
  }
  static void Recolour(HWND h, COLORREF c) { SetWindowLongPtrW(h, GWL_USERDATA, (LONG_PTR)c); }

  // Handles what is queued now, the paints included.
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  static void Fill(HDC dc, const RECT& rc, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &rc, b);
    DeleteObject(b);
  }
  // The whole screen in one colour, with no window on it.
  static void Clear() {
    HDC dc = GetDC(nullptr);
    Fill(dc, RECT{0, 0, 800, 480}, kBlack);
    ReleaseDC(nullptr, dc);
  }
  static COLORREF At(int x, int y) {
    HDC dc = GetDC(nullptr);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(nullptr, dc);
    return c;
  }

  std::vector<HWND> made_;
};

TEST_F(PaintTest, APaintDrawsOnlyInItsUpdateAreaAndNeverOverItsChildren) {
  HWND parent = Filled(kRed, {100, 100, 300, 200});
  HWND child = Filled(kBlue, {20, 20, 60, 60}, parent);
  Pump();
  ASSERT_EQ(At(105, 105), kRed);
  ASSERT_EQ(At(130, 130), kBlue);
  // The parent paints again in green, but only its upper left 100 x 50 is to be
  // painted: the child within it keeps its pixels, the rest keeps the old red.
  Recolour(parent, kGreen);
  RECT part = {0, 0, 100, 50};
  InvalidateRect(parent, &part, TRUE);
  Pump();
  EXPECT_EQ(At(105, 105), kGreen);
  EXPECT_EQ(At(195, 145), kGreen);
  EXPECT_EQ(At(130, 130), kBlue) << "the child inside the update area";
  EXPECT_EQ(At(130, 155), kBlue) << "the child below the update area";
  EXPECT_EQ(At(205, 105), kRed) << "right of the update area";
  EXPECT_EQ(At(105, 155), kRed) << "below the update area";
  EXPECT_TRUE(IsWindow(child));
}

// An invalidation that asks for the background to be erased has it erased at the
// paint, whatever invalidations come after it; ValidateRect takes away what it covers
// of the update rectangle: all of it, or a whole band at one of its sides.
TEST_F(PaintTest, UpdateAreaKeepsItsEraseAndValidationCutsItsBands) {
  static int erases;
  struct Local {
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_ERASEBKGND) ++erases;
      return FillProc(h, m, w, l);
    }
  };
  HWND h = Filled(kRed, {100, 100, 300, 200});
  SetWindowLongPtrW(h, GWL_WNDPROC, (LONG_PTR)Local::Proc);
  Pump();
  erases = 0;
  RECT a = {0, 0, 10, 10}, b = {50, 50, 60, 60};
  InvalidateRect(h, &a, TRUE);
  InvalidateRect(h, &b, FALSE);
  Pump();
  EXPECT_EQ(erases, 1);

  struct Case {
    RECT validated;
    RECT left;  // the update rectangle after it; empty: none left
  } cases[] = {
      {{0, 0, 200, 100}, {0, 0, 0, 0}},       {{0, 0, 100, 40}, {0, 40, 100, 100}},
      {{0, 60, 100, 100}, {0, 0, 100, 60}},   {{0, 0, 30, 100}, {30, 0, 100, 100}},
      {{70, 0, 100, 100}, {0, 0, 70, 100}},   {{20, 20, 80, 80}, {0, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    RECT all = {0, 0, 100, 100};
    InvalidateRect(h, &all, FALSE);
    ValidateRect(h, &c.validated);
    RECT u;
    EXPECT_EQ(GetUpdateRect(h, &u, FALSE), !IsRectEmpty(&c.left)) << c.validated.left << "," << c.validated.top;
    EXPECT_TRUE(EqualRect(&u, &c.left)) << c.validated.left << "," << c.validated.top << " left " << u.left << ","
                                        << u.top << "," << u.right << "," << u.bottom;
    ValidateRect(h, nullptr);
  }
}

// GetDC's DC draws only where the window shows: its child (140..160, 140..160) and
// a window above it (230..270, 130..170) keep their pixels.
TEST_F(PaintTest, AWindowDcDrawsOnlyWhereTheWindowShows) {
  struct Case {
    const char* name;
    bool hidden;   // the window is made hidden: it draws nowhere
    bool inHost;   // the window and the one above it are children of a red window
  } cases[] = {
      {"a top-level window", false, false},
      {"a child under a sibling", false, true},
      {"a hidden window", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    HWND host = c.inHost ? Filled(kRed, {50, 50, 350, 250}) : nullptr;
    RECT r = {100, 100, 300, 200}, up = {230, 130, 270, 170};
    if (host) OffsetRect(&r, -50, -50), OffsetRect(&up, -50, -50);
    HWND h = Filled(kRed, r, host, nullptr, c.hidden ? 0 : WS_VISIBLE);
    Filled(kBlue, {40, 40, 60, 60}, h);
    HWND above = Filled(kBlue, up, host);
    Pump();
    HDC dc = GetDC(h);
    Fill(dc, RECT{0, 0, 200, 100}, kWhite);
    ReleaseDC(h, dc);
    EXPECT_EQ(At(150, 150), c.hidden ? kBlack : kBlue) << "its child";
    EXPECT_EQ(At(250, 150), kBlue) << "the window above it";
    EXPECT_EQ(At(105, 105), c.hidden ? kBlack : kWhite);
    EXPECT_EQ(At(99, 150), host ? kRed : kBlack) << "left of the window";
    DestroyWindow(above);
    DestroyWindow(host ? host : h);
    Pump();
  }
}

TEST_F(PaintTest, TheProgramsClipIsInWindowCoordinatesAndNullKeepsTheWindowsOwn) {
  HWND h = Filled(kRed, {100, 100, 300, 200});
  Filled(kBlue, {150, 150, 250, 250});  // a window above covering its lower middle
  Pump();
  HDC dc = GetDC(h);
  HRGN rgn = CreateRectRgn(10, 10, 20, 20);
  EXPECT_NE(SelectClipRgn(dc, rgn), ERROR);
  DeleteObject(rgn);  // the DC keeps its own copy
  Fill(dc, RECT{0, 0, 200, 100}, kWhite);
  EXPECT_EQ(At(110, 110), kWhite);
  EXPECT_EQ(At(119, 119), kWhite);
  EXPECT_EQ(At(120, 120), kRed);
  EXPECT_EQ(At(105, 105), kRed);
  // Without the program's clip the window still draws only where it shows.
  SelectClipRgn(dc, nullptr);
  Fill(dc, RECT{-100, -100, 300, 200}, kGreen);
  EXPECT_EQ(At(105, 105), kGreen);
  EXPECT_EQ(At(200, 160), kBlue);
  EXPECT_EQ(At(99, 150), kBlack);
  EXPECT_EQ(At(120, 205), kBlack);
  ReleaseDC(h, dc);
}

TEST_F(PaintTest, ComingToTheTopPaintsWhatWasCovered) {
  struct Case {
    const char* name;
    BOOL (*raise)(HWND);
  } cases[] = {{"SetForegroundWindow", SetForegroundWindow}, {"BringWindowToTop", BringWindowToTop}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND low = Filled(kRed, {100, 100, 300, 200});
    HWND high = Filled(kBlue, {200, 150, 400, 250});
    Pump();
    ASSERT_EQ(At(250, 175), kBlue);
    c.raise(low);
    Pump();
    EXPECT_EQ(At(250, 175), kRed);
    EXPECT_EQ(At(350, 225), kBlue);
    DestroyWindow(high);
    DestroyWindow(low);
  }
}

TEST_F(PaintTest, AnOwnedWindowStaysAboveItsOwner) {
  HWND owner = Filled(kRed, {100, 100, 300, 200});
  HWND owned = Filled(kBlue, {200, 150, 400, 250}, nullptr, owner);
  HWND other = Filled(kGreen, {0, 0, 120, 120});
  Pump();
  SetForegroundWindow(owner);
  Pump();
  EXPECT_EQ(At(250, 175), kBlue) << "the owned window over its owner";
  EXPECT_EQ(At(110, 110), kRed) << "the owner over the other window";
  EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Pump();
  EXPECT_EQ(At(250, 175), kBlue);
  EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
  EXPECT_TRUE(IsWindow(other));
}

TEST_F(PaintTest, WhatAWindowAndItsOwnedPopupsCoveredShowsAgain) {
  HWND below = Filled(kRed, {100, 100, 500, 300});
  HWND owner = Filled(kGreen, {150, 150, 250, 200});
  Filled(kBlue, {300, 150, 400, 250}, nullptr, owner);  // owned, away from its owner
  Filled(kBlue, {450, 150, 600, 250}, nullptr, owner);  // partly over the bare screen
  Pump();
  ASSERT_EQ(At(350, 200), kBlue);
  DestroyWindow(owner);
  Pump();
  EXPECT_EQ(At(200, 175), kRed);
  EXPECT_EQ(At(350, 200), kRed) << "where the owned popup was";
  EXPECT_EQ(At(475, 200), kRed);
  EXPECT_EQ(At(550, 200), kBlack) << "the desktop where no window lies";
  // Hiding uncovers too: the desktop shows where the window was.
  ShowWindow(below, SW_HIDE);
  Pump();
  EXPECT_EQ(At(200, 175), kBlack);
}

}  // namespace
