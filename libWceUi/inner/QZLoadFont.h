// Font configuration files: the LOGFONT fields as keys of a key-and-value
// document (escapes off). Every field left out keeps the system font's value.
#pragma once
#include <windows.h>

class CWceUiFont;

class CReadFontConfInfo {
 public:
  CReadFontConfInfo();
  ~CReadFontConfInfo();

  BOOL LoadFontConfFile(LPCTSTR pFontConfFile);
  // Copies the LOGFONT; needs a loaded file.
  BOOL GetLogFont(LOGFONT* pLogFont);
  void Reset();

 private:
  CReadFontConfInfo(const CReadFontConfInfo&) = delete;
  CReadFontConfInfo& operator=(const CReadFontConfInfo&) = delete;

  LOGFONT m_LogFont;
  BOOL m_bLoaded;
};

// A new font (owned by the caller) from a configuration file, or NULL.
CWceUiFont* QzLoadFontFromConfFile(LPCTSTR pFontConfFullPath);
// Gives an existing font the configuration file's LOGFONT (skin change).
BOOL QzReLoadFontFromConfFile(CWceUiFont* pWceUiFont, LPCTSTR pFontConfFullPath);
