#include "WceUiRealWnd.h"
#include <new>
#include "QZCheck.h"
#include "QZDrawStamp.h"
#include "QZIgnoreMsg.h"
#include "QZList.h"
#include "QZMap.h"
#include "QZWriteLogFile.h"
#include "WceUiCommon.h"
#include "WceUiDlg.h"
#include "WceUiGenericBitmap.h"
#include "WceUiLayer.h"
#include "WceUiLayerCtrl.h"
#include "WceUiWndAnimate.h"

typedef QZList<CWceUiLayer*> CWceUiMsgLayerList;

// Message number -> the layers registered for it; the lists go with the map.
class CWceUiMsgLayerMap : public QZMap<UINT, CWceUiMsgLayerList*> {
 public:
  CWceUiMsgLayerMap() : QZMap<UINT, CWceUiMsgLayerList*>(10) {}
  ~CWceUiMsgLayerMap() {
    QZPOSITION pos = GetStartPosition();
    while (pos != NULL) {
      UINT nMsg = 0;
      CWceUiMsgLayerList* pList = NULL;
      GetNextAssoc(pos, nMsg, pList);
      delete pList;
    }
    RemoveAll();
  }
};

class CWceUiRealWndData {
 public:
  CWceUiLayer* m_curCaptureLayer = NULL;
  CWceUiGenericBitmap* m_pWndBitmap = NULL;
  BOOL m_bCapture = FALSE;
  BOOL m_bApplied = FALSE;
  CWceUiGenericBitmap* m_pFromBitmap = NULL;
  CWceUiGenericBitmap* m_pMixedBitmap = NULL;
  CWceUiMsgLayerMap m_MsgLayerMap;
  int m_nOffsetHue = 0;
  // The window bitmap holds the whole tree composed over the whole client area, as
  // of draw stamp m_dwKeptStamp, with the window at m_rcKeptWindow: a paint of the
  // whole client area while nothing has changed since only copies it again. Set
  // by a drawing of the whole client area during which nothing changed but the
  // pixels it wrote; a transition's drawing clears it.
  BOOL m_bKept = FALSE;
  DWORD m_dwKeptStamp = 0;
  RECT m_rcKeptWindow = {0, 0, 0, 0};
  CWceUiWndBmpDebt* m_pWndBmpDebt = NULL;  // a part of the window bitmap kept elsewhere for now
  // Set by OnDrawWndBmp as defined here, which only a class that leaves it alone
  // reaches (it is private): the window's class neither looks at nor draws over
  // its bitmap. Known from the first call on.
  BOOL m_bPlainWndBmpHook = FALSE;
  // Declared last so that it goes first: the layers it deletes still find the
  // capture and the message map of their window.
  CWceUiLayerCtrl m_LayerCtrl;
};

namespace {

BOOL IsSameSize(CWceUiGenericBitmap* pBitmap, const RECT& rc) {
  return pBitmap->GetWidth() == rc.right - rc.left && pBitmap->GetHeight() == rc.bottom - rc.top;
}

// Gives a bitmap of the window the client size: pixels are created when it has none
// or anew when its size differs. TRUE when it was created here (and so is all zero).
BOOL FitToClient(CWceUiGenericBitmap* pBitmap, const RECT& rcClient) {
  if (pBitmap->IsLoaded() && IsSameSize(pBitmap, rcClient)) return FALSE;
  if (pBitmap->IsLoaded()) pBitmap->Clean();
  pBitmap->CreateDIB(rcClient.right - rcClient.left, rcClient.bottom - rcClient.top);
  return TRUE;
}

// rcOuter without rcHole (which lies inside it): up to four bands.
int SubtractRect4(const RECT& rcOuter, const RECT& rcHole, RECT* pOut) {
  if (IsRectEmpty(&rcHole)) {
    pOut[0] = rcOuter;
    return 1;
  }
  int n = 0;
  auto Add = [&](LONG l, LONG t, LONG r, LONG b) {
    if (l < r && t < b) pOut[n++] = RECT{l, t, r, b};
  };
  Add(rcOuter.left, rcOuter.top, rcOuter.right, rcHole.top);
  Add(rcOuter.left, rcHole.top, rcHole.left, rcHole.bottom);
  Add(rcHole.right, rcHole.top, rcOuter.right, rcHole.bottom);
  Add(rcOuter.left, rcHole.bottom, rcOuter.right, rcOuter.bottom);
  return n;
}

}  // namespace

CWceUiRealWnd::CWceUiRealWnd() : m_pData(new (std::nothrow) CWceUiRealWndData) {
  if (!QZ_CHECK(NULL != m_pData)) return;
  m_pData->m_LayerCtrl.SetWindow(this);
  m_pData->m_pWndBitmap = WceUiCreateBitmapObject(WceUiGetBitsPixel());
}

