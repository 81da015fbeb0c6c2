/*
 * Formats log records and appends them to one open file, which is re-opened or shortened when
 * needed. QzWriteLogW and QzWriteLogA build a complete line on the stack and pass it through
 * QzWriteLogLine to the log object held by the global variables, where WriteLog writes, flushes
 * and then checks the size. An open handle has its file pointer at the end, which appending relies
 * on. When writing or trimming fails for good, the handle is left closed and later lines are
 * dropped until OpenLogFile succeeds again.
 */
#include "QZWriteLogFile.h"
#include <cstdarg>
#include <new>
#include "QZCheck.h"
#include "QZCommon.h"
#include "QZGVar.h"

namespace {

const WCHAR kLogExtension[] = u".wceuilog";
const BYTE kByteOrderMark[2] = {0xFF, 0xFE};
// Time stamp (21) + longest level word (9) + message + CR LF + terminator.
const int kLineUnits = 256;

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

const WCHAR* LevelWordW(int nLevel) {
  switch (nLevel) {
    case 1: return u"info: ";
    case 2: return u"warning: ";
    case 3: return u"error: ";
    default: return u"";
  }
}

CQzWriteLogFile* TheLogFile() {
  CQzGVar* pGVar = QzGetGVar();
  // Not asserted: the log is missing while the singletons are being built and
  // after exit has destroyed it; lines are dropped then.
  return pGVar ? pGVar->PeekWriteLogFile() : NULL;
}

}  // namespace

CQzWriteLogFile::CQzWriteLogFile() : m_hFile(INVALID_HANDLE_VALUE), m_nMaxLogFileSize(0) {
  m_szLogPath[0] = 0;
  WCHAR szExeDir[MAX_PATH];
  DWORD nLen = GetModuleFileNameW(NULL, szExeDir, MAX_PATH);
  // A result of MAX_PATH means the path was cut short, so no default log is opened and the object
  // stays closed until OpenLogFile is called.
  if (nLen == 0 || nLen >= MAX_PATH) return;
  WCHAR* pSlash = wcsrchr(szExeDir, u'\\');
  if (pSlash) pSlash[1] = 0;
  DWORD nAttr = GetFileAttributesW(szExeDir);
  if (nAttr != INVALID_FILE_ATTRIBUTES && (nAttr & FILE_ATTRIBUTE_DIRECTORY))
    OpenLogFile(szExeDir, QZ_LOG_DEFAULT_MAX_SIZE);
}

CQzWriteLogFile::~CQzWriteLogFile() { CloseLogFile(); }

void CQzWriteLogFile::CloseLogFile() {
  if (m_hFile != INVALID_HANDLE_VALUE) {
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
  }
}

BOOL CQzWriteLogFile::WriteAll(HANDLE hFile, const void* pData, DWORD nBytes) {
  DWORD nWritten = 0;
  return WriteFile(hFile, pData, nBytes, &nWritten, NULL) && nWritten == nBytes;
}

BOOL CQzWriteLogFile::OpenLogFile(LPCWSTR pLogDir, DWORD nMaxLogFileSize) {
  // The empty text is refused here because the separator test below reads pLogDir[nDirLen - 1].
  if (!QZ_CHECK(NULL != pLogDir) || !QZ_CHECK(*pLogDir)) return FALSE;

  // Build the new path first: a folder that does not fit leaves the log as it is.
  WCHAR szExePath[MAX_PATH];
  DWORD nExeLen = GetModuleFileNameW(NULL, szExePath, MAX_PATH);
  if (nExeLen == 0 || nExeLen >= MAX_PATH) {
    CloseLogFile();
    return FALSE;
  }
  const WCHAR* pSlash = wcsrchr(szExePath, u'\\');
  const WCHAR* pExeName = pSlash ? pSlash + 1 : szExePath;
  size_t nDirLen = wcslen(pLogDir);
  bool bAddSeparator = !IsSeparator(pLogDir[nDirLen - 1]);
  // Strictly below MAX_PATH leaves room for the terminator: 259 units still fit in m_szLogPath.
  size_t nPathLen = nDirLen + (bAddSeparator ? 1 : 0) + wcslen(pExeName) + wcslen(kLogExtension);
  if (!QZ_CHECK(nPathLen < MAX_PATH)) return FALSE;

  // From here on the old log is given up: a failure below leaves the object closed, with the new
  // path already stored.
  CloseLogFile();
  wcscpy(m_szLogPath, pLogDir);
  if (bAddSeparator) wcscat(m_szLogPath, u"\\");
  wcscat(m_szLogPath, pExeName);
  wcscat(m_szLogPath, kLogExtension);

  if (nMaxLogFileSize < QZ_LOG_MIN_MAX_SIZE) nMaxLogFileSize = QZ_LOG_MIN_MAX_SIZE;
  if (nMaxLogFileSize > QZ_LOG_MAX_MAX_SIZE) nMaxLogFileSize = QZ_LOG_MAX_MAX_SIZE;
  m_nMaxLogFileSize = nMaxLogFileSize;

  if (!QzMakeDir(pLogDir)) return FALSE;

  // OPEN_ALWAYS keeps the records of an earlier run. Other programs may read the file meanwhile
  // but cannot open it for writing.
  m_hFile = CreateFileW(m_szLogPath, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, NULL);
  if (m_hFile == INVALID_HANDLE_VALUE) return FALSE;

  BOOL bOk = FALSE;
  DWORD nSize = GetFileSize(m_hFile, NULL);
  // An empty file gets the byte order mark; one with content is continued at its end without a
  // second mark.
  if (nSize == 0)
    bOk = WriteAll(m_hFile, kByteOrderMark, sizeof kByteOrderMark);
  else if (nSize != INVALID_FILE_SIZE)
    bOk = SetFilePointer(m_hFile, 0, NULL, FILE_END) != INVALID_SET_FILE_POINTER;
  if (!bOk) CloseLogFile();
  return bOk;
}

