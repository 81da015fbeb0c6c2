// The abstract bitmap of the library. Its pixels live in a shared record (see
// QZBmp.h): copies of a bitmap share them, every pixel write makes them private
// first, and handing out raw pointers locks them. The two concrete classes are
// CWceUi565Bitmap (16 bits) and CWceUi32Bitmap (32 bits).
#pragma once
#include <windows.h>
#include "QZBmp.h"
#include "WceUiObject.h"

#define WCEUI_INVALID_TRANS_COLOR 0xFFFFFFFF

class CWceUiGenericBitmap : public CWceUiObject {
  WCEUI_DYNAMIC_BEGIN(CWceUiGenericBitmap, CWceUiObject)

 public:
  CWceUiGenericBitmap();
  virtual ~CWceUiGenericBitmap();

  virtual BOOL CreateDIB(int nWidth, int nHeight) = 0;
  virtual BOOL SaveFile(LPCWSTR pFilePath) = 0;
  virtual BOOL LoadFromHBitmap(HBITMAP hBitmap) = 0;
  virtual BOOL MakeACopy(CWceUiGenericBitmap** ppCopyBmp) = 0;
  virtual BOOL SetPerPixelAlpha(BOOL bPerPixelAlpha) = 0;
  // The base only checks the arguments; each depth blends.
  virtual BOOL AlphaBlend(int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp, int xSrc, int ySrc,
                          BLENDFUNCTION blend);
  virtual BOOL MixColor(int x, int y, int cx, int cy, COLORREF crColor, int nAlpha) = 0;
  virtual BOOL Rotate(int eAngle, CWceUiGenericBitmap** ppRotatedBmp) = 0;

  BOOL IsLoaded() const;
  const CQzBmpData* GetData() const;
  int GetWidth() const;
  int GetHeight() const;
  int GetBitsPixel() const;
  const BITMAP* GetBitMapInfo() const;
  int GetRowLength() const;
  int GetTotalSize() const;
  BOOL HasPerPixelAlpha() const { return m_bPerPixelAlpha; }
  BOOL SetTransColor(BOOL bEnable, COLORREF crTrans);
  BOOL GetTransColor(COLORREF& crTrans) const;
  BOOL SetConstantAlpha(BOOL bEnable, int nAlpha);
  BOOL GetConstantAlpha(int& nAlpha) const;
  void Clean();

  BOOL Lock();
  BOOL Unlock();
  BOOL IsLocked() const;
  // The section, with the data locked until Unlock; NULL when empty. What is
  // written through it or its pixels meanwhile counts as a change at Unlock.
  HBITMAP GetHBitmap(void** ppBits);

