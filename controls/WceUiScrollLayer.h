// CWceUiScrollLayer: a layer whose content position moves along one axis when
// the pen drags it. The position may be pulled up to the extra scroll beyond
// its range (overscroll), keeps moving after a quick flick (fling) and glides
// back into the range when it is released outside it. The layer draws nothing
// itself: subclasses offset their drawing by the position, and may shift an
// already drawn picture during a scroll step (InScroll, GetPrevScrollPos).
//
// Gestures: a press that moves less than 20 pixels is a tap (OnClick); beyond
// that it is a drag that the content follows. On release, a drag that lasted
// less than the slow limit since its last change of direction flings by
// CalcFlingDistance; any other release brings the position back into range.
// Every step and every animation frame repaints synchronously.
#pragma once
#include <windows.h>
#include "WceUiLayer.h"

// The layer timer of the scroll animation.
#define WCEUI_SCROLL_TIMER 1
// Pen movement, pixels, that turns a press into a drag, and the least single
// step that registers a change of direction.
#define WCEUI_SCROLL_DRAG_START 20
// The least thumb length of the scrollbar.
#define WCEUI_SCROLL_MIN_THUMB 20

class CWceUiScrollLayer : public CWceUiLayer {
  WCEUI_DYNCREATE_BEGIN(CWceUiScrollLayer, CWceUiLayer)

 public:
  CWceUiScrollLayer();
  virtual ~CWceUiScrollLayer();

  virtual void OnTimer(UINT nIDEvent) override;
  // A lost capture ends the press with neither OnClick nor OnDragEnd.
  virtual void OnCaptureChanged() override;
  virtual void OnLButtonDown(UINT nFlags, POINT pt) override;
  virtual void OnLButtonUp(UINT nFlags, POINT pt) override;
  virtual void OnMouseMove(UINT nFlags, POINT pt) override;

  // Brings the position back into the range: animated (ending in OnScrollStop
  // once it is inside) or at once.
  virtual void ScrollIntoRange(BOOL bAnimate, BOOL bRedraw);
  // The position has come to rest inside the range.
  virtual void OnScrollStop() {}
  // The release of a drag.
  virtual void OnDragEnd() {}
  // The release of a press that never became a drag.
  virtual void OnClick() {}
  // The signed distance of a fling after a drag whose last direction held for
  // dwTime ms; never beyond the overscroll limits.
  virtual int CalcFlingDistance(DWORD dwTime, int x, int y);
  // After every drag step and every animation frame.
  virtual void OnScrollPosChanged() {}

  BOOL IsVertical() const { return m_bVertical; }
  // Only 0 or 1.
  void SetVertical(BOOL bVertical);
  int GetScrollPos() const { return m_nPos; }
  void GetScrollRange(int* pnMin, int* pnMax) const;
  // Stores the range, sizes the thumb and brings the position into the range at once.
  void SetScrollRange(int nMin, int nMax, BOOL bRedraw);
  // Stops a running animation and moves at once, for a position within the
  // range only; no OnScrollPosChanged.
  void SetScrollPos(int nPos, BOOL bRedraw);
  // One scroll step, clamped to the overscroll limits; with bRedraw the layer is
  // repainted before it returns.
  void ScrollBy(int nDelta, BOOL bRedraw);
  // Starts (or replaces) a scroll animation over nDistance pixels.
  void AnimateScrollBy(int nDistance);

  void SetExtraScroll(int nExtra) { m_nExtraScroll = nExtra; }
  int GetExtraScroll() const { return m_nExtraScroll; }
  void SetFrameCount(int nCount) { m_nFrameCount = nCount; }
  int GetFrameCount() const { return m_nFrameCount; }
  void SetFlingTimes(DWORD dwFast, DWORD dwNormal, DWORD dwSlow);
  void SetFrameLength(UINT nLength) { m_nFrameLength = nLength; }
  UINT GetFrameLength() const { return m_nFrameLength; }

  int GetThumbSize() const { return m_nThumbSize; }
  int GetThumbPos() const { return m_nThumbPos; }
  BOOL IsPressed() const { return m_bPressed; }
  BOOL IsDragging() const { return m_bDragging; }
  BOOL IsAnimating() const { return m_nAniFrame != kNoFrame; }
  int GetFlingDirection() const { return m_nFlingDir; }
  POINT GetDownPoint() const { return m_ptDown; }
  // TRUE only while a ScrollBy step repaints: the position moved from
  // GetPrevScrollPos to GetScrollPos and nothing else changed.
  BOOL InScroll() const { return m_bInScroll; }
  int GetPrevScrollPos() const { return m_nPrevPos; }

 protected:
  static const int kNoFrame = 0x7FFFFFFF;
  // Client width or height along the axis.
  int ViewLength() const;
  // Ends a running animation where it stands.
  void StopAnimation();

  int m_nMin;
  int m_nMax;
  int m_nPos;
  int m_nExtraScroll;
  int m_nThumbSize;
  int m_nThumbPos;
  POINT m_ptLast;
  // 0: the last registered finger movement makes the position grow; 1: shrink.
  int m_nFlingDir;
  BOOL m_bPressed;
  BOOL m_bDragging;
  BOOL m_bVertical;
  DWORD m_dwGestureStart;
  POINT m_ptDown;
  BOOL m_bInScroll;
  int m_nPrevPos;
  DWORD m_dwFastFling;
  DWORD m_dwNormalFling;
  DWORD m_dwSlowFling;
  int m_nFrameCount;
  UINT m_nFrameLength;
  int m_nAniDistance;
  int m_nAniStart;
  int m_nAniFrame;
  // The current gesture has registered its first direction.
  BOOL m_bDirSet;

 private:
  void UpdateThumbPos();
};
WCEUI_DYNCREATE_END(CWceUiScrollLayer)
