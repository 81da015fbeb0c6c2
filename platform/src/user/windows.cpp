// Windows: creation and destruction, the tree and the z-order, geometry, text,
// activation, focus and the pen capture.
#include <wcesim/unit.h>

#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "user/standins.h"
#include "user/user_internal.h"

namespace user {

namespace {

// Keeps the tree of windows and the public calls that make, move, show, stack, name, focus and
// destroy them. Windows live in one map by handle; z-order lives apart, in the top-level list and
// in each window's child list, topmost first. A change is made to this shared state under its
// lock, the screen areas it uncovers or moves are marked for painting, and only then is the lock
// let go. Messages go out after that, because the mutex is not recursive and a window procedure
// may call straight back into these functions. Window pointers are therefore good only while the
// lock is held; across a message only the handle may be kept.
constexpr DWORD kErrorCannotFindClass = 1407;
constexpr DWORD kErrorChildWithoutParent = 1406;

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The result is built in a local first, so out may be the same rectangle as a or b, as
// WithinAncestorsRect relies on. Rectangles that only touch do not intersect: right and bottom are
// exclusive. The zero rectangle written on failure stays empty through further intersections.
bool Intersect(RECT* out, const RECT& a, const RECT& b) {
  RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) {
    *out = {0, 0, 0, 0};
    return false;
  }
  *out = r;
  return true;
}

// Declared early because RepaintRisen needs it before its definition further down.
void InvalidateTree(Window* w, const RECT& screenRc);

// The sibling list a window stands in.
std::vector<HWND>& Siblings(Window* w) {
  State& s = S();
  if (w->parent)
    if (Window* p = Find(w->parent)) return p->children;
  return s.topLevel;
}

// The top-level window a window belongs to (itself when it is one).
HWND TopLevelOf(HWND h) {
  Window* w = Find(h);
  if (!w) return nullptr;
  while (Window* p = Find(w->parent)) w = p;
  return w->handle;
}

// Owned windows stand above their owners (the top-level window of the owner): one
// found below its owner moves to right above it.
void KeepOwnedAbove() {
  // Each move shifts the indexes, so the scan starts again until a whole pass moves nothing. With
  // the list [O, W] and W owned by O, the owner's index 0 is not greater than 1, so nothing is
  // skipped by accident: W is taken out and put before O, giving [W, O].
  std::vector<HWND>& list = S().topLevel;
  for (bool moved = true; moved;) {
    moved = false;
    for (size_t i = 0; i < list.size() && !moved; ++i) {
      Window* w = Find(list[i]);
      if (!w || !w->owner) continue;
      auto owner = std::find(list.begin(), list.end(), TopLevelOf(w->owner));
      if (owner == list.end() || owner - list.begin() > ptrdiff_t(i)) continue;
      HWND h = list[i];
      list.erase(list.begin() + ptrdiff_t(i));
      // The owner is searched for again because the erase made the earlier iterator invalid.
      list.insert(std::find(list.begin(), list.end(), TopLevelOf(w->owner)), h);
      moved = true;
    }
  }
}

// Puts a window into its sibling list: at the top of its band (topmost windows
// stay above the others), at the bottom, or right below another window. Owned
// windows stay above their owners.
void ZPlace(Window* w, HWND after) {
  std::vector<HWND>& list = Siblings(w);
  // The window leaves the list first, so it is never listed twice and the positions found below
  // already leave it out.
  list.erase(std::remove(list.begin(), list.end(), w->handle), list.end());
  auto it = list.begin();
  if (after == HWND_BOTTOM) {
    it = list.end();
  } else if (after && after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST &&
             std::find(list.begin(), list.end(), after) != list.end()) {
    it = std::find(list.begin(), list.end(), after) + 1;
  } else if (!(w->exStyle & WS_EX_TOPMOST) && !w->parent) {
    while (it != list.end()) {
      Window* o = Find(*it);
      if (!o || !(o->exStyle & WS_EX_TOPMOST)) break;
      ++it;
    }
  }
  list.insert(it, w->handle);
  // Owners are looked up in the top-level list, so only a change there can break their order. The
  // window must already be in the map, or Find would miss it here.
  if (!w->parent) KeepOwnedAbove();
}

// After the top-level windows changed their order from `before`: each shown window
// that rose above another repaints where they overlap (it was covered there).
void RepaintRisen(const std::vector<HWND>& before) {
  const std::vector<HWND>& now = S().topLevel;
  auto at = [](const std::vector<HWND>& list, HWND h) { return std::find(list.begin(), list.end(), h) - list.begin(); };
  for (size_t i = 0; i < now.size(); ++i) {
    Window* w = Find(now[i]);
    if (!w || !IsShown(w)) continue;
    for (size_t j = i + 1; j < now.size(); ++j) {
      Window* o = Find(now[j]);
      RECT overlap;
      // A lower index means higher up. From [A, B] to [B, A], B is now at 0 and A at 1, but A was
      // at 0 before, so B repaints the overlap. A window missing from `before` gets the index past
      // its end and counts as having been lowest.
      if (o && IsShown(o) && at(before, now[j]) < at(before, now[i]) &&
          Intersect(&overlap, ScreenRect(w), ScreenRect(o)))
        InvalidateTree(w, overlap);
    }
  }
}

// Only records the state and sends no message. Child windows and those with WS_EX_NOACTIVATE leave
// the active window as it was.
void Activate(Window* w) {
  if (!w || (w->style & WS_CHILD) || (w->exStyle & WS_EX_NOACTIVATE)) return;
  State& s = S();
  s.active = w->handle;
  s.foreground = w->handle;
}

// After a window went away or was hidden: the next shown top-level window becomes active.
void ActivateNext(HWND gone) {
  State& s = S();
  // A window that was neither active nor foreground changes nothing by going. Otherwise both are
  // reset together, and stay null when no other window qualifies.
  if (s.active != gone && s.foreground != gone) return;
  s.active = s.foreground = nullptr;
  for (HWND h : s.topLevel) {
    Window* o = Find(h);
    if (h != gone && o && IsShown(o) && !(o->exStyle & WS_EX_NOACTIVATE)) {
      s.active = s.foreground = h;
      break;
    }
  }
}

}  // namespace

