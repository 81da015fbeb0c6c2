/*
 * Forwards window operations on one stored handle to the system, and keeps what ties native
 * windows to C++ objects: a window class and a map from handle to object. The class names
 * CRealWnd::WndProc as its procedure, so messages of its windows enter there and find their object
 * through the map. Most wrappers log a dead handle through QZ_CHECK and still make the system
 * call, while a NULL rectangle or point ends the call with FALSE. InvalidateRect also tells the
 * draw stamp of a change, and CenterWindow and WceUiSetWindowText add logic of their own.
 */
#include "RealGenericWnd.h"
#include "QZCheck.h"
#include "QZDrawStamp.h"
#include "QZGVar.h"
#include "QZWriteLogFile.h"
#include "RealWnd.h"
#include "WceUiCommon.h"

// ---------------------------------------------------------------------------
// CJvWndHelper

CJvWndHelper::CJvWndHelper() : m_bRegistered(FALSE), m_pClassName(u"WceUiWnd"), m_WndMap(10) {}

CJvWndHelper::~CJvWndHelper() {}

void CJvWndHelper::RegisterClassOnce() {
  if (m_bRegistered) return;
  HINSTANCE hInstance = WceUiGetInstanceHandle();
  if (hInstance == NULL)
    QzWriteLogW(3, u"CJvWndHelper::RegisterClassOnce, WceUiGetInstanceHandle() return NULL, call WceUiInit first");
  WNDCLASSW wc = {};
  // With these styles a change of width or height invalidates the whole client area, not just the
  // newly uncovered strip.
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &CRealWnd::WndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = hInstance;
  wc.hIcon = NULL;
  wc.hCursor = NULL;
  // The system's default erasing fills with this brush. CRealWnd::OnEraseBkgnd answers the message
  // itself, so the brush is not used unless an override asks for the default.
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszMenuName = NULL;
  wc.lpszClassName = m_pClassName;
  if (RegisterClassW(&wc) != 0) m_bRegistered = TRUE;
}

CJvWndHelper* QzGetWndHelper() {
  CQzGVar* pGVar = QzGetGVar();
  return pGVar ? pGVar->GetWndHelper() : NULL;
}

// ---------------------------------------------------------------------------
// CRealGenericWnd

CRealGenericWnd::CRealGenericWnd() : m_hWnd(NULL), m_bEnableInvalidate(TRUE) {}

CRealGenericWnd::~CRealGenericWnd() {}

// The system sends WM_PAINT straight to the window procedure, so the painting is done when this
// returns; with an empty update region nothing is sent.
BOOL CRealGenericWnd::UpdateWindow() {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::UpdateWindow(m_hWnd);
}

DWORD CRealGenericWnd::GetStyle() {
  QZ_CHECK(::IsWindow(m_hWnd));
  return (DWORD)::GetWindowLongW(m_hWnd, GWL_STYLE);
}

DWORD CRealGenericWnd::GetExStyle() {
  QZ_CHECK(::IsWindow(m_hWnd));
  return (DWORD)::GetWindowLongW(m_hWnd, GWL_EXSTYLE);
}

BOOL CRealGenericWnd::SetForegroundWindow() {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::SetForegroundWindow(m_hWnd);
}

LRESULT CRealGenericWnd::SendMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::SendMessageW(m_hWnd, nMsg, wParam, lParam);
}

BOOL CRealGenericWnd::PostMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::PostMessageW(m_hWnd, nMsg, wParam, lParam);
}

BOOL CRealGenericWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

BOOL CRealGenericWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  if (!QZ_CHECK(NULL != lpRect)) return FALSE;
  // The system wants a size, not the far corner: {10, 20, 110, 70} becomes position 10, 20 and
  // size 100 by 50.
  return MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

BOOL CRealGenericWnd::SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::SetWindowPos(m_hWnd, hWndInsertAfter, x, y, cx, cy, nFlags);
}

