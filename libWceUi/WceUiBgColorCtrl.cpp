/*
 * Keeps a background setting: whether there is one, whether it is transparent, and its colour.
 * Setting a colour ends transparency, and the changing methods report through
 * WceUiDrawStateChanged.
 */
#include "WceUiBgColorCtrl.h"
#include "QZDrawStamp.h"
#include "QZCheck.h"
#include "QZWriteLogFile.h"

CWceUiBgColorCtrl& CWceUiBgColorCtrl::operator=(const CWceUiBgColorCtrl& rhs) {
  if (this != &rhs) DoCopy(rhs);
  return *this;
}

void CWceUiBgColorCtrl::DoCopy(const CWceUiBgColorCtrl& rhs) {
  WceUiDrawStateChanged();
  if (!QZ_CHECK(this != &rhs)) return;
  m_bHasBgColor = rhs.m_bHasBgColor;
  m_bTransparent = rhs.m_bTransparent;
  m_Color = rhs.m_Color;
}

void CWceUiBgColorCtrl::SetColor(LPCWSTR pColorID) {
  WceUiDrawStateChanged();
  if (!QZ_CHECK(NULL != pColorID) || !QZ_CHECK(*pColorID)) return;
  m_bHasBgColor = TRUE;
  m_bTransparent = FALSE;
  m_Color.SetColor(pColorID);
}

void CWceUiBgColorCtrl::SetColor(COLORREF crColor) {
  WceUiDrawStateChanged();
  m_bHasBgColor = TRUE;
  m_bTransparent = FALSE;
  m_Color.SetColor(crColor);
}

void CWceUiBgColorCtrl::SetTransparent(BOOL bTransparent) {
  WceUiDrawStateChanged();
  m_bHasBgColor = TRUE;
  // m_Color is left alone, so switching transparency off brings the earlier colour back.
  m_bTransparent = bTransparent;
}

// The warnings do not stop the call; the stored colour is returned in each case.
COLORREF CWceUiBgColorCtrl::GetColor() {
  if (!m_bHasBgColor)
    QzWriteLogW(3, u"CWceUiBgColorCtrl::GetColor is useless when IsHasBgColor return FALSE");
  else if (m_bTransparent)
    QzWriteLogW(3, u"CWceUiBgColorCtrl::GetColor is useless when IsTransparent return TRUE");
  return m_Color.GetColor();
}
