/*
 * Stores the on/off state and parameters of two style filters. The setters and assignments call
 * WceUiDrawStateChanged first, and the getters report values only for an enabled filter.
 */
#include "WceUiFilterCtrl.h"
#include "QZDrawStamp.h"
#include "QZCheck.h"

CWceUiAlphaFilterCtrl& CWceUiAlphaFilterCtrl::operator=(const CWceUiAlphaFilterCtrl& rhs) {
  WceUiDrawStateChanged();
  m_nOpacity = rhs.m_nOpacity;
  m_bEnabled = rhs.m_bEnabled;
  return *this;
}

void CWceUiAlphaFilterCtrl::SetFilter(BOOL bEnabled, int nOpacity) {
  WceUiDrawStateChanged();
  m_bEnabled = bEnabled;
  // SetFilter(FALSE, 128) stores -1, so no stale opacity survives a switch-off.
  m_nOpacity = bEnabled ? nOpacity : -1;
}

BOOL CWceUiAlphaFilterCtrl::GetFilter(int* pnOpacity) const {
  if (m_bEnabled && QZ_CHECK(NULL != pnOpacity)) *pnOpacity = m_nOpacity;
  return m_bEnabled;
}

CWceUiMixColorFilterCtrl& CWceUiMixColorFilterCtrl::operator=(const CWceUiMixColorFilterCtrl& rhs) {
  WceUiDrawStateChanged();
  if (this != &rhs) {
    m_Color = rhs.m_Color;
    m_nAlpha = rhs.m_nAlpha;
    m_bEnabled = rhs.m_bEnabled;
  }
  return *this;
}

void CWceUiMixColorFilterCtrl::SetFilter(BOOL bEnabled, COLORREF crColor, int nAlpha) {
  WceUiDrawStateChanged();
  m_bEnabled = bEnabled;
  m_Color.SetColor(bEnabled ? crColor : (COLORREF)0xFFFFFFFF);
  m_nAlpha = bEnabled ? nAlpha : -1;
}

void CWceUiMixColorFilterCtrl::SetFilterFromRes(BOOL bEnabled, LPCWSTR pMixColor, int nAlpha) {
  WceUiDrawStateChanged();
  // A NULL id leaves the whole group as it was, even when bEnabled is FALSE.
  if (!QZ_CHECK(NULL != pMixColor)) return;
  m_bEnabled = bEnabled;
  m_Color.SetColor(pMixColor);
  m_nAlpha = bEnabled ? nAlpha : -1;
}

BOOL CWceUiMixColorFilterCtrl::GetFilter(COLORREF* pcrColor, int* pnAlpha) {
  if (m_bEnabled) {
    // Each pointer is checked separately, so a NULL one does not keep the other value from being
    // written.
    if (QZ_CHECK(NULL != pcrColor)) *pcrColor = m_Color.GetColor();
    if (QZ_CHECK(NULL != pnAlpha)) *pnAlpha = m_nAlpha;
  }
  return m_bEnabled;
}
