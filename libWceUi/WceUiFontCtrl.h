// The font group of a style.
#pragma once
#include <windows.h>
#include "WceUiLoadFont.h"

// Forwards to the m_Font member, so an object without a font set answers GetFont with whatever
// that member yields.
class CWceUiFontCtrl {
 public:
  CWceUiFontCtrl() {}
  // m_Font is default-built first and then assigned, so copying also calls WceUiDrawStateChanged.
  CWceUiFontCtrl(const CWceUiFontCtrl& rhs) { DoCopy(rhs); }
  ~CWceUiFontCtrl() {}
  CWceUiFontCtrl& operator=(const CWceUiFontCtrl& rhs);
  void DoCopy(const CWceUiFontCtrl& rhs);

  void SetFontFromRes(LPCTSTR pFontID);
  void SetFontFromHFONT(HFONT hFont);
  void SetFontFromLOGFONT(const LOGFONT& logFont) { m_Font.SetFontFromLOGFONT(logFont); }
  HFONT GetFont() { return m_Font.GetFont(); }
  // Back to the default font.
  void Clean() { m_Font.Clean(); }
  const CWceUiLoadFont& GetLoadFont() const { return m_Font; }

 private:
  CWceUiLoadFont m_Font;
};