CWceUiRealWnd::~CWceUiRealWnd() {
  if (m_pData == NULL) return;
  m_pData->m_pWndBmpDebt = NULL;  // the layers left go with the window bitmap
  delete m_pData->m_pWndBitmap;
  delete m_pData->m_pFromBitmap;
  delete m_pData->m_pMixedBitmap;
  m_pData->m_pWndBitmap = m_pData->m_pFromBitmap = m_pData->m_pMixedBitmap = NULL;
  QZ_CHECK_NAMED(u"::~CWceUiRealWnd", NULL == GetData()->m_curCaptureLayer);
  QZ_CHECK_NAMED(u"::~CWceUiRealWnd", GetData()->m_MsgLayerMap.IsEmpty());
  delete m_pData;
  m_pData = NULL;
}

CWceUiRealWndData* CWceUiRealWnd::GetData() const {
  QZ_CHECK(NULL != m_pData);
  return m_pData;
}

CWceUiLayerCtrl* CWceUiRealWnd::GetLayerCtrl() { return &GetData()->m_LayerCtrl; }

CWceUiLayer* CWceUiRealWnd::GetTopDlg() {
  CWceUiLayer* pRoot = GetData()->m_LayerCtrl.RootLayer();
  return pRoot ? pRoot->GetLastChild() : NULL;
}

void CWceUiRealWnd::OnDrawWndBmp(CWceUiGenericBitmap*) { GetData()->m_bPlainWndBmpHook = TRUE; }

// ---------------------------------------------------------------------------
// Pen input and keys

CWceUiLayer* CWceUiRealWnd::HitTest(POINT pt) {
  CWceUiRealWndData* pData = GetData();
  if (pData->m_curCaptureLayer != NULL) {
    // While a layer holds the capture, only it can be hit, and only while the
    // window holds the system capture and the layer is enabled.
    if (::GetCapture() != m_hWnd) return NULL;
    return pData->m_curCaptureLayer->IsLayerEnabled() ? pData->m_curCaptureLayer : NULL;
  }
  CWceUiLayerCtrl& rCtrl = pData->m_LayerCtrl;
  for (CWceUiLayer* pLayer = rCtrl.GetInputHead(); pLayer != NULL; pLayer = rCtrl.GetInputNext(pLayer)) {
    RECT rc;
    pLayer->GetWindowRect(&rc);
    if (::PtInRect(&rc, pt)) return pLayer;
  }
  return NULL;
}

void CWceUiRealWnd::OnLButtonDown(UINT nFlags, POINT pt) {
  if (CWceUiLayer* pHit = HitTest(pt)) {
    pHit->OnLButtonDown(nFlags, pt);
    return;
  }
  CWceUiLayer* pTop = GetTopDlg();
  if (pTop != NULL && pTop->IsKindOf(WCEUI_CLASS_NAME(CWceUiDlg)))
    static_cast<CWceUiDlg*>(pTop)->OnLButtonDownBlank(nFlags, pt);
}

void CWceUiRealWnd::OnLButtonUp(UINT nFlags, POINT pt) {
  if (CWceUiLayer* pHit = HitTest(pt)) pHit->OnLButtonUp(nFlags, pt);
}

void CWceUiRealWnd::OnMouseMove(UINT nFlags, POINT pt) {
  if (CWceUiLayer* pHit = HitTest(pt)) pHit->OnMouseMove(nFlags, pt);
}

void CWceUiRealWnd::OnLButtonDblClk(UINT nFlags, POINT pt) {
  if (CWceUiLayer* pHit = HitTest(pt)) pHit->OnLButtonDblClk(nFlags, pt);
}

void CWceUiRealWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (CWceUiLayer* pTop = GetTopDlg()) pTop->OnKeyDown(nChar, nRepCnt, nFlags);
}

void CWceUiRealWnd::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (CWceUiLayer* pTop = GetTopDlg()) pTop->OnKeyUp(nChar, nRepCnt, nFlags);
}

// ---------------------------------------------------------------------------
// Capture

