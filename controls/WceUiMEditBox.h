// CWceUiMEditBox: the multi-line edit box. It scrolls vertically, breaks its
// text into lines that fit the width, can lay a background strip under every
// line and draws a thin vertical scroll thumb, all inside the text rectangle
// of its style (the thumb is cut to it).
#pragma once
#include <windows.h>
#include "WceUiEditBox.h"
#include "WceUiLoadBitmap.h"

class CWceUiMEditBox : public CWceUiEditBox {
  WCEUI_DYNCREATE_BEGIN(CWceUiMEditBox, CWceUiEditBox)

 public:
  CWceUiMEditBox();
  virtual ~CWceUiMEditBox();

  // Vertical; "line_bg_bmp", "top_bmp", "middle_bmp", "bottom_bmp" (bitmap ids).
  virtual void SetProperties(CWceUiXmlElem* pCreateElem) override;
  virtual void OnDrawText(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) override;

  // The thumb, only when all three of its pieces are there.
  void DrawScrollBar(CTextPainter& painter, const RECT& rcText);

 private:
  CWceUiLoadBitmap m_bmpLineBg;
  CWceUiLoadBitmap m_bmpTop;
  CWceUiLoadBitmap m_bmpMiddle;
  CWceUiLoadBitmap m_bmpBottom;
};
WCEUI_DYNCREATE_END(CWceUiMEditBox)
