/*
 * Reads a bitmap configuration file and builds a bitmap from it or refills an existing one. The
 * reader resolves the paths and drawing attributes first, and its getters answer only after a
 * complete load. The pixels are then loaded, and the transparent colour and constant alpha are
 * applied last, once the bitmap exists. Refilling keeps the caller's object, so the new file must
 * have the pixel depth that the object's class handles.
 */
#include "QZLoadRes.h"
#include <cstring>
#include "QZBmp.h"
#include "QZCheck.h"
#include "QZCommon.h"
#include "QZGlobal.h"
#include "QZWriteLogFile.h"
#include "QzConfDoc.h"
#include "QzFile.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "WceUiCommon.h"
#include "WceUiGenericBitmap.h"

CReadBitmapConfInfo::CReadBitmapConfInfo() { Reset(); }

CReadBitmapConfInfo::~CReadBitmapConfInfo() { Reset(); }

void CReadBitmapConfInfo::Reset() {
  m_strBitmapFullPath.Empty();
  m_strAlphaFullPath.Empty();
  // 0xFFFFFFFF here and -1 below mean "not set". Neither clashes with a real value: RGB() leaves
  // the top byte 0, and Read accepts alpha only from 1 to 255.
  m_crTrans = 0xFFFFFFFF;
  m_bPerPixelAlpha = FALSE;
  m_nConstantAlpha = -1;
  m_bLoaded = FALSE;
}

BOOL CReadBitmapConfInfo::LoadBitmapConfFile(LPCTSTR pBitmapConfFile) {
  if (!QZ_CHECK(NULL != pBitmapConfFile)) return FALSE;
  Reset();
  if (Read(pBitmapConfFile)) {
    m_bLoaded = TRUE;
    return TRUE;
  }
  // Read fills the members as it goes, so a late failure, such as a bad ca after a good src, would
  // otherwise leave half a configuration behind.
  Reset();
  return FALSE;
}

BOOL CReadBitmapConfInfo::Read(LPCTSTR pBitmapConfFile) {
  CQzConfDoc doc;
  if (!doc.LoadFile(pBitmapConfFile, FALSE)) {
    QzWriteLogW(3, u"can not load file %s", pBitmapConfFile);
    return FALSE;
  }
  // The folder of the configuration file.
  WCHAR szDir[MAX_PATH];
  // The copy needs room for its terminator, so 259 characters is the longest path that passes.
  if (wcslen(pBitmapConfFile) >= MAX_PATH) return FALSE;
  wcscpy(szDir, pBitmapConfFile);
  if (!QzGetDirPathFromFilePath(szDir)) return FALSE;

  LPCWSTR pSrc = doc.GetValue(u"src");
  if (!pSrc) {
    QzWriteLogW(3, u"Load %s failed no src item", pBitmapConfFile);
    return FALSE;
  }
  WCHAR szPath[MAX_PATH];
  if (!QzGetRealPath(szPath, pSrc, szDir)) return FALSE;
  if (!m_strBitmapFullPath.SetString(szPath)) return FALSE;

  LPCWSTR pPa = doc.GetValue(u"pa");
  if (pPa && _wcsicmp(pPa, u"true") == 0) {
    m_bPerPixelAlpha = TRUE;
    // The alpha file: the bitmap path with its final ".bmp" replaced by ".alpha".
    size_t n = wcslen(szPath);
    // Swapping ".bmp" for ".alpha" makes the path 2 characters longer. A length of 257 gives 259
    // and still fits with its terminator; 258 gives 260 and is refused.
    if (n <= 4 || _wcsicmp(szPath + n - 4, u".bmp") != 0 || n - 4 + 6 >= MAX_PATH) return FALSE;
    wcscpy(szPath + n - 4, u".alpha");
    if (!m_strAlphaFullPath.SetString(szPath)) return FALSE;
  }

  LPCWSTR pTc = doc.GetValue(u"tc");
  if (pTc && _wcsicmp(pTc, u"false") != 0) m_crTrans = ConvertHexStrToColor(pTc);

  LPCWSTR pCa = doc.GetValue(u"ca");
  if (pCa && _wcsicmp(pCa, u"false") != 0) {
    long nAlpha = _wtol(pCa);
    // _wtol returns 0 for text that is not a number, so the lower bound refuses that as well as a
    // literal 0, and the whole load fails.
    if (nAlpha < 1 || nAlpha > 255) {
      QzWriteLogW(3, u"invalid ca in %s", pBitmapConfFile);
      return FALSE;
    }
    m_nConstantAlpha = (int)nAlpha;
  }
  return TRUE;
}