// The pointer is owned by the map and dies when DestroyTree erases the entry, so look it up again
// after every release of the lock.
Window* Find(HWND h) {
  State& s = S();
  auto it = s.windows.find(h);
  return it == s.windows.end() ? nullptr : it->second.get();
}

Window* FindOrFail(HWND h) {
  Window* w = Find(h);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Each ancestor adds its own top left corner: a child at left 10 in a parent at left 100 starts at
// 110. A window's client origin is its rectangle's corner here; no frame is taken into account.
RECT ScreenRect(const Window* w) {
  RECT r = w->rc;
  for (Window* p = Find(w->parent); p; p = Find(p->parent)) {
    r.left += p->rc.left, r.right += p->rc.left;
    r.top += p->rc.top, r.bottom += p->rc.top;
  }
  return r;
}

RECT WithinAncestorsRect(const Window* w) {
  RECT r = ScreenRect(w);
  // Once one ancestor leaves nothing, r is the zero rectangle and remains empty for the rest of
  // the climb.
  for (Window* p = Find(w->parent); p; p = Find(p->parent)) Intersect(&r, r, ScreenRect(p));
  return r;
}

RECT VisibleScreenRect(const Window* w) {
  RECT r = WithinAncestorsRect(w);
  Intersect(&r, r, RECT{0, 0, wcesim::ScreenWidth(), wcesim::ScreenHeight()});
  return r;
}

// One hidden ancestor hides the whole branch, and so does one being destroyed, even with
// WS_VISIBLE still set. A null pointer gives true, so callers check for null first.
bool IsShown(const Window* w) {
  for (; w; w = Find(w->parent))
    if (!(w->style & WS_VISIBLE) || w->destroying) return false;
  return true;
}

// Cuts r out of each piece; what is left of a piece is up to four bands around r.
void CutOut(std::vector<RECT>& pieces, const RECT& r) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  std::vector<RECT> left;
  left.reserve(pieces.size() + 3);
  for (const RECT& p : pieces) {
    RECT in;
    if (!Intersect(&in, p, r)) {
      left.push_back(p);
      continue;
    }
    if (p.top < in.top) left.push_back(RECT{p.left, p.top, p.right, in.top});
    if (in.bottom < p.bottom) left.push_back(RECT{p.left, in.bottom, p.right, p.bottom});
    if (p.left < in.left) left.push_back(RECT{p.left, in.top, in.left, in.bottom});
    if (in.right < p.right) left.push_back(RECT{in.right, in.top, p.right, in.bottom});
  }
  pieces.swap(left);
}

