// CTestFillRect: a byte-per-pixel coverage mask of a paint rectangle (0 = not
// covered, 0xFF = covered). Rectangles are relative to the mask's top-left
// corner and must lie inside it.
#pragma once
#include <windows.h>

class CTestFillRect {
 public:
  CTestFillRect();
  ~CTestFillRect();

  // Both sizes above 0, the mask not yet allocated.
  BOOL Init(int nWidth, int nHeight);
  void Free();
  // Marks rcFill covered; TRUE when the whole mask is now covered.
  BOOL Fill(const RECT& rcFill);
  // TRUE when rcMe is wholly covered (a rectangle without rows is).
  BOOL IsFilled(const RECT& rcMe) const;

 private:
  CTestFillRect(const CTestFillRect&) = delete;
  CTestFillRect& operator=(const CTestFillRect&) = delete;
  BOOL IsInside(const RECT& rc) const;

  int m_nWidth;
  int m_nHeight;
  int m_nStride;
  int m_nSize;
  BYTE* m_lpMem;
  BYTE* m_lpDstMem;
  int m_nUncovered;  // pixels of the mask not yet covered
};
