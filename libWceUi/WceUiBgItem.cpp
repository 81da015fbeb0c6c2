/*
 * Keeps the background pictures of a style as items in an owned, ordered list. An item's fields
 * live in a heap record and a list's state in a heap list object, so the methods test that pointer
 * through GetData and turn a failed allocation into no action or a default result. Adding an item
 * links a heap copy of it, and removing one unlinks the copy and then deletes it. Setters and list
 * changes also announce themselves to the drawing code, either directly or through the handing out
 * of the record.
 */
#include "WceUiBgItem.h"
#include "QZDrawStamp.h"
#include <new>
#include "QZCheck.h"

// A failed allocation leaves m_pBgItemData NULL rather than throwing; the methods then do nothing
// or return a default.
CWceUiBgItem::CWceUiBgItem() : m_pBgItemData(new (std::nothrow) CWceUiBgItemData) {}

// The new record starts with its defaults, so there is no bitmap to release before the copy.
CWceUiBgItem::CWceUiBgItem(const CWceUiBgItem& rhs) : m_pBgItemData(new (std::nothrow) CWceUiBgItemData) {
  CopyFrom(rhs);
}

CWceUiBgItem::~CWceUiBgItem() {
  ReleaseBitmap();
  delete m_pBgItemData;
}

// The self test is needed: ReleaseBitmap would otherwise clean the very bitmap that CopyFrom is
// about to read.
CWceUiBgItem& CWceUiBgItem::operator=(const CWceUiBgItem& rhs) {
  if (this != &rhs) {
    ReleaseBitmap();
    CopyFrom(rhs);
  }
  return *this;
}

// Copies the record only. m_linkPre and m_linkNext stay as they are, because they describe this
// item's place in its own list; overwriting them would break that list. If either record is
// missing, the target keeps what it has.
void CWceUiBgItem::CopyFrom(const CWceUiBgItem& rhs) {
  CWceUiBgItemData* pData = GetData();
  CWceUiBgItemData* pRhs = rhs.GetData();
  if (!pData || !pRhs) return;
  pData->m_Bitmap = pRhs->m_Bitmap;
  pData->m_strName = pRhs->m_strName;
  pData->m_rcSrc = pRhs->m_rcSrc;
  pData->m_rcDst = pRhs->m_rcDst;
  pData->m_nAlign = pRhs->m_nAlign;
  pData->m_bZoom = pRhs->m_bZoom;
  pData->m_nCommonIndex = pRhs->m_nCommonIndex;
}

// Handed out to be changed in place too: each call counts as a change, except
// while this thread draws a layer tree (WceUiRecordHandedOut).
CWceUiBgItemData* CWceUiBgItem::GetData() const {
  WceUiRecordHandedOut();
  QZ_CHECK(NULL != m_pBgItemData);
  return m_pBgItemData;
}

void CWceUiBgItem::SetName(LPCWSTR pBgItemName) {
  if (!QZ_CHECK(NULL != pBgItemName) || !GetData()) return;
  m_pBgItemData->m_strName.SetString(pBgItemName);
}

// Gives an empty string instead of NULL when the record is missing, so GetByName can hand the
// result straight to wcscmp.
LPCWSTR CWceUiBgItem::GetName() const { return GetData() ? m_pBgItemData->m_strName.GetString() : u""; }

void CWceUiBgItem::SetBitmapFromRes(LPCWSTR pBitmapID) {
  if (!QZ_CHECK(NULL != pBitmapID) || !QZ_CHECK(*pBitmapID) || !GetData()) return;
  m_pBgItemData->m_Bitmap.SetBitmapFromRes(pBitmapID);
}

void CWceUiBgItem::SetBitmap(CWceUiGenericBitmap* pBitmap) {
  if (!GetData()) return;
  m_pBgItemData->m_Bitmap.SetBitmapFromApp(pBitmap);
}

CWceUiGenericBitmap* CWceUiBgItem::GetBitmap() { return GetData() ? m_pBgItemData->m_Bitmap.GetBitmap() : NULL; }

void CWceUiBgItem::ReleaseBitmap() {
  if (GetData()) m_pBgItemData->m_Bitmap.Clean();
}

void CWceUiBgItem::FreeBmpRes() {
  if (GetData()) m_pBgItemData->m_Bitmap.FreeBmpRes();
}

void CWceUiBgItem::SetSrcRect(const RECT* lpRect) {
  if (!QZ_CHECK(NULL != lpRect) || !GetData()) return;
  // GetData does not count as a change while this thread draws a layer tree, so the setters of
  // plain fields announce their change themselves.
  WceUiDrawStateChanged();
  m_pBgItemData->m_rcSrc = *lpRect;
}

void CWceUiBgItem::GetSrcRect(RECT* lpRect) const {
  if (!QZ_CHECK(NULL != lpRect) || !GetData()) return;
  *lpRect = m_pBgItemData->m_rcSrc;
}

