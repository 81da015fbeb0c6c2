// The caret of each thread. It is only bookkeeping: where the caret is, who owns it
// and whether it shows; nothing is drawn.
#include <windows.h>

namespace {

struct Caret {
  bool exists = false;
  HWND owner = NULL;
  POINT pos = {0, 0};
  int width = 0, height = 0;
  int hideCount = 0;  // shown at 0
};

thread_local Caret t_caret;

// The thread's caret, unless there is none or its owner window is gone (a caret
// dies with its window).
Caret* Current() {
  if (t_caret.exists && !IsWindow(t_caret.owner)) t_caret = Caret();
  return t_caret.exists ? &t_caret : nullptr;
}

Caret* Owned(HWND hwnd) {
  Caret* c = Current();
  if (!c || (hwnd != NULL && hwnd != c->owner)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return c;
}

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  (void)bitmap;
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  t_caret = Caret();
  t_caret.exists = true;
  t_caret.owner = hwnd;
  t_caret.width = width;
  t_caret.height = height;
  t_caret.hideCount = 1;
  return TRUE;
}

BOOL DestroyCaret(void) {
  if (!Current()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  t_caret = Caret();
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  Caret* c = Owned(NULL);
  if (!c) return FALSE;
  c->pos = {x, y};
  return TRUE;
}

BOOL GetCaretPos(LPPOINT pt) {
  Caret* c = Owned(NULL);
  if (!c) return FALSE;
  if (!pt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pt = c->pos;
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  Caret* c = Owned(hwnd);
  if (!c) return FALSE;
  if (c->hideCount > 0) --c->hideCount;
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  Caret* c = Owned(hwnd);
  if (!c) return FALSE;
  ++c->hideCount;
  return TRUE;
}
