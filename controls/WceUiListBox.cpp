/*
 * Keeps rows of text with state, data and image, and draws them through a cache picture used as a
 * ring: content row c lies at cache row c mod height, so scrolling moves no pixels inside it. For
 * a paint, PlanFromCache decides which rows come from the ring and which are drawn;
 * OnDrawBackGround and OnDrawText both follow that plan, and OnDrawText stores the new rows back
 * before the scrollbar goes on top. In a scroll step the kept rows may stay owed to the window
 * bitmap through CWceUiListBoxDebt, so the ring must outlive the debt. Changes to rows mark the
 * cache dirty or redraw one row.
 */
#include "WceUiListBox.h"
#include "QZDrawStamp.h"
#include <climits>
#include <new>
#include <optional>
#include "QZConvenientDC.h"
#include "QZRes.h"
#include "QZWriteLogFile.h"
#include "WceUiBgColorCtrl.h"
#include "WceUiCommon.h"
#include "WceUiFilterCtrl.h"
#include "WceUiGenericBitmap.h"
#include "WceUiLayerCtrl.h"
#include "WceUiRealWnd.h"
#include "WceUiStyle.h"
#include "WceUiXml.h"

namespace {

const BLENDFUNCTION kPixelAlpha = {AC_SRC_OVER, 0, 0, AC_SRC_ALPHA};

// NULL becomes an empty text. The caller owns the result and frees it with delete[]; NULL means
// there was no memory.
WCHAR* CopyText(LPCWSTR pText) {
  if (pText == NULL) pText = u"";
  size_t n = wcslen(pText);
  WCHAR* p = new (std::nothrow) WCHAR[n + 1];
  if (p != NULL) memcpy(p, pText, (n + 1) * sizeof(WCHAR));
  return p;
}

// Draws pSrc placed at rcPlaced, only where it meets rcCut; the source follows
// the cut. Per-pixel alpha when bAlpha and the picture has it, else a copy.
void DrawCut(CWceUiGenericBitmap* pDst, const RECT& rcPlaced, const RECT& rcCut, CWceUiGenericBitmap* pSrc,
             BOOL bAlpha) {
  RECT rc;
  if (!IntersectRect(&rc, &rcPlaced, &rcCut)) return;
  // A picture placed at y = -6 and cut at 0 is read from its row 6.
  int xSrc = rc.left - rcPlaced.left, ySrc = rc.top - rcPlaced.top;
  int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  if (bAlpha && pSrc->HasPerPixelAlpha())
    pDst->AlphaBlend(rc.left, rc.top, cx, cy, pSrc, xSrc, ySrc, kPixelAlpha);
  else
    pDst->BitBlt(rc.left, rc.top, cx, cy, pSrc, xSrc, ySrc, SRCCOPY);
}

RECT MakeRect(int x, int y, int cx, int cy) { return RECT{x, y, x + cx, y + cy}; }

// A whole decimal number (leading blanks and sign allowed) or FALSE.
BOOL ReadInt(LPCWSTR p, int* pnValue) {
  WCHAR* pEnd = NULL;
  long v = wcstol(p, &pEnd, 10);
  if (pEnd == p) return FALSE;
  *pnValue = (int)v;
  return TRUE;
}

}  // namespace

// -1 stands for "no row" in the selection, highlight and pressed row. The cache starts dirty, so
// the first drawing makes every visible row.
CWceUiListBox::CWceUiListBox()
    : m_nItemHeight(20),
      m_nCurSel(-1),
      m_bShowScrollBar(TRUE),
      m_bUseCache(TRUE),
      m_pCache(NULL),
      m_nCachePos(0),
      m_nHighlight(-1),
      m_crSelectText(0),
      m_nPressedRow(-1),
      m_bDrawItemImage(FALSE),
      m_nItemImageWidth(0),
      m_bCacheDirty(TRUE),
      m_nTextLeftOffset(5),
      m_dwDrawCount(0),
      m_Debt(this) {
  SetVertical(TRUE);
}

CWceUiListBox::~CWceUiListBox() {
  m_bmpLineNormal.Clean();
  m_bmpLineSelect.Clean();
  m_bmpScrollTop.Clean();
  m_bmpScrollMiddle.Clean();
  m_bmpScrollBottom.Clean();
  m_bmpCheck.Clean();
  m_bmpDefaultImage.Clean();
  FreeItems();
  // Owed rows are read from the cache picture, so they are paid before it is deleted.
  PayDebt();
  delete m_pCache;
  m_pCache = NULL;
}

// Frees the rows and their texts; the images set by SetItemImage are not owned here and stay
// alive.
void CWceUiListBox::FreeItems() {
  for (int i = 0; i < m_arrItems.GetSize(); ++i) {
    CWceUiListBoxItem* pItem = m_arrItems[i];
    delete[] pItem->pText;
    delete pItem;
  }
  m_arrItems.RemoveAll();
}

