// The shared bitmaps by id (a library singleton). A bitmap id is the path of a
// bitmap configuration file below "<resource folder>\bitmap\"; all holders of one
// id share one bitmap, loaded on the first get and deleted with the last release.
#pragma once
#include <windows.h>
#include "QZRes.h"

class CWceUiGenericBitmap;

class CQzBitmapResLoader {
 public:
  CQzBitmapResLoader();
  // Logs every bitmap still held; those bitmaps are not deleted.
  ~CQzBitmapResLoader();

  // The shared bitmap of the id ('\' separators) with one more reference, or NULL.
  CWceUiGenericBitmap* Get(LPCTSTR pBitmapID);
  void Release(CWceUiGenericBitmap* pBitmap);
  // Skin change: reloads every shared bitmap in place from the new resource folder.
  BOOL ReLoad();

  // The reference count of an id (0 when not held) and the number of ids held.
  LONG GetRefCount(LPCTSTR pBitmapID) const { return m_Table.GetRefCount(pBitmapID); }
  int GetCount() const { return m_Table.GetCount(); }

 private:
  CQzBitmapResLoader(const CQzBitmapResLoader&) = delete;
  CQzBitmapResLoader& operator=(const CQzBitmapResLoader&) = delete;

  CQzSharedResTable<CWceUiGenericBitmap> m_Table;
};

// The shared bitmap of an id ('/' is taken as '\'); owned by the loader, released
// once per successful get with WceUiReleaseBitmap.
CWceUiGenericBitmap* WceUiGetBitmap(LPCTSTR pBitmapID);
void WceUiReleaseBitmap(CWceUiGenericBitmap* pBitmap);

// Copies an id into pOut (MAX_PATH units) with every '/' turned into '\'; FALSE
// (logged) when it does not fit.
BOOL QzNormalizeResID(LPWSTR pOut, LPCWSTR pID);