std::vector<RECT> VisiblePieces(const Window* w) {
  std::vector<RECT> pieces;
  if (!IsShown(w)) return pieces;
  RECT r = WithinAncestorsRect(w);
  if (r.left >= r.right || r.top >= r.bottom) return pieces;
  pieces.push_back(r);
  for (HWND c : w->children)
    if (Window* cw = Find(c); cw && IsShown(cw)) CutOut(pieces, ScreenRect(cw));
  // The siblings above the window and above each of its ancestors (topmost first).
  for (const Window* x = w; x && !pieces.empty(); x = Find(x->parent)) {
    // Siblings can be cut with their unclipped screen rectangles: the pieces already lie within
    // every ancestor, so whatever sticks out of the shared parent touches none of them. Walking
    // stops at x itself, since what follows is below it.
    for (HWND h : Siblings(const_cast<Window*>(x))) {
      if (h == x->handle) break;
      if (Window* o = Find(h); o && IsShown(o)) CutOut(pieces, ScreenRect(o));
    }
  }
  return pieces;
}

// A null clientRc means the whole client area; a part outside it is ignored. The pending area is
// kept as one bounding box: {0,0,10,10} followed by {20,20,30,30} becomes {0,0,30,30}, which also
// repaints the corners between them.
void InvalidateLocked(Window* w, const RECT* clientRc, bool erase) {
  RECT client = {0, 0, w->rc.right - w->rc.left, w->rc.bottom - w->rc.top};
  RECT r = client;
  if (clientRc && !Intersect(&r, *clientRc, client)) return;
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (w->needPaint) {
    w->update = {std::min(w->update.left, r.left), std::min(w->update.top, r.top),
                 std::max(w->update.right, r.right), std::max(w->update.bottom, r.bottom)};
  } else {
    w->update = r;
    w->needPaint = true;
  }
  // A request to erase sticks: a later call without it does not take it back.
  w->erase = w->erase || erase;
  // Pending paint is something for the owner thread to take, so its queue must stop counting as
  // waiting, or the virtual clock could jump on.
  Unblock(w->queue);
}

namespace {

// Invalidates the part of w and its descendants that lies in screenRc.
void InvalidateTree(Window* w, const RECT& screenRc) {
  if (!IsShown(w)) return;
  RECT sr = ScreenRect(w), r;
  // Descendants are shown only inside this window, so a miss here ends the whole branch.
  if (!Intersect(&r, screenRc, sr)) return;
  // Moves the overlap into client coordinates: with the window at (100,50), a screen point
  // (120,60) becomes (20,10).
  RECT client = {r.left - sr.left, r.top - sr.top, r.right - sr.left, r.bottom - sr.top};
  InvalidateLocked(w, &client, true);
  for (HWND c : w->children)
    if (Window* cw = Find(c)) InvalidateTree(cw, screenRc);
}

}  // namespace

// Every top-level window but `except` that overlaps the area is invalidated, whatever its place in
// the z-order. The area is queued for the desktop too, so callers follow up with PaintDesktop once
// the lock is free.
void InvalidateBelow(const RECT& screenRc, HWND except) {
  State& s = S();
  for (HWND h : s.topLevel)
    if (h != except)
      if (Window* w = Find(h)) InvalidateTree(w, screenRc);
  // What no window covers is the desktop's (PaintDesktop).
  if (screenRc.left < screenRc.right && screenRc.top < screenRc.bottom) s.desktopDirty.push_back(screenRc);
}

// The window that pen input at a screen point goes to: the topmost shown window
// under the point, down to its deepest enabled child. A disabled top-level window
// swallows the input (null).
HWND PenTargetLocked(POINT pt) {
  State& s = S();
  for (HWND h : s.topLevel) {
    Window* w = Find(h);
    if (!w || !IsShown(w) || !Contains(ScreenRect(w), pt)) continue;
    // The search ends here rather than trying windows further down, so a disabled window shields
    // what it covers.
    if (w->style & WS_DISABLED) return nullptr;
    for (bool descended = true; descended;) {
      descended = false;
      for (HWND c : w->children) {
        Window* cw = Find(c);
        // A disabled child is passed over: a sibling below it may take the point, else the parent
        // does. The clipped rectangle is used so that a child's part outside its ancestors cannot
        // be hit.
        if (cw && IsShown(cw) && !(cw->style & WS_DISABLED) && Contains(VisibleScreenRect(cw), pt)) {
          w = cw;
          descended = true;
          // The loop is still walking the old parent's children, so it must stop once w has
          // changed; the outer loop then searches the new w.
          break;
        }
      }
    }
    return w->handle;
  }
  return nullptr;
}

}  // namespace user

