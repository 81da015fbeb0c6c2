// The shared colours by id (a library singleton). Every colour id is a key of the
// one colour file "<resource folder>\color\wceui.color" (hex RRGGBB values).
#pragma once
#include <windows.h>
#include "QZRes.h"
#include "QzConfDoc.h"

class CQzColorResLoader {
 public:
  CQzColorResLoader();
  // Logs every colour still held; those colours are not deleted.
  ~CQzColorResLoader();

  CWceUiColor* Get(LPCTSTR pColorID);
  void Release(CWceUiColor* pColor);
  // Skin change: re-reads the colour file and gives every shared colour its new value.
  BOOL ReLoad();
  // Makes sure the colour file is loaded.
  BOOL LoadColorFile();

  LONG GetRefCount(LPCTSTR pColorID) const { return m_Table.GetRefCount(pColorID); }
  int GetCount() const { return m_Table.GetCount(); }

 private:
  CQzColorResLoader(const CQzColorResLoader&) = delete;
  CQzColorResLoader& operator=(const CQzColorResLoader&) = delete;

  CQzSharedResTable<CWceUiColor> m_Table;
  CQzConfDoc m_ColorDoc;
};

// The shared colour of an id (taken as it is), released with WceUiReleaseColor.
CWceUiColor* WceUiGetColor(LPCTSTR pColorID);
void WceUiReleaseColor(CWceUiColor* pColor);
