/*
 * Shared machinery for transitions that turn one bitmap into another, plus a registry from which a
 * random transition can be created. BeginFrame checks the arguments of a subclass's Play and
 * yields the visible animation rectangle; the frame is then described as rectangles to copy or as
 * one blend. DrawFrameParts and DrawBlendFrame write pixel rows straight into the mixed bitmap
 * where CDirectFrame allows it and otherwise use BitBlt and AlphaBlend. Directional subclasses can
 * share InitDirectional and PlayDirectional and supply a function that lists the parts.
 * Registration objects fill the name list that GetRandomAnimate picks from.
 */
#include "WceUiWndAnimate.h"

#include <stdlib.h>

#include <string.h>

#include "QZBmp32.h"
#include "QZBmp565.h"
#include "QZGlobal.h"
#include "QZList.h"
#include "QZWriteLogFile.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "WceUiXml.h"

namespace {

// The class names GetRandomAnimate chooses from, made on first use (during
// static initialisation) and destroyed at process exit.
QZList<LPCWSTR>& AnimateNames() {
  // A function-local list exists by the time the first registration object needs it, whatever the
  // order in which the source files are initialised. It stores pointers, not copies, so registered
  // names must stay valid for the whole run.
  static QZList<LPCWSTR> s_names(10);
  return s_names;
}

// The check line of a subclass's Play, which names that class.
void PlayCheckFailed(LPCWSTR pClassName, LPCWSTR pExpr, int nLine) {
  WCHAR szFunction[96];
  swprintf(szFunction, 96, u"%s::Play", pClassName);
  QzCheckFailedNamed(szFunction, pExpr, __FILE__, nLine);
}

// A frame drawn straight between the bitmaps' pixel rows, one pass over each
// row of the mixed bitmap, when that gives the very bits of the blits and
// blends: every bitmap of the frame is of the mixed bitmap's class and depth
// (so a blit is a copy of pixels), the pictures are of its size (the players
// check that) and the mixed bitmap's pixels are its own (no copy before write
// is due) and none of the pictures'. Otherwise IsDirect is FALSE and the frame
// goes through BitBlt and AlphaBlend.
class CDirectFrame {
 public:
  // The test stops at the first picture that does not qualify. A reference count of 1 or -1 is
  // taken as unshared pixels; writing into shared ones would change other bitmaps too. The row
  // length stays 0 when the frame is not direct, so the row offsets mean something only after
  // IsDirect returned TRUE.
  CDirectFrame(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* const* ppPictures, int nPictures) {
    const CQzBmpData* pMixed = pMixedBmp->GetData();
    m_nBitsPixel = pMixed->bmInfo.bmBitsPixel;
    m_bDirect = (pMixed->nRefs == 1 || pMixed->nRefs == -1) && pMixed->pBmpBits && KindOf(pMixedBmp) != NULL;
    for (int i = 0; m_bDirect && i < nPictures; ++i) {
      const CQzBmpData* pData = ppPictures[i]->GetData();
      m_bDirect = pData != pMixed && pData->pBmpBits && pData->pBmpBits != pMixed->pBmpBits &&
                  pData->bmInfo.bmBitsPixel == m_nBitsPixel && pData->bmInfo.bmWidth == pMixed->bmInfo.bmWidth &&
                  pData->bmInfo.bmHeight == pMixed->bmInfo.bmHeight && KindOf(ppPictures[i]) == KindOf(pMixedBmp);
    }
    m_nHeight = pMixed->bmInfo.bmHeight;
    m_nRowBytes = m_bDirect ? pMixedBmp->GetRowLength() : 0;
  }
  BOOL IsDirect() const { return m_bDirect; }
  int GetBitsPixel() const { return m_nBitsPixel; }
  // The pixel bits of a bitmap of the frame, the byte offset of image row y
  // (y down) in them and that of column x in a row.
  static BYTE* Bits(const CWceUiGenericBitmap* pBmp) { return (BYTE*)pBmp->GetData()->pBmpBits; }
  // With a height of 100 and 400 bytes per row, y = 99 is at offset 0 and y = 0 at 39600.
  size_t RowOffset(int y) const { return (size_t)(m_nHeight - 1 - y) * m_nRowBytes; }
  size_t RowBytes() const { return (size_t)m_nRowBytes; }
  size_t Offset(int x) const { return (size_t)x * (m_nBitsPixel / 8); }

