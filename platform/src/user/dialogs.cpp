// The dialog manager: dialog templates read field by field, dialog units mapped to
// pixels from the dialog font, the dialog window with its caption and frame, the
// dialog procedure's return rules, modal loops and the keys of dialogs.
#include <wcesim/unit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "user/dialogs_internal.h"

namespace user {

namespace {

// Turns a template into a DialogSpec, and that into a hidden window, its controls and a Dialog
// record kept in a map by window handle. CreateFromSpec serves modeless and modal dialogs alike;
// RunModal adds the disabled owner and the message loop. Messages reach DialogWndProc, which asks
// the program's procedure first and leaves what it declines to DefDlgProcW. EndDialog only marks
// the record and hides the window: RunModal sees the mark, takes the result and destroys the
// dialog. The record dies in WM_DESTROY, so code that has run program callbacks looks it up again
// before relying on it.
const WCHAR kDialogClass[] = u"Dialog";
constexpr int kDialogExtra = 3 * sizeof(LONG_PTR);  // DWL_MSGRESULT and two more, as on the device

// ---- templates -----------------------------------------------------------

struct ItemSpec {
  DWORD style = 0, exStyle = 0;
  // In dialog units, measured from inside the dialog's frame and caption.
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::u16string cls;
  std::u16string text;
};

struct DialogSpec {
  DWORD style = 0, exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::u16string title;
  bool hasFont = false;
  int pointSize = 8;
  // Weight and italic are stored by extended templates alone; a plain one keeps these defaults.
  int weight = FW_NORMAL;
  bool italic = false;
  std::u16string face;
  std::vector<ItemSpec> items;
};

// Reads the little-endian fields of a template. A template handed over in memory
// carries no size: the reader then trusts the caller as the device does; resources
// give their size.
class Reader {
 public:
  Reader(const BYTE* p, size_t size) : p_(p), size_(size) {}
  bool ok() const { return ok_; }
  // Put together from single bytes, so the position may be odd: 0x34 0x12 gives 0x1234. Past the
  // end it yields 0 and the position stays.
  WORD U16() {
    if (!Need(2)) return 0;
    WORD v = (WORD)(p_[pos_] | (p_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  DWORD U32() {
    // The low word needs its own statement: the operands of | may be evaluated in either order,
    // and each call moves the position.
    DWORD lo = U16();
    return lo | ((DWORD)U16() << 16);
  }
  short S16() { return (short)U16(); }
  // The closing zero is consumed but not stored. Data that ends first also ends the loop, so a cut
  // text is told from a whole one only by ok().
  std::u16string Text() {
    std::u16string s;
    for (WORD c = U16(); ok_ && c; c = U16()) s += (char16_t)c;
    return s;
  }
  // A field that is empty (0x0000), an ordinal (0xFFFF, n) or a text.
  void TextOrOrdinal(std::u16string& text, WORD& ordinal) {
    text.clear();
    ordinal = 0;
    if (!Need(2)) return;
    // Looks at the word without moving on: if it is neither marker, it is the text's first
    // character and Text() must still read it.
    WORD first = (WORD)(p_[pos_] | (p_[pos_ + 1] << 8));
    if (first == 0) {
      pos_ += 2;
    } else if (first == 0xFFFF) {
      pos_ += 2;
      ordinal = U16();
    } else {
      text = Text();
    }
  }
  // Rounds the offset from the template's start, not the address: 18 becomes 20, and 20 stays. The
  // next read checks the bounds.
  void Align4() { pos_ = (pos_ + 3) & ~(size_t)3; }
  void Skip(size_t n) {
    if (Need(n)) pos_ += n;
  }

 private:
  // A failure sticks, so a parser can make many reads in a row and test ok() once. The last
  // comparison catches a sum that wraps around.
  bool Need(size_t n) {
    if (!ok_ || pos_ + n > size_ || pos_ + n < pos_) ok_ = false;
    return ok_;
  }
  const BYTE* p_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// An unknown ordinal gives an empty name.
std::u16string ClassOfOrdinal(WORD ordinal) {
  switch (ordinal) {
    case DLGC_CLASS_BUTTON: return u"BUTTON";
    case DLGC_CLASS_EDIT: return u"EDIT";
    case DLGC_CLASS_STATIC: return u"STATIC";
    case DLGC_CLASS_LISTBOX: return u"LISTBOX";
    case DLGC_CLASS_SCROLLBAR: return u"SCROLLBAR";
    case DLGC_CLASS_COMBOBOX: return u"COMBOBOX";
  }
  return u"";
}

bool ParseTemplate(const BYTE* p, size_t size, DialogSpec& d) {
  Reader r(p, size);
  bool ex = false;
  DWORD first = r.U32();
  // An extended template reads here as 0xFFFF0001. Any other value is already the style of a plain
  // template, whose two style fields come in the opposite order.
  if ((first & 0xFFFF) == 1 && (first >> 16) == 0xFFFF) {
    ex = true;  // version 1, signature 0xFFFF, then the help id
    r.U32();
    d.exStyle = r.U32();
    d.style = r.U32();
  } else {
    d.style = first;
    d.exStyle = r.U32();
  }
  int count = r.U16();
  // The comma operator fixes the order of the reads; as arguments of one call they could be read
  // in any order.
  d.x = r.S16(), d.y = r.S16(), d.cx = r.S16(), d.cy = r.S16();
  std::u16string menu, cls;
  WORD ord;
  // Menu and class are read to get past them, as their lengths vary; the window is made with
  // kDialogClass whatever they say.
  r.TextOrOrdinal(menu, ord);
  r.TextOrOrdinal(cls, ord);
  d.title = r.Text();
  if (d.style & DS_SETFONT) {
    d.hasFont = true;
    d.pointSize = r.U16();
    if (ex) {
      d.weight = r.U16();
      // One word holds both bytes; the first in memory, italic, is the low one.
      d.italic = (r.U16() & 0xFF) != 0;  // italic and character set
    }
    d.face = r.Text();
  }
  // The count comes from the data, so a short template must stop the loop by ok() and not by the
  // count.
  for (int i = 0; i < count && r.ok(); ++i) {
    r.Align4();
    ItemSpec it;
    if (ex) {
      r.U32();  // help id
      it.exStyle = r.U32();
      it.style = r.U32();
    } else {
      it.style = r.U32();
      it.exStyle = r.U32();
    }
    it.x = r.S16(), it.y = r.S16(), it.cx = r.S16(), it.cy = r.S16();
    // A plain template's id is not sign-extended: 0xFFFF becomes 65535, while an extended one can
    // hold 0xFFFFFFFF.
    it.id = ex ? r.U32() : r.U16();
    WORD clsOrd = 0, textOrd = 0;
    r.TextOrOrdinal(it.cls, clsOrd);
    if (clsOrd) it.cls = ClassOfOrdinal(clsOrd);
    r.TextOrOrdinal(it.text, textOrd);
    r.Skip(r.U16());  // creation data
    d.items.push_back(std::move(it));
  }
  // On failure d may be partly filled, and the callers drop it.
  return r.ok();
}

// ---- dialog records ------------------------------------------------------

struct Dialog {
  DLGPROC proc = nullptr;
  HFONT font = nullptr;
  // Set only for a font made from the template; the stock font must not be deleted with the
  // dialog.
  bool ownFont = false;
  double unitX = 0, unitY = 0;  // pixels per dialog unit
  int frame = 0, caption = 0;   // the frame's width and the caption's height
  // Set by EndDialog; result means something only once this is true.
  bool ended = false;
  INT_PTR result = 0;
  // 0 when there is no default button.
  int defId = 0;
  // Empty until the last control has been made, then filled before WM_INITDIALOG.
  std::vector<HWND> controls;  // in template order
};

std::mutex& DialogsMu() {
  // Never deleted, so a window procedure that runs while static objects are torn down at exit
  // still finds the mutex; the map below is kept the same way.
  static auto* m = new std::mutex;
  return *m;
}
std::map<HWND, std::unique_ptr<Dialog>>& Dialogs() {
  static auto* m = new std::map<HWND, std::unique_ptr<Dialog>>;
  return *m;
}
// The lock covers the look-up alone. The pointer stays good until WM_DESTROY takes the record out,
// so fetch it anew after any call that could destroy the dialog.
Dialog* DialogOf(HWND h) {
  std::lock_guard<std::mutex> g(DialogsMu());
  auto it = Dialogs().find(h);
  return it == Dialogs().end() ? nullptr : it->second.get();
}

// Halves round away from zero: 7 units of 1.5 pixels are 10.5, hence 11, and -7 units give -11.
int ToPixels(int units, double perUnit) { return (int)std::lround(units * perUnit); }

bool SpecialResult(UINT m) {
  // Messages whose answer is the dialog procedure's own return value.
  return m == WM_INITDIALOG || m == WM_CTLCOLORSTATIC || m == WM_QUERYCENTERWND || m == WM_GETDLGCODE;
}

void PaintDialog(HWND h, Dialog& d) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (!dc) return;
  RECT rc;
  GetClientRect(h, &rc);
  FillColor(dc, rc, GetSysColor(COLOR_BTNFACE));
  // A thick frame is 3 pixels but the edge fills 2; the innermost pixel keeps the face colour.
  if (d.frame >= 2) DrawEdge3d(dc, rc, false);
  else if (d.frame == 1) {
    FillColor(dc, RECT{rc.left, rc.top, rc.right, rc.top + 1}, GetSysColor(COLOR_WINDOWFRAME));
    FillColor(dc, RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom}, GetSysColor(COLOR_WINDOWFRAME));
    FillColor(dc, RECT{rc.left, rc.top, rc.left + 1, rc.bottom}, GetSysColor(COLOR_WINDOWFRAME));
    FillColor(dc, RECT{rc.right - 1, rc.top, rc.right, rc.bottom}, GetSysColor(COLOR_WINDOWFRAME));
  }
  if (d.caption) {
    // Frame and caption lie inside the client area. With a frame of 3, a caption of 22 and a
    // client width of 200 the bar is (3, 3, 197, 25).
    RECT bar = {rc.left + d.frame, rc.top + d.frame, rc.right - d.frame, rc.top + d.frame + d.caption};
    FillColor(dc, bar, GetSysColor(COLOR_ACTIVECAPTION));
    WCHAR title[256];
    GetWindowTextW(h, title, 256);
    bar.left += 4;
    DrawLabel(dc, d.font, title, bar, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
              GetSysColor(COLOR_CAPTIONTEXT));
  }
  EndPaint(h, &ps);
}

LRESULT CALLBACK DialogWndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) {
    // The record made by CreateFromSpec comes with the creation parameters.
    auto* cs = (const CREATESTRUCTW*)l;
    // From here the window owns the record. Messages that come before WM_CREATE find none and go
    // to DefWindowProcW.
    std::unique_ptr<Dialog> d((Dialog*)cs->lpCreateParams);
    std::lock_guard<std::mutex> g(DialogsMu());
    Dialogs()[h] = std::move(d);
    return 0;
  }
  Dialog* d = DialogOf(h);
  if (!d) return DefWindowProcW(h, m, w, l);
  // The program's procedure runs without the mutex, which is not recursive: its calls to EndDialog
  // or MapDialogRect take it again. It also sees WM_DESTROY while the record still exists.
  INT_PTR handled = d->proc ? d->proc(h, m, w, l) : FALSE;
  if (m == WM_DESTROY) {
    // Declared outside the locked block, so the record is freed and the controls are messaged
    // after the mutex is released.
    std::unique_ptr<Dialog> gone;
    {
      std::lock_guard<std::mutex> g(DialogsMu());
      auto it = Dialogs().find(h);
      if (it != Dialogs().end()) {
        gone = std::move(it->second);
        Dialogs().erase(it);
      }
    }
    // The controls go after their dialog: they are told to forget the font first.
    if (gone && gone->ownFont) {
      for (HWND c : gone->controls)
        if (IsWindow(c)) SendMessageW(c, WM_SETFONT, 0, FALSE);
      DeleteObject(gone->font);
    }
    return 0;
  }
  // For most messages a nonzero return just means "handled", and the real answer is what the
  // procedure stored in DWL_MSGRESULT.
  if (handled) return SpecialResult(m) ? handled : GetWindowLongPtrW(h, DWL_MSGRESULT);
  return DefDlgProcW(h, m, w, l);
}

void RegisterDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The controls' classes must exist before CreateFromSpec makes the first item.
    RegisterControlClasses();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DialogWndProc;
    wc.cbWndExtra = kDialogExtra;
    wc.lpszClassName = kDialogClass;
    RegisterClassW(&wc);
  });
}

