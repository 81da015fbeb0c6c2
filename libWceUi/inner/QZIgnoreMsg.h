// The input-ignore filter (a library singleton).
#pragma once
#include <windows.h>

class CQzIgnoreMsg {
 public:
  CQzIgnoreMsg();
  ~CQzIgnoreMsg();

 private:
  CQzIgnoreMsg(const CQzIgnoreMsg&) = delete;
  CQzIgnoreMsg& operator=(const CQzIgnoreMsg&) = delete;
};