using namespace user;

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  State& s = S();
  Lock lk(s.mu);
  auto it = s.classes.find(Fold(className));
  if (it == s.classes.end()) {
    SetLastError(kErrorCannotFindClass);
    return nullptr;
  }
  Window* parentWnd = parent ? Find(parent) : nullptr;
  if (parent && !parentWnd) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if ((style & WS_CHILD) && !parentWnd) {
    SetLastError(kErrorChildWithoutParent);
    return nullptr;
  }
  auto w = std::make_unique<Window>();
  HWND h = reinterpret_cast<HWND>(s.nextHandle);
  // The counter only goes up, so a dead window's handle is not given to a later window.
  s.nextHandle += 4;
  w->handle = h;
  w->cls = it->second;
  // Each window gets its own copy of the procedure, so GWL_WNDPROC can replace it for one window
  // without touching the class.
  w->proc = it->second->wc.lpfnWndProc;
  w->text = windowName ? windowName : u"";
  w->style = style;
  w->exStyle = exStyle;
  w->instance = instance;
  w->extra.assign((size_t)it->second->wc.cbWndExtra, 0);
  // The menu argument of a child is its identifier. For other windows the parent argument names
  // the owner, which affects stacking and destruction but not coordinates.
  if (style & WS_CHILD) {
    w->parent = parent;
    w->id = (LONG_PTR)menu;
  } else {
    w->owner = parent;
  }
  // A default x also replaces y, and a default width also replaces height. The defaulted size is
  // the parent's for a child and the screen's for others.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = parentWnd && (style & WS_CHILD) ? parentWnd->rc.right - parentWnd->rc.left : wcesim::ScreenWidth();
    height = parentWnd && (style & WS_CHILD) ? parentWnd->rc.bottom - parentWnd->rc.top : wcesim::ScreenHeight();
  }
  w->rc = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  Queue& q = MyQueueLocked();
  // The window belongs to the thread that creates it; the first such queue becomes the UI queue
  // and stays it.
  w->queue = &q;
  if (!s.uiQueue) s.uiQueue = &q;
  Window* wp = w.get();
  s.windows[h] = std::move(w);
  it->second->windows++;
  ZPlace(wp, HWND_TOP);
  if (style & WS_VISIBLE) {
    InvalidateLocked(wp, nullptr, true);
    Activate(wp);
  }
  // The window is already in the map and in its z-order list, so the procedure can use its handle
  // during WM_CREATE.
  lk.unlock();
  DisplayStart();

  // Filled by position in the order of the structure's members: height comes before width, and y
  // before x.
  CREATESTRUCTW cs = {param, instance, menu, parent, height, width, y, x, (LONG)style, windowName, className, exStyle};
  if (SendMessageW(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    DestroyWindow(h);
    // Set after DestroyWindow, which sets an error of its own when the procedure has already
    // destroyed the window.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The procedure may have destroyed its window during WM_CREATE and still not returned -1.
  if (!IsWindow(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return h;
}

namespace {

// Sends WM_DESTROY to a window and then its children and owned windows; removes
// them all afterwards, adding the screen areas of the shown top-level ones to gone.
// The lock is held on entry and on return.
void DestroyTree(Lock& lk, HWND h, std::vector<RECT>& gone) {
  State& s = S();
  Window* w = Find(h);
  if (!w || w->destroying) return;
  // Set before the lock is let go: a nested DestroyWindow from the WM_DESTROY handler then fails
  // instead of starting over, and IsShown already counts the window as hidden.
  w->destroying = true;
  if (s.capture == h) s.capture = nullptr;  // the capture goes with the window
  if (s.focus == h) s.focus = nullptr;
  DropTimersLocked(h);
  lk.unlock();
  SendMessageW(h, WM_DESTROY, 0, 0);
  lk.lock();
  std::vector<HWND> dependants;
  // The lock was free during WM_DESTROY, so the window is looked up afresh. The dependants are
  // collected into a copy because the recursion changes the child list and the window map.
  if ((w = Find(h))) dependants = w->children;
  for (auto& kv : s.windows)
    if (kv.second->owner == h) dependants.push_back(kv.first);
  for (HWND c : dependants) DestroyTree(lk, c, gone);
  w = Find(h);
  if (!w) return;
  // The style bit is tested because IsShown is already false for a window being destroyed.
  // Children are left out: their area lies within the parent's, or DestroyWindow has noted it
  // beforehand.
  if (!w->parent && (w->style & WS_VISIBLE)) gone.push_back(VisibleScreenRect(w));
  // Done a second time because handlers may have set new timers while the lock was free.
  DropTimersLocked(h);
  FailPendingSends(nullptr, h);
  std::vector<HWND>& list = Siblings(w);
  list.erase(std::remove(list.begin(), list.end(), h), list.end());
  w->cls->windows--;
  // Owned windows still left, such as one made while the handlers ran, lose the owner so that they
  // keep no dead handle.
  for (auto& kv : s.windows)
    if (kv.second->owner == h) kv.second->owner = nullptr;
  s.windows.erase(h);
  // Runs after the window has left the map and the lists, so it cannot be chosen again.
  ActivateNext(h);
}

}  // namespace

BOOL DestroyWindow(HWND hwnd) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = Find(hwnd);
  if (!w || w->destroying) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // What the window and the owned windows going with it covered shows again (the
  // top-level ones are counted as they go).
  std::vector<RECT> gone;
  // Taken before the destruction starts, while the window still counts as shown and its ancestors
  // can still be walked.
  if (w->parent && IsShown(w)) gone.push_back(VisibleScreenRect(w));
  DestroyTree(lk, hwnd, gone);
  for (const RECT& r : gone) InvalidateBelow(r, nullptr);
  lk.unlock();
  PaintDesktop();
  return TRUE;
}

// Still true while WM_DESTROY runs, since the entry is erased only afterwards.
BOOL IsWindow(HWND hwnd) {
  if (IsStandin(hwnd)) return TRUE;
  State& s = S();
  Lock lk(s.mu);
  return Find(hwnd) != nullptr;
}

BOOL IsWindowVisible(HWND hwnd) {
  BOOL standinVisible;
  if (StandinVisible(hwnd, &standinVisible)) return standinVisible;
  State& s = S();
  Lock lk(s.mu);
  Window* w = Find(hwnd);
  return w && IsShown(w);
}

BOOL IsChild(HWND parent, HWND hwnd) {
  State& s = S();
  Lock lk(s.mu);
  // Finds a parent at any depth. A window is not its own child, and owners do not count.
  for (Window* w = Find(hwnd); w && w->parent; w = Find(w->parent))
    if (w->parent == parent) return TRUE;
  return FALSE;
}

// The n extra bytes of w at index, or nullptr when they do not all lie in its extra bytes.
static uint8_t* ExtraBytes(Window* w, int index, size_t n) {
  return index >= 0 && (size_t)index + n <= w->extra.size() ? &w->extra[(size_t)index] : nullptr;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = FindOrFail(hwnd);
  if (!w) return 0;
  switch (index) {
    // The cast through LONG extends the sign where LONG_PTR is wider, so a style with its top bit
    // set comes back negative.
    case GWL_STYLE: return (LONG)w->style;
    case GWL_EXSTYLE: return (LONG)w->exStyle;
    case GWL_WNDPROC: return (LONG_PTR)w->proc;
    case GWL_HINSTANCE: return (LONG_PTR)w->instance;
    case GWL_HWNDPARENT: return (LONG_PTR)(w->parent ? w->parent : w->owner);
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return w->id;
  }
  // The wide read is tried first and a 32-bit one when it does not fit: with 4 extra bytes and an
  // 8-byte LONG_PTR, index 0 gives the LONG. memcpy is used because an offset need not be aligned.
  if (const uint8_t* p = ExtraBytes(w, index, sizeof(LONG_PTR))) {
    LONG_PTR v;
    memcpy(&v, p, sizeof v);
    return v;
  }
  if (const uint8_t* p = ExtraBytes(w, index, sizeof(LONG))) {
    LONG v;
    memcpy(&v, p, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = FindOrFail(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    // The bits are only stored: changing WS_VISIBLE or WS_EX_TOPMOST this way sends nothing,
    // repaints nothing and leaves the z-order alone.
    case GWL_STYLE: old = (LONG)w->style, w->style = (DWORD)value; return old;
    case GWL_EXSTYLE: old = (LONG)w->exStyle, w->exStyle = (DWORD)value; return old;
    case GWL_WNDPROC:
      // A null procedure is refused with an error, so the window keeps the one it has.
      if (!value) break;
      old = (LONG_PTR)w->proc, w->proc = (WNDPROC)value;
      return old;
    case GWL_USERDATA: old = w->userData, w->userData = value; return old;
    case GWL_ID: old = w->id, w->id = value; return old;
    // Negative indexes without a case of their own, such as GWL_HINSTANCE, end here too;
    // ExtraBytes rejects them and the call fails.
    default:
      if (uint8_t* p = ExtraBytes(w, index, sizeof(LONG_PTR))) {
        memcpy(&old, p, sizeof old);
        memcpy(p, &value, sizeof value);
        return old;
      }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LONG GetWindowLongW(HWND hwnd, int index) {
  // Not passed on to the pointer version, which would take in the neighbouring bytes where
  // LONG_PTR is wider than LONG.
  if (index >= 0) {
    // Extra bytes: a 32-bit value at the offset.
    State& s = S();
    Lock lk(s.mu);
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    const uint8_t* p = ExtraBytes(w, index, sizeof(LONG));
    if (!p) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    LONG v;
    memcpy(&v, p, sizeof v);
    return v;
  }
  return (LONG)GetWindowLongPtrW(hwnd, index);
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  // Writes exactly four bytes; going through the pointer version could overwrite the value stored
  // next to this one.
  if (index >= 0) {
    State& s = S();
    Lock lk(s.mu);
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    uint8_t* p = ExtraBytes(w, index, sizeof(LONG));
    if (!p) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    LONG old;
    memcpy(&old, p, sizeof old);
    memcpy(p, &value, sizeof value);
    return old;
  }
  return (LONG)SetWindowLongPtrW(hwnd, index, value);
}

HWND GetParent(HWND hwnd) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = FindOrFail(hwnd);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = Find(child);
  Window* p = newParent ? Find(newParent) : nullptr;
  if (!w || (newParent && !p)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND old = w->parent;
  // The window must leave its list while w->parent still names the old parent, since Siblings
  // chooses by it.
  std::vector<HWND>& list = Siblings(w);
  list.erase(std::remove(list.begin(), list.end(), child), list.end());
  w->parent = newParent;
  if (newParent) w->style |= WS_CHILD;
  else w->style &= ~WS_CHILD;
  ZPlace(w, HWND_TOP);
  InvalidateLocked(w, nullptr, true);
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = FindOrFail(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_OWNER) return w->owner;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  std::vector<HWND>& list = Siblings(w);
  auto it = std::find(list.begin(), list.end(), hwnd);
  switch (cmd) {
    // The list holds at least hwnd itself, so front and back exist. Next means further down in the
    // z-order, previous further up.
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return it + 1 < list.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return it > list.begin() ? *(it - 1) : nullptr;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// No window stands for the desktop. The null fits MapWindowPoints, which takes it as screen
// coordinates.
HWND GetDesktopWindow(void) { return nullptr; }

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  BOOL standinVisible;
  if (IsStandin(hwnd)) {
    if (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) StandinShow(hwnd, (flags & SWP_SHOWWINDOW) != 0, &standinVisible);
    return TRUE;
  }
  State& s = S();
  Lock lk(s.mu);
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  bool wasShown = IsShown(w);
  // The old area and place are noted before anything changes, for the repaint and for deciding
  // which messages to send.
  RECT oldScreen = VisibleScreenRect(w);
  RECT old = w->rc;
  if (!(flags & SWP_NOMOVE)) {
    LONG wdt = w->rc.right - w->rc.left, hgt = w->rc.bottom - w->rc.top;
    w->rc = {x, y, x + wdt, y + hgt};
  }
  // Builds on the rectangle the move may just have changed; negative sizes become 0.
  if (!(flags & SWP_NOSIZE)) w->rc = {w->rc.left, w->rc.top, w->rc.left + std::max(cx, 0), w->rc.top + std::max(cy, 0)};
  bool zChanged = false;
  std::vector<HWND> before = s.topLevel;
  if (!(flags & SWP_NOZORDER)) {
    // The topmost bit must be right before ZPlace runs, as it decides the band the window lands
    // in.
    if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    std::vector<HWND> siblings = Siblings(w);
    ZPlace(w, insertAfter);
    zChanged = siblings != Siblings(w);
  }
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  bool shown = IsShown(w);
  bool moved = old.left != w->rc.left || old.top != w->rc.top;
  bool sized = old.right - old.left != w->rc.right - w->rc.left || old.bottom - old.top != w->rc.bottom - w->rc.top;
  if (!(flags & SWP_NOREDRAW) && (moved || sized || zChanged || wasShown != shown)) {
    // While still shown, the window is left out here because the next step invalidates it at its
    // new place. RepaintRisen then handles the windows that came up over others.
    if (wasShown) InvalidateBelow(oldScreen, shown ? hwnd : nullptr);
    if (shown) InvalidateTree(w, VisibleScreenRect(w));
    if (zChanged && !w->parent) RepaintRisen(before);
  }
  if (shown && !(flags & SWP_NOACTIVATE)) Activate(w);
  if (!shown && wasShown) ActivateNext(hwnd);
  // Copied out because w may not be used once the lock is gone.
  LONG newW = w->rc.right - w->rc.left, newH = w->rc.bottom - w->rc.top;
  LONG newX = w->rc.left, newY = w->rc.top;
  lk.unlock();
  PaintDesktop();
  // The messages go by handle, so a handler that destroys the window leaves no stale pointer for
  // the next one. Each is sent only for a real change.
  if (wasShown != shown) SendMessageW(hwnd, WM_SHOWWINDOW, shown, 0);
  if (moved) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(newX, newY));
  if (sized) SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(newW, newH));
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : (UINT)SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ShowWindow(HWND hwnd, int cmdShow) {
  BOOL wasVisible;
  if (StandinShow(hwnd, cmdShow != SW_HIDE && cmdShow != SW_MINIMIZE, &wasVisible)) return wasVisible;
  {
    State& s = S();
    Lock lk(s.mu);
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    // The answer is the window's own style bit, not IsShown: a child with WS_VISIBLE in a hidden
    // parent counts as visible. The block ends the lock before SetWindowPos takes it again.
    wasVisible = (w->style & WS_VISIBLE) != 0;
  }
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  // Minimizing is treated as hiding; there is no separate minimized state.
  if (cmdShow == SW_HIDE || cmdShow == SW_MINIMIZE) {
    flags |= SWP_HIDEWINDOW | SWP_NOACTIVATE;
  } else {
    flags |= SWP_SHOWWINDOW;
    if (cmdShow == SW_SHOWNA || cmdShow == SW_SHOWNOACTIVATE || cmdShow == SW_SHOWMINNOACTIVE) flags |= SWP_NOACTIVATE;
  }
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags);
  return wasVisible;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  BOOL wasDisabled;
  bool lostFocus = false;
  {
    State& s = S();
    Lock lk(s.mu);
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // Nothing to do when the state already matches, and no message is sent: enabling an enabled
    // window compares 0 with 0. The ! also turns any nonzero `enable` into the same value.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    if (!enable && s.focus == hwnd) {
      s.focus = nullptr;
      lostFocus = true;
    }
  }
  // A disabled window takes no keys: it loses the focus as SetFocus(NULL) takes it.
  if (lostFocus) SendMessageW(hwnd, WM_KILLFOCUS, 0, 0);
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  return !(w->style & WS_DISABLED);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = Find(hwnd);
  if (!w || !rect) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = ScreenRect(w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = Find(hwnd);
  if (!w || !rect) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = {0, 0, w->rc.right - w->rc.left, w->rc.bottom - w->rc.top};
  return TRUE;
}

// Sign 1 adds the window's screen origin and -1 takes it away: for a window at (100,50), -1 turns
// (120,60) into (20,10).
static BOOL Offset(HWND hwnd, LPPOINT pt, int sign) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = Find(hwnd);
  if (!w || !pt) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT r = ScreenRect(w);
  pt->x += sign * r.left;
  pt->y += sign * r.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) { return Offset(hwnd, pt, -1); }
BOOL ClientToScreen(HWND hwnd, LPPOINT pt) { return Offset(hwnd, pt, 1); }

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
  // A null window means the screen, whose origin stays (0,0). From a window at (100,50) to one at
  // (30,10), each point moves by (70,40).
  POINT a = {0, 0}, b = {0, 0};
  if ((from && !ClientToScreen(from, &a)) || (to && !ClientToScreen(to, &b))) return 0;
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; pts && i < count; ++i) pts[i].x += dx, pts[i].y += dy;
  // Two windows with the same origin also give 0, so the cleared error is what tells that result
  // from a failure.
  SetLastError(0);
  return MAKELONG((WORD)dx, (WORD)dy);
}

HWND WindowFromPoint(POINT pt) {
  State& s = S();
  Lock lk(s.mu);
  // Uses the pen's hit test, so a point over a disabled top-level window gives null.
  return PenTargetLocked(pt);
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The window procedure handles the text, so a control can keep it in its own way. Null text is
  // sent as an empty string.
  return (BOOL)SendMessageW(hwnd, WM_SETTEXT, 0, (LPARAM)(text ? text : u""));
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!text || maxCount <= 0) return 0;
  // Leaves an empty string for the caller should the procedure write nothing.
  text[0] = 0;
  return (int)SendMessageW(hwnd, WM_GETTEXT, (WPARAM)maxCount, (LPARAM)text);
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return (int)SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  State& s = S();
  Lock lk(s.mu);
  for (HWND h : s.topLevel) {
    Window* w = Find(h);
    if (!w || w->destroying) continue;
    if (className && Fold(className) != Fold(w->cls->name)) continue;
    if (windowName && Fold(windowName) != Fold(w->text)) continue;
    return h;
  }
  if (HWND standin = StandinFind(className, windowName)) return standin;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

HWND GetForegroundWindow(void) {
  State& s = S();
  Lock lk(s.mu);
  return s.foreground;
}

BOOL SetForegroundWindow(HWND hwnd) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  while (Find(w->parent)) w = Find(w->parent);
  s.foreground = s.active = w->handle;
  // The order is copied before ZPlace changes it, as RepaintRisen compares the two. A window that
  // is not topmost rises only to just below the topmost ones.
  std::vector<HWND> before = s.topLevel;
  ZPlace(w, HWND_TOP);
  RepaintRisen(before);
  return TRUE;
}

HWND GetActiveWindow(void) {
  State& s = S();
  Lock lk(s.mu);
  return s.active;
}

HWND SetActiveWindow(HWND hwnd) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = Find(hwnd);
  if (hwnd && !w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND old = s.active;
  s.active = hwnd;
  // Null clears the active window but leaves the foreground window as it is.
  if (hwnd) s.foreground = hwnd;
  return old;
}

HWND GetFocus(void) {
  State& s = S();
  Lock lk(s.mu);
  return s.focus;
}

HWND SetFocus(HWND hwnd) {
  HWND old;
  {
    State& s = S();
    Lock lk(s.mu);
    if (hwnd && !Find(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    old = s.focus;
    if (old == hwnd) return old;
    // The focus changes before either message goes out, so a WM_KILLFOCUS handler that asks
    // GetFocus already gets the new window.
    s.focus = hwnd;
  }
  if (old) SendMessageW(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
  if (hwnd) SendMessageW(hwnd, WM_SETFOCUS, (WPARAM)old, 0);
  return old;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  State& s = S();
  Lock lk(s.mu);
  Window* w = FindOrFail(hwnd);
  if (!w) return 0;
  if (processId) *processId = (DWORD)getpid();
  return w->queue ? w->queue->threadId : 0;
}

HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    State& s = S();
    Lock lk(s.mu);
    // A null handle fails here as well; ReleaseCapture is the way to give the capture up.
    if (!Find(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    old = s.capture;
    s.capture = hwnd;
  }
  // The window that loses the capture is told who took it.
  if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, (LPARAM)hwnd);
  return old;
}

BOOL ReleaseCapture(void) {
  HWND old;
  {
    State& s = S();
    Lock lk(s.mu);
    old = s.capture;
    // Cleared before the message, so a handler that calls ReleaseCapture again finds no capture
    // and sends nothing further.
    s.capture = nullptr;
  }
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture(void) {
  State& s = S();
  Lock lk(s.mu);
  return s.capture;
}
