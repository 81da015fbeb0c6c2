/*
 * Turns pen events into a button's look and its click. A press sets m_bPressed and takes the
 * capture; moves and releases without that flag are ignored. A release inside the window rectangle
 * tells the notify layer, after the button is back in its normal state.
 */
#include "WceUiButton.h"
#include "WceUiXml.h"

CWceUiButton::CWceUiButton() : m_bPressed(FALSE), m_nState(WCEUI_BTN_NORMAL) {
  m_szNormalStyle[0] = 0;
  m_szDownStyle[0] = 0;
  m_szFocusStyle[0] = 0;
}

CWceUiButton::~CWceUiButton() {}

void CWceUiButton::SetProperties(CWceUiXmlElem* pCreateElem) {
  CWceUiLayer::SetProperties(pCreateElem);
  if (pCreateElem == NULL) return;
  if (LPCWSTR p = pCreateElem->GetAttribute(u"style")) SetNormalStyle(p);
  if (LPCWSTR p = pCreateElem->GetAttribute(u"down.style")) SetDownStyle(p);
  if (LPCWSTR p = pCreateElem->GetAttribute(u"focus.style")) SetFocusStyle(p);
}

// Cuts a long name to WCEUI_BTN_STYLE_LEN - 1 characters; NULL empties the slot. Only a name for
// the current state is applied at once, others wait for EnterState.
void CWceUiButton::SetStateStyle(WCHAR* pDest, LPCWSTR pStyleName, int nState) {
  int n = 0;
  if (pStyleName != NULL)
    for (; n < WCEUI_BTN_STYLE_LEN - 1 && pStyleName[n] != 0; ++n) pDest[n] = pStyleName[n];
  pDest[n] = 0;
  if (m_nState == nState && pDest[0] != 0) SetStyle(pDest);
}

void CWceUiButton::SetNormalStyle(LPCWSTR pStyleName) { SetStateStyle(m_szNormalStyle, pStyleName, WCEUI_BTN_NORMAL); }
void CWceUiButton::SetDownStyle(LPCWSTR pStyleName) { SetStateStyle(m_szDownStyle, pStyleName, WCEUI_BTN_DOWN); }
void CWceUiButton::SetFocusStyle(LPCWSTR pStyleName) { SetStateStyle(m_szFocusStyle, pStyleName, WCEUI_BTN_FOCUS); }

void CWceUiButton::EnterState(int nState) {
  LPCWSTR pStyle = nState == WCEUI_BTN_DOWN    ? m_szDownStyle
                   : nState == WCEUI_BTN_FOCUS ? m_szFocusStyle
                                               : m_szNormalStyle;
  // A state with no style keeps the style applied last, though m_nState still changes.
  if (pStyle[0] != 0) SetStyle(pStyle);
  m_nState = nState;
}

void CWceUiButton::OnLButtonDown(UINT nFlags, POINT pt) {
  (void)nFlags, (void)pt;
  m_bPressed = TRUE;
  EnterState(WCEUI_BTN_DOWN);
  SetCapture();
}

void CWceUiButton::OnMouseMove(UINT nFlags, POINT pt) {
  (void)nFlags;
  if (!m_bPressed) return;
  RECT rc;
  GetWindowRect(&rc);
  EnterState(PtInRect(&rc, pt) ? WCEUI_BTN_DOWN : WCEUI_BTN_FOCUS);
}

void CWceUiButton::OnLButtonUp(UINT nFlags, POINT pt) {
  (void)nFlags;
  if (!m_bPressed) return;
  // Cleared before ReleaseCapture, so an OnCaptureChanged it sets off stops at the check above.
  m_bPressed = FALSE;
  EnterState(WCEUI_BTN_NORMAL);
  ReleaseCapture();
  RECT rc;
  GetWindowRect(&rc);
  if (!PtInRect(&rc, pt)) return;
  if (CWceUiLayer* pNotify = GetNotifyLayer()) pNotify->OnBtnClick(this);
}

void CWceUiButton::OnCaptureChanged() {
  // Far off the screen, so a lost capture resets the button without a click.
  POINT ptOutside = {-65535, -65535};
  OnLButtonUp(0, ptOutside);
}
