// CWceUiRealWnd: the native window that hosts a layer tree. It is a CRealDlg,
// so it runs modally with its own message loop, and it owns the layer
// controller that holds its layers.
//
// It draws the tree into a window bitmap of the screen's depth and copies that
// to the screen; routes pen input to the layer under the pen or to the layer
// that holds the capture, keys to the topmost dialog, layer timers back to
// their layer, and any other window message to the layers registered for it;
// applies an optional hue shift to what reaches the screen; and plays
// transitions (Apply, then Play).
//
// Layer timers are native timers of this window whose identifier is
// (layer timer id << 16) | layer id; the layer packs it, OnTimer unpacks it.
#pragma once
#include <windows.h>
#include "RealDlg.h"

class CWceUiLayer;
class CWceUiLayerCtrl;
class CWceUiGenericBitmap;
class CWceUiWndAnimate;
class CWceUiRealWndData;

// A part of a window bitmap whose pixels are kept elsewhere for a while: a list
// that scrolls puts the rows it keeps on the screen straight from its cache
// and owes them to the window bitmap. The window has the debt paid before
// anything reads or draws over the owed pixels (a paint, OnDrawWndBmp of a
// subclass, the hue shift, GetLastWndBmp), so that whenever the window bitmap
// is looked at it holds the very picture it would hold without the debt.
class CWceUiWndBmpDebt {
 public:
  // Before a paint of rcPaint draws the tree: pays what that paint will not
  // cover again from the same pixels.
  virtual void BeforeDraw(CWceUiGenericBitmap* pWndBmp, const RECT& rcPaint) = 0;
  // Writes every owed pixel into the window bitmap.
  virtual void Pay(CWceUiGenericBitmap* pWndBmp) = 0;
  // Puts the owed pixels within rcPaint on hDC and gives their rectangle
  // (empty when none were put).
  virtual void PutOnDc(HDC hDC, const RECT& rcPaint, RECT* prcPut) = 0;

 protected:
  ~CWceUiWndBmpDebt() {}
};

class CWceUiRealWnd : public CRealDlg {
  WCEUI_DYNCREATE_BEGIN(CWceUiRealWnd, CRealDlg)

 public:
  CWceUiRealWnd();
  virtual ~CWceUiRealWnd();

  void OnLButtonDown(UINT nFlags, POINT pt) override;
  void OnLButtonUp(UINT nFlags, POINT pt) override;
  void OnMouseMove(UINT nFlags, POINT pt) override;
  void OnLButtonDblClk(UINT nFlags, POINT pt) override;
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnCaptureChanged(HWND hWndNew) override;
  void OnPaint(HDC hDC, RECT rcPaint) override;
  void OnTimer(UINT nIDEvent) override;
  // Empty: WM_CLOSE never destroys the window.
  void OnClose() override;
  void OnDestroy() override;
  // Messages the window does not map go to the layers registered for them.
  LRESULT DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) override;

  CWceUiLayerCtrl* GetLayerCtrl();

  // Gives the pen capture to pLayer (and the system capture to the window);
  // returns the previous holder, which is told that it lost the capture.
  CWceUiLayer* SetCapture(CWceUiLayer* pCaptureLayer);
  // Takes the capture back, only from its holder.
  void ReleaseCapture(CWceUiLayer* pLayer);
  CWceUiLayer* GetCaptureLayer() const;

  // Message subscriptions; a registered message reaches every subscriber, in
  // registration order, and the last result is the message's result.
  void RegisterMsg(UINT nMsg, CWceUiLayer* pLayer);
  void UnRegisterMsg(UINT nMsg, CWceUiLayer* pLayer);

  // The capture holder (while the window holds the system capture) or the
  // topmost input layer under pt (client coordinates); NULL for none.
  CWceUiLayer* HitTest(POINT pt);

  // A hue-shifted copy of lpRect (NULL: all) of pBitmap, or NULL when no shift
  // is set; the caller deletes it.
  CWceUiGenericBitmap* GetOffsetHueBmp(CWceUiGenericBitmap* pBitmap, const RECT* lpRect);
  void SetOffsetHue(int nOffsetHue);
  int GetOffsetHue() const;
  void FreeBmpRes();

  // Drops this window's pen input queued at or before dwTime (0: now) and
  // cancels the pen capture once that input is gone. The window's marks go
  // with the window.
  void IgnoreMsgBeforeTime(DWORD dwTime);

  // Transitions: Apply keeps a copy of pFromBitmap (NULL: a fresh drawing of the
  // tree) as the starting picture; after the tree has changed, Play draws the
  // new tree and plays the animations frame by frame on the screen, paced by
  // their frame times. Play consumes the starting picture whatever its outcome.
  BOOL Apply(CWceUiGenericBitmap* pFromBitmap);
  BOOL Play(CWceUiWndAnimate** ppWndAnimate, int nWndAnimate, BOOL bIgnoreInput);
  // New bitmaps of the client size (the caller deletes them): the whole tree
  // drawn now, and the window bitmap as last painted.
  CWceUiGenericBitmap* GetCurWndBmp();
  CWceUiGenericBitmap* GetLastWndBmp();
  // Puts a client-sized bitmap on the screen at once, outside WM_PAINT.
  BOOL PaintWnd(CWceUiGenericBitmap* pWndBmp);
  // The frame bitmap of transitions at the client size (owned by the window).
  CWceUiGenericBitmap* CreateMixedBitmap();

  // The window bitmap's debts (see CWceUiWndBmpDebt). A drawing may leave part
  // of the window bitmap owed only while nothing looks at it between the draw
  // and the screen: no hue shift, and a class known (from a first paint) to
  // leave OnDrawWndBmp alone.
  BOOL CanOweWndBmp();
  BOOL IsWndBmp(const CWceUiGenericBitmap* pBitmap) const;
  // pDebt becomes the window bitmap's debt; FALSE while another one is owed.
  BOOL OweWndBmp(CWceUiWndBmpDebt* pDebt);
  BOOL IsWndBmpOwedBy(const CWceUiWndBmpDebt* pDebt) const;
  // Has the debt paid (pDebt NULL: whichever is owed; else only pDebt).
  void PayWndBmp(const CWceUiWndBmpDebt* pDebt = NULL);
  // Forgets pDebt, whose pixels have been written over.
  void ForgetWndBmpDebt(const CWceUiWndBmpDebt* pDebt);

  CWceUiRealWndData* GetData() const;

 private:
  CWceUiRealWnd(const CWceUiRealWnd&) = delete;
  CWceUiRealWnd& operator=(const CWceUiRealWnd&) = delete;

  CWceUiLayer* GetTopDlg();
  BOOL IsMsgRegistered(UINT nMsg, CWceUiLayer* pLayer) const;

  // Called with the composed window bitmap after the tree is drawn and before
  // the picture reaches the screen (in OnPaint and PaintWnd). A subclass may
  // override it to look at or draw over the picture; the empty one here is
  // private so that only a class that leaves it alone reaches it, which tells
  // the window that its bitmap is the tree's picture and nothing else.
  virtual void OnDrawWndBmp(CWceUiGenericBitmap* pWndBmp);

  CWceUiRealWndData* m_pData;
};
WCEUI_DYNCREATE_END(CWceUiRealWnd)