CWceUiLayer* CWceUiRealWnd::SetCapture(CWceUiLayer* pCaptureLayer) {
  BOOL bLive = QZ_CHECK(::IsWindow(m_hWnd));
  BOOL bLayer = QZ_CHECK(NULL != pCaptureLayer);
  if (!bLive || !bLayer) return NULL;
  CWceUiRealWndData* pData = GetData();
  CWceUiLayer* pPrevious = pData->m_curCaptureLayer;
  // The new holder is stored before the previous one hears of its loss: a
  // button or scroll layer answers with ReleaseCapture, which must not take
  // the capture away from the new holder.
  pData->m_curCaptureLayer = pCaptureLayer;
  pData->m_bCapture = TRUE;
  if (::GetCapture() != m_hWnd) ::SetCapture(m_hWnd);
  if (pPrevious != NULL && pPrevious != pCaptureLayer) pPrevious->OnCaptureChanged();
  // Whatever the notice did, a layer that still holds the capture has the
  // window hold the system capture, or it would be deaf to the pen.
  if (pData->m_curCaptureLayer == pCaptureLayer) {
    pData->m_bCapture = TRUE;
    if (::GetCapture() != m_hWnd) ::SetCapture(m_hWnd);
  }
  return pPrevious;
}

void CWceUiRealWnd::ReleaseCapture(CWceUiLayer* pLayer) {
  CWceUiRealWndData* pData = GetData();
  if (pLayer == NULL || pLayer != pData->m_curCaptureLayer) return;
  // Cleared first, so the WM_CAPTURECHANGED sent meanwhile does nothing.
  pData->m_bCapture = FALSE;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  pData->m_curCaptureLayer = NULL;
}

CWceUiLayer* CWceUiRealWnd::GetCaptureLayer() const { return GetData()->m_curCaptureLayer; }

void CWceUiRealWnd::OnCaptureChanged(HWND) {
  CWceUiRealWndData* pData = GetData();
  if (!pData->m_bCapture) return;
  CWceUiLayer* pLayer = pData->m_curCaptureLayer;
  if (!QZ_CHECK(NULL != pLayer)) {
    pData->m_bCapture = FALSE;
    return;
  }
  pLayer->OnCaptureChanged();
  if (pData->m_bCapture && pData->m_curCaptureLayer != NULL) pData->m_curCaptureLayer->ReleaseCapture();
}

void CWceUiRealWnd::IgnoreMsgBeforeTime(DWORD dwTime) {
  // Without a window there is no queued input to drop; a mark would only take
  // a place in the filter's table that no pen message ever frees.
  if (!QZ_CHECK(::IsWindow(m_hWnd))) return;
  ::PostMessageW(m_hWnd, WCEUI_WM_CANCEL_CAPTURE, 0, 0);
  if (CQzIgnoreMsg* pFilter = QzGetIgnoreMsg()) pFilter->AddHwndTimeOrNow(m_hWnd, dwTime);
}

// ---------------------------------------------------------------------------
// Timers and registered messages

void CWceUiRealWnd::OnTimer(UINT nIDEvent) {
  UINT nLayerID = nIDEvent & 0xFFFF;
  if (nLayerID == 0) return;
  CWceUiLayer* pLayer = GetData()->m_LayerCtrl.GetLayerById(nLayerID);
  if (pLayer == NULL) return;
  pLayer->OnTimer(nIDEvent >> 16);
}

void CWceUiRealWnd::RegisterMsg(UINT nMsg, CWceUiLayer* pLayer) {
  if (!QZ_CHECK(NULL != pLayer)) return;
  CWceUiRealWndData* pData = GetData();
  CWceUiMsgLayerList* pList = NULL;
  if (!pData->m_MsgLayerMap.Lookup(nMsg, pList)) {
    pList = new (std::nothrow) CWceUiMsgLayerList(10);
    if (!QZ_CHECK(NULL != pList)) return;
    if (!pData->m_MsgLayerMap.SetAt(nMsg, pList)) {
      delete pList;
      return;
    }
  }
  pList->AddTail(pLayer);
}

void CWceUiRealWnd::UnRegisterMsg(UINT nMsg, CWceUiLayer* pLayer) {
  if (!QZ_CHECK(NULL != pLayer)) return;
  CWceUiRealWndData* pData = GetData();
  CWceUiMsgLayerList* pList = NULL;
  if (!pData->m_MsgLayerMap.Lookup(nMsg, pList) || pList == NULL) {
    QzWriteLogW(3, u"CWceUiRealWnd::UnRegisterMsg failed, nMsg %d is not registered", (int)nMsg);
    return;
  }
  for (QZPOSITION pos = pList->GetHeadPosition(); pos != NULL;) {
    QZPOSITION posCur = pos;
    if (pList->GetNext(pos) == pLayer) {
      pList->RemoveAt(posCur);
      if (pList->IsEmpty()) {
        delete pList;
        pData->m_MsgLayerMap.RemoveKey(nMsg);
      }
      return;
    }
  }
  QzWriteLogW(3, u"CWceUiRealWnd::UnRegisterMsg failed, can not find the layer");
}

