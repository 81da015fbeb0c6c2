#include "QZLanguage.h"

CQzLanguage::CQzLanguage() {}

CQzLanguage::~CQzLanguage() {}

BOOL CQzLanguage::SetLanguage(LPCWSTR pLangeFilePath, BOOL bEscape) {
  (void)pLangeFilePath;
  (void)bEscape;
  return FALSE;
}
