// The dialog manager and its controls: templates to windows in pixels, the dialog
// procedure's return rules, modal loops driven by the script, Enter and Escape,
// combo box contents and the pen on a drop-down list that scrolls.
#include <gtest/gtest.h>
#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <string>
#include <vector>

#include <windows.h>

#include "dlg_template.h"

namespace {

struct Seen {
  UINT msg;
  WPARAM wParam;
};

struct DlgLog {
  std::vector<Seen> seen;
  INT_PTR initResult = FALSE;
  int endOn = 0;  // EndDialog(id) when this id is clicked (IDCANCEL ends too)
  std::vector<int> commands(WORD code) const {
    std::vector<int> ids;
    for (const Seen& s : seen)
      if (s.msg == WM_COMMAND && HIWORD(s.wParam) == code) ids.push_back(LOWORD(s.wParam));
    return ids;
  }
};
DlgLog* g_log = nullptr;

INT_PTR CALLBACK RecordingProc(HWND dlg, UINT m, WPARAM w, LPARAM) {
  if (m == WM_INITDIALOG || m == WM_COMMAND) g_log->seen.push_back({m, w});
  if (m == WM_INITDIALOG) return g_log->initResult;
  if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED && (LOWORD(w) == g_log->endOn || LOWORD(w) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(w) + 100);
    return TRUE;
  }
  return FALSE;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log = &log_; }
  void TearDown() override { g_log = nullptr; }

  // Handles what is queued now (paints included).
  static void Pump(HWND dlg) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageW(dlg, &msg)) DispatchMessageW(&msg);
  }
  // Plays a script against a modeless dialog until its steps are done.
  static void Play(HWND dlg, const std::string& script) {
    wcesim::ScriptStart(script + "\npost Marker 0x8123 0 0\n");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == 0x8123) break;
      if (!IsDialogMessageW(dlg, &msg)) DispatchMessageW(&msg);
    }
    Pump(dlg);
  }
  static POINT Center(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static std::string Tap(POINT p) { return "tap " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n"; }
  // A screen pixel, to the precision of the 16-bit screen.
  static COLORREF ScreenPixel(int x, int y) {
    HDC dc = GetDC(nullptr);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(nullptr, dc);
    return On16(c);
  }
  static COLORREF On16(COLORREF c) { return c & 0xF8FCF8; }
  // A window of the class "Marker" takes the script's end marker.
  static void MakeMarker() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"Marker";
    RegisterClassW(&wc);
    CreateWindowExW(0, u"Marker", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }

  DlgLog log_;
};

constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

TEST_F(DialogTest, DialogUnitsFollowTheFontAndShrinkToFitTheScreen) {
  struct Case {
    int cx, cy;
    bool shrinks;
  } cases[] = {{250, 110, false}, {900, 700, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cx);
    DlgTemplate t(kPopup, 10, 10, c.cx, c.cy, u"Units");
    t.Item(DLGC_CLASS_BUTTON, BS_PUSHBUTTON, c.cx - 40, 10, 30, 15, 6001, u"Exit");
    HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, RecordingProc, 0);
    ASSERT_NE(dlg, nullptr);
    RECT units = {0, 0, c.cx, c.cy}, win, client;
    ASSERT_TRUE(MapDialogRect(dlg, &units));
    GetWindowRect(dlg, &win);
    // The whole dialog lies on the screen.
    EXPECT_GE(win.left, 0);
    EXPECT_GE(win.top, 0);
    EXPECT_LE(win.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(win.bottom, GetSystemMetrics(SM_CYSCREEN));
    if (!c.shrinks) {
      // 8-point text: units of a few pixels, the dialog at its own place.
      RECT origin = {10, 10, 0, 0};
      MapDialogRect(dlg, &origin);
      EXPECT_EQ(win.left, origin.left);
      EXPECT_EQ(win.top, origin.top);
      EXPECT_GT(units.right, 250);
      EXPECT_LT(units.right, 480 - 10);
    }
    // The client area in units, plus the frame and the caption.
    GetClientRect(dlg, &client);
    EXPECT_GT(client.right - client.left, units.right);
    EXPECT_GT(client.bottom, units.bottom);
    // The button is where its units say, inside the dialog's frame.
    HWND exit = GetDlgItem(dlg, 6001);
    ASSERT_NE(exit, nullptr);
    RECT b, want = {0, 0, 30, 15};  // sizes map on their own, as positions do
    MapDialogRect(dlg, &want);
    GetWindowRect(exit, &b);
    EXPECT_EQ(b.right - b.left, want.right - want.left);
    EXPECT_EQ(b.bottom - b.top, want.bottom - want.top);
    EXPECT_LE(b.right, win.right);
    EXPECT_EQ(GetDlgCtrlID(exit), 6001);
    EXPECT_EQ(GetDlgItem(dlg, 4242), nullptr);
    DestroyWindow(dlg);
  }
}

TEST_F(DialogTest, MalformedOrUnknownTemplatesMakeNoDialog) {
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, nullptr, RecordingProc, 0), -1);
  DlgTemplate t(kPopup, 0, 0, 100, 50, u"Bad");
  t.Item(0x0099, 0, 0, 0, 10, 10, 1);  // no such control class
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, RecordingProc, 0), -1);
  EXPECT_TRUE(log_.seen.empty());  // the procedure never ran
}

