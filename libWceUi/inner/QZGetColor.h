// The shared colours by id (a library singleton).
#pragma once
#include <windows.h>

class CQzColorResLoader {
 public:
  CQzColorResLoader();
  ~CQzColorResLoader();

  // Skin change: reloads every shared object from the new resource folder.
  BOOL ReLoad();

 private:
  CQzColorResLoader(const CQzColorResLoader&) = delete;
  CQzColorResLoader& operator=(const CQzColorResLoader&) = delete;
};
