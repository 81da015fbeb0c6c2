// The standard controls of dialogs: push buttons, static texts and drop-down combo
// boxes, drawn in the classic grey look straight into the screen and driven by the pen
// (and by keys while they have the focus).
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "user/dialogs_internal.h"

namespace user {

namespace {

// ---- per-window records --------------------------------------------------

// The records of the controls, by window. The controls run on the thread of their
// dialog; the lock guards the maps only.
template <typename T>
class Records {
 public:
  T* Get(HWND h) {
    std::lock_guard<std::mutex> g(mu_);
    auto it = map_.find(h);
    return it == map_.end() ? nullptr : it->second.get();
  }
  // Replaces the record a handle may still have, so a reused handle starts with default values.
  T* Make(HWND h) {
    std::lock_guard<std::mutex> g(mu_);
    auto& slot = map_[h];
    slot = std::make_unique<T>();
    return slot.get();
  }
  void Drop(HWND h) {
    // Declared before the guard on purpose: locals are destroyed in reverse order, so the lock is
    // released first and the record's destructor runs outside it.
    std::unique_ptr<T> gone;
    std::lock_guard<std::mutex> g(mu_);
    auto it = map_.find(h);
    if (it == map_.end()) return;
    gone = std::move(it->second);
    map_.erase(it);
  }