// WM_INITDIALOG returning TRUE gives the focus to the first tab stop; a focused push
// button takes Enter, else the default button does; Escape is IDCANCEL.
TEST_F(DialogTest, ModalLoopPlaysTheScriptAndEnterClicksTheRightButton) {
  struct Case {
    INT_PTR initResult;
    const char* keys;
    INT_PTR result;
  } cases[] = {
      {TRUE, "key RETURN", 100 + 11},   // focus on the first tab stop, button 11
      {FALSE, "key RETURN", 100 + 12},  // no focus: the default button 12
      {FALSE, "key ESCAPE", 100 + IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    log_ = DlgLog();
    log_.initResult = c.initResult;
    log_.endOn = c.initResult ? 11 : 12;
    DlgTemplate t(kPopup, 5, 5, 120, 60, u"Keys");
    t.Item(DLGC_CLASS_STATIC, SS_LEFT, 5, 5, 50, 10, 10, u"Label");
    t.Item(DLGC_CLASS_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 5, 30, 40, 15, 11, u"One");
    t.Item(DLGC_CLASS_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 60, 30, 40, 15, 12, u"Two");
    wcesim::ScriptStart(std::string("wait 10\n") + c.keys + "\n");
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, RecordingProc, 0x55), c.result);
    ASSERT_FALSE(log_.seen.empty());
    EXPECT_EQ(log_.seen[0].msg, (UINT)WM_INITDIALOG);
  }
}

