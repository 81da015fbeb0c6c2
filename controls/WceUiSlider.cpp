/*
 * Converts between pen coordinates, thumb offsets and positions, and draws the slider from the
 * result. Pen input goes through TrackTo, which turns x into an offset and that into a position,
 * then invalidates and posts to the window; drawing takes the way back with PosToOffset. Only the
 * position is stored, so the thumb shows the offset of a whole position and not the exact pen
 * point. SetProperties must run before OnInitLayer, which needs the images and the thumb width.
 */
#include "WceUiSlider.h"
#include "QZDrawStamp.h"
#include "WceUiGenericBitmap.h"
#include "WceUiRealWnd.h"
#include "WceUiXml.h"

CWceUiSlider::CWceUiSlider()
    : m_bReadOnly(FALSE), m_nThumbWidth(0), m_nMin(0), m_nMax(100), m_nPos(0), m_bDragging(FALSE) {}

CWceUiSlider::~CWceUiSlider() {
  m_bmpThumb.Clean();
  m_bmpSelTrack.Clean();
  m_bmpTrack.Clean();
}

void CWceUiSlider::SetProperties(CWceUiXmlElem* pCreateElem) {
  if (pCreateElem != NULL) {
    if (LPCWSTR p = pCreateElem->GetAttribute(u"bg_bmp")) m_bmpTrack.SetBitmapFromRes(p);
    if (LPCWSTR p = pCreateElem->GetAttribute(u"bg_sel_bmp")) m_bmpSelTrack.SetBitmapFromRes(p);
    if (LPCWSTR p = pCreateElem->GetAttribute(u"thumb_bmp")) m_bmpThumb.SetBitmapFromRes(p);
    if (CWceUiGenericBitmap* pThumb = m_bmpThumb.GetBitmap()) m_nThumbWidth = pThumb->GetWidth();
    if (LPCWSTR p = pCreateElem->GetAttribute(u"readonly")) m_bReadOnly = wcscmp(p, u"true") == 0;
  }
  CWceUiLayer::SetProperties(pCreateElem);
}

void CWceUiSlider::OnInitLayer() {
  CWceUiGenericBitmap* pTrack = m_bmpTrack.GetBitmap();
  CWceUiGenericBitmap* pThumb = m_bmpThumb.GetBitmap();
  if (pTrack != NULL && pThumb != NULL) {
    RECT rc;
    GetWindowRect(&rc);
    // Makes the track length equal to the track image's width, so an offset is also a column of
    // that image: a track of 200 and a thumb of 20 give a layer of 220.
    rc.right = rc.left + pTrack->GetWidth() + m_nThumbWidth;
    MoveLayer(&rc, TRUE);
  }
  CWceUiLayer::OnInitLayer();
}

void CWceUiSlider::SetRange(int nMin, int nMax, BOOL bRedraw) {
  if (nMin > nMax) return;
  WceUiDrawStateChanged();  // the thumb moves also when the redraw is left to the caller
  m_nMin = nMin;
  m_nMax = nMax;
  if (bRedraw) InvalidateRect(NULL);
}

void CWceUiSlider::GetRange(int* pMin, int* pMax) const {
  if (pMin) *pMin = m_nMin;
  if (pMax) *pMax = m_nMax;
}

void CWceUiSlider::SetPos(int nPos) {
  if (nPos < m_nMin || nPos > m_nMax || nPos == m_nPos) return;
  m_nPos = nPos;
  InvalidateRect(NULL);
}

int CWceUiSlider::TrackLength() const {
  RECT rc;
  GetWindowRect(&rc);
  return (rc.right - rc.left) - m_nThumbWidth;
}

int CWceUiSlider::PointToOffset(int x) const {
  RECT rc;
  GetWindowRect(&rc);
  // Half the thumb is taken off so that its middle comes under the pen: with the left edge at 100
  // and a thumb of 20, x = 160 gives offset 50.
  int nOffset = x - m_nThumbWidth / 2 - rc.left;
  if (nOffset < 0) nOffset = 0;
  int nLength = (rc.right - rc.left) - m_nThumbWidth;
  if (nOffset > nLength) nOffset = nLength;
  return nOffset;
}

int CWceUiSlider::OffsetToPos(int nOffset) const {
  int nLength = TrackLength();
  // A layer no wider than its thumb has no track: every point means the minimum.
  if (nLength <= 0) return m_nMin;
  // The division truncates: over a length of 200 and a range of 0 to 100, offsets 50 and 51 both
  // give 25, which PosToOffset draws at 50.
  return (int)(m_nMin + ((long long)m_nMax - m_nMin) * nOffset / nLength);
}