void CWceUiListBox::SetProperties(CWceUiXmlElem* pElem) {
  if (pElem != NULL) {
    int n = 0;
    if (LPCWSTR p = pElem->GetAttribute(u"extra_scroll")) SetExtraScroll(_wtol(p));
    if (LPCWSTR p = pElem->GetAttribute(u"item_height")) {
      // The row height is a divisor in RowFromPoint and GetVisibleItems, so a value below 1 is
      // refused and the old one stays.
      if (ReadInt(p, &n) && n >= 1)
        m_nItemHeight = n;
      else
        QzWriteLogW(3, u"CWceUiListBox: item_height \"%s\" is no height, %d stays", p, m_nItemHeight);
    }
    if (LPCWSTR p = pElem->GetAttribute(u"linebg_normal")) m_bmpLineNormal.SetBitmapFromRes(p);
    if (LPCWSTR p = pElem->GetAttribute(u"linebg_select")) m_bmpLineSelect.SetBitmapFromRes(p);
    if (LPCWSTR p = pElem->GetAttribute(u"scrollbar_top")) m_bmpScrollTop.SetBitmapFromRes(p);
    if (LPCWSTR p = pElem->GetAttribute(u"scrollbar_middle")) m_bmpScrollMiddle.SetBitmapFromRes(p);
    if (LPCWSTR p = pElem->GetAttribute(u"scrollbar_bottom")) m_bmpScrollBottom.SetBitmapFromRes(p);
    if (LPCWSTR p = pElem->GetAttribute(u"textcolor_select")) {
      // The attribute is hexadecimal RRGGBB while a COLORREF keeps red in the low byte: "FF8000"
      // becomes RGB(255, 128, 0).
      DWORD v = (DWORD)wcstoul(p, NULL, 16);
      m_crSelectText = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    if (LPCWSTR p = pElem->GetAttribute(u"item_check")) m_bmpCheck.SetBitmapFromRes(p);
    if (LPCWSTR p = pElem->GetAttribute(u"item_image_width")) m_nItemImageWidth = _wtol(p);
    if (LPCWSTR p = pElem->GetAttribute(u"draw_item_image")) m_bDrawItemImage = wcscmp(p, u"true") == 0;
    // Depends on draw_item_image having been read just before.
    if (m_bDrawItemImage)
      if (LPCWSTR p = pElem->GetAttribute(u"default_item_image")) m_bmpDefaultImage.SetBitmapFromRes(p);
    if (LPCWSTR p = pElem->GetAttribute(u"text_left_offset")) m_nTextLeftOffset = _wtol(p);
  }
  CWceUiScrollLayer::SetProperties(pElem);
}

void CWceUiListBox::OnInitLayer() {
  RECT rc;
  GetClientRect(&rc);
  PrepareCache(NULL, rc.right - rc.left, rc.bottom - rc.top);
  CWceUiScrollLayer::OnInitLayer();
}

// Makes sure the cache fits the list's size and the target's colour depth, and keeps its content
// if it already does. Otherwise a new, dirty picture is made. On FALSE there is no cache, and
// OnDrawText draws the rows straight to its target without storing them.
BOOL CWceUiListBox::PrepareCache(CWceUiGenericBitmap* pDrawBitmap, int nWidth, int nHeight) {
  int nBits = pDrawBitmap != NULL ? pDrawBitmap->GetBitsPixel() : WceUiGetBitsPixel();
  // Depths other than 32 share a 16-bit cache.
  if (nBits != 32) nBits = 16;
  if (m_pCache != NULL && m_pCache->IsLoaded() && m_pCache->GetBitsPixel() == nBits && m_pCache->GetWidth() == nWidth &&
      m_pCache->GetHeight() == nHeight)
    return TRUE;
  m_bCacheDirty = TRUE;
  // The old ring still holds rows the window bitmap may lack.
  PayDebt();
  delete m_pCache;
  m_pCache = NULL;
  if (nWidth <= 0 || nHeight <= 0) return FALSE;
  m_pCache = WceUiCreateBitmapObject(nBits);
  if (m_pCache == NULL || !m_pCache->CreateDIB(nWidth, nHeight)) {
    QzWriteLogW(3, u"CWceUiListBox: no cache picture of %d x %d", nWidth, nHeight);
    delete m_pCache;
    m_pCache = NULL;
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Rows

int CWceUiListBox::AddString(LPCTSTR pText, BOOL bRedraw) {
  int nIndex = -1;
  CWceUiListBoxItem* pItem = new (std::nothrow) CWceUiListBoxItem{CopyText(pText), 0, 0, NULL};
  if (pItem != NULL && pItem->pText != NULL) nIndex = m_arrItems.Add(pItem);
  // Covers a failed text copy and a failed Add alike; the row was not taken over, so it is freed
  // here.
  if (nIndex < 0 && pItem != NULL) {
    delete[] pItem->pText;
    delete pItem;
  }
  if (nIndex >= 0) WceUiDrawStateChanged();  // the row is drawn also when its redraw is left to the caller
  UpdateScrollRange(TRUE);
  if (bRedraw) InvalidateRect(NULL);
  m_bCacheDirty = TRUE;
  return nIndex;
}

void CWceUiListBox::ResetContent() {
  FreeItems();
  // The stored indices named rows that are now gone.
  m_nPressedRow = -1;
  m_nHighlight = -1;
  m_nCurSel = -1;
  SetScrollPos(0, FALSE);
  UpdateScrollRange(FALSE);
  InvalidateRect(NULL);
  m_bCacheDirty = TRUE;
}

void CWceUiListBox::UpdateScrollRange(BOOL bRedraw) {
  RECT rc;
  GetClientRect(&rc);
  // Counted in 64 bits, as rows times height may pass the int range. 30 rows of 20 pixels in a
  // 200-pixel list give a maximum of 400; a list that fits gives 0.
  long long nMax = (long long)m_arrItems.GetSize() * m_nItemHeight - (rc.bottom - rc.top);
  if (nMax < 0) nMax = 0;
  if (nMax > INT_MAX) nMax = INT_MAX;
  SetScrollRange(0, (int)nMax, bRedraw);
}

int CWceUiListBox::SetTopIndex(int nIndex, BOOL bRedraw) {
  if (!IsValidIndex(nIndex)) return -1;
  long long nPos = (long long)nIndex * m_nItemHeight;
  // Near the end the row cannot reach the top: with that maximum of 400, row 25 would need 500, so
  // row 20 stands on top instead.
  if (nPos > m_nMax) nPos = m_nMax;
  if (nPos < m_nMin) nPos = m_nMin;
  SetScrollPos((int)nPos, bRedraw);
  return 0;
}

BOOL CWceUiListBox::SetItemState(int nIndex, DWORD dwState, BOOL bRedraw) {
  if (!IsValidIndex(nIndex)) return FALSE;
  CWceUiListBoxItem* pItem = m_arrItems[nIndex];
  // An unchanged state counts as success and causes no drawing.
  if (pItem->dwState == dwState) return TRUE;
  WceUiDrawStateChanged();  // the row is drawn anew also when its redraw is left to the caller
  pItem->dwState = dwState;
  if (bRedraw)
    RedrawRow(nIndex);  // refreshes that row of the cache, or marks it dirty
  else
    m_bCacheDirty = TRUE;
  return TRUE;
}

BOOL CWceUiListBox::GetItemState(int nIndex, DWORD* pdwState) const {
  if (!IsValidIndex(nIndex) || pdwState == NULL) return FALSE;
  *pdwState = m_arrItems[nIndex]->dwState;
  return TRUE;
}

BOOL CWceUiListBox::SetItemImage(int nIndex, CWceUiGenericBitmap* pBitmap) {
  if (!IsValidIndex(nIndex) || (pBitmap != NULL && !pBitmap->IsLoaded())) return FALSE;
  // Only the pointer is kept, so the picture must stay alive while the row refers to it. NULL
  // brings back the default image.
  m_arrItems[nIndex]->pImage = pBitmap;
  m_bCacheDirty = TRUE;
  InvalidateRect(NULL);
  return TRUE;
}

DWORD_PTR CWceUiListBox::GetItemData(int nIndex) const {
  // A stored value of -1 cannot be told from this answer.
  if (!IsValidIndex(nIndex)) return (DWORD_PTR)-1;
  return m_arrItems[nIndex]->dwData;
}

int CWceUiListBox::SetItemData(int nIndex, DWORD_PTR dwData) {
  if (!IsValidIndex(nIndex)) return -1;
  m_arrItems[nIndex]->dwData = dwData;
  return 0;
}

LPCWSTR CWceUiListBox::GetText(int nIndex) const { return IsValidIndex(nIndex) ? m_arrItems[nIndex]->pText : NULL; }

void CWceUiListBox::SetShowScrollBar(BOOL bShow) {
  // Compares truth values, since two nonzero BOOLs can differ. The cache stays valid because it
  // holds no scrollbar.
  if (!m_bShowScrollBar == !bShow) return;
  WceUiDrawStateChanged();
  m_bShowScrollBar = bShow;
}

int CWceUiListBox::SetCurSel(int nIndex, BOOL bRedraw) {
  if (!IsValidIndex(nIndex)) return -1;
  // The check mark is exclusive: other rows lose theirs before the chosen one gets it. With
  // bRedraw, each changed row is repainted on its own.
  for (int i = 0; i < m_arrItems.GetSize(); ++i) {
    DWORD dwState = m_arrItems[i]->dwState;
    if (i != nIndex && (dwState & WCEUI_LBS_CHECK)) SetItemState(i, dwState & ~(DWORD)WCEUI_LBS_CHECK, bRedraw);
  }
  DWORD dwState = m_arrItems[nIndex]->dwState;
  if (!(dwState & WCEUI_LBS_CHECK)) SetItemState(nIndex, dwState | WCEUI_LBS_CHECK, bRedraw);
  m_nCurSel = nIndex;
  return nIndex;
}

int CWceUiListBox::RowFromPoint(POINT pt) const {
  POINT ptClient = pt;
  WindowToClient(&ptClient);
  // With the list scrolled by 50 and rows of 20, a tap at client y = 35 gives 85 / 20 = row 4.
  long long nOffset = (long long)m_nPos + ptClient.y;
  long long nRow = nOffset / m_nItemHeight;  // towards zero: the gap above row 0 is row 0
  if (nRow < 0 || nRow >= m_arrItems.GetSize()) return -1;
  return (int)nRow;
}

// Repaints one row at once. m_nHighlight is set just for the span of UpdateWindow, where
// PlanFromCache reads it and limits the drawing to that row; OnDrawText raises m_dwDrawCount,
// which shows whether the paint really happened.
void CWceUiListBox::RedrawRow(int nIndex) {
  CWceUiRealWnd* pWnd = GetWindow();
  DWORD dwDraws = m_dwDrawCount;
  m_nHighlight = nIndex;
  InvalidateRect(NULL);
  if (pWnd != NULL) pWnd->UpdateWindow();
  m_nHighlight = -1;
  // Not painted now (no window, hidden): the next paint draws every row.
  if (m_dwDrawCount == dwDraws) m_bCacheDirty = TRUE;
}

// ---------------------------------------------------------------------------
// Pen

void CWceUiListBox::OnLButtonDown(UINT nFlags, POINT pt) {
  m_nPressedRow = RowFromPoint(pt);
  if (m_nPressedRow != -1) RedrawRow(m_nPressedRow);
  CWceUiScrollLayer::OnLButtonDown(nFlags, pt);
}

void CWceUiListBox::OnMouseMove(UINT nFlags, POINT pt) {
  CWceUiScrollLayer::OnMouseMove(nFlags, pt);
  // The base class has handled the move by now, so a drag that begins with it already cancels the
  // press.
  if (IsDragging() && m_nPressedRow != -1) {
    int nRow = m_nPressedRow;
    // Cleared before the redraw, because the selected look depends on m_nPressedRow.
    m_nPressedRow = -1;
    if (IsValidIndex(nRow)) RedrawRow(nRow);
  }
}

void CWceUiListBox::OnLButtonUp(UINT nFlags, POINT pt) {
  CWceUiScrollLayer::OnLButtonUp(nFlags, pt);
  if (m_nPressedRow == -1) return;
  int nRow = m_nPressedRow;
  m_nPressedRow = -1;
  // The rows may have changed since the press: a click only for a row that still exists.
  if (!IsValidIndex(nRow)) return;
  // A click moves the current selection but leaves the check marks alone; those change through
  // SetItemState and SetCurSel.
  m_nCurSel = nRow;
  // Posted, not sent, so the receiver runs later from the message queue, after this method is done
  // with the row.
  if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->PostMessage(WCEUI_WM_LISTBOX_CLICK, 1, (LPARAM)this);
  RedrawRow(nRow);
}

void CWceUiListBox::OnCaptureChanged() {
  CWceUiScrollLayer::OnCaptureChanged();
  // A lost capture ends the press without a click message; the row just gets its normal look back.
  if (m_nPressedRow == -1) return;
  int nRow = m_nPressedRow;
  m_nPressedRow = -1;
  if (IsValidIndex(nRow)) RedrawRow(nRow);
}

// ---------------------------------------------------------------------------
// Drawing

BOOL CWceUiListBox::GetVisibleItems(const RECT& rcList, const RECT& rcClip, int* pnFirst, int* pnLast) const {
  int nCount = m_arrItems.GetSize();
  if (nCount == 0) return FALSE;
  long long nTop = (long long)rcList.top - m_nPos;
  long long nBottom = nTop + (long long)nCount * m_nItemHeight;
  long long nLow = nTop > rcClip.top ? nTop : rcClip.top;
  long long nHigh = nBottom < rcClip.bottom ? nBottom : rcClip.bottom;
  // Also keeps the results in range: past this test the clip and the rows really overlap.
  if (nLow >= nHigh || rcClip.left >= rcClip.right || rcList.left >= rcList.right) return FALSE;
  *pnFirst = (int)((nLow - nTop) / m_nItemHeight);
  *pnLast = (int)((nHigh - nTop - 1) / m_nItemHeight);
  return TRUE;
}

// Copies list rows y0 to y1 between the draw bitmap and the ring, into the ring when bStore is
// set.
void CWceUiListBox::CopyRing(CWceUiGenericBitmap* pDrawBitmap, const RECT& rcList, int y0, int y1, BOOL bStore,
                             int nLeft, int nRight) {
  if (!bStore) {
    RingOut(pDrawBitmap, NULL, POINT{rcList.left, rcList.top}, m_nPos, y0, y1, nLeft, nRight);
    return;
  }
  if (m_pCache == NULL || y0 >= y1) return;
  const int nWidth = rcList.right - rcList.left, nHeight = m_pCache->GetHeight();
  while (y0 < y1) {
    // The cache row of list row y0; a position above the range wraps too.
    int r = (int)(((long long)m_nPos + y0) % nHeight);
    if (r < 0) r += nHeight;
    // A run stops at the ring's end and goes on at row 0. With height 200 and position 350, list
    // rows 0 to 49 are cache rows 150 to 199, and list rows 50 to 199 are cache rows 0 to 149.
    int n = y1 - y0 < nHeight - r ? y1 - y0 : nHeight - r;
    m_pCache->BitBlt(0, r, nWidth, n, pDrawBitmap, rcList.left, rcList.top + y0, SRCCOPY);
    y0 += n;
  }
}

// Copies ring rows to the bitmap, or to hDC when one is given. The position is a parameter because
// a debt must be read at the position it was made with, not at the list's present one.
void CWceUiListBox::RingOut(CWceUiGenericBitmap* pDrawBitmap, HDC hDC, POINT ptList, int nPos, int y0, int y1,
                            int nLeft, int nRight) {
  if (m_pCache == NULL || y0 >= y1) return;
  const int nHeight = m_pCache->GetHeight();
  if (nLeft < 0) nLeft = 0;
  if (nRight > m_pCache->GetWidth()) nRight = m_pCache->GetWidth();
  if (nLeft >= nRight) return;
  while (y0 < y1) {
    // The cache row of list row y0 (the ring holds list content row c at row
    // c mod height); a position above the range wraps too.
    int r = (int)(((long long)nPos + y0) % nHeight);
    // The remainder of a negative number is negative in C++: -30 % 200 is -30, which means cache
    // row 170.
    if (r < 0) r += nHeight;
    int n = y1 - y0 < nHeight - r ? y1 - y0 : nHeight - r;
    if (hDC != NULL)
      m_pCache->BltToDc(hDC, ptList.x + nLeft, ptList.y + y0, nRight - nLeft, n, nLeft, r, SRCCOPY);
    else
      pDrawBitmap->BitBlt(ptList.x + nLeft, ptList.y + y0, nRight - nLeft, n, m_pCache, nLeft, r, SRCCOPY);
    y0 += n;
  }
}

// ---------------------------------------------------------------------------
// Rows owed to the window bitmap

void CWceUiListBox::PayDebt() {
  if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->PayWndBmp(&m_Debt);
}

// Tells whether kept rows may be missing from the window bitmap for a while. That works only if
// nothing drawn after the list reads or covers them, since a late payment would paint over it.
BOOL CWceUiListBox::CanOweKeptRows(CWceUiGenericBitmap* pDrawBitmap, const RECT& rcList) {
  CWceUiRealWnd* pWnd = GetWindow();
  CWceUiLayerCtrl* pCtrl = GetLayerCtrl();
  if (pWnd == NULL || pCtrl == NULL || m_pCache == NULL || !pWnd->IsWndBmp(pDrawBitmap) || !pWnd->CanOweWndBmp())
    return FALSE;
  // A subclass may draw over the rows after them; filters go over the whole list.
  if (wcscmp(GetClassName(), WCEUI_CLASS_NAME(CWceUiListBox)) != 0 || HasAlphaFilter()) return FALSE;
  CWceUiStyle* pStyle = GetStyle();
  if (pStyle == NULL || pStyle->GetMixColorFilterCtrl()->IsEnabled()) return FALSE;
  // In the tree, and nothing drawn after the list meets it.
  CWceUiLayer* pTop = this;
  while (pTop->GetParent() != NULL) pTop = pTop->GetParent();
  if (pTop != pCtrl->RootLayer()) return FALSE;
  for (CWceUiLayer* p = pCtrl->GetDrawNext(this); p != NULL; p = pCtrl->GetDrawNext(p)) {
    // Layers that draw nothing cannot get in the way.
    if (p->IsLayerNoDraw() || !p->IsLayerVisible()) continue;
    RECT rc, rcMeet;
    p->GetWindowRect(&rc);
    if (IntersectRect(&rcMeet, &rc, &rcList)) return FALSE;
  }
  return TRUE;
}

// The first column, counted from the list's left edge, that the scrollbar may touch. A 240-pixel
// list with a widest piece of 6 gives 234; without a scrollbar it is the full width.
int CWceUiListBox::ScrollBarLeft(const RECT& rcList) {
  const int nWidth = rcList.right - rcList.left;
  int nLeft = nWidth;
  if (m_nThumbSize < 1 || !m_bShowScrollBar) return nLeft;
  for (CWceUiLoadBitmap* pLoad : {&m_bmpScrollTop, &m_bmpScrollMiddle, &m_bmpScrollBottom})
    if (CWceUiGenericBitmap* p = pLoad->GetBitmap())
      if (nWidth - p->GetWidth() < nLeft) nLeft = nWidth - p->GetWidth();
  return nLeft < 0 ? 0 : nLeft;
}

// Writes the owed rows between nTop and nBottom from the ring. The limits are clipped to the debt,
// and m_rcOwed itself is left for the caller to adjust.
void CWceUiListBoxDebt::PayRows(CWceUiGenericBitmap* pWndBmp, LONG nTop, LONG nBottom) {
  if (nTop < m_rcOwed.top) nTop = m_rcOwed.top;
  if (nBottom > m_rcOwed.bottom) nBottom = m_rcOwed.bottom;
  if (nTop >= nBottom || m_rcOwed.left >= m_rcOwed.right) return;
  m_pList->RingOut(pWndBmp, NULL, m_ptList, m_nPos, nTop - m_ptList.y, nBottom - m_ptList.y,
                   m_rcOwed.left - m_ptList.x, m_rcOwed.right - m_ptList.x);
}

void CWceUiListBoxDebt::Pay(CWceUiGenericBitmap* pWndBmp) {
  PayRows(pWndBmp, m_rcOwed.top, m_rcOwed.bottom);
  // An emptied rectangle makes a second payment do nothing.
  SetRectEmpty(&m_rcOwed);
}

// Shows owed rows by copying them from the ring straight to the device context. The debt stays, as
// the bitmap still lacks them; prcPut reports the part shown, empty when the paint misses it.
void CWceUiListBoxDebt::PutOnDc(HDC hDC, const RECT& rcPaint, RECT* prcPut) {
  RECT rc;
  if (!IntersectRect(&rc, &m_rcOwed, &rcPaint)) {
    SetRectEmpty(prcPut);
    return;
  }
  m_pList->RingOut(NULL, hDC, m_ptList, m_nPos, rc.top - m_ptList.y, rc.bottom - m_ptList.y, rc.left - m_ptList.x,
                   rc.right - m_ptList.x);
  *prcPut = rc;
}

void CWceUiListBoxDebt::BeforeDraw(CWceUiGenericBitmap* pWndBmp, const RECT& rcPaint) {
  // A scroll step over the whole list writes again, from the ring, the rows
  // that stay in view: those may stay owed until the list draws them. The
  // rest is paid now, before any layer draws over it.
  CWceUiListBox* p = m_pList;
  RECT rcList, rcMeet;
  LONG nKeepTop = 0, nKeepBottom = 0;
  // These conditions must stay in step with PlanFromCache and OnDrawText: rows left unpaid here
  // have to be written, or owed anew, by the drawing that follows.
  if (p->InScroll() && p->m_bUseCache && !p->m_bCacheDirty && p->m_pCache != NULL && p->GetListRect(FALSE, &rcList) &&
      rcList.left == m_ptList.x && rcList.top == m_ptList.y && IntersectRect(&rcMeet, &rcList, &rcPaint) &&
      EqualRect(&rcMeet, &rcList) && p->IsReDraw() && !p->IsLayerNoDraw() && p->IsLayerVisible() &&
      p->m_pCache->GetBitsPixel() == pWndBmp->GetBitsPixel() && p->m_pCache->GetWidth() == rcList.right - rcList.left &&
      p->m_pCache->GetHeight() == rcList.bottom - rcList.top && p->CanOweKeptRows(pWndBmp, rcList)) {
    const long long nHeight = rcList.bottom - rcList.top, d = (long long)p->m_nPos - p->m_nCachePos;
    // In a 200-pixel list, moving down by 30 keeps rows 0 to 169; moving up by 30 keeps 30 to 199.
    // A step of a full height keeps nothing.
    if (d >= 0 && d < nHeight) {
      nKeepTop = rcList.top;
      nKeepBottom = rcList.top + (LONG)(nHeight - d);
    } else if (d < 0 && -d < nHeight) {
      nKeepTop = rcList.top + (LONG)-d;
      nKeepBottom = rcList.bottom;
    }
  }
  if (nKeepTop >= nKeepBottom) {
    if (CWceUiRealWnd* pWnd = p->GetWindow()) pWnd->PayWndBmp(this);
    return;
  }
  // Paid before the rectangle shrinks, because PayRows clips to it.
  PayRows(pWndBmp, m_rcOwed.top, nKeepTop);
  PayRows(pWndBmp, nKeepBottom, m_rcOwed.bottom);
  if (m_rcOwed.top < nKeepTop) m_rcOwed.top = nKeepTop;
  if (m_rcOwed.bottom > nKeepBottom) m_rcOwed.bottom = nKeepBottom;
}

// Chooses between drawing everything, shifting for a scroll step and redrawing one highlighted
// row. It runs once for the background and once for the rows of the same paint, and both must get
// the same plan, so the cache position and the dirty flag change only after the rows are drawn.
CWceUiListBox::CachePlan CWceUiListBox::PlanFromCache(CWceUiGenericBitmap* pDrawBitmap, const RECT& rcList) {
  const int nWidth = rcList.right - rcList.left, nHeight = rcList.bottom - rcList.top;
  CachePlan plan = {0, 0, 0, nHeight, -1};  // nothing from the cache: every row drawn and stored
  if (!PrepareCache(pDrawBitmap, nWidth, nHeight) || m_bCacheDirty) return plan;
  if (InScroll()) {
    if (!m_bUseCache) return plan;
    // The shift from the picture the cache holds, whatever steps led here.
    long long d = (long long)m_nPos - m_nCachePos;
    // A shift of a whole height or more leaves no row in common.
    if (d >= nHeight || -d >= nHeight) return plan;
    if (d >= 0) {
      // The rows that stay in view, then the strip uncovered at the bottom.
      plan.nKeepBottom = nHeight - (int)d;
      // Moved down by 30 in a 200-pixel list, rows 0 to 169 come from the ring and 170 to 199 are
      // drawn.
      plan.nDrawTop = plan.nKeepBottom;
    } else {
      plan.nKeepTop = (int)-d;
      plan.nKeepBottom = nHeight;
      plan.nDrawBottom = plan.nKeepTop;
    }
    return plan;
  }
  // One row can be redrawn only over a picture taken at the same scroll position.
  if (m_nHighlight == -1 || !IsValidIndex(m_nHighlight) || m_nCachePos != m_nPos) return plan;
  // The row's own background must cover what the cache holds of it.
  CWceUiLoadBitmap& line = m_nHighlight == m_nPressedRow ? m_bmpLineSelect : m_bmpLineNormal;
  CWceUiGenericBitmap* pLine = line.GetBitmap();
  // The kept picture still shows the row's old text, and no fill goes under it; a line picture
  // smaller than the row would let that show through.
  if (pLine == NULL || pLine->GetWidth() < nWidth || pLine->GetHeight() < m_nItemHeight) return plan;
  plan.nKeepBottom = nHeight;
  // The row's band, with a check mark taller than the row.
  long long nTop = (long long)m_nHighlight * m_nItemHeight - m_nPos, nBottom = nTop + m_nItemHeight;
  // DrawItemCheck does not cut the mark to its row, so the band stored back must include the
  // overhang: a mark of 26 in a row of 20 makes a band of 26.
  if (CWceUiGenericBitmap* pCheck = m_bmpCheck.GetBitmap())
    if (nTop + pCheck->GetHeight() > nBottom) nBottom = nTop + pCheck->GetHeight();
  // Held inside the list, so a row scrolled partly or fully out of view gives a shorter or empty
  // band.
  plan.nDrawTop = (int)(nTop < 0 ? 0 : nTop > nHeight ? nHeight : nTop);
  plan.nDrawBottom = (int)(nBottom < plan.nDrawTop ? plan.nDrawTop : nBottom > nHeight ? nHeight : nBottom);
  plan.nOnly = m_nHighlight;
  return plan;
}

BOOL CWceUiListBox::GetListRect(BOOL bLayerCoords, RECT* pRect) const {
  GetClientRect(pRect);
  if (!bLayerCoords) ClientToWindow(pRect);
  return pRect->right > pRect->left && pRect->bottom > pRect->top;
}

void CWceUiListBox::OnDrawBackGround(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) {
  RECT rcList;
  CWceUiStyle* pStyle = GetStyle();
  CWceUiBgColorCtrl* pBgColor = pStyle != NULL ? pStyle->GetBgColorCtrl() : NULL;
  // Without a solid background colour the base class draws the background, and the plan is left to
  // OnDrawText.
  if (pDrawBitmap == NULL || !pDrawBitmap->IsLoaded() || !GetListRect(bLayerCoords, &rcList) || pBgColor == NULL ||
      !pBgColor->IsHasBgColor() || pBgColor->IsTransparent()) {
    CWceUiScrollLayer::OnDrawBackGround(pDrawBitmap, bLayerCoords);
    return;
  }
  // What the cache gives covers the background: fill only the rest.
  CachePlan plan = PlanFromCache(pDrawBitmap, rcList);
  // The two strips are what the ring does not cover. With nothing kept, the lower one is the whole
  // list; with one row redrawn, both are empty.
  RECT rcAbove = {rcList.left, rcList.top, rcList.right, rcList.top + plan.nKeepTop};
  RECT rcBelow = {rcList.left, rcList.top + plan.nKeepBottom, rcList.right, rcList.bottom};
  if (plan.nKeepBottom <= plan.nKeepTop) rcBelow.top = rcList.top;
  if (rcAbove.bottom > rcAbove.top) pDrawBitmap->FillColor(pBgColor->GetColor(), &rcAbove);
  if (rcBelow.bottom > rcBelow.top) pDrawBitmap->FillColor(pBgColor->GetColor(), &rcBelow);
}

void CWceUiListBox::OnDrawText(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) {
  RECT rcList;
  if (pDrawBitmap == NULL || !pDrawBitmap->IsLoaded() || !GetListRect(bLayerCoords, &rcList)) return;
  ++m_dwDrawCount;

  CachePlan plan = PlanFromCache(pDrawBitmap, rcList);
  CWceUiRealWnd* pWnd = GetWindow();
  // An old debt is settled before new rows are stored, because storing overwrites ring rows it may
  // still need.
  if (pWnd != NULL && pWnd->IsWndBmpOwedBy(&m_Debt)) {
    // Rows owed from an earlier step: those this drawing writes again from
    // the ring are given up, any others paid.
    RECT rcKeep = {rcList.left, rcList.top + plan.nKeepTop, rcList.right, rcList.top + plan.nKeepBottom}, rcMeet;
    if (pWnd->IsWndBmp(pDrawBitmap) && IntersectRect(&rcMeet, &m_Debt.m_rcOwed, &rcKeep) &&
        EqualRect(&rcMeet, &m_Debt.m_rcOwed)) {
      pWnd->ForgetWndBmpDebt(&m_Debt);
      SetRectEmpty(&m_Debt.m_rcOwed);
    } else {
      PayDebt();
    }
  }
  // In a scroll step the rows kept may be left owed to the window bitmap,
  // but for the scrollbar's columns, which it draws over.
  const BOOL bOwe = InScroll() && plan.nOnly == -1 && plan.nKeepTop < plan.nKeepBottom && pWnd != NULL &&
                    CanOweKeptRows(pDrawBitmap, rcList);
  const int nOweRight = bOwe ? ScrollBarLeft(rcList) : 0;
  // Without a debt nOweRight is 0 and the full width is copied; with one, just the scrollbar's
  // columns are, since the scrollbar is blended over them.
  CopyRing(pDrawBitmap, rcList, plan.nKeepTop, plan.nKeepBottom, FALSE, nOweRight);
  RECT rcClip = {rcList.left, rcList.top + plan.nDrawTop, rcList.right, rcList.top + plan.nDrawBottom};
  int nFirst = plan.nOnly, nLast = plan.nOnly;
  BOOL bRows = plan.nOnly != -1 || GetVisibleItems(rcList, rcClip, &nFirst, &nLast);
  // Lets a tall check mark reach below its row.
  if (plan.nOnly != -1) rcClip = rcList;

  if (bRows) {
    // Backgrounds first, then every text in one pass of the device context,
    // then images and checks on top. The rows do not overlap.
    auto RowRect = [&](int i) {
      long long nTop = (long long)rcList.top - m_nPos + (long long)i * m_nItemHeight;
      return RECT{rcList.left, (LONG)nTop, rcList.right, (LONG)(nTop + m_nItemHeight)};
    };
    for (int i = nFirst; i <= nLast; ++i) {
      CWceUiGenericBitmap* pLine = (i == m_nPressedRow ? m_bmpLineSelect : m_bmpLineNormal).GetBitmap();
      if (pLine == NULL) continue;
      RECT rcRow = RowRect(i);
      int cx = pLine->GetWidth() < rcRow.right - rcRow.left ? pLine->GetWidth() : rcRow.right - rcRow.left;
      int cy = pLine->GetHeight() < m_nItemHeight ? pLine->GetHeight() : m_nItemHeight;
      DrawCut(pDrawBitmap, MakeRect(rcRow.left, rcRow.top, cx, cy), rcClip, pLine, FALSE);
    }

    QZConvenientDC dc(NULL);
    // The bitmap is held from here to Unlock; the line pictures come before that span and the
    // images and marks after it.
    HBITMAP hBitmap = dc.GetHDC() != NULL ? pDrawBitmap->GetHBitmap(NULL) : NULL;
    if (hBitmap != NULL) {
      CWceUiStyle* pStyle = GetStyle();
      HFONT hFont = pStyle != NULL ? pStyle->GetFontCtrl()->GetFont() : NULL;
      std::optional<CWceUiFont> defaultFont;
      if (hFont == NULL) hFont = defaultFont.emplace().GetFont();
      HGDIOBJ hOldBitmap = SelectObject(dc, hBitmap);
      HGDIOBJ hOldFont = SelectObject(dc, hFont);
      SetBkMode(dc, TRANSPARENT);
      // A row that straddles the edge of the uncovered strip writes its text only inside the
      // strip; the rest of it came from the ring.
      HRGN hClip = CreateRectRgnIndirect(&rcClip);
      SelectClipRgn(dc, hClip);
      for (int i = nFirst; i <= nLast; ++i) DrawItem(pDrawBitmap, dc, i, RowRect(i), rcClip);
      SelectClipRgn(dc, NULL);
      DeleteObject(hClip);
      // The old font returns before defaultFont goes out of scope and is destroyed.
      SelectObject(dc, hOldFont);
      SelectObject(dc, hOldBitmap);
      pDrawBitmap->Unlock();
    }
    for (int i = nFirst; i <= nLast; ++i) {
      RECT rcRow = RowRect(i);
      if (m_bDrawItemImage) DrawItemImage(pDrawBitmap, i, rcRow, rcClip);
      if (m_arrItems[i]->dwState & WCEUI_LBS_CHECK) DrawItemCheck(pDrawBitmap, rcRow, rcClip);
    }
  }

  // The cache takes what was drawn, before the scrollbar.
  if (m_pCache != NULL) {
    // A thumb stored in the ring would travel with the rows on the next scroll step.
    CopyRing(pDrawBitmap, rcList, plan.nDrawTop, plan.nDrawBottom, TRUE);
    m_nCachePos = m_nPos;
    m_bCacheDirty = FALSE;
  }
  if (bOwe && nOweRight > 0) {
    m_Debt.m_rcOwed = RECT{rcList.left, rcList.top + plan.nKeepTop, rcList.left + nOweRight,
                           rcList.top + plan.nKeepBottom};
    m_Debt.m_ptList = POINT{rcList.left, rcList.top};
    // The debt keeps its own position, so later scrolling does not change which ring rows it
    // names.
    m_Debt.m_nPos = m_nPos;
    // If the window does not take the debt, the rows go into the bitmap now.
    if (!pWnd->OweWndBmp(&m_Debt)) m_Debt.Pay(pDrawBitmap);
  }
  OnDrawScrollBar(pDrawBitmap, &rcList);
}

void CWceUiListBox::DrawItem(CWceUiGenericBitmap* pDrawBitmap, HDC hDC, int nIndex, const RECT& rcRow,
                             const RECT& rcClip) {
  (void)pDrawBitmap, (void)rcClip;
  CWceUiStyle* pStyle = GetStyle();
  COLORREF crText = nIndex == m_nPressedRow ? m_crSelectText : (pStyle != NULL ? pStyle->GetTextColor() : 0);
  SetTextColor(hDC, crText);
  RECT rcText = rcRow;
  rcText.left += m_bDrawItemImage ? m_nItemImageWidth : m_nTextLeftOffset;
  // Room for the mark is left on unchecked rows too, so the text does not shift when a row is
  // checked.
  if (CWceUiGenericBitmap* pCheck = m_bmpCheck.GetBitmap()) rcText.right -= pCheck->GetWidth();
  LPCWSTR pText = m_arrItems[nIndex]->pText;
  DrawTextW(hDC, pText, (int)wcslen(pText), &rcText, WCEUI_LB_TEXT_FORMAT);
}

void CWceUiListBox::DrawItemImage(CWceUiGenericBitmap* pDrawBitmap, int nIndex, const RECT& rcRow,
                                  const RECT& rcClip) {
  CWceUiGenericBitmap* pImage = m_arrItems[nIndex]->pImage;
  if (pImage == NULL) pImage = m_bmpDefaultImage.GetBitmap();
  if (pImage == NULL || !pImage->IsLoaded()) return;
  // Centred in the image column: a 24-pixel picture in a width of 40 starts 8 pixels in. A larger
  // one starts further out and is cut to the row.
  int x = rcRow.left + (m_nItemImageWidth - pImage->GetWidth()) / 2;
  int y = rcRow.top + ((rcRow.bottom - rcRow.top) - pImage->GetHeight()) / 2;
  RECT rcCut;
  if (!IntersectRect(&rcCut, &rcRow, &rcClip)) return;
  DrawCut(pDrawBitmap, MakeRect(x, y, pImage->GetWidth(), pImage->GetHeight()), rcCut, pImage, TRUE);
}

void CWceUiListBox::DrawItemCheck(CWceUiGenericBitmap* pDrawBitmap, const RECT& rcRow, const RECT& rcClip) {
  CWceUiGenericBitmap* pCheck = m_bmpCheck.GetBitmap();
  if (pCheck == NULL) return;
  int x = rcRow.right - pCheck->GetWidth() - 5;
  DrawCut(pDrawBitmap, MakeRect(x, rcRow.top, pCheck->GetWidth(), pCheck->GetHeight()), rcClip, pCheck, TRUE);
}

// Builds the thumb from a top piece, a repeated middle and a bottom piece, aligned to the list's
// right edge. A missing piece counts as height 0.
void CWceUiListBox::OnDrawScrollBar(CWceUiGenericBitmap* pDrawBitmap, const RECT* lpRect) {
  if (pDrawBitmap == NULL || lpRect == NULL || m_nThumbSize < 1 || !m_bShowScrollBar) return;
  CWceUiGenericBitmap* pTop = m_bmpScrollTop.GetBitmap();
  CWceUiGenericBitmap* pMiddle = m_bmpScrollMiddle.GetBitmap();
  CWceUiGenericBitmap* pBottom = m_bmpScrollBottom.GetBitmap();
  int nTopH = pTop != NULL ? pTop->GetHeight() : 0;
  int nBottomH = pBottom != NULL ? pBottom->GetHeight() : 0;
  int yThumb = lpRect->top + m_nThumbPos;
  if (pTop != NULL)
    DrawCut(pDrawBitmap, MakeRect(lpRect->right - pTop->GetWidth(), yThumb, pTop->GetWidth(), nTopH), *lpRect, pTop,
            TRUE);
  // A height of 0 would keep the loop from moving on.
  if (pMiddle != NULL && pMiddle->GetHeight() > 0) {
    // The middle piece repeats down to the bottom piece.
    int y = yThumb + nTopH, yEnd = yThumb + m_nThumbSize - nBottomH;
    RECT rcMiddle = {lpRect->left, y, lpRect->right, yEnd};
    RECT rcCut;
    if (IntersectRect(&rcCut, &rcMiddle, lpRect))
      for (; y < yEnd; y += pMiddle->GetHeight())
        DrawCut(pDrawBitmap, MakeRect(lpRect->right - pMiddle->GetWidth(), y, pMiddle->GetWidth(), pMiddle->GetHeight()),
                rcCut, pMiddle, TRUE);
  }
  if (pBottom != NULL)
    DrawCut(pDrawBitmap,
            MakeRect(lpRect->right - pBottom->GetWidth(), yThumb + m_nThumbSize - nBottomH, pBottom->GetWidth(),
                     nBottomH),
            *lpRect, pBottom, TRUE);
}