BOOL CWceUiRealWnd::IsMsgRegistered(UINT nMsg, CWceUiLayer* pLayer) const {
  CWceUiMsgLayerList* pList = NULL;
  if (!GetData()->m_MsgLayerMap.Lookup(nMsg, pList) || pList == NULL) return FALSE;
  for (QZPOSITION pos = pList->GetHeadPosition(); pos != NULL;)
    if (pList->GetNext(pos) == pLayer) return TRUE;
  return FALSE;
}

LRESULT CWceUiRealWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWceUiRealWndData* pData = GetData();
  CWceUiMsgLayerList* pList = NULL;
  if (pData == NULL || !pData->m_MsgLayerMap.Lookup(nMsg, pList) || pList == NULL)
    return CRealDlg::DefWindowProc(nMsg, wParam, lParam);

  // A subscriber's OnMsg may unregister layers (itself included), delete them
  // or run a nested modal loop that changes the subscriptions: the message goes
  // to a snapshot of the list, and a layer unregistered meanwhile is skipped.
  enum { kInline = 16 };
  CWceUiLayer* inlineLayers[kInline];
  int nCount = pList->GetCount();
  CWceUiLayer** ppLayers = inlineLayers;
  if (nCount > kInline) {
    ppLayers = new (std::nothrow) CWceUiLayer*[nCount];
    if (!QZ_CHECK(NULL != ppLayers)) return 0;
  }
  int i = 0;
  for (QZPOSITION pos = pList->GetHeadPosition(); pos != NULL && i < nCount;) ppLayers[i++] = pList->GetNext(pos);

  LRESULT lResult = 0;
  for (i = 0; i < nCount; ++i) {
    if (i > 0 && !IsMsgRegistered(nMsg, ppLayers[i])) continue;
    lResult = ppLayers[i]->OnMsg(nMsg, wParam, lParam);
  }
  if (ppLayers != inlineLayers) delete[] ppLayers;
  return lResult;
}

// ---------------------------------------------------------------------------
// Painting

void CWceUiRealWnd::OnPaint(HDC hDC, RECT rcPaint) {
  if (::IsRectEmpty(&rcPaint)) return;
  CWceUiRealWndData* pData = GetData();
  CWceUiGenericBitmap* pWndBitmap = pData->m_pWndBitmap;
  if (pWndBitmap == NULL) return;
  RECT rcClient;
  ::GetClientRect(m_hWnd, &rcClient);
  const BOOL bNew = FitToClient(pWndBitmap, rcClient);
  if (bNew) pData->m_pWndBmpDebt = NULL;  // a new picture owes nothing
  if (!pWndBitmap->IsLoaded()) QzWriteLogW(3, u"CWceUiRealWnd::OnPaint, can not create the window bitmap");

  // Only a paint of the whole client area is answered from the kept picture: a
  // smaller one draws whole layers beyond its rectangle (and not those above
  // them), so it leaves the window bitmap as only a drawing can.
  RECT rcWindow;
  ::GetWindowRect(m_hWnd, &rcWindow);
  const BOOL bWhole = ::EqualRect(&rcPaint, &rcClient) && pWndBitmap->IsLoaded();
  const BOOL bCopyKept = bWhole && !bNew && pData->m_bKept && pData->m_dwKeptStamp == WceUiGetDrawStamp() &&
                         ::EqualRect(&pData->m_rcKeptWindow, &rcWindow);
  if (!bCopyKept) {
    if (pData->m_pWndBmpDebt != NULL) pData->m_pWndBmpDebt->BeforeDraw(pWndBitmap, rcPaint);
    const CWceUiDrawWatch watch;
    EnableInvalidate(FALSE);
    pData->m_LayerCtrl.Draw(pWndBitmap, rcPaint);
    EnableInvalidate(TRUE);
    // Kept only when nothing changed while the layers drew but the pixels they
    // wrote: a layer that changed something (a setter, an invalidation dropped
    // here) may have changed what a layer drew before it. The stamp is taken
    // after the drawing, with the pixels it wrote.
    pData->m_bKept = bWhole && watch.NothingElseChanged();
    pData->m_dwKeptStamp = WceUiGetDrawStamp();
    pData->m_rcKeptWindow = rcWindow;
  }
  if (pData->m_pWndBmpDebt != NULL && !CanOweWndBmp()) PayWndBmp();
  OnDrawWndBmp(pWndBitmap);

  int cx = rcPaint.right - rcPaint.left;
  int cy = rcPaint.bottom - rcPaint.top;
  if (CWceUiGenericBitmap* pHueBmp = GetOffsetHueBmp(pWndBitmap, &rcPaint)) {
    pHueBmp->BltToDc(hDC, rcPaint.left, rcPaint.top, cx, cy, 0, 0, SRCCOPY);
    delete pHueBmp;
  } else if (pData->m_pWndBmpDebt != NULL) {
    // The owed pixels come from where they are kept, the rest from the window bitmap.
    RECT rcPut = {0, 0, 0, 0}, rcRest[4];
    pData->m_pWndBmpDebt->PutOnDc(hDC, rcPaint, &rcPut);
    RECT rcHole;
    if (!::IntersectRect(&rcHole, &rcPut, &rcPaint)) ::SetRectEmpty(&rcHole);
    for (int i = 0, n = SubtractRect4(rcPaint, rcHole, rcRest); i < n; ++i)
      pWndBitmap->BltToDc(hDC, rcRest[i].left, rcRest[i].top, rcRest[i].right - rcRest[i].left,
                          rcRest[i].bottom - rcRest[i].top, rcRest[i].left, rcRest[i].top, SRCCOPY);
  } else {
    pWndBitmap->BltToDc(hDC, rcPaint.left, rcPaint.top, cx, cy, rcPaint.left, rcPaint.top, SRCCOPY);
  }
}

