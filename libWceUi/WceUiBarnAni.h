// The barn door: neither picture moves; the boundary between the from picture
// and the to picture sweeps across the animation rectangle, from one edge, from
// both edges to the middle, or from the middle out to both edges.
#pragma once
#include <windows.h>

#include "WceUiWndAnimate.h"

class CWceUiBarnAni : public CWceUiWndAnimate {
  WCEUI_DYNCREATE_BEGIN(CWceUiBarnAni, CWceUiWndAnimate)

 public:
  CWceUiBarnAni();
  virtual ~CWceUiBarnAni();

  // Adds "direction" (a word of the class's directions) and "frame-length".
  virtual BOOL Init(CWceUiXmlElem* pElem);
  virtual BOOL Play(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp,
                    int nCurFrame, LPDWORD lpPlayTime);
  virtual void SetRandomDirection();

  // Stored unchecked; a value other than 1..8 makes Play fail.
  void SetDirection(int nDirection) { m_nDirection = nDirection; }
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
WCEUI_DYNCREATE_END(CWceUiBarnAni)
static CWceUiAnimateRegister s_WceUiAnimateRegister_CWceUiBarnAni(CWceUiBarnAni::s_szWceUiClassName);