BOOL CQzWriteLogFile::WriteLog(LPCWSTR pText) {
  if (!pText || m_hFile == INVALID_HANDLE_VALUE) return FALSE;
  DWORD nBytes = (DWORD)(wcslen(pText) * sizeof(WCHAR));

  BOOL bWritten = WriteAll(m_hFile, pText, nBytes);
  if (!bWritten) {
    // The file went away or became unwritable: open it again in its folder, once.
    WCHAR szDir[MAX_PATH];
    // OpenLogFile rebuilds m_szLogPath from the folder it is given, so the folder must be in a
    // buffer of its own.
    wcscpy(szDir, m_szLogPath);
    QzGetDirPathFromFilePath(szDir);
    DWORD nMax = m_nMaxLogFileSize;
    CloseLogFile();
    if (OpenLogFile(szDir, nMax)) bWritten = WriteAll(m_hFile, pText, nBytes);
  }

  BOOL bResult = FALSE;
  if (bWritten) {
    FlushFileBuffers(m_hFile);
    bResult = CheckLogSize();
  }
  if (!bResult) CloseLogFile();
  return bResult;
}

BOOL CQzWriteLogFile::WriteLog(LPCSTR pText) {
  if (!pText) return FALSE;
  size_t nLen = strlen(pText);
  WCHAR* pWide = new (std::nothrow) WCHAR[nLen + 1];
  if (!pWide) return FALSE;
  // The cast to BYTE stops a signed char from sign-extending: 0xE9 becomes U+00E9, not U+FFE9. The
  // loop includes the terminator.
  for (size_t i = 0; i <= nLen; ++i) pWide[i] = (WCHAR)(BYTE)pText[i];
  BOOL bResult = WriteLog(pWide);
  delete[] pWide;
  return bResult;
}

