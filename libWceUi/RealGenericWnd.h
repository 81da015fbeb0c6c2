// The library's own thin layer over the platform's windows.
//
// CRealGenericWnd wraps one native window handle and forwards the usual window
// operations to the system; every wrapper first checks that the handle names a
// live window (a check line in the log otherwise) and then returns the system
// function's own result. CJvWndHelper (a library singleton) registers the
// library's window class "WceUiWnd" once and maps each window handle to the
// CRealWnd object that owns it (RealWnd.h).
#pragma once
#include <windows.h>
#include "QZMap.h"
#include "WceUiObject.h"

class CRealWnd;

// The library's window class and window-handle map.
class CJvWndHelper {
 public:
  CJvWndHelper();
  // Destroys only the map: the class stays registered and windows stay alive.
  ~CJvWndHelper();

  // Registers "WceUiWnd" on the first call that succeeds; later calls do nothing.
  // A failed registration leaves the flag clear, so the next call tries again.
  void RegisterClassOnce();
  BOOL IsClassRegistered() const { return m_bRegistered; }
  LPCWSTR GetWndClassName() const { return m_pClassName; }
  // Window handle -> the CRealWnd bound to it, from its WM_CREATE to its WM_DESTROY.
  QZMap<HWND, CRealWnd*>& GetWndMap() { return m_WndMap; }

 private:
  CJvWndHelper(const CJvWndHelper&) = delete;
  CJvWndHelper& operator=(const CJvWndHelper&) = delete;

  BOOL m_bRegistered;
  LPCWSTR m_pClassName;
  QZMap<HWND, CRealWnd*> m_WndMap;
};

// The helper of the library's singletons (NULL only when they could not be made).
CJvWndHelper* QzGetWndHelper();

class CRealGenericWnd : public CWceUiObject {
  WCEUI_DYNAMIC_BEGIN(CRealGenericWnd, CWceUiObject)

 public:
  CRealGenericWnd();
  // Leaves the window alone.
  virtual ~CRealGenericWnd();

  HWND GetSafeHwnd() const { return m_hWnd; }

  BOOL UpdateWindow();
  DWORD GetStyle();
  DWORD GetExStyle();
  BOOL SetForegroundWindow();
  LRESULT SendMessage(UINT nMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT nMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  BOOL MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  // Invalidates only while invalidation is enabled; otherwise nothing is
  // invalidated and the result is that of the window check.
  BOOL InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = NULL);
  BOOL KillTimer(UINT_PTR nIDEvent);
  BOOL GetWindowRect(LPRECT lpRect);
  BOOL GetClientRect(LPRECT lpRect);
  BOOL ScreenToClient(LPPOINT lpPoint);
  // Both corners; a right-to-left window has left and right swapped afterwards.
  BOOL ScreenToClient(LPRECT lpRect);
  BOOL ShowWindow(int nCmdShow);
  BOOL EnableWindow(BOOL bEnable);
  HWND GetParent();
  void SetRedraw(BOOL bRedraw = TRUE);
  HDC GetDC();
  HDC GetWindowDC();
  int ReleaseDC(HDC hDC);
  // WceUiSetWindowText on this window.
  void SetWindowText(LPCWSTR pText);
  // Centres the window on hWndAlternateOwner, or on its parent or owner, within
  // the parent's client area (child windows) or the screen.
  BOOL CenterWindow(HWND hWndAlternateOwner = NULL);

  // While the host window paints, invalidations are dropped.
  void EnableInvalidate(BOOL bEnable) { m_bEnableInvalidate = bEnable; }
  BOOL IsInvalidateEnabled() const { return m_bEnableInvalidate; }

  HWND m_hWnd;

 private:
  CRealGenericWnd(const CRealGenericWnd&) = delete;
  CRealGenericWnd& operator=(const CRealGenericWnd&) = delete;

  BOOL m_bEnableInvalidate;
};
WCEUI_DYNAMIC_END(CRealGenericWnd)

// Sets the window text unless the window already shows exactly this text.
void WceUiSetWindowText(HWND hWndCtrl, LPCWSTR lpszNew);