void CWceUiBgItem::SetDstRect(const RECT* lpRect) {
  if (!QZ_CHECK(NULL != lpRect) || !GetData()) return;
  WceUiDrawStateChanged();
  m_pBgItemData->m_rcDst = *lpRect;
}

void CWceUiBgItem::GetDstRect(RECT* lpRect) const {
  if (!QZ_CHECK(NULL != lpRect) || !GetData()) return;
  *lpRect = m_pBgItemData->m_rcDst;
}

void CWceUiBgItem::SetAlign(UINT nFlags) {
  if (!GetData()) return;
  WceUiDrawStateChanged();
  UINT& nAlign = m_pBgItemData->m_nAlign;
  // Setting a bit clears its rival on the same axis, so the two are not left set together by this
  // call. With nAlign 5 (centre, vertical centre) and nFlags 2, the result is (5 | 2) & ~1 = 6:
  // right, vertical centre. With nFlags 0 both axes stay as they were.
  if (nFlags & WCEUI_ALIGN_RIGHT)
    nAlign = (nAlign | WCEUI_ALIGN_RIGHT) & ~WCEUI_ALIGN_CENTER;
  else if (nFlags & WCEUI_ALIGN_CENTER)
    nAlign = (nAlign | WCEUI_ALIGN_CENTER) & ~WCEUI_ALIGN_RIGHT;
  // The vertical axis is settled separately from the horizontal one: nAlign 6 with nFlags 8 gives
  // (6 | 8) & ~4 = 10, right and bottom.
  if (nFlags & WCEUI_ALIGN_VCENTER)
    nAlign = (nAlign | WCEUI_ALIGN_VCENTER) & ~WCEUI_ALIGN_BOTTOM;
  else if (nFlags & WCEUI_ALIGN_BOTTOM)
    nAlign = (nAlign | WCEUI_ALIGN_BOTTOM) & ~WCEUI_ALIGN_VCENTER;
}

UINT CWceUiBgItem::GetAlign() const { return GetData() ? m_pBgItemData->m_nAlign : 0; }

void CWceUiBgItem::SetZoom(BOOL bZoom) {
  if (!GetData()) return;
  WceUiDrawStateChanged();
  m_pBgItemData->m_bZoom = bZoom;
}

BOOL CWceUiBgItem::GetZoom() const { return GetData() ? m_pBgItemData->m_bZoom : FALSE; }

void CWceUiBgItem::SetCommonIndex(int nCommonIndex) {
  if (!GetData()) return;
  WceUiDrawStateChanged();
  m_pBgItemData->m_nCommonIndex = nCommonIndex;
}

int CWceUiBgItem::GetCommonIndex() const { return GetData() ? m_pBgItemData->m_nCommonIndex : 0; }

namespace {

// The links lie inside the items, and the list is told their offsets. An item has one pair of
// links, so it can be in only one list at a time.
CWceUiBgItemList* NewItemList() {
  return new (std::nothrow) CWceUiBgItemList(WCEUI_LINK_OFFSET(CWceUiBgItem, m_linkPre),
                                             WCEUI_LINK_OFFSET(CWceUiBgItem, m_linkNext));
}

}  // namespace

CWceUiBgItemCtrl::CWceUiBgItemCtrl() : m_pCtrlData(NewItemList()) {}

CWceUiBgItemCtrl::CWceUiBgItemCtrl(const CWceUiBgItemCtrl& rhs) : m_pCtrlData(NewItemList()) { AddCopiesOf(rhs); }

// The items go first, since RemoveAll needs the list object to reach them.
CWceUiBgItemCtrl::~CWceUiBgItemCtrl() {
  RemoveAll();
  delete m_pCtrlData;
}

// Without the self test RemoveAll would empty the source before it is copied.
CWceUiBgItemCtrl& CWceUiBgItemCtrl::operator=(const CWceUiBgItemCtrl& rhs) {
  if (this != &rhs) {
    RemoveAll();
    AddCopiesOf(rhs);
  }
  return *this;
}

// Appending at the tail keeps the order of rhs. An item that cannot be allocated is left out and
// the copying goes on with the next.
void CWceUiBgItemCtrl::AddCopiesOf(const CWceUiBgItemCtrl& rhs) {
  if (!rhs.GetData()) return;
  for (CWceUiBgItem* p = rhs.m_pCtrlData->GetHead(); p; p = rhs.m_pCtrlData->GetNext(p)) AddTail(*p);
}

// Handed out to be changed in place too (items linked, unlinked, reordered): as
// an item's record (WceUiRecordHandedOut).
CWceUiBgItemList* CWceUiBgItemCtrl::GetData() const {
  WceUiRecordHandedOut();
  QZ_CHECK(NULL != m_pCtrlData);
  return m_pCtrlData;
}