 private:
  // Returns the same class-name pointer for each bitmap of one kind, so the constructor can
  // compare kinds by pointer. NULL stands for a class and depth the row copies do not handle.
  static LPCWSTR KindOf(const CWceUiGenericBitmap* pBmp) {
    const int nBitsPixel = pBmp->GetData()->bmInfo.bmBitsPixel;
    if (nBitsPixel == 16 && pBmp->IsKindOf(WCEUI_CLASS_NAME(CWceUi565Bitmap))) return WCEUI_CLASS_NAME(CWceUi565Bitmap);
    if (nBitsPixel == 32 && pBmp->IsKindOf(WCEUI_CLASS_NAME(CWceUi32Bitmap))) return WCEUI_CLASS_NAME(CWceUi32Bitmap);
    return NULL;
  }

  BOOL m_bDirect;
  int m_nBitsPixel;
  int m_nHeight;
  int m_nRowBytes;
};

}  // namespace

CWceUiWndAnimate::CWceUiWndAnimate()
    : m_bEnabled(TRUE),
      m_rcAnimate{-65535, -65535, 65535, 65535},
      m_nFrameCount(WCEUI_ANIMATE_DEFAULT_FRAME_COUNT),
      m_szName{} {}

CWceUiWndAnimate::~CWceUiWndAnimate() {}

void CWceUiWndAnimate::SetName(LPCWSTR pName) {
  if (!QZ_CHECK(NULL != pName)) return;
  int i = 0;
  for (; i < WCEUI_ANIMATE_NAME_LEN - 1 && pName[i]; ++i) m_szName[i] = pName[i];
  m_szName[i] = 0;
}

void CWceUiWndAnimate::SetFrameCount(int nFrameCount) {
  QZ_CHECK(nFrameCount > 0);
  m_nFrameCount = nFrameCount;
}

void CWceUiWndAnimate::SetRect(LPCRECT lpRect) {
  if (!QZ_CHECK(NULL != lpRect)) return;
  m_rcAnimate = *lpRect;
}

void CWceUiWndAnimate::GetRect(LPRECT lpRect) const {
  if (!QZ_CHECK(NULL != lpRect)) return;
  *lpRect = m_rcAnimate;
}

BOOL CWceUiWndAnimate::Init(CWceUiXmlElem* pElem) {
  if (!QZ_CHECK(NULL != pElem)) return FALSE;
  SetName(pElem->GetTagName());
  LPCWSTR pFrameCount = pElem->GetAttribute(u"frame-count");
  // _wtol gives 0 for text without a number. Init does not fail on such a count; ReStart and
  // BeginFrame refuse it later.
  if (pFrameCount) SetFrameCount(_wtol(pFrameCount));
  LPCWSTR pRect = pElem->GetAttribute(u"rect");
  if (pRect) {
    RECT rc;
    if (!ConvertRectStrToRect(pRect, &rc)) {
      QzWriteLogW(3, u"CWceUiWndAnimate::Init, Convert %s to RECT failed", pRect);
      return FALSE;
    }
    SetRect(&rc);
  }
  return TRUE;
}

