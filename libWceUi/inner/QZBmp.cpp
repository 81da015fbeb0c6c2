/*
 * Keeps the pixel storage behind the bitmap handles: sections of 16 or 32 bits held in counted
 * records, copied only when a sharer wants to write, and moved to and from files. A handle starts
 * on the shared nil record, which stands for "empty" by its address. Before pixels are written,
 * the handle must get a private record through Lock, CopyBeforeWrite or AllocBeforeWrite. New
 * records are filled by CopyData or CopyHBitmap, which both create their section through
 * CreateEmptyDIB. Sizes come from the length functions, whose 0 means "refuse" to the file code.
 */
#include "QZBmp.h"
#include "QZDrawStamp.h"

#include <cstring>
#include <new>

#include "QZCheck.h"
#include "QZConvenientDC.h"
#include "QZGVar.h"
#include "QZWriteLogFile.h"

namespace {
// Section creations still to be failed on purpose; zero or below means normal work.
// FailNextSections sets it and SectionCreationFails counts it down.
int g_nFailSections = 0;

// Uses up one forced failure and sets the last error as a real shortage of memory would, so the
// callers run their ordinary failure path.
bool SectionCreationFails() {
  if (g_nFailSections <= 0) return false;
  --g_nFailSections;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return true;
}

// Stores byte by byte, low byte first, so neither the machine's byte order nor the alignment of p
// matters: 0x1234 becomes 34 12.
void PutWord(BYTE* p, WORD v) {
  p[0] = (BYTE)v;
  p[1] = (BYTE)(v >> 8);
}
void PutDword(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = (BYTE)(v >> (8 * i));
}
WORD GetWord(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }
// Each byte is widened to DWORD before its shift; as a plain int, a top byte of 0x80 or more would
// be shifted into the sign bit.
DWORD GetDword(const BYTE* p) {
  return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}


// The info header as it is stored in a file (40 bytes, little-endian).
void WriteInfoHeader(BYTE* p, int nWidth, int nHeight, int nBits, DWORD dwCompression, DWORD dwImageSize) {
  // Leaves the resolution and palette counts at offsets 24 to 39 zero, since nothing below sets
  // them.
  memset(p, 0, 40);
  PutDword(p + 0, 40);
  PutDword(p + 4, (DWORD)nWidth);
  PutDword(p + 8, (DWORD)nHeight);
  PutWord(p + 12, 1);
  PutWord(p + 14, (WORD)nBits);
  PutDword(p + 16, dwCompression);
  PutDword(p + 20, dwImageSize);
}

// Needs 40 readable bytes at p. Width and height are turned back into signed values, so a negative
// height stays negative and the callers can reject it.
void ReadInfoHeader(const BYTE* p, BITMAPINFOHEADER* pHeader) {
  pHeader->biSize = GetDword(p + 0);
  pHeader->biWidth = (LONG)GetDword(p + 4);
  pHeader->biHeight = (LONG)GetDword(p + 8);
  pHeader->biPlanes = GetWord(p + 12);
  pHeader->biBitCount = GetWord(p + 14);
  pHeader->biCompression = GetDword(p + 16);
  pHeader->biSizeImage = GetDword(p + 20);
  pHeader->biXPelsPerMeter = (LONG)GetDword(p + 24);
  pHeader->biYPelsPerMeter = (LONG)GetDword(p + 28);
  pHeader->biClrUsed = GetDword(p + 32);
  pHeader->biClrImportant = GetDword(p + 36);
}

// The pixel memory belongs to the section, so deleting hBitmap frees it too and pBmpBits needs no
// call of its own. Must not be given the nil record, which is a member of its holder and not a
// heap block.
void FreeRecord(CQzBmpData* pData) {
  if (pData->hBitmap) DeleteObject(pData->hBitmap);
  delete[] pData->pAlphaBits;
  delete pData;
}

// Writes the whole buffer; FALSE on a failed or short write.
BOOL WriteAll(HANDLE hFile, const void* pData, DWORD dwLen) {
  DWORD dwWritten = 0;
  return WriteFile(hFile, pData, dwLen, &dwWritten, NULL) && dwWritten == dwLen;
}

// Writes the file header, the info header with its masks, and the pixel rows, in that order. pData
// must hold QzGetDIBDataLen bytes with the bottom row first, because the height is stored as a
// positive number.
BOOL SaveBmpFile(LPCWSTR pName, LPCWSTR pSaveFileName, const void* pData, int nWidth, int nHeight, int nBits) {
  const DWORD dwDataLen = QzGetDIBDataLen(nWidth, nHeight, nBits);
  if (dwDataLen == 0) return FALSE;
  // For 16 bits, 40 header bytes and 12 of masks are followed by 4 zero bytes. For 32 bits, 4 zero
  // bytes follow the header, which gives the 58 bytes that GetBitmapInfoFromHead needs as a
  // minimum.
  const DWORD dwInfoLen = nBits == 16 ? 56 : 44;
  BYTE header[14 + 56];
  memset(header, 0, sizeof header);
  header[0] = 'B';
  header[1] = 'M';
  // A 3 x 2 image of 16 bits has rows of 8 bytes, so 14 + 56 + 16 = 86 bytes in all, with the
  // pixels starting at 70.
  PutDword(header + 2, 14 + dwInfoLen + dwDataLen);
  PutDword(header + 10, 14 + dwInfoLen);
  WriteInfoHeader(header + 14, nWidth, nHeight, nBits, nBits == 16 ? BI_BITFIELDS : BI_RGB, dwDataLen);
  if (nBits == 16) {
    // The masks for red, green and blue start at 14 + 40 = 54, right behind the info header, where
    // BI_BITFIELDS expects them.
    PutDword(header + 54, 0xF800);
    PutDword(header + 58, 0x07E0);
    PutDword(header + 62, 0x001F);
  }
  HANDLE hFile = CreateFileW(pSaveFileName, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (hFile == INVALID_HANDLE_VALUE) {
    QzWriteLogW(3, u"%s, CreateFile (%s) fail, GetLastError is %d", pName, pSaveFileName, (int)GetLastError());
    return FALSE;
  }
  BOOL bResult = WriteAll(hFile, header, 14) && WriteAll(hFile, header + 14, dwInfoLen) &&
                 WriteAll(hFile, pData, dwDataLen);
  if (!bResult) {
    // Logged before CloseHandle, which could replace the last error.
    QzWriteLogW(3, u"%s, WriteFile (%s) fail, GetLastError is %d", pName, pSaveFileName, (int)GetLastError());
  }
  CloseHandle(hFile);
  return bResult;
}

// Deep copy shared by both depths.
BOOL CopyBmpData(const char* pName, int nBits, CQzBmpData* pDstData, const CQzBmpData* pSrcData) {
  if (!QZ_CHECK_NAMED(nBits == 16 ? u"CopyBmpData565" : u"CopyBmpData32", NULL != pDstData) ||
      !QZ_CHECK_NAMED(nBits == 16 ? u"CopyBmpData565" : u"CopyBmpData32", NULL != pSrcData) ||
      !QZ_CHECK_NAMED(nBits == 16 ? u"CopyBmpData565" : u"CopyBmpData32", NULL != pSrcData->hBitmap))
    return FALSE;
  // The target must be a fresh record: the assignments at the end overwrite both pointers, so an
  // old section or alpha plane would be lost without being freed.
  if (!QZ_ASSERT(0 == pDstData->hBitmap) || !QZ_ASSERT(0 == pDstData->pAlphaBits)) return FALSE;
  // The nil record is shared by the empty handles, so filling it would make them all show this
  // picture.
  if (!QZ_ASSERT(pDstData != wceui::GetBmpDataNil())) return FALSE;
  const BITMAP& src = pSrcData->bmInfo;
  // The depth decides the row length used for the copy below, so it must match before anything is
  // created.
  if (src.bmBitsPixel != nBits) {
    QzWriteLogA(3, nBits == 16 ? "%s, src bmp is %d, not 16 bitmap" : "%s, src bmp is %d, not 32 bitmap", pName,
                (int)src.bmBitsPixel);
    return FALSE;
  }
  void* pBits = NULL;
  HBITMAP hBitmap = nBits == 16 ? CreateEmptyDIB565(src.bmWidth, src.bmHeight, &pBits)
                                : CreateEmptyDIB32(src.bmWidth, src.bmHeight, &pBits);
  if (!hBitmap) {
    QzWriteLogA(3, nBits == 16 ? "%s, call CreateEmptyDIB565 fail" : "%s, call CreateEmptyDIB32 fail", pName);
    return FALSE;
  }
  BITMAP bm;
  BYTE* pAlpha = NULL;
  BOOL bResult = TRUE;
  // Both sections have the same size and depth, so one block copy covers every row with its
  // padding. The length is not 0 here, because CreateEmptyDIB has already held the sides to 1 to
  // QZ_MAX_BITMAP_SIDE.
  memcpy(pBits, pSrcData->pBmpBits, QzGetDIBDataLen(src.bmWidth, src.bmHeight, nBits));
  if (0 == GetObjectW(hBitmap, sizeof bm, &bm)) {
    QzWriteLogA(3, "%s, call ::GetObject fail, GetLastError is %d", pName, (int)GetLastError());
    bResult = FALSE;
  }
  // Only 16-bit records carry a separate plane; 32-bit pixels hold their alpha in the top byte.
  if (bResult && nBits == 16 && pSrcData->pAlphaBits) {
    const DWORD dwAlphaSize = QzGetAlphaDataLen(src.bmWidth, src.bmHeight);
    pAlpha = new (std::nothrow) BYTE[dwAlphaSize];
    if (!pAlpha) {
      QzWriteLogA(3, "%s, new faile, dwAlphaSize = %u", pName, dwAlphaSize);
      bResult = FALSE;
    } else {
      memcpy(pAlpha, pSrcData->pAlphaBits, dwAlphaSize);
    }
  }
  // The target has received nothing yet, so undoing means freeing the local section and plane and
  // leaving the record empty.
  if (!bResult) {
    DeleteObject(hBitmap);
    delete[] pAlpha;
    pDstData->hBitmap = NULL;
    pDstData->pBmpBits = NULL;
    memset(&pDstData->bmInfo, 0, sizeof pDstData->bmInfo);
    return FALSE;
  }
  // Ownership passes to the record only after every step has succeeded. nRefs is left alone,
  // because the caller has already set it.
  pDstData->hBitmap = hBitmap;
  pDstData->pBmpBits = pBits;
  pDstData->bmInfo = bm;
  pDstData->pAlphaBits = pAlpha;
  pDstData->dwReserved[0] = pSrcData->dwReserved[0];
  pDstData->dwReserved[1] = pSrcData->dwReserved[1];
  return TRUE;
}

// Creates a zero-based section for both depths. The refusals before the creation call return
// without touching *ppBits, so callers set their pointer to NULL beforehand.
HBITMAP CreateEmptyDIB(const char16_t* pName, int nWidth, int nHeight, int nBits, void** ppBits) {
  if (!QZ_CHECK_NAMED(pName, nWidth > 0) || !QZ_CHECK_NAMED(pName, nHeight > 0)) return NULL;
  if (nWidth > QZ_MAX_BITMAP_SIDE || nHeight > QZ_MAX_BITMAP_SIDE) {
    QzWriteLogW(3, u"%s, %d x %d is larger than the library's limit", pName, nWidth, nHeight);
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  // Comes after the argument checks, so a call with a bad size does not use up a forced failure.
  if (SectionCreationFails()) return NULL;
  // Room for the header and three colour masks.
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[4];
  } info;
  // Clears the image size, palette counts and unused mask as well, so the system reads no stray
  // values from the stack.
  memset(&info, 0, sizeof info);
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = nWidth;
  // A positive height asks for a bottom-up section, the row order that the rest of the code relies
  // on.
  info.header.biHeight = nHeight;
  info.header.biPlanes = 1;
  info.header.biBitCount = (WORD)nBits;
  info.header.biCompression = nBits == 16 ? BI_BITFIELDS : BI_RGB;
  if (nBits == 16) {
    // The masks must lie directly behind the header; with BI_BITFIELDS they tell the system that
    // the pixels are 565 and not 555.
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
  }
  void* pBits = NULL;
  // With no file mapping given, the system allocates the pixel memory itself and DeleteObject
  // releases it.
  HBITMAP hBitmap = CreateDIBSection(NULL, (const BITMAPINFO*)&info, DIB_RGB_COLORS, &pBits, NULL, 0);
  if (ppBits) *ppBits = hBitmap ? pBits : NULL;
  return hBitmap;
}
}  // namespace

CInitQzBitmapData::CInitQzBitmapData() {
  memset(&m_data, 0, sizeof m_data);
  // With -1 the nil record looks locked: IsLocked is true for it, and Lock never takes it for a
  // shared record that needs a copy.
  m_data.nRefs = -1;
}

namespace wceui {
// Callers compare this address to recognise an empty handle, so it must stay the same for the life
// of the program's handles.
CQzBmpData* GetBmpDataNil() { return QzGetGVar()->GetInitBitmapData()->GetBmpDataNil(); }

namespace testing {
// Replaces the remaining count and does not add to it; 0 switches the forced failures off.
void FailNextSections(int n) { g_nFailSections = n; }
}  // namespace testing
}  // namespace wceui

// ---- CQzBmp ----

CQzBmp::CQzBmp() : m_pData(wceui::GetBmpDataNil()) {}

CQzBmp::~CQzBmp() { Release(); }

// Overwrites the pointer without releasing the old record, so the caller must have released it, as
// AllocBeforeWrite does. If memory runs out, the handle is left on the nil record, which callers
// can test for.
void CQzBmp::AllocData(BOOL bAlloc) {
  m_pData = wceui::GetBmpDataNil();
  if (!bAlloc) return;
  CQzBmpData* pData = new (std::nothrow) CQzBmpData();
  if (!QZ_ASSERT(0 != pData)) return;
  pData->nRefs = 1;
  m_pData = pData;
}

// Drops one count and frees the record when none is left: 3 becomes 2 and the record stays, 1
// becomes 0 and it goes. A locked record goes from -1 to -2 and is freed too, since a locked
// record has a single owner.
void CQzBmp::Release(CQzBmpData* pData) {
  // Must come before the count is touched: the nil record's -1 would otherwise fall below 1 and
  // lead to freeing memory that is not on the heap.
  if (pData == wceui::GetBmpDataNil()) return;
  if (!QZ_ASSERT(pData->nRefs != 0)) return;
  // The decision uses the value returned by the decrement and not a second read of nRefs, so of
  // several threads releasing together only one sees the count reach 0.
  if (InterlockedDecrement(&pData->nRefs) < 1) FreeRecord(pData);
}

// Puts the handle back on the nil record, so m_pData stays usable and a second call does nothing
// to the count.
void CQzBmp::Release() {
  WceUiPixelsChanged();
  Release(m_pData);
  m_pData = wceui::GetBmpDataNil();
}

// Takes over the caller's count without adding one. Because the release comes first, pData must
// not be the record this handle already holds.
void CQzBmp::Attach(CQzBmpData* pData) {
  WceUiPixelsChanged();
  Release();
  m_pData = pData ? pData : wceui::GetBmpDataNil();
}

// A record with one owner is just marked, and a shared one is replaced by a private copy first.
// Locks do not nest: locking a locked record leaves it at -1, and one Unlock ends it.
BOOL CQzBmp::Lock() {
  WceUiPixelsChanged();
  if (m_pData->nRefs > 1) {
    // Build the private copy beside the shared record; only a finished copy
    // replaces it, so a failure leaves this handle as it was.
    CQzBmpData* pCopy = new (std::nothrow) CQzBmpData();
    if (!QZ_ASSERT(0 != pCopy)) return FALSE;
    pCopy->nRefs = 1;
    CQzBmpData* pOld = m_pData;
    // CopyData writes into m_pData, so the copy is installed for the call and the old pointer is
    // put back if it fails.
    m_pData = pCopy;
    if (!QZ_ASSERT(CopyData(pOld))) {
      m_pData = pOld;
      FreeRecord(pCopy);
      return FALSE;
    }
    // Gives up this handle's share only now that the copy is complete. The other handles keep the
    // old record, for instance with 2 counts left of 3.
    Release(pOld);
  }
  // A plain store is enough, as the record has no other owner by now; on the nil record it writes
  // the value already there.
  m_pData->nRefs = -1;
  return TRUE;
}

void CQzBmp::Unlock() {
  if (!QZ_ASSERT(-1 == m_pData->nRefs)) return;
  WceUiPixelsChanged();  // what was written through the pointer or section handed out
  // The nil record must keep its -1, because a count of 1 would make it look like an ordinary
  // private record.
  if (m_pData != wceui::GetBmpDataNil()) m_pData->nRefs = 1;
}

// Lock followed by Unlock is used for its side effect: a shared record is replaced by a private
// copy, which ends with a count of 1. A locked record is private already and stays locked.
BOOL CQzBmp::CopyBeforeWrite() {
  WceUiPixelsChanged();
  if (!QZ_ASSERT(0 != m_pData->hBitmap)) return FALSE;
  if (IsLocked()) return TRUE;
  if (!Lock()) return FALSE;
  Unlock();
  return TRUE;
}

void CQzBmp::AllocBeforeWrite(BOOL bAlloc) {
  WceUiPixelsChanged();
  // Whatever the current record is (shared, locked, or the nil record, which is
  // never written), the write goes to a fresh record of this handle's own.
  Release();
  AllocData(bAlloc);
  // Holds for both outcomes: 1 for a fresh record and -1 for the nil record.
  QZ_ASSERT(m_pData->nRefs <= 1);
}

// Fills this handle's own empty record. A source without a section counts as success with nothing
// copied, so Lock works on a shared record that has no pixels yet.
BOOL CQzBmp::CopyData(const CQzBmpData* pSrcData) {
  if (!QZ_ASSERT(pSrcData != NULL)) return FALSE;
  if (!pSrcData->hBitmap) return TRUE;
  if (!QZ_ASSERT(m_pData != wceui::GetBmpDataNil())) return FALSE;
  switch (pSrcData->bmInfo.bmBitsPixel) {
    case 16:
      return CopyBmpData565(m_pData, pSrcData);
    case 32:
      return CopyBmpData32(m_pData, pSrcData);
    default:
      QZ_ASSERT(0);
      return FALSE;
  }
}

// Replaces the contents with a deep copy. The old record is released before the copying, so
// pSrcData must be kept alive by some other handle or owner.
BOOL CQzBmp::AssignCopy(const CQzBmpData* pSrcData) {
  const BOOL bLoaded = pSrcData->hBitmap != NULL;
  AllocBeforeWrite(bLoaded);
  if (!bLoaded) return TRUE;
  // The allocation failed and left the handle on the nil record, which must not be filled.
  if (m_pData == wceui::GetBmpDataNil()) return FALSE;
  BOOL bResult = CopyData(pSrcData);
  // Drops the fresh record that stayed without pixels, so a failed assignment leaves the handle
  // empty.
  if (!QZ_ASSERT(bResult)) Release();
  return bResult;
}

// Draws any GDI bitmap into a new section of the wanted depth, with GDI converting the colours.
// The handle must already hold a fresh record without a section, as AllocBeforeWrite(TRUE) leaves
// it. The source bitmap stays with the caller.
BOOL CQzBmp::CopyHBitmap(int nDstBitsPixel, HBITMAP hSrcBitMap) {
  if (!hSrcBitMap) {
    QzWriteLogA(3, "%s::CopyHBitmap, hBitMap is NULL", "CQzBmp");
    return FALSE;
  }
  if (nDstBitsPixel != 16 && nDstBitsPixel != 32) {
    QzWriteLogA(3, "%s::CopyHBitmap, nDstBitsPixel is %d, not 16 or 32", "CQzBmp", nDstBitsPixel);
    return FALSE;
  }
  BITMAP bmSrc;
  if (0 == GetObjectW(hSrcBitMap, sizeof bmSrc, &bmSrc)) {
    QzWriteLogA(3, "%s::CopyHBitmap call GetObject fail,GetLastError = %d", "CQzBmp", (int)GetLastError());
    return FALSE;
  }
  if (!QZ_ASSERT(0 != m_pData) || !QZ_ASSERT(m_pData != wceui::GetBmpDataNil()) ||
      !QZ_ASSERT(0 == m_pData->hBitmap))
    return FALSE;
  void* pBits = NULL;
  HBITMAP hBitmap = nDstBitsPixel == 16 ? CreateEmptyDIB565(bmSrc.bmWidth, bmSrc.bmHeight, &pBits)
                                        : CreateEmptyDIB32(bmSrc.bmWidth, bmSrc.bmHeight, &pBits);
  if (!hBitmap) {
    QzWriteLogA(3, "%s::CopyHBitmap, Create empty dib failed, width=%d, height=%d", "CQzBmp", (int)bmSrc.bmWidth,
                (int)bmSrc.bmHeight);
    return FALSE;
  }
  BOOL bResult = FALSE;
  {
    QZConvenientDC dcSrc(NULL);
    QZConvenientDC dcDst(NULL);
    HGDIOBJ hOldSrc = SelectObject(dcSrc.GetHDC(), hSrcBitMap);
    HGDIOBJ hOldDst = SelectObject(dcDst.GetHDC(), hBitmap);
    bResult = ::BitBlt(dcDst.GetHDC(), 0, 0, bmSrc.bmWidth, bmSrc.bmHeight, dcSrc.GetHDC(), 0, 0, SRCCOPY);
    if (!bResult) QzWriteLogA(3, "%s::CopyHBitmap, call BitBlt failed, GetLastError = %d", "CQzBmp", (int)GetLastError());
    // Both bitmaps are taken out before the DCs leave this scope, because a bitmap still selected
    // into a DC cannot be deleted by the failure path below.
    SelectObject(dcSrc.GetHDC(), hOldSrc);
    SelectObject(dcDst.GetHDC(), hOldDst);
  }
  BITMAP bm;
  if (bResult && 0 == GetObjectW(hBitmap, sizeof bm, &bm)) {
    QzWriteLogA(3, "%s::CopyHBitmap, call GetObject fail, GetLastError = %d", "CQzBmp", (int)GetLastError());
    bResult = FALSE;
  }
  if (!bResult) {
    DeleteObject(hBitmap);
    m_pData->hBitmap = NULL;
    m_pData->pBmpBits = NULL;
    memset(&m_pData->bmInfo, 0, sizeof m_pData->bmInfo);
    return FALSE;
  }
  // As in CopyBmpData, the record gets the section only once nothing can fail any more.
  m_pData->hBitmap = hBitmap;
  m_pData->pBmpBits = pBits;
  m_pData->bmInfo = bm;
  return TRUE;
}

// ---- lengths ----

DWORD QzGetAlphaDataLen(int nWidth, int nHeight) {
  if (!QZ_ASSERT(nWidth > 0) || !QZ_ASSERT(nHeight > 0)) return 0;
  if (nWidth > QZ_MAX_BITMAP_SIDE || nHeight > QZ_MAX_BITMAP_SIDE) return 0;
  // A 16-bit row is padded to 4 bytes, which is an even number of pixels. The plane uses the same
  // row step, so one index serves colour and alpha: 5 x 3 needs 6 * 3 = 18 bytes.
  return (DWORD)((unsigned long long)QzRoundUpToEven(nWidth) * (unsigned)nHeight);
}

DWORD QzGetDIBDataLen(int nWidth, int nHeight, int nBitsPixel) {
  if (!QZ_ASSERT(nWidth > 0) || !QZ_ASSERT(nHeight > 0) || !QZ_ASSERT(nBitsPixel > 0)) return 0;
  if (nWidth > QZ_MAX_BITMAP_SIDE || nHeight > QZ_MAX_BITMAP_SIDE || nBitsPixel > 32) return 0;
  // Rounds the row up to whole 32-bit words: 3 pixels of 16 bits are 48 bits, (48 + 31) >> 5 = 2
  // words, so 8 bytes. The largest result, 8192 x 8192 at 32 bits, is 268435456 and fits a DWORD.
  const unsigned long long nRow = (((unsigned long long)nWidth * (unsigned)nBitsPixel + 31) >> 5) * 4;
  return (DWORD)(nRow * (unsigned)nHeight);
}

DWORD QzGetBitmapDataLen(int nWidth, int nHeight, int nBitCount) {
  if (!QZ_CHECK(nWidth > 0) || !QZ_CHECK(nHeight > 0) || !QZ_CHECK(nBitCount > 0)) return 0;
  // In 64 bits, and only for sizes a screen can need, so that a crafted header
  // can never wrap the length past the buffer check of its reader.
  if (nWidth > QZ_MAX_BITMAP_SIDE || nHeight > QZ_MAX_BITMAP_SIDE || nBitCount > 32) {
    QzWriteLogA(3, "QzGetBitmapDataLen, %d x %d x %d bits is beyond the limit of %d pixels a side", nWidth,
                nHeight, nBitCount, QZ_MAX_BITMAP_SIDE);
    return 0;
  }
  const unsigned long long nBits = (unsigned long long)nWidth * (unsigned)nBitCount;
  const unsigned long long r = nBits & 31;
  // Pads the row to a multiple of 32 bits before turning bits into bytes: 5 x 2 at 24 bits has 120
  // bits a row, padded to 128, so 256 >> 3 = 32 bytes.
  if (r != 0) return (DWORD)(((nBits + 32 - r) * (unsigned)nHeight) >> 3);
  return (DWORD)((nBits * (unsigned)nHeight) >> 3);
}

// Alphas within 8 of 64, 128 and 192 are treated as exact quarters, so they can be blended with
// shifts and no multiplication. 60 gives level 1, while 100 lies between the bands and gives 5.
int QzGetAlphaLevel(int nAlpha) {
  QZ_ASSERT(nAlpha >= 0);
  QZ_ASSERT(nAlpha <= 255);
  if (nAlpha <= 8) return 0;
  if (nAlpha >= 56 && nAlpha <= 72) return 1;
  if (nAlpha >= 120 && nAlpha <= 136) return 2;
  if (nAlpha >= 184 && nAlpha <= 200) return 3;
  if (nAlpha >= 247) return 4;
  return 5;
}

// ---- sections and copies ----

HBITMAP CreateEmptyDIB565(int nWidth, int nHeight, void** ppBits) {
  return CreateEmptyDIB(u"CreateEmptyDIB565", nWidth, nHeight, 16, ppBits);
}

HBITMAP CreateEmptyDIB32(int nWidth, int nHeight, void** ppBits) {
  return CreateEmptyDIB(u"CreateEmptyDIB32", nWidth, nHeight, 32, ppBits);
}

BOOL CopyBmpData565(CQzBmpData* pDstData, const CQzBmpData* pSrcData) {
  return CopyBmpData("CopyBmpData565", 16, pDstData, pSrcData);
}

BOOL CopyBmpData32(CQzBmpData* pDstData, const CQzBmpData* pSrcData) {
  return CopyBmpData("CopyBmpData32", 32, pDstData, pSrcData);
}

// ---- files ----

BOOL Save565BmpFile(LPCWSTR pSaveFileName, const void* pData, int nWidth, int nHeight) {
  if (!QZ_CHECK(nWidth > 0) || !QZ_CHECK(nHeight > 0) || !QZ_CHECK(NULL != pData) ||
      !QZ_CHECK(NULL != pSaveFileName))
    return FALSE;
  return SaveBmpFile(u"Save565BmpFile", pSaveFileName, pData, nWidth, nHeight, 16);
}

BOOL Save32BmpFile(LPCWSTR pSaveFileName, const void* pData, int nWidth, int nHeight) {
  if (!QZ_CHECK(nWidth > 0) || !QZ_CHECK(nHeight > 0) || !QZ_CHECK(NULL != pData) ||
      !QZ_CHECK(NULL != pSaveFileName))
    return FALSE;
  return SaveBmpFile(u"Save32BmpFile", pSaveFileName, pData, nWidth, nHeight, 32);
}

BOOL GetBitmapInfoFromHead(const BYTE* lpHead, DWORD nHeadLen, DWORD nFileLen, BITMAPINFO* pBmpInfo,
                           DWORD* pdwBitsOffset) {
  // The 40-byte info header and the first colour mask.
  BYTE* pInfo = (BYTE*)pBmpInfo;
  const DWORD dwInfoCopy = 44;
  // A head shorter than 58 bytes passes only if it is the whole file, and the file length is then
  // checked against 58 below. Together the two tests cover the reads up to byte 57.
  bool bOk = nHeadLen >= 14 + dwInfoCopy || nHeadLen == nFileLen;
  // From here on each test runs only if the earlier ones held, so no byte is read before its
  // length check.
  bOk = bOk && nHeadLen >= 14 && lpHead[0] == 'B' && lpHead[1] == 'M';
  const DWORD dwOffset = bOk ? GetDword(lpHead + 10) : 0;
  bOk = bOk && dwOffset >= 14 && dwOffset <= nFileLen;
  bOk = bOk && 14 + dwInfoCopy <= nFileLen;
  if (bOk) {
    ReadInfoHeader(lpHead + 14, &pBmpInfo->bmiHeader);
    memcpy(pInfo + 40, lpHead + 54, 4);
    const BITMAPINFOHEADER& h = pBmpInfo->bmiHeader;
    // Also turns away top-down files, whose height is negative, since the pixel code expects the
    // bottom row first.
    bOk = h.biWidth > 0 && h.biHeight > 0 && h.biBitCount > 0;
    if (bOk) {
      const DWORD dwDataLen = QzGetBitmapDataLen(h.biWidth, h.biHeight, h.biBitCount);
      // Added in 64 bits so that a large offset cannot wrap round. With an offset of 58, a 3 x 2
      // image of 32 bits needs 58 + 24 = 82 bytes.
      bOk = dwDataLen != 0 && (unsigned long long)dwOffset + dwDataLen <= nFileLen;
    }
  }
  if (!bOk) {
    // The fields may already hold rejected values, so they are cleared and a failed call leaves no
    // half-valid header.
    memset(pInfo, 0, dwInfoCopy);
    *pdwBitsOffset = 0;
    return FALSE;
  }
  *pdwBitsOffset = dwOffset;
  return TRUE;
}

// The pixel pointer points into the caller's buffer and nothing is copied, so lpBuffer must
// outlive its use.
BOOL GetBitmapInfoFromBuffer(const BYTE* lpBuffer, DWORD nBuffLen, BITMAPINFO* pBmpInfo, const BYTE** ppBmpBits) {
  if (!QZ_CHECK(NULL != lpBuffer) || !QZ_CHECK((nBuffLen > MIN_BITMAP_BUF_LEN)) || !QZ_CHECK(NULL != ppBmpBits) ||
      !QZ_CHECK(NULL != pBmpInfo))
    return FALSE;
  DWORD dwOffset = 0;
  if (!GetBitmapInfoFromHead(lpBuffer, nBuffLen, nBuffLen, pBmpInfo, &dwOffset)) {
    *ppBmpBits = NULL;
    return FALSE;
  }
  *ppBmpBits = lpBuffer + dwOffset;
  return TRUE;
}

// Rewrites the path in place. The new extension is two characters longer, so the buffer needs that
// much spare room: "a.bmp" takes 6 units with its terminator, "a.alpha" takes 8.
BOOL GetAlphaPathFromBmpPath(LPWSTR pBitmapToAlphaPath) {
  if (!QZ_CHECK(NULL != pBitmapToAlphaPath)) return FALSE;
  size_t n = 0;
  while (pBitmapToAlphaPath[n]) ++n;
  // A bare ".bmp" has no name in front of the extension and is refused.
  if (n <= 4) return FALSE;
  LPWSTR pExt = pBitmapToAlphaPath + n - 4;
  static const char16_t kBmp[] = u".bmp";
  for (int i = 0; i < 4; ++i) {
    WCHAR c = pExt[i];
    // Folds only A to Z, so the match does not depend on the locale. The path itself is not
    // altered until all four characters have matched.
    if (c >= u'A' && c <= u'Z') c = (WCHAR)(c - u'A' + u'a');
    if (c != kBmp[i]) return FALSE;
  }
  static const char16_t kAlpha[] = u".alpha";
  // Seven units, because the terminator is copied along with the six characters.
  for (int i = 0; i < 7; ++i) pExt[i] = kAlpha[i];
  return TRUE;
}

// Returns an array from new[] that the caller owns; FreeRecord releases it with the matching
// delete[] once it sits in a record.
BYTE* Read565Alpha(int nWidth, int nHeight, LPCWSTR pAlphaPath) {
  if (!QZ_CHECK(nWidth > 0) || !QZ_CHECK(nHeight > 0) || !QZ_CHECK(NULL != pAlphaPath)) return NULL;
  const DWORD dwSize = QzGetAlphaDataLen(nWidth, nHeight);
  if (dwSize == 0) return NULL;
  HANDLE hFile = CreateFileW(pAlphaPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (hFile == INVALID_HANDLE_VALUE) {
    QzWriteLogW(3, u"Read565Alpha, CreateFile (%s) fail, GetLastError is %d", pAlphaPath, (int)GetLastError());
    return NULL;
  }
  BYTE* pAlpha = new (std::nothrow) BYTE[dwSize];
  DWORD dwRead = 0;
  // A file shorter than the plane is a failure; of a longer one just the first dwSize bytes are
  // used.
  if (!pAlpha || !ReadFile(hFile, pAlpha, dwSize, &dwRead, NULL) || dwRead != dwSize) {
    QzWriteLogW(3, u"Read565Alpha, ReadFile (%s) fail, require: %u, readed: %u, GetLastError is %d", pAlphaPath,
                dwSize, dwRead, (int)GetLastError());
    delete[] pAlpha;
    pAlpha = NULL;
  }
  CloseHandle(hFile);
  return pAlpha;
}

// Reads the file strictly front to back, so no seek is needed: 14 bytes, then the headers up to
// the data offset, then the rows. The section keeps the depth of the file, and the caller must
// delete it.
HBITMAP QzLoadBmpFile(LPCWSTR szFileName, void** ppBits) {
  if (!QZ_CHECK(0 != szFileName)) return NULL;
  if (ppBits) *ppBits = NULL;
  HANDLE hFile = CreateFileW(szFileName, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (hFile == INVALID_HANDLE_VALUE) return NULL;
  const DWORD dwFileSize = GetFileSize(hFile, NULL);
  BYTE fileHeader[14];
  DWORD dwRead = 0;
  HBITMAP hBitmap = NULL;
  BYTE* pInfo = NULL;
  void* pBits = NULL;
  bool bOk = ReadFile(hFile, fileHeader, 14, &dwRead, NULL) && dwRead == 14 && fileHeader[0] == 'B' &&
             fileHeader[1] == 'M';
  // The same rules as the reader of files held in memory: the data offset leaves
  // room for the info header and lies inside the file, the size is positive and
  // bottom-up, within the limit, and the pixel rows are all there.
  const DWORD dwOffset = bOk ? GetDword(fileHeader + 10) : 0;
  bOk = bOk && dwFileSize != INVALID_FILE_SIZE && dwOffset >= 14 + 40 && dwOffset <= dwFileSize;
  // If the checks failed, dwOffset is 0 and this wraps to a huge number, but it is then never
  // used, because the allocation below also depends on bOk.
  const DWORD dwInfoLen = dwOffset - 14;
  // The section creator may read colour masks or a palette behind the header:
  // the buffer always has room for the largest table, zeroed.
  const DWORD dwInfoAlloc = dwInfoLen > 40 + 256 * 4 ? dwInfoLen : 40 + 256 * 4;
  if (bOk) {
    pInfo = new (std::nothrow) BYTE[dwInfoAlloc]();
    bOk = pInfo && ReadFile(hFile, pInfo, dwInfoLen, &dwRead, NULL) && dwRead == dwInfoLen;
  }
  DWORD dwDataLen = 0;
  if (bOk) {
    BITMAPINFOHEADER h;
    ReadInfoHeader(pInfo, &h);
    // The header's own size must lie within the bytes read, because the section creator looks for
    // masks or a palette behind that many bytes.
    bOk = h.biSize >= 40 && h.biSize <= dwInfoLen && h.biWidth > 0 && h.biHeight > 0 && h.biBitCount > 0;
    if (bOk) dwDataLen = QzGetBitmapDataLen(h.biWidth, h.biHeight, h.biBitCount);
    bOk = bOk && dwDataLen != 0 && (unsigned long long)dwOffset + dwDataLen <= dwFileSize;
    // The section creator reads the header as a structure in the machine's order.
    if (bOk) memcpy(pInfo, &h, sizeof h);
  }
  if (bOk) {
    hBitmap = CreateDIBSection(NULL, (const BITMAPINFO*)pInfo, DIB_RGB_COLORS, &pBits, NULL, 0);
    bOk = hBitmap != NULL && pBits != NULL;
  }
  // The file position now stands at dwOffset, and file and section both pad rows to 4 bytes, so
  // the rows go straight into the section.
  if (bOk) bOk = ReadFile(hFile, pBits, dwDataLen, &dwRead, NULL) && dwRead == dwDataLen;
  // Catches a short read after the section was made; the caller gets either a full picture or
  // NULL.
  if (!bOk && hBitmap) {
    DeleteObject(hBitmap);
    hBitmap = NULL;
    pBits = NULL;
  }
  delete[] pInfo;
  CloseHandle(hFile);
  if (ppBits) *ppBits = pBits;
  return hBitmap;
}