int CWceUiBgItemCtrl::GetCount() const { return GetData() ? m_pCtrlData->GetCount() : 0; }
CWceUiBgItem* CWceUiBgItemCtrl::GetHead() const { return GetData() ? m_pCtrlData->GetHead() : NULL; }
CWceUiBgItem* CWceUiBgItemCtrl::GetTail() const { return GetData() ? m_pCtrlData->GetTail() : NULL; }
CWceUiBgItem* CWceUiBgItemCtrl::GetAt(int nIndex) const {
  // Valid indexes run from 0 to count - 1; with three items, 3 gives NULL.
  if (!GetData() || nIndex < 0 || nIndex >= m_pCtrlData->GetCount()) return NULL;
  return m_pCtrlData->GetAt(nIndex);
}

CWceUiBgItem* CWceUiBgItemCtrl::GetNext(CWceUiBgItem* pCurBgItem) const {
  if (!QZ_CHECK(NULL != pCurBgItem) || !GetData()) return NULL;
  return m_pCtrlData->GetNext(pCurBgItem);
}

CWceUiBgItem* CWceUiBgItemCtrl::GetPre(CWceUiBgItem* pCurBgItem) const {
  if (!QZ_CHECK(NULL != pCurBgItem) || !GetData()) return NULL;
  return m_pCtrlData->GetPre(pCurBgItem);
}

CWceUiBgItem* CWceUiBgItemCtrl::GetByName(LPCWSTR pName) const {
  if (!QZ_CHECK(NULL != pName) || !GetData()) return NULL;
  for (CWceUiBgItem* p = m_pCtrlData->GetHead(); p; p = m_pCtrlData->GetNext(p)) {
    if (wcscmp(p->GetName(), pName) == 0) return p;
  }
  return NULL;
}

CWceUiBgItem* CWceUiBgItemCtrl::AddHead(const CWceUiBgItem& bgItem) {
  WceUiDrawStateChanged();
  return InsertBefore(NULL, bgItem);
}

CWceUiBgItem* CWceUiBgItemCtrl::AddTail(const CWceUiBgItem& bgItem) {
  WceUiDrawStateChanged();
  return InsertAfter(NULL, bgItem);
}

// The copy is made first and belongs to the list once linked. If pPosition is not in this list, or
// the list refuses the link, the copy is deleted and NULL comes back. The returned pointer is to
// the copy, not to bgItem.
CWceUiBgItem* CWceUiBgItemCtrl::InsertBefore(CWceUiBgItem* pPosition, const CWceUiBgItem& bgItem) {
  if (!GetData()) return NULL;
  CWceUiBgItem* pBgItem = new (std::nothrow) CWceUiBgItem(bgItem);
  if (!QZ_CHECK(NULL != pBgItem)) return NULL;
  CWceUiBgItem* pLinked = NULL;
  if (!pPosition)
    pLinked = m_pCtrlData->AddHead(pBgItem);
  else if (IsMine(pPosition))
    pLinked = m_pCtrlData->InsertBefore(pPosition, pBgItem);
  if (!pLinked) delete pBgItem;
  return pLinked;
}

CWceUiBgItem* CWceUiBgItemCtrl::InsertAfter(CWceUiBgItem* pPosition, const CWceUiBgItem& bgItem) {
  if (!GetData()) return NULL;
  CWceUiBgItem* pBgItem = new (std::nothrow) CWceUiBgItem(bgItem);
  if (!QZ_CHECK(NULL != pBgItem)) return NULL;
  CWceUiBgItem* pLinked = NULL;
  if (!pPosition)
    pLinked = m_pCtrlData->AddTail(pBgItem);
  else if (IsMine(pPosition))
    pLinked = m_pCtrlData->InsertAfter(pPosition, pBgItem);
  if (!pLinked) delete pBgItem;
  return pLinked;
}

BOOL CWceUiBgItemCtrl::Remove(CWceUiBgItem* pDelBgItem) {
  WceUiDrawStateChanged();
  if (!QZ_CHECK(NULL != pDelBgItem) || !GetData()) return FALSE;
  // Membership is tested before unlinking, so an item of another list is neither unlinked nor
  // deleted. After success the caller's pointer is dead; a loop that removes items must fetch the
  // next one beforehand.
  if (!IsMine(pDelBgItem) || !m_pCtrlData->Remove(pDelBgItem)) return FALSE;
  delete pDelBgItem;
  return TRUE;
}

// The list's own check only sees that an item's neighbours link back to it, which
// an inner item of another list passes too; such an item must not be unlinked
// (or deleted) by this list, nor serve it as a place. The lists are short.
BOOL CWceUiBgItemCtrl::IsMine(CWceUiBgItem* pBgItem) const { return m_pCtrlData->Find(pBgItem) != NULL; }

// Each head is unlinked before it is deleted, so the loop does not step through a freed item.
// Pointers got earlier from this list are dead afterwards.
void CWceUiBgItemCtrl::RemoveAll() {
  WceUiDrawStateChanged();
  if (!GetData()) return;
  while (!m_pCtrlData->IsEmpty()) delete m_pCtrlData->RemoveHead();
}
