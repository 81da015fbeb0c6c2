// Helpers of the window animation tests: coded pictures, in which every pixel
// tells which picture it belongs to and where in it it lies, raw pixel reads of
// either depth, and a small player that follows the host window's contract.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "QZBmp.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "WceUiWndAnimate.h"

namespace animtest {

// Pictures of at most 64 x 64 pixels; the code of pixel (x, y) of picture p
// (0..3) is p << 12 | x << 6 | y, so it survives RGB565 and 32-bit copies.
enum Pic { PIC_FROM = 1, PIC_TO = 2, PIC_MIXED = 3 };
inline DWORD Code(int nPic, int x, int y) { return (DWORD)(nPic << 12 | x << 6 | y); }

inline std::string Describe(DWORD c) {
  static const char* const kPics[] = {"?", "from", "to", "mixed"};
  return std::string(kPics[(c >> 12) & 3]) + "(" + std::to_string((c >> 6) & 63) + "," + std::to_string(c & 63) + ")";
}

// Pixel (x, y), y down, of a loaded 16- or 32-bit bitmap, read without locking.
inline DWORD Pixel(const CWceUiGenericBitmap& bmp, int x, int y) {
  const CQzBmpData* p = bmp.GetData();
  const int h = p->bmInfo.bmHeight;
  if (p->bmInfo.bmBitsPixel == 16)
    return ((const WORD*)p->pBmpBits)[(size_t)(h - 1 - y) * QzRoundUpToEven(p->bmInfo.bmWidth) + x];
  return ((const DWORD*)p->pBmpBits)[(size_t)(h - 1 - y) * p->bmInfo.bmWidth + x];
}

// A new bitmap of the depth whose pixels are fn(x, y).
template <class Fn>
std::unique_ptr<CWceUiGenericBitmap> MakeBitmap(int nBits, int w, int h, Fn fn) {
  if (nBits == 16) {
    const int stride = QzRoundUpToEven(w);
    std::vector<WORD> rows((size_t)stride * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) rows[(size_t)(h - 1 - y) * stride + x] = (WORD)fn(x, y);
    auto p = std::make_unique<CWceUi565Bitmap>();
    EXPECT_TRUE(p->CreateDIB565(w, h, rows.data(), NULL));
    return p;
  }
  std::vector<DWORD> rows((size_t)w * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows[(size_t)(h - 1 - y) * w + x] = fn(x, y);
  auto p = std::make_unique<CWceUi32Bitmap>();
  EXPECT_TRUE(p->CreateDIB32(w, h, rows.data(), FALSE));
  return p;
}

inline std::unique_ptr<CWceUiGenericBitmap> MakeCoded(int nBits, int w, int h, int nPic) {
  return MakeBitmap(nBits, w, h, [nPic](int x, int y) { return Code(nPic, x, y); });
}

// The three bitmaps of a transition: from, to and a mixed bitmap whose own
// coded picture shows any pixel that a frame should not have written.
struct Pictures {
  Pictures(int nBits, int w, int h)
      : from(MakeCoded(nBits, w, h, PIC_FROM)),
        to(MakeCoded(nBits, w, h, PIC_TO)),
        mixed(MakeCoded(nBits, w, h, PIC_MIXED)) {}
  std::unique_ptr<CWceUiGenericBitmap> from, to, mixed;
};

// Plays animations as the host window does: ReStart on each, then frame i on
// every animation with more than i frames, sleeping the first one's frame time,
// then OnPlayEnd. onFrame(i) runs after each whole frame. Returns the number of
// frames completed; *pbOk tells whether the transition ran to its end.
template <class OnFrame>
int PlayTransition(const std::vector<CWceUiWndAnimate*>& anis, Pictures& pics, bool* pbOk, OnFrame onFrame) {
  *pbOk = false;
  int nFrames = 0;
  for (CWceUiWndAnimate* p : anis) {
    if (!p->ReStart(pics.mixed.get(), pics.from.get(), pics.to.get())) return 0;
    nFrames = std::max(nFrames, p->GetFrameCount());
  }
  for (int i = 0; i < nFrames; ++i) {
    DWORD dwFrameTime = 0;
    bool bFirst = true;
    for (CWceUiWndAnimate* p : anis) {
      if (p->GetFrameCount() <= i) continue;
      DWORD dwTime = 0xDEAD;
      if (!p->Play(pics.mixed.get(), pics.from.get(), pics.to.get(), i, &dwTime)) return i;
      if (bFirst) dwFrameTime = dwTime;
      bFirst = false;
    }
    onFrame(i);
    Sleep(dwFrameTime);
  }
  for (CWceUiWndAnimate* p : anis) p->OnPlayEnd();
  *pbOk = true;
  return nFrames;
}

}  // namespace animtest