TEST_F(DialogTest, PenTapClicksOnlyEnabledButtonsAndDisablesTheOwner) {
  MakeMarker();
  HWND owner = FindWindowW(u"Marker", nullptr);
  log_.endOn = 21;
  DlgTemplate t(kPopup, 5, 5, 120, 60, u"Pen");
  t.Item(DLGC_CLASS_BUTTON, BS_PUSHBUTTON | WS_DISABLED, 5, 30, 40, 15, 20, u"Off");
  t.Item(DLGC_CLASS_BUTTON, BS_PUSHBUTTON, 60, 30, 40, 15, 21, u"On");
  struct Probe {
    static INT_PTR CALLBACK Proc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_INITDIALOG) {
        // The taps go to the buttons' centres, known only once they exist.
        wcesim::ScriptStart("wait 10\n" + Tap(Center(GetDlgItem(dlg, 20))) + "wait 10\n" +
                            Tap(Center(GetDlgItem(dlg, 21))));
      }
      if (m == WM_COMMAND) g_log->seen.push_back({0x7777, (WPARAM)IsWindowEnabled(GetWindow(dlg, GW_OWNER))});
      return RecordingProc(dlg, m, w, l);
    }
  };
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), owner, Probe::Proc, 0), 121);
  EXPECT_EQ(log_.commands(BN_CLICKED), std::vector<int>{21});
  for (const Seen& s : log_.seen)
    if (s.msg == 0x7777) {
      EXPECT_FALSE(s.wParam);  // the owner is disabled while the dialog runs
    }
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, ComboBoxSortsOnlyWithItsStyleAndSetCurSelIsSilent) {
  DlgTemplate t(kPopup, 0, 0, 150, 80, u"Lists");
  t.Item(DLGC_CLASS_COMBOBOX, CBS_DROPDOWNLIST | CBS_SORT, 5, 5, 60, 50, 31);
  t.Item(DLGC_CLASS_COMBOBOX, CBS_DROPDOWNLIST, 70, 5, 60, 50, 32);
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, RecordingProc, 0);
  ASSERT_NE(dlg, nullptr);
  auto items = [&](int id) {
    std::vector<std::u16string> out;
    int n = (int)SendDlgItemMessageW(dlg, id, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      WCHAR buf[64];
      EXPECT_EQ(SendDlgItemMessageW(dlg, id, CB_GETLBTEXTLEN, i, 0),
                SendDlgItemMessageW(dlg, id, CB_GETLBTEXT, i, (LPARAM)buf));
      out.push_back(buf);
    }
    return out;
  };
  for (int id : {31, 32})
    for (const char16_t* s : {u"b", u"C", u"a"}) SendDlgItemMessageW(dlg, id, CB_ADDSTRING, 0, (LPARAM)s);
  EXPECT_EQ(items(31), (std::vector<std::u16string>{u"a", u"b", u"C"}));
  EXPECT_EQ(items(32), (std::vector<std::u16string>{u"b", u"C", u"a"}));
  // Inserting at the end never sorts, whatever the style.
  SendDlgItemMessageW(dlg, 31, CB_RESETCONTENT, 0, 0);
  for (const char16_t* s : {u"DM1", u"DH1", u"AUX"}) SendDlgItemMessageW(dlg, 31, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)s);
  EXPECT_EQ(items(31), (std::vector<std::u16string>{u"DM1", u"DH1", u"AUX"}));
  EXPECT_EQ(SendDlgItemMessageW(dlg, 31, CB_INSERTSTRING, 9, (LPARAM)u"x"), CB_ERR);

  EXPECT_EQ(SendDlgItemMessageW(dlg, 31, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 31, CB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 31, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 31, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 31, CB_GETCURSEL, 0, 0), CB_ERR);
  WCHAR buf[8] = u"zz";
  EXPECT_EQ(SendDlgItemMessageW(dlg, 31, CB_GETLBTEXT, 3, (LPARAM)buf), CB_ERR);
  EXPECT_TRUE(log_.commands(CBN_SELCHANGE).empty());
  DestroyWindow(dlg);
}

