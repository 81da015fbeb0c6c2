#include "WceUi32Bitmap.h"
#include "QZDrawStamp.h"

#include <cstring>
#include <new>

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

const CWceUiGenericBitmap::CPixelKernels CWceUi32Bitmap::kKernels = {
    QzBmp32AlphaBlend, QzBmp32AlphaBlendRect, QzBmp32ConstAlphaBlend, QzBmp32ConstAlphaBlendRect,
    QzBmp32MixColor,   QzBmp32MixColorRect,   QzBmp32MixBlack,        QzBmp32MixBlackRect,
};

CWceUi32Bitmap::CWceUi32Bitmap() {}

CWceUi32Bitmap::CWceUi32Bitmap(const CWceUi32Bitmap& bmpSrc) : CWceUiGenericBitmap() {
  const CQzBmpData* pSrc = bmpSrc.GetData();
  QZ_ASSERT(pSrc->nRefs != 0);
  if (!m_pQzBmp) return;
  if (pSrc->nRefs >= 1) {
    if (!QZ_ASSERT(pSrc != wceui::GetBmpDataNil())) return;
    InterlockedIncrement(&bmpSrc.m_pQzBmp->m_pData->nRefs);
    m_pQzBmp->m_pData = bmpSrc.m_pQzBmp->m_pData;
    CopyAttributes(bmpSrc);
    return;
  }
  // A locked source (raw pointers are out) or an empty one: the copy gets its own pixels.
  if (!pSrc->hBitmap) return;
  if (!QZ_ASSERT(pSrc->pBmpBits != NULL)) return;
  if (!CreateDIB32(pSrc->bmInfo.bmWidth, pSrc->bmInfo.bmHeight, pSrc->pBmpBits, bmpSrc.HasPerPixelAlpha())) {
    QzWriteLogA(3, "%s(bmpSrc), Call CreateDIB32 failed", kName);
    return;
  }
  CopyAttributes(bmpSrc);
}

CWceUi32Bitmap::CWceUi32Bitmap(HBITMAP hBitmap) {
  if (!QZ_CHECK(NULL != hBitmap) || !m_pQzBmp) return;
  m_pQzBmp->AllocData(TRUE);
  if (m_pQzBmp->IsNil()) return;
  const BOOL bTemp = m_pQzBmp->CopyHBitmap(32, hBitmap);
  if (!QZ_ASSERT(bTemp)) {
    QzWriteLogA(3, "%s(hBitmap), call CopyHBitmap failed", kName);
    m_pQzBmp->Release();
  }
}

CWceUi32Bitmap::~CWceUi32Bitmap() {}

CWceUi32Bitmap& CWceUi32Bitmap::operator=(const CWceUi32Bitmap& bmpSrc) {
  if (this == &bmpSrc || !m_pQzBmp || !bmpSrc.m_pQzBmp) return *this;
  CopyAttributes(bmpSrc);
  CQzBmpData* pSrc = bmpSrc.m_pQzBmp->m_pData;
  CQzBmpData* pOwn = m_pQzBmp->m_pData;
  if (pOwn == pSrc) return *this;
  const bool bOwnLocked = pOwn->nRefs == -1 && !m_pQzBmp->IsNil();
  if (!bOwnLocked && pSrc->nRefs >= 1) {
    if (!QZ_ASSERT(pSrc != wceui::GetBmpDataNil())) return *this;
    m_pQzBmp->Release();
    InterlockedIncrement(&pSrc->nRefs);
    m_pQzBmp->m_pData = pSrc;
    return *this;
  }
  // Either side locked, or the source empty: a fresh private record of this
  // bitmap's own receives the copy (the shared empty record is never written).
  if (!m_pQzBmp->AssignCopy(pSrc)) {
    QzWriteLogA(3, "%s::operator=, the copy of the pixels failed", kName);
    Clean();
  }
  return *this;
}

BOOL CWceUi32Bitmap::CreateDIB(int nWidth, int nHeight) { return CreateDIB32(nWidth, nHeight, NULL, FALSE); }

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
  if (bOk && pBits) memcpy(pNewBits, pBits, QzGetDIBDataLen(nWidth, nHeight, 32));
  Clean();
  if (bOk) {
    m_pQzBmp->AllocData(TRUE);
    bOk = !m_pQzBmp->IsNil();
  }
  if (!bOk) {
    DeleteObject(hBitmap);
    return FALSE;
  }
  CQzBmpData* pData = m_pQzBmp->m_pData;
  pData->hBitmap = hBitmap;
  pData->pBmpBits = pNewBits;
  pData->bmInfo = bm;
  m_bPerPixelAlpha = bPerPixelAlpha ? TRUE : FALSE;
  return TRUE;
}