// Direct drawing relies on the equal sizes demanded here, since one offset then fits all three
// bitmaps. A rectangle that only touches the bitmap's edge counts as no intersection.
BOOL CWceUiWndAnimate::CheckParameter(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp,
                                      CWceUiGenericBitmap* pToBmp) {
  if (!QZ_CHECK(NULL != pMixedBmp) || !QZ_CHECK(pMixedBmp->IsLoaded())) return FALSE;
  if (!QZ_CHECK(NULL != pFromBmp) || !QZ_CHECK(pFromBmp->IsLoaded())) return FALSE;
  if (!QZ_CHECK(NULL != pToBmp) || !QZ_CHECK(pToBmp->IsLoaded())) return FALSE;
  const int nWidth = pMixedBmp->GetWidth();
  const int nHeight = pMixedBmp->GetHeight();
  if (nWidth != pFromBmp->GetWidth() || nHeight != pFromBmp->GetHeight()) {
    QzWriteLogA(3, "In CWceUiWndAnimate::CheckParameter, the size of pMixedBitmap is not equal pFromBitmap");
    return FALSE;
  }
  if (pFromBmp->GetWidth() != pToBmp->GetWidth() || pFromBmp->GetHeight() != pToBmp->GetHeight()) {
    QzWriteLogA(3, "In CWceUiWndAnimate::CheckParameter, the size of pFromBitmap is not equal pToBitmap");
    return FALSE;
  }
  const RECT rcWndBitmap = {0, 0, nWidth, nHeight};
  RECT rcCommon;
  if (!IntersectRect(&rcCommon, &m_rcAnimate, &rcWndBitmap)) {
    QzWriteLogA(3, "In CWceUiWndAnimate::CheckParameter, there is no IntersectRect in m_rcAnimate and rcWndBitmap");
    return FALSE;
  }
  if (GetFrameCount() < 1) {
    QzWriteLogA(3, "In CWceUiWndAnimate::CheckParameter, GetFrameCount() must equal or more than 1");
    return FALSE;
  }
  return TRUE;
}

BOOL CWceUiWndAnimate::ReStart(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp,
                               CWceUiGenericBitmap* pToBmp) {
  if (!CheckParameter(pMixedBmp, pFromBmp, pToBmp)) {
    QzWriteLogA(3, "In CWceUiWndAnimate::ReStart, CheckParameter failed");
    return FALSE;
  }
  return TRUE;
}

// lpPlayTime is tested but not written; Play fills it in once the frame is drawn. Frames run from
// 0 to GetFrameCount() - 1, so with a count below 1 each frame number already fails the range
// test.
BOOL CWceUiWndAnimate::BeginFrame(LPCWSTR pClassName, CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp,
                                  CWceUiGenericBitmap* pToBmp, int nCurFrame, LPDWORD lpPlayTime, RECT& rcFrame) {
  if (NULL == lpPlayTime) {
    PlayCheckFailed(pClassName, u"NULL != lpPlayTime", __LINE__);
    return FALSE;
  }
  // A negative frame is refused as well: it has no place in the displacement curve.
  if (nCurFrame < 0 || nCurFrame >= GetFrameCount()) {
    PlayCheckFailed(pClassName, u"(nCurFrame >= 0) && (nCurFrame < GetFrameCount())", __LINE__);
    return FALSE;
  }
  if (!CheckParameter(pMixedBmp, pFromBmp, pToBmp)) {
    QzWriteLogW(3, u"%s::Play failed, CheckParameter return FALSE", pClassName);
    return FALSE;
  }
  const RECT rcWndBitmap = {0, 0, pMixedBmp->GetWidth(), pMixedBmp->GetHeight()};
  // CheckParameter made the same intersection but dropped it; here it becomes the frame's
  // rectangle. Example: 50,50,400,400 on a 300 by 200 bitmap gives 50,50,300,200.
  if (!IntersectRect(&rcFrame, &m_rcAnimate, &rcWndBitmap)) {
    QzWriteLogW(3, u"%s::Play failed, no valid rect", pClassName);
    return FALSE;
  }
  return TRUE;
}

// Copies the whole rectangle from the to picture, so the transition ends exactly on it, whatever
// the displacement curve gives for the last frame.
void CWceUiWndAnimate::DrawLastFrame(LPCWSTR pClassName, CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pToBmp,
                                     const RECT& rcFrame) {
  const CFramePart part = {pToBmp, rcFrame, rcFrame.left, rcFrame.top};
  DrawFrameParts(pClassName, pMixedBmp, &part, 1);
}

// DrawFramePartsDirect returns FALSE only before it has written a pixel, so the blits start from
// an untouched bitmap. They keep the given order: of two overlapping parts the later one wins.
void CWceUiWndAnimate::DrawFrameParts(LPCWSTR pClassName, CWceUiGenericBitmap* pMixedBmp, const CFramePart* pParts,
                                      int nParts) {
  if (DrawFramePartsDirect(pMixedBmp, pParts, nParts)) return;
  for (int i = 0; i < nParts; ++i) {
    const CFramePart& part = pParts[i];
    const int cx = part.rcSrc.right - part.rcSrc.left;
    const int cy = part.rcSrc.bottom - part.rcSrc.top;
    // An empty part is normal, such as the to picture's part of a slide at displacement 0.
    if (cx <= 0 || cy <= 0) continue;
    if (!pMixedBmp->BitBlt(part.x, part.y, cx, cy, part.pSrcBmp, part.rcSrc.left, part.rcSrc.top, SRCCOPY))
      PlayCheckFailed(pClassName, u"pMixedBmp->BitBlt(...)", __LINE__);
  }
}

