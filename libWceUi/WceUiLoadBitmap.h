// CWceUiLoadBitmap: the bitmap handle that layers, styles and controls keep.
// It holds a shared bitmap by id (fetched on the first GetBitmap and held by one
// reference until Clean), or a private copy of an application bitmap, or nothing.
#pragma once
#include <windows.h>

class CWceUiGenericBitmap;
struct CWceUiLoadBitmapData;

#define WCEUI_RES_BY_ID 100
#define WCEUI_RES_OWN 101

class CWceUiLoadBitmap {
 public:
  CWceUiLoadBitmap();
  explicit CWceUiLoadBitmap(LPCTSTR pBitmapID);
  explicit CWceUiLoadBitmap(CWceUiGenericBitmap* pBitmap);
  CWceUiLoadBitmap(const CWceUiLoadBitmap& rhs);
  ~CWceUiLoadBitmap();
  CWceUiLoadBitmap& operator=(const CWceUiLoadBitmap& rhs);

  // By id; nothing is loaded until GetBitmap. The id held already (without case)
  // changes nothing.
  void SetBitmapFromRes(LPCTSTR pBitmapID);
  // A private copy of a loaded bitmap (which may be this handle's own bitmap);
  // NULL or an empty bitmap leaves the handle empty.
  void SetBitmapFromApp(CWceUiGenericBitmap* pBitmap);
  // The shared bitmap (loaded now when needed), the private copy, or NULL.
  CWceUiGenericBitmap* GetBitmap();
  void Clean();
  // By id: releases the shared bitmap but keeps the id, so the next GetBitmap loads it again.
  void FreeBmpRes();

  int GetType() const;
  LPCTSTR GetID() const;

 private:
  void DoCopy(const CWceUiLoadBitmap& rhs);
  CWceUiLoadBitmapData* GetData() const;
  void TakeCopy(CWceUiGenericBitmap* pBitmap, LPCWSTR pFailLine);

  CWceUiLoadBitmapData* m_pData;
};