BOOL CQzWriteLogFile::CheckLogSize() {
  DWORD nSize = GetFileSize(m_hFile, NULL);
  if (nSize == INVALID_FILE_SIZE) return FALSE;
  if (nSize < m_nMaxLogFileSize) return TRUE;

  // Keep the newest three quarters, starting on a whole UTF-16 unit.
  CloseLogFile();
  // With 512006 bytes a quarter is 128001; the remaining 384005 is rounded down to 384004, so the
  // copy starts at the even offset 128002. That may fall in the middle of a record.
  DWORD nKeep = (nSize - nSize / 4) & ~1u;
  BYTE* pKept = new (std::nothrow) BYTE[nKeep ? nKeep : 1];
  if (!pKept) return FALSE;

  BOOL bRead = FALSE;
  // This open shares reading alone, so it would fail while the log's own write handle was still
  // open; that is why the log was closed first.
  HANDLE hRead = CreateFileW(m_szLogPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL);
  if (hRead != INVALID_HANDLE_VALUE) {
    DWORD nRead = 0;
    bRead = SetFilePointer(hRead, (LONG)(nSize - nKeep), NULL, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
            ReadFile(hRead, pKept, nKeep, &nRead, NULL) && nRead == nKeep;
    CloseHandle(hRead);
  }

  BOOL bResult = FALSE;
  if (bRead) {
    // The file is truncated once the kept bytes are in memory, so a failed read leaves the old log
    // whole.
    HANDLE hWrite = CreateFileW(m_szLogPath, GENERIC_WRITE, FILE_SHARE_READ, NULL, TRUNCATE_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, NULL);
    if (hWrite != INVALID_HANDLE_VALUE) {
      if (WriteAll(hWrite, kByteOrderMark, sizeof kByteOrderMark) && WriteAll(hWrite, pKept, nKeep) &&
          FlushFileBuffers(hWrite)) {
        m_hFile = hWrite;
        bResult = TRUE;
      } else {
        CloseHandle(hWrite);
      }
    }
  }
  delete[] pKept;
  return bResult;
}

BOOL QzWriteLogLine(LPCWSTR pLine) {
  CQzWriteLogFile* pLog = TheLogFile();
  return pLog ? pLog->WriteLog(pLine) : FALSE;
}

namespace {
// The start of a record in szLine, "hh:mm:ss yyyy-mm-dd  " and the level's
// word; its length, or -1.
int StartLogLine(WCHAR* szLine, int nLevel) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  int nLen = _snwprintf(szLine, kLineUnits, u"%02d:%02d:%02d %04d-%02d-%02d  ", st.wHour, st.wMinute,
                        st.wSecond, st.wYear, st.wMonth, st.wDay);
  if (nLen < 0) return -1;
  wcscpy(szLine + nLen, LevelWordW(nLevel));
  return nLen + (int)wcslen(szLine + nLen);
}

// CR LF after the nLen units of szLine, and the record to the log file.
void EndLogLine(WCHAR* szLine, int nLen) {
  szLine[nLen++] = u'\r';
  szLine[nLen++] = u'\n';
  szLine[nLen] = 0;
  QzWriteLogLine(szLine);
}
}  // namespace

void QzWriteLogW(int nLevel, LPCWSTR pFormat, ...) {
  if (!pFormat) return;
  WCHAR szLine[kLineUnits];
  // The longest record takes 21 + 9 + 192 + 2 + 1 = 225 units, which fits in the 256 of szLine.
  const int nLen = StartLogLine(szLine, nLevel);
  if (nLen < 0) return;

  va_list args;
  va_start(args, pFormat);
  // More than 192 units gives a negative result and the record is dropped; exactly 192 fills the
  // space without a terminator, so the length below is counted with a bound.
  int nMessage = _vsnwprintf(szLine + nLen, QZ_LOG_MAX_MESSAGE, pFormat, args);
  va_end(args);
  // A NUL written into the message (a %c of 0) ends it there: the record keeps
  // its CR LF instead of being cut short and glued to the next one.
  if (nMessage > 0) nMessage = (int)wcsnlen(szLine + nLen, (size_t)nMessage);
  if (nMessage <= 0) return;
  EndLogLine(szLine, nLen + nMessage);
}

void QzWriteLogA(int nLevel, LPCSTR pFormat, ...) {
  if (!pFormat) return;
  WCHAR szLine[kLineUnits];
  const int nLen = StartLogLine(szLine, nLevel);
  if (nLen < 0) return;

  char szMessage[QZ_LOG_MAX_MESSAGE + 1];
  va_list args;
  va_start(args, pFormat);
  int nMessage = _vsnprintf(szMessage, QZ_LOG_MAX_MESSAGE, pFormat, args);
  va_end(args);
  if (nMessage > 0) nMessage = (int)strnlen(szMessage, (size_t)nMessage);  // as QzWriteLogW
  if (nMessage <= 0) return;

  // Widen byte by byte; bytes 0x80..0xFF stay U+0080..U+00FF.
  for (int i = 0; i < nMessage; ++i) szLine[nLen + i] = (WCHAR)(BYTE)szMessage[i];
  EndLogLine(szLine, nLen + nMessage);
}

BOOL QzSetLogFile(LPCWSTR pLogDir, DWORD nMaxLogFileSize) {
  CQzWriteLogFile* pLog = TheLogFile();
  return pLog ? pLog->OpenLogFile(pLogDir, nMaxLogFileSize) : FALSE;
}

void QzCloseLogFile() {
  CQzWriteLogFile* pLog = TheLogFile();
  if (pLog) pLog->CloseLogFile();
}