bool CWceUiWndAnimate::JoinParts(CFramePart& a, const CFramePart& b) {
  const LONG nHeight = a.rcSrc.bottom - a.rcSrc.top;
  if (a.pSrcBmp != b.pSrcBmp || a.y != b.y || a.rcSrc.top != b.rcSrc.top || b.rcSrc.bottom - b.rcSrc.top != nHeight ||
      nHeight <= 0 || a.rcSrc.right <= a.rcSrc.left || b.rcSrc.right <= b.rcSrc.left || a.rcSrc.right != b.rcSrc.left ||
      a.x + (a.rcSrc.right - a.rcSrc.left) != b.x)
    return false;
  a.rcSrc.right = b.rcSrc.right;
  return true;
}

// Checks everything first and copies afterwards; FALSE means that nothing was drawn and the caller
// has to use blits. The limit of four parts is the size of the local arrays.
BOOL CWceUiWndAnimate::DrawFramePartsDirect(CWceUiGenericBitmap* pMixedBmp, const CFramePart* pGivenParts,
                                            int nGivenParts) {
  CWceUiGenericBitmap* pictures[4];
  RECT destinations[4];
  if (nGivenParts < 1 || nGivenParts > 4) return FALSE;
  CFramePart pParts[4];
  int nParts = 0;
  for (int i = 0; i < nGivenParts; ++i) {
    bool bJoined = false;
    for (int j = 0; j < nParts && !bJoined; ++j) bJoined = JoinParts(pParts[j], pGivenParts[i]);
    if (!bJoined) pParts[nParts++] = pGivenParts[i];
  }
  const int W = pMixedBmp->GetData()->bmInfo.bmWidth, H = pMixedBmp->GetData()->bmInfo.bmHeight;
  // These start crossed, so that the row loop below does not run when each part is empty.
  int yTop = H, yBottom = 0;
  for (int i = 0; i < nParts; ++i) {
    // Every part lies inside both bitmaps, so that no blit would be clipped, and
    // no two cover one pixel, so that the order of the copies does not matter.
    const CFramePart& part = pParts[i];
    const RECT& rc = part.rcSrc;
    if (!part.pSrcBmp || rc.left < 0 || rc.top < 0 || rc.right > W || rc.bottom > H || part.x < 0 || part.y < 0 ||
        part.x + (rc.right - rc.left) > W || part.y + (rc.bottom - rc.top) > H)
      return FALSE;
    pictures[i] = part.pSrcBmp;
    ::SetRect(&destinations[i], part.x, part.y, part.x + (rc.right - rc.left), part.y + (rc.bottom - rc.top));
    // An empty part covers no pixel and is left out of the overlap test and the row range, yet its
    // picture still has to pass CDirectFrame.
    if (IsRectEmpty(&destinations[i])) continue;
    for (int j = 0; j < i; ++j) {
      RECT rcCommon;
      if (IntersectRect(&rcCommon, &destinations[i], &destinations[j])) return FALSE;
    }
    if (part.y < yTop) yTop = part.y;
    if (destinations[i].bottom > yBottom) yBottom = destinations[i].bottom;
  }
  const CDirectFrame frame(pMixedBmp, pictures, nParts);
  if (!frame.IsDirect()) return FALSE;
  BYTE* const pMixedBits = frame.Bits(pMixedBmp);
  const BYTE* sourceBits[4];
  bool bInRows[4];
  for (int i = 0; i < nParts; ++i) {
    const CFramePart& part = pParts[i];
    const int cx = part.rcSrc.right - part.rcSrc.left, cy = part.rcSrc.bottom - part.rcSrc.top;
    sourceBits[i] = frame.Bits(part.pSrcBmp);
    // A part of whole rows is one block of memory: one copy, from its lowest row.
    bInRows[i] = !IsRectEmpty(&destinations[i]) && frame.Offset(cx) != frame.RowBytes();
    // Example with a height of 100: a part at y = 20 with 30 rows ends at row 49, its lowest in
    // memory, 50 rows from the start; 30 row lengths from there reach up to row 20.
    if (!IsRectEmpty(&destinations[i]) && !bInRows[i])
      memcpy(pMixedBits + frame.RowOffset(part.y + cy - 1), sourceBits[i] + frame.RowOffset(part.rcSrc.top + cy - 1),
             frame.RowBytes() * (size_t)cy);
  }
  // The other parts row by row in memory order (the rows are stored bottom-up,
  // the parts taken from left to right), one pass over the mixed bitmap.
  int order[4];
  // Insertion sort of the part indices by destination x: parts at x = 60 and x = 0 give the order
  // 1, 0.
  for (int i = 0; i < nParts; ++i) {
    int j = i;
    for (; j > 0 && pParts[order[j - 1]].x > pParts[i].x; --j) order[j] = order[j - 1];
    order[j] = i;
  }
  for (int y = yBottom - 1; y >= yTop; --y) {
    BYTE* pRow = pMixedBits + frame.RowOffset(y);
    for (int k = 0; k < nParts; ++k) {
      const int i = order[k];
      const CFramePart& part = pParts[i];
      if (!bInRows[i] || y < destinations[i].top || y >= destinations[i].bottom) continue;
      // A part with source top 0 drawn at y = 60 reads source row 5 for y = 65. memcpy needs
      // separate memory, which holds because CDirectFrame refuses pictures that share the mixed
      // bitmap's pixels.
      memcpy(pRow + frame.Offset(part.x),
             sourceBits[i] + frame.RowOffset(part.rcSrc.top + y - part.y) + frame.Offset(part.rcSrc.left),
             frame.Offset(part.rcSrc.right - part.rcSrc.left));
    }
  }
  return TRUE;
}

