/*
 * Assignment and SetRect call WceUiDrawStateChanged before they look at their argument, so it is
 * called even when nothing is stored.
 */
#include "WceUiDrawTextCtrl.h"
#include "QZDrawStamp.h"
#include "QZCheck.h"

CWceUiDrawTextCtrl::CWceUiDrawTextCtrl() : m_nFormat(WCEUI_DEFAULT_DRAWTEXT_FORMAT) {
  m_rcText = {-65535, -65535, 65535, 65535};
}

CWceUiDrawTextCtrl& CWceUiDrawTextCtrl::operator=(const CWceUiDrawTextCtrl& rhs) {
  WceUiDrawStateChanged();
  if (this != &rhs) {
    m_rcText = rhs.m_rcText;
    m_nFormat = rhs.m_nFormat;
  }
  return *this;
}

void CWceUiDrawTextCtrl::SetRect(const RECT* lpRect) {
  WceUiDrawStateChanged();
  // A NULL rectangle keeps the old one; it does not reset to the unlimited one.
  if (!QZ_CHECK(NULL != lpRect)) return;
  m_rcText = *lpRect;
}

void CWceUiDrawTextCtrl::GetRect(RECT* lpRect) const {
  if (!QZ_CHECK(NULL != lpRect)) return;
  *lpRect = m_rcText;
}
