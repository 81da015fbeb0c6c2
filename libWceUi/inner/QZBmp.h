// The shared empty bitmap record (a library singleton that is never destroyed).
#pragma once
#include <windows.h>

class CInitQzBitmapData {
 public:
  CInitQzBitmapData();
  ~CInitQzBitmapData();

 private:
  CInitQzBitmapData(const CInitQzBitmapData&) = delete;
  CInitQzBitmapData& operator=(const CInitQzBitmapData&) = delete;
};
