/*
 * Holds a bitmap's pixels in a reference-counted record that copies share until one of them is
 * written to. Drawing into the bitmap passes the public checks, then BltFrom, FillColor or the
 * colour functions, which call PrepareWrite to get private pixels first. Drawing onto a device
 * context goes through BltTo, which only reads. Lock and GetHBitmap hand out raw access, and while
 * a record is locked new copies get their own pixels instead of sharing. The loaders at the end
 * turn a 16 or 32 bit BMP file into a new object, reading large plain files straight into the
 * section.
 */
#include "WceUiGenericBitmap.h"
#include "QZDrawStamp.h"

#include <cstring>
#include <new>

#include "QZCheck.h"
#include "QZConvenientDC.h"
#include "QZWriteLogFile.h"
#include "QzBmpHSL.h"
#include "QzFile.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "WceUiCommon.h"

namespace {
const char* const kName = "CWceUiGenericBitmap";
}

CWceUiGenericBitmap::CWceUiGenericBitmap()
    : m_pQzBmp(new (std::nothrow) CQzBmp), m_crTrans(WCEUI_INVALID_TRANS_COLOR), m_bPerPixelAlpha(FALSE),
      m_nConstantAlpha(-1) {
  // A failed allocation is only logged. m_pQzBmp stays NULL, IsLoaded then answers FALSE and
  // GetData falls back to the shared empty record, so methods must test the pointer or IsLoaded
  // before they use it.
  if (!m_pQzBmp) QzWriteLogA(3, "%s(),new fail,sizeof(CQzBmp)=%u", kName, (unsigned)sizeof(CQzBmp));
}

CWceUiGenericBitmap::~CWceUiGenericBitmap() { delete m_pQzBmp; }

// Does only the argument checks of a blend: no pixel is touched, the coordinates are unnamed, and
// TRUE means that the arguments allow a blend, not that one was drawn.
BOOL CWceUiGenericBitmap::AlphaBlend(int, int, int, int, CWceUiGenericBitmap* pSrcBmp, int, int, BLENDFUNCTION blend) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::AlphaBlend, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  if (!pSrcBmp) {
    QzWriteLogA(3, "%s::AlphaBlend, pSrcBmp is NULL", kName);
    return FALSE;
  }
  if (!pSrcBmp->IsLoaded()) {
    QzWriteLogA(3, "%s::AlphaBlend, pSrcBmp->IsLoaded() return FALSE", kName);
    return FALSE;
  }
  // AC_SRC_ALPHA tells the blend to use the source's own alpha channel, so a source without one is
  // refused here.
  if (blend.AlphaFormat == AC_SRC_ALPHA && !pSrcBmp->HasPerPixelAlpha()) {
    QzWriteLogA(3, "%s::AlphaBlend, Invalid argument:use AC_SRC_ALPHA but pSrcBmp->HasPerPixelAlpha() return FALSE",
                kName);
    return FALSE;
  }
  return TRUE;
}

// ---- state and attributes ----

const CQzBmpData* CWceUiGenericBitmap::GetData() const {
  // Callers dereference the result without a NULL test, which is why the empty record stands in
  // when there is no CQzBmp.
  if (!QZ_ASSERT(0 != m_pQzBmp)) return wceui::GetBmpDataNil();
  QZ_ASSERT(0 != m_pQzBmp->m_pData);
  return m_pQzBmp->m_pData;
}

// m_pData is used unchecked: a bitmap without pixels must point at the empty record, never at
// NULL.
BOOL CWceUiGenericBitmap::IsLoaded() const { return m_pQzBmp && m_pQzBmp->m_pData->hBitmap != NULL; }

int CWceUiGenericBitmap::GetWidth() const {
  // The log line does not stop the call. In this and the following size getters an unloaded bitmap
  // is answered from the record that GetData returns.
  if (!IsLoaded()) QzWriteLogA(3, "%s::GetWidth, IsLoaded() return FALSE", kName);
  return GetData()->bmInfo.bmWidth;
}

int CWceUiGenericBitmap::GetHeight() const {
  if (!IsLoaded()) QzWriteLogA(3, "%s::GetHeight, IsLoaded() return FALSE", kName);
  return GetData()->bmInfo.bmHeight;
}

int CWceUiGenericBitmap::GetBitsPixel() const {
  if (!IsLoaded()) QzWriteLogA(3, "%s::GetBitsPixel, IsLoaded() return FALSE", kName);
  return GetData()->bmInfo.bmBitsPixel;
}

const BITMAP* CWceUiGenericBitmap::GetBitMapInfo() const {
  if (!IsLoaded()) QzWriteLogA(3, "%s::GetBitMapInfo, IsLoaded() return FALSE", kName);
  return &GetData()->bmInfo;
}

int CWceUiGenericBitmap::GetRowLength() const {
  if (!IsLoaded()) QzWriteLogA(3, "%s::GetRowLength, IsLoaded() return FALSE", kName);
  const BITMAP& bm = GetData()->bmInfo;
  // Rows are padded to whole 32-bit units. A 16 bit picture 5 pixels wide has 80 bits a row: (80 +
  // 31) >> 5 is 3 units, so 12 bytes for 10 bytes of pixels.
  return ((bm.bmWidth * bm.bmBitsPixel + 31) >> 5) * 4;
}

int CWceUiGenericBitmap::GetTotalSize() const {
  if (!IsLoaded()) QzWriteLogA(3, "%s::GetTotalSize, IsLoaded() return FALSE", kName);
  const BITMAP& bm = GetData()->bmInfo;
  // Row length including padding, times the height: the 5 pixel wide 16 bit picture with 4 rows
  // takes 12 * 4 = 48 bytes.
  return ((bm.bmWidth * bm.bmBitsPixel + 31) >> 5) * 4 * bm.bmHeight;
}

