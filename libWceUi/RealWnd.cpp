/*
 * Binds C++ objects to native windows and turns window messages into virtual calls. Create passes
 * the object as creation parameter; at WM_CREATE DispatchToWnd stores the handle in it and enters
 * the pair in the helper's map, where later messages find it until WM_DESTROY removes it. Messages
 * outside that span, such as WM_NCCREATE and WM_NCDESTROY, go to the system's default procedure.
 * The functions at the end invalidate every mapped window and give access to the input-ignore
 * filter.
 */
#include "RealWnd.h"
#include "QZCheck.h"
#include "QZDrawStamp.h"
#include "QZIgnoreMsg.h"
#include "QZWriteLogFile.h"
#include "WceUiCommon.h"

namespace {

// The point of a pen message: two signed 16-bit halves of lParam.
POINT PointFromLParam(LPARAM lParam) {
  POINT pt;
  // The sign matters while the mouse is captured and the pen leaves the window to the left or top:
  // a low word of 0xFFFB is -5, not 65531.
  pt.x = (SHORT)LOWORD(lParam);
  pt.y = (SHORT)HIWORD(lParam);
  return pt;
}

}  // namespace

CRealWnd::CRealWnd() {}

CRealWnd::~CRealWnd() {
  // The derived part of the object is already gone, so a WM_DESTROY sent from here reaches
  // CRealWnd::OnDestroy and no override. A subclass that needs its own OnDestroy must have its
  // window destroyed earlier.
  if (m_hWnd != NULL && ::IsWindow(m_hWnd)) {
    QzWriteLogW(2, u"call destroy window in destruct");
    ::DestroyWindow(m_hWnd);
  }
  // A handle that died without its WM_DESTROY reaching this object must not
  // stay bound to it.
  CJvWndHelper* pHelper = QzGetWndHelper();
  CRealWnd* pBound = NULL;
  // The system reuses handle values, so the entry is removed only if it still names this object;
  // it may belong to a newer window.
  if (m_hWnd != NULL && pHelper && pHelper->GetWndMap().Lookup(m_hWnd, pBound) && pBound == this)
    pHelper->GetWndMap().RemoveKey(m_hWnd);
  m_hWnd = NULL;
}

