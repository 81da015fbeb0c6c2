// The current language of the user interface (a library singleton).
#pragma once
#include <windows.h>

class CQzLanguage {
 public:
  CQzLanguage();
  ~CQzLanguage();

  // Loads a language file. Not yet able to read one: always FALSE.
  BOOL SetLanguage(LPCWSTR pLangeFilePath, BOOL bEscape);

 private:
  CQzLanguage(const CQzLanguage&) = delete;
  CQzLanguage& operator=(const CQzLanguage&) = delete;
};
