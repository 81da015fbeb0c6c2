// The 32-bit bitmap: one word 0xAARRGGBB per pixel, whose top byte is the
// pixel's alpha when the bitmap has per-pixel alpha (colour premultiplied).
#pragma once
#include <windows.h>
#include "WceUiGenericBitmap.h"

class CWceUi32Bitmap : public CWceUiGenericBitmap {
  WCEUI_DYNCREATE_BEGIN(CWceUi32Bitmap, CWceUiGenericBitmap)

 public:
  CWceUi32Bitmap();
  CWceUi32Bitmap(const CWceUi32Bitmap& bmpSrc);
  explicit CWceUi32Bitmap(HBITMAP hBitmap);
  virtual ~CWceUi32Bitmap();
  CWceUi32Bitmap& operator=(const CWceUi32Bitmap& bmpSrc);

  virtual BOOL CreateDIB(int nWidth, int nHeight);
  // The pixels are taken as they are; nothing is premultiplied.
  BOOL CreateDIB32(int nWidth, int nHeight, const void* pBits, BOOL bPerPixelAlpha);
  BOOL LoadFromFile(LPCWSTR pFilePath, BOOL bPerPixelAlpha);
  virtual BOOL LoadFromHBitmap(HBITMAP hBitmap);
  virtual BOOL SaveFile(LPCWSTR pFilePath);
  virtual BOOL MakeACopy(CWceUiGenericBitmap** ppCopyBmp);
  virtual BOOL SetPerPixelAlpha(BOOL bPerPixelAlpha);
  // Multiplies each pixel's colour by its alpha (/256) and turns per-pixel alpha on.
  BOOL PreMulAlpha();
  virtual BOOL AlphaBlend(int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp, int xSrc, int ySrc,
                          BLENDFUNCTION blend);
  virtual BOOL MixColor(int x, int y, int cx, int cy, COLORREF crColor, int nAlpha);
  virtual BOOL Rotate(int eAngle, CWceUiGenericBitmap** ppRotatedBmp);

 private:
  // The 32-bit kernels that AlphaBlend and MixColor run.
  static const CPixelKernels kKernels;
};
WCEUI_DYNCREATE_END(CWceUi32Bitmap)
