/*
 * Wraps a loadable font for a style, calling WceUiDrawStateChanged before each change made here.
 */
#include "WceUiFontCtrl.h"
#include "QZDrawStamp.h"
#include "QZCheck.h"

CWceUiFontCtrl& CWceUiFontCtrl::operator=(const CWceUiFontCtrl& rhs) {
  if (this != &rhs) DoCopy(rhs);
  return *this;
}

void CWceUiFontCtrl::DoCopy(const CWceUiFontCtrl& rhs) {
  WceUiDrawStateChanged();
  if (!QZ_CHECK(this != &rhs)) return;
  m_Font = rhs.m_Font;
}

void CWceUiFontCtrl::SetFontFromRes(LPCTSTR pFontID) {
  WceUiDrawStateChanged();
  // A NULL or empty id keeps the current font; going back to the default takes Clean.
  if (!QZ_CHECK(NULL != pFontID) || !QZ_CHECK(*pFontID)) return;
  m_Font.SetFontFromRes(pFontID);
}

void CWceUiFontCtrl::SetFontFromHFONT(HFONT hFont) {
  WceUiDrawStateChanged();
  if (!QZ_CHECK(NULL != hFont)) return;
  m_Font.SetFontFromHFONT(hFont);
}
