// The keyboard window: draws the legend picture of the current layout, inverts
// the keys that are down and turns pen taps into keys and characters for the
// panel host. Shift, Ctrl, Alt and Caps Lock are sticky; Shift, Ctrl and Alt let go
// after the next ordinary key.
#include "padkeys.h"

// Runs the keyboard window from creation to destruction and carries each pen tap from hit test to
// host. KeyboardWndProc leads pen messages to OnPenDown, which picks and inverts a key, and to
// OnPenUp, which hands it to PressKey; that sends it, updates the modifiers and repaints. The
// steps share g_Keyboard, the key flags in g_Keys and g_LayoutRussian. nKeysDown has to match the
// number of keys flagged kKeyDown, so PressKey changes both together. Without a window the drawing
// functions return at once.
const WCHAR kKeyboardClass[] = u"A523DFC7-1A7E-4af6-991A-510E75847828 - MicrosoftIMWndClass";

KeyboardState g_Keyboard;

namespace {

const int kShiftedLegendOffset = kKeyboardHeight;
const DWORD kAutoReleasePauseMs = 100;

bool IsLayoutKey(const KeyRecord* key) { return key->x == 27 && key->ch == 0 && key->vk == 0; }

// The legend picture of the layout, and how far down its legends lie.
HDC LegendSource() { return g_Keyboard.hdcLegend[g_LayoutRussian == 1 ? 1 : 0]; }
// Each picture holds the plain legends above the shifted ones. Shift and Caps Lock cancel each
// other: with just one of them on, the key row at y 25 is copied from y 146, with both or neither
// from y 25.
int LegendOffset() { return (!g_Keyboard.bShift != !g_Keyboard.bCaps) ? kShiftedLegendOffset : 0; }

RECT KeyRect(int row, int index) {
  const KeyRecord* k = g_Keys[row];
  return RECT{k[index].x, g_RowEdges[row], k[index + 1].x, g_RowEdges[row + 1]};
}

// The row and index of a key of the table.
void KeyPosition(const KeyRecord* key, int& row, int& index) {
  size_t offset = size_t(key - &g_Keys[0][0]);
  row = int(offset / (kMaxKeysPerRow + 1));
  index = int(offset % (kMaxKeysPerRow + 1));
}

// Every key still down but Caps Lock, released one after the other.
void ReleaseHeldKeys() {
  for (int row = 0; row < kKeyRows; ++row) {
    for (int i = 0; g_Keys[row][i].vk != -1; ++i) {
      KeyRecord* k = &g_Keys[row][i];
      // PressKey calls back into this function while keys are still counted as down. That ends
      // because it clears kKeyDown first, and the outer loop then finds nothing left to release.
      // Caps Lock is skipped here but stays counted in nKeysDown.
      if (!(k->flags & kKeyDown) || k->vk == VK_CAPITAL) continue;
      Sleep(kAutoReleasePauseMs);
      RECT rc = KeyRect(row, i);
      PressKey(FALSE, k, &rc);
    }
  }
}

void OnPenDown(POINT pt) {
  g_Keyboard.bDoubleClick = FALSE;
  g_Keyboard.pPenKey = NULL;
  KeyRecord* key = HitTestKey(pt, &g_Keyboard.rcKey);
  if (!key) return;
  key->flags |= kKeyUnderPen;
  g_Keyboard.pPenKey = key;
  DrawKey(key, &g_Keyboard.rcKey, TRUE);
  SetCapture(g_Keyboard.hwnd);
}

void OnPenUp() {
  if (g_Keyboard.bDoubleClick) {
    // The second tap of a double-click on a sticky key: it stays as the first left
    // it, but the pen is free again.
    g_Keyboard.bDoubleClick = FALSE;
    ReleaseCapture();
    return;
  }
  KeyRecord* key = g_Keyboard.pPenKey;
  g_Keyboard.pPenKey = NULL;
  if (!key) {
    ReleaseCapture();
    return;
  }
  key->flags &= ~kKeyUnderPen;
  RECT rc = g_Keyboard.rcKey;
  if ((key->flags & kKeySticky) && (key->flags & kKeyDown)) {
    // Caps Lock sends a full down and up on each tap: here the down goes out first and PressKey
    // adds the up, while in the other branch PressKey sends the down and the up follows it.
    if (key->vk == VK_CAPITAL && g_Keyboard.pCallback)
      g_Keyboard.pCallback->SendVirtualKey(VK_CAPITAL, KEYEVENTF_SILENT);
    PressKey(FALSE, key, &rc);
  } else {
    PressKey(TRUE, key, &rc);
    if (key->vk == VK_CAPITAL) {
      if (g_Keyboard.pCallback) g_Keyboard.pCallback->SendVirtualKey(VK_CAPITAL, KEYEVENTF_SILENT | KEYEVENTF_KEYUP);
      RedrawKeyboard();
    } else if (IsLayoutKey(key)) {
      RedrawKeyboard();
    }
    // An ordinary key goes up straight away, and that release drops held modifiers. Shift then A:
    // nKeysDown goes 1, 2, back to 1, and ReleaseHeldKeys lets Shift go. A sticky key stays down,
    // so Shift and Ctrl can be combined.
    if (!(key->flags & kKeySticky)) PressKey(FALSE, key, &rc);
  }
  ReleaseCapture();
}

void OnDoubleClick(POINT pt) {
  KeyRecord* key = HitTestKey(pt, &g_Keyboard.rcKey);
  SetCapture(g_Keyboard.hwnd);
  if (!key) return;
  // A quick second pen-down arrives as this message instead of WM_LBUTTONDOWN. For a sticky key
  // the flag makes OnPenUp leave its state alone; other keys are taken as a fresh tap, so fast
  // typing loses nothing.
  if (key->flags & kKeySticky) {
    g_Keyboard.bDoubleClick = TRUE;
    return;
  }
  key->flags |= kKeyUnderPen;
  g_Keyboard.pPenKey = key;
  DrawKey(key, &g_Keyboard.rcKey, TRUE);
}

void OnKeyboardMouse(UINT msg, LPARAM lParam) {
  // With the pen captured, positions left of or above the window are negative; without the casts
  // 0xFFFF would read as 65535 and not as -1.
  POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
  g_Keyboard.pt = pt;
  switch (msg) {
    case WM_LBUTTONDOWN: OnPenDown(pt); break;
    case WM_LBUTTONUP: OnPenUp(); break;
    case WM_LBUTTONDBLCLK: OnDoubleClick(pt); break;
    default: break;  // the key chosen at pen-down is sent wherever the pen is lifted
  }
}

}  // namespace

