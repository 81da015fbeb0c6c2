// The blend: a cross-fade from the from picture to the to picture, the new
// picture laid over the old one with a rising constant alpha.
#pragma once
#include <windows.h>

#include "WceUiWndAnimate.h"

class CWceUiBlendAni : public CWceUiWndAnimate {
  WCEUI_DYNCREATE_BEGIN(CWceUiBlendAni, CWceUiWndAnimate)

 public:
  CWceUiBlendAni();
  virtual ~CWceUiBlendAni();

  // Adds "frame-length".
  virtual BOOL Init(CWceUiXmlElem* pElem);
  virtual BOOL Play(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp,
                    int nCurFrame, LPDWORD lpPlayTime);
  // The blend has no direction.
  virtual void SetRandomDirection();

  // A length below 1 is logged and stored all the same.
  void SetFrameLength(int nFrameLength);
  int GetFrameLength() const { return m_nFrameLength; }

 private:
  int m_nFrameLength;
};
WCEUI_DYNCREATE_END(CWceUiBlendAni)
static CWceUiAnimateRegister s_WceUiAnimateRegister_CWceUiBlendAni(CWceUiBlendAni::s_szWceUiClassName);
