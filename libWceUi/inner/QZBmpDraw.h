// The drawing behind AlphaBlend and MixColor of the 16- and 32-bit bitmaps:
// the clipping to the bitmaps and the choice of kernel. Inline, so that each
// subclass calls its own kernels directly: these run on every blend, also on
// the many that draw little. Also the steps of MakeACopy and Rotate that the two
// classes share, as templates over the class.
#pragma once
#include <windows.h>

#include <climits>
#include <new>

#include "QZCheck.h"
#include "QZGlobal.h"
#include "QZWriteLogFile.h"
#include "WceUiGenericBitmap.h"

// The extent n from the larger of two starts, cut so that the far edge stays in
// the int range. Only a rectangle reaching past every bitmap is cut, so the
// clipped result is the same; an empty or negative extent draws nothing.
inline int QzFitExtent(int nStartA, int nStartB, int n) {
  const int nStart = nStartA > nStartB ? nStartA : nStartB;
  return nStart > 0 && n > INT_MAX - nStart ? INT_MAX - nStart : n;
}

inline BOOL CWceUiGenericBitmap::ClipToBitmaps(int x, int y, int cx, int cy, const CWceUiGenericBitmap* pSrc, int xSrc,
                                               int ySrc, CKernelClip& clip) const {
  const RECT rcDstLimit = {0, 0, GetWidth(), GetHeight()};
  const RECT rcSrcLimit = {0, 0, pSrc->GetWidth(), pSrc->GetHeight()};
  if (cx <= 0 || cy <= 0) return FALSE;
  cx = QzFitExtent(x, xSrc, cx);
  cy = QzFitExtent(y, ySrc, cy);
  const RECT rcDst = {x, y, x + cx, y + cy};
  const RECT rcSrc = {xSrc, ySrc, xSrc + cx, ySrc + cy};
  if (!CalcStretchBltRects(clip.rcDst, clip.rcSrc, rcDstLimit, rcSrcLimit, rcDst, rcSrc)) return FALSE;
  clip.bWhole = EqualRect(&clip.rcDst, &rcDstLimit) && EqualRect(&clip.rcSrc, &rcSrcLimit) &&
                EqualRect(&clip.rcDst, &clip.rcSrc);
  clip.nW = clip.rcDst.right - clip.rcDst.left;
  clip.nH = clip.rcDst.bottom - clip.rcDst.top;
  return TRUE;
}

inline BOOL CWceUiGenericBitmap::ClipToBitmap(int x, int y, int cx, int cy, CKernelClip& clip) const {
  const RECT rcAll = {0, 0, GetWidth(), GetHeight()};
  if (cx <= 0 || cy <= 0) return FALSE;
  const RECT rc = {x, y, x + QzFitExtent(x, x, cx), y + QzFitExtent(y, y, cy)};
  if (!IntersectRect(&clip.rcDst, &rc, &rcAll)) return FALSE;
  clip.rcSrc = clip.rcDst;
  clip.bWhole = EqualRect(&clip.rcDst, &rcAll);
  clip.nW = clip.rcDst.right - clip.rcDst.left;
  clip.nH = clip.rcDst.bottom - clip.rcDst.top;
  return TRUE;
}

inline BOOL CWceUiGenericBitmap::BlendPixels(const CPixelKernels& kernels, int x, int y, int cx, int cy,
                                             const CWceUiGenericBitmap* pSrc, int xSrc, int ySrc, BLENDFUNCTION blend) {
  CKernelClip clip;
  if (!ClipToBitmaps(x, y, cx, cy, pSrc, xSrc, ySrc, clip)) return TRUE;
  if (!PrepareWrite("AlphaBlend")) return FALSE;
  if (blend.AlphaFormat == AC_SRC_ALPHA) {
    if (clip.bWhole) return kernels.pfnAlphaBlend(m_pQzBmp, pSrc->m_pQzBmp);
    return kernels.pfnAlphaBlendRect(m_pQzBmp, clip.rcDst.left, clip.rcDst.top, clip.nW, clip.nH, pSrc->m_pQzBmp,
                                     clip.rcSrc.left, clip.rcSrc.top);
  }
  if (clip.bWhole) return kernels.pfnConstAlphaBlend(m_pQzBmp, pSrc->m_pQzBmp, blend.SourceConstantAlpha);
  return kernels.pfnConstAlphaBlendRect(m_pQzBmp, clip.rcDst.left, clip.rcDst.top, clip.nW, clip.nH, pSrc->m_pQzBmp,
                                        clip.rcSrc.left, clip.rcSrc.top, blend.SourceConstantAlpha);
}

