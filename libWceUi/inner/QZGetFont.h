// The shared fonts by id (a library singleton). A font id is the path of a font
// configuration file below "<resource folder>\font\".
#pragma once
#include <windows.h>
#include "QZRes.h"

class CQzFontResLoader {
 public:
  CQzFontResLoader();
  // Logs every font still held; those fonts are not deleted.
  ~CQzFontResLoader();

  CWceUiFont* Get(LPCTSTR pFontID);
  void Release(CWceUiFont* pFont);
  // Skin change: every shared font takes the LOGFONT of the new resource folder.
  BOOL ReLoad();

  LONG GetRefCount(LPCTSTR pFontID) const { return m_Table.GetRefCount(pFontID); }
  int GetCount() const { return m_Table.GetCount(); }

 private:
  CQzFontResLoader(const CQzFontResLoader&) = delete;
  CQzFontResLoader& operator=(const CQzFontResLoader&) = delete;

  CQzSharedResTable<CWceUiFont> m_Table;
};

// The shared font of an id ('/' is taken as '\'), released with WceUiReleaseFont.
CWceUiFont* WceUiGetFont(LPCTSTR pFontID);
void WceUiReleaseFont(CWceUiFont* pFont);
