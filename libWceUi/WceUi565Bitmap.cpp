/*
 * Makes, loads, saves, copies and draws on 16-bit RGB565 bitmaps, whose alpha, if there is any,
 * lies in a separate byte plane beside the pixels. CreateDIB565 builds section and plane together
 * and passes both to TakeNewSection of the base class, so they belong to one record. Copies may
 * share that record, which is why SetPerPixelAlpha and GetBmpData call PrepareWrite or Lock before
 * they change it or give out its pointers. Blending, mixing and rotating check their arguments and
 * then run base class helpers with the 16-bit routines.
 */
#include "WceUi565Bitmap.h"
#include "QZDrawStamp.h"

#include <cstring>
#include <new>

#include "QZBmp565.h"
#include "QZBmpDraw.h"
#include "QZCheck.h"
#include "QZGlobal.h"
#include "QZWriteLogFile.h"
#include "QzFile.h"
#include "WceUiCommon.h"

namespace {
const char* const kName = "CWceUi565Bitmap";
const char16_t* const kNameW = u"CWceUi565Bitmap";
}  // namespace

// Filled by position: each entry must stand where CPixelKernels has the field for it.
const CWceUiGenericBitmap::CPixelKernels CWceUi565Bitmap::kKernels = {
    QzBmp565AlphaBlend, QzBmp565AlphaBlendRect, QzBmp565ConstAlphaBlend, QzBmp565ConstAlphaBlendRect,
    QzBmp565MixColor,   QzBmp565MixColorRect,   QzBmp565MixBlack,        QzBmp565MixBlackRect,
};

CWceUi565Bitmap::CWceUi565Bitmap() {}

CWceUi565Bitmap::CWceUi565Bitmap(const CWceUi565Bitmap& bmpSrc) : CWceUiGenericBitmap() {
  const CQzBmpData* pSrc = ShareOrGetDataToCopy(bmpSrc);
  if (!pSrc) return;
  // The alpha plane goes along with the pixels; a source without one passes NULL, and the copy
  // then has none either.
  if (!CreateDIB565(pSrc->bmInfo.bmWidth, pSrc->bmInfo.bmHeight, pSrc->pBmpBits, pSrc->pAlphaBits)) {
    QzWriteLogA(3, "%s(bmpSrc), Call CreateDIB565 failed", kName);
    return;
  }
  CopyAttributes(bmpSrc);
}

CWceUi565Bitmap::CWceUi565Bitmap(HBITMAP hBitmap) {
  if (!QZ_CHECK(NULL != hBitmap)) return;
  InitFromHBitmap(kName, 16, hBitmap);
}

CWceUi565Bitmap::~CWceUi565Bitmap() {}

CWceUi565Bitmap& CWceUi565Bitmap::operator=(const CWceUi565Bitmap& bmpSrc) {
  AssignFrom(kName, bmpSrc);
  return *this;
}

BOOL CWceUi565Bitmap::CreateDIB(int nWidth, int nHeight) { return CreateDIB565(nWidth, nHeight, NULL, NULL); }

// The caller keeps pBits and pAlphaBits, as both are copied. A NULL pAlphaBits gives a bitmap
// without per-pixel alpha.
BOOL CWceUi565Bitmap::CreateDIB565(int nWidth, int nHeight, const void* pBits, const BYTE* pAlphaBits) {
  // pBits and pAlphaBits may be this bitmap's own pixels: the new section and
  // plane are filled before the old record is let go.
  if (!QZ_CHECK(nWidth > 0) || !QZ_CHECK(nHeight > 0) || !m_pQzBmp) {
    Clean();
    return FALSE;
  }
  void* pNewBits = NULL;
  HBITMAP hBitmap = CreateEmptyDIB565(nWidth, nHeight, &pNewBits);
  if (!hBitmap) {
    QzWriteLogA(3, "%s::CreateDIB565, call CreateDibSection fail, GetLastError = %d", kName, (int)GetLastError());
    Clean();
    return FALSE;
  }
  BITMAP bm;
  BYTE* pAlpha = NULL;
  bool bOk = true;
  if (0 == GetObjectW(hBitmap, sizeof bm, &bm)) {
    QzWriteLogA(3, "%s::CreateDIB565, call GetObject fail ,GetLastError = %d", kName, (int)GetLastError());
    bOk = false;
  }
  // Rows of a DIB are padded to four bytes, so a row of 3 pixels takes 8 bytes and not 6; pBits
  // must have the same padding.
  if (bOk && pBits) memcpy(pNewBits, pBits, QzGetDIBDataLen(nWidth, nHeight, 16));
  if (bOk && pAlphaBits) {
    const DWORD dwAlphaSize = QzGetAlphaDataLen(nWidth, nHeight);
    pAlpha = new (std::nothrow) BYTE[dwAlphaSize];
    if (!pAlpha) {
      QzWriteLogA(3, "%s::CreateDIB565, new fail, dwAlphaSize = %u", kName, dwAlphaSize);
      // No return here: the section already exists and still has to go to TakeNewSection.
      bOk = false;
    } else {
      memcpy(pAlpha, pAlphaBits, dwAlphaSize);
    }
  }
  // Whenever bOk is false pAlpha is NULL, since the plane is allocated only after GetObject
  // succeeded and bOk falls afterwards only if that allocation fails.
  if (!TakeNewSection(bOk, hBitmap, pNewBits, bm, pAlpha)) return FALSE;
  // The flag follows the plane, so it is set only when there are alpha values to read.
  m_bPerPixelAlpha = pAlpha != NULL;
  return TRUE;
}