// Twenty items in room for a few: the list scrolls with its arrow, a tapped row is
// chosen (one CBN_SELCHANGE), a tap beside the list closes it with no change.
TEST_F(DialogTest, DropDownListScrollsAndReportsOnlyUserChanges) {
  MakeMarker();
  DlgTemplate t(kPopup, 10, 10, 150, 100, u"Drop");
  t.Item(DLGC_CLASS_COMBOBOX, CBS_DROPDOWNLIST | WS_VSCROLL, 5, 5, 60, 50, 41);
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, RecordingProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  HWND combo = GetDlgItem(dlg, 41);
  for (int i = 0; i < 20; ++i) {
    std::u16string s = u"CH" + wcesim::FromUtf8(std::to_string(i));
    SendMessageW(combo, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)s.c_str());
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  Pump(dlg);
  RECT box;
  GetWindowRect(combo, &box);
  int itemH = (int)SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0);

  Play(dlg, Tap(Center(combo)));
  ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(log_.commands(CBN_DROPDOWN), std::vector<int>{41});
  // The list opened below the box, the selected row marked, the frame black.
  EXPECT_EQ(ScreenPixel(box.left + 50, box.bottom + 1 + itemH / 2), On16(RGB(0, 0, 128)));
  EXPECT_EQ(ScreenPixel(box.left, box.bottom + 1), 0u);
  // Two taps on the down arrow at the bottom right of the list, then the first row.
  RECT drop;
  SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&drop);
  HDC dc = GetDC(nullptr);
  int listBottom = box.bottom;
  while (listBottom < drop.bottom && GetPixel(dc, box.left, listBottom) == RGB(0, 0, 0)) ++listBottom;
  ReleaseDC(nullptr, dc);
  POINT arrow = {box.right - 4, listBottom - 3};
  POINT firstRow = {box.left + 8, box.bottom + 1 + itemH / 2};
  Play(dlg, Tap(arrow) + Tap(arrow) + Tap(firstRow));
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(log_.commands(CBN_SELCHANGE), std::vector<int>{41});
  EXPECT_EQ(log_.commands(CBN_SELENDOK), std::vector<int>{41});
  // The closed box, which has the focus, shows the choice in the highlight colour
  // inside its white field; the dialog is grey.
  EXPECT_EQ(ScreenPixel(box.right - 24, box.top + 4), On16(RGB(0, 0, 128)));
  EXPECT_EQ(ScreenPixel(box.left + 2, box.top + 2), On16(RGB(255, 255, 255)));
  RECT win;
  GetWindowRect(dlg, &win);
  EXPECT_EQ(ScreenPixel(win.right - 6, win.bottom - 6), On16(RGB(192, 192, 192)));
  EXPECT_EQ(ScreenPixel(win.left + 5, win.top + 5), On16(RGB(0, 0, 128)));  // the caption

  // Open again and tap beside it: closed, nothing chosen.
  Play(dlg, Tap(Center(combo)) + Tap(POINT{win.right - 6, win.bottom - 6}));
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(log_.commands(CBN_SELCHANGE).size(), 1u);
  EXPECT_EQ(log_.commands(CBN_SELENDCANCEL), std::vector<int>{41});
  // A disabled box does not open.
  EnableWindow(combo, FALSE);
  Play(dlg, Tap(Center(combo)));
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  DestroyWindow(dlg);
}

// The push button with the focus shows a dotted frame inside its edge, the drop-down
// list box its choice in the highlight colour; each loses it with the focus.
TEST_F(DialogTest, TheFocusedButtonAndComboBoxShowTheFocus) {
  DlgTemplate t(kPopup, 10, 10, 150, 80, u"Focus");
  t.Item(DLGC_CLASS_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 5, 5, 50, 20, 51, u"Go");
  t.Item(DLGC_CLASS_COMBOBOX, CBS_DROPDOWNLIST | WS_TABSTOP, 70, 5, 60, 50, 52);
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, RecordingProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  HWND button = GetDlgItem(dlg, 51), combo = GetDlgItem(dlg, 52);
  SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)u"CH0");
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  RECT b, c;
  GetWindowRect(button, &b);
  GetWindowRect(combo, &c);
  const COLORREF face = On16(RGB(192, 192, 192)), ink = 0, white = On16(RGB(255, 255, 255)),
                 highlight = On16(RGB(0, 0, 128));
  struct Step {
    HWND focus;
    COLORREF frameCorner;  // the button's face 3 pixels in from its corner
    COLORREF field;        // the top left corner inside the combo box's field
  } steps[] = {{button, ink, white}, {combo, face, highlight}, {nullptr, face, white}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.focus == button ? "button" : st.focus == combo ? "combo box" : "none");
    SetFocus(st.focus);
    Pump(dlg);
    EXPECT_EQ(ScreenPixel(b.left + 3, b.top + 3), st.frameCorner);
    EXPECT_EQ(ScreenPixel(b.left + 3, b.top + 5), st.frameCorner);
    EXPECT_EQ(ScreenPixel(b.left + 4, b.top + 3), face) << "the frame is dotted";
    EXPECT_EQ(ScreenPixel(c.left + 3, c.top + 3), st.field);
  }
  DestroyWindow(dlg);
}

}  // namespace
