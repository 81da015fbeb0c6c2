/*
 * Makes, loads, saves, copies and draws on bitmaps with 32 bits a pixel. Pixels from a size, a
 * file or a copy that is not shared pass through CreateDIB32, which fills a fresh section and
 * hands it to TakeNewSection of the base class. Blending, mixing and rotating check their
 * arguments here and leave the work to base class helpers, which are given the routines for this
 * depth. Copies may share one pixel record, so code that changes pixels in place calls
 * PrepareWrite first, as PreMulAlpha does.
 */
#include "WceUi32Bitmap.h"
#include "QZDrawStamp.h"

#include <cstring>

#include "QZBmp32.h"
#include "QZBmpDraw.h"
#include "QZCheck.h"
#include "QZGlobal.h"
#include "QZWriteLogFile.h"
#include "QzFile.h"
#include "WceUiCommon.h"

namespace {
const char* const kName = "CWceUi32Bitmap";
const char16_t* const kNameW = u"CWceUi32Bitmap";
}  // namespace

// Filled by position, so the order must follow the fields of CPixelKernels.
const CWceUiGenericBitmap::CPixelKernels CWceUi32Bitmap::kKernels = {
    QzBmp32AlphaBlend, QzBmp32AlphaBlendRect, QzBmp32ConstAlphaBlend, QzBmp32ConstAlphaBlendRect,
    QzBmp32MixColor,   QzBmp32MixColorRect,   QzBmp32MixBlack,        QzBmp32MixBlackRect,
};

CWceUi32Bitmap::CWceUi32Bitmap() {}

CWceUi32Bitmap::CWceUi32Bitmap(const CWceUi32Bitmap& bmpSrc) : CWceUiGenericBitmap() {
  // Null means that no pixels are to be copied here; otherwise they are duplicated into a section
  // of this bitmap's own.
  const CQzBmpData* pSrc = ShareOrGetDataToCopy(bmpSrc);
  if (!pSrc) return;
  if (!CreateDIB32(pSrc->bmInfo.bmWidth, pSrc->bmInfo.bmHeight, pSrc->pBmpBits, bmpSrc.HasPerPixelAlpha())) {
    QzWriteLogA(3, "%s(bmpSrc), Call CreateDIB32 failed", kName);
    return;
  }
  CopyAttributes(bmpSrc);
}

CWceUi32Bitmap::CWceUi32Bitmap(HBITMAP hBitmap) {
  if (!QZ_CHECK(NULL != hBitmap)) return;
  InitFromHBitmap(kName, 32, hBitmap);
}

CWceUi32Bitmap::~CWceUi32Bitmap() {}

CWceUi32Bitmap& CWceUi32Bitmap::operator=(const CWceUi32Bitmap& bmpSrc) {
  AssignFrom(kName, bmpSrc);
  return *this;
}

BOOL CWceUi32Bitmap::CreateDIB(int nWidth, int nHeight) { return CreateDIB32(nWidth, nHeight, NULL, FALSE); }

// A bad size or a section that cannot be made empties the bitmap instead of keeping the old
// picture.
BOOL CWceUi32Bitmap::CreateDIB32(int nWidth, int nHeight, const void* pBits, BOOL bPerPixelAlpha) {
  // pBits may be this bitmap's own pixels: the new section is filled before
  // the old record is let go.
  if (!QZ_CHECK(nWidth > 0) || !QZ_CHECK(nHeight > 0) || !m_pQzBmp) {
    Clean();
    return FALSE;
  }
  void* pNewBits = NULL;
  HBITMAP hBitmap = CreateEmptyDIB32(nWidth, nHeight, &pNewBits);
  if (!hBitmap) {
    QzWriteLogA(3, "%s::CreateDIB32, call CreateDibSection fail, GetLastError = %d", kName, (int)GetLastError());
    Clean();
    return FALSE;
  }
  BITMAP bm;
  bool bOk = true;
  if (0 == GetObjectW(hBitmap, sizeof bm, &bm)) {
    QzWriteLogA(3, "%s::CreateDIB32, call GetObject fail ,GetLastError = %d", kName, (int)GetLastError());
    bOk = false;
  }
  // With pBits NULL the pixels stay as CreateEmptyDIB32 left them. Otherwise pBits must hold the
  // full QzGetDIBDataLen bytes, since no length comes with it.
  if (bOk && pBits) memcpy(pNewBits, pBits, QzGetDIBDataLen(nWidth, nHeight, 32));
  // Reached after a GetObject failure too, with bOk false, because this method does not release
  // hBitmap itself.
  if (!TakeNewSection(bOk, hBitmap, pNewBits, bm, NULL)) return FALSE;
  m_bPerPixelAlpha = bPerPixelAlpha ? TRUE : FALSE;
  return TRUE;
}

