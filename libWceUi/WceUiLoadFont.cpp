#include "WceUiLoadFont.h"
#include "QZDrawStamp.h"
#include <new>
#include "QZCheck.h"
#include "QZGetFont.h"
#include "QZRes.h"
#include "QZWriteLogFile.h"
#include "QuickString.h"

struct CWceUiLoadFontData {
  CWceUiFont m_OwnFont;
  CWceUiFont* m_pFont = NULL;  // the font in use: the own font, or the shared one once fetched
  int m_nType = WCEUI_RES_OWN;
  CQuickString<16> m_strID;
  CWceUiLoadFontData() { m_pFont = &m_OwnFont; }
};

namespace {

// The LOGFONT of a GDI font; the system font's (with the line) when the handle is bad.
// The callers check the handle themselves, so that the check line names them.
void ReadLogFont(HFONT hFont, LOGFONT* pLogFont, LPCWSTR pFailLine) {
  if (GetObject(hFont, sizeof(LOGFONT), pLogFont) == 0) {
    QzWriteLogW(3, pFailLine, (int)GetLastError());
    QzGetSystemLogFont(pLogFont);
  }
}

}  // namespace

CWceUiLoadFont::CWceUiLoadFont() : m_pData(new (std::nothrow) CWceUiLoadFontData) {}

CWceUiLoadFont::CWceUiLoadFont(LPCTSTR pFontID) : m_pData(new (std::nothrow) CWceUiLoadFontData) {
  SetFontFromRes(pFontID);
}

CWceUiLoadFont::CWceUiLoadFont(HFONT hFont) : m_pData(new (std::nothrow) CWceUiLoadFontData) {
  QZ_CHECK(NULL != hFont);
  LOGFONT lf;
  ReadLogFont(hFont, &lf, u"GetObject in CWceUiLoadFont(HFONT hFont) failed, GetLastError is %d");
  SetOwnLogFont(lf);
}

CWceUiLoadFont::CWceUiLoadFont(const LOGFONT& logFont) : m_pData(new (std::nothrow) CWceUiLoadFontData) {
  SetOwnLogFont(logFont);
}

CWceUiLoadFont::CWceUiLoadFont(const CWceUiLoadFont& rhs) : m_pData(new (std::nothrow) CWceUiLoadFontData) {
  DoCopy(rhs);
}

CWceUiLoadFont::~CWceUiLoadFont() {
  Clean();
  delete m_pData;
}

CWceUiLoadFont& CWceUiLoadFont::operator=(const CWceUiLoadFont& rhs) {
  if (this != &rhs) {
    Clean();
    DoCopy(rhs);
  }
  return *this;
}

CWceUiLoadFontData* CWceUiLoadFont::GetData() const {
  QZ_CHECK(NULL != m_pData);
  return m_pData;
}

void CWceUiLoadFont::SetDefault() {
  WceUiDrawStateChanged();
  CWceUiLoadFontData* pData = GetData();
  if (!pData) return;
  pData->m_OwnFont = CWceUiFont();
  pData->m_pFont = &pData->m_OwnFont;
  pData->m_nType = WCEUI_RES_OWN;
}

void CWceUiLoadFont::Clean() {
  WceUiDrawStateChanged();
  CWceUiLoadFontData* pData = GetData();
  if (!pData) return;
  if (pData->m_nType == WCEUI_RES_BY_ID) WceUiReleaseFont(pData->m_pFont);
  SetDefault();
}

void CWceUiLoadFont::SetOwnLogFont(const LOGFONT& logFont) {
  WceUiDrawStateChanged();
  CWceUiLoadFontData* pData = GetData();
  if (!pData) return;
  pData->m_OwnFont.SetLogFont(&logFont);
  pData->m_pFont = &pData->m_OwnFont;
  pData->m_nType = WCEUI_RES_OWN;
}

void CWceUiLoadFont::SetFontFromRes(LPCTSTR pFontID) {
  WceUiDrawStateChanged();
  CWceUiLoadFontData* pData = GetData();
  if (!pData) return;
  if (!QZ_CHECK(NULL != pFontID && *pFontID)) {
    Clean();
    return;
  }
  if (pData->m_nType == WCEUI_RES_BY_ID && _wcsicmp(pData->m_strID.GetString(), pFontID) == 0) return;
  Clean();
  pData->m_strID.SetString(pFontID);
  pData->m_nType = WCEUI_RES_BY_ID;
  pData->m_pFont = NULL;
}

// The LOGFONT is read before the handle lets go of its font: hFont may be the
// handle of the font this object holds, which Clean deletes.
void CWceUiLoadFont::SetFontFromHFONT(HFONT hFont) {
  QZ_CHECK(NULL != hFont);
  LOGFONT lf;
  ReadLogFont(hFont, &lf, u"GetObject in CWceUiLoadFont::SetFontFromHFONT failed, GetLastError is %d");
  Clean();
  SetOwnLogFont(lf);
}

void CWceUiLoadFont::SetFontFromLOGFONT(const LOGFONT& logFont) {
  // A copy first: logFont may lie in this handle's own font.
  LOGFONT lf = logFont;
  Clean();
  SetOwnLogFont(lf);
}

void CWceUiLoadFont::DoCopy(const CWceUiLoadFont& rhs) {
  WceUiDrawStateChanged();
  CWceUiLoadFontData* pRhs = rhs.GetData();
  if (!pRhs) return;
  if (pRhs->m_nType == WCEUI_RES_BY_ID) {
    SetFontFromRes(pRhs->m_strID.GetString());
  } else {
    LOGFONT lf;
    pRhs->m_OwnFont.GetLogFont(&lf);
    SetFontFromLOGFONT(lf);
  }
}

HFONT CWceUiLoadFont::GetFont() {
  CWceUiLoadFontData* pData = GetData();
  if (!pData) return NULL;
  if (pData->m_nType == WCEUI_RES_BY_ID && !pData->m_pFont) {
    pData->m_pFont = WceUiGetFont(pData->m_strID.GetString());
    if (!pData->m_pFont) {
      QzWriteLogW(3, u"load font id %s failed use default font", pData->m_strID.GetString());
      // Still by id, so the next call tries again.
      LOGFONT lf;
      QzGetSystemLogFont(&lf);
      pData->m_OwnFont.SetLogFont(&lf);
      return pData->m_OwnFont.GetFont();
    }
  }
  return pData->m_pFont ? pData->m_pFont->GetFont() : NULL;
}

int CWceUiLoadFont::GetType() const {
  CWceUiLoadFontData* pData = GetData();
  return pData ? pData->m_nType : WCEUI_RES_OWN;
}

LPCTSTR CWceUiLoadFont::GetID() const {
  CWceUiLoadFontData* pData = GetData();
  return pData ? pData->m_strID.GetString() : u"";
}