// nAlpha is the weight of the to picture and has to stay in 0..255, since the cast to BYTE would
// turn 256 into 0. rcFrame must lie inside the bitmaps, as BeginFrame delivers it: the direct path
// does not clip.
void CWceUiWndAnimate::DrawBlendFrame(LPCWSTR pClassName, CWceUiGenericBitmap* pMixedBmp,
                                      CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp, const RECT& rcFrame,
                                      int nAlpha) {
  CWceUiGenericBitmap* const pictures[2] = {pFromBmp, pToBmp};
  const CDirectFrame frame(pMixedBmp, pictures, 2);
  if (!frame.IsDirect()) {
    const CFramePart part = {pFromBmp, rcFrame, rcFrame.left, rcFrame.top};
    DrawFrameParts(pClassName, pMixedBmp, &part, 1);
    BLENDFUNCTION blend;
    blend.BlendOp = 0;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = (BYTE)nAlpha;
    blend.AlphaFormat = 0;
    pMixedBmp->AlphaBlend(rcFrame.left, rcFrame.top, rcFrame.right - rcFrame.left, rcFrame.bottom - rcFrame.top,
                          pToBmp, rcFrame.left, rcFrame.top, blend);
    return;
  }
  size_t n = (size_t)(rcFrame.right - rcFrame.left);
  int yFirst = rcFrame.bottom - 1, yEnd = rcFrame.top - 1;
  if (frame.Offset((int)n) == frame.RowBytes()) {
    // Whole rows: one run of pixels from the lowest row in memory.
    n *= (size_t)(rcFrame.bottom - rcFrame.top);
    // Makes the loop below run once: for a full-width frame of 100 by 80, n is 8000 pixels.
    yEnd = yFirst - 1;
  }
  BYTE* const pMixedBits = frame.Bits(pMixedBmp);
  const BYTE* const pFromBits = frame.Bits(pFromBmp);
  const BYTE* const pToBits = frame.Bits(pToBmp);
  // In memory order: the rows are stored bottom-up.
  for (int y = yFirst; y > yEnd; --y) {
    const size_t nOffset = frame.RowOffset(y) + frame.Offset(rcFrame.left);
    BYTE* pMixed = pMixedBits + nOffset;
    const BYTE* pFrom = pFromBits + nOffset;
    const BYTE* pTo = pToBits + nOffset;
    if (frame.GetBitsPixel() == 16)
      QzRow565ConstAlphaMix((WORD*)pMixed, (const WORD*)pFrom, (const WORD*)pTo, n, nAlpha);
    else
      QzRow32ConstAlphaMix((DWORD*)pMixed, (const DWORD*)pFrom, (const DWORD*)pTo, n, nAlpha);
  }
}

