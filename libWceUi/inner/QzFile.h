// The opened pack files (a library singleton).
#pragma once
#include <windows.h>

class CQzPackedFileMgr {
 public:
  CQzPackedFileMgr();
  ~CQzPackedFileMgr();

 private:
  CQzPackedFileMgr(const CQzPackedFileMgr&) = delete;
  CQzPackedFileMgr& operator=(const CQzPackedFileMgr&) = delete;
};