BOOL CWceUiGenericBitmap::SetTransColor(BOOL bEnable, COLORREF crTrans) {
  WceUiDrawStateChanged();
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::SetTransColor, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  // The invalid colour is the mark for "off", so enabling it is refused; GetTransColor could not
  // tell it from a disabled key.
  if (bEnable && !QZ_CHECK(WCEUI_INVALID_TRANS_COLOR != crTrans)) return FALSE;
  m_crTrans = bEnable ? crTrans : WCEUI_INVALID_TRANS_COLOR;
  return TRUE;
}

BOOL CWceUiGenericBitmap::GetTransColor(COLORREF& crTrans) const {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::GetTransColor, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  // Written even when no key is set, in which case the caller receives the invalid colour together
  // with FALSE.
  crTrans = m_crTrans;
  return m_crTrans != WCEUI_INVALID_TRANS_COLOR;
}

BOOL CWceUiGenericBitmap::SetConstantAlpha(BOOL bEnable, int nAlpha) {
  WceUiDrawStateChanged();
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::SetConstantAlpha, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  if (bEnable) {
    // 0 is stored (it makes every constant-alpha blend draw nothing) but reported.
    if (!QZ_CHECK(((nAlpha > 0) && (nAlpha <= 255))) && (nAlpha < 0 || nAlpha > 255)) return FALSE;
    // Reached with 0 to 255 only. A value such as 256 or -1 has already returned FALSE and left
    // the old alpha in place.
    m_nConstantAlpha = nAlpha;
  } else {
    m_nConstantAlpha = -1;
  }
  return TRUE;
}

BOOL CWceUiGenericBitmap::GetConstantAlpha(int& nAlpha) const {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::GetConstantAlpha, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  nAlpha = m_nConstantAlpha;
  // Only -1 means "off": a stored alpha of 0 still returns TRUE.
  return m_nConstantAlpha != -1;
}

// The attributes describe the pixels, so they are reset together with the release of the record.
// Other bitmaps that share the record keep theirs.
void CWceUiGenericBitmap::Clean() {
  m_crTrans = WCEUI_INVALID_TRANS_COLOR;
  m_bPerPixelAlpha = FALSE;
  m_nConstantAlpha = -1;
  if (m_pQzBmp) m_pQzBmp->Release();
}

// Copies the drawing attributes alone; sharing or copying the pixel record is left to the calling
// method.
void CWceUiGenericBitmap::CopyAttributes(const CWceUiGenericBitmap& src) {
  m_crTrans = src.m_crTrans;
  m_nConstantAlpha = src.m_nConstantAlpha;
  m_bPerPixelAlpha = src.m_bPerPixelAlpha;
}

// Replaces the pixels by a copy of hBitmap. On failure the bitmap does not keep its old picture
// but ends up empty, with its attributes reset.
BOOL CWceUiGenericBitmap::TakeCopyOfHBitmap(int nBitsPixel, HBITMAP hBitmap) {
  CQzBmp copy;
  copy.AllocData(TRUE);
  const BOOL bCopied = !copy.IsNil() && copy.CopyHBitmap(nBitsPixel, hBitmap);
  // The old pixels are given up only after the copy has been made, so hBitmap may be this bitmap's
  // own section.
  Clean();
  if (!bCopied || !m_pQzBmp) return FALSE;
  m_pQzBmp->Attach(copy.m_pData);
  // The record now belongs to m_pQzBmp. Pointing the temporary at the empty record keeps its
  // destruction from giving up the same record a second time.
  copy.m_pData = wceui::GetBmpDataNil();
  return TRUE;
}

// There is no return value: after a failed copy the record is released again, and the caller can
// find out through IsLoaded. pClassName serves the log line only.
void CWceUiGenericBitmap::InitFromHBitmap(const char* pClassName, int nBitsPixel, HBITMAP hBitmap) {
  if (!m_pQzBmp) return;
  m_pQzBmp->AllocData(TRUE);
  if (m_pQzBmp->IsNil()) return;
  const BOOL bTemp = m_pQzBmp->CopyHBitmap(nBitsPixel, hBitmap);
  if (!QZ_ASSERT(bTemp)) {
    QzWriteLogA(3, "%s(hBitmap), call CopyHBitmap failed", pClassName);
    m_pQzBmp->Release();
  }
}

// Copy step for a bitmap that holds no record yet, as m_pData is overwritten without a release. A
// non-NULL result is the source's record, whose pixels the caller must still copy; NULL means that
// nothing is left to do, because the record is now shared, the source is empty or the step failed.
const CQzBmpData* CWceUiGenericBitmap::ShareOrGetDataToCopy(const CWceUiGenericBitmap& bmpSrc) {
  const CQzBmpData* pSrc = bmpSrc.GetData();
  QZ_ASSERT(pSrc->nRefs != 0);
  if (!m_pQzBmp) return NULL;
  if (pSrc->nRefs >= 1) {
    if (!QZ_ASSERT(pSrc != wceui::GetBmpDataNil())) return NULL;
    // The new holder is counted before the pointer is stored: a record used by one bitmap goes
    // from 1 to 2. The interlocked call keeps the count right when several threads share the
    // record.
    InterlockedIncrement(&bmpSrc.m_pQzBmp->m_pData->nRefs);
    m_pQzBmp->m_pData = bmpSrc.m_pQzBmp->m_pData;
    CopyAttributes(bmpSrc);
    return NULL;
  }
  // A locked source (raw pointers are out) or an empty one: the copy gets its own pixels.
  if (!pSrc->hBitmap) return NULL;
  if (!QZ_ASSERT(pSrc->pBmpBits != NULL)) return NULL;
  // The attributes have been copied on the sharing path alone; here only the record goes back.
  return pSrc;
}