int CWceUiWndAnimate::FrameDisplacement(int nCurFrame, int nDistance) const {
  // A rectangle one pixel wide has no half to move; nothing is displaced.
  if (nDistance < 1) return 0;
  return CalcAnidisplacement(nCurFrame, GetFrameCount(), nDistance);
}

// A missing attribute is accepted and leaves *pnFrameLength unchanged. Text without a number gives
// 0 and fails like any length below 1.
BOOL CWceUiWndAnimate::ReadFrameLength(LPCWSTR pClassName, CWceUiXmlElem* pElem, int* pnFrameLength) {
  LPCWSTR pFrameLength = pElem->GetAttribute(u"frame-length");
  if (!pFrameLength) return TRUE;
  const int nFrameLength = _wtol(pFrameLength);
  if (nFrameLength < 1) {
    QzWriteLogW(3, u"%s::Init, the frame-length %s is not valid", pClassName, pFrameLength);
    return FALSE;
  }
  *pnFrameLength = nFrameLength;
  return TRUE;
}

// The result is the place in the table plus 1, so "left" gives 1 and "mid-ud" 8; the order must
// match the WCEUI_ANI_ values. CWceUiSliderAni numbers its directions differently (1 is up) and
// does not use this table.
int CWceUiWndAnimate::DirectionFromWord(LPCWSTR pWord) {
  static const LPCWSTR kWords[] = {u"left", u"right", u"up", u"down", u"lr-mid", u"mid-lr", u"ud-mid", u"mid-ud"};
  for (int i = 0; i < (int)(sizeof kWords / sizeof kWords[0]); ++i)
    if (_wcsicmp(pWord, kWords[i]) == 0) return i + 1;
  return 0;
}

// The mid directions cover half a side, rounded down: a width of 101 gives 50. An unknown
// direction gives 0, and PlayDirectional leaves it to the parts function to refuse it.
LONG CWceUiWndAnimate::DirectionDistance(int nDirection, const RECT& rc) {
  const LONG W = rc.right - rc.left, H = rc.bottom - rc.top;
  switch (nDirection) {
    case WCEUI_ANI_LEFT:
    case WCEUI_ANI_RIGHT:
      return W;
    case WCEUI_ANI_UP:
    case WCEUI_ANI_DOWN:
      return H;
    case WCEUI_ANI_LR_MID:
    case WCEUI_ANI_MID_LR:
      return W >> 1;
    case WCEUI_ANI_UD_MID:
    case WCEUI_ANI_MID_UD:
      return H >> 1;
    default:
      return 0;
  }
}

// nRefusedA and nRefusedB are directions the calling class does not accept. A refused word leaves
// *pnDirection unchanged, though the base settings are already stored by then; a bad frame-length
// fails after the direction has been stored.
BOOL CWceUiWndAnimate::InitDirectional(LPCWSTR pClassName, CWceUiXmlElem* pElem, int nRefusedA, int nRefusedB,
                                       int* pnDirection, int* pnFrameLength) {
  if (!CWceUiWndAnimate::Init(pElem)) {
    QzWriteLogW(3, u"In %s::Init, CWceUiWndAnimate::Init return FALSE", pClassName);
    return FALSE;
  }
  LPCWSTR pDirection = pElem->GetAttribute(u"direction");
  if (pDirection) {
    const int nDirection = DirectionFromWord(pDirection);
    if (nDirection == 0 || nDirection == nRefusedA || nDirection == nRefusedB) {
      QzWriteLogW(3, u"%s::Init, the direction %s is not valid", pClassName, pDirection);
      return FALSE;
    }
    *pnDirection = nDirection;
  }
  return ReadFrameLength(pClassName, pElem, pnFrameLength);
}