inline BOOL CWceUiGenericBitmap::MixPixels(const CPixelKernels& kernels, int x, int y, int cx, int cy, COLORREF crColor,
                                           int nAlpha) {
  CKernelClip clip;
  if (!ClipToBitmap(x, y, cx, cy, clip)) return TRUE;
  if (!PrepareWrite("MixColor")) return FALSE;
  const COLORREF c = crColor & 0xFFFFFF;
  if (c != 0) {
    if (clip.bWhole) return kernels.pfnMixColor(m_pQzBmp, c, nAlpha);
    return kernels.pfnMixColorRect(m_pQzBmp, clip.rcDst.left, clip.rcDst.top, clip.nW, clip.nH, c, nAlpha);
  }
  if (clip.bWhole) return kernels.pfnMixBlack(m_pQzBmp, nAlpha);
  return kernels.pfnMixBlackRect(m_pQzBmp, clip.rcDst.left, clip.rcDst.top, clip.nW, clip.nH, nAlpha);
}

template <class TBitmap>
BOOL CWceUiGenericBitmap::MakeCopyAs(const char* pClassName, CWceUiGenericBitmap** ppCopyBmp) const {
  if (*ppCopyBmp)
    QzWriteLogA(2, "%s::MakeACopy, *ppCopyBmp should be NULL to prevent possible memory leak", pClassName);
  *ppCopyBmp = NULL;
  TBitmap* pCopy = new (std::nothrow) TBitmap(static_cast<const TBitmap&>(*this));
  if (!pCopy) {
    QzWriteLogA(3, "%s::MakeACopy, new fail, sizeof(%s) = %u", pClassName, pClassName, (unsigned)sizeof(TBitmap));
    return FALSE;
  }
  // A copy that lost the pixels of a loaded source is no copy.
  if (IsLoaded() && !pCopy->IsLoaded()) {
    QzWriteLogA(3, "%s::MakeACopy, the copy of the pixels failed", pClassName);
    delete pCopy;
    return FALSE;
  }
  *ppCopyBmp = pCopy;
  return TRUE;
}

template <class TBitmap>
BOOL CWceUiGenericBitmap::RotateAs(const char* pClassName, const PFN_ROTATE pfnRotate[3], int eAngle,
                                   CWceUiGenericBitmap** ppRotatedBmp) const {
  if (eAngle < 1 || eAngle > 3) {
    QzWriteLogA(3, "%s::Rotate, eAngle is Invalid", pClassName);
    return FALSE;
  }
  if (*ppRotatedBmp) {
    QzWriteLogA(2, "%s::Rotate, *ppRotatedBmp should be NULL to prevent possible memory leak", pClassName);
    *ppRotatedBmp = NULL;
  }
  TBitmap* pRotated = new (std::nothrow) TBitmap;
  if (!pRotated) {
    QzWriteLogA(3, "%s::Rotate, new fail,sizeof(%s)=%u", pClassName, pClassName, (unsigned)sizeof(TBitmap));
    return FALSE;
  }
  const int nW = GetWidth(), nH = GetHeight();
  if (!(eAngle == 2 ? pRotated->CreateDIB(nW, nH) : pRotated->CreateDIB(nH, nW))) {
    QzWriteLogA(3, "%s::Rotate,call pRotatedBmp->CreateDIB fail", pClassName);
    delete pRotated;
    return FALSE;
  }
  const CWceUiGenericBitmap* pDst = pRotated;
  if (!QZ_ASSERT(pfnRotate[eAngle - 1](m_pQzBmp, pDst->m_pQzBmp))) {
    delete pRotated;
    return FALSE;
  }
  *ppRotatedBmp = pRotated;
  return TRUE;
}