// Assignment with three outcomes: nothing to do for the same record, sharing when the source can
// be shared and this bitmap is not locked, and otherwise a copy of the pixels.
void CWceUiGenericBitmap::AssignFrom(const char* pClassName, const CWceUiGenericBitmap& bmpSrc) {
  if (this == &bmpSrc || !m_pQzBmp || !bmpSrc.m_pQzBmp) return;
  CopyAttributes(bmpSrc);
  CQzBmpData* pSrc = bmpSrc.m_pQzBmp->m_pData;
  CQzBmpData* pOwn = m_pQzBmp->m_pData;
  // Both bitmaps already share this record, so the attributes copied above were the only possible
  // difference.
  if (pOwn == pSrc) return;
  // A count of -1 marks a locked record. The empty record counts as locked too, so IsNil rules it
  // out; otherwise an empty target could never share and would copy each time.
  const bool bOwnLocked = pOwn->nRefs == -1 && !m_pQzBmp->IsNil();
  if (!bOwnLocked && pSrc->nRefs >= 1) {
    if (!QZ_ASSERT(pSrc != wceui::GetBmpDataNil())) return;
    // pOwn and pSrc differ here, so giving up the old record cannot take the source's pixels away
    // before they are counted below.
    m_pQzBmp->Release();
    InterlockedIncrement(&pSrc->nRefs);
    m_pQzBmp->m_pData = pSrc;
    return;
  }
  // Either side locked, or the source empty: a fresh private record of this
  // bitmap's own receives the copy (the shared empty record is never written).
  if (!m_pQzBmp->AssignCopy(pSrc)) {
    QzWriteLogA(3, "%s::operator=, the copy of the pixels failed", pClassName);
    // The attributes already come from the source, so after a failed copy both they and the pixels
    // are dropped rather than left mismatched.
    Clean();
  }
}

// Takes over hBitmap and pAlphaBits whatever the outcome: on success the record holds them, on
// failure they are freed here, so the caller must not free either. bOk carries in whether the
// caller's own steps succeeded.
BOOL CWceUiGenericBitmap::TakeNewSection(bool bOk, HBITMAP hBitmap, void* pBits, const BITMAP& bm,
                                         BYTE* pAlphaBits) {
  // This also resets m_bPerPixelAlpha, so a caller that passes alpha bits has to set the flag
  // after this call, not before. The old picture is gone even when the call fails.
  Clean();
  if (bOk) {
    m_pQzBmp->AllocData(TRUE);
    bOk = !m_pQzBmp->IsNil();
  }
  if (!bOk) {
    // Nothing has been stored in a record yet, so both resources are released by hand.
    DeleteObject(hBitmap);
    delete[] pAlphaBits;
    return FALSE;
  }
  CQzBmpData* pData = m_pQzBmp->m_pData;
  pData->hBitmap = hBitmap;
  pData->pBmpBits = pBits;
  pData->bmInfo = bm;
  pData->pAlphaBits = pAlphaBits;
  return TRUE;
}

// Reads a BMP file and accepts it only in the depth nBitsPixel. The returned buffer belongs to the
// caller, who frees it with delete[] and must be done with *ppBits by then; the width and height
// are written only on success.
BYTE* CWceUiGenericBitmap::ReadBmpFile(LPCWSTR pClassName, LPCWSTR pFilePath, int nBitsPixel, int* pnWidth,
                                       int* pnHeight, const BYTE** ppBits) {
  DWORD dwSize = 0;
  BYTE* pFile = WceUiReadFile(pFilePath, &dwSize, WceUiGetPackPassword());
  if (!pFile) {
    QzWriteLogW(3, u"%s::LoadFromFile, WceUiReadFile %s failed", pClassName, pFilePath);
    return NULL;
  }
  // BITMAPINFO itself has room for a single colour entry; the extra array makes space for the
  // three colour masks that can follow the header of a 16 or 32 bit bitmap.
  struct {
    BITMAPINFO info;
    DWORD masks[3];
  } bi;
  if (!GetBitmapInfoFromBuffer(pFile, dwSize, &bi.info, ppBits)) {
    QzWriteLogW(3, u"%s::LoadFromFile, %s is not a valid bitmap", pClassName, pFilePath);
  } else if (bi.info.bmiHeader.biBitCount != nBitsPixel) {
    QzWriteLogW(3, u"%s::LoadFromFile, %s is not a %d bitmap", pClassName, pFilePath, nBitsPixel);
  } else {
    *pnWidth = bi.info.bmiHeader.biWidth;
    *pnHeight = bi.info.bmiHeader.biHeight;
    return pFile;
  }
  // Both refused cases, a bad header and the wrong depth, fall through to here, so the buffer is
  // freed once.
  delete[] pFile;
  return NULL;
}

// Must come before a write to the pixels, since the record may be shared. It can replace the
// record, so m_pData and its handle have to be read after this call, not before.
BOOL CWceUiGenericBitmap::PrepareWrite(const char* pOperation) {
  if (m_pQzBmp && m_pQzBmp->CopyBeforeWrite()) return TRUE;
  QzWriteLogA(3, "%s::%s, the pixels cannot be made private, nothing is written", kName, pOperation);
  return FALSE;
}

// ---- locking ----

