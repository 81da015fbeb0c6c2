// Painting: update rectangles, WM_PAINT, BeginPaint/EndPaint and window DCs. A window
// draws straight into the screen framebuffer at its position; its DC draws only where
// the window shows (its children and the windows above it cut out), and a paint's DC
// only within the update area too, so a paint never covers another window.
#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <algorithm>

#include "user/user_internal.h"

using namespace user;

namespace wcesim {

bool WindowDcArea(HWND hwnd, POINT& origin, std::vector<RECT>& visible) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = Find(hwnd);
  if (!w) return false;
  RECT r = ScreenRect(w);
  origin = {r.left, r.top};
  // The GDI cuts this to the framebuffer it draws into: no look at unit.ini for
  // every DC (a paint takes one).
  visible = VisiblePieces(w);
  return true;
}

}  // namespace wcesim

namespace user {

void PaintDesktop() {
  std::vector<RECT> bare;
  {
    State& s = S();
    Lock lk(s.mu);
    if (s.desktopDirty.empty()) return;
    bare.swap(s.desktopDirty);
    for (HWND h : s.topLevel)
      if (Window* w = Find(h); w && IsShown(w)) CutOut(bare, ScreenRect(w));
  }
  if (bare.empty()) return;
  HDC dc = GetDC(nullptr);
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BACKGROUND));
  for (const RECT& r : bare) FillRect(dc, &r, brush);
  DeleteObject(brush);
  ReleaseDC(nullptr, dc);
}

}  // namespace user

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  State& s = S();
  Lock lk(s.mu);
  if (!hwnd) {
    for (auto& kv : s.windows) InvalidateLocked(kv.second.get(), nullptr, erase);
    return TRUE;
  }
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  InvalidateLocked(w, rect, erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  if (!w->needPaint) return TRUE;
  // The update area is one rectangle: it is gone when the rectangle covers it, and
  // shrinks when the rectangle covers a whole side of it.
  if (!rect) {
    w->needPaint = false;
    return TRUE;
  }
  RECT& u = w->update;
  bool coversX = rect->left <= u.left && rect->right >= u.right;
  bool coversY = rect->top <= u.top && rect->bottom >= u.bottom;
  if (coversX && coversY) {
    w->needPaint = false;
  } else if (coversX) {
    if (rect->top <= u.top && rect->bottom > u.top) u.top = rect->bottom;
    else if (rect->bottom >= u.bottom && rect->top < u.bottom) u.bottom = rect->top;
  } else if (coversY) {
    if (rect->left <= u.left && rect->right > u.left) u.left = rect->right;
    else if (rect->right >= u.right && rect->left < u.right) u.right = rect->left;
  }
  if (u.left >= u.right || u.top >= u.bottom) w->needPaint = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = w->needPaint ? w->update : RECT{0, 0, 0, 0};
  return w->needPaint;
}

BOOL UpdateWindow(HWND hwnd) {
  {
    State& s = S();
    Lock lk(s.mu);
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    if (!w->needPaint || !IsShown(w)) return TRUE;
  }
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *ps = PAINTSTRUCT();
  bool erase;
  {
    State& s = S();
    Lock lk(s.mu);
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    ps->rcPaint = w->needPaint ? w->update : RECT{0, 0, 0, 0};
    erase = w->needPaint && w->erase;
    w->needPaint = false;
    w->erase = false;
  }
  // The GDI asks WindowDcArea where the window is.
  ps->hdc = wcesim::PaintDc(hwnd, ps->rcPaint);
  ps->fErase = erase ? !SendMessageW(hwnd, WM_ERASEBKGND, (WPARAM)ps->hdc, 0) : FALSE;
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  if (ps->hdc) ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

// No non-client area: the window DC is the client DC.
HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }
