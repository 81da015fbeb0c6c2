/*
 * Turns pen presses, moves and releases into a scroll position and runs the timer animation that
 * carries it on. Drag steps, animation frames and SetScrollPos all reach the position through
 * ScrollBy, which holds it within the overscroll limits and updates the thumb. A release starts a
 * fling or a return into the range; when an animation ends, ScrollIntoRange either starts another
 * one back or reports the rest with OnScrollStop. m_nAniFrame tells whether an animation runs,
 * kNoFrame meaning none.
 */
#include "WceUiScrollLayer.h"
#include "QZDrawStamp.h"
#include <climits>
#include "QZGlobal.h"
#include "WceUiRealWnd.h"

namespace {

int ClampToInt(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

int Axis(POINT pt, BOOL bVertical) { return bVertical ? pt.y : pt.x; }

}  // namespace

CWceUiScrollLayer::CWceUiScrollLayer()
    : m_nMin(0),
      m_nMax(0),
      m_nPos(0),
      m_nExtraScroll(0),
      m_nThumbSize(0),
      m_nThumbPos(0),
      m_ptLast{0, 0},
      m_nFlingDir(0),
      m_bPressed(FALSE),
      m_bDragging(FALSE),
      m_bVertical(FALSE),
      m_dwGestureStart(0),
      m_ptDown{0, 0},
      m_bInScroll(FALSE),
      m_nPrevPos(0),
      m_dwFastFling(100),
      m_dwNormalFling(200),
      m_dwSlowFling(400),
      m_nFrameCount(15),
      m_nFrameLength(1),
      m_nAniDistance(0),
      m_nAniStart(0),
      m_nAniFrame(kNoFrame),
      m_bDirSet(FALSE) {}

CWceUiScrollLayer::~CWceUiScrollLayer() {}

void CWceUiScrollLayer::SetVertical(BOOL bVertical) {
  if (bVertical == 0 || bVertical == 1) m_bVertical = bVertical;
}

void CWceUiScrollLayer::GetScrollRange(int* pnMin, int* pnMax) const {
  if (pnMin != NULL) *pnMin = m_nMin;
  if (pnMax != NULL) *pnMax = m_nMax;
}

void CWceUiScrollLayer::SetFlingTimes(DWORD dwFast, DWORD dwNormal, DWORD dwSlow) {
  m_dwFastFling = dwFast;
  m_dwNormalFling = dwNormal;
  m_dwSlowFling = dwSlow;
}

int CWceUiScrollLayer::ViewLength() const {
  RECT rc;
  GetClientRect(&rc);
  return m_bVertical ? rc.bottom - rc.top : rc.right - rc.left;
}

void CWceUiScrollLayer::UpdateThumbPos() {
  // Without a thumb or a range the old thumb position stays, and the division never meets zero.
  // Otherwise a view of 400, a thumb of 160, a range of 0 to 600 and position 300 give 240 * 300 /
  // 600 = 120.
  if (m_nThumbSize <= 0 || m_nMax <= m_nMin) return;
  m_nThumbPos =
      ClampToInt((long long)(ViewLength() - m_nThumbSize) * m_nPos / ((long long)m_nMax - (long long)m_nMin));
}

void CWceUiScrollLayer::SetScrollRange(int nMin, int nMax, BOOL bRedraw) {
  if (nMin != m_nMin || nMax != m_nMax) WceUiDrawStateChanged();  // the thumb, also without a redraw
  m_nMin = nMin;
  m_nMax = nMax;
  if (nMax <= nMin || nMax <= 0) {
    m_nThumbSize = 0;
  } else {
    // The content is as long as the view plus the range, and the thumb shows the view's share of
    // it: a view of 400 with a range of 0 to 600 gives 400 * 400 / 1000 = 160.
    long long nView = ViewLength();
    long long nSize = nView * nView / (nView - nMin + nMax);
    m_nThumbSize = nSize < WCEUI_SCROLL_MIN_THUMB ? WCEUI_SCROLL_MIN_THUMB : ClampToInt(nSize);
  }
  ScrollIntoRange(FALSE, bRedraw);
  // The thumb follows the new range even when the position did not move.
  UpdateThumbPos();
}

void CWceUiScrollLayer::StopAnimation() {
  KillTimer(WCEUI_SCROLL_TIMER);
  m_nAniFrame = kNoFrame;
}

void CWceUiScrollLayer::SetScrollPos(int nPos, BOOL bRedraw) {
  StopAnimation();  // also for a position outside the range, which moves nothing
  if (nPos < m_nMin || nPos > m_nMax) return;
  ScrollBy(ClampToInt((long long)nPos - m_nPos), bRedraw);
}

void CWceUiScrollLayer::ScrollBy(int nDelta, BOOL bRedraw) {
  if (nDelta == 0) return;
  int nPrev = m_nPos;
  long long nPos = (long long)m_nPos + nDelta;
  long long nLow = (long long)m_nMin - m_nExtraScroll, nHigh = (long long)m_nMax + m_nExtraScroll;
  if (nPos < nLow) nPos = nLow;
  if (nPos > nHigh) nPos = nHigh;
  if (nPos != m_nPos) WceUiDrawStateChanged();  // what scrolls is drawn anew, also without a redraw
  m_nPos = ClampToInt(nPos);
  // Set before the repaint, because UpdateWindow draws within this call and subclasses ask
  // InScroll and GetPrevScrollPos while drawing.
  m_bInScroll = TRUE;
  m_nPrevPos = nPrev;
  UpdateThumbPos();
  if (bRedraw) {
    InvalidateRect(NULL);
    if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->UpdateWindow();
  }
  m_bInScroll = FALSE;
}

void CWceUiScrollLayer::AnimateScrollBy(int nDistance) {
  if (nDistance == 0) return;
  m_nAniStart = m_nPos;
  m_nAniDistance = nDistance;
  m_nAniFrame = 0;
  SetTimer(WCEUI_SCROLL_TIMER, m_nFrameLength);
}

void CWceUiScrollLayer::OnTimer(UINT nIDEvent) {
  if (nIDEvent != WCEUI_SCROLL_TIMER) {
    CWceUiLayer::OnTimer(nIDEvent);
    return;
  }
  if (m_nAniFrame == kNoFrame) {
    KillTimer(WCEUI_SCROLL_TIMER);  // a tick that was queued before the stop
    return;
  }
  // A frame count lowered (or set to 0) during the animation ends it at its
  // next tick, at the whole distance.
  int nCount = m_nFrameCount < 1 ? 1 : m_nFrameCount;
  int i = m_nAniFrame++;
  long long nWhole = m_nAniDistance < 0 ? -(long long)m_nAniDistance : m_nAniDistance;
  int nAbs = ClampToInt(nWhole);
  int d = i + 1 >= nCount ? nAbs : CalcAnidisplacement(i, nCount, nAbs);
  if (d != 0) {
    // Each frame aims at the start plus its displacement, not at a step from the frame before, so
    // rounding does not add up.
    long long nTarget = (long long)m_nAniStart + (m_nAniDistance < 0 ? -(long long)d : d);
    ScrollBy(ClampToInt(nTarget - m_nPos), TRUE);
    OnScrollPosChanged();
  }
  // OnScrollPosChanged may have stopped the animation; kNoFrame is so large that the count test
  // alone would take it for the last frame.
  if (m_nAniFrame != kNoFrame && m_nAniFrame >= nCount) {
    // The stop comes first, since ScrollIntoRange may start the way back on the same timer. A
    // fling that ended at 650 with a maximum of 600 then glides by -50 before OnScrollStop is
    // called.
    StopAnimation();
    ScrollIntoRange(TRUE, TRUE);
  }
}

void CWceUiScrollLayer::ScrollIntoRange(BOOL bAnimate, BOOL bRedraw) {
  long long d = 0;
  if (m_nPos < m_nMin)
    d = (long long)m_nMin - m_nPos;
  else if (m_nPos > m_nMax)
    d = (long long)m_nMax - m_nPos;
  if (bAnimate) {
    if (d == 0)
      OnScrollStop();
    else
      AnimateScrollBy(ClampToInt(d));
    return;
  }
  ScrollBy(ClampToInt(d), bRedraw);
  OnScrollStop();
}

int CWceUiScrollLayer::CalcFlingDistance(DWORD dwTime, int x, int y) {
  (void)x, (void)y;
  RECT rc;
  GetClientRect(&rc);
  // With the default limits a vertical view of 400 has a base of 800, so 50 ms give 1600, 150 ms
  // 800 and 300 ms 400. The limits are tried in this order and must rise for each to take effect.
  long long nBase = m_bVertical ? (long long)(rc.bottom - rc.top) * 2 : (rc.right - rc.left) / 2;
  long long nFling = 0;
  if (dwTime < m_dwFastFling)
    nFling = nBase * 2;
  else if (dwTime < m_dwNormalFling)
    nFling = nBase;
  else if (dwTime < m_dwSlowFling)
    nFling = nBase / 2;
  // The room ahead, overscroll included, cuts the fling: position 300, maximum 600 and 50 extra
  // leave 350 of those 1600.
  long long nRoom = m_nFlingDir == 1 ? (long long)m_nPos - ((long long)m_nMin - m_nExtraScroll)
                                     : ((long long)m_nMax + m_nExtraScroll) - m_nPos;
  if (nRoom < 0) nRoom = 0;
  if (nFling > nRoom) nFling = nRoom;
  return ClampToInt(m_nFlingDir == 1 ? -nFling : nFling);
}

void CWceUiScrollLayer::OnLButtonDown(UINT nFlags, POINT pt) {
  StopAnimation();
  SetCapture();
  m_bPressed = TRUE;
  m_bDragging = FALSE;
  m_bDirSet = FALSE;
  m_ptLast = m_ptDown = pt;
  m_dwGestureStart = GetTickCount();
  CWceUiLayer::OnLButtonDown(nFlags, pt);
}

void CWceUiScrollLayer::OnMouseMove(UINT nFlags, POINT pt) {
  if (m_bPressed) {
    int nNow = Axis(pt, m_bVertical), nLast = Axis(m_ptLast, m_bVertical);
    long long nStep = (long long)nNow - nLast;
    long long nDistance = nStep < 0 ? -nStep : nStep;
    if (m_bDragging || nDistance >= WCEUI_SCROLL_DRAG_START) {
      ScrollBy(ClampToInt(-nStep), TRUE);
      if (nDistance >= WCEUI_SCROLL_DRAG_START) {
        // Towards larger coordinates the position shrinks: direction 1.
        int nDir = nStep > 0 ? 1 : 0;
        if (!m_bDirSet) {
          // The gesture's first direction keeps the time of the press.
          m_nFlingDir = nDir;
          m_bDirSet = TRUE;
        } else if (nDir != m_nFlingDir) {
          m_nFlingDir = nDir;
          m_dwGestureStart = GetTickCount();
        }
      }
      // Moves only with a step that was taken, so small moves add up from the press point: 12
      // pixels and then 12 more make a step of 24, which starts the drag.
      m_ptLast = pt;
      m_bDragging = TRUE;
      OnScrollPosChanged();
    }
  }
  CWceUiLayer::OnMouseMove(nFlags, pt);
}

void CWceUiScrollLayer::OnLButtonUp(UINT nFlags, POINT pt) {
  if (m_bPressed) {
    // The unsigned difference stays right when the tick count wraps.
    DWORD dwElapsed = GetTickCount() - m_dwGestureStart;
    int nFling = 0;
    if (m_bDragging && dwElapsed < m_dwSlowFling && m_nMin < m_nPos && m_nPos < m_nMax)
      nFling = CalcFlingDistance(dwElapsed, pt.x, pt.y);
    // A fling of no distance comes to rest as an animation's end would.
    if (nFling != 0)
      AnimateScrollBy(nFling);
    else
      ScrollIntoRange(TRUE, TRUE);
    // These hooks run after the animation has started, so a SetScrollPos in one of them stops it.
    // With no fling and the position in range, OnScrollStop has already run, for a tap too.
    if (m_bDragging)
      OnDragEnd();
    else
      OnClick();
    ReleaseCapture();
    m_bPressed = m_bDragging = FALSE;
  }
  if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->IgnoreMsgBeforeTime(0);
  CWceUiLayer::OnLButtonUp(nFlags, pt);
}

void CWceUiScrollLayer::OnCaptureChanged() {
  if (m_bPressed) {
    m_bPressed = m_bDragging = FALSE;
    ReleaseCapture();
    ScrollIntoRange(TRUE, TRUE);
  }
  CWceUiLayer::OnCaptureChanged();
}
