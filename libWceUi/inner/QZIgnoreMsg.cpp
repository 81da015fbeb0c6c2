/*
 * Decides whether a queued message for a marked window is dropped. Codes and marks sit in fixed
 * arrays whose first m_nMsgCount and m_nHwndCount entries are in use; adding appends and removing
 * closes the gaps. IgnoreMsg is not a pure query, since a newer message makes it call RemoveHwnd.
 */
#include "QZIgnoreMsg.h"
#include "QZGVar.h"
#include "QZWriteLogFile.h"

CQzIgnoreMsg::CQzIgnoreMsg() : m_nMsgs(), m_nMsgCount(0), m_HwndTimes(), m_nHwndCount(0) {
  AddIgnoreMsg(WM_LBUTTONDOWN);
  AddIgnoreMsg(WM_MOUSEMOVE);
  AddIgnoreMsg(WM_LBUTTONUP);
}

CQzIgnoreMsg::~CQzIgnoreMsg() {}

BOOL CQzIgnoreMsg::AddIgnoreMsg(UINT nMsg) {
  if (m_nMsgCount >= QZ_IGNORE_MAX_MSGS) {
    QzWriteLogW(3, u"In CQzIgnoreMsg::AddIgnoreMsg, Too many ignore messages");
    return FALSE;
  }
  m_nMsgs[m_nMsgCount++] = nMsg;
  return TRUE;
}

void CQzIgnoreMsg::RemoveIgnoreMsg(UINT nMsg) {
  // nKept never passes i, so the copy in place overwrites only entries already examined.
  int nKept = 0;
  for (int i = 0; i < m_nMsgCount; ++i)
    if (m_nMsgs[i] != nMsg) m_nMsgs[nKept++] = m_nMsgs[i];
  m_nMsgCount = nKept;
}

BOOL CQzIgnoreMsg::AddHwndTime(HWND hWnd, DWORD dwTime) {
  if (m_nHwndCount >= QZ_IGNORE_MAX_HWNDS) {
    QzWriteLogW(3, u"In CQzIgnoreMsg::AddHwndTime, Too many ignore HWNDs");
    return FALSE;
  }
  m_HwndTimes[m_nHwndCount].hWnd = hWnd;
  m_HwndTimes[m_nHwndCount].dwTime = dwTime;
  ++m_nHwndCount;
  return TRUE;
}

BOOL CQzIgnoreMsg::AddHwndTimeOrNow(HWND hWnd, DWORD dwTime) {
  return AddHwndTime(hWnd, dwTime == 0 ? GetTickCount() : dwTime);
}

void CQzIgnoreMsg::RemoveHwnd(HWND hWnd) {
  int nKept = 0;
  for (int i = 0; i < m_nHwndCount; ++i)
    if (m_HwndTimes[i].hWnd != hWnd) m_HwndTimes[nKept++] = m_HwndTimes[i];
  m_nHwndCount = nKept;
}

BOOL CQzIgnoreMsg::IgnoreMsg(const MSG* lpMsg) {
  if (lpMsg == NULL) return FALSE;
  // Runs from the end, so with several marks on one window the last added decides.
  for (int i = m_nHwndCount - 1; i >= 0; --i) {
    if (m_HwndTimes[i].hWnd != lpMsg->hwnd) continue;
    for (int j = m_nMsgCount - 1; j >= 0; --j) {
      if (m_nMsgs[j] != lpMsg->message) continue;
      // Queued at or before the mark: the difference is not positive.
      if ((LONG)(lpMsg->time - m_HwndTimes[i].dwTime) <= 0) return TRUE;
      // With a mark at 1000, a message of time 1000 is dropped and one of 1001 gets here.
      // RemoveHwnd shifts the table under the loop, so the return must follow at once.
      RemoveHwnd(lpMsg->hwnd);
      return FALSE;
    }
  }
  return FALSE;
}

CQzIgnoreMsg* QzGetIgnoreMsg() {
  CQzGVar* pGVar = QzGetGVar();
  return pGVar ? pGVar->GetIgnoreMsg() : NULL;
}