LPCTSTR CReadBitmapConfInfo::GetBitmapFullPath() {
  if (!QZ_CHECK(m_bLoaded)) return NULL;
  return m_strBitmapFullPath.GetString();
}

LPCTSTR CReadBitmapConfInfo::GetAlphaFullPath() {
  if (!QZ_CHECK(m_bLoaded)) return NULL;
  return m_strAlphaFullPath.GetString();
}

BOOL CReadBitmapConfInfo::HasPerPixelAlpha() {
  if (!QZ_CHECK(m_bLoaded)) return FALSE;
  return m_bPerPixelAlpha;
}

BOOL CReadBitmapConfInfo::GetTransColor(COLORREF* pcr) {
  if (!QZ_CHECK(m_bLoaded) || !QZ_CHECK(NULL != pcr)) return FALSE;
  // FALSE here means that the file sets no colour; the caller's variable stays unwritten.
  if (m_crTrans == 0xFFFFFFFF) return FALSE;
  *pcr = m_crTrans;
  return TRUE;
}

BOOL CReadBitmapConfInfo::GetConstantAlpha(int* pn) {
  if (!QZ_CHECK(m_bLoaded) || !QZ_CHECK(NULL != pn)) return FALSE;
  if (m_nConstantAlpha == -1) return FALSE;
  *pn = m_nConstantAlpha;
  return TRUE;
}

namespace {

void ApplyDrawAttributes(CWceUiGenericBitmap* pBitmap, CReadBitmapConfInfo& info) {
  COLORREF crTrans;
  int nAlpha;
  if (info.GetTransColor(&crTrans)) pBitmap->SetTransColor(TRUE, crTrans);
  if (info.GetConstantAlpha(&nAlpha)) pBitmap->SetConstantAlpha(TRUE, nAlpha);
}

}  // namespace

CWceUiGenericBitmap* QzLoadBitmapFromConfFile(LPCTSTR pBitmapConfFullPath) {
  if (!QZ_CHECK(NULL != pBitmapConfFullPath)) return NULL;
  CReadBitmapConfInfo info;
  if (!info.LoadBitmapConfFile(pBitmapConfFullPath)) {
    QzWriteLogW(3, u"load file %s failed", pBitmapConfFullPath);
    return NULL;
  }
  const BOOL bPerPixelAlpha = info.HasPerPixelAlpha();
  CWceUiGenericBitmap* pBitmap =
      WceUiLoadBmpFromFile(info.GetBitmapFullPath(), bPerPixelAlpha, bPerPixelAlpha ? info.GetAlphaFullPath() : NULL);
  if (!pBitmap) {
    QzWriteLogW(3, u"WceUiLoadBmpFromFile %s failed", info.GetBitmapFullPath());
    return NULL;
  }
  ApplyDrawAttributes(pBitmap, info);
  return pBitmap;
}

