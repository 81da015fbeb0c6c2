#include "WceUiWndAnimate.h"
#include "QZCheck.h"
#include "QZGlobal.h"
#include "QZWriteLogFile.h"
#include "WceUiXml.h"

CWceUiWndAnimate::CWceUiWndAnimate()
    : m_bEnabled(TRUE), m_rcAnimate{-65535, -65535, 65535, 65535}, m_nFrameCount(12), m_szName{0} {}

CWceUiWndAnimate::~CWceUiWndAnimate() {}

BOOL CWceUiWndAnimate::Init(CWceUiXmlElem* pElem) {
  if (!QZ_CHECK(NULL != pElem)) return FALSE;
  SetName(pElem->GetTagName());
  if (LPCWSTR pFrameCount = pElem->GetAttribute(u"frame-count")) SetFrameCount((int)_wtol(pFrameCount));
  if (LPCWSTR pRect = pElem->GetAttribute(u"rect")) {
    RECT rc;
    if (!ConvertRectStrToRect(pRect, &rc)) {
      QzWriteLogW(3, u"CWceUiWndAnimate::Init, Convert %s to RECT failed", pRect);
      return FALSE;
    }
    SetRect(&rc);
  }
  return TRUE;
}

BOOL CWceUiWndAnimate::ReStart(CWceUiGenericBitmap*, CWceUiGenericBitmap*, CWceUiGenericBitmap*) { return TRUE; }

void CWceUiWndAnimate::SetName(LPCTSTR pName) {
  if (!QZ_CHECK(NULL != pName)) return;
  wcsncpy(m_szName, pName, 63);
  m_szName[63] = 0;
}

void CWceUiWndAnimate::SetFrameCount(int nFrameCount) {
  QZ_CHECK(nFrameCount > 0);
  m_nFrameCount = nFrameCount;
}

void CWceUiWndAnimate::SetRect(LPCRECT lpRect) {
  if (!QZ_CHECK(NULL != lpRect)) return;
  m_rcAnimate = *lpRect;
}

void CWceUiWndAnimate::GetRect(LPRECT lpRect) const {
  if (!QZ_CHECK(NULL != lpRect)) return;
  *lpRect = m_rcAnimate;
}
