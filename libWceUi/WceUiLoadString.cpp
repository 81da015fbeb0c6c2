/*
 * Caches in each handle the text last looked up for its id, with m_bDirty telling when that text
 * is stale. A new id, an assignment or SetDirty sets the flag, and only GetString looks the text
 * up and clears it. Init and the destructor pair the handle's registration with the language;
 * without a language object a lookup fails and gives an empty text.
 */
#include "WceUiLoadString.h"
#include "QZDrawStamp.h"
#include <new>
#include "QZCheck.h"
#include "QZGVar.h"
#include "QZLanguage.h"
#include "QZWriteLogFile.h"

namespace {

CQzLanguage* Language() {
  CQzGVar* pGVar = QzGetGVar();
  return pGVar ? pGVar->GetLanguage() : NULL;
}

// The number as its decimal text (at most 10 digits).
void NumberToId(UINT nTextResID, WCHAR (&szId)[16]) { wsprintfW(szId, u"%u", nTextResID); }

}  // namespace

// Allocates the data record (dirty, empty id) and registers the handle.
void CWceUiLoadString::Init() {
  WceUiDrawStateChanged();
  m_pData = new (std::nothrow) CWceUiLoadStringData;
  // The struct gives the flag no initial value, so it is set here.
  if (QZ_CHECK(NULL != m_pData)) m_pData->m_bDirty = TRUE;
  if (CQzLanguage* pLanguage = Language()) pLanguage->AddLoadStringItem(this);
}

CWceUiLoadString::CWceUiLoadString() { Init(); }

CWceUiLoadString::CWceUiLoadString(LPCTSTR pTextResID) {
  Init();
  if (!QZ_CHECK(NULL != pTextResID) || !QZ_CHECK(*pTextResID)) return;
  if (m_pData) m_pData->m_TextResID.SetString(pTextResID);
}

CWceUiLoadString::CWceUiLoadString(UINT nTextResID) {
  Init();
  WCHAR szId[16];
  NumberToId(nTextResID, szId);
  if (m_pData) m_pData->m_TextResID.SetString(szId);
}

// The list link is not copied; Init registers the new handle on its own.
CWceUiLoadString::CWceUiLoadString(const CWceUiLoadString& rhs) {
  Init();
  if (m_pData && rhs.m_pData) m_pData->m_TextResID.SetString(rhs.m_pData->m_TextResID.GetString());
}

// Unlike SetTextResID, this marks the handle dirty even when both ids are equal; assigning a
// handle to itself leaves the flag as it was.
CWceUiLoadString& CWceUiLoadString::operator=(const CWceUiLoadString& rhs) {
  WceUiDrawStateChanged();
  if (this == &rhs || !m_pData) return *this;
  m_pData->m_TextResID.SetString(rhs.m_pData ? rhs.m_pData->m_TextResID.GetString() : u"");
  m_pData->m_bDirty = TRUE;
  return *this;
}

CWceUiLoadString::~CWceUiLoadString() {
  // The handle leaves the list before its record goes, so a language change cannot reach a
  // destroyed handle.
  if (CQzLanguage* pLanguage = Language()) pLanguage->DelLoadStringItem(this);
  delete m_pData;
}

// Counted where the id changes: a layer refreshes its text with its id at every drawing.
void CWceUiLoadString::SetTextResID(LPCTSTR pTextResID) {
  if (!QZ_CHECK(NULL != pTextResID)) return;
  CWceUiLoadStringData* pData = GetData();
  // Case counts here: "Title" after "title" is a new id. An empty id is accepted and makes
  // GetString return an empty text.
  if (!pData || wcscmp(pData->m_TextResID.GetString(), pTextResID) == 0) return;
  WceUiDrawStateChanged();
  pData->m_TextResID.SetString(pTextResID);
  pData->m_bDirty = TRUE;
}

void CWceUiLoadString::SetTextResID(UINT nTextResID) {
  WCHAR szId[16];
  NumberToId(nTextResID, szId);
  SetTextResID(szId);
}

LPCTSTR CWceUiLoadString::GetTextResID() const {
  CWceUiLoadStringData* pData = GetData();
  return pData ? pData->m_TextResID.GetString() : u"";
}

LPCTSTR CWceUiLoadString::GetString() {
  CWceUiLoadStringData* pData = GetData();
  if (!pData) return u"";
  LPCWSTR pId = pData->m_TextResID.GetString();
  if (*pId == 0) return u"";

  if (pData->m_bDirty) {
    CQzLanguage* pLanguage = Language();
    LPCWSTR pText = pLanguage ? pLanguage->GetText(pId) : NULL;
    if (pText == NULL) {
      QzWriteLogW(3, u"LoadString %s failed", pId);
      // Drops the text of the former id or language, which would otherwise still be returned.
      pData->m_Text.Empty();
    } else if (!pData->m_Text.SetString(pText)) {
      pData->m_Text.Empty();  // no memory for a long text (the check line says so)
    }
    // Cleared after a failure too: a text that becomes available later is seen only once the
    // handle is dirty again.
    pData->m_bDirty = FALSE;
  }
  return pData->m_Text.GetString();
}

void CWceUiLoadString::SetDirty() {
  WceUiDrawStateChanged();
  if (CWceUiLoadStringData* pData = GetData()) pData->m_bDirty = TRUE;
}

CWceUiLoadStringData* CWceUiLoadString::GetData() const {
  if (!QZ_CHECK(NULL != m_pData)) return NULL;
  return m_pData;
}