CWceUiGenericBitmap* CWceUiRealWnd::GetOffsetHueBmp(CWceUiGenericBitmap* pBitmap, const RECT* lpRect) {
  if (!QZ_CHECK(NULL != pBitmap)) return NULL;
  int nOffsetHue = GetData()->m_nOffsetHue;
  if (nOffsetHue == 0 || nOffsetHue < -180 || nOffsetHue > 180 || !pBitmap->IsLoaded()) return NULL;
  RECT rc = {0, 0, pBitmap->GetWidth(), pBitmap->GetHeight()};
  if (lpRect != NULL) rc = *lpRect;
  CWceUiGenericBitmap* pRetBmp = WceUiCreateBitmapObject(pBitmap->GetBitsPixel());
  if (pRetBmp == NULL) {
    QzWriteLogW(3, u"%s::GetOffsetHueBmp, call WceUiCreateBitmapObject fail", u"CWceUiRealWnd");
    return NULL;
  }
  int cx = rc.right - rc.left;
  int cy = rc.bottom - rc.top;
  if (!pRetBmp->CreateDIB(cx, cy)) {
    QzWriteLogW(3, u"%s::GetOffsetHueBmp, call pRetBmp->CreateDIB fail", u"CWceUiRealWnd");
    delete pRetBmp;
    return NULL;
  }
  pRetBmp->BitBlt(0, 0, cx, cy, pBitmap, rc.left, rc.top, SRCCOPY);
  pRetBmp->SetHSLOffsetHue(nOffsetHue);
  return pRetBmp;
}

void CWceUiRealWnd::SetOffsetHue(int nOffsetHue) {
  CWceUiRealWndData* pData = GetData();
  if (nOffsetHue == pData->m_nOffsetHue) return;
  pData->m_nOffsetHue = nOffsetHue;
  InvalidateRect(NULL, TRUE);
}

int CWceUiRealWnd::GetOffsetHue() const { return GetData()->m_nOffsetHue; }

// ---------------------------------------------------------------------------
// Debts of the window bitmap

BOOL CWceUiRealWnd::CanOweWndBmp() {
  const CWceUiRealWndData* pData = GetData();
  return pData->m_nOffsetHue == 0 && pData->m_bPlainWndBmpHook;
}

BOOL CWceUiRealWnd::IsWndBmp(const CWceUiGenericBitmap* pBitmap) const {
  return pBitmap != NULL && pBitmap == GetData()->m_pWndBitmap;
}

BOOL CWceUiRealWnd::OweWndBmp(CWceUiWndBmpDebt* pDebt) {
  CWceUiRealWndData* pData = GetData();
  if (pDebt == NULL || (pData->m_pWndBmpDebt != NULL && pData->m_pWndBmpDebt != pDebt)) return FALSE;
  pData->m_pWndBmpDebt = pDebt;
  return TRUE;
}

BOOL CWceUiRealWnd::IsWndBmpOwedBy(const CWceUiWndBmpDebt* pDebt) const {
  return m_pData != NULL && pDebt != NULL && m_pData->m_pWndBmpDebt == pDebt;
}

void CWceUiRealWnd::PayWndBmp(const CWceUiWndBmpDebt* pDebt) {
  if (m_pData == NULL) return;
  CWceUiWndBmpDebt* pOwed = m_pData->m_pWndBmpDebt;
  if (pOwed == NULL || (pDebt != NULL && pDebt != pOwed)) return;
  m_pData->m_pWndBmpDebt = NULL;
  if (m_pData->m_pWndBitmap != NULL && m_pData->m_pWndBitmap->IsLoaded()) pOwed->Pay(m_pData->m_pWndBitmap);
}

