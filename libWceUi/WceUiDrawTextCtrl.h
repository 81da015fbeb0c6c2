// The text placement group of a style: the text rectangle (client coordinates of
// the layer; the unlimited rectangle when not set) and the DrawText format.
#pragma once
#include <windows.h>
#include "QZDrawStamp.h"

#define WCEUI_DEFAULT_DRAWTEXT_FORMAT (DT_CENTER | DT_VCENTER | DT_SINGLELINE)

class CWceUiDrawTextCtrl {
 public:
  CWceUiDrawTextCtrl();
  CWceUiDrawTextCtrl(const CWceUiDrawTextCtrl& rhs) : m_rcText(rhs.m_rcText), m_nFormat(rhs.m_nFormat) {}
  CWceUiDrawTextCtrl& operator=(const CWceUiDrawTextCtrl& rhs);

  void SetRect(const RECT* lpRect);
  void GetRect(RECT* lpRect) const;
  void SetFormat(UINT nFormat) {
    WceUiDrawStateChanged();
    m_nFormat = nFormat;
  }
  UINT GetFormat() const { return m_nFormat; }

 private:
  RECT m_rcText;
  UINT m_nFormat;
};
