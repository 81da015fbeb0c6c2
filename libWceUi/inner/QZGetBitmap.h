// The shared bitmaps by id (a library singleton).
#pragma once
#include <windows.h>

class CQzBitmapResLoader {
 public:
  CQzBitmapResLoader();
  ~CQzBitmapResLoader();

  // Skin change: reloads every shared object from the new resource folder.
  BOOL ReLoad();

 private:
  CQzBitmapResLoader(const CQzBitmapResLoader&) = delete;
  CQzBitmapResLoader& operator=(const CQzBitmapResLoader&) = delete;
};