int CWceUiSlider::PosToOffset(int nPos) const {
  int nLength = TrackLength();
  if (m_nMin == m_nMax || nLength <= 0) return 0;
  return (int)((long long)nLength * ((long long)nPos - m_nMin) / ((long long)m_nMax - m_nMin));
}

void CWceUiSlider::TrackTo(int x, int nNotify) {
  int nNew = OffsetToPos(PointToOffset(x));
  // An unchanged position posts nothing, whatever the step, so a release where the last move ended
  // sends no WCEUI_SLIDER_RELEASE and a receiver cannot wait for one.
  if (nNew == m_nPos) return;
  m_nPos = nNew;
  InvalidateRect(NULL);
  if (CWceUiRealWnd* pWnd = GetWindow())
    pWnd->PostMessage(WCEUI_WM_SLIDER_CHANGE, (WPARAM)this, (LPARAM)nNotify);
}

void CWceUiSlider::OnLButtonDown(UINT nFlags, POINT pt) {
  if (!m_bReadOnly) {
    m_bDragging = TRUE;
    SetCapture();
    TrackTo(pt.x, WCEUI_SLIDER_PRESS);
  }
  CWceUiLayer::OnLButtonDown(nFlags, pt);
}

void CWceUiSlider::OnMouseMove(UINT nFlags, POINT pt) {
  if (!m_bReadOnly && m_bDragging) TrackTo(pt.x, WCEUI_SLIDER_MOVE);
  CWceUiLayer::OnMouseMove(nFlags, pt);
}

void CWceUiSlider::OnLButtonUp(UINT nFlags, POINT pt) {
  // A drag ends on the release even when the slider became read-only during
  // it: the capture must go back, or the window would be deaf elsewhere. Only
  // a slider that still takes input moves to the release point.
  if (m_bDragging) {
    // Cleared before the capture is released, so that a nested OnCaptureChanged would find no drag
    // to end.
    m_bDragging = FALSE;
    ReleaseCapture();
    if (!m_bReadOnly) TrackTo(pt.x, WCEUI_SLIDER_RELEASE);
  }
  CWceUiLayer::OnLButtonUp(nFlags, pt);
}

void CWceUiSlider::OnCaptureChanged() {
  // The pen's last position is unknown here: the drag ends where it stood,
  // read-only or not.
  if (m_bDragging) {
    m_bDragging = FALSE;
    ReleaseCapture();
  }
  CWceUiLayer::OnCaptureChanged();
}

void CWceUiSlider::OnDrawText(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) {
  if (pDrawBitmap == NULL) return;
  RECT rc;
  GetClientRect(&rc);
  if (!bLayerCoords) ClientToWindow(&rc);
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 0, 1};
  const int xTrack = rc.left + m_nThumbWidth / 2;

  // The filled track is drawn whole and first; the plain track then goes over it from the thumb
  // offset on. At offset 50 of 200 its columns 50 to 199 are drawn, at 200 none.
  if (CWceUiGenericBitmap* pSel = m_bmpSelTrack.GetBitmap())
    pDrawBitmap->AlphaBlend(xTrack, rc.top, pSel->GetWidth(), pSel->GetHeight(), pSel, 0, 0, blend);

  int nOffset = PosToOffset(m_nPos);
  if (CWceUiGenericBitmap* pTrack = m_bmpTrack.GetBitmap()) {
    int cx = pTrack->GetWidth() - nOffset;
    if (cx > 0) pDrawBitmap->AlphaBlend(xTrack + nOffset, rc.top, cx, pTrack->GetHeight(), pTrack, nOffset, 0, blend);
  }

  if (CWceUiGenericBitmap* pThumb = m_bmpThumb.GetBitmap()) {
    // An image wider than the stored thumb width is centred on the thumb's place. The same holds
    // vertically: a height of 30 in a layer of 20 starts 5 pixels above it.
    int x = rc.left + nOffset - (pThumb->GetWidth() - m_nThumbWidth) / 2;
    int y = rc.top - (pThumb->GetHeight() - (rc.bottom - rc.top)) / 2;
    pDrawBitmap->AlphaBlend(x, y, pThumb->GetWidth(), pThumb->GetHeight(), pThumb, 0, 0, blend);
  }
}