BOOL CRealGenericWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
  // Asked for by the program (also while the host paints): something changed.
  WceUiDrawStateChanged();
  BOOL bLive = QZ_CHECK(::IsWindow(m_hWnd));
  // The stamp has already moved at this point, so a request dropped here still counts as a change.
  if (!m_bEnableInvalidate) return bLive;
  return ::InvalidateRect(m_hWnd, lpRect, bErase);
}

// Without a callback the timer arrives as WM_TIMER, which CRealWnd hands to OnTimer. Using an id
// that is already running on this window replaces that timer.
UINT_PTR CRealGenericWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CRealGenericWnd::KillTimer(UINT_PTR nIDEvent) {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::KillTimer(m_hWnd, nIDEvent);
}

BOOL CRealGenericWnd::GetWindowRect(LPRECT lpRect) {
  QZ_CHECK(::IsWindow(m_hWnd));
  if (!QZ_CHECK(NULL != lpRect)) return FALSE;
  return ::GetWindowRect(m_hWnd, lpRect);
}

BOOL CRealGenericWnd::GetClientRect(LPRECT lpRect) {
  QZ_CHECK(::IsWindow(m_hWnd));
  if (!QZ_CHECK(NULL != lpRect)) return FALSE;
  return ::GetClientRect(m_hWnd, lpRect);
}

BOOL CRealGenericWnd::ScreenToClient(LPPOINT lpPoint) {
  QZ_CHECK(::IsWindow(m_hWnd));
  if (!QZ_CHECK(NULL != lpPoint)) return FALSE;
  return ::ScreenToClient(m_hWnd, lpPoint);
}

