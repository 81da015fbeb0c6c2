/*
 * Draws a transition in which the new picture pushes the old one out of the animation rectangle in
 * one of four directions. Init reads the base settings, then the direction and the time per frame,
 * from an XML element. For each frame Play lets the base class check the arguments and compute the
 * rectangle, GetFrameParts turns the frame number into two blits, and the base class draws them. A
 * frame depends only on its number and the settings, so no frame relies on an earlier one.
 */
#include "WceUiSliderAni.h"

#include <stdlib.h>

#include "QZWriteLogFile.h"
#include "WceUiXml.h"

namespace {

const WCHAR kClassName[] = u"CWceUiSliderAni";

const struct {
  LPCWSTR pWord;
  int nDirection;
} kDirections[] = {
    {u"up", WCEUI_SLIDE_UP},
    {u"down", WCEUI_SLIDE_DOWN},
    {u"left", WCEUI_SLIDE_LEFT},
    {u"right", WCEUI_SLIDE_RIGHT},
};

}  // namespace

CWceUiSliderAni::CWceUiSliderAni()
    : m_nDirection(WCEUI_SLIDE_RIGHT), m_nFrameLength(WCEUI_ANIMATE_DEFAULT_FRAME_LENGTH) {}

CWceUiSliderAni::~CWceUiSliderAni() {}

void CWceUiSliderAni::SetFrameLength(int nFrameLength) {
  QZ_CHECK(nFrameLength > 0);
  m_nFrameLength = nFrameLength;
}

void CWceUiSliderAni::SetRandomDirection() {
  // 0 up, 1 down, 2 left, 3 right.
  SetDirection((rand() & 3) + 1);
}

BOOL CWceUiSliderAni::Init(CWceUiXmlElem* pElem) {
  if (!QZ_CHECK(NULL != pElem)) return FALSE;
  if (!CWceUiWndAnimate::Init(pElem)) {
    QzWriteLogA(3, "In CWceUiSliderAni::Init, CWceUiWndAnimate::Init return FALSE");
    return FALSE;
  }
  LPCWSTR pDirection = pElem->GetAttribute(u"direction");
  if (pDirection) {
    // Valid directions start at 1, so 0 is free to mean that no word matched. Case is ignored:
    // "UP" gives 1, while "top" stays 0 and makes Init fail. A missing attribute keeps the
    // direction already set.
    int nDirection = 0;
    for (const auto& entry : kDirections)
      if (_wcsicmp(pDirection, entry.pWord) == 0) nDirection = entry.nDirection;
    if (nDirection == 0) {
      QzWriteLogW(3, u"CWceUiSliderAni::Init, the direction %s is not valid", pDirection);
      return FALSE;
    }
    m_nDirection = nDirection;
  }
  return ReadFrameLength(kClassName, pElem, &m_nFrameLength);
}

BOOL CWceUiSliderAni::Play(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp,
                           int nCurFrame, LPDWORD lpPlayTime) {
  RECT rc;
  if (!BeginFrame(kClassName, pMixedBmp, pFromBmp, pToBmp, nCurFrame, lpPlayTime, rc)) return FALSE;
  // A direction the slide does not know fails every frame, the last one too.
  CFramePart parts[2];
  if (!GetFrameParts(nCurFrame, rc, pFromBmp, pToBmp, parts)) {
    QzWriteLogA(3, "CWceUiSliderAni::Play failed , direction %u is not valid", (unsigned)m_nDirection);
    return FALSE;
  }
  if (IsLastFrame(nCurFrame))
    DrawLastFrame(kClassName, pMixedBmp, pToBmp, rc);
  else
    DrawFrameParts(kClassName, pMixedBmp, parts, 2);
  *lpPlayTime = (DWORD)m_nFrameLength;
  return TRUE;
}

BOOL CWceUiSliderAni::GetFrameParts(int nCurFrame, const RECT& rc, CWceUiGenericBitmap* pFrom, CWceUiGenericBitmap* pTo,
                                    CFramePart* parts) const {
  const LONG L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
  // Both pictures move by d the same way: the from picture leaves at the
  // leading edge while the to picture enters at the trailing edge.
  switch (m_nDirection) {
    case WCEUI_SLIDE_UP: {
      // Example for rc 0,0,100,80 and d = 20: rows 20..79 of the from picture land on 0..59, and
      // rows 0..19 of the to picture on 60..79. In all four cases the destinations fill rc without
      // gap or overlap; with d = 0 the second part is empty and is skipped when drawn.
      const LONG d = FrameDisplacement(nCurFrame, B - T);
      parts[0] = {pFrom, {L, T + d, R, B}, L, T};
      parts[1] = {pTo, {L, T, R, T + d}, L, B - d};
      return TRUE;
    }
    case WCEUI_SLIDE_DOWN: {
      const LONG d = FrameDisplacement(nCurFrame, B - T);
      parts[0] = {pFrom, {L, T, R, B - d}, L, T + d};
      parts[1] = {pTo, {L, B - d, R, B}, L, T};
      return TRUE;
    }
    case WCEUI_SLIDE_LEFT: {
      const LONG d = FrameDisplacement(nCurFrame, R - L);
      parts[0] = {pFrom, {L + d, T, R, B}, L, T};
      parts[1] = {pTo, {L, T, L + d, B}, R - d, T};
      return TRUE;
    }
    case WCEUI_SLIDE_RIGHT: {
      const LONG d = FrameDisplacement(nCurFrame, R - L);
      parts[0] = {pFrom, {L, T, R - d, B}, L + d, T};
      parts[1] = {pTo, {R - d, T, R, B}, L, T};
      return TRUE;
    }
    default:
      return FALSE;
  }
}
