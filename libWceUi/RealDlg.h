// A CRealWnd that runs like a dialog: modally, with its own message loop that
// lasts until EndDialog, or modeless, driven by the caller's loop. Both the
// modal loop here and the dialog layer's loop drop the messages that the
// input-ignore filter names.
#pragma once
#include <windows.h>
#include "RealWnd.h"

// How a dialog runs (native dialogs and dialog layers alike).
#define DLG_RUN_IN_MODELESS 1
#define DLG_RUN_IN_MODAL 2
#define DLG_RUN_NONE 3

class CRealDlg : public CRealWnd {
  WCEUI_DYNCREATE_BEGIN(CRealDlg, CRealWnd)

 public:
  CRealDlg();
  virtual ~CRealDlg();

  // Creates the window and runs it modally until EndDialog (or WM_QUIT, which
  // is posted again so that every outer loop ends too); returns the result
  // stored by EndDialog, -1 when none was ever stored. An enabled parent is
  // disabled for the run.
  virtual int DoModal(DWORD dwStyle, LPCRECT lpRect, HWND hWndParent);
  // Called once the native window exists.
  virtual void OnInitDialog();

  // Ends a modal run: stores the result and wakes the loop. The window still
  // exists when it returns; DoModal destroys it after its loop.
  BOOL EndDialog(int nResult);
  // Creates the window and marks it modeless; the caller's loop drives it.
  BOOL CreateModeless(DWORD dwStyle, LPCRECT lpRect, HWND hWndParent);
  BOOL EndModeless();
  int GetDlgRunWay() const { return m_DlgRunWay; }

 private:
  CRealDlg(const CRealDlg&) = delete;
  CRealDlg& operator=(const CRealDlg&) = delete;

  int m_nResult;
  BOOL m_bEndDialog;
  int m_DlgRunWay;
};
WCEUI_DYNCREATE_END(CRealDlg)

// The modal message loop of native dialogs and dialog layers: runs until
// *pbEnd is set. Messages that the input-ignore filter names are neither
// translated nor dispatched. A WM_QUIT ends the loop and is posted again (with
// its exit code) so that the loops outside this one end as well; GetMessage
// failing ends it too, and so does the end of hWndRun (when given), the window
// the run belongs to: nothing could end the run any more. FALSE when the loop
// ended without *pbEnd being set.
BOOL WceUiRunModalLoop(const BOOL* pbEnd, HWND hWndRun);
