// CWceUiLoadColor: the colour handle of styles. It holds a shared colour by id
// (fetched on the first GetColor and held by one reference until Clean) or an
// own COLORREF; an id that cannot be resolved gives black and is tried again.
#pragma once
#include <windows.h>
#include "WceUiLoadBitmap.h"

struct CWceUiLoadColorData;

class CWceUiLoadColor {
 public:
  CWceUiLoadColor();  // own, black
  explicit CWceUiLoadColor(LPCTSTR pColorID);
  explicit CWceUiLoadColor(COLORREF crColor);
  CWceUiLoadColor(const CWceUiLoadColor& rhs);
  ~CWceUiLoadColor();
  CWceUiLoadColor& operator=(const CWceUiLoadColor& rhs);

  void SetColor(LPCTSTR pColorID);
  void SetColor(COLORREF crColor);
  COLORREF GetColor();
  void Clean();

  int GetType() const;
  LPCTSTR GetID() const;

 private:
  void DoCopy(const CWceUiLoadColor& rhs);
  CWceUiLoadColorData* GetData() const;

  CWceUiLoadColorData* m_pData;
};