// The average character width and the height of a font: the base of dialog units.
void BaseUnits(HFONT font, int& cx, int& cy) {
  static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  SIZE size = {};
  GetTextExtentPoint32W(dc, kAlphabet, 52, &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  // Dividing the width of 52 letters by 26 gives twice the average, which is then halved with
  // rounding: 390 pixels give 15, then 8. The lower limit of 1 keeps the units above zero if
  // measuring fails.
  cx = std::max<int>(1, (size.cx / 26 + 1) / 2);
  cy = std::max<int>(1, tm.tmHeight);
}

HWND FirstTabStop(const Dialog& d) {
  for (HWND c : d.controls) {
    LONG style = GetWindowLongW(c, GWL_STYLE);
    // Tests the control's own visible bit, as the dialog itself is still hidden when this is
    // asked.
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return c;
  }
  return nullptr;
}

// Makes the dialog window and its controls and runs WM_INITDIALOG; the dialog is
// shown afterwards when show is set (and it was not ended already).
HWND CreateFromSpec(HINSTANCE instance, const DialogSpec& spec, HWND owner, DLGPROC proc, LPARAM param, bool show) {
  RegisterDialogClass();
  auto rec = std::make_unique<Dialog>();
  rec->proc = proc;
  if (spec.hasFont) {
    LOGFONTW lf = {};
    // Points to pixels at 96 per inch, rounded: 8 points give -804 / 72 = -11. A negative height
    // asks for the character height without internal leading.
    lf.lfHeight = -(spec.pointSize * 96 + 36) / 72;
    lf.lfWeight = spec.weight;
    lf.lfItalic = spec.italic;
    // Leaves the last element of the zeroed array as the terminator.
    size_t n = std::min<size_t>(spec.face.size(), LF_FACESIZE - 1);
    std::copy(spec.face.begin(), spec.face.begin() + (ptrdiff_t)n, lf.lfFaceName);
    rec->font = CreateFontIndirectW(&lf);
    rec->ownFont = rec->font != nullptr;
  }
  // Also the way out when the template's font could not be made; ownFont is then false.
  if (!rec->font) rec->font = (HFONT)GetStockObject(SYSTEM_FONT);
  int baseX, baseY;
  BaseUnits(rec->font, baseX, baseY);

  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME; testing for either alone would give a
  // caption to a merely bordered dialog.
  bool captioned = (spec.style & WS_CAPTION) == WS_CAPTION;
  rec->frame = (captioned || (spec.style & (WS_DLGFRAME | DS_MODALFRAME))) ? 3 : (spec.style & WS_BORDER) ? 1 : 0;
  if (spec.style & WS_CHILD) rec->frame = 0, captioned = false;
  rec->caption = captioned ? baseY + 6 : 0;
  int chromeW = 2 * rec->frame, chromeH = 2 * rec->frame + rec->caption;

  // Units from the font; smaller ones when the dialog would not fit the screen.
  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  rec->unitX = baseX / 4.0;
  rec->unitY = baseY / 8.0;
  if (!(spec.style & WS_CHILD)) {
    double wantW = spec.cx * rec->unitX, wantH = spec.cy * rec->unitY;
    double fit = 1.0;
    // With a screen 240 wide, a frame of 3 and 200 units of 1.75 pixels, 350 + 6 does not fit, so
    // the factor is 234 / 350, about 0.67. Both axes get the smaller factor, which keeps the
    // proportions; the font keeps its size.
    if (wantW > 0 && wantW + chromeW > screenW) fit = std::min(fit, (screenW - chromeW) / wantW);
    if (wantH > 0 && wantH + chromeH > screenH) fit = std::min(fit, (screenH - chromeH) / wantH);
    if (fit < 1.0) {
      // When frame and caption alone exceed the screen the factor would be zero or negative.
      fit = std::max(fit, 0.05);
      rec->unitX *= fit;
      rec->unitY *= fit;
    }
  }
  int width = ToPixels(spec.cx, rec->unitX) + chromeW;
  int height = ToPixels(spec.cy, rec->unitY) + chromeH;
  int x = ToPixels(spec.x, rec->unitX), y = ToPixels(spec.y, rec->unitY);
  if (spec.style & WS_CHILD) {
    // A child dialog lies in its parent's client area.
  } else if (spec.style & DS_CENTER) {
    x = (screenW - width) / 2;
    y = (screenH - height) / 2;
  } else {
    if (owner && !(spec.style & DS_ABSALIGN)) {
      POINT origin = {0, 0};
      ClientToScreen(owner, &origin);
      x += origin.x;
      y += origin.y;
    }
    // The outer max wins: a dialog wider than the screen starts at 0 and runs off the right.
    // Otherwise it is pushed back: x 60 with width 200 on a screen of 240 becomes 40.
    x = std::max(0, std::min(x, screenW - width));
    y = std::max(0, std::min(y, screenH - height));
  }
  // Copied because the record belongs to the window after release() and could vanish with it while
  // the controls are being made.
  int frame = rec->frame, caption = rec->caption;
  double unitX = rec->unitX, unitY = rec->unitY;
  HFONT font = rec->font;
  Dialog* raw = rec.release();  // the window takes it in WM_CREATE
  // WS_VISIBLE is held back so that nothing shows before the controls exist and WM_INITDIALOG has
  // run.
  HWND dlg = CreateWindowExW(spec.exStyle, kDialogClass, spec.title.c_str(), spec.style & ~WS_VISIBLE, x, y, width,
                             height, owner, nullptr, instance, raw);
  if (!dlg) {
    if (!DialogOf(dlg)) {
      if (raw->ownFont) DeleteObject(raw->font);
      delete raw;
    }
    return nullptr;
  }
  std::vector<HWND> controls;
  HWND defButton = nullptr;
  for (const ItemSpec& it : spec.items) {
    // An item is forced to be a child whatever its template says, and is moved past the frame and
    // caption, which take up client area.
    HWND c = CreateWindowExW(it.exStyle, it.cls.c_str(), it.text.c_str(), (it.style | WS_CHILD) & ~WS_POPUP,
                             frame + ToPixels(it.x, unitX), frame + caption + ToPixels(it.y, unitY),
                             ToPixels(it.cx, unitX), ToPixels(it.cy, unitY), dlg, (HMENU)(UINT_PTR)it.id, instance,
                             nullptr);
    if (!c) {
      fprintf(stderr, "%s: dialog \"%s\": control %u of class \"%s\" cannot be made\n",
              wcesim::ProgramName().c_str(), wcesim::ToUtf8(spec.title).c_str(), (unsigned)it.id,
              wcesim::ToUtf8(it.cls).c_str());
      // WM_DESTROY frees the record and its font. The error is set afterwards, so that the
      // clean-up cannot overwrite it.
      DestroyWindow(dlg);
      SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
      return nullptr;
    }
    SendMessageW(c, WM_SETFONT, (WPARAM)font, FALSE);
    if (!defButton && _wcsicmp(it.cls.c_str(), u"BUTTON") == 0 && (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      defButton = c;
    controls.push_back(c);
  }
  // Making controls may have run program code; a dialog destroyed meanwhile has no record.
  Dialog* d = DialogOf(dlg);
  if (!d) return nullptr;
  d->controls = controls;
  d->defId = defButton ? GetDlgCtrlID(defButton) : 0;
  HWND focus = FirstTabStop(*d);
  LRESULT setFocus = SendMessageW(dlg, WM_INITDIALOG, (WPARAM)focus, param);
  if (!IsWindow(dlg)) return nullptr;
  // A nonzero answer to WM_INITDIALOG accepts the proposed focus; zero means the procedure has set
  // its own. It may also have destroyed the dialog or this control, hence the checks.
  if (setFocus && focus && IsWindow(focus)) SetFocus(focus);
  d = DialogOf(dlg);
  if (show && d && !d->ended) ShowWindow(dlg, SW_SHOW);
  return dlg;
}

bool IsInDialog(HWND dlg, HWND h) { return h == dlg || IsChild(dlg, h); }

bool IsClass(HWND h, const char16_t* name) {
  WCHAR cls[32];
  return h && GetClassNameW(h, cls, 32) && _wcsicmp(cls, name) == 0;
}

// A disabled button swallows the click, but a missing one does not: Escape sends IDCANCEL, with a
// null control, even in a dialog without a Cancel button.
void Click(HWND dlg, int id) {
  HWND ctl = GetDlgItem(dlg, id);
  if (ctl && !IsWindowEnabled(ctl)) return;
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)ctl);
}

void MoveFocus(HWND dlg, Dialog& d, bool back) {
  int n = (int)d.controls.size();
  if (!n) return;
  HWND now = GetFocus();
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (d.controls[(size_t)i] == now) at = i;
  for (int k = 1; k <= n; ++k) {
    // Adding 2 * n keeps the sum positive before the remainder. With three controls, forward from
    // index 2 gives (2 + 1 + 6) % 3 = 0. When none has the focus, forward starts at 0 and back at
    // (0 - 1 + 6) % 3 = 2, the last.
    int i = ((at < 0 ? (back ? 0 : -1) : at) + (back ? -k : k) + 2 * n) % n;
    HWND c = d.controls[(size_t)i];
    LONG style = GetWindowLongW(c, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) {
      SetFocus(c);
      return;
    }
  }
  (void)dlg;
}

}  // namespace

}  // namespace user