// pAlphaPath may be NULL for a picture without alpha. If it is given, the alpha file has to load
// as well, or the whole load fails and the bitmap stays empty.
BOOL CWceUi565Bitmap::LoadFromFile(LPCWSTR pFilePath, LPCWSTR pAlphaPath) {
  Clean();
  if (!QZ_CHECK(NULL != pFilePath)) return FALSE;
  int nWidth = 0, nHeight = 0;
  const BYTE* pBits = NULL;
  BYTE* pFile = ReadBmpFile(kNameW, pFilePath, 16, &nWidth, &nHeight, &pBits);
  if (!pFile) return FALSE;
  BYTE* pAlpha = NULL;
  BOOL bResult = FALSE;
  bool bOk = true;
  if (pAlphaPath) {
    DWORD dwAlphaSize = 0;
    pAlpha = WceUiReadFile(pAlphaPath, &dwAlphaSize, WceUiGetPackPassword());
    if (!pAlpha) {
      QzWriteLogW(3, u"%s::LoadFromFile, WceUiReadFile %s failed", kNameW, pAlphaPath);
      bOk = false;
    } else if (dwAlphaSize < QzGetAlphaDataLen(nWidth, nHeight)) {
      QzWriteLogW(3, u"%s::LoadFromFile, the length of \"%s\"is not enough", kNameW, pAlphaPath);
      bOk = false;
    }
  }
  if (bOk) {
    bResult = CreateDIB565(nWidth, nHeight, pBits, pAlpha);
    if (!bResult)
      QzWriteLogW(3, u"%s::LoadFromFile %s, CreateDIB565(nWidth=%d, nHeight=%d,...) failed", kNameW, pFilePath, nWidth,
                  nHeight);
  }
  // CreateDIB565 has made its own copies, so both buffers go on success and failure alike;
  // deleting a NULL pAlpha does nothing.
  delete[] pAlpha;
  delete[] pFile;
  return bResult;
}

BOOL CWceUi565Bitmap::LoadFromHBitmap(HBITMAP hBitmap) {
  if (!QZ_CHECK(NULL != hBitmap)) {
    Clean();
    return FALSE;
  }
  return TakeCopyOfHBitmap(16, hBitmap);
}

// Writes the colour pixels only; SaveFileAndAlpha is the method that stores the plane too.
BOOL CWceUi565Bitmap::SaveFile(LPCWSTR pFilePath) {
  if (!QZ_CHECK(NULL != pFilePath)) return FALSE;
  if (!IsLoaded()) {
    QzWriteLogW(3, u"%s::SaveFile \"%s\", IsLoaded() return FALSE", kNameW, pFilePath);
    return FALSE;
  }
  const CQzBmpData* pData = GetData();
  return Save565BmpFile(pFilePath, pData->pBmpBits, pData->bmInfo.bmWidth, pData->bmInfo.bmHeight);
}