BOOL CWceUiGenericBitmap::Lock() {
  if (!QZ_ASSERT(IsLoaded())) {
    QzWriteLogA(3, "%s::Lock, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  // Locking may first need a private copy of shared pixels, which is why it can fail on a loaded
  // bitmap.
  if (!m_pQzBmp->Lock()) {
    QzWriteLogA(3, "%s::Lock, the private copy of the pixels failed", kName);
    return FALSE;
  }
  return TRUE;
}

BOOL CWceUiGenericBitmap::Unlock() {
  // The empty record counts as locked (IsLocked) and stays so: unlocking it
  // succeeds without changing it.
  if (!m_pQzBmp || !m_pQzBmp->IsLocked()) return FALSE;
  if (!m_pQzBmp->IsNil()) m_pQzBmp->Unlock();
  return TRUE;
}

// A bitmap without a CQzBmp also reports locked, although Unlock returns FALSE for it.
BOOL CWceUiGenericBitmap::IsLocked() const { return !m_pQzBmp || m_pQzBmp->IsLocked(); }

// Returns the section's handle, and its pixel address on request, and leaves the bitmap locked.
// The handle still belongs to the bitmap; the caller calls Unlock when finished so that later
// copies can share the record again.
HBITMAP CWceUiGenericBitmap::GetHBitmap(void** ppBits) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::GetHBitmap, IsLoaded() return FALSE", kName);
    return NULL;
  }
  // Locking comes before the handle and address are read, because it may move this bitmap to a
  // private copy with a different section.
  if (!m_pQzBmp->Lock()) {
    QzWriteLogA(3, "%s::GetHBitmap, the private copy of the pixels failed", kName);
    return NULL;
  }
  if (ppBits) *ppBits = m_pQzBmp->m_pData->pBmpBits;
  return m_pQzBmp->m_pData->hBitmap;
}

// ---- drawing into this bitmap ----

BOOL CWceUiGenericBitmap::BltFrom(EBltKind eKind, int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp,
                                  HBITMAP hSrcBmp, int xSrc, int ySrc, int cxSrc, int cySrc, DWORD dwRopOrColor) {
  // Indexed by eKind, so the order must follow the values of EBltKind.
  static const char* const kOps[] = {"BitBlt", "StretchBlt", "TransBlt"};
  const char* pOp = kOps[eKind];
  // The callers checked both bitmaps; a GDI source must answer GetObject.
  const bool bObject = hSrcBmp == NULL;
  const char* pArg = bObject ? "pSrcBmp" : "hSrcBmp";
  if (!bObject) {
    BITMAP bm;
    // Tested before PrepareWrite, so a bad handle does not cost a private copy of the pixels.
    if (0 == GetObjectW(hSrcBmp, sizeof bm, &bm)) {
      QzWriteLogA(3, "%s::%s(hSrcBmp),%s::GetObject(hSrcBmp) return 0", kName, pOp, eKind == BLT_PLAIN ? "" : " ");
      return FALSE;
    }
  }
  if (!PrepareWrite(pOp)) return FALSE;
  // The source's section is read after this bitmap's data became private, so a
  // source that shared the data keeps its pixels.
  HBITMAP hSrc = bObject ? pSrcBmp->GetData()->hBitmap : hSrcBmp;
  QZConvenientDC dcSrc(NULL);
  QZConvenientDC dcDst(NULL);
  // The previously selected objects are kept, because they have to be put back before the two
  // contexts go away.
  HGDIOBJ hOldSrc = SelectObject(dcSrc, hSrc);
  HGDIOBJ hOldDst = SelectObject(dcDst, m_pQzBmp->m_pData->hBitmap);
  BOOL bResult;
  switch (eKind) {
    case BLT_PLAIN:
      bResult = ::BitBlt(dcDst, x, y, cx, cy, dcSrc, xSrc, ySrc, dwRopOrColor);
      if (!bResult)
        QzWriteLogA(2, bObject ? "%s::BitBlt(pSrcBmp),call ::BitBlt failed, GetLastError is %d"
                               : "%s::BitBlt(hSrcBmp),call ::BitBlt failed,GetLastError is %d",
                    kName, (int)GetLastError());
      break;
    case BLT_STRETCH:
      // COLORONCOLOR drops surplus rows and columns when shrinking instead of combining them with
      // their neighbours. It is set for a bitmap object only; a plain HBITMAP source is stretched
      // in the context's current mode.
      if (bObject) SetStretchBltMode(dcDst, COLORONCOLOR);
      bResult = ::StretchBlt(dcDst, x, y, cx, cy, dcSrc, xSrc, ySrc, cxSrc, cySrc, dwRopOrColor);
      if (!bResult)
        QzWriteLogA(2, "%s::StretchBlt(%s),call ::StretchBlt failed, GetLastError is %d", kName, pArg,
                    (int)GetLastError());
      break;
    default:
      // For this kind dwRopOrColor is the transparent colour, not a raster operation: source
      // pixels of that colour are left out. The source parameter is a plain HANDLE, hence the
      // double cast of the context.
      bResult = ::TransparentImage(dcDst, x, y, cx, cy, (HANDLE)(HDC)dcSrc, xSrc, ySrc, cxSrc, cySrc, dwRopOrColor);
      if (!bResult)
        QzWriteLogA(2, "%s::TransBlt(%s),call ::TransparentBlt failed, GetLastError: %d", kName, pArg,
                    (int)GetLastError());
      break;
  }
  // GDI does not delete a bitmap while it is selected into a context, so both sections are taken
  // out before this method ends.
  SelectObject(dcSrc, hOldSrc);
  SelectObject(dcDst, hOldDst);
  return bResult;
}

