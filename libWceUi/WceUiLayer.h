// CWceUiLayer: a node of a host window's layer tree. A layer is a rectangle of
// the window with a look (its style), an optional text, children, a name and a
// 16-bit id. It belongs to one layer controller, which owns the tree, gives the
// ids and keeps the draw, need-draw and input lists through the links below.
//
// Coordinates: window coordinates are those of the host window's client area;
// client coordinates put the layer's own top-left corner at (0, 0). A layer's
// rectangle is stored in its own style with a position way: 0 = window
// coordinates, 1 = relative to the top-left corner of the parent's window
// rectangle (width and height as they are).
#pragma once
#include <windows.h>
#include "WceUiHTList.h"
#include "WceUiObject.h"

class CWceUiLayerData;
class CWceUiLayerCtrl;
class CWceUiRealWnd;
class CWceUiStyle;
class CWceUiBgItem;
class CWceUiGenericBitmap;
class CWceUiXmlElem;

#define WCEUI_POSWAY_WINDOW 0
#define WCEUI_POSWAY_RELATIVE 1

// SetLayerPos flags: keep the current position, keep the current size.
#define WCEUI_LP_NOSIZE 1
#define WCEUI_LP_NOMOVE 2

class CWceUiLayer : public CWceUiObject {
  WCEUI_DYNCREATE_BEGIN(CWceUiLayer, CWceUiObject)

 public:
  // The links of the controller's lists and of the parent's children.
  CWceUiListLink m_linkDrawPre;
  CWceUiListLink m_linkDrawNext;
  CWceUiListLink m_linkNeedDraw;
  CWceUiListLink m_linkSiblingPre;
  CWceUiListLink m_linkSiblingNext;
  CWceUiListLink m_linkInput;

  CWceUiLayer();
  // Deletes the layer bitmap, detaches the own style and, with a controller,
  // kills the timers, drops the message subscriptions, releases the capture and
  // leaves the parent. The children are not deleted (the controller does that).
  virtual ~CWceUiLayer();

