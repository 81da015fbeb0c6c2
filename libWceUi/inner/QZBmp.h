// Pixel data of the library's bitmaps: the shared, reference-counted record
// that holds a DIB section (and, for 16-bit bitmaps, an alpha plane), the
// handle that every bitmap object keeps on it, and the BMP and ".alpha" files.
//
// Pixel formats (rows bottom-up: image row y is memory row height - 1 - y):
//   16 bits: RGB565, rows of QzRoundUpToEven(width) pixels.
//   32 bits: 0xAARRGGBB words, rows of width words.
//   alpha plane (16 bits only): one byte 0..63 per pixel, rows of
//   QzRoundUpToEven(width) bytes; colour under alpha is premultiplied.
#pragma once
#include <windows.h>

// The largest bitmap side the library accepts; no screen of the unit needs more,
// and it keeps every length below 4 GB.
#define QZ_MAX_BITMAP_SIDE 8192
// A BMP file held in memory must be longer than a WORD plus a BITMAPINFO.
#define MIN_BITMAP_BUF_LEN 46

// The shared record. nRefs: handles sharing it (1 or more), -1 while locked.
struct CQzBmpData {
  LONG nRefs;
  HBITMAP hBitmap;
  void* pBmpBits;
  BITMAP bmInfo;
  BYTE* pAlphaBits;
  DWORD dwReserved[2];
};

// The holder of the shared empty record: all zero, nRefs -1, never freed.
class CInitQzBitmapData {
 public:
  CInitQzBitmapData();
  CQzBmpData* GetBmpDataNil() { return &m_data; }

 private:
  CInitQzBitmapData(const CInitQzBitmapData&) = delete;
  CInitQzBitmapData& operator=(const CInitQzBitmapData&) = delete;
  CQzBmpData m_data;
};

namespace wceui {
CQzBmpData* GetBmpDataNil();
}

// The handle of a bitmap object on its record; never NULL (the nil record when empty).
class CQzBmp {
 public:
  CQzBmp();
  ~CQzBmp();
  CQzBmp(const CQzBmp&) = delete;
  CQzBmp& operator=(const CQzBmp&) = delete;

  void AllocData(BOOL bAlloc);
  void Release();
  static void Release(CQzBmpData* pData);
  BOOL IsLocked() const { return m_pData->nRefs == -1; }
  BOOL IsNil() const { return m_pData == wceui::GetBmpDataNil(); }
  // Locks the record, taking a private deep copy first when it is shared. When
  // that copy fails the handle keeps the shared record unlocked: FALSE.
  BOOL Lock();
  void Unlock();
  // Makes the record this handle's own before pixels are written. FALSE when the
  // bitmap is empty or the private copy cannot be made; then nothing may be written.
  BOOL CopyBeforeWrite();
  // Drops the current record and takes a fresh private one (bAlloc) or the nil record.
  void AllocBeforeWrite(BOOL bAlloc);
  BOOL CopyData(const CQzBmpData* pSrcData);
  BOOL AssignCopy(const CQzBmpData* pSrcData);
  BOOL CopyHBitmap(int nDstBitsPixel, HBITMAP hSrcBitMap);
  // Takes over a filled record (nRefs 1) after releasing the current one.
  void Attach(CQzBmpData* pData);

  CQzBmpData* m_pData;
};

// Lengths. Sides above QZ_MAX_BITMAP_SIDE give 0.
inline int QzRoundUpToEven(int n) { return n + (n & 1); }
DWORD QzGetAlphaDataLen(int nWidth, int nHeight);
DWORD QzGetDIBDataLen(int nWidth, int nHeight, int nBitsPixel);
DWORD QzGetBitmapDataLen(int nWidth, int nHeight, int nBitCount);
// Blending level of a constant alpha: 0 nothing, 1 a quarter, 2 half,
// 3 three quarters, 4 the source alone, 5 weighted.
int QzGetAlphaLevel(int nAlpha);

HBITMAP CreateEmptyDIB565(int nWidth, int nHeight, void** ppBits);
HBITMAP CreateEmptyDIB32(int nWidth, int nHeight, void** ppBits);
BOOL CopyBmpData565(CQzBmpData* pDstData, const CQzBmpData* pSrcData);
BOOL CopyBmpData32(CQzBmpData* pDstData, const CQzBmpData* pSrcData);
BOOL Save565BmpFile(LPCWSTR pSaveFileName, const void* pData, int nWidth, int nHeight);
BOOL Save32BmpFile(LPCWSTR pSaveFileName, const void* pData, int nWidth, int nHeight);
// Parses a whole BMP file in memory; pBmpInfo receives 44 bytes (the info header
// and the first colour mask), *ppBmpBits points at the pixel rows inside lpBuffer.
BOOL GetBitmapInfoFromBuffer(const BYTE* lpBuffer, DWORD nBuffLen, BITMAPINFO* pBmpInfo, const BYTE** ppBmpBits);
// The same checks on the first nHeadLen bytes of a BMP file of nFileLen bytes (all of
// them, or at least the 58 bytes of its headers): *pdwBitsOffset receives where its
// pixel rows start in the file. No log lines (the callers report).
BOOL GetBitmapInfoFromHead(const BYTE* lpHead, DWORD nHeadLen, DWORD nFileLen, BITMAPINFO* pBmpInfo,
                           DWORD* pdwBitsOffset);
BOOL GetAlphaPathFromBmpPath(LPWSTR pBitmapToAlphaPath);
BYTE* Read565Alpha(int nWidth, int nHeight, LPCWSTR pAlphaPath);
HBITMAP QzLoadBmpFile(LPCWSTR szFileName, void** ppBits);

// A record the kernels write: a handle whose record is private and holds pixels.
inline BOOL QzBmpIsWritable(const CQzBmp* pBmp) {
  return pBmp && pBmp->m_pData && pBmp->m_pData->hBitmap && pBmp->m_pData->pBmpBits &&
         (pBmp->m_pData->nRefs == 1 || pBmp->m_pData->nRefs == -1);
}

namespace wceui {
namespace testing {
// Makes the next n section creations fail (out of memory), for tests of the
// failure paths of copies and locks.
void FailNextSections(int n);
}  // namespace testing
}  // namespace wceui
