/*
 * Shares bitmaps by id through a reference-counted table: a get adds a reference or loads the
 * configuration file, and a release gives one reference back. The global functions turn '/' into
 * '\' first, so both spellings of an id meet in one table entry.
 */
#include "QZGetBitmap.h"
#include "QZDrawStamp.h"
#include "QZCheck.h"
#include "QZGVar.h"
#include "QZLoadRes.h"
#include "QZWriteLogFile.h"
#include "WceUiGenericBitmap.h"

CQzBitmapResLoader::CQzBitmapResLoader() {}

CQzBitmapResLoader::~CQzBitmapResLoader() {
  m_Table.ReportUnreleased(u"%s is not released, reference count is %d. call WceUiReleaseBitmap to release");
}

CWceUiGenericBitmap* CQzBitmapResLoader::Get(LPCTSTR pBitmapID) {
  if (!QZ_CHECK(NULL != pBitmapID)) return NULL;
  WCHAR szPath[MAX_PATH];
  // Built before the table is asked, so a path that cannot be made gives NULL even for a bitmap
  // already held, and no reference is added.
  if (!QzMakeResPath(szPath, u"bitmap\\", pBitmapID)) return NULL;
  if (CWceUiGenericBitmap* pShared = m_Table.AddRef(pBitmapID)) return pShared;
  CWceUiGenericBitmap* pBitmap = QzLoadBitmapFromConfFile(szPath);
  if (!pBitmap) return NULL;
  return m_Table.Add(pBitmapID, pBitmap);
}

void CQzBitmapResLoader::Release(CWceUiGenericBitmap* pBitmap) {
  if (!m_Table.Release(pBitmap)) QzWriteLogW(3, u"call WceUiReleaseBitmap Release but pWceUiBitmap not found");
}

BOOL CQzBitmapResLoader::ReLoad() {
  // Counted before anything can fail, since even a partly failed reload may have changed bitmaps.
  WceUiDrawStateChanged();
  WCHAR szPath[MAX_PATH];
  if (!QzMakeResPath(szPath, u"bitmap\\", u"")) return FALSE;
  BOOL bResult = TRUE;
  m_Table.ForEach([&](LPCWSTR pID, CWceUiGenericBitmap* pBitmap) {
    // Loads into the existing object, so holders keep their pointers; one failure makes the result
    // FALSE but the remaining bitmaps are still tried.
    if (!QzMakeResPath(szPath, u"bitmap\\", pID) || !QzLoadBitmapFromConfFile(pBitmap, szPath)) {
      QzWriteLogW(3, u"change skin load %s failed", szPath);
      bResult = FALSE;
    }
  });
  return bResult;
}

BOOL QzNormalizeResID(LPWSTR pOut, LPCWSTR pID) {
  size_t n = wcslen(pID);
  if (n >= MAX_PATH) {
    // Only the id's beginning: a log message longer than 192 units leaves no line.
    QzWriteLogW(3, u"the resource id %.64s... is too long (%d units)", pID, (int)n);
    return FALSE;
  }
  // Runs to i == n to copy the terminator too; the longest accepted id, 259 units, fills pOut
  // exactly.
  for (size_t i = 0; i <= n; ++i) pOut[i] = pID[i] == u'/' ? u'\\' : pID[i];
  return TRUE;
}

CWceUiGenericBitmap* WceUiGetBitmap(LPCTSTR pBitmapID) {
  if (!QZ_CHECK(NULL != pBitmapID)) return NULL;
  WCHAR szID[MAX_PATH];
  if (!QzNormalizeResID(szID, pBitmapID)) return NULL;
  CQzGVar* pGVar = QzGetGVar();
  return pGVar ? pGVar->GetBitmapResLoader()->Get(szID) : NULL;
}

void WceUiReleaseBitmap(CWceUiGenericBitmap* pBitmap) {
  if (!pBitmap) return;
  CQzGVar* pGVar = QzGetGVar();
  if (pGVar) pGVar->GetBitmapResLoader()->Release(pBitmap);
}
