// The class library's base: CObject and CString.
#pragma once
#include <windows.h>

#include <afxstr.h>

class CObject {
 public:
  virtual ~CObject() = default;

 protected:
  CObject() = default;
};

#define AFXAPI
#define AFX_CDECL
#define afx_msg
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(p) ((void)0)
#define TRACE(...) ((void)0)

// CFileFind: walks the entries of a folder search.
//   CFileFind ff; BOOL more = ff.FindFile(u"\\SDMMC\\*.*");
//   while (more) { more = ff.FindNextFile(); ... ff.GetFileName() ... }
// FindNextFile moves to the next entry and tells whether another one follows, so the
// last entry stays readable after it returns FALSE. Paths are the search's folder (as
// given: a relative pattern stays relative) joined to the entry's name.
class CFileFind : public CObject {
 public:
  CFileFind();
  ~CFileFind() override;
  CFileFind(const CFileFind&) = delete;
  CFileFind& operator=(const CFileFind&) = delete;

  // Starts a search (NULL: "*.*"); FALSE when nothing matches, with the error set.
  virtual BOOL FindFile(LPCTSTR pstrName = NULL, DWORD dwUnused = 0);
  // Moves to the next entry; FALSE when it is the last one (or there is none).
  virtual BOOL FindNextFile();
  void Close();

  // The current entry; empty or 0 before the first FindNextFile.
  CString GetFileName() const;
  CString GetFilePath() const;
  CString GetFileTitle() const;  // the name without its extension
  CString GetRoot() const;       // the search's folder, ending in '\' unless empty
  ULONGLONG GetLength() const;
  BOOL GetLastWriteTime(FILETIME* pTime) const;
  BOOL MatchesMask(DWORD dwMask) const;
  BOOL IsDots() const;
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
  BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
  BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }

 private:
  HANDLE m_hFind;
  BOOL m_bHasNext;       // m_next holds an entry not yet moved to
  BOOL m_bHasCurrent;    // m_found holds the current entry
  WIN32_FIND_DATAW m_found;
  WIN32_FIND_DATAW m_next;
  CString m_strRoot;
};