// The bitmap file is written first and remains on disk if the alpha part then fails.
BOOL CWceUi565Bitmap::SaveFileAndAlpha(LPCWSTR pFilePath, LPCWSTR pAlphaPath) {
  if (!QZ_CHECK(NULL != pFilePath)) return FALSE;
  if (!IsLoaded()) {
    QzWriteLogW(3, u"%s::SaveFileAndAlpha(%s,...), IsLoaded() return FALSE", kNameW, pFilePath);
    return FALSE;
  }
  if (!SaveFile(pFilePath)) return FALSE;
  // Without per-pixel alpha the job is done here and pAlphaPath is not looked at, so it may be
  // NULL.
  if (!HasPerPixelAlpha()) return TRUE;
  const CQzBmpData* pData = GetData();
  if (!QZ_CHECK(NULL != pAlphaPath) || !QZ_CHECK(NULL != GetData()->pAlphaBits)) return FALSE;
  // The alpha file is the bare plane without a header, and an existing file is replaced.
  HANDLE hFile = CreateFileW(pAlphaPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (hFile == INVALID_HANDLE_VALUE) {
    QzWriteLogW(3, u"%s::SaveFileAndAlpha, CreateFile \"%s\" failed, GetLastError = %d", kNameW, pAlphaPath,
                (int)GetLastError());
    return FALSE;
  }
  const DWORD dwSize = QzGetAlphaDataLen(pData->bmInfo.bmWidth, pData->bmInfo.bmHeight);
  DWORD dwWritten = 0;
  // A write that stops short counts as a failure, even when WriteFile itself reports success.
  const BOOL bResult = WriteFile(hFile, pData->pAlphaBits, dwSize, &dwWritten, NULL) && dwWritten == dwSize;
  if (!bResult)
    QzWriteLogW(3, u"%s::SaveFileAndAlpha, WriteFile \"%s\" failed, GetLastError = %d", kNameW, pAlphaPath,
                (int)GetLastError());
  CloseHandle(hFile);
  return bResult;
}

BOOL CWceUi565Bitmap::MakeACopy(CWceUiGenericBitmap** ppCopyBmp) {
  if (!QZ_CHECK(NULL != ppCopyBmp)) return FALSE;
  return MakeCopyAs<CWceUi565Bitmap>(kName, ppCopyBmp);
}

BOOL CWceUi565Bitmap::SetPerPixelAlpha(BOOL bPerPixelAlpha) {
  WceUiDrawStateChanged();
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::SetPerPixelAlpha, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  // The plane is made on first use. Switching the flag off keeps it, so switching on again finds
  // the former alpha values.
  if (bPerPixelAlpha && !GetData()->pAlphaBits) {
    // The plane is stored in the record, which other bitmaps may share, so the record must be made
    // writable before pAlphaBits is set.
    if (!PrepareWrite("SetPerPixelAlpha")) return FALSE;
    CQzBmpData* pData = m_pQzBmp->m_pData;
    const DWORD dwAlphaSize = QzGetAlphaDataLen(pData->bmInfo.bmWidth, pData->bmInfo.bmHeight);
    // The trailing parentheses zero the plane: each pixel starts with alpha 0 until real values
    // are written.
    pData->pAlphaBits = new (std::nothrow) BYTE[dwAlphaSize]();
    if (!pData->pAlphaBits) {
      QzWriteLogA(3, "%s::SetPerPixelAlpha, new fail, dwAlphaSize=%u", kName, dwAlphaSize);
      return FALSE;
    }
  }
  m_bPerPixelAlpha = bPerPixelAlpha;
  return TRUE;
}

HBITMAP CWceUi565Bitmap::GetBmpData(void** ppBits, BYTE** ppAlphaBits) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::GetBmpData, IsLoaded() return FALSE", kName);
    return NULL;
  }
  // Lock comes before the pointers are read, because it may give the bitmap a private copy of the
  // pixels, and earlier pointers would belong to the old record.
  if (!m_pQzBmp->Lock()) {
    QzWriteLogA(3, "%s::GetBmpData, the private copy of the pixels failed", kName);
    return NULL;
  }
  const CQzBmpData* pData = m_pQzBmp->m_pData;
  if (ppBits) *ppBits = pData->pBmpBits;
  // Yields NULL for a bitmap without a plane, so the caller has to test it.
  if (ppAlphaBits) *ppAlphaBits = pData->pAlphaBits;
  return pData->hBitmap;
}

BOOL CWceUi565Bitmap::AlphaBlend(int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp, int xSrc, int ySrc,
                                 BLENDFUNCTION blend) {
  if (!CWceUiGenericBitmap::AlphaBlend(x, y, cx, cy, pSrcBmp, xSrc, ySrc, blend)) return FALSE;
  // The kernels read the source as 16-bit pixels, so a source of another depth or class is
  // refused.
  if (!QZ_CHECK(16 == pSrcBmp->GetBitsPixel()) ||
      !QZ_CHECK(pSrcBmp->IsKindOf(WCEUI_CLASS_NAME(CWceUi565Bitmap))))
    return FALSE;
  return BlendPixels(kKernels, x, y, cx, cy, pSrcBmp, xSrc, ySrc, blend);
}

BOOL CWceUi565Bitmap::MixColor(int x, int y, int cx, int cy, COLORREF crColor, int nAlpha) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::MixColor, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  if (!QZ_CHECK(((nAlpha >= 0) && (nAlpha <= 255)))) return FALSE;
  return MixPixels(kKernels, x, y, cx, cy, crColor, nAlpha);
}

BOOL CWceUi565Bitmap::Rotate(int eAngle, CWceUiGenericBitmap** ppRotatedBmp) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::Rotate, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  if (!QZ_CHECK(NULL != ppRotatedBmp)) return FALSE;
  // Same order as in the 32-bit class: 90, 180, 270 degrees.
  static const PFN_ROTATE kRotate[3] = {QzBmp565Rotate90, QzBmp565Rotate180, QzBmp565Rotate270};
  return RotateAs<CWceUi565Bitmap>(kName, kRotate, eAngle, ppRotatedBmp);
}
