// The input-ignore filter (a library singleton). While the UI thread is busy
// (a transition plays, a program is being started) the user's taps pile up in
// the queue; a window marked with a point in time has its pen messages that
// were queued at or before that time dropped by the modal message loops.
//
// A mark lasts until the first listed message of its window that is newer than
// the mark: that message passes and ends every mark of the window. Messages
// that are not in the code list are never dropped and never end a mark.
#pragma once
#include <windows.h>

#define QZ_IGNORE_MAX_MSGS 64
#define QZ_IGNORE_MAX_HWNDS 128

class CQzIgnoreMsg {
 public:
  // The codes start as WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP; no marks.
  CQzIgnoreMsg();
  ~CQzIgnoreMsg();

  // Appends a code (also one already present); FALSE, logged, when 64 are in use.
  BOOL AddIgnoreMsg(UINT nMsg);
  // Removes every entry equal to nMsg; the others keep their order.
  void RemoveIgnoreMsg(UINT nMsg);
  // Appends a mark; FALSE, logged, when 128 are in use.
  BOOL AddHwndTime(HWND hWnd, DWORD dwTime);
  // The same, with a dwTime of 0 standing for the tick count now.
  BOOL AddHwndTimeOrNow(HWND hWnd, DWORD dwTime);
  // Removes every mark of hWnd; the others keep their order.
  void RemoveHwnd(HWND hWnd);
  // TRUE when the message is to be dropped. The times are tick counts, so they
  // are compared by their signed difference and a mark set just before the
  // counter wraps still ends with the first newer message.
  BOOL IgnoreMsg(const MSG* lpMsg);

  int GetIgnoreMsgCount() const { return m_nMsgCount; }
  int GetHwndCount() const { return m_nHwndCount; }

 private:
  CQzIgnoreMsg(const CQzIgnoreMsg&) = delete;
  CQzIgnoreMsg& operator=(const CQzIgnoreMsg&) = delete;

  struct CHwndTime {
    HWND hWnd;
    DWORD dwTime;
  };

  UINT m_nMsgs[QZ_IGNORE_MAX_MSGS];
  int m_nMsgCount;
  CHwndTime m_HwndTimes[QZ_IGNORE_MAX_HWNDS];
  int m_nHwndCount;
};

// The filter of the library's singletons.
CQzIgnoreMsg* QzGetIgnoreMsg();
