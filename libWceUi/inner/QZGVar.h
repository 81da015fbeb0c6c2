// The holder of the library's singletons. The first call of QzGetGVar (in
// practice the first static class registration, before the program's entry
// point) creates all of them at once, in the order of the members below; at
// exit they are destroyed in the reverse order, so the log file goes last and
// still receives the other singletons' exit reports. The holder itself and the
// empty bitmap record are never destroyed.
#pragma once
#include <windows.h>

class CQzWriteLogFile;
class CQzHandleDycInfo;
class CQzLanguage;
class CQzGlobalData;
class CQzIgnoreMsg;
class CInitQzBitmapData;
class CQzPackedFileMgr;
class CJvWndHelper;
class CQzBitmapResLoader;
class CQzFontResLoader;
class CQzColorResLoader;

class CQzGVar {
 public:
  CQzWriteLogFile* GetWriteLogFile() const;
  CQzHandleDycInfo* GetHandleDycInfo() const;
  CQzLanguage* GetLanguage() const;
  CQzGlobalData* GetGlobalData() const;
  CQzIgnoreMsg* GetIgnoreMsg() const;
  CInitQzBitmapData* GetInitBitmapData() const;
  CQzPackedFileMgr* GetPackedFileMgr() const;
  CJvWndHelper* GetWndHelper() const;
  CQzBitmapResLoader* GetBitmapResLoader() const;
  CQzFontResLoader* GetFontResLoader() const;
  CQzColorResLoader* GetColorResLoader() const;

  // The log file without the assertion: NULL while the singletons are being
  // created and once exit has destroyed it (lines are dropped then).
  CQzWriteLogFile* PeekWriteLogFile() const { return m_pCQzWriteLogFile; }

 private:
  friend CQzGVar* QzGetGVar();
  CQzGVar() = default;
  CQzGVar(const CQzGVar&) = delete;
  CQzGVar& operator=(const CQzGVar&) = delete;
  void CreateSingletons();

  // Each pointer is set when its singleton has been built and cleared when
  // exit destroys it.
  CQzWriteLogFile* m_pCQzWriteLogFile = NULL;
  CQzHandleDycInfo* m_pCQzHandleDycInfo = NULL;
  CQzLanguage* m_pCQzLanguage = NULL;
  CQzGlobalData* m_pCQzGlobalData = NULL;
  CQzIgnoreMsg* m_pCQzIgnoreMsg = NULL;
  CInitQzBitmapData* m_pCInitQzBitmapData = NULL;
  CQzPackedFileMgr* m_pCQzPackedFileMgr = NULL;
  CJvWndHelper* m_pCJvWndHelper = NULL;
  CQzBitmapResLoader* m_pCQzBitmapResLoader = NULL;
  CQzFontResLoader* m_pCQzFontResLoader = NULL;
  CQzColorResLoader* m_pCQzColorResLoader = NULL;
};

// The holder, created (with every singleton) on the first call; NULL only when
// its allocation failed (the next call tries again).
CQzGVar* QzGetGVar();
