/*
 * Stores the library's folders, pack password and screen values. Both folder setters go through
 * ResolveDir, which replaces the stored folder only once the full path is ready. The screen values
 * are filled by InitWin or ReadScreenInfo, whichever runs first: a nonzero m_nBitsPixel marks them
 * as known and turns the other into a no-op. InitWin must therefore run before any screen getter
 * if its file is to count.
 */
#include "QZGlobalData.h"
#include "QZDrawStamp.h"
#include <new>
#include "QZCheck.h"
#include "QZCommon.h"
#include "QZWriteLogFile.h"
#include "WceUiXml.h"

namespace {
const BYTE kVersion[4] = {1, 3, 0, 0};
}

CQzGlobalData::CQzGlobalData()
    : m_hInstance(NULL), m_nBitsPixel(0), m_pPackPassword(NULL), m_nScreenWidth(0), m_nScreenHeight(0) {}

CQzGlobalData::~CQzGlobalData() { SetPackPassword(NULL); }

BOOL CQzGlobalData::ResolveDir(LPCWSTR pDir, CQuickString<32>& rStore) {
  WCHAR szPath[MAX_PATH];
  if (!QzGetRealPath(szPath, pDir, NULL)) return FALSE;
  size_t nLen = wcslen(szPath);
  if (nLen == 0 || (szPath[nLen - 1] != u'\\' && szPath[nLen - 1] != u'/')) {
    // Room for the separator and the terminator: with MAX_PATH at 260, a path of 258 units is the
    // longest that can still take the backslash.
    if (!QZ_CHECK(nLen + 1 < MAX_PATH)) return FALSE;
    szPath[nLen++] = u'\\';
    szPath[nLen] = 0;
  }
  // A long folder that finds no memory keeps the old one (SetString logs it).
  return rStore.SetString(szPath) != NULL;
}

BOOL CQzGlobalData::SetWndDir(LPCWSTR pWndDir) {
  // Runs before the checks, so a call that fails signals the change as well.
  WceUiDrawStateChanged();
  if (!QZ_CHECK(NULL != pWndDir)) return FALSE;
  return ResolveDir(pWndDir, m_strWndDir);
}

BOOL CQzGlobalData::SetResDir(LPCWSTR pResDir) {
  WceUiDrawStateChanged();
  if (!QZ_CHECK(NULL != pResDir)) return FALSE;
  return ResolveDir(pResDir, m_strResDir);
}

void CQzGlobalData::SetPackPassword(LPCWSTR pPassword) {
  // The new text may be the current one (WceUiGetPackPassword): copy it before
  // the old copy is freed.
  LPWSTR pCopy = NULL;
  if (pPassword) {
    pCopy = new (std::nothrow) WCHAR[wcslen(pPassword) + 1];
    if (QZ_CHECK(NULL != pCopy)) wcscpy(pCopy, pPassword);
  }
  // Also reached when the allocation failed; the old password is then dropped rather than kept.
  delete[] m_pPackPassword;
  m_pPackPassword = pCopy;
}

void CQzGlobalData::ReadScreenInfo() {
  if (m_nBitsPixel != 0) return;
  HDC hDC = GetDC(NULL);
  m_nBitsPixel = GetDeviceCaps(hDC, BITSPIXEL);
  ReleaseDC(NULL, hDC);
  m_nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  m_nScreenHeight = GetSystemMetrics(SM_CYSCREEN);
}

void CQzGlobalData::InitWin() {
  if (m_nBitsPixel != 0) return;
  // The defaults go in first, so every early return below leaves a complete set, and the nonzero
  // depth keeps ReadScreenInfo from replacing it.
  m_nBitsPixel = 16;
  m_nScreenWidth = 480;
  m_nScreenHeight = 272;

  CWceUiXmlDoc doc;
  const WCHAR kFileName[] = u"wceui.xml";
  WCHAR szPath[MAX_PATH];
  BOOL bLoaded = FALSE;
  if (QzGetExeDir(szPath) > 0 && wcslen(szPath) + wcslen(kFileName) < MAX_PATH) {
    wcscat(szPath, kFileName);
    bLoaded = doc.LoadXmlFile(szPath, FALSE);
  }
  // The fixed path is tried only when the file beside the program did not load.
  if (!bLoaded && !doc.LoadXmlFile(u"c:\\wceui.xml", FALSE)) {
    QzWriteLogW(3, u"Load xml file c:\\wceui.xml failed. use m_nBitsPixel = 16, m_nScreenWidth = 480, "
                   u"m_nScreenHeight = 272");
    return;
  }
  CWceUiXmlElem* pRootElem = doc.GetRootElem();
  if (!QZ_CHECK(NULL != pRootElem)) return;
  LPCWSTR pWidth = pRootElem->GetAttribute(u"width");
  LPCWSTR pHeight = pRootElem->GetAttribute(u"height");
  // The sizes count only as a pair: with one missing, neither is used, and "bitspixel" is not
  // read, so the depth stays 16.
  if (pWidth == NULL || pHeight == NULL) {
    QzWriteLogW(3, u"the screen width item or screen height item can't be found, use m_nScreenWidth = 480, "
                   u"m_nScreenHeight = 272");
    return;
  }
  m_nScreenWidth = _wtoi(pWidth);
  m_nScreenHeight = _wtoi(pHeight);
  if (LPCWSTR pBitsPixel = pRootElem->GetAttribute(u"bitspixel"))
    m_nBitsPixel = _wtoi(pBitsPixel);
  else
    QzWriteLogW(3, u"the bitspixel item can't be found, use m_nBitsPixel = 16");
}

int CQzGlobalData::GetBitsPixel() {
  ReadScreenInfo();
  return m_nBitsPixel;
}

int CQzGlobalData::GetScreenWidth() {
  ReadScreenInfo();
  return m_nScreenWidth;
}

int CQzGlobalData::GetScreenHeight() {
  ReadScreenInfo();
  return m_nScreenHeight;
}

int CQzGlobalData::GetVersionString(LPWSTR szVersion) {
  if (!QZ_CHECK(NULL != szVersion)) return 0;
  // Four BYTE parts need at most 12 digits and 3 dots, so 15 units and the terminator fit into 16.
  return _snwprintf(szVersion, 16, u"%u.%u.%u.%u", kVersion[0], kVersion[1], kVersion[2], kVersion[3]);
}
