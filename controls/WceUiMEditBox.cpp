/*
 * Paints the lines of broken text that the scroll position brings into view, then a three-piece
 * thumb along the right edge. SetProperties loads the images before handing the same element to
 * the base class. OnDrawText works through one painter: strips and text first, then EndText, then
 * the thumb on top.
 */
#include "WceUiMEditBox.h"
#include "WceUiGenericBitmap.h"
#include "WceUiXml.h"

CWceUiMEditBox::CWceUiMEditBox() {}

CWceUiMEditBox::~CWceUiMEditBox() {
  m_bmpBottom.Clean();
  m_bmpMiddle.Clean();
  m_bmpTop.Clean();
  m_bmpLineBg.Clean();
}

void CWceUiMEditBox::SetProperties(CWceUiXmlElem* pCreateElem) {
  SetVertical(TRUE);
  if (pCreateElem != NULL) {
    if (LPCWSTR p = pCreateElem->GetAttribute(u"line_bg_bmp")) m_bmpLineBg.SetBitmapFromRes(p);
    if (LPCWSTR p = pCreateElem->GetAttribute(u"top_bmp")) m_bmpTop.SetBitmapFromRes(p);
    if (LPCWSTR p = pCreateElem->GetAttribute(u"middle_bmp")) m_bmpMiddle.SetBitmapFromRes(p);
    if (LPCWSTR p = pCreateElem->GetAttribute(u"bottom_bmp")) m_bmpBottom.SetBitmapFromRes(p);
  }
  CWceUiEditBox::SetProperties(pCreateElem);
}

void CWceUiMEditBox::OnDrawText(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) {
  CTextPainter painter(this, pDrawBitmap, bLayerCoords);
  if (!painter.IsReady()) return;
  const RECT& rcText = painter.GetTextRect();
  const int nTop = rcText.top - GetScrollPos();
  // Only the lines that reach into the text rectangle; the clip cuts the rest.
  int nFirst = (rcText.top - nTop) / m_nLineHeight;
  if (nFirst < 0) nFirst = 0;
  CWceUiGenericBitmap* pLineBg = m_bmpLineBg.GetBitmap();
  for (int i = nFirst; i < m_nLineCount; ++i) {
    RECT rcLine = {rcText.left, nTop + i * m_nLineHeight, rcText.right, nTop + (i + 1) * m_nLineHeight};
    if (rcLine.top >= rcText.bottom) break;
    // The strip goes down before the text because SRCCOPY overwrites what is there; a
    // one-pixel-wide source column is stretched across the line.
    if (pLineBg != NULL)
      pLineBg->StretchToDc(painter.GetDC(), rcLine.left, rcLine.top, rcLine.right - rcLine.left, m_nLineHeight, 0, 0, 1,
                           m_nLineHeight, SRCCOPY);
    DrawTextW(painter.GetDC(), m_strText.c_str() + m_Lines[i].nStart, m_Lines[i].nLength, &rcLine, 0);
  }
  const RECT rcCut = rcText;
  painter.EndText();
  DrawScrollBar(painter, rcCut);
}

void CWceUiMEditBox::DrawScrollBar(CTextPainter& painter, const RECT& r) {
  const int S = GetThumbSize(), T = GetThumbPos();
  if (S <= 0) return;
  CWceUiGenericBitmap* pTop = m_bmpTop.GetBitmap();
  CWceUiGenericBitmap* pMiddle = m_bmpMiddle.GetBitmap();
  CWceUiGenericBitmap* pBottom = m_bmpBottom.GetBitmap();
  if (pTop == NULL || pMiddle == NULL || pBottom == NULL) return;
  // The end pieces take 4 pixels each and the middle the remaining S - 8: S = 30, T = 10 gives
  // rows 10-14, 14-36 and 36-40.
  painter.BlendCut(pTop, r.right - 5, r.top + T, 5, 4);
  painter.BlendCut(pMiddle, r.right - 5, r.top + T + 4, 5, S - 8);
  painter.BlendCut(pBottom, r.right - 5, r.top + T + S - 4, 5, 4);
}