BOOL CRealGenericWnd::ScreenToClient(LPRECT lpRect) {
  QZ_CHECK(::IsWindow(m_hWnd));
  if (!QZ_CHECK(NULL != lpRect)) return FALSE;
  // A RECT has the layout of two POINTs, left/top and then right/bottom, so each corner converts
  // as a point of its own.
  POINT* pCorners = reinterpret_cast<POINT*>(lpRect);
  if (!::ScreenToClient(m_hWnd, &pCorners[0]) || !::ScreenToClient(m_hWnd, &pCorners[1])) return FALSE;
  // In a mirrored window x grows from right to left, so the converted left edge is the larger one.
  // With a client area from 100 to 300 on the screen, edges 120 and 170 become about 180 and 130;
  // the swap restores left <= right.
  if ((DWORD)::GetWindowLongW(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) {
    LONG nLeft = lpRect->left;
    lpRect->left = lpRect->right;
    lpRect->right = nLeft;
  }
  return TRUE;
}

BOOL CRealGenericWnd::ShowWindow(int nCmdShow) {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CRealGenericWnd::EnableWindow(BOOL bEnable) {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::EnableWindow(m_hWnd, bEnable);
}

HWND CRealGenericWnd::GetParent() {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::GetParent(m_hWnd);
}

// Switching redraw on again does not repaint what changed meanwhile; the caller has to invalidate
// the window for that.
void CRealGenericWnd::SetRedraw(BOOL bRedraw) {
  QZ_CHECK(::IsWindow(m_hWnd));
  ::SendMessageW(m_hWnd, WM_SETREDRAW, (WPARAM)bRedraw, 0);
}

// The caller owes a ReleaseDC on the same object for each context taken here or by GetWindowDC.
HDC CRealGenericWnd::GetDC() {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::GetDC(m_hWnd);
}

HDC CRealGenericWnd::GetWindowDC() {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::GetWindowDC(m_hWnd);
}

int CRealGenericWnd::ReleaseDC(HDC hDC) {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::ReleaseDC(m_hWnd, hDC);
}

void CRealGenericWnd::SetWindowText(LPCWSTR pText) {
  QZ_CHECK(::IsWindow(m_hWnd));
  WceUiSetWindowText(m_hWnd, pText);
}

// Picks the window to centre on, brings its rectangle into the coordinates that SetWindowPos
// expects (the parent's client area for a child, the screen otherwise), then centres and clamps.
BOOL CRealGenericWnd::CenterWindow(HWND hWndAlternateOwner) {
  if (!QZ_CHECK(::IsWindow(m_hWnd))) return FALSE;
  DWORD dwStyle = (DWORD)::GetWindowLongW(m_hWnd, GWL_STYLE);
  HWND hWndCenter = hWndAlternateOwner;
  if (hWndCenter == NULL) {
    hWndCenter = (dwStyle & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    if (hWndCenter != NULL) {
      // The parent or owner may name another window to centre on; an answer of 0 keeps it. A
      // window given by the caller is not asked.
      HWND hWndAnswer = (HWND)::SendMessageW(hWndCenter, WM_QUERYCENTERWND, 0, 0);
      if (hWndAnswer != NULL) hWndCenter = hWndAnswer;
    }
  }

  RECT rcArea;
  RECT rcCenter;
  if (dwStyle & WS_CHILD) {
    HWND hWndParent = ::GetParent(m_hWnd);
    if (!QZ_CHECK(::IsWindow(hWndParent))) return FALSE;
    ::GetClientRect(hWndParent, &rcArea);
    if (!QZ_CHECK(::IsWindow(hWndCenter))) return FALSE;
    ::GetClientRect(hWndCenter, &rcCenter);
    ::MapWindowPoints(hWndCenter, hWndParent, reinterpret_cast<POINT*>(&rcCenter), 2);
  } else {
    // A hidden window is no useful reference, so the screen takes its place; this holds for the
    // caller's window too.
    if (hWndCenter != NULL && !((DWORD)::GetWindowLongW(hWndCenter, GWL_STYLE) & WS_VISIBLE)) hWndCenter = NULL;
    rcArea.left = 0;
    rcArea.top = 0;
    rcArea.right = ::GetSystemMetrics(SM_CXSCREEN);
    rcArea.bottom = ::GetSystemMetrics(SM_CYSCREEN);
    if (hWndCenter == NULL || !::GetWindowRect(hWndCenter, &rcCenter)) rcCenter = rcArea;
  }

  RECT rcSelf;
  ::GetWindowRect(m_hWnd, &rcSelf);
  int nWidth = rcSelf.right - rcSelf.left;
  int nHeight = rcSelf.bottom - rcSelf.top;
  // The middle of the reference less half the size, in whole numbers: edges 100 and 300 with a
  // width of 81 give 200 - 40 = 160.
  int x = (rcCenter.left + rcCenter.right) / 2 - nWidth / 2;
  int y = (rcCenter.top + rcCenter.bottom) / 2 - nHeight / 2;
  // Pulls the window back into the area: with an area from 0 to 800 and a width of 200, x = -30
  // becomes 0 and x = 700 becomes 600.
  if (x < rcArea.left)
    x = rcArea.left;
  else if (x + nWidth > rcArea.right)
    x = rcArea.right - nWidth;
  if (y < rcArea.top)
    y = rcArea.top;
  else if (y + nHeight > rcArea.bottom)
    y = rcArea.bottom - nHeight;
  return ::SetWindowPos(m_hWnd, NULL, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------

void WceUiSetWindowText(HWND hWndCtrl, LPCWSTR lpszNew) {
  // Comparing first spares an unchanged text the WM_SETTEXT and the repaint that may follow, which
  // matters for texts refreshed often.
  if (!QZ_CHECK(NULL != hWndCtrl) || !QZ_CHECK(NULL != lpszNew)) return;
  size_t nNewLen = wcslen(lpszNew);
  if (nNewLen <= 256) {
    // A 256-character text never compares equal: at most 255 are read back.
    WCHAR szOld[256];
    // Terminated beforehand, so that a read which yields nothing compares as an empty text.
    szOld[0] = 0;
    int nOldLen = ::GetWindowTextW(hWndCtrl, szOld, 256);
    if (nOldLen >= 0 && (size_t)nOldLen == nNewLen && wcscmp(szOld, lpszNew) == 0) return;
  }
  ::SetWindowTextW(hWndCtrl, lpszNew);
}