 private:
  std::mutex mu_;
  std::map<HWND, std::unique_ptr<T>> map_;
};

// A null font is the state of a control that never got WM_SETFONT; it is measured and drawn in the
// system font.
HFONT FontOr(HFONT font) { return font ? font : (HFONT)GetStockObject(SYSTEM_FONT); }

RECT ClientOf(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  return rc;
}

// The right and bottom edges are outside, as usual for a RECT: in a box 10 wide, x = 9 is inside
// and x = 10 is not.
bool Inside(const RECT& rc, int x, int y) { return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom; }

// A small solid triangle pointing up or down, centred in rc.
void DrawArrow(HDC dc, const RECT& rc, bool up, COLORREF color) {
  // The base is half the shorter side, at least 3, and made odd by the | 1 so that the tip is a
  // single pixel. A box of 16 by 16 gives 8 | 1 = 9, hence 5 rows that are 1, 3, 5, 7 and 9 pixels
  // wide.
  int w = std::max(3, std::min(rc.right - rc.left, rc.bottom - rc.top) / 2) | 1;
  int rows = (w + 1) / 2;
  int cx = (rc.left + rc.right) / 2, top = (rc.top + rc.bottom - rows) / 2;
  for (int i = 0; i < rows; ++i) {
    // Half the width of the row without its middle pixel: it grows downwards for an arrow up and
    // shrinks for an arrow down.
    int half = up ? i : rows - 1 - i;
    FillColor(dc, RECT{cx - half, top + i, cx + half + 1, top + i + 1}, color);
  }
}

// The focus frame: a dotted line around rc, every other pixel dark.
void DrawFocusFrame(HDC dc, const RECT& rc) {
  // Under two pixels either way there are no two opposite edges to draw.
  if (rc.right - rc.left < 2 || rc.bottom - rc.top < 2) return;
  COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  for (int x = rc.left; x < rc.right; x += 2) {
    SetPixel(dc, x, rc.top, ink);
    SetPixel(dc, x, rc.bottom - 1, ink);
  }
  for (int y = rc.top; y < rc.bottom; y += 2) {
    SetPixel(dc, rc.left, y, ink);
    SetPixel(dc, rc.right - 1, y, ink);
  }
}

// ---- BUTTON ----------------------------------------------------------------

struct Button {
  HFONT font = nullptr;
  bool pressed = false;   // drawn pushed in
  bool tracking = false;  // the pen went down on it
};
// The table is allocated once and never freed, so windows destroyed late in the exit of the
// process, after static destructors have begun, still find it. The other tables below work the
// same way.
Records<Button>& Buttons() {
  static auto* r = new Records<Button>;
  return *r;
}

// Draws from the outside in: background, the line of a default button, the 3D edge, the label and
// last the focus frame. Each step works in what the one before left free, so a default button has
// a face one pixel smaller on every side.
void PaintButton(HWND h, Button& b) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (!dc) return;
  RECT rc = ClientOf(h);
  LONG style = GetWindowLongW(h, GWL_STYLE);
  bool enabled = !(style & WS_DISABLED);
  FillColor(dc, rc, GetSysColor(COLOR_BTNFACE));
  RECT face = rc;
  if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
    // The default button has a black line around its edge.
    RECT line = rc;
    FillColor(dc, RECT{line.left, line.top, line.right, line.top + 1}, GetSysColor(COLOR_WINDOWFRAME));
    FillColor(dc, RECT{line.left, line.bottom - 1, line.right, line.bottom}, GetSysColor(COLOR_WINDOWFRAME));
    FillColor(dc, RECT{line.left, line.top, line.left + 1, line.bottom}, GetSysColor(COLOR_WINDOWFRAME));
    FillColor(dc, RECT{line.right - 1, line.top, line.right, line.bottom}, GetSysColor(COLOR_WINDOWFRAME));
    InflateRect(&face, -1, -1);
  }
  DrawEdge3d(dc, face, b.pressed);
  // Holds 255 characters and the terminator; a longer caption is drawn cut off.
  WCHAR text[256];
  GetWindowTextW(h, text, 256);
  RECT tr = face;
  InflateRect(&tr, -3, -2);
  // The label moves with the face, one pixel right and down, while the button is pushed in.
  if (b.pressed) OffsetRect(&tr, 1, 1);
  // DT_VCENTER works for single lines only, so a multi-line label starts at the top of its
  // rectangle.
  UINT format = (style & BS_MULTILINE) ? (DT_CENTER | DT_WORDBREAK) : (DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // BS_CENTER is the BS_LEFT and BS_RIGHT bits together, so it serves as the mask for the
  // alignment. With neither bit or with both, the label stays centred.
  if ((style & BS_CENTER) == BS_LEFT) format = (format & ~DT_CENTER) | DT_LEFT;
  if ((style & BS_CENTER) == BS_RIGHT) format = (format & ~DT_CENTER) | DT_RIGHT;
  DrawLabel(dc, b.font, text, tr, format, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  if (GetFocus() == h) {
    RECT focus = face;
    InflateRect(&focus, -3, -3);
    DrawFocusFrame(dc, focus);
  }
  EndPaint(h, &ps);
}

// Repaints only on a real change; WM_MOUSEMOVE calls this for each move while the pen is held,
// mostly with the same value.
void SetPressed(HWND h, Button& b, bool pressed) {
  if (b.pressed == pressed) return;
  b.pressed = pressed;
  InvalidateRect(h, nullptr, FALSE);
}

// The record lives from WM_CREATE to WM_DESTROY. Messages outside that span, such as those sent
// before WM_CREATE, find no record and take the default handling. Clicks reach the parent as
// BN_CLICKED through NotifyParent, and its handler may destroy the button, so nothing here uses b
// after that call.
LRESULT CALLBACK ButtonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) {
    Buttons().Make(h);
    return 0;
  }
  Button* b = Buttons().Get(h);
  if (!b) return DefWindowProcW(h, m, w, l);
  switch (m) {
    case WM_DESTROY:
      Buttons().Drop(h);
      return 0;
    case WM_PAINT:
      PaintButton(h, *b);
      return 0;
    // Says the background is done: PaintButton fills the whole client area itself, and erasing
    // first would only flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_SETFONT:
      b->font = (HFONT)w;
      if (l) InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return (LRESULT)b->font;
    // The default procedure stores the text, which PaintButton reads back later, so it has to run
    // before the repaint is asked for.
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(h, m, w, l);
      InvalidateRect(h, nullptr, FALSE);
      return r;
    }
    case WM_ENABLE:
      // Disabling in the middle of a press abandons it. The flags are cleared before the capture
      // is released, so the WM_CAPTURECHANGED that follows finds nothing to undo, and the later
      // release of the pen is no click.
      if (!w) {
        b->tracking = false;
        b->pressed = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(h);
      // With the capture the button hears of moves and the release outside its area too, which is
      // what lets the user slide off to cancel.
      SetCapture(h);
      b->tracking = true;
      SetPressed(h, *b, true);
      return 0;
    case WM_MOUSEMOVE:
      // Sliding off the button lets it pop out and sliding back pushes it in again, without ending
      // the press.
      if (b->tracking) SetPressed(h, *b, Inside(ClientOf(h), GET_X_LPARAM(l), GET_Y_LPARAM(l)));
      return 0;
    case WM_LBUTTONUP: {
      if (!b->tracking) return 0;
      // Decided before the state is reset: the press counts only if the pen is lifted over the
      // button.
      bool click = Inside(ClientOf(h), GET_X_LPARAM(l), GET_Y_LPARAM(l));
      // Tracking ends before ReleaseCapture, so that WM_CAPTURECHANGED does not treat this as a
      // press taken away. The parent is told last, when the button is already back at rest and
      // free to be destroyed.
      b->tracking = false;
      SetPressed(h, *b, false);
      if (GetCapture() == h) ReleaseCapture();
      if (click) NotifyParent(h, BN_CLICKED);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture during a press: the button pops out and sends no click. A
      // change that names this same window is ignored.
      if (b->tracking && (HWND)l != h) {
        b->tracking = false;
        SetPressed(h, *b, false);
      }
      return 0;
    case WM_KEYDOWN:
      // The space bar clicks on key down, without the pushed-in look or a wait for the key up.
      if (w == VK_SPACE) NotifyParent(h, BN_CLICKED);
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(h)) NotifyParent(h, BN_CLICKED);
      return 0;
    case BM_GETSTATE:
      return b->pressed ? BST_PUSHED : 0;
    // Changes the look only; the parent is not notified and no tracking starts.
    case BM_SETSTATE:
      SetPressed(h, *b, w != 0);
      return 0;
    case BM_SETSTYLE: {
      LONG style = GetWindowLongW(h, GWL_STYLE);
      // The low 16 bits hold the button's own styles and the high 16 the general window styles
      // such as WS_DISABLED, which must survive the change.
      SetWindowLongW(h, GWL_STYLE, (LONG)((style & ~0xFFFF) | (w & 0xFFFF)));
      if (l) InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_GETDLGCODE:
      return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

// ---- STATIC ----------------------------------------------------------------

struct Static {
  HFONT font = nullptr;
};
Records<Static>& Statics() {
  static auto* r = new Records<Static>;
  return *r;
}

// Works like ButtonProc without the input: the record holds only the font, while text and style
// are read from the window at each paint.
LRESULT CALLBACK StaticProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) {
    Statics().Make(h);
    return 0;
  }
  Static* st = Statics().Get(h);
  if (!st) return DefWindowProcW(h, m, w, l);
  switch (m) {
    case WM_DESTROY:
      Statics().Drop(h);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (!dc) return 0;
      RECT rc = ClientOf(h);
      LONG style = GetWindowLongW(h, GWL_STYLE);
      FillColor(dc, rc, GetSysColor(COLOR_STATIC));
      WCHAR text[512];
      GetWindowTextW(h, text, 512);
      // DT_NOPREFIX draws an ampersand as it is; button labels lack this flag, so there it marks
      // the underlined letter instead. Left alignment is the default, as DT_LEFT is 0.
      UINT format = DT_WORDBREAK | DT_NOPREFIX;
      if ((style & SS_TYPEMASK) == SS_CENTER) format |= DT_CENTER;
      if ((style & SS_TYPEMASK) == SS_RIGHT) format |= DT_RIGHT;
      // This style means one line centred vertically, so word breaking has to go: DT_VCENTER has
      // no effect without DT_SINGLELINE.
      if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
      DrawLabel(dc, st->font, text, rc, format,
                GetSysColor((style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_STATICTEXT));
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFONT:
      st->font = (HFONT)w;
      if (l) InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return (LRESULT)st->font;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(h, m, w, l);
      InvalidateRect(h, nullptr, FALSE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(h, nullptr, FALSE);
      return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

// ---- COMBOBOX --------------------------------------------------------------

const WCHAR kListClass[] = u"ComboLBox";
constexpr int kListBorder = 1;

// The state of one combo box, shared by the closed box and its open list. The entries of items and
// data pair up by index and must be inserted and erased together. sel is -1 or a valid index; hot
// is only a mark in the open list and becomes sel when the list closes with a choice.
struct Combo {
  HFONT font = nullptr;
  std::vector<std::u16string> items;
  std::vector<LPARAM> data;
  int sel = -1;
  int room = 0;             // height given at creation: the closed box and its list
  HWND list = nullptr;      // the drop-down list while it is open
  int top = 0;              // first item shown in the list
  int hot = -1;             // item under the pen (or the keys) in the open list
  bool tracking = false;    // the pen went down on an item of the list
  int thumbGrab = -1;       // pen offset within the scroll thumb being dragged, or -1
};
Records<Combo>& Combos() {
  static auto* r = new Records<Combo>;
  return *r;
}

// Leads from the window of a list back to its combo box, whose record holds the real state.
struct ListWnd {
  HWND combo = nullptr;
};
Records<ListWnd>& Lists() {
  static auto* r = new Records<ListWnd>;
  return *r;
}

// The layout of an open list: its rows and, when the items do not all fit, a
// scroll bar at the right with an arrow box at each end and a thumb between them.
struct ListLayout {
  int itemH = 0;
  int rows = 0;
  RECT items = {};   // client coordinates
  bool scroll = false;
  RECT up = {}, down = {}, track = {}, thumb = {};
};

// Computed afresh at each use from the window's size, the font, the item count and c.top, so it
// needs no updating. A copy kept across SetTop has an outdated thumb.
ListLayout LayoutList(HWND list, const Combo& c) {
  ListLayout lay;
  lay.itemH = ComboItemHeight(FontOr(c.font));
  RECT rc = ClientOf(list);
  InflateRect(&rc, -kListBorder, -kListBorder);
  // At least one row, even in a window lower than an item, so that paging and scrolling move by
  // something.
  lay.rows = std::max(1, (int)(rc.bottom - rc.top) / lay.itemH);
  lay.items = rc;
  int count = (int)c.items.size();
  if (count > lay.rows) {
    lay.scroll = true;
    // The bar is as wide as an item is high, but at most a third of the list. The arrow boxes take
    // at most a third of the height each, which leaves the track at least the last third.
    int sb = std::min<int>(lay.itemH, (rc.right - rc.left) / 3);
    int arrow = std::min<int>(sb, (rc.bottom - rc.top) / 3);
    lay.items.right = rc.right - sb;
    lay.up = {rc.right - sb, rc.top, rc.right, rc.top + arrow};
    lay.down = {rc.right - sb, rc.bottom - arrow, rc.right, rc.bottom};
    lay.track = {rc.right - sb, lay.up.bottom, rc.right, lay.down.top};
    int trackH = lay.track.bottom - lay.track.top;
    // The thumb is to the track as the visible rows are to all items, but at least 8 pixels, or
    // the whole track if that is shorter. With a track of 100, 5 rows and 20 items it is 100 * 5 /
    // 20 = 25 high.
    int thumbH = std::max(std::min(8, trackH), trackH * lay.rows / count);
    int span = count - lay.rows;
    // Spreads the possible top items over the way the thumb can travel. In the same example 75
    // pixels stand for 15 steps, so top = 3 puts the thumb at 75 * 3 / 15 = 15 and top = 15 at 75,
    // flush with the end.
    int pos = span > 0 ? (trackH - thumbH) * c.top / span : 0;
    lay.thumb = {lay.track.left, lay.track.top + pos, lay.track.right, lay.track.top + pos + thumbH};
  }
  return lay;
}

// The top item that puts the last item on the last row: 15 for 20 items in 5 rows, and 0 when all
// fit.
int MaxTop(const Combo& c, const ListLayout& lay) { return std::max(0, (int)c.items.size() - lay.rows); }

// Clamps to 0..MaxTop, so callers may pass a plain c.top - 1 or c.top + rows, or a drag position
// beyond either end.
void SetTop(HWND list, Combo& c, int top) {
  int t = std::max(0, std::min(top, MaxTop(c, LayoutList(list, c))));
  if (t == c.top) return;
  c.top = t;
  InvalidateRect(list, nullptr, FALSE);
}

// Scrolls as little as needed to bring an item into view: one above becomes the first row, one
// below the last. With 5 rows and top = 0, item 7 gives top = 3. A negative item (no selection)
// leaves the list where it is.
void ShowItem(HWND list, Combo& c, int item) {
  ListLayout lay = LayoutList(list, c);
  if (item < 0) return;
  if (item < c.top) SetTop(list, c, item);
  else if (item >= c.top + lay.rows) SetTop(list, c, item - lay.rows + 1);
}

void PaintList(HWND list, Combo& c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(list, &ps);
  if (!dc) return;
  RECT rc = ClientOf(list);
  ListLayout lay = LayoutList(list, c);
  // Fills the whole window in the frame colour; the items and the scroll bar then cover all but
  // the border of kListBorder pixels.
  FillColor(dc, rc, GetSysColor(COLOR_WINDOWFRAME));
  FillColor(dc, lay.items, GetSysColor(COLOR_WINDOW));
  // One row at most is highlighted: the item under the pen or the keys, or the selected one until
  // there is such an item.
  int mark = c.hot >= 0 ? c.hot : c.sel;
  for (int i = 0; i < lay.rows && c.top + i < (int)c.items.size(); ++i) {
    int item = c.top + i;
    RECT row = {lay.items.left, lay.items.top + i * lay.itemH, lay.items.right, lay.items.top + (i + 1) * lay.itemH};
    bool marked = item == mark;
    if (marked) FillColor(dc, row, GetSysColor(COLOR_HIGHLIGHT));
    RECT tr = row;
    tr.left += 2;
    DrawLabel(dc, c.font, c.items[(size_t)item].c_str(), tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
              GetSysColor(marked ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  }
  if (lay.scroll) {
    FillColor(dc, lay.track, GetSysColor(COLOR_3DLIGHT));
    for (const RECT* box : {&lay.up, &lay.down, &lay.thumb}) {
      FillColor(dc, *box, GetSysColor(COLOR_BTNFACE));
      DrawEdge3d(dc, *box, false);
    }
    DrawArrow(dc, lay.up, true, GetSysColor(COLOR_BTNTEXT));
    DrawArrow(dc, lay.down, false, GetSysColor(COLOR_BTNTEXT));
  }
  EndPaint(list, &ps);
}

// Closes the open list; with item >= 0 the item is chosen. The parent hears of the
// change (CBN_SELCHANGE, only when the selection moved), then CBN_SELENDOK or
// CBN_SELENDCANCEL, then CBN_CLOSEUP.
void CloseList(HWND combo, int item) {
  Combo* c = Combos().Get(combo);
  if (!c || !c->list) return;
  HWND list = c->list;
  // Cleared before DestroyWindow, as destroying the list can send it WM_CAPTURECHANGED, which
  // calls CloseList again; that inner call then sees no open list and returns without a second
  // round of notifications.
  c->list = nullptr;
  c->tracking = false;
  c->thumbGrab = -1;
  c->hot = -1;
  // Both answers are taken now, since the record may be gone once the parent has been notified.
  // Choosing the item already selected is chosen but not changed: the parent gets CBN_SELENDOK
  // without CBN_SELCHANGE.
  bool changed = item >= 0 && item < (int)c->items.size() && item != c->sel;
  bool chosen = item >= 0 && item < (int)c->items.size();
  if (changed) c->sel = item;
  DestroyWindow(list);
  InvalidateRect(combo, nullptr, FALSE);
  if (changed) NotifyParent(combo, CBN_SELCHANGE);
  // The handler of the notification before may have destroyed the combo box, so it is checked
  // ahead of each further one.
  if (IsWindow(combo)) NotifyParent(combo, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (IsWindow(combo)) NotifyParent(combo, CBN_CLOSEUP);
}

// Opens the list below the box, or above it when there is no room, and gives it the capture. The
// focus stays with the combo box, so keys still go to ComboProc, which moves the mark in the list.
void OpenList(HWND combo) {
  Combo* c = Combos().Get(combo);
  if (!c || c->list) return;
  // Sent before anything is measured, so a parent can fill the list in its handler.
  NotifyParent(combo, CBN_DROPDOWN);
  // The handler may also have destroyed or disabled the combo box or opened the list itself, so
  // the record is looked up and the conditions tested again.
  if (!(c = Combos().Get(combo)) || c->list || !IsWindowEnabled(combo)) return;
  RECT box;
  GetWindowRect(combo, &box);
  int itemH = ComboItemHeight(FontOr(c->font));
  int closed = box.bottom - box.top;
  int count = std::max<int>(1, (int)c->items.size());
  // As many rows as there are items, limited by the room left under the closed box and never fewer
  // than one. With room 100, a closed height of 20 and items of 16, (100 - 20 - 2) / 16 = 4 rows
  // fit; ten items then give a list 66 high that scrolls.
  int rows = std::max(1, std::min(count, (c->room - closed - 2 * kListBorder) / itemH));
  int height = rows * itemH + 2 * kListBorder;
  int screenH = GetSystemMetrics(SM_CYSCREEN);
  int y = box.bottom;
  // Too low for the screen: the list goes above the box, but not past the top edge of the screen.
  if (y + height > screenH) y = std::max(0, (int)box.top - height);
  HWND list = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kListClass, u"", WS_POPUP, box.left, y,
                              box.right - box.left, height, combo, nullptr, nullptr, nullptr);
  if (!list) return;
  // The link is made after creation, so ListProc finds no combo box for messages sent while the
  // window is being created and leaves them without effect or to the default.
  if (ListWnd* lw = Lists().Get(list)) lw->combo = combo;
  c->list = list;
  // Scrolling starts from the top each time, then moves just far enough to show the selected item.
  c->top = 0;
  c->hot = -1;
  c->tracking = false;
  c->thumbGrab = -1;
  ShowItem(list, *c, c->sel);
  // Shown without being activated, so that the combo box keeps the focus.
  ShowWindow(list, SW_SHOWNA);
  SetCapture(list);
  InvalidateRect(combo, nullptr, FALSE);
}

HWND ListComboOf(HWND list) {
  ListWnd* lw = Lists().Get(list);
  return lw ? lw->combo : nullptr;
}

// Pen input on the open list (it holds the capture, so input anywhere comes here).
void ListPen(HWND list, Combo& c, UINT m, int x, int y) {
  ListLayout lay = LayoutList(list, c);
  RECT rc = ClientOf(list);
  int count = (int)c.items.size();
  // The item at a height in the list, or -1 in the blank space below the last one. Callers have
  // checked that the point lies within lay.items.
  auto itemAt = [&](int py) {
    int i = c.top + (py - lay.items.top) / lay.itemH;
    return i < count ? i : -1;
  };
  if (m == WM_LBUTTONDOWN) {
    // A press outside, even on the closed box itself, closes the list without a choice. It is used
    // up here and not passed on to the window under the pen.
    if (!Inside(rc, x, y)) {
      CloseList(ListComboOf(list), -1);
      return;
    }
    // Presses on the scroll bar leave tracking off, so their release chooses nothing. The arrows
    // move by one item, the track above or below the thumb by a page of rows, and the thumb starts
    // a drag.
    if (lay.scroll && x >= lay.track.left) {
      if (Inside(lay.up, x, y)) SetTop(list, c, c.top - 1);
      else if (Inside(lay.down, x, y)) SetTop(list, c, c.top + 1);
      else if (Inside(lay.thumb, x, y)) c.thumbGrab = y - lay.thumb.top;
      else if (y < lay.thumb.top) SetTop(list, c, c.top - lay.rows);
      else if (y >= lay.thumb.bottom) SetTop(list, c, c.top + lay.rows);
      return;
    }
    if (Inside(lay.items, x, y)) {
      c.tracking = true;
      c.hot = itemAt(y);
      InvalidateRect(list, nullptr, FALSE);
    }
    return;
  }
  if (m == WM_MOUSEMOVE) {
    if (c.thumbGrab >= 0) {
      int trackH = lay.track.bottom - lay.track.top;
      int thumbH = lay.thumb.bottom - lay.thumb.top;
      int span = MaxTop(c, lay);
      // Without room to travel there is nothing to compute, and the division below would be by
      // zero.
      if (trackH > thumbH && span > 0) {
        // Keeps the point that was grabbed under the pen: this is where the top of the thumb would
        // be, counted from the start of the track.
        int pos = y - c.thumbGrab - lay.track.top;
        // The reverse of the thumb formula in LayoutList, rounded to the nearest item by adding
        // half the divisor. With 75 pixels of travel for 15 steps, pos = 12 gives (180 + 37) / 75
        // = 2 and pos = 13 gives (195 + 37) / 75 = 3. SetTop clamps positions beyond the ends.
        SetTop(list, c, (pos * span + (trackH - thumbH) / 2) / (trackH - thumbH));
      }
    } else if (c.tracking && Inside(lay.items, x, y)) {
      int hot = itemAt(y);
      if (hot != c.hot) {
        c.hot = hot;
        InvalidateRect(list, nullptr, FALSE);
      }
    }
    return;
  }
  if (m == WM_LBUTTONUP) {
    if (c.thumbGrab >= 0) {
      c.thumbGrab = -1;
      return;
    }
    if (!c.tracking) return;  // the up of the tap that opened the list
    c.tracking = false;
    // Lifting the pen off the items chooses nothing and leaves the list open for another try.
    int item = Inside(lay.items, x, y) ? itemAt(y) : -1;
    if (item >= 0) {
      HWND combo = ListComboOf(list);
      CloseList(combo, item);
    }
  }
}

// Keeps almost no state of its own: painting and pen input work on the combo box's record, found
// through ListWnd. That record can be missing, so c is tested before each use.
LRESULT CALLBACK ListProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) {
    Lists().Make(h);
    return 0;
  }
  ListWnd* lw = Lists().Get(h);
  Combo* c = lw ? Combos().Get(lw->combo) : nullptr;
  switch (m) {
    case WM_DESTROY:
      // Matters when the list is destroyed by other means than CloseList, which has already
      // cleared the field; the combo box must not keep the handle of a dead window.
      if (c && c->list == h) c->list = nullptr;
      Lists().Drop(h);
      return 0;
    case WM_PAINT:
      if (c) {
        PaintList(h, *c);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      if (c) ListPen(h, *c, m, GET_X_LPARAM(l), GET_Y_LPARAM(l));
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the pen: the list closes without a choice.
      if (c && (HWND)l != h) CloseList(lw->combo, -1);
      return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

void PaintCombo(HWND h, Combo& c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (!dc) return;
  RECT rc = ClientOf(h);
  bool enabled = IsWindowEnabled(h) != FALSE;
  DrawEdge3d(dc, rc, true);
  RECT field = rc;
  InflateRect(&field, -2, -2);
  // The arrow button is square, but takes no more than half the width of a narrow box.
  int arrowW = std::min<int>(field.bottom - field.top, (field.right - field.left) / 2);
  RECT button = {field.right - arrowW, field.top, field.right, field.bottom};
  field.right = button.left;
  FillColor(dc, field, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  // With the focus, the chosen item stands out in the highlight colours.
  bool focused = enabled && GetFocus() == h;
  if (focused) {
    RECT mark = field;
    InflateRect(&mark, -1, -1);
    FillColor(dc, mark, GetSysColor(COLOR_HIGHLIGHT));
  }
  if (c.sel >= 0 && c.sel < (int)c.items.size()) {
    RECT tr = field;
    tr.left += 2;
    DrawLabel(dc, c.font, c.items[(size_t)c.sel].c_str(), tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
              GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  }
  FillColor(dc, button, GetSysColor(COLOR_BTNFACE));
  // The arrow button looks pushed in for as long as the list is open.
  DrawEdge3d(dc, button, c.list != nullptr);
  DrawArrow(dc, button, false, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  EndPaint(h, &ps);
}

// Resizes the box to one line of its font; the rest of its room is for the list.
void FitCombo(HWND h, Combo& c) {
  RECT r;
  GetWindowRect(h, &r);
  // GetWindowRect gives screen coordinates, while SetWindowPos places a child in its parent's
  // client area; without the conversion the box would move on each resize.
  POINT p = {r.left, r.top};
  if (HWND parent = GetParent(h)) ScreenToClient(parent, &p);
  // The 6 pixels match PaintCombo, which insets the highlight by 2 for the edge and 1 more on each
  // side, so the highlight is one item high.
  int height = ComboItemHeight(FontOr(c.font)) + 6;
  SetWindowPos(h, nullptr, p.x, p.y, r.right - r.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Searches without case, for the whole text or for a beginning, from the item after the given one
// and round to that item last. With 4 items and after = 2 the order is 3, 0, 1, 2. An index out of
// range starts at item 0. An empty list never enters the loop, so the remainder by n is not taken
// with 0.
int FindItem(const Combo& c, int after, LPCWSTR text, bool exact) {
  if (!text) return CB_ERR;
  std::u16string want = text;
  int n = (int)c.items.size();
  int start = (after < 0 || after >= n) ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const std::u16string& s = c.items[(size_t)i];
    bool match = exact ? (s.size() == want.size() && _wcsnicmp(s.c_str(), want.c_str(), want.size()) == 0)
                       : (s.size() >= want.size() && _wcsnicmp(s.c_str(), want.c_str(), want.size()) == 0);
    if (match) return i;
  }
  return CB_ERR;
}

// Sets the selection and repaints, but tells the parent nothing. Selections made by message stay
// silent this way; the key handling sends CBN_SELCHANGE itself.
void Select(HWND h, Combo& c, int item) {
  if (item == c.sel) return;
  c.sel = item;
  InvalidateRect(h, nullptr, FALSE);
  if (c.list) {
    ShowItem(c.list, c, item);
    InvalidateRect(c.list, nullptr, FALSE);
  }
}

// Handles the closed box and the CB_ messages, while pen input on the open list goes to ListProc.
// OpenList and CloseList notify the parent, which may destroy this window, so c must be looked up
// again if it is needed after them. count is taken before the switch and is not updated by a case
// that changes the items.
LRESULT CALLBACK ComboProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) {
    Combo* c = Combos().Make(h);
    const CREATESTRUCTW* cs = (const CREATESTRUCTW*)l;
    // The height asked for at creation covers the closed box and its list. It is saved before
    // FitCombo shrinks the window to the box alone.
    c->room = cs ? cs->cy : 0;
    FitCombo(h, *c);
    return 0;
  }
  Combo* c = Combos().Get(h);
  if (!c) return DefWindowProcW(h, m, w, l);
  int count = (int)c->items.size();
  switch (m) {
    case WM_DESTROY:
      // The list goes first, while the record still exists: its WM_DESTROY reaches back into it to
      // clear c->list.
      if (c->list) DestroyWindow(c->list);
      Combos().Drop(h);
      return 0;
    case WM_PAINT:
      PaintCombo(h, *c);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_SETFONT:
      c->font = (HFONT)w;
      FitCombo(h, *c);
      if (l) InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return (LRESULT)c->font;
    case WM_ENABLE:
      if (!w && c->list) CloseList(h, -1);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(h);
      // Looked up anew because SetFocus sends messages to this and other windows, whose handlers
      // may have destroyed the combo box.
      if (Combos().Get(h) && !Combos().Get(h)->list) OpenList(h);
      return 0;
    case WM_KEYDOWN: {
      if (c->list) {
        // Takes the marked item, or the current selection if nothing is marked; with neither, the
        // -1 closes the list as a cancel.
        if (w == VK_RETURN) CloseList(h, c->hot >= 0 ? c->hot : c->sel);
        else if (w == VK_ESCAPE) CloseList(h, -1);
        else if (w == VK_UP || w == VK_DOWN) {
          // Arrow keys in the open list move only the mark. The selection stays as it was until
          // Return, so Escape has nothing to restore.
          int from = c->hot >= 0 ? c->hot : c->sel;
          int to = std::max(0, std::min(count - 1, from + (w == VK_DOWN ? 1 : -1)));
          c->hot = to;
          ShowItem(c->list, *c, to);
          InvalidateRect(c->list, nullptr, FALSE);
        }
        return 0;
      }
      // With the list closed the keys change the selection at once. From no selection (-1), both
      // Up and Down lead to item 0.
      int to = c->sel;
      if (w == VK_UP) to = std::max(0, c->sel - 1);
      else if (w == VK_DOWN) to = std::min(count - 1, c->sel + 1);
      else if (w == VK_HOME) to = 0;
      else if (w == VK_END) to = count - 1;
      else if (w == VK_F1 + 3) {  // F4 opens the list
        OpenList(h);
        return 0;
      }
      // An empty list can yield -1 or 0 here, and neither is an item; a key that leaves the
      // selection in place, such as Down on the last item, sends no notification.
      if (count > 0 && to != c->sel && to >= 0) {
        Select(h, *c, to);
        NotifyParent(h, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      if (!l) return CB_ERR;
      std::u16string text = (LPCWSTR)l;
      int at;
      if (m == CB_INSERTSTRING) {
        // An index of -1 appends, and count itself is also a valid place. The text goes exactly
        // there, even in a box with CBS_SORT.
        at = (int)(INT_PTR)w;
        if (at == -1) at = count;
        if (at < 0 || at > count) return CB_ERR;
      } else if (GetWindowLongW(h, GWL_STYLE) & CBS_SORT) {
        // Before the first item that sorts after the new one, without case.
        at = (int)(std::upper_bound(c->items.begin(), c->items.end(), text,
                                    [](const std::u16string& a, const std::u16string& b) {
                                      return _wcsicmp(a.c_str(), b.c_str()) < 0;
                                    }) -
                   c->items.begin());
      } else {
        at = count;
      }
      c->items.insert(c->items.begin() + at, text);
      // The new item's data starts at 0, at the same index as its text to keep both vectors in
      // step.
      c->data.insert(c->data.begin() + at, 0);
      // Keeps the same item selected when one is inserted at or before it: with sel = 2, an
      // insertion at 1 makes it 3. No selection (-1) is below any index and stays.
      if (c->sel >= at) c->sel++;
      InvalidateRect(h, nullptr, FALSE);
      if (c->list) InvalidateRect(c->list, nullptr, FALSE);
      return at;
    }
    case CB_DELETESTRING: {
      int at = (int)(INT_PTR)w;
      if (at < 0 || at >= count) return CB_ERR;
      c->items.erase(c->items.begin() + at);
      c->data.erase(c->data.begin() + at);
      // Deleting the selected item leaves none selected; deleting an earlier one moves the index
      // down, so sel = 5 becomes 4 when item 2 goes.
      if (c->sel == at) c->sel = -1;
      else if (c->sel > at) c->sel--;
      if (c->list) CloseList(h, -1);
      InvalidateRect(h, nullptr, FALSE);
      // The number of items left, as count was taken before the deletion.
      return (LRESULT)(count - 1);
    }
    case CB_RESETCONTENT:
      if (c->list) CloseList(h, -1);
      // Closing the list notified the parent, which may have destroyed the combo box, so the
      // record is fetched again.
      if ((c = Combos().Get(h))) {
        c->items.clear();
        c->data.clear();
        c->sel = -1;
        InvalidateRect(h, nullptr, FALSE);
      }
      return CB_OKAY;
    case CB_GETCOUNT:
      return count;
    case CB_GETCURSEL:
      return c->sel;
    case CB_SETCURSEL: {
      int at = (int)(INT_PTR)w;
      // Passing -1 is the way to clear the selection; like any index out of range it does so and
      // still returns CB_ERR.
      if (at < 0 || at >= count) {
        Select(h, *c, -1);
        return CB_ERR;
      }
      Select(h, *c, at);
      return at;
    }
    case CB_GETLBTEXT: {
      int at = (int)(INT_PTR)w;
      // No buffer size comes with this message: the caller must provide room for the length from
      // CB_GETLBTEXTLEN plus one for the terminator.
      if (at < 0 || at >= count || !l) return CB_ERR;
      const std::u16string& s = c->items[(size_t)at];
      std::copy(s.begin(), s.end(), (WCHAR*)l);
      ((WCHAR*)l)[s.size()] = 0;
      return (LRESULT)s.size();
    }
    case CB_GETLBTEXTLEN: {
      int at = (int)(INT_PTR)w;
      return at < 0 || at >= count ? CB_ERR : (LRESULT)c->items[(size_t)at].size();
    }
    case CB_GETITEMDATA: {
      int at = (int)(INT_PTR)w;
      return at < 0 || at >= count ? CB_ERR : c->data[(size_t)at];
    }
    case CB_SETITEMDATA: {
      int at = (int)(INT_PTR)w;
      if (at < 0 || at >= count) return CB_ERR;
      c->data[(size_t)at] = l;
      return CB_OKAY;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return FindItem(*c, (int)(INT_PTR)w, (LPCWSTR)l, m == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      // Finds the first item that begins with the text; when there is none the selection stays as
      // it was.
      int at = FindItem(*c, (int)(INT_PTR)w, (LPCWSTR)l, false);
      if (at != CB_ERR) Select(h, *c, at);
      return at;
    }
    case CB_SHOWDROPDOWN:
      if (w && !c->list) OpenList(h);
      else if (!w && c->list) CloseList(h, -1);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c->list != nullptr;
    case CB_GETITEMHEIGHT:
      return ComboItemHeight(FontOr(c->font));
    case CB_GETTOPINDEX:
      return c->top;
    case CB_SETTOPINDEX:
      if ((int)(INT_PTR)w < 0 || (int)(INT_PTR)w >= count) return CB_ERR;
      c->top = (int)(INT_PTR)w;
      if (c->list) SetTop(c->list, *c, c->top);
      return CB_OKAY;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!l) return FALSE;
      RECT r;
      GetWindowRect(h, &r);
      // The top and width are those of the closed box, with the height asked for at creation,
      // whether or not the list is open or fills that room.
      r.bottom = r.top + c->room;
      *(RECT*)l = r;
      return TRUE;
    }
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      // The text of a drop-down list is its selected item.
      std::u16string s = c->sel >= 0 && c->sel < count ? c->items[(size_t)c->sel] : u"";
      if (m == WM_GETTEXTLENGTH) return (LRESULT)s.size();
      if (m == WM_SETTEXT) {
        // Setting the text means selecting the item with exactly this text, apart from case.
        // Without such an item nothing changes and CB_ERR is returned.
        int at = l ? FindItem(*c, -1, (LPCWSTR)l, true) : CB_ERR;
        if (at == CB_ERR) return CB_ERR;
        Select(h, *c, at);
        return TRUE;
      }
      LPWSTR out = (LPWSTR)l;
      if (!out || w == 0) return 0;
      // w counts the terminator: with w = 5, "Monday" is copied as "Mond" and 4 is returned.
      size_t n = std::min(s.size(), (size_t)w - 1);
      std::copy(s.begin(), s.begin() + (ptrdiff_t)n, out);
      out[n] = 0;
      return (LRESULT)n;
    }
  }
  return DefWindowProcW(h, m, w, l);
}

}  // namespace

void FillColor(HDC dc, const RECT& rc, COLORREF color) {
  // Empty or inverted rectangles, which small controls can produce after their insets, are dropped
  // before a brush is made.
  if (rc.left >= rc.right || rc.top >= rc.bottom) return;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

// Draws two rings, each one pixel wide, with light from the upper left; sunken swaps the light and
// dark sides. Callers leave at least 2 pixels on each side for it.
void DrawEdge3d(HDC dc, const RECT& rc, bool sunken) {
  COLORREF outerLT = GetSysColor(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
  COLORREF outerRB = GetSysColor(sunken ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
  COLORREF innerLT = GetSysColor(sunken ? COLOR_3DDKSHADOW : COLOR_3DLIGHT);
  COLORREF innerRB = GetSysColor(sunken ? COLOR_3DLIGHT : COLOR_BTNSHADOW);
  RECT r = rc;
  for (int ring = 0; ring < 2 && r.right - r.left > 1 && r.bottom - r.top > 1; ++ring) {
    COLORREF lt = ring ? innerLT : outerLT, rb = ring ? innerRB : outerRB;
    // The top and left strips stop one pixel short, so the top right and bottom left corners
    // belong to the dark side of a raised edge.
    FillColor(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, lt);
    FillColor(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, lt);
    FillColor(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, rb);
    FillColor(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, rb);
    InflateRect(&r, -1, -1);
  }
}

// Puts the old font back, so the caller may delete its own without it still being selected in dc;
// the text colour and background mode stay changed.
void DrawLabel(HDC dc, HFONT font, LPCWSTR text, RECT rc, UINT format, COLORREF color) {
  if (!text || !text[0]) return;
  HGDIOBJ old = SelectObject(dc, FontOr(font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  DrawTextW(dc, text, -1, &rc, format);
  SelectObject(dc, old);
}

void NotifyParent(HWND ctl, int code) {
  HWND parent = GetParent(ctl);
  // SendMessageW returns after the parent has handled the message. By then the control, its record
  // or its items may have changed or gone, so callers must not rely on what they looked up before.
  // Without a parent nothing is sent.
  if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(ctl), code), (LPARAM)ctl);
}

// Measures in a temporary memory DC, so it works without a window or a paint in progress. The
// result is the font's height plus 2, so 18 for a height of 16, and at least 8 even if no metrics
// were obtained; LayoutList and OpenList divide by it.
int ComboItemHeight(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  return std::max<int>(8, tm.tmHeight + 2);
}

// May be called repeatedly and from several threads; the classes are registered once.
// RegisterClassW copies the structure and the name, so the local wc may go out of scope. The
// list's class is registered along with the others, as OpenList creates its window by that name.
void RegisterControlClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct {
      LPCWSTR name;
      WNDPROC proc;
    } classes[] = {{u"BUTTON", ButtonProc}, {u"STATIC", StaticProc}, {u"COMBOBOX", ComboProc}, {kListClass, ListProc}};
    for (auto& k : classes) {
      WNDCLASSW wc = {};
      wc.lpfnWndProc = k.proc;
      wc.lpszClassName = k.name;
      RegisterClassW(&wc);
    }
  });
}

}  // namespace user

using namespace user;

// A fixed palette, not the user's settings. An index without a case is black, which covers
// COLOR_WINDOWFRAME, COLOR_BTNTEXT and the dark shadow of DrawEdge3d as well as unknown numbers; a
// new light colour needs a case of its own.
DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR:
    case COLOR_3DLIGHT: return RGB(224, 224, 224);
    case COLOR_ACTIVECAPTION:
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    case COLOR_WINDOW:
    case COLOR_CAPTIONTEXT:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_BTNFACE:
    case COLOR_STATIC: return RGB(192, 192, 192);
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    default: return RGB(0, 0, 0);  // frames and texts
  }
}