BOOL CWceUi32Bitmap::LoadFromFile(LPCWSTR pFilePath, BOOL bPerPixelAlpha) {
  // Emptied before the path is checked, so a failed load does not leave the former picture in
  // place.
  Clean();
  if (!QZ_CHECK(NULL != pFilePath)) return FALSE;
  int nWidth = 0, nHeight = 0;
  const BYTE* pBits = NULL;
  BYTE* pFile = ReadBmpFile(kNameW, pFilePath, 32, &nWidth, &nHeight, &pBits);
  if (!pFile) return FALSE;
  const BOOL bResult = CreateDIB32(nWidth, nHeight, pBits, bPerPixelAlpha);
  if (!bResult)
    QzWriteLogW(3, u"%s::LoadFromFile %s, CreateDIB32(nWidth=%d, nHeight=%d,...) failed", kNameW, pFilePath, nWidth,
                nHeight);
  delete[] pFile;
  return bResult;
}

BOOL CWceUi32Bitmap::LoadFromHBitmap(HBITMAP hBitmap) {
  if (!QZ_CHECK(NULL != hBitmap)) {
    Clean();
    return FALSE;
  }
  return TakeCopyOfHBitmap(32, hBitmap);
}

BOOL CWceUi32Bitmap::SaveFile(LPCWSTR pFilePath) {
  if (!QZ_CHECK(NULL != pFilePath)) return FALSE;
  if (!IsLoaded()) {
    QzWriteLogW(3, u"%s::SaveFile \"%s\", IsLoaded() return FALSE", kNameW, pFilePath);
    return FALSE;
  }
  const CQzBmpData* pData = GetData();
  return Save32BmpFile(pFilePath, pData->pBmpBits, pData->bmInfo.bmWidth, pData->bmInfo.bmHeight);
}

BOOL CWceUi32Bitmap::MakeACopy(CWceUiGenericBitmap** ppCopyBmp) {
  if (!QZ_CHECK(NULL != ppCopyBmp)) return FALSE;
  return MakeCopyAs<CWceUi32Bitmap>(kName, ppCopyBmp);
}

BOOL CWceUi32Bitmap::SetPerPixelAlpha(BOOL bPerPixelAlpha) {
  WceUiDrawStateChanged();
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::SetPerPixelAlpha, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  m_bPerPixelAlpha = bPerPixelAlpha;
  return TRUE;
}

BOOL CWceUi32Bitmap::PreMulAlpha() {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::PreMulAlpha, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  if (!PrepareWrite("PreMulAlpha")) return FALSE;
  // Fetched only after PrepareWrite, so that the loop writes to the record the bitmap holds from
  // then on.
  const CQzBmpData* pData = m_pQzBmp->m_pData;
  DWORD* p = (DWORD*)pData->pBmpBits;
  const size_t n = (size_t)pData->bmInfo.bmWidth * pData->bmInfo.bmHeight;
  for (size_t i = 0; i < n; ++i) {
    const DWORD v = p[i], a = v >> 24;
    // Red and blue are multiplied together in one word, 16 bits apart, and green separately, so no
    // product runs into its neighbour; the largest, 0xFF00FF * 255, still fits 32 bits. For
    // 0x80FF4020 the alpha is 128: red 255 becomes 127, green 64 becomes 32, blue 32 becomes 16,
    // giving 0x807F2010. Alpha itself is kept. A second call would multiply the colour again.
    p[i] = (v & 0xFF000000) | ((((v & 0xFF00FF) * a) >> 8) & 0xFF00FF) | ((((v & 0xFF00) * a) >> 8) & 0xFF00);
  }
  return SetPerPixelAlpha(TRUE);
}

BOOL CWceUi32Bitmap::AlphaBlend(int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp, int xSrc, int ySrc,
                                 BLENDFUNCTION blend) {
  // The base version decides first; pSrcBmp is used below only after it has agreed.
  if (!CWceUiGenericBitmap::AlphaBlend(x, y, cx, cy, pSrcBmp, xSrc, ySrc, blend)) return FALSE;
  if (!QZ_CHECK(32 == pSrcBmp->GetBitsPixel()) ||
      !QZ_CHECK(pSrcBmp->IsKindOf(WCEUI_CLASS_NAME(CWceUi32Bitmap))))
    return FALSE;
  return BlendPixels(kKernels, x, y, cx, cy, pSrcBmp, xSrc, ySrc, blend);
}

BOOL CWceUi32Bitmap::MixColor(int x, int y, int cx, int cy, COLORREF crColor, int nAlpha) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::MixColor, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  if (!QZ_CHECK(((nAlpha >= 0) && (nAlpha <= 255)))) return FALSE;
  return MixPixels(kKernels, x, y, cx, cy, crColor, nAlpha);
}

BOOL CWceUi32Bitmap::Rotate(int eAngle, CWceUiGenericBitmap** ppRotatedBmp) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::Rotate, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  if (!QZ_CHECK(NULL != ppRotatedBmp)) return FALSE;
  // Ordered by angle: 90, 180, 270 degrees. RotateAs chooses the entry from eAngle.
  static const PFN_ROTATE kRotate[3] = {QzBmp32Rotate90, QzBmp32Rotate180, QzBmp32Rotate270};
  return RotateAs<CWceUi32Bitmap>(kName, kRotate, eAngle, ppRotatedBmp);
}