BOOL CWceUi32Bitmap::LoadFromFile(LPCWSTR pFilePath, BOOL bPerPixelAlpha) {
  Clean();
  if (!QZ_CHECK(NULL != pFilePath)) return FALSE;
  DWORD dwSize = 0;
  BYTE* pFile = WceUiReadFile(pFilePath, &dwSize, WceUiGetPackPassword());
  if (!pFile) {
    QzWriteLogW(3, u"%s::LoadFromFile, WceUiReadFile %s failed", kNameW, pFilePath);
    return FALSE;
  }
  struct {
    BITMAPINFO info;
    DWORD masks[3];
  } bi;
  const BYTE* pBits = NULL;
  BOOL bResult = FALSE;
  if (!GetBitmapInfoFromBuffer(pFile, dwSize, &bi.info, &pBits)) {
    QzWriteLogW(3, u"%s::LoadFromFile, %s is not a valid bitmap", kNameW, pFilePath);
  } else if (bi.info.bmiHeader.biBitCount != 32) {
    QzWriteLogW(3, u"%s::LoadFromFile, %s is not a 32 bitmap", kNameW, pFilePath);
  } else {
    const int nWidth = bi.info.bmiHeader.biWidth, nHeight = bi.info.bmiHeader.biHeight;
    bResult = CreateDIB32(nWidth, nHeight, pBits, bPerPixelAlpha);
    if (!bResult)
      QzWriteLogW(3, u"%s::LoadFromFile %s, CreateDIB32(nWidth=%d, nHeight=%d,...) failed", kNameW, pFilePath, nWidth,
                  nHeight);
  }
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
  if (*ppCopyBmp)
    QzWriteLogA(2, "%s::MakeACopy, *ppCopyBmp should be NULL to prevent possible memory leak", kName);
  *ppCopyBmp = NULL;
  CWceUi32Bitmap* pCopy = new (std::nothrow) CWceUi32Bitmap(*this);
  if (!pCopy) {
    QzWriteLogA(3, "%s::MakeACopy, new fail, sizeof(CWceUi32Bitmap) = %u", kName, (unsigned)sizeof(CWceUi32Bitmap));
    return FALSE;
  }
  // A copy that lost the pixels of a loaded source is no copy.
  if (IsLoaded() && !pCopy->IsLoaded()) {
    QzWriteLogA(3, "%s::MakeACopy, the copy of the pixels failed", kName);
    delete pCopy;
    return FALSE;
  }
  *ppCopyBmp = pCopy;
  return TRUE;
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
  const CQzBmpData* pData = m_pQzBmp->m_pData;
  DWORD* p = (DWORD*)pData->pBmpBits;
  const size_t n = (size_t)pData->bmInfo.bmWidth * pData->bmInfo.bmHeight;
  for (size_t i = 0; i < n; ++i) {
    const DWORD v = p[i], a = v >> 24;
    p[i] = (v & 0xFF000000) | ((((v & 0xFF00FF) * a) >> 8) & 0xFF00FF) | ((((v & 0xFF00) * a) >> 8) & 0xFF00);
  }
  return SetPerPixelAlpha(TRUE);
}

BOOL CWceUi32Bitmap::AlphaBlend(int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp, int xSrc, int ySrc,
                                 BLENDFUNCTION blend) {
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
  if (eAngle < 1 || eAngle > 3) {
    QzWriteLogA(3, "%s::Rotate, eAngle is Invalid", kName);
    return FALSE;
  }
  if (*ppRotatedBmp) {
    QzWriteLogA(2, "%s::Rotate, *ppRotatedBmp should be NULL to prevent possible memory leak", kName);
    *ppRotatedBmp = NULL;
  }
  CWceUi32Bitmap* pRotated = new (std::nothrow) CWceUi32Bitmap;
  if (!pRotated) {
    QzWriteLogA(3, "%s::Rotate, new fail,sizeof(CWceUi32Bitmap)=%u", kName, (unsigned)sizeof(CWceUi32Bitmap));
    return FALSE;
  }
  const int nW = GetWidth(), nH = GetHeight();
  if (!(eAngle == 2 ? pRotated->CreateDIB(nW, nH) : pRotated->CreateDIB(nH, nW))) {
    QzWriteLogA(3, "%s::Rotate,call pRotatedBmp->CreateDIB fail", kName);
    delete pRotated;
    return FALSE;
  }
  BOOL bResult = eAngle == 1   ? QzBmp32Rotate90(m_pQzBmp, pRotated->m_pQzBmp)
                 : eAngle == 2 ? QzBmp32Rotate180(m_pQzBmp, pRotated->m_pQzBmp)
                               : QzBmp32Rotate270(m_pQzBmp, pRotated->m_pQzBmp);
  if (!QZ_ASSERT(bResult)) {
    delete pRotated;
    return FALSE;
  }
  *ppRotatedBmp = pRotated;
  return TRUE;
}
