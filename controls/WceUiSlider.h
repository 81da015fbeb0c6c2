// CWceUiSlider: a horizontal slider layer over an integer range. It draws a
// track image, the filled part of the track left of the thumb and a thumb
// image. Every change of position made with the pen is posted to the host
// window as WCEUI_WM_SLIDER_CHANGE (wParam the slider, lParam 0 press, 1 move,
// 2 release); the receiver reads the value with GetPos. A read-only slider
// only shows what the program sets.
//
// Geometry (pixels): W the layer width, L = W - thumb width the track length;
// the thumb offset runs from 0 (minimum) to L (maximum), from the layer's left
// edge to the thumb image's left edge; the track images start at thumb width / 2.
#pragma once
#include <windows.h>
#include "WceUiLayer.h"
#include "WceUiLoadBitmap.h"

#define WCEUI_WM_SLIDER_CHANGE (WM_APP + 1002)
#define WCEUI_SLIDER_PRESS 0
#define WCEUI_SLIDER_MOVE 1
#define WCEUI_SLIDER_RELEASE 2

class CWceUiSlider : public CWceUiLayer {
  WCEUI_DYNCREATE_BEGIN(CWceUiSlider, CWceUiLayer)

 public:
  CWceUiSlider();
  virtual ~CWceUiSlider();

  // "bg_bmp", "bg_sel_bmp", "thumb_bmp" (bitmap ids), "readonly", then the styles.
  virtual void SetProperties(CWceUiXmlElem* pCreateElem) override;
  // Fits the width to track image + thumb when both images exist.
  virtual void OnInitLayer() override;
  // Ends a drag and keeps the current value.
  virtual void OnCaptureChanged() override;
  virtual void OnLButtonDown(UINT nFlags, POINT pt) override;
  virtual void OnLButtonUp(UINT nFlags, POINT pt) override;
  virtual void OnMouseMove(UINT nFlags, POINT pt) override;
  // Draws the three images (the layer's own text is not drawn).
  virtual void OnDrawText(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) override;

  // Ignored when nMin > nMax; the position is not brought into the new range.
  void SetRange(int nMin, int nMax, BOOL bRedraw);
  void GetRange(int* pMin, int* pMax) const;
  // Only a position within the range that differs from the current one; posts nothing.
  void SetPos(int nPos);
  int GetPos() const { return m_nPos; }
  void SetReadOnly(BOOL bReadOnly) { m_bReadOnly = bReadOnly; }
  BOOL IsReadOnly() const { return m_bReadOnly; }
  BOOL IsDragging() const { return m_bDragging; }
  int GetThumbWidth() const { return m_nThumbWidth; }

  // Window x -> thumb offset, 0..W - thumb width.
  int PointToOffset(int x) const;
  // Offset -> position; the minimum on a track of no length.
  int OffsetToPos(int nOffset) const;
  // Position -> offset; 0 when the range or the track has no length.
  int PosToOffset(int nPos) const;

 private:
  int TrackLength() const;
  // The press, move and release step: a new position from x, stored,
  // invalidated and posted with lParam nNotify when it changed.
  void TrackTo(int x, int nNotify);

  BOOL m_bReadOnly;
  CWceUiLoadBitmap m_bmpTrack;
  CWceUiLoadBitmap m_bmpSelTrack;
  CWceUiLoadBitmap m_bmpThumb;
  int m_nThumbWidth;
  int m_nMin;
  int m_nMax;
  int m_nPos;
  BOOL m_bDragging;
};
WCEUI_DYNCREATE_END(CWceUiSlider)
