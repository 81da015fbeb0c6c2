// A native window of the library's window class "WceUiWnd" that turns the
// window messages the library cares about into virtual handlers. The window is
// bound to its object from WM_CREATE to WM_DESTROY through the window map of
// CJvWndHelper; messages before and after go to the system's default procedure.
#pragma once
#include <windows.h>
#include "RealGenericWnd.h"

// The library's private message that cancels the pen capture of a host window
// (posted by the window to itself; compared as a plain number, never registered).
#define WCEUI_WM_CANCEL_CAPTURE 0x2A03E592

class CRealWnd : public CRealGenericWnd {
  WCEUI_DYNCREATE_BEGIN(CRealWnd, CRealGenericWnd)

 public:
  CRealWnd();
  // Destroys a window that is still alive (with a warning in the log).
  virtual ~CRealWnd();

  // The message table: the mapped messages reach the handlers below, every
  // other message DefWindowProc.
  virtual LRESULT WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam);
  virtual void OnLButtonDown(UINT nFlags, POINT pt);
  virtual void OnLButtonUp(UINT nFlags, POINT pt);
  virtual void OnMouseMove(UINT nFlags, POINT pt);
  virtual void OnLButtonDblClk(UINT nFlags, POINT pt);
  virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  virtual void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  virtual void OnCaptureChanged(HWND hWndNew);
  // 1: the background is never erased by the system.
  virtual BOOL OnEraseBkgnd(HDC hDC);
  virtual void OnPaint(HDC hDC, RECT rcPaint);
  virtual void OnTimer(UINT nIDEvent);
  // The system's default, which destroys the window.
  virtual void OnClose();
  virtual void OnDestroy();
  virtual LRESULT OnCreate(LPCREATESTRUCT lpCreateStruct);
  // The system's default window procedure for m_hWnd.
  virtual LRESULT DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam);

  // Creates the window (class "WceUiWnd", empty text) and binds it to this
  // object; m_hWnd is valid when it returns TRUE.
  BOOL Create(DWORD dwStyle, LPCRECT lpRect, HWND hWndParent);
  BOOL DestroyWindow();

  // The window procedure of the class "WceUiWnd".
  static LRESULT CALLBACK WndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

 private:
  CRealWnd(const CRealWnd&) = delete;
  CRealWnd& operator=(const CRealWnd&) = delete;
};
WCEUI_DYNCREATE_END(CRealWnd)

// Invalidates the whole client area (erase TRUE) of every window in the map.
void WceUiInvalidateAllWnd();
// The code list of the input-ignore filter, and the question whether a message
// is to be dropped.
BOOL WceUiAddIgnoreMsg(UINT nMsg);
void WceUiRemoveIgnoreMsg(UINT nMsg);
BOOL WceUiIsIgnoreMsg(const MSG* lpMsg);
