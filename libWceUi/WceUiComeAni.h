// Come: the to picture slides in over the still from picture, from one edge or
// (lr-mid, ud-mid) its two halves from both edges, meeting in the middle.
#pragma once
#include <windows.h>

#include "WceUiWndAnimate.h"

class CWceUiComeAni : public CWceUiWndAnimate {
  WCEUI_DYNCREATE_BEGIN(CWceUiComeAni, CWceUiWndAnimate)

 public:
  CWceUiComeAni();
  virtual ~CWceUiComeAni();

  // Adds "direction" (a word of the class's directions) and "frame-length".
  virtual BOOL Init(CWceUiXmlElem* pElem);
  virtual BOOL Play(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp,
                    int nCurFrame, LPDWORD lpPlayTime);
  virtual void SetRandomDirection();

  // WCEUI_ANI_MID_LR and WCEUI_ANI_MID_UD are not drawn by this class: logged, and right is stored instead.
  // Any other value is stored; one that Play does not draw makes it fail.
  void SetDirection(int nDirection);
  int GetDirection() const { return m_nDirection; }
  // A length below 1 is logged and stored all the same.
  void SetFrameLength(int nFrameLength);
  int GetFrameLength() const { return m_nFrameLength; }

 private:
  // The blits of a frame (see FramePartsFn).
  static BOOL GetFrameParts(int nDirection, const RECT& rc, LONG h, LONG d, CWceUiGenericBitmap* pFrom,
                            CWceUiGenericBitmap* pTo, CFramePart* parts, int* pnParts);

  int m_nFrameLength;
  int m_nDirection;
};
WCEUI_DYNCREATE_END(CWceUiComeAni)
static CWceUiAnimateRegister s_WceUiAnimateRegister_CWceUiComeAni(CWceUiComeAni::s_szWceUiClassName);