void ResetKeyboardState() {
  for (auto& row : g_Keys)
    for (auto& k : row) k.flags &= ~(kKeyDown | kKeyUnderPen);
  // The handles are carried over the wipe, or DestroyKeyboard could no longer free the window and
  // the pictures.
  HWND hwnd = g_Keyboard.hwnd;
  HDC dcs[2] = {g_Keyboard.hdcLegend[0], g_Keyboard.hdcLegend[1]};
  HBITMAP bms[2] = {g_Keyboard.hbmLegend[0], g_Keyboard.hbmLegend[1]};
  HGDIOBJ olds[2] = {g_Keyboard.hbmOld[0], g_Keyboard.hbmOld[1]};
  g_Keyboard = KeyboardState{};
  g_Keyboard.hwnd = hwnd;
  for (int i = 0; i < 2; ++i) {
    g_Keyboard.hdcLegend[i] = dcs[i];
    g_Keyboard.hbmLegend[i] = bms[i];
    g_Keyboard.hbmOld[i] = olds[i];
  }
  g_LayoutRussian = 1;
}

KeyRecord* HitTestKey(POINT pt, RECT* prcKey) {
  // Both far edges count as inside. This check also guarantees that the loops below end: y 121
  // stops at row 4, and x 364 stops before the record that ends the row.
  if (pt.x < 0 || pt.y < 0 || pt.y > kKeyboardHeight || pt.x > kKeyboardWidth) return NULL;
  int row = 0;
  while (g_RowEdges[row + 1] < pt.y) ++row;
  int i = 0;
  while (g_Keys[row][i + 1].x < pt.x) ++i;
  *prcKey = KeyRect(row, i);
  g_Keyboard.row = row;
  g_Keyboard.key = i;
  // A hit on the layout key switches the layout here, at pen-down and before the key is drawn.
  // Each call with a point on that key flips it again, so hit-test once per tap.
  if (prcKey->left == 27 && prcKey->top == 97) g_LayoutRussian ^= 1;
  return &g_Keys[row][i];
}

