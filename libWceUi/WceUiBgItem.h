// Background image items of a style and their ordered list. An item names a
// bitmap (by id, or a private copy), the part of it to draw, where to draw it in
// the layer, its alignment and zoom, and its common index.
#pragma once
#include <windows.h>
#include "QuickString.h"
#include "WceUiHTList.h"
#include "WceUiLoadBitmap.h"

// Alignment bits of an item: no horizontal bit means left, no vertical bit top.
#define WCEUI_ALIGN_CENTER 1
#define WCEUI_ALIGN_RIGHT 2
#define WCEUI_ALIGN_VCENTER 4
#define WCEUI_ALIGN_BOTTOM 8

struct CWceUiBgItemData {
  CWceUiLoadBitmap m_Bitmap;
  CQuickString<16> m_strName;
  RECT m_rcSrc = {-65535, -65535, 65535, 65535};  // not set: the whole bitmap
  RECT m_rcDst = {-65535, -65535, 65535, 65535};  // not set: the whole layer
  UINT m_nAlign = 0;
  BOOL m_bZoom = FALSE;
  int m_nCommonIndex = 0;
};

class CWceUiBgItem {
 public:
  CWceUiBgItem();
  CWceUiBgItem(const CWceUiBgItem& rhs);
  ~CWceUiBgItem();
  CWceUiBgItem& operator=(const CWceUiBgItem& rhs);

  CWceUiBgItemData* GetData() const;

  void SetName(LPCWSTR pBgItemName);
  LPCWSTR GetName() const;
  void SetBitmapFromRes(LPCWSTR pBitmapID);
  void SetBitmap(CWceUiGenericBitmap* pBitmap);
  CWceUiGenericBitmap* GetBitmap();
  void ReleaseBitmap();
  void FreeBmpRes();
  void SetSrcRect(const RECT* lpRect);
  void GetSrcRect(RECT* lpRect) const;
  void SetDstRect(const RECT* lpRect);
  void GetDstRect(RECT* lpRect) const;
  // Per axis: right wins over centre, vertical centre over bottom; an axis
  // without a bit keeps its value.
  void SetAlign(UINT nFlags);
  UINT GetAlign() const;
  void SetZoom(BOOL bZoom);
  BOOL GetZoom() const;
  void SetCommonIndex(int nCommonIndex);
  int GetCommonIndex() const;

  // The links of the owning list.
  CWceUiListLink m_linkPre;
  CWceUiListLink m_linkNext;

 private:
  void CopyFrom(const CWceUiBgItem& rhs);

  CWceUiBgItemData* m_pBgItemData;
};

typedef CWceUiTypedHTList<CWceUiBgItem> CWceUiBgItemList;

// An ordered list of items, owned: it stores copies of the items given to it.
class CWceUiBgItemCtrl {
 public:
  CWceUiBgItemCtrl();
  CWceUiBgItemCtrl(const CWceUiBgItemCtrl& rhs);
  ~CWceUiBgItemCtrl();
  CWceUiBgItemCtrl& operator=(const CWceUiBgItemCtrl& rhs);

  CWceUiBgItemList* GetData() const;

  int GetCount() const;
  CWceUiBgItem* GetHead() const;
  CWceUiBgItem* GetTail() const;
  CWceUiBgItem* GetAt(int nIndex) const;
  CWceUiBgItem* GetNext(CWceUiBgItem* pCurBgItem) const;
  CWceUiBgItem* GetPre(CWceUiBgItem* pCurBgItem) const;
  // The first item whose name equals pName exactly, or NULL.
  CWceUiBgItem* GetByName(LPCWSTR pName) const;

  CWceUiBgItem* AddHead(const CWceUiBgItem& bgItem);
  CWceUiBgItem* AddTail(const CWceUiBgItem& bgItem);
  // A NULL position links at the head (InsertBefore) or the tail (InsertAfter).
  CWceUiBgItem* InsertBefore(CWceUiBgItem* pPosition, const CWceUiBgItem& bgItem);
  CWceUiBgItem* InsertAfter(CWceUiBgItem* pPosition, const CWceUiBgItem& bgItem);
  BOOL Remove(CWceUiBgItem* pDelBgItem);
  void RemoveAll();

 private:
  void AddCopiesOf(const CWceUiBgItemCtrl& rhs);
  BOOL IsMine(CWceUiBgItem* pBgItem) const;

  CWceUiBgItemList* m_pCtrlData;
};