// Unlike InitDirectional, which fails, this falls back to right. Only the two refused values are
// caught; another unknown number passes through unchanged.
int CWceUiWndAnimate::AcceptDirection(LPCWSTR pClassName, int nDirection, int nRefusedA, int nRefusedB) {
  if (nDirection == nRefusedA || nDirection == nRefusedB) {
    QzWriteLogW(3, u"%s::SetDirection, direction is ivalid, use default right", pClassName);
    return WCEUI_ANI_RIGHT;
  }
  return nDirection;
}

// pfnParts gets the full distance h and this frame's displacement d and may fill at most four
// parts, the size of the array. For the last frame the parts go unused, but the call still tells
// whether the direction is valid. *lpPlayTime is written only on success.
BOOL CWceUiWndAnimate::PlayDirectional(LPCWSTR pClassName, FramePartsFn pfnParts, int nDirection, int nFrameLength,
                                       CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp,
                                       CWceUiGenericBitmap* pToBmp, int nCurFrame, LPDWORD lpPlayTime) {
  RECT rc;
  if (!BeginFrame(pClassName, pMixedBmp, pFromBmp, pToBmp, nCurFrame, lpPlayTime, rc)) return FALSE;
  // A direction the class does not draw fails every frame, the last one too.
  const LONG h = DirectionDistance(nDirection, rc);
  const LONG d = FrameDisplacement(nCurFrame, h);
  CFramePart parts[4];
  int nParts = 0;
  if (!pfnParts(nDirection, rc, h, d, pFromBmp, pToBmp, parts, &nParts)) {
    QzWriteLogW(3, u"%s::Play failed , direction %u is not valid", pClassName, (unsigned)nDirection);
    return FALSE;
  }
  if (IsLastFrame(nCurFrame))
    DrawLastFrame(pClassName, pMixedBmp, pToBmp, rc);
  else
    DrawFrameParts(pClassName, pMixedBmp, parts, nParts);
  *lpPlayTime = (DWORD)nFrameLength;
  return TRUE;
}

// Returns a new object that the caller has to delete, or NULL. The generator is seeded only once,
// because reseeding on each call would repeat the same choice within one tick of GetTickCount.
CWceUiWndAnimate* CWceUiWndAnimate::GetRandomAnimate() {
  static BOOL s_bSeeded = FALSE;
  if (!s_bSeeded) {
    srand(GetTickCount());
    s_bSeeded = TRUE;
  }
  QZList<LPCWSTR>& names = AnimateNames();
  if (!QZ_CHECK(names.GetCount() > 0)) return NULL;
  const int n = rand() % names.GetCount();
  LPCWSTR pClassName = names.GetAt(names.FindIndex(n));
  CWceUiObject* pObject = WceUiCreateObject(pClassName);
  if (!QZ_CHECK(NULL != pObject)) return NULL;
  // The static_cast below relies on this test.
  if (!QZ_CHECK(pObject->IsKindOf(WCEUI_CLASS_NAME(CWceUiWndAnimate)))) {
    delete pObject;
    return NULL;
  }
  CWceUiWndAnimate* pAnimate = static_cast<CWceUiWndAnimate*>(pObject);
  pAnimate->SetRandomDirection();
  return pAnimate;
}

// A header such as WceUiSliderAni.h defines a static registration object, so each source file that
// includes it runs this again for the same class. The text comparison keeps one entry per class;
// repeats would raise its odds in GetRandomAnimate.
CWceUiAnimateRegister::CWceUiAnimateRegister(LPCWSTR pAnimateClassName) {
  if (!QZ_CHECK(NULL != pAnimateClassName)) return;
  QZList<LPCWSTR>& names = AnimateNames();
  for (QZPOSITION pos = names.GetHeadPosition(); pos;)
    if (wcscmp(names.GetNext(pos), pAnimateClassName) == 0) return;
  names.AddTail(pAnimateClassName);
}

int WceUiGetAnimateNameCount() { return AnimateNames().GetCount(); }

// Indices count from 0 in the order of registration; an index without an entry gives NULL.
LPCWSTR WceUiGetAnimateName(int nIndex) {
  QZList<LPCWSTR>& names = AnimateNames();
  QZPOSITION pos = names.FindIndex(nIndex);
  return pos ? names.GetAt(pos) : NULL;
}
