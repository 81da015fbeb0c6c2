// The library-wide settings: the program's instance, the window folder (dialog
// and style files), the resource folder (bitmaps, fonts, colours), the pack
// password and the screen's depth and size.
#pragma once
#include <windows.h>
#include "QuickString.h"

class CQzGlobalData {
 public:
  CQzGlobalData();
  ~CQzGlobalData();

  void SetInstance(HINSTANCE hInstance) { m_hInstance = hInstance; }
  HINSTANCE GetInstance() const { return m_hInstance; }

  // Store the folder resolved against the executable's folder, ending in '\'
  // (or in the '/' it was given with). FALSE, and nothing changes, when the
  // folder is NULL, its full path does not fit MAX_PATH or finds no memory.
  BOOL SetWndDir(LPCWSTR pWndDir);
  LPCWSTR GetWndDir() { return m_strWndDir.GetString(); }
  BOOL SetResDir(LPCWSTR pResDir);
  LPCWSTR GetResDir() { return m_strResDir.GetString(); }

  // A heap copy of the password; NULL clears it.
  void SetPackPassword(LPCWSTR pPassword);
  LPCWSTR GetPackPassword() const { return m_pPackPassword; }

  // The screen values are read once, at the first use of any of them.
  int GetBitsPixel();
  void SetBitsPixel(int nBitsPixel) { m_nBitsPixel = nBitsPixel; }
  int GetScreenWidth();
  int GetScreenHeight();
  void ReadScreenInfo();
  // The screen values from "wceui.xml" beside the program (or "c:\wceui.xml"):
  // the root element's "width", "height" and "bitspixel"; 480x272 at 16 bits
  // where the file or a size is missing. Does nothing once the values are known.
  void InitWin();

  // "1.3.0.0" into szVersion (at least 16 units); the number of units written.
  int GetVersionString(LPWSTR szVersion);

 private:
  CQzGlobalData(const CQzGlobalData&) = delete;
  CQzGlobalData& operator=(const CQzGlobalData&) = delete;
  static BOOL ResolveDir(LPCWSTR pDir, CQuickString<32>& rStore);

  HINSTANCE m_hInstance;
  int m_nBitsPixel;
  CQuickString<32> m_strWndDir;
  CQuickString<32> m_strResDir;
  LPWSTR m_pPackPassword;
  int m_nScreenWidth;
  int m_nScreenHeight;
};
