/*
 * Plays a transition in which the outgoing picture moves away and the incoming one is revealed
 * where it stands. PlayDirectional and InitDirectional do the shared work; this class supplies its
 * stored direction and frame length, and GetFrameParts, which turns a direction and an offset into
 * a short list of blits. SetDirection and Init pass on the same refused pair.
 */
#include "WceUiGoAni.h"

#include <stdlib.h>

#include "QZWriteLogFile.h"

namespace {

const WCHAR kClassName[] = u"CWceUiGoAni";
// The two directions this class does not draw.
const int kRefusedA = WCEUI_ANI_LR_MID;
const int kRefusedB = WCEUI_ANI_UD_MID;

}  // namespace

CWceUiGoAni::CWceUiGoAni() : m_nFrameLength(WCEUI_ANIMATE_DEFAULT_FRAME_LENGTH), m_nDirection(WCEUI_ANI_RIGHT) {}

CWceUiGoAni::~CWceUiGoAni() {}

void CWceUiGoAni::SetDirection(int nDirection) {
  m_nDirection = AcceptDirection(kClassName, nDirection, kRefusedA, kRefusedB);
}

void CWceUiGoAni::SetFrameLength(int nFrameLength) {
  QZ_CHECK(nFrameLength > 0);
  m_nFrameLength = nFrameLength;
}

void CWceUiGoAni::SetRandomDirection() {
  // rand() modulo 6 gives left, right, up, down, mid-lr or mid-ud.
  static const int kCodes[6] = {WCEUI_ANI_LEFT, WCEUI_ANI_RIGHT,  WCEUI_ANI_UP,
                                WCEUI_ANI_DOWN, WCEUI_ANI_MID_LR, WCEUI_ANI_MID_UD};
  // The table holds the six codes GetFrameParts has a case for, so a random pick is one it can
  // draw.
  SetDirection(kCodes[rand() % 6]);
}

BOOL CWceUiGoAni::Init(CWceUiXmlElem* pElem) {
  if (!QZ_CHECK(NULL != pElem)) return FALSE;
  return InitDirectional(kClassName, pElem, kRefusedA, kRefusedB, &m_nDirection, &m_nFrameLength);
}

BOOL CWceUiGoAni::Play(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp,
                       int nCurFrame, LPDWORD lpPlayTime) {
  return PlayDirectional(kClassName, &GetFrameParts, m_nDirection, m_nFrameLength, pMixedBmp, pFromBmp, pToBmp,
                         nCurFrame, lpPlayTime);
}

// d is how far the from picture has moved, h the distance of the middle line from the left or top
// edge. A part names a bitmap, a source rectangle and the target of its top left corner. *pnParts
// is written only on success.
BOOL CWceUiGoAni::GetFrameParts(int nDirection, const RECT& rc, LONG h, LONG d, CWceUiGenericBitmap* pFrom,
                                CWceUiGenericBitmap* pTo, CFramePart* parts, int* pnParts) {
  const LONG L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
  int nParts = 0;
  switch (nDirection) {
    case WCEUI_ANI_LEFT:
      // With L = 0, R = 100 and d = 30, from columns 30 to 99 land at 0 to 69 and to columns 70 to
      // 99 fill the rest.
      parts[0] = {pFrom, {L + d, T, R, B}, L, T};
      parts[1] = PartInPlace(pTo, R - d, T, R, B);
      nParts = 2;
      break;
    case WCEUI_ANI_RIGHT:
      parts[0] = {pFrom, {L, T, R - d, B}, L + d, T};
      parts[1] = PartInPlace(pTo, L, T, L + d, B);
      nParts = 2;
      break;
    case WCEUI_ANI_UP:
      parts[0] = {pFrom, {L, T + d, R, B}, L, T};
      parts[1] = PartInPlace(pTo, L, B - d, R, B);
      nParts = 2;
      break;
    case WCEUI_ANI_DOWN:
      parts[0] = {pFrom, {L, T, R, B - d}, L, T + d};
      parts[1] = PartInPlace(pTo, L, T, R, T + d);
      nParts = 2;
      break;
    case WCEUI_ANI_MID_LR:
      // With L = 0, R = 100, h = 50 and d = 20, the from halves land at 0 to 29 and 70 to 99, and
      // the two to parts fill 30 to 69 from the middle outwards.
      parts[0] = {pFrom, {L + d, T, L + h, B}, L, T};
      parts[1] = {pFrom, {L + h, T, R - d, B}, L + h + d, T};
      parts[2] = PartInPlace(pTo, L + h - d, T, L + h, B);
      parts[3] = PartInPlace(pTo, L + h, T, L + h + d, B);
      nParts = 4;
      break;
    case WCEUI_ANI_MID_UD:
      parts[0] = {pFrom, {L, T + d, R, T + h}, L, T};
      parts[1] = {pFrom, {L, T + h, R, B - d}, L, T + h + d};
      parts[2] = PartInPlace(pTo, L, T + h - d, R, T + h);
      parts[3] = PartInPlace(pTo, L, T + h, R, T + h + d);
      nParts = 4;
      break;
    default:
      return FALSE;
  }
  *pnParts = nParts;
  return TRUE;
}
