/*
 * Walks the files that match a pattern, reading one entry ahead of the caller. FindFile opens the
 * search and puts the first match in m_next; FindNextFile moves that to m_found, which the getters
 * read, and fetches the one after. So FindNextFile must run once before the getters have data, and
 * its FALSE can come with a last entry still to be handled.
 */
#include <afx.h>

#include <cstring>

CFileFind::CFileFind() : m_hFind(INVALID_HANDLE_VALUE), m_bHasNext(FALSE), m_bHasCurrent(FALSE) {
  memset(&m_found, 0, sizeof(m_found));
  memset(&m_next, 0, sizeof(m_next));
}

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
  // Resetting the handle below makes a repeated Close harmless; FindFile and the destructor both
  // call it.
  if (m_hFind != INVALID_HANDLE_VALUE) FindClose(m_hFind);
  m_hFind = INVALID_HANDLE_VALUE;
  m_bHasNext = FALSE;
  m_bHasCurrent = FALSE;
  m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD) {
  Close();
  CString pattern(pstrName != NULL ? pstrName : u"*.*");
  m_hFind = FindFirstFileW(pattern, &m_next);
  if (m_hFind == INVALID_HANDLE_VALUE) return FALSE;
  m_bHasNext = TRUE;
  int back = pattern.ReverseFind(u'\\'), fwd = pattern.ReverseFind(u'/');
  int sep = back > fwd ? back : fwd;
  // Keeps the separator: "\dir\*.txt" gives "\dir\". Without one, sep is -1 and the root is empty.
  m_strRoot = pattern.Left(sep + 1);
  return TRUE;
}

BOOL CFileFind::FindNextFile() {
  if (!m_bHasNext) return FALSE;
  m_found = m_next;
  m_bHasCurrent = TRUE;
  m_bHasNext = ::FindNextFileW(m_hFind, &m_next);
  if (!m_bHasNext) SetLastError(ERROR_NO_MORE_FILES);
  return m_bHasNext;
}

CString CFileFind::GetFileName() const { return m_bHasCurrent ? CString(m_found.cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
  if (!m_bHasCurrent) return CString();
  CString path(m_strRoot);
  path += m_found.cFileName;
  return path;
}

CString CFileFind::GetFileTitle() const {
  CString name = GetFileName();
  // Only the last extension goes: "a.tar.gz" gives "a.tar".
  int dot = name.ReverseFind(u'.');
  return dot < 0 ? name : name.Left(dot);
}

CString CFileFind::GetRoot() const { return m_strRoot; }

ULONGLONG CFileFind::GetLength() const {
  return m_bHasCurrent ? ((ULONGLONG)m_found.nFileSizeHigh << 32) | m_found.nFileSizeLow : 0;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTime) const {
  if (!m_bHasCurrent || pTime == NULL) return FALSE;
  *pTime = m_found.ftLastWriteTime;
  return TRUE;
}

// One matching attribute bit is enough.
BOOL CFileFind::MatchesMask(DWORD dwMask) const { return m_bHasCurrent && (m_found.dwFileAttributes & dwMask) != 0; }

BOOL CFileFind::IsDots() const {
  if (!m_bHasCurrent || !(m_found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  const WCHAR* n = m_found.cFileName;
  return n[0] == u'.' && (n[1] == 0 || (n[1] == u'.' && n[2] == 0));
}
