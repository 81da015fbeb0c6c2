// The background colour group of a style: no colour, transparent, or a colour
// (by colour id or COLORREF).
#pragma once
#include <windows.h>
#include "QZDrawStamp.h"
#include "WceUiLoadColor.h"

class CWceUiBgColorCtrl {
 public:
  CWceUiBgColorCtrl() : m_bHasBgColor(FALSE), m_bTransparent(FALSE) {}
  CWceUiBgColorCtrl(const CWceUiBgColorCtrl& rhs) : m_bHasBgColor(FALSE), m_bTransparent(FALSE) { DoCopy(rhs); }
  ~CWceUiBgColorCtrl() {}
  CWceUiBgColorCtrl& operator=(const CWceUiBgColorCtrl& rhs);
  void DoCopy(const CWceUiBgColorCtrl& rhs);

  void SetColor(LPCWSTR pColorID);
  void SetColor(COLORREF crColor);
  void SetTransparent(BOOL bTransparent);
  void SetHasBgColor(BOOL bHasBgColor) {
    WceUiDrawStateChanged();
    m_bHasBgColor = bHasBgColor;
  }
  BOOL IsHasBgColor() const { return m_bHasBgColor; }
  BOOL IsTransparent() const { return m_bTransparent; }
  // The colour; logs when there is none or the background is transparent.
  COLORREF GetColor();
  const CWceUiLoadColor& GetLoadColor() const { return m_Color; }

 private:
  BOOL m_bHasBgColor;
  BOOL m_bTransparent;
  CWceUiLoadColor m_Color;
};