  BOOL BitBlt(int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp, int xSrc, int ySrc, DWORD dwRop);
  BOOL BitBlt(int x, int y, int cx, int cy, HBITMAP hSrcBmp, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchBlt(int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp, int xSrc, int ySrc, int cxSrc, int cySrc,
                  DWORD dwRop);
  BOOL StretchBlt(int x, int y, int cx, int cy, HBITMAP hSrcBmp, int xSrc, int ySrc, int cxSrc, int cySrc, DWORD dwRop);
  BOOL TransBlt(int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp, int xSrc, int ySrc, int cxSrc, int cySrc,
                COLORREF crTransparent);
  BOOL TransBlt(int x, int y, int cx, int cy, HBITMAP hSrcBmp, int xSrc, int ySrc, int cxSrc, int cySrc,
                COLORREF crTransparent);
  BOOL FillColor(COLORREF crColor, LPCRECT lpRect);
  BOOL SetHSLOffsetHue(int nOffsetHue);
  BOOL SetGray();

  BOOL BltToDc(HDC dcDst, int x, int y, int cx, int cy, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchToDc(HDC dcDst, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc, DWORD dwRop);
  BOOL TransToDc(HDC dcDst, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                 COLORREF crTransparent);

 protected:
  // Makes the data private before a write; FALSE (logged) when that copy fails.
  BOOL PrepareWrite(const char* pOperation);
  // Copies the three drawing attributes of another bitmap.
  void CopyAttributes(const CWceUiGenericBitmap& src);
  // Replaces the pixels by a copy of a GDI bitmap at nBitsPixel (16 or 32), made
  // before the current pixels are let go (the bitmap may be this one's own
  // section). A failure leaves the bitmap empty.
  BOOL TakeCopyOfHBitmap(int nBitsPixel, HBITMAP hBitmap);
  // The end of CreateDIB32 and CreateDIB565, with the new section (and alpha
  // plane) filled: the current pixels are let go and a new record takes the
  // new ones. When bOk is false or the record cannot be made, the section and
  // plane are freed, the bitmap is left empty and FALSE returned.
  BOOL TakeNewSection(bool bOk, HBITMAP hBitmap, void* pBits, const BITMAP& bm, BYTE* pAlphaBits);
  // The start of LoadFromFile: pFilePath read whole and checked to be a BMP
  // file of nBitsPixel; the file's bytes (the caller deletes them) with the
  // size and pixel rows, or NULL when it is none (logged under pClassName).
  static BYTE* ReadBmpFile(LPCWSTR pClassName, LPCWSTR pFilePath, int nBitsPixel, int* pnWidth, int* pnHeight,
                           const BYTE** ppBits);
  // The constructors from an HBITMAP: a new record with a copy of the GDI
  // bitmap at nBitsPixel; a failure is logged under pClassName and leaves the
  // bitmap empty.
  void InitFromHBitmap(const char* pClassName, int nBitsPixel, HBITMAP hBitmap);
  // The copy constructors' first step: the source's pixels are shared when
  // they can be (the attributes are copied too) and NULL is returned, as for
  // an empty source; a locked source's record is returned for the subclass to
  // copy the pixels into a record of its own.
  const CQzBmpData* ShareOrGetDataToCopy(const CWceUiGenericBitmap& bmpSrc);
  // The assignment operators: the source's pixels shared, or copied when
  // either side is locked; a failed copy (logged under pClassName) empties it.
  void AssignFrom(const char* pClassName, const CWceUiGenericBitmap& bmpSrc);
  // MakeACopy and Rotate once the subclass has checked the pointer: a new
  // TBitmap made and handed out; the messages name pClassName. Defined inline
  // in QZBmpDraw.h.
  template <class TBitmap>
  BOOL MakeCopyAs(const char* pClassName, CWceUiGenericBitmap** ppCopyBmp) const;
  typedef BOOL (*PFN_ROTATE)(const CQzBmp* pSrcBmp, CQzBmp* pDstBmp);
  // pfnRotate holds the kernels of eAngle 1, 2 and 3.
  template <class TBitmap>
  BOOL RotateAs(const char* pClassName, const PFN_ROTATE pfnRotate[3], int eAngle,
                CWceUiGenericBitmap** ppRotatedBmp) const;

  // The pixel kernels of one format that AlphaBlend and MixColor run: for each,
  // the form for whole bitmaps and the form for a rectangle.
  struct CPixelKernels {
    BOOL (*pfnAlphaBlend)(CQzBmp* pDst, const CQzBmp* pSrc);
    BOOL (*pfnAlphaBlendRect)(CQzBmp* pDst, int x, int y, int cx, int cy, const CQzBmp* pSrc, int xSrc, int ySrc);
    BOOL (*pfnConstAlphaBlend)(CQzBmp* pDst, const CQzBmp* pSrc, int nAlpha);
    BOOL (*pfnConstAlphaBlendRect)(CQzBmp* pDst, int x, int y, int cx, int cy, const CQzBmp* pSrc, int xSrc, int ySrc,
                                   int nAlpha);
    BOOL (*pfnMixColor)(CQzBmp* pDst, COLORREF crColor, int nAlpha);
    BOOL (*pfnMixColorRect)(CQzBmp* pDst, int x, int y, int cx, int cy, COLORREF crColor, int nAlpha);
    BOOL (*pfnMixBlack)(CQzBmp* pDst, int nAlpha);
    BOOL (*pfnMixBlackRect)(CQzBmp* pDst, int x, int y, int cx, int cy, int nAlpha);
  };
  // AlphaBlend and MixColor once the subclass has checked the arguments: the
  // rectangle is clipped to the bitmaps (nothing left is success), the data is
  // made private and the kernel runs (the whole-bitmap one when it fits).
  // Defined inline in QZBmpDraw.h, which the subclasses include.
  BOOL BlendPixels(const CPixelKernels& kernels, int x, int y, int cx, int cy, const CWceUiGenericBitmap* pSrc,
                   int xSrc, int ySrc, BLENDFUNCTION blend);
  BOOL MixPixels(const CPixelKernels& kernels, int x, int y, int cx, int cy, COLORREF crColor, int nAlpha);

  CQzBmp* m_pQzBmp;
  COLORREF m_crTrans;
  BOOL m_bPerPixelAlpha;
  int m_nConstantAlpha;

 private:
  CWceUiGenericBitmap(const CWceUiGenericBitmap&) = delete;
  CWceUiGenericBitmap& operator=(const CWceUiGenericBitmap&) = delete;
  enum EBltKind { BLT_PLAIN, BLT_STRETCH, BLT_TRANS };
  // Where a pixel kernel works: rcDst of this bitmap (and rcSrc of the source),
  // nW x nH pixels; bWhole when that is the whole of every bitmap involved, at
  // the same place, so that the whole-bitmap kernel serves.
  struct CKernelClip {
    RECT rcDst;
    RECT rcSrc;
    int nW;
    int nH;
    bool bWhole;
  };
  // (x, y, cx, cy) drawn from (xSrc, ySrc) of the loaded pSrc, clipped to both
  // bitmaps; FALSE when nothing of it is left.
  BOOL ClipToBitmaps(int x, int y, int cx, int cy, const CWceUiGenericBitmap* pSrc, int xSrc, int ySrc,
                     CKernelClip& clip) const;
  // (x, y, cx, cy) clipped to this bitmap (rcSrc is rcDst); FALSE when nothing of it is left.
  BOOL ClipToBitmap(int x, int y, int cx, int cy, CKernelClip& clip) const;
  BOOL BltFrom(EBltKind eKind, int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp, HBITMAP hSrcBmp, int xSrc,
               int ySrc, int cxSrc, int cySrc, DWORD dwRopOrColor);
  BOOL BltTo(EBltKind eKind, HDC dcDst, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
             DWORD dwRopOrColor);
};
WCEUI_DYNAMIC_END(CWceUiGenericBitmap)

// A new empty bitmap of 16 or 32 bits per pixel; the caller deletes it.
CWceUiGenericBitmap* WceUiCreateBitmapObject(int nBitsPixel);
// A new bitmap loaded from a 16- or 32-bit BMP file (a 16-bit one with its
// ".alpha" file when bPerPixelAlpha), or NULL; the caller deletes it.
CWceUiGenericBitmap* WceUiLoadBmpFromFile(LPCWSTR pFilePath, BOOL bPerPixelAlpha, LPCWSTR pAlphaPath);
