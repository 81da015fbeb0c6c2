// CWceUiListBox: a vertical, finger-scrolled list of single-line text rows on
// the scroll layer. A row may carry a check mark (state bit WCEUI_LBS_CHECK)
// and an image; the row under the pen shows its pressed look until the press
// becomes a drag, and a tap posts WCEUI_WM_LISTBOX_CLICK to the host window
// (wParam 1, lParam the list box); the receiver reads m_nCurSel.
//
// Drawing goes through a cache: the last drawn picture of the list at the
// screen's depth, kept as a ring. List row y at scroll position p lives in the
// cache row (p + y) mod height, so a scroll step moves nothing inside the
// cache: the rows still in view are copied out of it once, only the strip
// that came into view is drawn, and only that strip is stored back (over the
// rows that went out of view). A one-row change (press, release, SetItemState
// with redraw) draws that row over the cached picture and stores that row.
// Every other change marks the cache dirty, and the next paint draws every row.
//
// A scroll step straight into the host's window bitmap, with nothing drawn
// over the list after it, leaves the rows kept in the cache owed to the window
// bitmap (CWceUiWndBmpDebt): the host puts them on the screen from the cache,
// and they are written into the window bitmap only when something is to read
// or draw over them; a following step owes its own rows instead.
#pragma once
#include <windows.h>
#include <climits>
#include "QZArray.h"
#include "WceUiLoadBitmap.h"
#include "WceUiRealWnd.h"
#include "WceUiScrollLayer.h"

class CWceUiGenericBitmap;

#define WCEUI_WM_LISTBOX_CLICK (WM_APP + 1000)
// Item state bit: the row shows the check image.
#define WCEUI_LBS_CHECK 2
// Row text format: vertically centred, one line, word ellipsis, '&' as it is.
#define WCEUI_LB_TEXT_FORMAT (DT_VCENTER | DT_SINGLELINE | DT_WORD_ELLIPSIS | DT_NOPREFIX)

// One row. The list owns the text; the image is the caller's.
struct CWceUiListBoxItem {
  WCHAR* pText;
  DWORD_PTR dwData;
  DWORD dwState;
  CWceUiGenericBitmap* pImage;
};

class CWceUiListBox;

// The rows of a list owed to its window's bitmap: the window rectangle
// m_rcOwed holds the list's rows at scroll position m_nPos (kept in the
// cache ring), the list's top-left corner being at m_ptList.
class CWceUiListBoxDebt : public CWceUiWndBmpDebt {
 public:
  explicit CWceUiListBoxDebt(CWceUiListBox* pList)
      : m_pList(pList), m_rcOwed{0, 0, 0, 0}, m_ptList{0, 0}, m_nPos(0) {}
  void BeforeDraw(CWceUiGenericBitmap* pWndBmp, const RECT& rcPaint) override;
  void Pay(CWceUiGenericBitmap* pWndBmp) override;
  void PutOnDc(HDC hDC, const RECT& rcPaint, RECT* prcPut) override;

 private:
  friend class CWceUiListBox;
  // Writes the owed window rows nTop..nBottom into the window bitmap.
  void PayRows(CWceUiGenericBitmap* pWndBmp, LONG nTop, LONG nBottom);

  CWceUiListBox* m_pList;
  RECT m_rcOwed;
  POINT m_ptList;
  int m_nPos;
};

class CWceUiListBox : public CWceUiScrollLayer {
  WCEUI_DYNCREATE_BEGIN(CWceUiListBox, CWceUiScrollLayer)
  friend class CWceUiListBoxDebt;

 public:
  CWceUiListBox();
  virtual ~CWceUiListBox();

  // "extra_scroll", "item_height", "linebg_normal", "linebg_select",
  // "scrollbar_top", "scrollbar_middle", "scrollbar_bottom",
  // "textcolor_select", "item_check", "item_image_width", "draw_item_image",
  // "default_item_image", "text_left_offset", then the layer's own.
  virtual void SetProperties(CWceUiXmlElem* pCreateElem) override;
  // Makes the cache picture at the client size.
  virtual void OnInitLayer() override;
  // A lost capture ends the press of a row without a click.
  virtual void OnCaptureChanged() override;
  virtual void OnLButtonDown(UINT nFlags, POINT pt) override;
  virtual void OnLButtonUp(UINT nFlags, POINT pt) override;
  virtual void OnMouseMove(UINT nFlags, POINT pt) override;
  // A background colour is filled only where the cache gives nothing.
  virtual void OnDrawBackGround(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) override;
  virtual void OnDrawText(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) override;
  // The three scrollbar images, right-aligned to lpRect (draw-bitmap coordinates).
  virtual void OnDrawScrollBar(CWceUiGenericBitmap* pDrawBitmap, const RECT* lpRect);

