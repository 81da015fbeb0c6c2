/*
 * Builds, cuts and creates paths held in MAX_PATH buffers. A relative path is joined to a base
 * directory, by default that of the executable, while its "." and ".." segments are resolved as
 * they are met. The base is joined without adding a separator, so it must end in one, as the
 * executable's directory does after its file name is cut off. A result that does not fit is
 * refused rather than shortened.
 */
#include "QZCommon.h"
#include "QZCheck.h"

namespace {

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

bool IsDirectory(LPCWSTR pPath) {
  DWORD nAttr = GetFileAttributesW(pPath);
  // INVALID_FILE_ATTRIBUTES has all bits set, so a missing path would pass the directory test
  // alone.
  return nAttr != INVALID_FILE_ATTRIBUTES && (nAttr & FILE_ATTRIBUTE_DIRECTORY);
}

// A path being built in a MAX_PATH buffer; remembers when something did not fit.
class CPathBuilder {
 public:
  explicit CPathBuilder(LPWSTR pBuf) : m_pBuf(pBuf) { m_pBuf[0] = 0; }
  void Append(LPCWSTR p, size_t n) {
    // The overflow sticks: a later, shorter piece must not be added behind a gap. >= leaves room
    // for the terminator.
    if (m_bOverflow || m_nLen + n >= MAX_PATH) {
      m_bOverflow = true;
      return;
    }
    for (size_t i = 0; i < n; ++i) m_pBuf[m_nLen++] = p[i];
    m_pBuf[m_nLen] = 0;
  }
  void Append(LPCWSTR p) { Append(p, wcslen(p)); }
  // Drops the last folder: cuts after the separator that precedes the final
  // one (searching back from the second-to-last unit); "\" and a path without
  // such a separator stay.
  void RemoveLastFolder() {
    if (m_nLen < 2) return;
    // "C:\a\b\" has length 7; the search starts at index 5, finds the separator at 4 and leaves
    // "C:\a\".
    for (size_t i = m_nLen - 1; i-- > 0;) {
      if (IsSeparator(m_pBuf[i])) {
        m_nLen = i + 1;
        m_pBuf[m_nLen] = 0;
        return;
      }
    }
  }
  bool Fits() const { return !m_bOverflow; }

 private:
  LPWSTR m_pBuf;
  size_t m_nLen = 0;
  bool m_bOverflow = false;
};

}  // namespace

// Tests whole names only: "a\..\b" gives TRUE, "a..b" and "..." give FALSE.
BOOL QzPathNamesDots(LPCWSTR pPath) {
  for (LPCWSTR pName = pPath;;) {
    LPCWSTR pEnd = pName;
    while (*pEnd && !IsSeparator(*pEnd)) ++pEnd;
    if (pName[0] == '.' && (pEnd == pName + 1 || (pName[1] == '.' && pEnd == pName + 2))) return TRUE;
    if (*pEnd == 0) return FALSE;
    pName = pEnd + 1;
  }
}

int QzGetExeDir(LPWSTR pExePath) {
  if (!QZ_CHECK(NULL != pExePath)) return 0;
  DWORD nLen = GetModuleFileNameW(NULL, pExePath, MAX_PATH);
  // A path that was cut to the buffer returns MAX_PATH; it is dropped whole, leaving an empty
  // string.
  if (!QZ_CHECK(nLen < MAX_PATH)) nLen = 0;
  pExePath[nLen] = 0;
  WCHAR* pSlash = wcsrchr(pExePath, u'\\');
  if (pSlash) pSlash[1] = 0;
  return (int)nLen;
}

BOOL QzGetRealPath(LPWSTR pRealPath, LPCWSTR pInputPath, LPCWSTR pBaseDir) {
  if (!QZ_CHECK(NULL != pRealPath)) return FALSE;
  if (!QZ_CHECK(NULL != pInputPath)) {
    pRealPath[0] = 0;
    return FALSE;
  }
  WCHAR szExeDir[MAX_PATH];
  if (!pBaseDir) {
    QzGetExeDir(szExeDir);
    pBaseDir = szExeDir;
  }

  // Built apart from the output, so pRealPath may be the same buffer as the input or the base.
  WCHAR szResult[MAX_PATH];
  CPathBuilder result(szResult);
  size_t nInput = wcslen(pInputPath);
  if (nInput == 0) {
    result.Append(pBaseDir);
  } else if (nInput == 1) {
    if (pInputPath[0] == u'.') {
      result.Append(pBaseDir);
    } else if (IsSeparator(pInputPath[0])) {
      result.Append(pInputPath);
    } else {
      result.Append(pBaseDir);
      result.Append(pInputPath);
    }
  } else if (pInputPath[0] == u'\\' || pInputPath[1] == u':') {
    result.Append(pInputPath);
  } else {
    // With base "C:\app\bin\", the input "..\x\y" goes to "C:\app\", then "C:\app\x\", then
    // "C:\app\x\y".
    result.Append(pBaseDir);
    LPCWSTR pSegment = pInputPath;
    for (LPCWSTR p = pInputPath; *p; ++p) {
      if (!IsSeparator(*p)) continue;
      size_t n = (size_t)(p - pSegment);
      if (n == 2 && pSegment[0] == u'.' && pSegment[1] == u'.') {
        result.RemoveLastFolder();
      } else if (!(n == 1 && pSegment[0] == u'.')) {
        result.Append(pSegment, n);
        result.Append(u"\\", 1);
      }
      pSegment = p + 1;
    }
    result.Append(pSegment);
  }

  // The check logs its expression as text, so this variable's name appears in the log.
  BOOL bFits = result.Fits();
  if (!QZ_CHECK(bFits)) {
    pRealPath[0] = 0;
    return FALSE;
  }
  wcscpy(pRealPath, szResult);
  return TRUE;
}

BOOL QzGetDirPathFromFilePath(LPWSTR pFilePath) {
  if (!QZ_CHECK(NULL != pFilePath)) return FALSE;
  WCHAR* pLast = NULL;
  for (WCHAR* p = pFilePath; *p; ++p)
    if (IsSeparator(*p)) pLast = p;
  if (!pLast) return FALSE;
  pLast[1] = 0;
  return TRUE;
}

BOOL QzMakeDir(LPCWSTR pMakeDir) {
  if (!QZ_CHECK(NULL != pMakeDir)) return FALSE;
  if (IsDirectory(pMakeDir)) return TRUE;
  size_t nLen = wcslen(pMakeDir);
  if (!QZ_CHECK(nLen < MAX_PATH)) return FALSE;

  WCHAR szPath[MAX_PATH];
  wcscpy(szPath, pMakeDir);
  // Create each level in turn; levels that exist (and the empty part before a
  // leading separator) simply fail.
  for (size_t i = 0; i < nLen; ++i) {
    if (!IsSeparator(szPath[i])) continue;
    szPath[i] = 0;
    CreateDirectoryW(szPath, NULL);
    szPath[i] = u'\\';
  }
  CreateDirectoryW(szPath, NULL);
  // The creation results are ignored, since existing levels fail too; only the directory's
  // presence at the end decides.
  return IsDirectory(szPath);
}
