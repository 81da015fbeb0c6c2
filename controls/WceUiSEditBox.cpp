/*
 * Draws the whole string in one call, moved left by the scroll position, then lays a three-piece
 * thumb over the bottom five pixel rows. The painter made in OnDrawText serves both steps, with
 * EndText between them.
 */
#include "WceUiSEditBox.h"
#include "WceUiGenericBitmap.h"
#include "WceUiXml.h"

CWceUiSEditBox::CWceUiSEditBox() {}

CWceUiSEditBox::~CWceUiSEditBox() {
  m_bmpRight.Clean();
  m_bmpCenter.Clean();
  m_bmpLeft.Clean();
}

void CWceUiSEditBox::SetProperties(CWceUiXmlElem* pCreateElem) {
  if (pCreateElem != NULL) {
    if (LPCWSTR p = pCreateElem->GetAttribute(u"left-bmp")) m_bmpLeft.SetBitmapFromRes(p);
    if (LPCWSTR p = pCreateElem->GetAttribute(u"center-bmp")) m_bmpCenter.SetBitmapFromRes(p);
    if (LPCWSTR p = pCreateElem->GetAttribute(u"right-bmp")) m_bmpRight.SetBitmapFromRes(p);
  }
  CWceUiEditBox::SetProperties(pCreateElem);
}

void CWceUiSEditBox::OnDrawText(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) {
  CTextPainter painter(this, pDrawBitmap, bLayerCoords);
  if (!painter.IsReady()) return;
  const RECT& rcText = painter.GetTextRect();
  RECT rcShifted = rcText;
  OffsetRect(&rcShifted, -GetScrollPos(), 0);
  DrawTextW(painter.GetDC(), m_strText.c_str(), (int)m_strText.size(), &rcShifted, 0);
  // rcText refers to the painter's own rectangle, so a copy is taken before EndText and the thumb
  // is placed from that.
  const RECT rcCut = rcText;
  painter.EndText();
  DrawScrollBar(painter, rcCut);
}

void CWceUiSEditBox::DrawScrollBar(CTextPainter& painter, const RECT& r) {
  const int S = GetThumbSize(), T = GetThumbPos();
  if (S <= 0) return;
  // T is the offset from the left edge: S = 20, T = 6 puts the pieces at columns 6-10, 10-22 and
  // 22-26.
  painter.BlendCut(m_bmpLeft.GetBitmap(), r.left + T, r.bottom - 5, 4, 5);
  painter.BlendCut(m_bmpCenter.GetBitmap(), r.left + T + 4, r.bottom - 5, S - 8, 5);
  painter.BlendCut(m_bmpRight.GetBitmap(), r.left + T + S - 4, r.bottom - 5, 4, 5);
}
