// The slide: the from picture and the to picture move together across the
// animation rectangle, the new picture pushing the old one out.
#pragma once
#include <windows.h>

#include "WceUiWndAnimate.h"

// Slide directions: the way both pictures move.
#define WCEUI_SLIDE_UP 1
#define WCEUI_SLIDE_DOWN 2
#define WCEUI_SLIDE_LEFT 3
#define WCEUI_SLIDE_RIGHT 4

class CWceUiSliderAni : public CWceUiWndAnimate {
  WCEUI_DYNCREATE_BEGIN(CWceUiSliderAni, CWceUiWndAnimate)

 public:
  CWceUiSliderAni();
  virtual ~CWceUiSliderAni();

  // Adds "direction" ("up", "down", "left", "right") and "frame-length".
  virtual BOOL Init(CWceUiXmlElem* pElem);
  virtual BOOL Play(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp,
                    int nCurFrame, LPDWORD lpPlayTime);
  virtual void SetRandomDirection();

  // Stored unchecked; a value other than 1..4 makes Play fail.
  void SetDirection(int nDirection) { m_nDirection = nDirection; }
  int GetDirection() const { return m_nDirection; }
  // A length below 1 is logged and stored all the same.
  void SetFrameLength(int nFrameLength);
  int GetFrameLength() const { return m_nFrameLength; }

 private:
  // The two blits of frame nCurFrame inside rc, the from part first; FALSE for
  // a direction the slide does not know.
  BOOL GetFrameParts(int nCurFrame, const RECT& rc, CWceUiGenericBitmap* pFrom, CWceUiGenericBitmap* pTo,
                     CFramePart* parts) const;

  int m_nDirection;
  int m_nFrameLength;
};
WCEUI_DYNCREATE_END(CWceUiSliderAni)
static CWceUiAnimateRegister s_WceUiAnimateRegister_CWceUiSliderAni(CWceUiSliderAni::s_szWceUiClassName);
