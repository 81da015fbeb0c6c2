/*
 * Keeps one bitmap per handle in a heap record whose m_nType decides how the bitmap is let go: a
 * shared one goes back through WceUiReleaseBitmap, a private copy is deleted. The setters run
 * Clean before they store a new state, so the old bitmap goes by the rule of its old type. Setting
 * by id stores only the id, and GetBitmap fetches the bitmap when the pointer is still NULL.
 */
#include "WceUiLoadBitmap.h"
#include "QZDrawStamp.h"
#include <new>
#include "QZCheck.h"
#include "QZGetBitmap.h"
#include "QZWriteLogFile.h"
#include "QuickString.h"
#include "WceUiGenericBitmap.h"

struct CWceUiLoadBitmapData {
  CWceUiGenericBitmap* m_pBitmap = NULL;
  int m_nType = WCEUI_RES_OWN;
  CQuickString<16> m_strID;
};

CWceUiLoadBitmap::CWceUiLoadBitmap() : m_pData(new (std::nothrow) CWceUiLoadBitmapData) {}

CWceUiLoadBitmap::CWceUiLoadBitmap(LPCTSTR pBitmapID) : m_pData(new (std::nothrow) CWceUiLoadBitmapData) {
  SetBitmapFromRes(pBitmapID);
}

CWceUiLoadBitmap::CWceUiLoadBitmap(CWceUiGenericBitmap* pBitmap) : m_pData(new (std::nothrow) CWceUiLoadBitmapData) {
  TakeCopy(pBitmap, u"In CWceUiLoadBitmap(CWceUiGenericBitmap* pBitmap), pBitmap->MakeACopy failed");
}

CWceUiLoadBitmap::CWceUiLoadBitmap(const CWceUiLoadBitmap& rhs) : m_pData(new (std::nothrow) CWceUiLoadBitmapData) {
  DoCopy(rhs);
}

CWceUiLoadBitmap::~CWceUiLoadBitmap() {
  Clean();
  delete m_pData;
}

// Without the self test, Clean would drop the bitmap before DoCopy reads it. Clean also resets the
// type, so assigning a handle with the same id still releases the bitmap and fetches it again
// later.
CWceUiLoadBitmap& CWceUiLoadBitmap::operator=(const CWceUiLoadBitmap& rhs) {
  if (this != &rhs) {
    Clean();
    DoCopy(rhs);
  }
  return *this;
}

// NULL when the constructor's allocation failed, so callers test the result before use.
CWceUiLoadBitmapData* CWceUiLoadBitmap::GetData() const {
  QZ_CHECK(NULL != m_pData);
  return m_pData;
}

void CWceUiLoadBitmap::Clean() {
  WceUiDrawStateChanged();
  CWceUiLoadBitmapData* pData = GetData();
  if (!pData) return;
  if (pData->m_nType == WCEUI_RES_BY_ID)
    WceUiReleaseBitmap(pData->m_pBitmap);
  else
    delete pData->m_pBitmap;
  pData->m_pBitmap = NULL;
  pData->m_nType = WCEUI_RES_OWN;
}

void CWceUiLoadBitmap::SetBitmapFromRes(LPCTSTR pBitmapID) {
  WceUiDrawStateChanged();
  CWceUiLoadBitmapData* pData = GetData();
  if (!pData) return;
  if (!QZ_CHECK(NULL != pBitmapID && *pBitmapID)) {
    Clean();
    return;
  }
  // The type is tested too, since Clean keeps the old id: after id "a", Clean and "a" again, the
  // names match but the type is WCEUI_RES_OWN, so the id is set anew.
  if (pData->m_nType == WCEUI_RES_BY_ID && _wcsicmp(pData->m_strID.GetString(), pBitmapID) == 0) return;
  Clean();
  pData->m_strID.SetString(pBitmapID);
  pData->m_nType = WCEUI_RES_BY_ID;
}

// The copy is made before anything is released: pBitmap may be the bitmap this
// handle holds (its shared bitmap or its private copy).
void CWceUiLoadBitmap::TakeCopy(CWceUiGenericBitmap* pBitmap, LPCWSTR pFailLine) {
  WceUiDrawStateChanged();
  CWceUiLoadBitmapData* pData = GetData();
  if (!pData) return;
  CWceUiGenericBitmap* pCopy = NULL;
  BOOL bCopyFailed = FALSE;
  if (pBitmap && pBitmap->IsLoaded()) {
    if (!pBitmap->MakeACopy(&pCopy) || !pCopy) {
      bCopyFailed = TRUE;
      pCopy = NULL;
    }
  }
  // A failed copy empties the handle as well; the former bitmap is not kept.
  Clean();
  if (bCopyFailed) QzWriteLogW(3, u"%s", pFailLine);
  pData->m_pBitmap = pCopy;
  pData->m_nType = WCEUI_RES_OWN;
}

void CWceUiLoadBitmap::SetBitmapFromApp(CWceUiGenericBitmap* pBitmap) {
  TakeCopy(pBitmap, u"In CWceUiLoadBitmap::SetBitmapFromApp, pBitmap->MakeACopy failed");
}

CWceUiGenericBitmap* CWceUiLoadBitmap::GetBitmap() {
  CWceUiLoadBitmapData* pData = GetData();
  if (!pData) return NULL;
  // After a failed load the pointer stays NULL, so the next call tries, and logs a failure, again.
  if (pData->m_nType == WCEUI_RES_BY_ID && !pData->m_pBitmap) {
    pData->m_pBitmap = WceUiGetBitmap(pData->m_strID.GetString());
    if (!pData->m_pBitmap)
      QzWriteLogW(3, u"In CWceUiLoadBitmap::GetBitmap, load bitmap id %s failed", pData->m_strID.GetString());
  }
  return pData->m_pBitmap;
}

void CWceUiLoadBitmap::FreeBmpRes() {
  WceUiDrawStateChanged();
  CWceUiLoadBitmapData* pData = GetData();
  // A private copy stays, as there is no id to load it from again.
  if (!pData || pData->m_nType != WCEUI_RES_BY_ID) return;
  WceUiReleaseBitmap(pData->m_pBitmap);
  pData->m_pBitmap = NULL;
}

// By id, only the id is copied; this handle takes its own reference at its first GetBitmap.
void CWceUiLoadBitmap::DoCopy(const CWceUiLoadBitmap& rhs) {
  WceUiDrawStateChanged();
  CWceUiLoadBitmapData* pRhs = rhs.GetData();
  if (!pRhs) return;
  if (pRhs->m_nType == WCEUI_RES_BY_ID)
    SetBitmapFromRes(pRhs->m_strID.GetString());
  else
    SetBitmapFromApp(pRhs->m_pBitmap);
}

int CWceUiLoadBitmap::GetType() const {
  CWceUiLoadBitmapData* pData = GetData();
  return pData ? pData->m_nType : WCEUI_RES_OWN;
}

LPCTSTR CWceUiLoadBitmap::GetID() const {
  CWceUiLoadBitmapData* pData = GetData();
  return pData ? pData->m_strID.GetString() : u"";
}
