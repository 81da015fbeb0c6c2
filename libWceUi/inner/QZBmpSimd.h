// The wide paths of the pixel row kernels (QZBmp565, QZBmp32). Each function
// processes the longest prefix of whole vectors and returns how many pixels it
// did; the caller finishes the rest. Results are bit-identical to the plain rows.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 plain, 1 SSE2, 2 AVX2, 3 AVX-512BW: the widest the machine has (or the
// tests chose).
int QzBmpKernelLevel();

// TRUE when a destination row and a source row of nBytes share memory at an
// offset (a bitmap blended onto itself, shifted). The wide paths would read
// source pixels before the plain row has written them, so such rows take the
// plain row and the result never depends on the machine. A row blended in
// place (the same address) is safe for every path.
inline bool QzRowsOverlap(const void* pDst, const void* pSrc, size_t nBytes) {
  const uintptr_t d = (uintptr_t)pDst, s = (uintptr_t)pSrc;
  return d != s && d < s + nBytes && s < d + nBytes;
}

size_t QzAvx2Row565AlphaBlend(uint16_t* pDst, const uint16_t* pSrc, const uint8_t* pAlpha, size_t n);
// Levels 1, 2, 3 and 5 of the constant-alpha blend of pSrc over pUnder into
// pDst (pUnder is pDst for a blend in place); wd + ws = 63.
size_t QzAvx2Row565ConstBlend(uint16_t* pDst, const uint16_t* pUnder, const uint16_t* pSrc, size_t n, int nLevel,
                              int wd, int ws);
size_t QzAvx2Row32AlphaBlend(uint32_t* pDst, const uint32_t* pSrc, size_t n);
// Levels 1 to 5 of the constant-alpha blend, as the 16-bit one; wd + ws = 255.
size_t QzAvx2Row32ConstBlend(uint32_t* pDst, const uint32_t* pUnder, const uint32_t* pSrc, size_t n, int nLevel,
                             int wd, int ws);
// The per-pixel blends, 32 pixels (16 bits) or 16 pixels (32 bits) a step.
size_t QzAvx512Row565AlphaBlend(uint16_t* pDst, const uint16_t* pSrc, const uint8_t* pAlpha, size_t n);
size_t QzAvx512Row32AlphaBlend(uint32_t* pDst, const uint32_t* pSrc, size_t n);

namespace wceui {
namespace testing {
// Caps the kernels at a level (-1: back to the machine's own).
void SetKernelLevel(int nLevel);
}  // namespace testing
}  // namespace wceui