  // The new row's index, or -1 when it cannot be stored.
  int AddString(LPCTSTR pText, BOOL bRedraw);
  // Removes every row and forgets the pressed row, the highlight and the selection.
  void ResetContent();
  // Range 0 .. max(0, rows x row height - client height).
  void UpdateScrollRange(BOOL bRedraw);
  // -1 for a bad index; else the row goes to the top as far as the range allows, 0.
  int SetTopIndex(int nIndex, BOOL bRedraw);
  // FALSE for a bad index; with bRedraw a changed row is repainted at once.
  BOOL SetItemState(int nIndex, DWORD dwState, BOOL bRedraw);
  BOOL GetItemState(int nIndex, DWORD* pdwState) const;
  // FALSE for a bad index or a bitmap that is not loaded; NULL: the default image.
  BOOL SetItemImage(int nIndex, CWceUiGenericBitmap* pBitmap);
  // (DWORD_PTR)-1 for a bad index.
  DWORD_PTR GetItemData(int nIndex) const;
  // 0, or -1 for a bad index.
  int SetItemData(int nIndex, DWORD_PTR dwData);
  // Checks nIndex alone (every other check is cleared) and makes it the
  // current selection; -1 for a bad index.
  int SetCurSel(int nIndex, BOOL bRedraw);
  int GetCurSel() const { return m_nCurSel; }
  int GetCount() const { return m_arrItems.GetSize(); }
  LPCWSTR GetText(int nIndex) const;
  int GetItemHeight() const { return m_nItemHeight; }
  // The row under a window point, or -1.
  int RowFromPoint(POINT pt) const;
  int GetPressedRow() const { return m_nPressedRow; }
  void SetUseCache(BOOL bUseCache) { m_bUseCache = bUseCache; }
  void SetShowScrollBar(BOOL bShow);
  COLORREF GetSelectTextColor() const { return m_crSelectText; }

  // Read directly by the pages.
  int m_nItemHeight;
  int m_nCurSel;
  BOOL m_bShowScrollBar;
  BOOL m_bUseCache;

 protected:
  // The first and last row that meet rcClip; FALSE when none does.
  BOOL GetVisibleItems(const RECT& rcList, const RECT& rcClip, int* pnFirst, int* pnLast) const;
  // What a paint takes from the cache: the list rows nKeepTop..nKeepBottom
  // (from the list's top) are copied out of it; the rows that meet
  // nDrawTop..nDrawBottom are drawn (nOnly alone when it is not -1) and that
  // band is stored back.
  struct CachePlan {
    int nKeepTop, nKeepBottom;
    int nDrawTop, nDrawBottom;
    int nOnly;
  };
  CachePlan PlanFromCache(CWceUiGenericBitmap* pDrawBitmap, const RECT& rcList);
  // The client rectangle in draw-bitmap coordinates; FALSE when it is empty.
  BOOL GetListRect(BOOL bLayerCoords, RECT* pRect) const;
  // Copies the list rows y0..y1 (from the list's top) at the current
  // position between the draw bitmap and the cache ring; nLeft..nRight
  // (from the list's left) limits the columns.
  void CopyRing(CWceUiGenericBitmap* pDrawBitmap, const RECT& rcList, int y0, int y1, BOOL bStore,
                int nLeft = 0, int nRight = INT_MAX);
  // The same at scroll position nPos, the ring's rows read into pDrawBitmap,
  // or (hDC not NULL) put on hDC; ptList is the list's top-left corner there.
  void RingOut(CWceUiGenericBitmap* pDrawBitmap, HDC hDC, POINT ptList, int nPos, int y0, int y1, int nLeft,
               int nRight);
  // Whether this drawing of the list rows kept in the cache may leave them
  // owed to the window bitmap (see CWceUiListBoxDebt).
  BOOL CanOweKeptRows(CWceUiGenericBitmap* pDrawBitmap, const RECT& rcList);
  // Where the scrollbar may draw, from the list's left: nothing owed there.
  int ScrollBarLeft(const RECT& rcList);
  // The rows owed to the window bitmap are written into it (before the cache changes).
  void PayDebt();
  void DrawItem(CWceUiGenericBitmap* pDrawBitmap, HDC hDC, int nIndex, const RECT& rcRow, const RECT& rcClip);
  void DrawItemImage(CWceUiGenericBitmap* pDrawBitmap, int nIndex, const RECT& rcRow, const RECT& rcClip);
  void DrawItemCheck(CWceUiGenericBitmap* pDrawBitmap, const RECT& rcRow, const RECT& rcClip);
  // Repaints one row at once over the cache.
  void RedrawRow(int nIndex);

 private:
  BOOL IsValidIndex(int nIndex) const { return nIndex >= 0 && nIndex < m_arrItems.GetSize(); }
  void FreeItems();
  // The cache fits the list's size and the draw bitmap's depth (made anew when not).
  BOOL PrepareCache(CWceUiGenericBitmap* pDrawBitmap, int nWidth, int nHeight);

  CWceUiGenericBitmap* m_pCache;
  int m_nCachePos;  // the scroll position the cache shows (its rows start at m_nCachePos mod height)
  int m_nHighlight;
  QZArray<CWceUiListBoxItem*> m_arrItems;
  CWceUiLoadBitmap m_bmpLineNormal;
  CWceUiLoadBitmap m_bmpLineSelect;
  CWceUiLoadBitmap m_bmpScrollTop;
  CWceUiLoadBitmap m_bmpScrollMiddle;
  CWceUiLoadBitmap m_bmpScrollBottom;
  COLORREF m_crSelectText;
  CWceUiLoadBitmap m_bmpCheck;
  int m_nPressedRow;
  CWceUiLoadBitmap m_bmpDefaultImage;
  BOOL m_bDrawItemImage;
  int m_nItemImageWidth;
  BOOL m_bCacheDirty;
  int m_nTextLeftOffset;
  DWORD m_dwDrawCount;  // paints of the rows, to see whether a repaint happened
  CWceUiListBoxDebt m_Debt;
};
WCEUI_DYNCREATE_END(CWceUiListBox)