BOOL CWceUiGenericBitmap::BitBlt(int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp, int xSrc, int ySrc,
                                 DWORD dwRop) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::BitBlt(pSrcBmp),IsLoaded() return FALSE", kName);
    return FALSE;
  }
  if (!pSrcBmp) {
    QzWriteLogA(3, "%s::BitBlt(pSrcBmp), pSrcBmp is NULL", kName);
    return FALSE;
  }
  if (!pSrcBmp->IsLoaded()) {
    QzWriteLogA(3, "%s::BitBlt(pSrcBmp), pSrcBmp->IsLoaded() return FALSE", kName);
    return FALSE;
  }
  // A plain copy has one size, so cx and cy are passed again as the source size, which the
  // BLT_PLAIN case does not read.
  return BltFrom(BLT_PLAIN, x, y, cx, cy, pSrcBmp, NULL, xSrc, ySrc, cx, cy, dwRop);
}

BOOL CWceUiGenericBitmap::BitBlt(int x, int y, int cx, int cy, HBITMAP hSrcBmp, int xSrc, int ySrc, DWORD dwRop) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::BitBlt(hSrcBmp),IsLoaded() return FALSE", kName);
    return FALSE;
  }
  if (!hSrcBmp) {
    QzWriteLogA(3, "%s::BitBlt(hSrcBmp),hSrcBmp is NULL", kName);
    return FALSE;
  }
  return BltFrom(BLT_PLAIN, x, y, cx, cy, NULL, hSrcBmp, xSrc, ySrc, cx, cy, dwRop);
}

BOOL CWceUiGenericBitmap::StretchBlt(int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp, int xSrc, int ySrc,
                                     int cxSrc, int cySrc, DWORD dwRop) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::StretchBlt(pSrcBmp), IsLoaded() return FALSE", kName);
    return FALSE;
  }
  if (!pSrcBmp) {
    QzWriteLogA(3, "%s::StretchBlt(pSrcBmp), pSrcBmp is NULL", kName);
    return FALSE;
  }
  if (!pSrcBmp->IsLoaded()) {
    QzWriteLogA(3, "%s::StretchBlt(pSrcBmp), pSrcBmp->IsLoaded() return FALSE", kName);
    return FALSE;
  }
  // Equal sizes, such as 40x20 onto 40x20, need no scaling and take the plain copy. BitBlt repeats
  // the checks, and a failure from there on is logged under its name.
  if (cx == cxSrc && cy == cySrc) return BitBlt(x, y, cx, cy, pSrcBmp, xSrc, ySrc, dwRop);
  return BltFrom(BLT_STRETCH, x, y, cx, cy, pSrcBmp, NULL, xSrc, ySrc, cxSrc, cySrc, dwRop);
}

BOOL CWceUiGenericBitmap::StretchBlt(int x, int y, int cx, int cy, HBITMAP hSrcBmp, int xSrc, int ySrc, int cxSrc,
                                     int cySrc, DWORD dwRop) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::StretchBlt(hSrcBmp), IsLoaded() return FALSE", kName);
    return FALSE;
  }
  if (!hSrcBmp) {
    QzWriteLogA(3, "%s::StretchBlt(hSrcBmp), hSrcBmp is NULL", kName);
    return FALSE;
  }
  if (cx == cxSrc && cy == cySrc) return BitBlt(x, y, cx, cy, hSrcBmp, xSrc, ySrc, dwRop);
  return BltFrom(BLT_STRETCH, x, y, cx, cy, NULL, hSrcBmp, xSrc, ySrc, cxSrc, cySrc, dwRop);
}

BOOL CWceUiGenericBitmap::TransBlt(int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp, int xSrc, int ySrc,
                                   int cxSrc, int cySrc, COLORREF crTransparent) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::TransBlt(pSrcBmp), IsLoaded() return FALSE", kName);
    return FALSE;
  }
  if (!pSrcBmp) {
    QzWriteLogA(3, "%s::TransBlt(pSrcBmp), pSrcBmp is NULL", kName);
    return FALSE;
  }
  if (!pSrcBmp->IsLoaded()) {
    QzWriteLogA(3, "%s::TransBlt(pSrcBmp), pSrcBmp->IsLoaded() return FALSE", kName);
    return FALSE;
  }
  // The colour comes from the caller; the key kept by SetTransColor is not consulted here.
  return BltFrom(BLT_TRANS, x, y, cx, cy, pSrcBmp, NULL, xSrc, ySrc, cxSrc, cySrc, crTransparent);
}

BOOL CWceUiGenericBitmap::TransBlt(int x, int y, int cx, int cy, HBITMAP hSrcBmp, int xSrc, int ySrc, int cxSrc,
                                   int cySrc, COLORREF crTransparent) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::TransBlt(hSrcBmp), IsLoaded() return FALSE", kName);
    return FALSE;
  }
  if (!hSrcBmp) {
    QzWriteLogA(3, "%s::TransBlt(hSrcBmp), hSrcBmp is NULL", kName);
    return FALSE;
  }
  return BltFrom(BLT_TRANS, x, y, cx, cy, NULL, hSrcBmp, xSrc, ySrc, cxSrc, cySrc, crTransparent);
}