void IM_DrawArea(HDC hdc, const RECT* prc) {
  if (!g_Keyboard.hwnd || !hdc || !prc) return;
  BitBlt(hdc, prc->left, prc->top, prc->right - prc->left, prc->bottom - prc->top, LegendSource(), prc->left,
         prc->top + LegendOffset(), SRCCOPY);
  if (g_Keyboard.nKeysDown <= 0) return;
  for (int row = 0; row < kKeyRows; ++row)
    for (int i = 0; g_Keys[row][i].vk != -1; ++i)
      if (g_Keys[row][i].flags & kKeyDown) {
        RECT rc = KeyRect(row, i);
        DrawKey(&g_Keys[row][i], &rc, TRUE);
      }
}

void DrawKey(const KeyRecord*, const RECT* prc, BOOL bPressed) {
  if (!g_Keyboard.hwnd) return;
  HDC hdc = GetDC(g_Keyboard.hwnd);
  // The copy starts one pixel in, sparing the key's left and top border. It inverts the picture
  // and not the screen, so drawing a pressed key twice gives the same result.
  BitBlt(hdc, prc->left + 1, prc->top + 1, prc->right - prc->left - 1, prc->bottom - prc->top - 1, LegendSource(),
         prc->left + 1, prc->top + 1 + LegendOffset(), bPressed ? NOTSRCCOPY : SRCCOPY);
  ReleaseDC(g_Keyboard.hwnd, hdc);
}

void RedrawKeyboard() {
  if (!g_Keyboard.hwnd) return;
  RECT rc;
  GetClientRect(g_Keyboard.hwnd, &rc);
  HDC hdc = GetDC(g_Keyboard.hwnd);
  IM_DrawArea(hdc, &rc);
  ReleaseDC(g_Keyboard.hwnd, hdc);
}

BOOL PressKey(BOOL bDown, KeyRecord* key, const RECT* prc) {
  if (bDown) {
    key->flags |= kKeyDown;
    ++g_Keyboard.nKeysDown;
  } else {
    key->flags &= ~kKeyDown;
    --g_Keyboard.nKeysDown;
  }

  IIMCallback* cb = g_Keyboard.pCallback;
  HRESULT hr = E_FAIL;
  if (key->flags & kKeyVirtualOnly) {
    if (cb) hr = cb->SendVirtualKey(BYTE(key->vk), bDown ? KEYEVENTF_SILENT : KEYEVENTF_SILENT | KEYEVENTF_KEYUP);
  } else {
    UINT state = bDown ? KeyStateDownFlag : KeyShiftNoCharacterFlag;
    if (bDown && key->ch == 0 && key->shifted == 0) state |= KeyShiftNoCharacterFlag;
    if (g_Keyboard.bAlt) state |= KeyShiftAnyAltFlag | KeyShiftLeftAltFlag;
    UINT ch;
    bool shifted = false;
    if (g_Keyboard.bCtrl) {
      state |= KeyShiftAnyCtrlFlag;
      ch = UINT(key->ctrl);
      if (key->ctrl == -1) state |= KeyShiftNoCharacterFlag;
    } else if (!g_Keyboard.bShift == !g_Keyboard.bCaps) {
      ch = UINT(key->ch);
    } else {
      state |= KeyShiftAnyShiftFlag;
      ch = UINT(key->shifted);
      shifted = true;
    }
    bool typedAsString = g_LayoutRussian == 1 && bDown && key->shifted != 0 && key->vk != VK_SPACE &&
                         key->vk != VK_BACK && key->vk != VK_RETURN && key->vk != VK_TAB;
    int row, index;
    KeyPosition(key, row, index);
    if (typedAsString && row < 4) {
      // Rows 1 to 3 have no Russian character for their first key, hence the minus 1. Q is row 1,
      // index 1: string 1, character 0; shifted it is string 5, character 0.
      int n = row == 0 ? index : index - 1;
      WCHAR text[2] = {g_RussianStrings[row + (shifted ? 4 : 0)][n], 0};
      if (cb) hr = cb->SendString(text, 1);
    } else if (cb) {
      UINT shift = state;
      hr = cb->SendCharEvents(UINT(key->vk), state, 1, &shift, &ch);
    }
  }

  // The modifiers change after the key is sent but before the repaint, so LegendOffset already
  // picks the new legends.
  switch (key->vk) {
    case VK_SHIFT: g_Keyboard.bShift = bDown; break;
    case VK_CONTROL: g_Keyboard.bCtrl = bDown; break;
    case VK_CAPITAL: g_Keyboard.bCaps = bDown; break;
    case VK_LMENU: g_Keyboard.bAlt = bDown; break;
    default: break;
  }
  if (key->flags & kKeyRepaintAll) RedrawKeyboard();
  DrawKey(key, prc, bDown);
  if (!bDown && g_Keyboard.nKeysDown > 0) ReleaseHeldKeys();
  return cb && SUCCEEDED(hr);
}

