/*
 * Passes the library's start-up, settings and language calls on to the shared objects reached
 * through QzGetGVar, and reads registry values with a strict check of type and size. The global
 * data is looked up again on each call, and its getters fall back to 0, NULL or an empty string
 * when it is missing. A skin change stores the new folder before the shared resources are
 * reloaded.
 */
#include "WceUiCommon.h"
#include "QZCheck.h"
#include "QZGVar.h"
#include "QZGetBitmap.h"
#include "QZGetColor.h"
#include "QZGetFont.h"
#include "QZGlobalData.h"
#include "QZLanguage.h"
#include "QZWriteLogFile.h"

namespace {

// NULL when there is no CQzGVar, so callers test the result before using it.
CQzGlobalData* GlobalData() {
  CQzGVar* pGVar = QzGetGVar();
  return pGVar ? pGVar->GetGlobalData() : NULL;
}

CQzLanguage* Language() {
  CQzGVar* pGVar = QzGetGVar();
  return pGVar ? pGVar->GetLanguage() : NULL;
}

}  // namespace

BOOL WceUiInit(HINSTANCE hInstance, LPCWSTR pWndDir, LPCWSTR pResDir, LPCWSTR pLangFilePath, BOOL bEscape) {
  if (!QZ_CHECK(NULL != hInstance) || !QZ_CHECK(NULL != pWndDir) || !QZ_CHECK(NULL != pResDir) ||
      !QZ_CHECK(NULL != pLangFilePath))
    return FALSE;
  CQzGlobalData* pGlobalData = GlobalData();
  if (!pGlobalData) return FALSE;
  pGlobalData->SetInstance(hInstance);
  pGlobalData->SetWndDir(pWndDir);
  pGlobalData->SetResDir(pResDir);
  // A language file that cannot be loaded is reported by the language itself.
  if (CQzLanguage* pLanguage = Language()) pLanguage->SetLanguage(pLangFilePath, bEscape);
  return TRUE;
}

HINSTANCE WceUiGetInstanceHandle() {
  CQzGlobalData* pGlobalData = GlobalData();
  HINSTANCE hInstance = pGlobalData ? pGlobalData->GetInstance() : NULL;
  // A missing instance is reported here, whereas the screen getters below quietly return 0.
  // WceUiInit is what stores it.
  if (!QZ_CHECK(NULL != hInstance)) return NULL;
  return hInstance;
}

int WceUiGetBitsPixel() {
  CQzGlobalData* pGlobalData = GlobalData();
  return pGlobalData ? pGlobalData->GetBitsPixel() : 0;
}

int WceUiGetScreenWidth() {
  CQzGlobalData* pGlobalData = GlobalData();
  return pGlobalData ? pGlobalData->GetScreenWidth() : 0;
}

int WceUiGetScreenHeight() {
  CQzGlobalData* pGlobalData = GlobalData();
  return pGlobalData ? pGlobalData->GetScreenHeight() : 0;
}

BOOL WceUiChangeResDir(LPCWSTR pResDir) {
  if (!QZ_CHECK(NULL != pResDir)) return FALSE;
  CQzGVar* pGVar = QzGetGVar();
  if (!pGVar) return FALSE;
  // The folder must be set before the reloads, which are to read from it. If it is refused,
  // nothing is reloaded.
  if (!pGVar->GetGlobalData()->SetResDir(pResDir)) return FALSE;
  // All three are asked, also when one of them fails.
  BOOL bBitmaps = pGVar->GetBitmapResLoader()->ReLoad();
  BOOL bFonts = pGVar->GetFontResLoader()->ReLoad();
  BOOL bColors = pGVar->GetColorResLoader()->ReLoad();
  // FALSE undoes nothing: the new folder stays set, and so do the reloads that succeeded.
  return bBitmaps && bFonts && bColors;
}

BOOL WceUIChangeLanguage(LPCWSTR pLangFilePath, BOOL bEscape) {
  if (!QZ_CHECK(NULL != pLangFilePath)) return FALSE;
  CQzLanguage* pLanguage = Language();
  if (!pLanguage || !pLanguage->SetLanguage(pLangFilePath, bEscape)) {
    QzWriteLogW(3, u"SetLanguage %s failed", pLangFilePath);
    return FALSE;
  }
  return TRUE;
}

