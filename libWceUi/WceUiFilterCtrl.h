// The filter groups of a style: the alpha filter (opacity 0..255) and the
// mix-colour filter (a colour mixed in with an alpha).
#pragma once
#include <windows.h>
#include "WceUiLoadColor.h"

class CWceUiAlphaFilterCtrl {
 public:
  CWceUiAlphaFilterCtrl() : m_nOpacity(-1), m_bEnabled(FALSE) {}
  CWceUiAlphaFilterCtrl(const CWceUiAlphaFilterCtrl& rhs) = default;
  CWceUiAlphaFilterCtrl& operator=(const CWceUiAlphaFilterCtrl& rhs);

  // The opacity is kept only while the filter is enabled (-1 otherwise).
  void SetFilter(BOOL bEnabled, int nOpacity);
  // The enabled value; the opacity is written only when enabled.
  BOOL GetFilter(int* pnOpacity) const;
  BOOL IsEnabled() const { return m_bEnabled; }

 private:
  int m_nOpacity;
  BOOL m_bEnabled;
};

class CWceUiMixColorFilterCtrl {
 public:
  CWceUiMixColorFilterCtrl() : m_nAlpha(-1), m_bEnabled(FALSE) {}
  CWceUiMixColorFilterCtrl(const CWceUiMixColorFilterCtrl& rhs)
      : m_Color(rhs.m_Color), m_nAlpha(rhs.m_nAlpha), m_bEnabled(rhs.m_bEnabled) {}
  CWceUiMixColorFilterCtrl& operator=(const CWceUiMixColorFilterCtrl& rhs);

  void SetFilter(BOOL bEnabled, COLORREF crColor, int nAlpha);
  // The colour id is kept also when disabled.
  void SetFilterFromRes(BOOL bEnabled, LPCWSTR pMixColor, int nAlpha);
  // The enabled value; colour and alpha are written only when enabled.
  BOOL GetFilter(COLORREF* pcrColor, int* pnAlpha);
  BOOL IsEnabled() const { return m_bEnabled; }
  const CWceUiLoadColor& GetLoadColor() const { return m_Color; }

 private:
  CWceUiLoadColor m_Color;
  int m_nAlpha;
  BOOL m_bEnabled;
};
