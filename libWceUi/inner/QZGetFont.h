// The shared fonts by id (a library singleton).
#pragma once
#include <windows.h>

class CQzFontResLoader {
 public:
  CQzFontResLoader();
  ~CQzFontResLoader();

  // Skin change: reloads every shared object from the new resource folder.
  BOOL ReLoad();

 private:
  CQzFontResLoader(const CQzFontResLoader&) = delete;
  CQzFontResLoader& operator=(const CQzFontResLoader&) = delete;
};
