/*
 * Works out, for one frame, which rectangles show the old picture and which the new one. Init
 * reads direction and frame length from the XML element; Play hands both to PlayDirectional of the
 * base class together with GetFrameParts, which supplies the list of rectangles. No progress is
 * kept in the object: the frame number comes in with each call.
 */
#include "WceUiBarnAni.h"

#include <stdlib.h>

#include "QZWriteLogFile.h"

namespace {

const WCHAR kClassName[] = u"CWceUiBarnAni";

}  // namespace

CWceUiBarnAni::CWceUiBarnAni() : m_nFrameLength(WCEUI_ANIMATE_DEFAULT_FRAME_LENGTH), m_nDirection(WCEUI_ANI_RIGHT) {}

CWceUiBarnAni::~CWceUiBarnAni() {}

void CWceUiBarnAni::SetFrameLength(int nFrameLength) {
  QZ_CHECK(nFrameLength > 0);
  m_nFrameLength = nFrameLength;
}

void CWceUiBarnAni::SetRandomDirection() {
  // rand() & 7 = k gives code k + 1 (all eight).
  SetDirection((rand() & 7) + 1);
}

BOOL CWceUiBarnAni::Init(CWceUiXmlElem* pElem) {
  if (!QZ_CHECK(NULL != pElem)) return FALSE;
  return InitDirectional(kClassName, pElem, 0, 0, &m_nDirection, &m_nFrameLength);
}

BOOL CWceUiBarnAni::Play(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp,
                         int nCurFrame, LPDWORD lpPlayTime) {
  return PlayDirectional(kClassName, &GetFrameParts, m_nDirection, m_nFrameLength, pMixedBmp, pFromBmp, pToBmp,
                         nCurFrame, lpPlayTime);
}

// d is how far the boundary has moved and h the distance from the left or top edge to the middle
// line. The parts tile rc without overlap as long as d stays within the full extent for the
// one-edge directions and within h for the middle ones. parts needs room for four entries.
BOOL CWceUiBarnAni::GetFrameParts(int nDirection, const RECT& rc, LONG h, LONG d, CWceUiGenericBitmap* pFrom,
                                  CWceUiGenericBitmap* pTo, CFramePart* parts, int* pnParts) {
  const LONG L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
  int nParts = 0;
  switch (nDirection) {
    // With rc 0..100 wide and d = 30, the old picture keeps 0..70 and the new one shows in
    // 70..100.
    case WCEUI_ANI_LEFT:
      parts[0] = PartInPlace(pFrom, L, T, R - d, B);
      parts[1] = PartInPlace(pTo, R - d, T, R, B);
      nParts = 2;
      break;
    case WCEUI_ANI_RIGHT:
      parts[0] = PartInPlace(pFrom, L + d, T, R, B);
      parts[1] = PartInPlace(pTo, L, T, L + d, B);
      nParts = 2;
      break;
    case WCEUI_ANI_UP:
      parts[0] = PartInPlace(pFrom, L, T, R, B - d);
      parts[1] = PartInPlace(pTo, L, B - d, R, B);
      nParts = 2;
      break;
    case WCEUI_ANI_DOWN:
      parts[0] = PartInPlace(pFrom, L, T + d, R, B);
      parts[1] = PartInPlace(pTo, L, T, R, T + d);
      nParts = 2;
      break;
    // With rc 0..100 wide, h = 50 and d = 20, the new picture fills 0..20 and 80..100, and the old
    // one keeps 20..50 and 50..80.
    case WCEUI_ANI_LR_MID:
      parts[0] = PartInPlace(pFrom, L + d, T, L + h, B);
      parts[1] = PartInPlace(pFrom, L + h, T, R - d, B);
      parts[2] = PartInPlace(pTo, L, T, L + d, B);
      parts[3] = PartInPlace(pTo, R - d, T, R, B);
      nParts = 4;
      break;
    // The same numbers here give the new picture 30..50 and 50..70, while the old one keeps 0..30
    // and 70..100.
    case WCEUI_ANI_MID_LR:
      parts[0] = PartInPlace(pFrom, L, T, L + h - d, B);
      parts[1] = PartInPlace(pFrom, L + h + d, T, R, B);
      parts[2] = PartInPlace(pTo, L + h - d, T, L + h, B);
      parts[3] = PartInPlace(pTo, L + h, T, L + h + d, B);
      nParts = 4;
      break;
    case WCEUI_ANI_UD_MID:
      parts[0] = PartInPlace(pFrom, L, T + d, R, T + h);
      parts[1] = PartInPlace(pFrom, L, T + h, R, B - d);
      parts[2] = PartInPlace(pTo, L, T, R, T + d);
      parts[3] = PartInPlace(pTo, L, B - d, R, B);
      nParts = 4;
      break;
    case WCEUI_ANI_MID_UD:
      parts[0] = PartInPlace(pFrom, L, T, R, T + h - d);
      parts[1] = PartInPlace(pFrom, L, T + h + d, R, B);
      parts[2] = PartInPlace(pTo, L, T + h - d, R, T + h);
      parts[3] = PartInPlace(pTo, L, T + h, R, T + h + d);
      nParts = 4;
      break;
    default:
      // An unknown direction leaves *pnParts untouched.
      return FALSE;
  }
  *pnParts = nParts;
  return TRUE;
}