void WceUiSetPackPassword(LPCWSTR pPassword) {
  if (CQzGlobalData* pGlobalData = GlobalData()) pGlobalData->SetPackPassword(pPassword);
}

LPCWSTR WceUiGetPackPassword() {
  CQzGlobalData* pGlobalData = GlobalData();
  return pGlobalData ? pGlobalData->GetPackPassword() : NULL;
}

BOOL WceUiSetLogFile(LPCWSTR pLogDir, DWORD nMaxLogFileSize) {
  if (NULL == pLogDir || 0 == nMaxLogFileSize) return FALSE;
  return QzSetLogFile(pLogDir, nMaxLogFileSize);
}

LPCWSTR WceUiGetWndDir() {
  CQzGlobalData* pGlobalData = GlobalData();
  return pGlobalData ? pGlobalData->GetWndDir() : u"";
}

BOOL WceUiIsRectLarge(const RECT* lpRect) {
  if (!QZ_CHECK(NULL != lpRect)) return FALSE;
  // All four edges must match; these are the values a background item uses for a rectangle that is
  // not set.
  return lpRect->left == -65535 && lpRect->top == -65535 && lpRect->right == 65535 && lpRect->bottom == 65535;
}

int WceUiGetVerString(LPWSTR pVersionStr) {
  if (!QZ_CHECK(NULL != pVersionStr)) return 0;
  CQzGlobalData* pGlobalData = GlobalData();
  return pGlobalData ? pGlobalData->GetVersionString(pVersionStr) : 0;
}

namespace {
// The table is indexed by the type's own value, so 1 gives REG_SZ and 7 REG_MULTI_SZ. A higher
// type such as 11 is written into pBuf as "type 11", so pBuf must live as long as the result is
// used.
LPCWSTR RegTypeName(DWORD dwType, WCHAR* pBuf, size_t nChars) {
  static LPCWSTR const kNames[] = {u"REG_NONE",  u"REG_SZ",               u"REG_EXPAND_SZ", u"REG_BINARY",
                                   u"REG_DWORD", u"REG_DWORD_BIG_ENDIAN", u"REG_LINK",      u"REG_MULTI_SZ"};
  if (dwType < sizeof kNames / sizeof kNames[0]) return kNames[dwType];
  _snwprintf(pBuf, nChars, u"type %u", (unsigned)dwType);
  // _snwprintf leaves out the terminating zero when the text fills the buffer.
  pBuf[nChars - 1] = 0;
  return pBuf;
}
}  // namespace

void WceUiLogRegValueRefused(LPCWSTR pName, DWORD dwTypeFound, DWORD cbFound) {
  WCHAR szType[24];
  QzWriteLogW(2, u"Registry value \"%s\" is %s of %u bytes, not taken: treated as missing", pName ? pName : u"",
              RegTypeName(dwTypeFound, szType, sizeof szType / sizeof szType[0]), (unsigned)cbFound);
}

LONG WceUiRegQueryValue(HKEY hKey, LPCWSTR pName, DWORD dwType, void* pData, DWORD* pcbData, DWORD cbExact) {
  if (!QZ_CHECK(NULL != pcbData)) return ERROR_INVALID_PARAMETER;
  // The length goes into a local, so *pcbData keeps the caller's room size on every failure.
  DWORD dwFound = REG_NONE, cb = *pcbData;
  LONG lResult = RegQueryValueExW(hKey, pName, NULL, &dwFound, (LPBYTE)pData, &cb);
  // ERROR_MORE_DATA goes on to the next test, so a value that is too long is logged as refused.
  if (lResult != ERROR_SUCCESS && lResult != ERROR_MORE_DATA) return lResult;
  // For a REG_DWORD with cbExact 4, a REG_SZ of 10 bytes ends here. The query may already have
  // filled pData by then, so its contents count only after ERROR_SUCCESS.
  if (lResult == ERROR_MORE_DATA || dwFound != dwType || (cbExact != 0 && cb != cbExact)) {
    WceUiLogRegValueRefused(pName, dwFound, cb);
    return ERROR_INVALID_DATA;
  }
  *pcbData = cb;
  return ERROR_SUCCESS;
}