void CWceUiRealWnd::ForgetWndBmpDebt(const CWceUiWndBmpDebt* pDebt) {
  if (m_pData != NULL && pDebt != NULL && m_pData->m_pWndBmpDebt == pDebt) m_pData->m_pWndBmpDebt = NULL;
}

void CWceUiRealWnd::FreeBmpRes() { GetData()->m_LayerCtrl.FreeBmpRes(); }

// ---------------------------------------------------------------------------
// Life cycle

void CWceUiRealWnd::OnClose() {}

void CWceUiRealWnd::OnDestroy() {
  CWceUiRealWndData* pData = GetData();
  // The system capture goes with the window: its holder is told, as when
  // another window takes it, so that no layer keeps a capture the window no
  // longer has (which would leave a later run of the window deaf to the pen).
  if (pData->m_curCaptureLayer != NULL) {
    OnCaptureChanged(NULL);
    pData->m_bCapture = FALSE;
    pData->m_curCaptureLayer = NULL;
  }
  // The window's marks in the input-ignore filter go with it.
  if (CQzIgnoreMsg* pFilter = QzGetIgnoreMsg()) pFilter->RemoveHwnd(m_hWnd);
  CWceUiLayerCtrl& rCtrl = pData->m_LayerCtrl;
  CWceUiLayer* pRoot = rCtrl.RootLayer();
  int nDialogs = pRoot ? pRoot->GetChildCount() : 0;
  if (nDialogs >= 2) {
    QzWriteLogW(3, u"error in CWceUiRealWnd::OnDestroy, the WceUiDlgLayer was not closed normally");
  } else if (nDialogs == 1) {
    CWceUiLayer* pLast = pRoot->GetLastChild();
    if (pLast->IsKindOf(WCEUI_CLASS_NAME(CWceUiDlg)) &&
        static_cast<CWceUiDlg*>(pLast)->GetDlgRunWay() == DLG_RUN_IN_MODELESS) {
      static_cast<CWceUiDlg*>(pLast)->EndModeless();
      rCtrl.DeleteLayer(pLast);
    } else {
      QzWriteLogW(3, u"error in CWceUiRealWnd::OnDestroy, the WceUiDlgLayer was not closed normally 2");
    }
  }
  CRealDlg::OnDestroy();
}

// ---------------------------------------------------------------------------
// Pictures and transitions

CWceUiGenericBitmap* CWceUiRealWnd::GetCurWndBmp() {
  if (!QZ_CHECK(::IsWindow(m_hWnd))) return NULL;
  CWceUiGenericBitmap* pBitmap = WceUiCreateBitmapObject(WceUiGetBitsPixel());
  if (pBitmap == NULL) {
    QzWriteLogW(3, u"CWceUiRealWnd::GetCurWndBmp, Create Bitmap failed");
    return NULL;
  }
  RECT rcClient;
  ::GetClientRect(m_hWnd, &rcClient);
  if (!pBitmap->CreateDIB(rcClient.right - rcClient.left, rcClient.bottom - rcClient.top)) {
    QzWriteLogW(3, u"CWceUiRealWnd::GetCurWndBmp, CreateDIB failed");
    delete pBitmap;
    return NULL;
  }
  GetData()->m_LayerCtrl.Draw(pBitmap, rcClient);
  return pBitmap;
}

CWceUiGenericBitmap* CWceUiRealWnd::GetLastWndBmp() {
  PayWndBmp();
  CWceUiGenericBitmap* pWndBitmap = GetData()->m_pWndBitmap;
  if (pWndBitmap == NULL || !pWndBitmap->IsLoaded()) return GetCurWndBmp();
  CWceUiGenericBitmap* pCopy = NULL;
  if (!pWndBitmap->MakeACopy(&pCopy)) {
    delete pCopy;
    QzWriteLogW(3, u"in CWceUiRealWnd::GetLastWndBmp, pWndBitmap->MakeACopy failed");
    return NULL;
  }
  return pCopy;
}

BOOL CWceUiRealWnd::PaintWnd(CWceUiGenericBitmap* pWndBmp) {
  if (!QZ_CHECK(NULL != pWndBmp) || !QZ_CHECK(::IsWindow(m_hWnd)) || !QZ_CHECK(pWndBmp->IsLoaded())) return FALSE;
  RECT rcClient;
  ::GetClientRect(m_hWnd, &rcClient);
  if (!IsSameSize(pWndBmp, rcClient)) {
    QzWriteLogW(3, u"CWceUiRealWnd::PaintWnd failed, the size of pWndBmp is not match the window size");
    return FALSE;
  }
  int cx = rcClient.right - rcClient.left;
  int cy = rcClient.bottom - rcClient.top;
  HDC hDC = ::GetDC(m_hWnd);
  OnDrawWndBmp(pWndBmp);
  BOOL bResult;
  if (CWceUiGenericBitmap* pHueBmp = GetOffsetHueBmp(pWndBmp, NULL)) {
    bResult = pHueBmp->BltToDc(hDC, 0, 0, cx, cy, 0, 0, SRCCOPY);
    delete pHueBmp;
  } else {
    bResult = pWndBmp->BltToDc(hDC, 0, 0, cx, cy, 0, 0, SRCCOPY);
  }
  ::ReleaseDC(m_hWnd, hDC);
  return bResult;
}

CWceUiGenericBitmap* CWceUiRealWnd::CreateMixedBitmap() {
  if (!::IsWindow(m_hWnd)) return NULL;
  CWceUiRealWndData* pData = GetData();
  if (pData->m_pMixedBitmap == NULL) {
    pData->m_pMixedBitmap = WceUiCreateBitmapObject(WceUiGetBitsPixel());
    if (pData->m_pMixedBitmap == NULL) {
      QzWriteLogW(3, u"CWceUiRealWnd::CreateMixedBitmap, Can not create bitmap object, nBitsPixel = %d",
                  WceUiGetBitsPixel());
      return NULL;
    }
  }
  CWceUiGenericBitmap* pMixed = pData->m_pMixedBitmap;
  RECT rcClient;
  ::GetClientRect(m_hWnd, &rcClient);
  int cx = rcClient.right - rcClient.left;
  int cy = rcClient.bottom - rcClient.top;
  FitToClient(pMixed, rcClient);
  if (!pMixed->IsLoaded()) {
    QzWriteLogW(3, u"CWceUiRealWnd::CreateMixedBitmap, Can not create bitmap object, width = %d, height = %d", cx,
                cy);
    delete pMixed;
    pData->m_pMixedBitmap = NULL;
    return NULL;
  }
  return pMixed;
}

BOOL CWceUiRealWnd::Apply(CWceUiGenericBitmap* pFromBitmap) {
  CWceUiRealWndData* pData = GetData();
  delete pData->m_pFromBitmap;
  pData->m_pFromBitmap = NULL;
  pData->m_bApplied = FALSE;
  if (!QZ_CHECK(::IsWindow(m_hWnd))) return FALSE;

  CWceUiGenericBitmap* pCopy = NULL;
  BOOL bOk = FALSE;
  if (pFromBitmap != NULL) {
    RECT rcClient;
    ::GetClientRect(m_hWnd, &rcClient);
    if (!QZ_CHECK(pFromBitmap->IsLoaded())) {
    } else if (pFromBitmap->GetBitsPixel() != WceUiGetBitsPixel()) {
      QzWriteLogW(3, u"CWceUiRealWnd::Apply, the pFromBitmap's BitsPixel is not match screen's BitsPixel");
    } else if (!IsSameSize(pFromBitmap, rcClient)) {
      QzWriteLogW(3, u"the size of pFromBitmap does not match the window rect size");
    } else if (!pFromBitmap->MakeACopy(&pCopy)) {
      QzWriteLogW(3, u"CWceUiRealWnd::Apply, pFromBitmap->MakeACopy failed");
    } else {
      bOk = TRUE;
    }
  } else {
    pCopy = GetCurWndBmp();
    if (pCopy == NULL)
      QzWriteLogW(3, u"CWceUiRealWnd::Apply, GetCurWndBmp failed");
    else
      bOk = TRUE;
  }
  if (!bOk) {
    delete pCopy;
    pCopy = NULL;
  }
  pData->m_pFromBitmap = pCopy;
  pData->m_bApplied = bOk;
  return bOk;
}

