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
  const EFrameStep eStep = BeginFrame(kClassName, pMixedBmp, pFromBmp, pToBmp, nCurFrame, lpPlayTime, rc);
  if (eStep == FRAME_FAILED) return FALSE;
  if (eStep == FRAME_DRAW) {
    const LONG L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    // Both pictures move by d the same way: the from picture leaves at the
    // leading edge while the to picture enters at the trailing edge.
    CFramePart parts[2];
    switch (m_nDirection) {
      case WCEUI_SLIDE_UP: {
        const LONG d = FrameDisplacement(nCurFrame, B - T);
        parts[0] = {pFromBmp, {L, T + d, R, B}, L, T};
        parts[1] = {pToBmp, {L, T, R, T + d}, L, B - d};
        break;
      }
      case WCEUI_SLIDE_DOWN: {
        const LONG d = FrameDisplacement(nCurFrame, B - T);
        parts[0] = {pFromBmp, {L, T, R, B - d}, L, T + d};
        parts[1] = {pToBmp, {L, B - d, R, B}, L, T};
        break;
      }
      case WCEUI_SLIDE_LEFT: {
        const LONG d = FrameDisplacement(nCurFrame, R - L);
        parts[0] = {pFromBmp, {L + d, T, R, B}, L, T};
        parts[1] = {pToBmp, {L, T, L + d, B}, R - d, T};
        break;
      }
      case WCEUI_SLIDE_RIGHT: {
        const LONG d = FrameDisplacement(nCurFrame, R - L);
        parts[0] = {pFromBmp, {L, T, R - d, B}, L + d, T};
        parts[1] = {pToBmp, {R - d, T, R, B}, L, T};
        break;
      }
      default:
        QzWriteLogA(3, "CWceUiSliderAni::Play failed , direction %u is not valid", (unsigned)m_nDirection);
        return FALSE;
    }
    DrawFrameParts(kClassName, pMixedBmp, parts, 2);
  }
  *lpPlayTime = (DWORD)m_nFrameLength;
  return TRUE;
}
