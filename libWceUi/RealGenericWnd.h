// The library's window class and window-handle map (a library singleton).
#pragma once
#include <windows.h>

class CJvWndHelper {
 public:
  CJvWndHelper();
  ~CJvWndHelper();

 private:
  CJvWndHelper(const CJvWndHelper&) = delete;
  CJvWndHelper& operator=(const CJvWndHelper&) = delete;
};
