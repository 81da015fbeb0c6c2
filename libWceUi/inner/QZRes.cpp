/*
 * Pairs a LOGFONT or a colour with the GDI handle made from it, and builds full paths of resource
 * files. A handle is created on the first request and kept; a change of the description deletes it
 * first, so the two never disagree. The object goes on owning the handle it returns, which a later
 * change, assignment or destruction deletes.
 */
#include "QZRes.h"
#include <cstring>
#include "QZCheck.h"
#include "QZCommon.h"
#include "QZGVar.h"
#include "QZGlobalData.h"

void QzGetSystemLogFont(LOGFONT* pLogFont) {
  // The stock system font stays the same for the whole run: every new font (each
  // style has one) takes a copy of its LOGFONT, asked of the GDI once.
  static const LOGFONT s_SystemLogFont = [] {
    LOGFONT lf;
    // Zeroed first, so a failing GetObject yields a blank LOGFONT and not stack contents.
    memset(&lf, 0, sizeof(LOGFONT));
    GetObject(GetStockObject(SYSTEM_FONT), sizeof(LOGFONT), &lf);
    return lf;
  }();
  *pLogFont = s_SystemLogFont;
}

BOOL QzIsLogFontEqual(const LOGFONT& lf1, const LOGFONT& lf2) {
  return lf1.lfHeight == lf2.lfHeight && lf1.lfWidth == lf2.lfWidth && lf1.lfEscapement == lf2.lfEscapement &&
         lf1.lfOrientation == lf2.lfOrientation && lf1.lfWeight == lf2.lfWeight && lf1.lfItalic == lf2.lfItalic &&
         lf1.lfUnderline == lf2.lfUnderline && lf1.lfStrikeOut == lf2.lfStrikeOut &&
         lf1.lfCharSet == lf2.lfCharSet && lf1.lfOutPrecision == lf2.lfOutPrecision &&
         lf1.lfClipPrecision == lf2.lfClipPrecision && lf1.lfQuality == lf2.lfQuality &&
         lf1.lfPitchAndFamily == lf2.lfPitchAndFamily && wcsncmp(lf1.lfFaceName, lf2.lfFaceName, LF_FACESIZE) == 0;
}

CWceUiFont::CWceUiFont() : m_hFont(NULL) { QzGetSystemLogFont(&m_LogFont); }

CWceUiFont::~CWceUiFont() { DeleteFont(); }

// Copies the description only; with a shared handle both destructors would delete it. Unlike
// SetLogFont, this drops the handle even when the LOGFONTs are equal.
CWceUiFont& CWceUiFont::operator=(const CWceUiFont& rhs) {
  if (this != &rhs) {
    DeleteFont();
    m_LogFont = rhs.m_LogFont;
  }
  return *this;
}

void CWceUiFont::SetLogFont(const LOGFONT* pLogFont) {
  if (!QZ_CHECK(NULL != pLogFont)) return;
  if (QzIsLogFontEqual(*pLogFont, m_LogFont)) return;
  DeleteFont();
  m_LogFont = *pLogFont;
}

BOOL CWceUiFont::GetLogFont(LOGFONT* pLogFont) const {
  if (!QZ_CHECK(NULL != pLogFont)) return FALSE;
  *pLogFont = m_LogFont;
  return TRUE;
}

HFONT CWceUiFont::GetFont() {
  // A failed creation leaves NULL, so the next call tries again.
  if (!m_hFont) m_hFont = CreateFontIndirect(&m_LogFont);
  return m_hFont;
}

void CWceUiFont::DeleteFont() {
  if (m_hFont) {
    DeleteObject(m_hFont);
    m_hFont = NULL;
  }
}

CWceUiColor& CWceUiColor::operator=(const CWceUiColor& rhs) {
  if (this != &rhs) {
    DeleteBrush();
    m_crColor = rhs.m_crColor;
  }
  return *this;
}

void CWceUiColor::SetColor(COLORREF crColor) {
  if (crColor == m_crColor) return;
  DeleteBrush();
  m_crColor = crColor;
}

HBRUSH CWceUiColor::GetBrush() {
  if (!m_hBrush) m_hBrush = CreateSolidBrush(m_crColor);
  return m_hBrush;
}

void CWceUiColor::DeleteBrush() {
  if (m_hBrush) {
    DeleteObject(m_hBrush);
    m_hBrush = NULL;
  }
}

BOOL QzMakeResPath(LPWSTR pOut, LPCWSTR pSubDir, LPCWSTR pName) {
  // Each failure below leaves pOut as an empty string.
  pOut[0] = 0;
  CQzGVar* pGVar = QzGetGVar();
  LPCWSTR pResDir = pGVar ? pGVar->GetGlobalData()->GetResDir() : NULL;
  if (!pResDir || !*pResDir) {
    QzWriteLogW(3, u"please set the resource directory use WceUiInit or WceUiChangeResDir");
    return FALSE;
  }
  WCHAR szDir[MAX_PATH];
  if (!QzGetRealPath(szDir, pResDir, NULL)) return FALSE;
  size_t nDir = wcslen(szDir), nSub = wcslen(pSubDir), nName = wcslen(pName);
  // The sum leaves out the terminator: with MAX_PATH at 260, 259 units still fit and 260 do not.
  if (nDir + nSub + nName >= MAX_PATH) {
    // Only the name's beginning: a log message longer than 192 units leaves no line.
    QzWriteLogW(3, u"the path of the resource %.64s... is too long (%d units)", pName, (int)(nDir + nSub + nName));
    return FALSE;
  }
  memcpy(pOut, szDir, nDir * sizeof(WCHAR));
  memcpy(pOut + nDir, pSubDir, nSub * sizeof(WCHAR));
  // The extra unit brings the terminator along.
  memcpy(pOut + nDir + nSub, pName, (nName + 1) * sizeof(WCHAR));
  return TRUE;
}