  // Reads "common.style" and then "style" of the element. Subclasses call this
  // first and read their own attributes.
  virtual void SetProperties(CWceUiXmlElem* pCreateElem);
  virtual void OnLoad() {}
  virtual void OnInitLayer() {}
  virtual void OnTimer(UINT nIDEvent) { (void)nIDEvent; }
  virtual void OnCaptureChanged() {}
  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnMsgReserved(DWORD_PTR dw1, DWORD_PTR dw2, DWORD_PTR dw3);
  // Pen input; points are in window coordinates.
  virtual void OnLButtonDown(UINT nFlags, POINT pt) { (void)nFlags, (void)pt; }
  virtual void OnLButtonUp(UINT nFlags, POINT pt) { (void)nFlags, (void)pt; }
  virtual void OnLButtonDblClk(UINT nFlags, POINT pt) { (void)nFlags, (void)pt; }
  virtual void OnMouseMove(UINT nFlags, POINT pt) { (void)nFlags, (void)pt; }
  virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { (void)nChar, (void)nRepCnt, (void)nFlags; }
  virtual void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) { (void)nChar, (void)nRepCnt, (void)nFlags; }
  virtual void OnInputReserved1(DWORD_PTR, DWORD_PTR, DWORD_PTR) {}
  virtual void OnInputReserved2(DWORD_PTR, DWORD_PTR, DWORD_PTR) {}
  virtual void OnInputReserved3(DWORD_PTR, DWORD_PTR, DWORD_PTR) {}
  virtual void OnInputReserved4(DWORD_PTR, DWORD_PTR, DWORD_PTR) {}
  // A button calls this on its notify layer when it is clicked.
  virtual void OnBtnClick(CWceUiLayer* pBtn) { (void)pBtn; }
  virtual void OnNotifyReserved1(DWORD_PTR) {}
  virtual void OnNotifyReserved2(DWORD_PTR) {}
  virtual void OnNotifyReserved3(DWORD_PTR) {}
  virtual void OnNotifyReserved4(DWORD_PTR) {}
  virtual void OnNotifyReserved5(DWORD_PTR) {}
  virtual void OnNotifyReserved6(DWORD_PTR) {}
  virtual void OnNotifyReserved7(DWORD_PTR) {}
  virtual void OnNotifyReserved8(DWORD_PTR) {}
  virtual void OnNotifyReserved9(DWORD_PTR) {}
  virtual void OnNotifyReserved10(DWORD_PTR) {}
  virtual void OnNotifyReserved11(DWORD_PTR) {}
  virtual void OnNotifyReserved12(DWORD_PTR) {}
  // Refreshes the text from the own style's text id (unless set literally).
  virtual void RefreshText();
  // Draws the layer into the window bitmap; rcDraw (window coordinates) limits
  // the blend of an alpha-filtered layer.
  virtual void OnDraw(CWceUiGenericBitmap* pWndBitmap, RECT rcDraw);
  // The drawing stages. bLayerCoords TRUE: pDrawBitmap is the layer's own bitmap
  // in client coordinates; FALSE: the window bitmap in window coordinates.
  virtual void OnDrawBackGround(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords);
  virtual void OnDrawBgImgs(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords);
  virtual void OnDrawText(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords);
  virtual void OnDrawForeGround(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) {
    (void)pDrawBitmap, (void)bLayerCoords;
  }

  void OnDrawMixColorFilter(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords);
  void DrawOneBgImg(CWceUiBgItem* pBgItem, CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords);

  // ---- tree ----
  BOOL AppendChild(CWceUiLayer* pNewChild);
  BOOL AddHeadChild(CWceUiLayer* pNewChild);
  BOOL InsertBefore(CWceUiLayer* pBeforeThis, CWceUiLayer* pNewChild);
  BOOL InsertAfter(CWceUiLayer* pAfterThis, CWceUiLayer* pNewChild);
  BOOL RemoveChild(CWceUiLayer* pChild);
  BOOL RemoveTail();
  BOOL MoveBefore(CWceUiLayer* pBeforeThis);
  BOOL MoveAfter(CWceUiLayer* pAfterThis);
  CWceUiLayer* GetParent() const;
  void SetParent(CWceUiLayer* pParent);
  int GetChildCount() const;
  CWceUiLayer* GetFirstChild() const;
  CWceUiLayer* GetLastChild() const;
  CWceUiLayer* PreChild(CWceUiLayer* pCurLayer) const;
  CWceUiLayer* NextChild(CWceUiLayer* pCurLayer) const;
  CWceUiLayer* GetChildAt(int nIndex) const;

  // ---- names, ids, lookups ----
  void SetName(LPCWSTR pName);
  LPCWSTR GetName() const;
  BOOL IsEqualName(LPCWSTR pName) const;
  CWceUiLayer* GetChildByName(LPCWSTR pChildName) const;
  CWceUiLayer* GetLayerByName(LPCWSTR pName);
  void SetID(UINT nID);
  UINT GetID() const;
  CWceUiLayerCtrl* GetLayerCtrl() const;
  void SetLayerCtrl(CWceUiLayerCtrl* pLayerCtrl);
  CWceUiRealWnd* GetWindow() const;
  CWceUiLayer* GetDlg();
  CWceUiLayer* GetNotifyLayer();
  CWceUiLayerData* GetData() const;
  CWceUiStyle* GetStyle() const;
  CWceUiStyle* GetCommonStyle() const;
  void SetNeedDrawRect(const RECT* lpRect);
  void GetNeedDrawRect(RECT* lpRect) const;
  void SetSpareData(DWORD dwData);
  DWORD GetSpareData() const;

  // ---- state ----
  void ShowLayer(BOOL bShow, BOOL bKeepInCommon);
  void EnableLayer(BOOL bEnable, BOOL bKeepInCommon);
  void SetLayerContainer(BOOL bContainer);
  void SetLayerNoDraw(BOOL bNoDraw);
  void SetLayerNoInput(BOOL bNoInput);
  void SetReDraw(BOOL bReDraw);
  BOOL IsReDraw() const;
  BOOL IsLayerVisible() const;
  BOOL IsLayerEnabled() const;
  BOOL IsLayerContainer() const;
  BOOL IsLayerNoDraw() const;
  BOOL IsLayerNoInput() const;
  // FALSE only when the layer surely paints every pixel of its rectangle: an
  // opaque background colour, or an opaque background image that fills it, and
  // no alpha filter. The controller's draw pass hides what lies below such a layer.
  BOOL IsLayerTransparent();
  // The own style's alpha filter is on: the layer draws into its own bitmap and
  // blends that over the window bitmap.
  BOOL HasAlphaFilter() const;

  // ---- geometry ----
  void GetWindowRect(RECT* lpRect) const;
  void GetClientRect(RECT* lpRect) const;
  void ClientToWindow(RECT* lpRect) const;
  void ClientToWindow(POINT* lpPoint) const;
  void WindowToClient(RECT* lpRect) const;
  void WindowToClient(POINT* lpPoint) const;
  void SetLayerPosition(const RECT* lpRect, int nPosWay, BOOL bRedraw);
  void MoveLayer(int x, int y, int cx, int cy, BOOL bRedraw);
  void MoveLayer(const RECT* lpRect, BOOL bRedraw);
  void SetLayerPos(int x, int y, int cx, int cy, UINT nFlags);

  // ---- text ----
  void SetText(LPCWSTR pText);
  void SetTextResID(LPCWSTR pTextResID);
  void SetTextResID(UINT nTextResID);
  LPCWSTR GetTextResID() const;
  LPCWSTR GetText();

  // ---- timers, messages, capture ----
  UINT SetTimer(UINT nIDEvent, UINT nElapse);
  BOOL KillTimer(UINT nIDEvent);
  void KillAllTimers();
  void RegisterMsg(UINT nMsg);
  void UnRegisterMsg(UINT nMsg);
  void UnRegisterAllMsg();
  // Takes the pen capture; returns the previous holder.
  CWceUiLayer* SetCapture();
  void ReleaseCapture();

  // ---- invalidation and resources ----
  void InvalidateRect(const RECT* lpRect);
  void FreeBmpRes();

  // ---- creation and styles ----
  BOOL CreateAllChilds(CWceUiXmlElem* pElem, CWceUiLayer** ppFirstChild);
  BOOL SetStyle(LPCWSTR pStyleName);
  BOOL SetCommonStyle(LPCWSTR pCommonStyleName);
  void SetCommonStyle(const CWceUiStyle& style);

 private:
  CWceUiLayer(const CWceUiLayer&) = delete;
  CWceUiLayer& operator=(const CWceUiLayer&) = delete;

  BOOL CheckNewChild(CWceUiLayer* pNewChild, LPCWSTR pParentMsg);
  BOOL IsSelfOrAncestor(const CWceUiLayer* pLayer) const;
  BOOL RefuseOnRoot(LPCWSTR pRootMsg);
  void ReBuildLists();
  BOOL MoveAmongSiblings(CWceUiLayer* pPlace, BOOL bBefore);
  BOOL CalcWindowRect(const RECT* lpRect, int nPosWay, RECT* lpOut, LPCWSTR pOperation) const;
  BOOL IsOpaqueBitmap(CWceUiGenericBitmap* pBmp) const;
  BOOL BgItemFillsLayer(CWceUiBgItem* pBgItem);
  BOOL CalcBgItemRects(CWceUiBgItem* pBgItem, CWceUiGenericBitmap* pBmp, RECT* pOutDst, RECT* pOutSrc) const;
  BOOL PrepareLayerBitmap(CWceUiGenericBitmap* pWndBitmap, const RECT& rcDraw);

  CWceUiLayerData* m_pData;
};
WCEUI_DYNCREATE_END(CWceUiLayer)
