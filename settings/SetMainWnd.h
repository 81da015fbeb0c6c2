// CSetMainWnd: the settings program's only native window, a host window that
// shows one page. Its dialog-initialisation hook creates the page by class
// name, runs it modally (the program's message loop), deletes it and ends the
// window's own modal state.
#pragma once
#include <afxstr.h>
#include <windows.h>
#include "WceUiRealWnd.h"

class CSetMainWnd : public CWceUiRealWnd {
 public:
  CSetMainWnd();
  virtual ~CSetMainWnd();

  void OnLButtonDown(UINT nFlags, POINT pt) override;
  // WM_CLOSE becomes WM_APP+1001 posted to the window itself; the window stays.
  void OnClose() override;
  void OnInitDialog() override;

  // The registered class name of the page to show.
  CString m_strPageClass;
};
