// CWceUiSEditBox: the single-line edit box. It scrolls horizontally and draws
// its whole text at once, with a thin horizontal scroll thumb along the bottom,
// inside the text rectangle of its style (the thumb is cut to it).
#pragma once
#include <windows.h>
#include "WceUiEditBox.h"
#include "WceUiLoadBitmap.h"

class CWceUiSEditBox : public CWceUiEditBox {
  WCEUI_DYNCREATE_BEGIN(CWceUiSEditBox, CWceUiEditBox)

 public:
  CWceUiSEditBox();
  virtual ~CWceUiSEditBox();

  // "left-bmp", "center-bmp", "right-bmp" (bitmap ids); stays horizontal.
  virtual void SetProperties(CWceUiXmlElem* pCreateElem) override;
  virtual void OnDrawText(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) override;

  // Each piece of the thumb whose image is there.
  void DrawScrollBar(CTextPainter& painter, const RECT& rcText);

 private:
  CWceUiLoadBitmap m_bmpLeft;
  CWceUiLoadBitmap m_bmpCenter;
  CWceUiLoadBitmap m_bmpRight;
};
WCEUI_DYNCREATE_END(CWceUiSEditBox)
