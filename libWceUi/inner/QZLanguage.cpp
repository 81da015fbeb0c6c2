/*
 * Serves texts from one of two documents and switches between them when a language loads.
 * SetLanguage fills the spare, flips m_nCurDoc, cleans the old document and marks the registered
 * handles dirty; GetText reads only the current one.
 */
#include "QZLanguage.h"
#include "QZDrawStamp.h"
#include "QZCheck.h"
#include "QZCommon.h"
#include "QZWriteLogFile.h"
#include "WceUiLoadString.h"

CQzLanguage::CQzLanguage() : m_nCurDoc(0), m_LoadStrings(CWceUiLoadString::LinkOffset()) {}

// Handles still alive only lose their registration.
CQzLanguage::~CQzLanguage() { m_LoadStrings.RemoveAll(); }

BOOL CQzLanguage::SetLanguage(LPCWSTR pLangeFilePath, BOOL bEscape) {
  WceUiDrawStateChanged();
  if (!QZ_CHECK(NULL != pLangeFilePath)) return FALSE;

  WCHAR szRealPath[MAX_PATH];
  if (!QzGetRealPath(szRealPath, pLangeFilePath, NULL)) {
    QzWriteLogW(3, u"CQzLanguage::SetLanguage, cannot resolve the path %s", pLangeFilePath);
    return FALSE;
  }

  // The current document keeps serving texts until the new one has loaded.
  CQzConfDoc& newDoc = m_Docs[1 - m_nCurDoc];
  newDoc.Clean();
  if (!newDoc.LoadFile(szRealPath, bEscape)) return FALSE;  // the loader logged why

  // The commit point: each return above leaves the index, and with it the texts in use, unchanged.
  m_nCurDoc = 1 - m_nCurDoc;
  m_Docs[1 - m_nCurDoc].Clean();
  // Must follow the switch, or a handle could fetch its text from the old document again.
  SetAllDirty();
  m_LangPath.SetString(pLangeFilePath);
  return TRUE;
}

LPCWSTR CQzLanguage::GetText(LPCWSTR pTextResID) const {
  if (pTextResID == NULL || !Doc().IsLoaded()) return NULL;
  return Doc().GetValue(pTextResID);
}

LPCWSTR CQzLanguage::GetText(UINT nTextResID) const {
  if (!Doc().IsLoaded()) return NULL;
  return Doc().GetValue(nTextResID);
}

void CQzLanguage::AddLoadStringItem(CWceUiLoadString* pLoadStringItem) {
  if (!QZ_CHECK(NULL != pLoadStringItem)) return;
  m_LoadStrings.AddHead(pLoadStringItem);
}

void CQzLanguage::DelLoadStringItem(CWceUiLoadString* pLoadStringItem) {
  if (!QZ_CHECK(NULL != pLoadStringItem)) return;
  m_LoadStrings.Remove(pLoadStringItem);
}

void CQzLanguage::SetAllDirty() {
  WceUiDrawStateChanged();
  // GetNext needs p after SetDirty has run, so SetDirty must not unregister the handle.
  for (CWceUiLoadString* p = m_LoadStrings.GetHead(); p != NULL; p = m_LoadStrings.GetNext(p)) p->SetDirty();
}
