// The bitmap of the device's own depth: RGB565 pixels with an optional alpha
// plane (0..63 per pixel, colour premultiplied) that makes it a per-pixel-alpha
// image.
#pragma once
#include <windows.h>
#include "WceUiGenericBitmap.h"

class CWceUi565Bitmap : public CWceUiGenericBitmap {
  WCEUI_DYNCREATE_BEGIN(CWceUi565Bitmap, CWceUiGenericBitmap)

 public:
  CWceUi565Bitmap();
  CWceUi565Bitmap(const CWceUi565Bitmap& bmpSrc);
  explicit CWceUi565Bitmap(HBITMAP hBitmap);
  virtual ~CWceUi565Bitmap();
  CWceUi565Bitmap& operator=(const CWceUi565Bitmap& bmpSrc);

  virtual BOOL CreateDIB(int nWidth, int nHeight);
  BOOL CreateDIB565(int nWidth, int nHeight, const void* pBits, const BYTE* pAlphaBits);
  BOOL LoadFromFile(LPCWSTR pFilePath, LPCWSTR pAlphaPath);
  virtual BOOL LoadFromHBitmap(HBITMAP hBitmap);
  virtual BOOL SaveFile(LPCWSTR pFilePath);
  BOOL SaveFileAndAlpha(LPCWSTR pFilePath, LPCWSTR pAlphaPath);
  virtual BOOL MakeACopy(CWceUiGenericBitmap** ppCopyBmp);
  virtual BOOL SetPerPixelAlpha(BOOL bPerPixelAlpha);
  // The section with its pixel and alpha-plane pointers; the data stays locked
  // until Unlock. NULL when empty.
  HBITMAP GetBmpData(void** ppBits, BYTE** ppAlphaBits);
  virtual BOOL AlphaBlend(int x, int y, int cx, int cy, CWceUiGenericBitmap* pSrcBmp, int xSrc, int ySrc,
                          BLENDFUNCTION blend);
  virtual BOOL MixColor(int x, int y, int cx, int cy, COLORREF crColor, int nAlpha);
  virtual BOOL Rotate(int eAngle, CWceUiGenericBitmap** ppRotatedBmp);

 private:
  // The 16-bit kernels that AlphaBlend and MixColor run.
  static const CPixelKernels kKernels;
};
WCEUI_DYNCREATE_END(CWceUi565Bitmap)