BOOL CWceUiGenericBitmap::FillColor(COLORREF crColor, LPCRECT lpRect) {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::FillColor, IsLoaded() return FALSE", kName);
    return FALSE;
  }
  // The brush is made before PrepareWrite, so running out of brushes does not cost a private copy;
  // from here on each exit has to delete it.
  HBRUSH hBrush = CreateSolidBrush(crColor);
  if (!hBrush) {
    QzWriteLogA(3, "%s::FillColor, call ::CreateSolidBrush failed, GetLastError is:%d", kName, (int)GetLastError());
    return FALSE;
  }
  if (!PrepareWrite("FillColor")) {
    DeleteObject(hBrush);
    return FALSE;
  }
  QZConvenientDC dc(NULL);
  HGDIOBJ hOld = SelectObject(dc, m_pQzBmp->m_pData->hBitmap);
  RECT rc;
  // NULL fills the whole bitmap. A given rectangle is used as it is, and GDI clips what lies
  // outside the bitmap.
  if (lpRect) {
    rc = *lpRect;
  } else if (!SetRect(&rc, 0, 0, GetWidth(), GetHeight())) {
    QzWriteLogA(3, "%s::FillColor, call ::SetRect failed, GetLastError is %d", kName, (int)GetLastError());
  }
  const BOOL bResult = FillRect(dc, &rc, hBrush) != 0;
  if (!bResult) QzWriteLogA(3, "%s::FillColor, call ::FillRect failed, GetLastError is %d", kName, (int)GetLastError());
  // The brush was only passed to FillRect and never selected, so taking the bitmap out of the
  // context is enough before it is deleted.
  SelectObject(dc, hOld);
  DeleteObject(hBrush);
  return bResult;
}

BOOL CWceUiGenericBitmap::SetHSLOffsetHue(int nOffsetHue) {
  // The range is checked ahead of the loaded state, so a shift of 181 fails even on an empty
  // bitmap; -180 and 180 themselves are accepted.
  if (!QZ_CHECK(nOffsetHue >= -180) || !QZ_CHECK(nOffsetHue <= 180)) return FALSE;
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::SetHSLOffsetHue,IsLoaded() return FALSE", kName);
    return FALSE;
  }
  // No shift means success without a private copy, so the record stays shared.
  if (nOffsetHue == 0) return TRUE;
  if (!PrepareWrite("SetHSLOffsetHue")) return FALSE;
  // A depth other than 16 is handled as 32, which are the two depths that the creation functions
  // below produce.
  if (GetBitsPixel() == 16)
    QzBmp565SetHSLOffsetHue(m_pQzBmp->m_pData, nOffsetHue);
  else
    QzBmp32SetHSLOffsetHue(m_pQzBmp->m_pData, nOffsetHue);
  return TRUE;
}

BOOL CWceUiGenericBitmap::SetGray() {
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::SetGray,IsLoaded() return FALSE", kName);
    return FALSE;
  }
  // The conversion overwrites the pixels in place; without this step other bitmaps sharing the
  // record would turn gray as well.
  if (!PrepareWrite("SetGray")) return FALSE;
  if (GetBitsPixel() == 16)
    QzBmp565SetGray(m_pQzBmp->m_pData);
  else
    QzBmp32SetGray(m_pQzBmp->m_pData);
  return TRUE;
}

// ---- drawing this bitmap elsewhere ----

BOOL CWceUiGenericBitmap::BltTo(EBltKind eKind, HDC dcDst, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc,
                                int cySrc, DWORD dwRopOrColor) {
  // Lines name the public function the caller used.
  static const char* const kOps[] = {"BltToDc", "StretchToDc", "TransToDc"};
  // Indexed by eKind like kOps, so both tables must keep the order of EBltKind.
  static LPCWSTR const kFunctions[] = {u"CWceUiGenericBitmap::BltToDc", u"CWceUiGenericBitmap::StretchToDc",
                                       u"CWceUiGenericBitmap::TransToDc"};
  if (!IsLoaded()) {
    QzWriteLogA(3, "%s::%s, IsLoaded() return FALSE", kName, kOps[eKind]);
    return FALSE;
  }
  // The named check reports the public function instead of this shared helper.
  if (!QZ_CHECK_NAMED(kFunctions[eKind], NULL != dcDst)) return FALSE;
  QZConvenientDC dcSrc(dcDst);
  // The pixels are only read, so neither PrepareWrite nor a lock is needed and a shared record
  // stays shared.
  HGDIOBJ hOld = SelectObject(dcSrc, m_pQzBmp->m_pData->hBitmap);
  BOOL bResult;
  switch (eKind) {
    case BLT_PLAIN:
      bResult = ::BitBlt(dcDst, x, y, cx, cy, dcSrc, xSrc, ySrc, dwRopOrColor);
      if (!bResult) QzWriteLogA(2, "%s::BltToDc,call ::BitBlt failed, GetLastError is %d", kName, (int)GetLastError());
      break;
    case BLT_STRETCH:
      bResult = ::StretchBlt(dcDst, x, y, cx, cy, dcSrc, xSrc, ySrc, cxSrc, cySrc, dwRopOrColor);
      if (!bResult)
        QzWriteLogA(2, "%s::StretchToDc,call ::StretchBlt failed, GetLastError is %d", kName, (int)GetLastError());
      break;
    default:
      bResult = ::TransparentImage(dcDst, x, y, cx, cy, (HANDLE)(HDC)dcSrc, xSrc, ySrc, cxSrc, cySrc, dwRopOrColor);
      if (!bResult)
        QzWriteLogA(2, "%s::TransToDc,call ::TransparentBlt failed, GetLastError is %d", kName, (int)GetLastError());
      break;
  }
  // Takes the section out of the source context again, so that the bitmap can later be selected
  // elsewhere or deleted.
  SelectObject(dcSrc, hOld);
  return bResult;
}

