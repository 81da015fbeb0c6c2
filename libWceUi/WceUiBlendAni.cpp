/*
 * Draws one frame of a cross-fade into the mixed bitmap per Play call and reports how long to show
 * it; Init reads the frame length used for that.
 */
#include "WceUiBlendAni.h"

#include "QZWriteLogFile.h"
#include "WceUiXml.h"

namespace {
const WCHAR kClassName[] = u"CWceUiBlendAni";
}  // namespace

CWceUiBlendAni::CWceUiBlendAni() : m_nFrameLength(WCEUI_ANIMATE_DEFAULT_FRAME_LENGTH) {}

CWceUiBlendAni::~CWceUiBlendAni() {}

void CWceUiBlendAni::SetFrameLength(int nFrameLength) {
  QZ_CHECK(nFrameLength > 0);
  m_nFrameLength = nFrameLength;
}

void CWceUiBlendAni::SetRandomDirection() {}

BOOL CWceUiBlendAni::Init(CWceUiXmlElem* pElem) {
  if (!QZ_CHECK(NULL != pElem)) return FALSE;
  // The base reads its settings first; when it fails, m_nFrameLength is left untouched.
  if (!CWceUiWndAnimate::Init(pElem)) {
    QzWriteLogA(3, "In CWceUiBlendAni::Init, CWceUiWndAnimate::Init return FALSE");
    return FALSE;
  }
  return ReadFrameLength(kClassName, pElem, &m_nFrameLength);
}

BOOL CWceUiBlendAni::Play(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp,
                          int nCurFrame, LPDWORD lpPlayTime) {
  RECT rc;
  if (!BeginFrame(kClassName, pMixedBmp, pFromBmp, pToBmp, nCurFrame, lpPlayTime, rc)) return FALSE;
  // The last frame shows the to picture itself, because the whole-number alpha step need not reach
  // 255: with 10 frames the step is 25, and even ten steps make only 250.
  if (IsLastFrame(nCurFrame)) {
    DrawLastFrame(kClassName, pMixedBmp, pToBmp, rc);
  } else {
    // The from picture, then the to picture over it with a constant alpha that
    // rises by 255 / N each frame (it wraps to 0 beyond 255 frames).
    DrawBlendFrame(kClassName, pMixedBmp, pFromBmp, pToBmp, rc, ((nCurFrame + 1) * (255 / GetFrameCount())) & 0xFF);
  }
  *lpPlayTime = (DWORD)m_nFrameLength;
  return TRUE;
}
