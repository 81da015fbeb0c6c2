// CWceUiLoadFont: the font handle of styles and controls. It holds a shared font
// by id (fetched on the first GetFont and held by one reference until Clean) or
// an own font from a LOGFONT or a GDI font; an id that cannot be loaded draws
// with the system font and is tried again on the next GetFont.
#pragma once
#include <windows.h>
#include "WceUiLoadBitmap.h"

struct CWceUiLoadFontData;

class CWceUiLoadFont {
 public:
  CWceUiLoadFont();  // own, the system font
  explicit CWceUiLoadFont(LPCTSTR pFontID);
  explicit CWceUiLoadFont(HFONT hFont);
  explicit CWceUiLoadFont(const LOGFONT& logFont);
  CWceUiLoadFont(const CWceUiLoadFont& rhs);
  ~CWceUiLoadFont();
  CWceUiLoadFont& operator=(const CWceUiLoadFont& rhs);

  void SetFontFromRes(LPCTSTR pFontID);
  // The font of any valid handle, also the one this handle gave out.
  void SetFontFromHFONT(HFONT hFont);
  void SetFontFromLOGFONT(const LOGFONT& logFont);
  HFONT GetFont();
  void Clean();

  int GetType() const;
  LPCTSTR GetID() const;

 private:
  void SetDefault();
  void DoCopy(const CWceUiLoadFont& rhs);
  CWceUiLoadFontData* GetData() const;
  void SetOwnLogFont(const LOGFONT& logFont);

  CWceUiLoadFontData* m_pData;
};