BOOL CWceUiGenericBitmap::BltToDc(HDC dcDst, int x, int y, int cx, int cy, int xSrc, int ySrc, DWORD dwRop) {
  return BltTo(BLT_PLAIN, dcDst, x, y, cx, cy, xSrc, ySrc, cx, cy, dwRop);
}

BOOL CWceUiGenericBitmap::StretchToDc(HDC dcDst, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc,
                                      int cySrc, DWORD dwRop) {
  return BltTo(BLT_STRETCH, dcDst, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, dwRop);
}

BOOL CWceUiGenericBitmap::TransToDc(HDC dcDst, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                                    COLORREF crTransparent) {
  return BltTo(BLT_TRANS, dcDst, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, crTransparent);
}

// ---- creation ----

CWceUiGenericBitmap* WceUiCreateBitmapObject(int nBitsPixel) {
  // Makes an object without pixels that the caller deletes. NULL means either a depth other than
  // 16 or 32 or a lack of memory; the log tells which.
  CWceUiGenericBitmap* pBmp = NULL;
  if (nBitsPixel == 16) {
    pBmp = new (std::nothrow) CWceUi565Bitmap;
    if (!pBmp)
      QzWriteLogA(3, "%s,new fail,sizeof(CWceUi565Bitmap)=%u", "WceUiCreateBitmapObject",
                  (unsigned)sizeof(CWceUi565Bitmap));
  } else if (nBitsPixel == 32) {
    pBmp = new (std::nothrow) CWceUi32Bitmap;
    if (!pBmp)
      QzWriteLogA(3, "%s,new fail,sizeof(CWceUi32Bitmap)=%u", "WceUiCreateBitmapObject",
                  (unsigned)sizeof(CWceUi32Bitmap));
  } else {
    QzWriteLogA(3, "%s,bmBitsPixel is invalid, neither 16 nor 32", "WceUiCreateBitmapObject");
  }
  return pBmp;
}