BOOL CRealWnd::Create(DWORD dwStyle, LPCRECT lpRect, HWND hWndParent) {
  if (!QZ_CHECK(NULL != lpRect)) return FALSE;
  CJvWndHelper* pHelper = QzGetWndHelper();
  if (!QZ_CHECK(NULL != pHelper)) return FALSE;
  if (m_hWnd != NULL && ::IsWindow(m_hWnd)) {
    // A second window would leave the first bound to this object after the
    // object has moved on to the second (and after the object is gone).
    QzWriteLogW(3, u"CreateWindow failed, the object already has the window %p", (void*)m_hWnd);
    ::SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  pHelper->RegisterClassOnce();
  // WM_CREATE runs inside this call and finds the object through the last argument. On success
  // m_hWnd is therefore set and OnCreate has run before the call returns.
  HWND hWnd = ::CreateWindowExW(0, pHelper->GetWndClassName(), u"", dwStyle, lpRect->left, lpRect->top,
                                lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, hWndParent, NULL,
                                WceUiGetInstanceHandle(), this);
  if (hWnd == NULL) {
    // Saved at once, because the clean-up and the log below may overwrite the thread's last error;
    // it is put back for the caller.
    DWORD dwError = ::GetLastError();
    // A window refused during its WM_CREATE must not stay bound to this object.
    CRealWnd* pBound = NULL;
    if (m_hWnd != NULL && pHelper->GetWndMap().Lookup(m_hWnd, pBound) && pBound == this)
      pHelper->GetWndMap().RemoveKey(m_hWnd);
    m_hWnd = NULL;
    QzWriteLogW(3, u"CreateWindow failed, GetLastError is %d", (int)dwError);
    ::SetLastError(dwError);
    return FALSE;
  }
  return TRUE;
}

// WM_DESTROY is handled inside the system call, so after a success m_hWnd is NULL and the map
// entry is gone.
BOOL CRealWnd::DestroyWindow() {
  QZ_CHECK(::IsWindow(m_hWnd));
  return ::DestroyWindow(m_hWnd);
}

namespace {

LRESULT DispatchToWnd(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CJvWndHelper* pHelper = QzGetWndHelper();
  if (pHelper == NULL) return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
  QZMap<HWND, CRealWnd*>& rMap = pHelper->GetWndMap();
  if (nMsg == WM_CREATE) {
    LPCREATESTRUCT lpCreate = (LPCREATESTRUCT)lParam;
    CRealWnd* pWnd = lpCreate ? (CRealWnd*)lpCreate->lpCreateParams : NULL;
    // Answering WM_CREATE with -1 makes the system destroy the window and CreateWindowExW return
    // NULL.
    if (!QZ_CHECK(NULL != pWnd)) return -1;
    CRealWnd* pBound = NULL;
    // An entry left under a reused handle is just logged; the assignment below replaces it.
    QZ_CHECK(!rMap.Lookup(hWnd, pBound));
    // Must come before WindowProc, whose handlers work on m_hWnd.
    pWnd->m_hWnd = hWnd;
    rMap[hWnd] = pWnd;
    return pWnd->WindowProc(nMsg, wParam, lParam);
  }
  CRealWnd* pWnd = NULL;
  if (rMap.Lookup(hWnd, pWnd) && pWnd != NULL) return pWnd->WindowProc(nMsg, wParam, lParam);
  return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK CRealWnd::WndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // A handler may change what any window draws, before a paint of its own and after
  // it: such a message counts as a change on its way in and on its way out (the
  // draw stamp). Painting and erasing change nothing.
  if (nMsg == WM_PAINT || nMsg == WM_ERASEBKGND) return DispatchToWnd(hWnd, nMsg, wParam, lParam);
  WceUiDrawStateChanged();
  LRESULT lResult = DispatchToWnd(hWnd, nMsg, wParam, lParam);
  WceUiDrawStateChanged();
  return lResult;
}

LRESULT CRealWnd::WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  switch (nMsg) {
    case WM_CREATE:
      ::DefWindowProcW(m_hWnd, nMsg, wParam, lParam);
      // The result of the default handling is dropped; OnCreate decides, and -1 from an override
      // refuses the window.
      return OnCreate((LPCREATESTRUCT)lParam);
    case WM_DESTROY: {
      ::DefWindowProcW(m_hWnd, nMsg, wParam, lParam);
      if (CJvWndHelper* pHelper = QzGetWndHelper()) pHelper->GetWndMap().RemoveKey(m_hWnd);
      // The handle is still set here but no longer mapped, so messages sent to the window from an
      // override get the default handling. The object is written to afterwards, so an override
      // must not delete it.
      OnDestroy();
      m_hWnd = NULL;
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint clears the update region. Without it WM_PAINT would keep coming back, even for
      // a window whose OnPaint draws nothing.
      HDC hDC = ::BeginPaint(m_hWnd, &ps);
      OnPaint(hDC, ps.rcPaint);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_ERASEBKGND:
      return OnEraseBkgnd((HDC)wParam);
    case WM_KEYDOWN:
      // The low word is the repeat count, the high word holds the scan code and the key flags.
      OnKeyDown((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_KEYUP:
      OnKeyUp((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_TIMER:
      OnTimer((UINT)wParam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove((UINT)wParam, PointFromLParam(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown((UINT)wParam, PointFromLParam(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp((UINT)wParam, PointFromLParam(lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk((UINT)wParam, PointFromLParam(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      OnCaptureChanged((HWND)lParam);
      return 0;
    case WCEUI_WM_CANCEL_CAPTURE:
      // Handled as a lost capture with no window that took it, so overrides need one path for both
      // messages.
      OnCaptureChanged(NULL);
      return 0;
    default:
      return DefWindowProc(nMsg, wParam, lParam);
  }
}

void CRealWnd::OnLButtonDown(UINT, POINT) {}
void CRealWnd::OnLButtonUp(UINT, POINT) {}
void CRealWnd::OnMouseMove(UINT, POINT) {}
void CRealWnd::OnLButtonDblClk(UINT, POINT) {}
void CRealWnd::OnKeyDown(UINT, UINT, UINT) {}
void CRealWnd::OnKeyUp(UINT, UINT, UINT) {}
void CRealWnd::OnCaptureChanged(HWND) {}
// Nonzero tells the system that the background is done, which avoids a flash of the class brush
// before OnPaint.
BOOL CRealWnd::OnEraseBkgnd(HDC) { return 1; }
void CRealWnd::OnPaint(HDC, RECT) {}
void CRealWnd::OnTimer(UINT) {}
// The default handling destroys the window; an override that does not call this keeps it open.
void CRealWnd::OnClose() { ::DefWindowProcW(m_hWnd, WM_CLOSE, 0, 0); }
void CRealWnd::OnDestroy() {}
LRESULT CRealWnd::OnCreate(LPCREATESTRUCT) { return 0; }

LRESULT CRealWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(m_hWnd, nMsg, wParam, lParam);
}

// ---------------------------------------------------------------------------

void WceUiInvalidateAllWnd() {
  WceUiDrawStateChanged();
  CJvWndHelper* pHelper = QzGetWndHelper();
  if (pHelper == NULL) return;
  QZMap<HWND, CRealWnd*>& rMap = pHelper->GetWndMap();
  QZPOSITION pos = rMap.GetStartPosition();
  while (pos != NULL) {
    HWND hWnd = NULL;
    CRealWnd* pWnd = NULL;
    // Moves pos on to the next entry. The system call below just marks the window, and it bypasses
    // the object's own invalidation switch.
    rMap.GetNextAssoc(pos, hWnd, pWnd);
    ::InvalidateRect(hWnd, NULL, TRUE);
  }
}

BOOL WceUiAddIgnoreMsg(UINT nMsg) {
  CQzIgnoreMsg* pFilter = QzGetIgnoreMsg();
  return pFilter ? pFilter->AddIgnoreMsg(nMsg) : FALSE;
}

void WceUiRemoveIgnoreMsg(UINT nMsg) {
  if (CQzIgnoreMsg* pFilter = QzGetIgnoreMsg()) pFilter->RemoveIgnoreMsg(nMsg);
}

BOOL WceUiIsIgnoreMsg(const MSG* lpMsg) {
  CQzIgnoreMsg* pFilter = QzGetIgnoreMsg();
  // Without a filter no message counts as ignored, so a caller's loop dispatches everything.
  return pFilter ? pFilter->IgnoreMsg(lpMsg) : FALSE;
}
