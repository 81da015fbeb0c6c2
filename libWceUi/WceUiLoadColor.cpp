/*
 * Resolves a style colour to a COLORREF, with m_pColor carrying the state: it points at m_OwnColor
 * for an own colour, is NULL for an id not fetched yet, and points at the shared colour once
 * GetColor has fetched it. Both forms of SetColor go through Clean, which releases a shared colour
 * and returns the handle to own black.
 */
#include "WceUiLoadColor.h"
#include "QZDrawStamp.h"
#include <new>
#include "QZCheck.h"
#include "QZGetColor.h"
#include "QZRes.h"
#include "QZWriteLogFile.h"
#include "QuickString.h"

struct CWceUiLoadColorData {
  CWceUiColor m_OwnColor;
  CWceUiColor* m_pColor = NULL;  // the own colour, or the shared one once fetched
  int m_nType = WCEUI_RES_OWN;
  CQuickString<16> m_strID;
  // m_pColor points into its own record, so a memberwise copy would point at the colour of its
  // source; DoCopy goes through SetColor instead.
  CWceUiLoadColorData() { m_pColor = &m_OwnColor; }
};

CWceUiLoadColor::CWceUiLoadColor() : m_pData(new (std::nothrow) CWceUiLoadColorData) {}

CWceUiLoadColor::CWceUiLoadColor(LPCTSTR pColorID) : m_pData(new (std::nothrow) CWceUiLoadColorData) {
  if (!QZ_CHECK(NULL != pColorID && *pColorID)) return;
  SetColor(pColorID);
}

CWceUiLoadColor::CWceUiLoadColor(COLORREF crColor) : m_pData(new (std::nothrow) CWceUiLoadColorData) {
  SetColor(crColor);
}

CWceUiLoadColor::CWceUiLoadColor(const CWceUiLoadColor& rhs) : m_pData(new (std::nothrow) CWceUiLoadColorData) {
  DoCopy(rhs);
}

CWceUiLoadColor::~CWceUiLoadColor() {
  Clean();
  delete m_pData;
}

// Without the self test, Clean would set the colour to 0 before DoCopy reads it, and an own
// RGB(255, 0, 0) would turn black.
CWceUiLoadColor& CWceUiLoadColor::operator=(const CWceUiLoadColor& rhs) {
  if (this != &rhs) {
    Clean();
    DoCopy(rhs);
  }
  return *this;
}

CWceUiLoadColorData* CWceUiLoadColor::GetData() const {
  QZ_CHECK(NULL != m_pData);
  return m_pData;
}

void CWceUiLoadColor::Clean() {
  WceUiDrawStateChanged();
  CWceUiLoadColorData* pData = GetData();
  if (!pData) return;
  // Must come before the reset below, which overwrites this record's pointer to the shared colour.
  if (pData->m_nType == WCEUI_RES_BY_ID) WceUiReleaseColor(pData->m_pColor);
  pData->m_OwnColor.SetColor(0);
  pData->m_pColor = &pData->m_OwnColor;
  pData->m_nType = WCEUI_RES_OWN;
}

void CWceUiLoadColor::SetColor(LPCTSTR pColorID) {
  WceUiDrawStateChanged();
  CWceUiLoadColorData* pData = GetData();
  if (!pData) return;
  if (!QZ_CHECK(NULL != pColorID && *pColorID)) {
    Clean();
    return;
  }
  if (pData->m_nType == WCEUI_RES_BY_ID && _wcsicmp(pData->m_strID.GetString(), pColorID) == 0) return;
  Clean();
  pData->m_strID.SetString(pColorID);
  pData->m_nType = WCEUI_RES_BY_ID;
  // Clean has just pointed this at the own colour; left so, GetColor would not fetch the id, and
  // the next Clean would hand the own colour to WceUiReleaseColor.
  pData->m_pColor = NULL;
}

void CWceUiLoadColor::SetColor(COLORREF crColor) {
  CWceUiLoadColorData* pData = GetData();
  if (!pData) return;
  Clean();
  pData->m_OwnColor.SetColor(crColor);
}

COLORREF CWceUiLoadColor::GetColor() {
  CWceUiLoadColorData* pData = GetData();
  if (!pData) return 0;
  if (pData->m_nType == WCEUI_RES_BY_ID) {
    if (!pData->m_pColor) {
      pData->m_pColor = WceUiGetColor(pData->m_strID.GetString());
      if (!pData->m_pColor) QzWriteLogW(3, u"load color id %s failed, use black", pData->m_strID.GetString());
    }
  } else {
    QZ_CHECK(NULL != GetData()->m_pColor);
  }
  if (!pData->m_pColor) {
    // Still by id, so the next call tries again.
    pData->m_OwnColor.SetColor(0);
    return pData->m_OwnColor.GetColor();
  }
  return pData->m_pColor->GetColor();
}

// An id whose colour could not be loaded is copied as an id, not as the black shown for it, so the
// copy makes its own attempt.
void CWceUiLoadColor::DoCopy(const CWceUiLoadColor& rhs) {
  WceUiDrawStateChanged();
  CWceUiLoadColorData* pRhs = rhs.GetData();
  if (!pRhs) return;
  if (pRhs->m_nType == WCEUI_RES_BY_ID)
    SetColor(pRhs->m_strID.GetString());
  else
    SetColor(pRhs->m_OwnColor.GetColor());
}

int CWceUiLoadColor::GetType() const {
  CWceUiLoadColorData* pData = GetData();
  return pData ? pData->m_nType : WCEUI_RES_OWN;
}

LPCTSTR CWceUiLoadColor::GetID() const {
  CWceUiLoadColorData* pData = GetData();
  return pData ? pData->m_strID.GetString() : u"";
}
