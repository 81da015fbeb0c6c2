/*
 * Shares colour objects by id, taking their values from one colour file that is loaded on first
 * need and then kept in m_ColorDoc. A get makes sure of the file, then adds a reference or creates
 * the object; a skin change rereads the file and updates the existing objects.
 */
#include "QZGetColor.h"
#include "QZDrawStamp.h"
#include <new>
#include "QZCheck.h"
#include "QZGVar.h"
#include "QZGlobal.h"
#include "QZWriteLogFile.h"

CQzColorResLoader::CQzColorResLoader() {}

CQzColorResLoader::~CQzColorResLoader() {
  m_Table.ReportUnreleased(u"%s is not released, reference count is %d. call WceUiReleaseColor to release");
}

BOOL CQzColorResLoader::LoadColorFile() {
  WCHAR szPath[MAX_PATH];
  if (!QzMakeResPath(szPath, u"color\\", u"wceui.color")) return FALSE;
  if (m_ColorDoc.IsLoaded()) return TRUE;
  if (!m_ColorDoc.LoadFile(szPath, FALSE)) {
    QzWriteLogW(3, u"load file %s failed", szPath);
    return FALSE;
  }
  return TRUE;
}

CWceUiColor* CQzColorResLoader::Get(LPCTSTR pColorID) {
  if (!QZ_CHECK(NULL != pColorID)) return NULL;
  // Comes before the table lookup, so while the file cannot be loaded even a colour already held
  // is refused.
  if (!LoadColorFile()) return NULL;
  if (CWceUiColor* pShared = m_Table.AddRef(pColorID)) return pShared;
  LPCWSTR pValue = m_ColorDoc.GetValue(pColorID);
  if (!pValue) return NULL;
  CWceUiColor* pColor = new (std::nothrow) CWceUiColor(ConvertHexStrToColor(pValue));
  if (!pColor) return NULL;
  return m_Table.Add(pColorID, pColor);
}

void CQzColorResLoader::Release(CWceUiColor* pColor) {
  if (!m_Table.Release(pColor)) QzWriteLogW(3, u"call WceUiReleaseColor Release but pWceUiColor not found");
}

BOOL CQzColorResLoader::ReLoad() {
  WceUiDrawStateChanged();
  // LoadColorFile returns at once for a loaded document, so without this Clean the old skin's
  // values would stay in use.
  if (m_ColorDoc.IsLoaded()) m_ColorDoc.Clean();
  if (!LoadColorFile()) return FALSE;
  BOOL bResult = TRUE;
  m_Table.ForEach([&](LPCWSTR pID, CWceUiColor* pColor) {
    LPCWSTR pValue = m_ColorDoc.GetValue(pID);
    // An id that the new file lacks keeps its old colour; the others are still updated, and the
    // result is FALSE.
    if (!pValue) {
      QzWriteLogW(3, u"load %s color failed when changing skin", pID);
      bResult = FALSE;
      return;
    }
    pColor->SetColor(ConvertHexStrToColor(pValue));
  });
  return bResult;
}

CWceUiColor* WceUiGetColor(LPCTSTR pColorID) {
  if (!QZ_CHECK(NULL != pColorID)) return NULL;
  CQzGVar* pGVar = QzGetGVar();
  return pGVar ? pGVar->GetColorResLoader()->Get(pColorID) : NULL;
}

void WceUiReleaseColor(CWceUiColor* pColor) {
  if (!pColor) return;
  CQzGVar* pGVar = QzGetGVar();
  if (pGVar) pGVar->GetColorResLoader()->Release(pColor);
}