LRESULT CALLBACK KeyboardWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      IM_DrawArea(hdc, &ps.rcPaint);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      OnKeyboardMouse(msg, lParam);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

BOOL CreateKeyboard(HWND hwndSip) {
  WNDCLASSW wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = KeyboardWndProc;
  wc.hInstance = g_hInstance;
  wc.lpszClassName = kKeyboardClass;
  // Registering fails while the class exists, so a second call without DestroyKeyboard returns
  // FALSE and leaves the running keyboard as it is.
  if (!RegisterClassW(&wc)) return FALSE;

  const int ids[2] = {kLegendEnglish, kLegendRussian};
  bool ok = true;
  for (int i = 0; i < 2 && ok; ++i) {
    g_Keyboard.hdcLegend[i] = CreateCompatibleDC(NULL);
    g_Keyboard.hbmLegend[i] = LoadBitmapW(g_hInstance, MAKEINTRESOURCEW(ids[i]));
    ok = g_Keyboard.hdcLegend[i] && g_Keyboard.hbmLegend[i];
    if (ok) g_Keyboard.hbmOld[i] = SelectObject(g_Keyboard.hdcLegend[i], g_Keyboard.hbmLegend[i]);
  }
  if (ok)
    g_Keyboard.hwnd =
        CreateWindowExW(0, kKeyboardClass, u"", WS_CHILD, 100, 0, 10, 10, hwndSip, NULL, g_hInstance, NULL);
  if (!ok || !g_Keyboard.hwnd) {
    DestroyKeyboard();
    // DestroyKeyboard unregisters the class only when there was a window, and here there is none.
    UnregisterClassW(kKeyboardClass, g_hInstance);
    return FALSE;
  }
  InvalidateRect(g_Keyboard.hwnd, NULL, FALSE);
  UpdateWindow(g_Keyboard.hwnd);
  ShowWindow(g_Keyboard.hwnd, SW_SHOWNOACTIVATE);
  return TRUE;
}

void DestroyKeyboard() {
  for (int i = 0; i < 2; ++i) {
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    if (g_Keyboard.hdcLegend[i] && g_Keyboard.hbmOld[i]) SelectObject(g_Keyboard.hdcLegend[i], g_Keyboard.hbmOld[i]);
    if (g_Keyboard.hbmLegend[i]) DeleteObject(g_Keyboard.hbmLegend[i]);
    if (g_Keyboard.hdcLegend[i]) DeleteDC(g_Keyboard.hdcLegend[i]);
    g_Keyboard.hdcLegend[i] = NULL;
    g_Keyboard.hbmLegend[i] = NULL;
    g_Keyboard.hbmOld[i] = NULL;
  }
  if (g_Keyboard.hwnd) {
    HWND hwnd = g_Keyboard.hwnd;
    // Cleared before DestroyWindow so that a paint arriving during destruction finds no window to
    // draw in.
    g_Keyboard.hwnd = NULL;
    DestroyWindow(hwnd);
    UnregisterClassW(kKeyboardClass, g_hInstance);
  }
}
