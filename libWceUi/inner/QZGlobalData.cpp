#include "QZGlobalData.h"
#include <new>
#include "QZCheck.h"
#include "QZCommon.h"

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
    if (!QZ_CHECK(nLen + 1 < MAX_PATH)) return FALSE;
    szPath[nLen++] = u'\\';
    szPath[nLen] = 0;
  }
  rStore.SetString(szPath);
  return TRUE;
}

BOOL CQzGlobalData::SetWndDir(LPCWSTR pWndDir) {
  if (!QZ_CHECK(NULL != pWndDir)) return FALSE;
  return ResolveDir(pWndDir, m_strWndDir);
}

BOOL CQzGlobalData::SetResDir(LPCWSTR pResDir) {
  if (!QZ_CHECK(NULL != pResDir)) return FALSE;
  return ResolveDir(pResDir, m_strResDir);
}

void CQzGlobalData::SetPackPassword(LPCWSTR pPassword) {
  delete[] m_pPackPassword;
  m_pPackPassword = NULL;
  if (!pPassword) return;
  size_t nLen = wcslen(pPassword);
  m_pPackPassword = new (std::nothrow) WCHAR[nLen + 1];
  if (QZ_CHECK(NULL != m_pPackPassword)) wcscpy(m_pPackPassword, pPassword);
}

void CQzGlobalData::ReadScreenInfo() {
  if (m_nBitsPixel != 0) return;
  HDC hDC = GetDC(NULL);
  m_nBitsPixel = GetDeviceCaps(hDC, BITSPIXEL);
  ReleaseDC(NULL, hDC);
  m_nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  m_nScreenHeight = GetSystemMetrics(SM_CYSCREEN);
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
  return _snwprintf(szVersion, 16, u"%u.%u.%u.%u", kVersion[0], kVersion[1], kVersion[2], kVersion[3]);
}
