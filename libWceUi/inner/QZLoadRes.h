// Bitmap configuration files and the bitmaps made from them.
//
// A bitmap configuration file is a key-and-value document (escapes off):
//   src = path of the .bmp file, relative to the configuration file's folder (required)
//   pa  = true: per-pixel alpha from the ".alpha" file beside the bitmap
//   tc  = false, or hex RRGGBB: transparent colour
//   ca  = false, or 1..255: constant alpha
#pragma once
#include <windows.h>
#include "QuickString.h"

class CWceUiGenericBitmap;

class CReadBitmapConfInfo {
 public:
  CReadBitmapConfInfo();
  ~CReadBitmapConfInfo();

  BOOL LoadBitmapConfFile(LPCTSTR pBitmapConfFile);
  void Reset();

  // Every getter needs a loaded file (check line "m_bLoaded" otherwise).
  LPCTSTR GetBitmapFullPath();
  LPCTSTR GetAlphaFullPath();
  BOOL HasPerPixelAlpha();
  BOOL GetTransColor(COLORREF* pcr);
  BOOL GetConstantAlpha(int* pn);

 private:
  CReadBitmapConfInfo(const CReadBitmapConfInfo&) = delete;
  CReadBitmapConfInfo& operator=(const CReadBitmapConfInfo&) = delete;
  BOOL Read(LPCTSTR pBitmapConfFile);

  CQuickString<32> m_strBitmapFullPath;
  CQuickString<32> m_strAlphaFullPath;
  COLORREF m_crTrans;
  BOOL m_bPerPixelAlpha;
  int m_nConstantAlpha;
  BOOL m_bLoaded;
};

// A new bitmap (owned by the caller) from a configuration file, or NULL.
CWceUiGenericBitmap* QzLoadBitmapFromConfFile(LPCTSTR pBitmapConfFullPath);
// Reloads pGenericBitmap in place (same object, same class) from a configuration file.
BOOL QzLoadBitmapFromConfFile(CWceUiGenericBitmap* pGenericBitmap, LPCTSTR pBitmapConfFullPath);