using namespace user;

LRESULT DefDlgProcW(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  Dialog* d = DialogOf(dlg);
  if (!d) return DefWindowProcW(dlg, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT:
      PaintDialog(dlg, *d);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erasing as done, since PaintDialog fills the whole background.
      return 1;
    case WM_CLOSE:
      // Closing is only a Cancel command; the window stays until the program acts on it.
      SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDCANCEL));
      return 0;
    case WM_GETFONT:
      return (LRESULT)d->font;
    case DM_GETDEFID:
      return d->defId ? MAKELONG(d->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID: {
      HWND old = GetDlgItem(dlg, d->defId);
      HWND now = GetDlgItem(dlg, (int)wParam);
      // The old button is reset before the new one is set, so naming the same button twice leaves
      // it the default.
      if (old && IsClass(old, u"BUTTON")) SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      if (now && IsClass(now, u"BUTTON")) SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      // The two messages above may have run code that destroyed the dialog.
      if ((d = DialogOf(dlg))) d->defId = (int)wParam;
      return TRUE;
    }
  }
  return DefWindowProcW(dlg, msg, wParam, lParam);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  DialogSpec spec;
  if (!tmpl || !ParseTemplate((const BYTE*)tmpl, SIZE_MAX / 2, spec)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The visible bit was stripped at creation, so the template's wish is passed on as show.
  return CreateFromSpec(instance, spec, owner, proc, param, (spec.style & WS_VISIBLE) != 0);
}

