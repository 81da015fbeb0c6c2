// Go: the from picture slides out and uncovers the still to picture, toward one
// edge or (mid-lr, mid-ud) split in the middle with its halves moving out to
// both edges.
#pragma once
#include <windows.h>

#include "WceUiWndAnimate.h"

class CWceUiGoAni : public CWceUiWndAnimate {
  WCEUI_DYNCREATE_BEGIN(CWceUiGoAni, CWceUiWndAnimate)

 public:
  CWceUiGoAni();
  virtual ~CWceUiGoAni();

  // Adds "direction" (a word of the class's directions) and "frame-length".
  virtual BOOL Init(CWceUiXmlElem* pElem);
  virtual BOOL Play(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp,
                    int nCurFrame, LPDWORD lpPlayTime);
  virtual void SetRandomDirection();

  // WCEUI_ANI_LR_MID and WCEUI_ANI_UD_MID are not drawn by this class: logged, and right is stored instead.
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
WCEUI_DYNCREATE_END(CWceUiGoAni)
static CWceUiAnimateRegister s_WceUiAnimateRegister_CWceUiGoAni(CWceUiGoAni::s_szWceUiClassName);
