// The BMP reader on arbitrary bytes: the buffer parser, then, for what it
// accepts, a bitmap made from the pixel rows (the tail of the input serving as
// the alpha plane of a 16-bit one) and the kernels run over it.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "QZBmp.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4 * 1024 * 1024) return 0;
  // An exact heap copy, so that any read past the input is caught.
  BYTE* pBuf = new BYTE[size ? size : 1];
  if (size) memcpy(pBuf, data, size);
  struct {
    BITMAPINFO info;
    DWORD masks[3];
  } bi;
  const BYTE* pBits = NULL;
  if (GetBitmapInfoFromBuffer(pBuf, (DWORD)size, &bi.info, &pBits)) {
    const int w = bi.info.bmiHeader.biWidth, h = bi.info.bmiHeader.biHeight;
    const size_t nEnd = (size_t)(pBits - pBuf) + QzGetBitmapDataLen(w, h, bi.info.bmiHeader.biBitCount);
    BLENDFUNCTION perPixel = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    BLENDFUNCTION half = {AC_SRC_OVER, 0, 128, 0};
    if (bi.info.bmiHeader.biBitCount == 16) {
      // The bytes behind the pixel rows, when enough, are the alpha plane.
      const BYTE* pAlpha = size - nEnd >= QzGetAlphaDataLen(w, h) ? pBuf + nEnd : NULL;
      CWceUi565Bitmap bmp;
      if (bmp.CreateDIB565(w, h, pBits, pAlpha)) {
        CWceUi565Bitmap other;
        other.CreateDIB(w, h);
        if (pAlpha) other.AlphaBlend(-1, 1, w, h, &bmp, 0, 0, perPixel);
        other.AlphaBlend(1, -1, w, h, &bmp, 0, 0, half);
        bmp.MixColor(0, 0, w, h, RGB(10, 200, 30), 100);
        bmp.SetHSLOffsetHue(77);
        bmp.SetGray();
        CWceUiGenericBitmap* pRotated = NULL;
        bmp.Rotate(1, &pRotated);
        delete pRotated;
      }
    } else if (bi.info.bmiHeader.biBitCount == 32) {
      CWceUi32Bitmap bmp;
      if (bmp.CreateDIB32(w, h, pBits, TRUE)) {
        CWceUi32Bitmap other;
        other.CreateDIB(w, h);
        other.AlphaBlend(-1, 1, w, h, &bmp, 0, 0, perPixel);
        other.AlphaBlend(0, 0, w, h, &bmp, 0, 0, half);
        bmp.PreMulAlpha();
        bmp.SetHSLOffsetHue(-77);
        bmp.SetGray();
      }
    }
  }
  delete[] pBuf;
  return 0;
}
