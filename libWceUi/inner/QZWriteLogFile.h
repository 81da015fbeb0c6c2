// The library's log file: one UTF-16 file beside the executable (or in the
// folder given to WceUiSetLogFile), one line per record, flushed after every
// line and kept below a maximum size by cutting away its oldest quarter.
//
// Record: "hh:mm:ss yyyy-mm-dd  " + level word + message (at most 192 units) + CR LF.
// Levels: 1 "info: ", 2 "warning: ", 3 "error: "; any other level has no word.
// An empty message, and one longer than 192 units, leaves no line.
#pragma once
#include <windows.h>

#define QZ_LOG_DEFAULT_MAX_SIZE 512000u
#define QZ_LOG_MIN_MAX_SIZE 4096u
#define QZ_LOG_MAX_MAX_SIZE 10240000u
#define QZ_LOG_MAX_MESSAGE 192

class CQzWriteLogFile {
 public:
  // Opens the default log: the executable's folder, the default maximum.
  CQzWriteLogFile();
  ~CQzWriteLogFile();

  // Re-opens the log as "<folder>\<exe file name>.wceuilog" with the maximum
  // clamped to 4096..10240000 bytes, creating the folder's missing levels.
  // A folder that is NULL, empty or too long for the path is refused with a
  // check line and the open log is left as it was.
  BOOL OpenLogFile(LPCWSTR pLogDir, DWORD nMaxLogFileSize);
  void CloseLogFile();
  // Appends the text as it stands (it already ends in CR LF); on a failed
  // write the log is re-opened in its folder and the write tried once more.
  BOOL WriteLog(LPCWSTR pText);
  // The same for 8-bit text, widened byte by byte (byte b becomes U+00bb).
  BOOL WriteLog(LPCSTR pText);
  // Cuts the file to its newest three quarters once it has reached the maximum.
  BOOL CheckLogSize();

  BOOL IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
  HANDLE GetHandle() const { return m_hFile; }
  LPCWSTR GetLogPath() const { return m_szLogPath; }
  DWORD GetMaxLogFileSize() const { return m_nMaxLogFileSize; }

 private:
  CQzWriteLogFile(const CQzWriteLogFile&) = delete;
  CQzWriteLogFile& operator=(const CQzWriteLogFile&) = delete;
  BOOL WriteAll(HANDLE hFile, const void* pData, DWORD nBytes);

  HANDLE m_hFile;
  WCHAR m_szLogPath[MAX_PATH];
  DWORD m_nMaxLogFileSize;
};

void QzWriteLogW(int nLevel, LPCWSTR pFormat, ...);
void QzWriteLogA(int nLevel, LPCSTR pFormat, ...);
// Re-opens the library's log in another folder (see OpenLogFile).
BOOL QzSetLogFile(LPCWSTR pLogDir, DWORD nMaxLogFileSize);
// Writes an already formatted line (CR LF included) to the library's log.
BOOL QzWriteLogLine(LPCWSTR pLine);
void QzCloseLogFile();