// Every check comes before the Create call, so a file that is unreadable, of the wrong depth or
// short of alpha data leaves the existing bitmap as it was.
BOOL QzLoadBitmapFromConfFile(CWceUiGenericBitmap* pGenericBitmap, LPCTSTR pBitmapConfFullPath) {
  if (!QZ_CHECK(NULL != pGenericBitmap) || !QZ_CHECK(NULL != pBitmapConfFullPath)) return FALSE;
  CReadBitmapConfInfo info;
  if (!info.LoadBitmapConfFile(pBitmapConfFullPath)) return FALSE;
  LPCWSTR pBmpPath = info.GetBitmapFullPath();
  const BOOL bPerPixelAlpha = info.HasPerPixelAlpha();

  DWORD nFileLen = 0;
  BYTE* pFile = WceUiReadFile(pBmpPath, &nFileLen, WceUiGetPackPassword());
  if (!pFile) {
    QzWriteLogW(3, u"WceUiReadFile %s failed", pBmpPath);
    return FALSE;
  }
  // BITMAPINFO has room for one colour entry only; the three extra DWORDs extend the space behind
  // the header to four.
  struct {
    BITMAPINFO info;
    DWORD masks[3];
  } bi;
  const BYTE* pBits = NULL;
  BYTE* pAlpha = NULL;
  BOOL bResult = FALSE;
  if (!GetBitmapInfoFromBuffer(pFile, nFileLen, &bi.info, &pBits)) {
    QzWriteLogW(3, u"%s is not a valid bitmap", pBmpPath);
  } else if (bi.info.bmiHeader.biBitCount != 16 && bi.info.bmiHeader.biBitCount != 32) {
    QzWriteLogW(3, u"%s is not a 16 or a 32 bitmap", pBmpPath);
  } else if ((bi.info.bmiHeader.biBitCount == 16 && !pGenericBitmap->IsKindOf(u"CWceUi565Bitmap")) ||
             (bi.info.bmiHeader.biBitCount == 32 && !pGenericBitmap->IsKindOf(u"CWceUi32Bitmap"))) {
    QzWriteLogW(3, u"%s is not match when changing skin", pBmpPath);
  } else {
    const int nWidth = bi.info.bmiHeader.biWidth, nHeight = bi.info.bmiHeader.biHeight;
    BOOL bCreated = FALSE;
    // Goes false when the alpha data is unusable. That case has logged its own message, so the
    // CreateDIB failure line below is skipped for it.
    bool bCreate = true;
    // The static_casts rely on the IsKindOf tests above: 32 bits reaches only a CWceUi32Bitmap, 16
    // bits only a CWceUi565Bitmap. At 32 bits no alpha file is read here, just the flag is passed
    // on; at 16 bits the alpha comes from the separate file.
    if (bi.info.bmiHeader.biBitCount == 32) {
      bCreated = static_cast<CWceUi32Bitmap*>(pGenericBitmap)->CreateDIB32(nWidth, nHeight, pBits, bPerPixelAlpha);
    } else {
      if (bPerPixelAlpha) {
        LPCWSTR pAlphaPath = info.GetAlphaFullPath();
        DWORD nAlphaLen = 0;
        // CreateDIB565 receives no length for the alpha data, so its size has to be checked
        // against the bitmap's dimensions before the call.
        pAlpha = WceUiReadFile(pAlphaPath, &nAlphaLen, WceUiGetPackPassword());
        if (!pAlpha) {
          QzWriteLogW(3, u"read %s failed", pAlphaPath);
          bCreate = false;
        } else if (nAlphaLen < QzGetAlphaDataLen(nWidth, nHeight)) {
          QzWriteLogW(3, u"read %s failed, the length is not enough", pAlphaPath);
          bCreate = false;
        }
      }
      if (bCreate) bCreated = static_cast<CWceUi565Bitmap*>(pGenericBitmap)->CreateDIB565(nWidth, nHeight, pBits, pAlpha);
    }
    if (bCreate && !bCreated) QzWriteLogW(3, u"CreateDIB %s failed", pBmpPath);
    if (bCreated) {
      ApplyDrawAttributes(pGenericBitmap, info);
      bResult = TRUE;
    }
  }
  // Every path after the bitmap file is read ends here, with the buffers kept until the Create
  // calls are done. pAlpha is still NULL when no alpha was read, which delete[] accepts.
  delete[] pAlpha;
  delete[] pFile;
  return bResult;
}