namespace {

const char16_t kFn[] = u"WceUiLoadBmpFromFile";

// A bitmap object of the file's depth made from its parsed header: the pixel rows are
// copied from pBits, or left for the caller to read into the section when pBits is NULL.
CWceUiGenericBitmap* CreateBmpObject(LPCWSTR pFilePath, const BITMAPINFO& info, const BYTE* pBits,
                                     BOOL bPerPixelAlpha, LPCWSTR pAlphaPath) {
  const int nWidth = info.bmiHeader.biWidth, nHeight = info.bmiHeader.biHeight;
  if (info.bmiHeader.biBitCount == 32) {
    // This branch never looks at pAlphaPath: with 32 bits a pixel only the flag is handed on to
    // CreateDIB32.
    CWceUi32Bitmap* pBmp = new (std::nothrow) CWceUi32Bitmap;
    if (!pBmp) {
      QzWriteLogA(3, "%s, new fail, sizeof(CWceUi32Bitmap)=%u", "WceUiLoadBmpFromFile", (unsigned)sizeof(CWceUi32Bitmap));
    } else if (!pBmp->CreateDIB32(nWidth, nHeight, pBits, bPerPixelAlpha)) {
      QzWriteLogW(3, u"%s, CreateDIB %s failed", kFn, pFilePath);
      delete pBmp;
    } else {
      return pBmp;
    }
    return NULL;
  }
  if (info.bmiHeader.biBitCount != 16) {
    QzWriteLogW(3, u"%s, %s is neither  16 nor 32 bitmap", kFn, pFilePath);
    return NULL;
  }
  CWceUi565Bitmap* pBmp = new (std::nothrow) CWceUi565Bitmap;
  // A 16 bit pixel in 565 layout has no bits left for alpha, so the alpha values come from a file
  // of their own.
  BYTE* pAlpha = NULL;
  // Failures are gathered in bOk instead of returning at once, so that the alpha buffer and the
  // object are freed in one place at the end.
  bool bOk = pBmp != NULL;
  if (!pBmp) {
    QzWriteLogA(3, "%s, new fail, sizeof(CWceUi565Bitmap)=%u", "WceUiLoadBmpFromFile",
                (unsigned)sizeof(CWceUi565Bitmap));
  } else if (bPerPixelAlpha) {
    DWORD dwAlphaSize = 0;
    if (!pAlphaPath) {
      QzWriteLogW(3, u"%s, load %s , bPerPixelAlpha is TRUE but pAlphaPath is NULL", kFn, pFilePath);
      bOk = false;
    } else if (!(pAlpha = WceUiReadFile(pAlphaPath, &dwAlphaSize, WceUiGetPackPassword()))) {
      QzWriteLogW(3, u"%s, read %s failed", kFn, pAlphaPath);
      bOk = false;
    } else if (dwAlphaSize < QzGetAlphaDataLen(nWidth, nHeight)) {
      // Refusing a short file keeps CreateDIB565 from reading past the end of the alpha buffer. A
      // file longer than needed is accepted.
      QzWriteLogW(3, u"%s, read %s failed, the length is not enough", kFn, pAlphaPath);
      bOk = false;
    }
  }
  // pAlpha is still NULL when no per-pixel alpha was asked for, and pBits is NULL when the caller
  // will fill the rows itself.
  if (bOk && !pBmp->CreateDIB565(nWidth, nHeight, pBits, pAlpha)) {
    QzWriteLogW(3, u"%s, CreateDIB %s failed", kFn, pFilePath);
    bOk = false;
  }
  // Freed on success too, so CreateDIB565 must not keep this pointer. Deleting NULL does nothing,
  // which covers the cases without alpha.
  delete[] pAlpha;
  if (bOk) return pBmp;
  delete pBmp;
  return NULL;
}

// Files below this size are read whole: reading the rows straight into the section
// saves a buffer and a copy only for large pictures.
const DWORD kDirectReadMinLen = 64 * 1024;

// A large BMP file that lies on its own (outside a pack) with a sound header: its
// pixel rows are read from the file straight into the new bitmap's section, so the
// file never sits in a buffer of its own. bDone FALSE (nothing logged) when the file
// is not such a file or its rows cannot be read: the caller then reads it whole, like
// any other file, and reports what is wrong with it.
CWceUiGenericBitmap* LoadBmpDirect(LPCWSTR pFilePath, BOOL bPerPixelAlpha, LPCWSTR pAlphaPath, bool& bDone) {
  // Set first, so that each early return below sends the caller to the ordinary read.
  bDone = false;
  const DWORD dwAttr = GetFileAttributesW(pFilePath);
  // A path that is not a file on its own, for instance one inside a pack, ends here without a log
  // line.
  if (dwAttr == INVALID_FILE_ATTRIBUTES || (dwAttr & FILE_ATTRIBUTE_DIRECTORY)) return NULL;
  HANDLE hFile = CreateFileW(pFilePath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (hFile == INVALID_HANDLE_VALUE) return NULL;
  CWceUiGenericBitmap* pBmp = NULL;
  const DWORD dwFileLen = GetFileSize(hFile, NULL);
  BYTE head[58];
  DWORD dwRead = 0, dwOffset = 0;
  struct {
    BITMAPINFO info;
    DWORD masks[3];
  } bi;
  // INVALID_FILE_SIZE is the largest DWORD and would pass the minimum length test, so it is
  // excluded on its own. A file of 65535 bytes is left to the whole read, one of 65536 goes on.
  // The tests run left to right, so head is parsed only after it has been filled completely.
  if (dwFileLen != INVALID_FILE_SIZE && dwFileLen >= kDirectReadMinLen &&
      ReadFile(hFile, head, sizeof head, &dwRead, NULL) && dwRead == sizeof head &&
      GetBitmapInfoFromHead(head, sizeof head, dwFileLen, &bi.info, &dwOffset) &&
      (bi.info.bmiHeader.biBitCount == 16 || bi.info.bmiHeader.biBitCount == 32)) {
    // From here on the file is known good: what fails is reported as for a file read whole.
    bDone = true;
    // NULL for the pixels creates the section with its rows still to be read. If this fails,
    // CreateBmpObject has logged the reason, and bDone stays true so that the caller does not try
    // again.
    pBmp = CreateBmpObject(pFilePath, bi.info, NULL, bPerPixelAlpha, pAlphaPath);
    void* pBits = NULL;
    // Gives the address to read into and locks the bitmap, so a successful call has to be paired
    // with the Unlock below.
    if (pBmp && !pBmp->GetHBitmap(&pBits)) {
      delete pBmp;
      pBmp = NULL;
    } else if (pBmp) {
      const DWORD dwDataLen = QzGetBitmapDataLen(bi.info.bmiHeader.biWidth, bi.info.bmiHeader.biHeight,
                                                 bi.info.bmiHeader.biBitCount);
      // ReadFile also succeeds with fewer bytes when the file ends early, so the count is compared
      // as well; the position returned by the seek must be the offset asked for.
      const bool bRead = SetFilePointer(hFile, (LONG)dwOffset, NULL, FILE_BEGIN) == dwOffset &&
                         ReadFile(hFile, pBits, dwDataLen, &dwRead, NULL) && dwRead == dwDataLen;
      // Without this the finished bitmap would stay locked, and each copy of it would duplicate
      // the pixels.
      pBmp->Unlock();
      if (!bRead) {
        // The file changed under the reader: read it again whole.
        delete pBmp;
        pBmp = NULL;
        bDone = false;
      }
    }
  }
  // Reached on each path once the file is open, whether or not a bitmap was made.
  CloseHandle(hFile);
  return pBmp;
}

}  // namespace

// Tries the direct read first and falls back to reading the file whole. The caller owns the
// returned object and deletes it; NULL stands for each kind of failure.
CWceUiGenericBitmap* WceUiLoadBmpFromFile(LPCWSTR pFilePath, BOOL bPerPixelAlpha, LPCWSTR pAlphaPath) {
  if (!QZ_CHECK(NULL != pFilePath)) return NULL;
  bool bDone = false;
  CWceUiGenericBitmap* pResult = LoadBmpDirect(pFilePath, bPerPixelAlpha, pAlphaPath, bDone);
  // This also returns a NULL result: the direct read has then already met and logged a failure
  // that a second read would most likely repeat.
  if (bDone) return pResult;
  DWORD dwSize = 0;
  BYTE* pFile = WceUiReadFile(pFilePath, &dwSize, WceUiGetPackPassword());
  if (!pFile) {
    QzWriteLogW(3, u"%s, WceUiReadFile %s failed", kFn, pFilePath);
    return NULL;
  }
  struct {
    BITMAPINFO info;
    DWORD masks[3];
  } bi;
  const BYTE* pBits = NULL;
  // When the header is refused, pResult is still NULL, because LoadBmpDirect returns NULL whenever
  // it leaves bDone false.
  if (!GetBitmapInfoFromBuffer(pFile, dwSize, &bi.info, &pBits))
    QzWriteLogW(3, u"%s, %s is not a valid bitmap", kFn, pFilePath);
  else
    pResult = CreateBmpObject(pFilePath, bi.info, pBits, bPerPixelAlpha, pAlphaPath);
  // pBits was taken from parsing this buffer, so it can go only after CreateBmpObject has copied
  // the rows into the section.
  delete[] pFile;
  return pResult;
}
