/*
 * Shares fonts by id in a reference-counted table, loading a font's configuration file when the id
 * is not yet held. Ids pass through QzNormalizeResID on the way in, so the loader's own Get
 * expects '\' separators.
 */
#include "QZGetFont.h"
#include "QZDrawStamp.h"
#include "QZCheck.h"
#include "QZGVar.h"
#include "QZGetBitmap.h"
#include "QZLoadFont.h"
#include "QZWriteLogFile.h"

CQzFontResLoader::CQzFontResLoader() {}

CQzFontResLoader::~CQzFontResLoader() {
  m_Table.ReportUnreleased(u"%s is not released, reference count is %d. call WceUiReleaseFont to release");
}

CWceUiFont* CQzFontResLoader::Get(LPCTSTR pFontID) {
  if (!QZ_CHECK(NULL != pFontID)) return NULL;
  WCHAR szPath[MAX_PATH];
  if (!QzMakeResPath(szPath, u"font\\", pFontID)) return NULL;
  // A held font is returned without reading its file again; the caller owes one release for this
  // reference too.
  if (CWceUiFont* pShared = m_Table.AddRef(pFontID)) return pShared;
  CWceUiFont* pFont = QzLoadFontFromConfFile(szPath);
  if (!pFont) return NULL;
  return m_Table.Add(pFontID, pFont);
}

void CQzFontResLoader::Release(CWceUiFont* pFont) {
  if (!m_Table.Release(pFont)) QzWriteLogW(3, u"call WceUiReleaseFont Release but pWceUiFont not found");
}

BOOL CQzFontResLoader::ReLoad() {
  WceUiDrawStateChanged();
  WCHAR szPath[MAX_PATH];
  if (!QzMakeResPath(szPath, u"font\\", u"")) return FALSE;
  BOOL bResult = TRUE;
  m_Table.ForEach([&](LPCWSTR pID, CWceUiFont* pFont) {
    // When the path cannot be made, the reload is skipped and that font stays as it was; the loop
    // goes on with the other fonts.
    if (!QzMakeResPath(szPath, u"font\\", pID) || !QzReLoadFontFromConfFile(pFont, szPath)) {
      QzWriteLogW(3, u"change skin load %s failed", szPath);
      bResult = FALSE;
    }
  });
  return bResult;
}

CWceUiFont* WceUiGetFont(LPCTSTR pFontID) {
  if (!QZ_CHECK(NULL != pFontID)) return NULL;
  WCHAR szID[MAX_PATH];
  if (!QzNormalizeResID(szID, pFontID)) return NULL;
  CQzGVar* pGVar = QzGetGVar();
  return pGVar ? pGVar->GetFontResLoader()->Get(szID) : NULL;
}

void WceUiReleaseFont(CWceUiFont* pFont) {
  if (!pFont) return;
  CQzGVar* pGVar = QzGetGVar();
  if (pGVar) pGVar->GetFontResLoader()->Release(pFont);
}
