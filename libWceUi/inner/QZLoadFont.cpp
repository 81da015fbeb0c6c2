/*
 * Turns a font configuration file into a LOGFONT for a CWceUiFont, either a new one or one the
 * caller already has. Both free functions use a reader on the stack that starts from the system
 * font, overlays the keys found in the file and hands out a copy only after a successful load. An
 * existing font is therefore not touched when the load fails.
 */
#include "QZLoadFont.h"
#include <new>
#include "QZCheck.h"
#include "QZRes.h"
#include "QZWriteLogFile.h"
#include "QzConfDoc.h"

CReadFontConfInfo::CReadFontConfInfo() { Reset(); }

CReadFontConfInfo::~CReadFontConfInfo() { Reset(); }

void CReadFontConfInfo::Reset() {
  QzGetSystemLogFont(&m_LogFont);
  m_bLoaded = FALSE;
}

BOOL CReadFontConfInfo::LoadFontConfFile(LPCTSTR pFontConfFile) {
  if (!QZ_CHECK(NULL != pFontConfFile)) return FALSE;
  // A reader used twice must not carry values over from the earlier file, so each load starts from
  // the system font.
  Reset();
  CQzConfDoc doc;
  if (!doc.LoadFile(pFontConfFile, FALSE)) {
    QzWriteLogW(3, u"can not load file %s", pFontConfFile);
    Reset();
    return FALSE;
  }
  // Each row sets exactly one of the two member pointers, because LOGFONT mixes LONG and BYTE
  // fields; the loop stores through the one that is not NULL.
  static const struct {
    LPCWSTR pKey;
    LONG LOGFONT::*pLong;
    BYTE LOGFONT::*pByte;
  } kFields[] = {
      {u"height", &LOGFONT::lfHeight, NULL},
      {u"width", &LOGFONT::lfWidth, NULL},
      {u"escapement", &LOGFONT::lfEscapement, NULL},
      {u"orientation", &LOGFONT::lfOrientation, NULL},
      {u"weight", &LOGFONT::lfWeight, NULL},
      {u"italic", NULL, &LOGFONT::lfItalic},
      {u"underline", NULL, &LOGFONT::lfUnderline},
      {u"strikeout", NULL, &LOGFONT::lfStrikeOut},
      {u"charset", NULL, &LOGFONT::lfCharSet},
      {u"outprecision", NULL, &LOGFONT::lfOutPrecision},
      {u"clipprecision", NULL, &LOGFONT::lfClipPrecision},
      {u"quality", NULL, &LOGFONT::lfQuality},
      {u"pitchandfamily", NULL, &LOGFONT::lfPitchAndFamily},
  };
  for (const auto& field : kFields) {
    LPCWSTR pValue = doc.GetValue(field.pKey);
    if (!pValue) continue;
    long nValue = _wtol(pValue);
    if (field.pLong)
      m_LogFont.*field.pLong = (LONG)nValue;
    else
      m_LogFont.*field.pByte = (BYTE)nValue;
  }
  if (LPCWSTR pFace = doc.GetValue(u"facename")) {
    // wcsncpy adds no terminator when the name fills the count: with LF_FACESIZE 32, a
    // 40-character name is cut to 31 and index 31 takes the 0.
    wcsncpy(m_LogFont.lfFaceName, pFace, LF_FACESIZE - 1);
    m_LogFont.lfFaceName[LF_FACESIZE - 1] = 0;
  }
  m_bLoaded = TRUE;
  return TRUE;
}

BOOL CReadFontConfInfo::GetLogFont(LOGFONT* pLogFont) {
  if (!QZ_CHECK(NULL != pLogFont) || !QZ_CHECK(m_bLoaded)) return FALSE;
  *pLogFont = m_LogFont;
  return TRUE;
}

CWceUiFont* QzLoadFontFromConfFile(LPCTSTR pFontConfFullPath) {
  if (!QZ_CHECK(NULL != pFontConfFullPath)) return NULL;
  CReadFontConfInfo info;
  LOGFONT lf;
  if (!info.LoadFontConfFile(pFontConfFullPath) || !info.GetLogFont(&lf)) {
    QzWriteLogW(3, u"load file %s failed", pFontConfFullPath);
    return NULL;
  }
  CWceUiFont* pFont = new (std::nothrow) CWceUiFont;
  if (pFont) pFont->SetLogFont(&lf);
  return pFont;
}

BOOL QzReLoadFontFromConfFile(CWceUiFont* pWceUiFont, LPCTSTR pFontConfFullPath) {
  if (!QZ_CHECK(NULL != pWceUiFont) || !QZ_CHECK(NULL != pFontConfFullPath)) return FALSE;
  CReadFontConfInfo info;
  LOGFONT lf;
  if (!info.LoadFontConfFile(pFontConfFullPath) || !info.GetLogFont(&lf)) {
    QzWriteLogW(3, u"load file %s failed", pFontConfFullPath);
    return FALSE;
  }
  pWceUiFont->SetLogFont(&lf);
  return TRUE;
}