BOOL CWceUiRealWnd::Play(CWceUiWndAnimate** ppWndAnimate, int nWndAnimate, BOOL bIgnoreInput) {
  if (!QZ_CHECK(NULL != ppWndAnimate) || !QZ_CHECK(nWndAnimate > 0) || !QZ_CHECK(::IsWindow(m_hWnd))) return FALSE;
  CWceUiRealWndData* pData = GetData();
  BOOL bResult = FALSE;
  CWceUiGenericBitmap* pToBitmap = NULL;
  BOOL bOwnTo = FALSE;
  CWceUiWndAnimate** ppPlay = NULL;
  int nPlay = 0;

  do {
    if (!pData->m_bApplied) {
      QzWriteLogW(3, u"CWceUiRealWnd::Play failed, please make sure the previous Apply return TRUE");
      break;
    }
    ppPlay = new (std::nothrow) CWceUiWndAnimate*[nWndAnimate];
    if (!QZ_CHECK(NULL != ppPlay)) break;
    BOOL bNullEntry = FALSE;
    for (int i = 0; i < nWndAnimate; ++i) {
      if (!QZ_CHECK(NULL != ppWndAnimate[i])) {
        bNullEntry = TRUE;
        break;
      }
      if (ppWndAnimate[i]->IsEnabled()) ppPlay[nPlay++] = ppWndAnimate[i];
    }
    if (bNullEntry) break;
    if (nPlay == 0) {
      bResult = TRUE;  // nothing to play counts as played
      break;
    }

    CWceUiGenericBitmap* pMixed = CreateMixedBitmap();
    if (pMixed == NULL) {
      QzWriteLogW(3, u"In CWceUiRealWnd::Play, CreateMixedBitmap return NULL");
      break;
    }
    CWceUiGenericBitmap* pFrom = pData->m_pFromBitmap;
    if (pMixed->GetWidth() != pFrom->GetWidth() || pMixed->GetHeight() != pFrom->GetHeight()) {
      QzWriteLogW(3, u"In CWceUiRealWnd::Play, the size of pFromBitmap is not equal pWndBitmap");
      break;
    }
    pMixed->BitBlt(0, 0, pFrom->GetWidth(), pFrom->GetHeight(), pFrom, 0, 0, SRCCOPY);

    // The to-picture is the whole tree drawn into the window bitmap, which the last
    // frame shows anyway: a play allocates no full-screen picture of its own. What
    // the tree leaves uncovered is black, as in a new picture.
    CWceUiGenericBitmap* pWndBitmap = pData->m_pWndBitmap;
    if (pWndBitmap != NULL) {
      pData->m_pWndBmpDebt = NULL;  // the window bitmap is drawn anew from black
      RECT rcClient;
      ::GetClientRect(m_hWnd, &rcClient);
      const BOOL bNew = FitToClient(pWndBitmap, rcClient);
      pData->m_bKept = FALSE;
      if (pWndBitmap->IsLoaded()) {
        if (!bNew) pWndBitmap->FillColor(RGB(0, 0, 0), NULL);
        pData->m_LayerCtrl.Draw(pWndBitmap, rcClient);
        pToBitmap = pWndBitmap;
      }
    }
    if (pToBitmap == NULL) {
      pToBitmap = GetCurWndBmp();
      bOwnTo = TRUE;
    }
    if (pToBitmap == NULL) {
      QzWriteLogW(3, u"CWceUiRealWnd::Play failed, GetCurWndBmp failed");
      break;
    }

    BOOL bFailed = FALSE;
    int nFrames = 0;
    for (int i = 0; i < nPlay && !bFailed; ++i) {
      if (!ppPlay[i]->ReStart(pMixed, pFrom, pToBitmap)) {
        QzWriteLogW(3, u"In CWceUiRealWnd::Play, %s pAnimate->ReStart failed", ppPlay[i]->GetName());
        bFailed = TRUE;
      }
      if (ppPlay[i]->GetFrameCount() > nFrames) nFrames = ppPlay[i]->GetFrameCount();
    }

    for (int nFrame = 0; nFrame < nFrames && !bFailed; ++nFrame) {
      DWORD dwFrameTime = 0;
      BOOL bTimeTaken = FALSE;
      for (int i = 0; i < nPlay; ++i) {
        if (ppPlay[i]->GetFrameCount() <= nFrame) continue;
        DWORD dwTime = 0;
        if (!ppPlay[i]->Play(pMixed, pFrom, pToBitmap, nFrame, &dwTime)) {
          QzWriteLogW(3, u"CWceUiRealWnd::Play, %s pAnimate->Play failed", ppPlay[i]->GetName());
          bFailed = TRUE;
          break;
        }
        if (!bTimeTaken) {
          dwFrameTime = dwTime;
          bTimeTaken = TRUE;
        }
      }
      if (bFailed) break;
      DWORD dwBeforePaint = ::GetTickCount();
      if (!PaintWnd(pMixed)) {
        QzWriteLogW(3, u"CWceUiRealWnd::Play failed, PaintWnd failed");
        bFailed = TRUE;
        break;
      }
      LONG nPause = (LONG)dwFrameTime - (LONG)(::GetTickCount() - dwBeforePaint);
      if (nPause > 0) ::Sleep((DWORD)nPause);
    }
    if (bFailed) break;

    for (int i = 0; i < nPlay; ++i) ppPlay[i]->OnPlayEnd();
    bResult = TRUE;
  } while (false);

  if (bOwnTo) delete pToBitmap;
  if (bResult && bIgnoreInput) IgnoreMsgBeforeTime(0);
  delete pData->m_pFromBitmap;
  pData->m_pFromBitmap = NULL;
  pData->m_bApplied = FALSE;
  delete[] ppPlay;
  return bResult;
}
