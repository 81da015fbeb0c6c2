// Helpers of the bitmap tests: bitmaps made from image-order pixels, pixel reads.
#pragma once
#include <windows.h>

#include <vector>

#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"

namespace bmptest {

// Pixel (x, y), y down, of a loaded 16-bit bitmap (read without locking).
inline WORD Px(const CWceUi565Bitmap& bmp, int x, int y) {
  const CQzBmpData* p = bmp.GetData();
  return ((const WORD*)p->pBmpBits)[(size_t)(p->bmInfo.bmHeight - 1 - y) * QzRoundUpToEven(p->bmInfo.bmWidth) + x];
}
inline BYTE Alpha(const CWceUi565Bitmap& bmp, int x, int y) {
  const CQzBmpData* p = bmp.GetData();
  return p->pAlphaBits[(size_t)(p->bmInfo.bmHeight - 1 - y) * QzRoundUpToEven(p->bmInfo.bmWidth) + x];
}
inline DWORD Px(const CWceUi32Bitmap& bmp, int x, int y) {
  const CQzBmpData* p = bmp.GetData();
  return ((const DWORD*)p->pBmpBits)[(size_t)(p->bmInfo.bmHeight - 1 - y) * p->bmInfo.bmWidth + x];
}

// Memory rows (bottom-up, even row length) from pixels given in image order.
inline std::vector<WORD> Rows565(int w, int h, const std::vector<WORD>& image) {
  const int stride = QzRoundUpToEven(w);
  std::vector<WORD> rows((size_t)stride * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows[(size_t)(h - 1 - y) * stride + x] = image[(size_t)y * w + x];
  return rows;
}
inline std::vector<BYTE> RowsAlpha(int w, int h, const std::vector<BYTE>& image) {
  const int stride = QzRoundUpToEven(w);
  std::vector<BYTE> rows((size_t)stride * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows[(size_t)(h - 1 - y) * stride + x] = image[(size_t)y * w + x];
  return rows;
}
inline std::vector<DWORD> Rows32(int w, int h, const std::vector<DWORD>& image) {
  std::vector<DWORD> rows((size_t)w * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows[(size_t)(h - 1 - y) * w + x] = image[(size_t)y * w + x];
  return rows;
}

}  // namespace bmptest
