#include "RealDlg.h"
#include "QZCheck.h"
#include "QZDrawStamp.h"
#include "QZIgnoreMsg.h"
#include "QZWriteLogFile.h"
#include "WceUiCommon.h"

BOOL WceUiRunModalLoop(const BOOL* pbEnd, HWND hWndRun) {
  CQzIgnoreMsg* pFilter = QzGetIgnoreMsg();
  while (!*pbEnd) {
    if (hWndRun != NULL && !::IsWindow(hWndRun)) return FALSE;
    MSG msg = {};
    BOOL bGot = ::GetMessageW(&msg, NULL, 0, 0);
    if (bGot == 0) {
      // The quit request belongs to the whole thread, not to this loop.
      ::PostQuitMessage((int)msg.wParam);
      return FALSE;
    }
    if (bGot == -1) return FALSE;
    if (pFilter && pFilter->IgnoreMsg(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
    // A message may run code that is no window's procedure (a timer's callback):
    // it counts as a change, as a message a window handles does (the draw stamp).
    if (msg.message != WM_PAINT) WceUiDrawStateChanged();
  }
  return TRUE;
}

CRealDlg::CRealDlg() : m_nResult(-1), m_bEndDialog(FALSE), m_DlgRunWay(DLG_RUN_NONE) {}

CRealDlg::~CRealDlg() {}

int CRealDlg::DoModal(DWORD dwStyle, LPCRECT lpRect, HWND hWndParent) {
  if (WceUiGetInstanceHandle() == NULL)
    QzWriteLogW(3, u"%s::DoModal, WceUiGetInstanceHandle() return NULL, call WceUiInit first", u"CRealDlg");
  m_bEndDialog = FALSE;

  BOOL bParentDisabled = FALSE;
  if (hWndParent != NULL && ::IsWindowEnabled(hWndParent)) {
    ::EnableWindow(hWndParent, FALSE);
    bParentDisabled = TRUE;
  }

  if (!Create(dwStyle, lpRect, hWndParent)) {
    QzWriteLogW(3, u"call CRealWnd::Create failed, GetLastError is %d", (int)::GetLastError());
    if (bParentDisabled) ::EnableWindow(hWndParent, TRUE);
    return -1;
  }

  m_DlgRunWay = DLG_RUN_IN_MODAL;
  HWND hWndRun = m_hWnd;  // OnInitDialog may already end the window
  OnInitDialog();
  if (!m_bEndDialog) WceUiRunModalLoop(&m_bEndDialog, hWndRun);
  // Ended by EndDialog, WM_QUIT, a failing GetMessage or the window's end: not
  // running any more.
  m_DlgRunWay = DLG_RUN_NONE;

  if (m_hWnd != NULL)
    ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  if (bParentDisabled) ::EnableWindow(hWndParent, TRUE);
  if (hWndParent != NULL && m_hWnd != NULL && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hWndParent);
  if (m_hWnd != NULL) ::DestroyWindow(m_hWnd);
  return m_nResult;
}

void CRealDlg::OnInitDialog() {}

BOOL CRealDlg::EndDialog(int nResult) {
  BOOL bModal = QZ_CHECK(DLG_RUN_IN_MODAL == m_DlgRunWay);
  BOOL bLive = QZ_CHECK(::IsWindow(m_hWnd));
  if (!bModal || !bLive) return FALSE;
  m_nResult = nResult;
  m_bEndDialog = TRUE;
  ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
  m_DlgRunWay = DLG_RUN_NONE;
  return TRUE;
}

BOOL CRealDlg::CreateModeless(DWORD dwStyle, LPCRECT lpRect, HWND hWndParent) {
  if (!QZ_CHECK(NULL != WceUiGetInstanceHandle())) return FALSE;
  if (!Create(dwStyle, lpRect, hWndParent)) {
    QzWriteLogW(3, u"call CRealWnd::Create failed, GetLastError is %d", (int)::GetLastError());
    return FALSE;
  }
  m_DlgRunWay = DLG_RUN_IN_MODELESS;
  OnInitDialog();
  return TRUE;
}

BOOL CRealDlg::EndModeless() {
  BOOL bModeless = QZ_CHECK(DLG_RUN_IN_MODELESS == m_DlgRunWay);
  BOOL bLive = QZ_CHECK(::IsWindow(m_hWnd));
  if (!bModeless || !bLive) return FALSE;
  ::DestroyWindow(m_hWnd);
  m_DlgRunWay = DLG_RUN_NONE;
  return TRUE;
}