namespace user {

INT_PTR RunModal(HINSTANCE instance, const DialogSpec& spec, HWND owner, DLGPROC proc, LPARAM param) {
  // The owner is disabled while the dialog runs; a child window's top-level
  // ancestor stands for it.
  while (owner && (GetWindowLongW(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
  // Remembered so that an owner already disabled, say by an outer modal dialog, is not enabled at
  // the end.
  bool disabledOwner = owner && IsWindowEnabled(owner);
  HWND dlg = CreateFromSpec(instance, spec, owner, proc, param, false);
  // Also reached when the procedure destroyed the dialog during WM_INITDIALOG.
  if (!dlg) return -1;
  if (disabledOwner) EnableWindow(owner, FALSE);
  Dialog* d = DialogOf(dlg);
  // A dialog ended during WM_INITDIALOG is never shown and skips the loop, but its result still
  // counts.
  if (d && !d->ended) {
    ShowWindow(dlg, SW_SHOW);
    UpdateWindow(dlg);
  }
  bool quit = false;
  int quitCode = 0;
  MSG msg;
  // Looked up on each round, because a dispatched message may have destroyed the dialog.
  while ((d = DialogOf(dlg)) && !d->ended) {
    // No window filter: the thread's other windows keep getting their messages.
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      quit = got == 0;
      quitCode = (int)msg.wParam;
      break;
    }
    if (!IsDialogMessageW(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  d = DialogOf(dlg);
  // Read before DestroyWindow frees the record. A dialog that went away without EndDialog counts
  // as cancelled.
  INT_PTR result = d && d->ended ? d->result : IDCANCEL;
  // Enabled before the dialog is destroyed, so that the owner can become active again.
  if (disabledOwner) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  if (disabledOwner && IsWindow(owner)) SetActiveWindow(owner);
  // The loop has consumed WM_QUIT; it is posted again so that the program's outer loop ends too.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

}  // namespace user

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  DialogSpec spec;
  if (!tmpl || !ParseTemplate((const BYTE*)tmpl, SIZE_MAX / 2, spec)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return RunModal(instance, spec, owner, proc, param);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  HRSRC res = FindResourceW(instance, name, RT_DIALOG);
  HGLOBAL data = res ? LoadResource(instance, res) : nullptr;
  const void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes) return -1;  // the look-up's error stays
  DialogSpec spec;
  // The resource's size bounds the reader, so a cut template fails here.
  if (!ParseTemplate((const BYTE*)bytes, SizeofResource(instance, res), spec)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return -1;
  }
  return RunModal(instance, spec, owner, proc, param);
}

BOOL EndDialog(HWND dlg, INT_PTR result) {
  Dialog* d = DialogOf(dlg);
  if (!d) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Nothing is destroyed here, so the dialog procedure that calls this can go on using its window.
  // A modeless dialog is merely hidden.
  d->ended = true;
  d->result = result;
  ShowWindow(dlg, SW_HIDE);
  return TRUE;
}

HWND GetDlgItem(HWND dlg, int id) {
  // Looks at direct children only; of several with the same id the first in sibling order is
  // found.
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == id) return c;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return (int)GetWindowLongPtrW(hwnd, GWL_ID); }

LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dlg, int id, LPWSTR text, int maxCount) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    // Leaves the caller an empty, terminated string when the control is missing.
    if (text && maxCount > 0) text[0] = 0;
    return 0;
  }
  return (UINT)GetWindowTextW(c, text, maxCount);
}

BOOL MapDialogRect(HWND dlg, LPRECT rc) {
  Dialog* d = DialogOf(dlg);
  if (!d || !rc) {
    SetLastError(d ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Uses the dialog's own units, including any shrinking to fit the screen, and adds no frame or
  // caption offset. Each edge is rounded by itself: at 1.75 pixels a unit, 4 to 54 becomes 7 to
  // 95.
  rc->left = ToPixels(rc->left, d->unitX);
  rc->right = ToPixels(rc->right, d->unitX);
  rc->top = ToPixels(rc->top, d->unitY);
  rc->bottom = ToPixels(rc->bottom, d->unitY);
  return TRUE;
}

BOOL IsDialogMessageW(HWND dlg, LPMSG msg) {
  Dialog* d = DialogOf(dlg);
  // FALSE leaves the message to the caller, who must then translate and dispatch it.
  if (!d || !msg || !IsInDialog(dlg, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    HWND focus = GetFocus();
    bool focusHere = focus && IsInDialog(dlg, focus);
    bool openList = focusHere && IsClass(focus, u"COMBOBOX") && SendMessageW(focus, CB_GETDROPPEDSTATE, 0, 0);
    switch (msg->wParam) {
      case VK_RETURN:
        if (openList) break;  // the list takes its own Enter
        // Enter presses the focused push button, not the default one. BS_PUSHBUTTON and
        // BS_DEFPUSHBUTTON are the two lowest types, so check boxes and the like go to the default
        // button.
        if (focusHere && IsClass(focus, u"BUTTON") &&
            (GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
          Click(dlg, GetDlgCtrlID(focus));
        } else {
          // Asked by message, so the program's procedure may answer in place of the record.
          // Without a default button, IDOK is sent.
          LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
          Click(dlg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
        }
        return TRUE;
      case VK_ESCAPE:
        if (openList) break;
        Click(dlg, IDCANCEL);
        return TRUE;
      case VK_TAB:
        if (openList) break;
        MoveFocus(dlg, *d, GetKeyState(VK_SHIFT) < 0);
        return TRUE;
    }
  }
  // Everything else is delivered here, including keys left to an open list. TRUE tells the caller
  // not to dispatch it a second time.
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}
