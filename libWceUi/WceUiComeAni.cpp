/*
 * Works out which strips of the two pictures make up one frame of a slide-in. Play hands the
 * stored direction and frame length, with GetFrameParts as a callback, to the base's
 * PlayDirectional. Init and SetDirection refuse the same two directions.
 */
#include "WceUiComeAni.h"

#include <stdlib.h>

#include "QZWriteLogFile.h"

namespace {

const WCHAR kClassName[] = u"CWceUiComeAni";
// The two directions this class does not draw.
const int kRefusedA = WCEUI_ANI_MID_LR;
const int kRefusedB = WCEUI_ANI_MID_UD;

}  // namespace

CWceUiComeAni::CWceUiComeAni() : m_nFrameLength(WCEUI_ANIMATE_DEFAULT_FRAME_LENGTH), m_nDirection(WCEUI_ANI_RIGHT) {}

CWceUiComeAni::~CWceUiComeAni() {}

void CWceUiComeAni::SetDirection(int nDirection) {
  m_nDirection = AcceptDirection(kClassName, nDirection, kRefusedA, kRefusedB);
}

void CWceUiComeAni::SetFrameLength(int nFrameLength) {
  QZ_CHECK(nFrameLength > 0);
  m_nFrameLength = nFrameLength;
}

void CWceUiComeAni::SetRandomDirection() {
  // rand() modulo 6 gives left, right, up, down, lr-mid or ud-mid.
  static const int kCodes[6] = {WCEUI_ANI_LEFT, WCEUI_ANI_RIGHT,  WCEUI_ANI_UP,
                                WCEUI_ANI_DOWN, WCEUI_ANI_LR_MID, WCEUI_ANI_UD_MID};
  // None of the six codes is a refused one, so SetDirection stores the pick unchanged.
  SetDirection(kCodes[rand() % 6]);
}

BOOL CWceUiComeAni::Init(CWceUiXmlElem* pElem) {
  if (!QZ_CHECK(NULL != pElem)) return FALSE;
  return InitDirectional(kClassName, pElem, kRefusedA, kRefusedB, &m_nDirection, &m_nFrameLength);
}

BOOL CWceUiComeAni::Play(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp,
                         int nCurFrame, LPDWORD lpPlayTime) {
  return PlayDirectional(kClassName, &GetFrameParts, m_nDirection, m_nFrameLength, pMixedBmp, pFromBmp, pToBmp,
                         nCurFrame, lpPlayTime);
}

// Here d is how far the to picture has come in and h the distance to the middle. A to part gives
// its source rectangle, then the x and y where it lands. The array parts must have room for four
// entries.
BOOL CWceUiComeAni::GetFrameParts(int nDirection, const RECT& rc, LONG h, LONG d, CWceUiGenericBitmap* pFrom,
                                  CWceUiGenericBitmap* pTo, CFramePart* parts, int* pnParts) {
  const LONG L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
  int nParts = 0;
  switch (nDirection) {
    // With rc 0,0,100,50 and d 30, the from picture keeps columns 0 to 70, and columns 0 to 30 of
    // the to picture land at x 70.
    case WCEUI_ANI_LEFT:
      parts[0] = PartInPlace(pFrom, L, T, R - d, B);
      parts[1] = {pTo, {L, T, L + d, B}, R - d, T};
      nParts = 2;
      break;
    case WCEUI_ANI_RIGHT:
      parts[0] = PartInPlace(pFrom, L + d, T, R, B);
      parts[1] = {pTo, {R - d, T, R, B}, L, T};
      nParts = 2;
      break;
    case WCEUI_ANI_UP:
      parts[0] = PartInPlace(pFrom, L, T, R, B - d);
      parts[1] = {pTo, {L, T, R, T + d}, L, B - d};
      nParts = 2;
      break;
    case WCEUI_ANI_DOWN:
      parts[0] = PartInPlace(pFrom, L, T + d, R, B);
      parts[1] = {pTo, {L, B - d, R, B}, L, T};
      nParts = 2;
      break;
    // With width 100, h 50 and d 20, the from picture keeps 20 to 50 and 50 to 80; to columns 30
    // to 50 land at x 0, and 50 to 70 at x 80. At d = h the halves meet.
    case WCEUI_ANI_LR_MID:
      parts[0] = PartInPlace(pFrom, L + d, T, L + h, B);
      parts[1] = PartInPlace(pFrom, L + h, T, R - d, B);
      parts[2] = {pTo, {L + h - d, T, L + h, B}, L, T};
      parts[3] = {pTo, {L + h, T, L + h + d, B}, R - d, T};
      nParts = 4;
      break;
    case WCEUI_ANI_UD_MID:
      parts[0] = PartInPlace(pFrom, L, T + d, R, T + h);
      parts[1] = PartInPlace(pFrom, L, T + h, R, B - d);
      parts[2] = {pTo, {L, T + h - d, R, T + h}, L, T};
      parts[3] = {pTo, {L, T + h, R, T + h + d}, L, B - d};
      nParts = 4;
      break;
    // An unknown direction fails with parts and *pnParts unwritten.
    default:
      return FALSE;
  }
  *pnParts = nParts;
  return TRUE;
}
