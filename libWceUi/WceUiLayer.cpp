#include "WceUiLayer.h"
#include <new>
#include <optional>
#include "IsBoolEqual.h"
#include "QZCheck.h"
#include "QZDrawStamp.h"
#include "QZLayer.h"
#include "QZWriteLogFile.h"
#include "QZConvenientDC.h"
#include "QZGlobal.h"
#include "QZRes.h"
#include "QuickStack.h"
#include "WceUiCommon.h"
#include "WceUiGenericBitmap.h"
#include "WceUiDlg.h"
#include "WceUiLayerCtrl.h"
#include "WceUiRealWnd.h"

namespace {

// Only the layout and position fields of a style are written here, directly:
// the style's own setters would come back to the layer.
inline CWceUiStyleData* StyleData(const CWceUiStyle& style) { return style.GetData(); }

// The first child element (comments and declarations skipped), or NULL.
CWceUiXmlElem* FirstElemChild(const CWceUiXmlElem* pElem) {
  CWceUiXmlElem* p = pElem->GetFirstChild();
  while (p && p->GetType() != XML_ELEM_NORMAL) p = p->GetNextSibling();
  return p;
}

CWceUiXmlElem* NextElemSibling(const CWceUiXmlElem* pElem) {
  CWceUiXmlElem* p = pElem->GetNextSibling();
  while (p && p->GetType() != XML_ELEM_NORMAL) p = p->GetNextSibling();
  return p;
}

BOOL ListHas(const QZList<UINT>& list, UINT n) {
  for (QZPOSITION pos = list.GetHeadPosition(); pos != NULL;)
    if (list.GetNext(pos) == n) return TRUE;
  return FALSE;
}

BOOL ListRemove(QZList<UINT>& list, UINT n) {
  for (QZPOSITION pos = list.GetHeadPosition(); pos != NULL;) {
    QZPOSITION cur = pos;
    if (list.GetNext(pos) == n) {
      list.RemoveAt(cur);
      return TRUE;
    }
  }
  return FALSE;
}

// A live native window behind the host, or NULL: nothing is invalidated before
// the host window exists.
CWceUiRealWnd* LiveWindow(CWceUiLayerCtrl* pCtrl) {
  CWceUiRealWnd* pWnd = pCtrl ? pCtrl->PeekWindow() : NULL;
  return (pWnd && ::IsWindow(pWnd->m_hWnd)) ? pWnd : NULL;
}

inline UINT_PTR PackTimerID(UINT nIDEvent, UINT nLayerID) {
  return ((UINT_PTR)(nIDEvent & 0xFFFF) << 16) | (nLayerID & 0xFFFF);
}

}  // namespace

CWceUiLayerData::CWceUiLayerData(CWceUiLayer* pOwner)
    : m_Children(WCEUI_LINK_OFFSET(CWceUiLayer, m_linkSiblingPre), WCEUI_LINK_OFFSET(CWceUiLayer, m_linkSiblingNext)) {
  m_Style.SetOwnerLayer(pOwner);
}

CWceUiLayer::CWceUiLayer() : m_pData(new (std::nothrow) CWceUiLayerData(this)) { QZ_CHECK(NULL != m_pData); }

CWceUiLayer::~CWceUiLayer() {
  if (m_pData == NULL) return;
  delete m_pData->m_pLayerBitmap;
  m_pData->m_pLayerBitmap = NULL;
  m_pData->m_Style.SetOwnerLayer(NULL);
  if (m_pData->m_pLayerCtrl != NULL) {
    KillAllTimers();
    UnRegisterAllMsg();
    ReleaseCapture();
    if (m_pData->m_pParent != NULL) m_pData->m_pParent->RemoveChild(this);
  } else if (m_pData->m_pParent != NULL && m_pData->m_pParent->m_pData != NULL) {
    // No controller (it is gone): no lists to rebuild, but the parent must not
    // keep a link to this layer.
    m_pData->m_pParent->m_pData->m_Children.Remove(this);
  }
  // Children still linked here (the controller deletes a subtree children
  // first, so only a layer deleted some other way has any) must not keep a
  // parent that is gone.
  for (CWceUiLayer* p = m_pData->m_Children.GetHead(); p != NULL; p = m_pData->m_Children.GetNext(p))
    p->SetParent(NULL);
  delete m_pData;
  m_pData = NULL;
}

LRESULT CWceUiLayer::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  (void)nMsg, (void)wParam, (void)lParam;
  return 0;
}

LRESULT CWceUiLayer::OnMsgReserved(DWORD_PTR dw1, DWORD_PTR dw2, DWORD_PTR dw3) {
  (void)dw1, (void)dw2, (void)dw3;
  return 0;
}

// ---- record and accessors ----

// Handed out to be changed in place too: each call counts as a change, except
// while this thread draws a layer tree (WceUiRecordHandedOut).
CWceUiLayerData* CWceUiLayer::GetData() const {
  WceUiRecordHandedOut();
  QZ_CHECK(NULL != m_pData);
  return m_pData;
}

CWceUiStyle* CWceUiLayer::GetStyle() const { return m_pData ? &m_pData->m_Style : NULL; }
CWceUiStyle* CWceUiLayer::GetCommonStyle() const { return m_pData ? &m_pData->m_CommonStyle : NULL; }

CWceUiLayerCtrl* CWceUiLayer::GetLayerCtrl() const {
  if (!GetData() || !QZ_CHECK(NULL != GetData()->m_pLayerCtrl)) return NULL;
  return m_pData->m_pLayerCtrl;
}

void CWceUiLayer::SetLayerCtrl(CWceUiLayerCtrl* pLayerCtrl) {
  if (!QZ_CHECK(NULL != pLayerCtrl) || !GetData()) return;
  m_pData->m_pLayerCtrl = pLayerCtrl;
}

CWceUiRealWnd* CWceUiLayer::GetWindow() const {
  CWceUiLayerCtrl* pCtrl = GetLayerCtrl();
  return pCtrl ? pCtrl->GetWindow() : NULL;
}

void CWceUiLayer::SetID(UINT nID) {
  if (GetData()) m_pData->m_nID = nID & 0xFFFF;
}

UINT CWceUiLayer::GetID() const { return m_pData ? (m_pData->m_nID & 0xFFFF) : 0; }

void CWceUiLayer::SetNeedDrawRect(const RECT* lpRect) {
  if (!QZ_CHECK(NULL != lpRect) || !GetData()) return;
  m_pData->m_rcNeedDraw = *lpRect;
}

void CWceUiLayer::GetNeedDrawRect(RECT* lpRect) const {
  if (!QZ_CHECK(NULL != lpRect) || !GetData()) return;
  *lpRect = m_pData->m_rcNeedDraw;
}

void CWceUiLayer::SetSpareData(DWORD dwData) {
  if (GetData()) m_pData->m_dwSpare = dwData;
}

DWORD CWceUiLayer::GetSpareData() const { return m_pData ? m_pData->m_dwSpare : 0; }

// ---- tree ----

void CWceUiLayer::ReBuildLists() {
  if (m_pData && m_pData->m_pLayerCtrl) m_pData->m_pLayerCtrl->ReBuildLists();
}

BOOL CWceUiLayer::IsSelfOrAncestor(const CWceUiLayer* pLayer) const {
  for (const CWceUiLayer* p = this; p != NULL; p = p->GetParent())
    if (p == pLayer) return TRUE;
  return FALSE;
}

BOOL CWceUiLayer::CheckNewChild(CWceUiLayer* pNewChild, LPCWSTR pParentMsg) {
  if (!GetData() || !QZ_CHECK(NULL != GetLayerCtrl()) || !QZ_CHECK(NULL != pNewChild)) return FALSE;
  if (pNewChild->GetParent() != NULL) {
    if (pParentMsg) QzWriteLogW(3, pParentMsg);
    QZ_CHECK(NULL == pNewChild->GetParent());
    return FALSE;
  }
  // A layer cannot go below itself: the tree would turn into a ring that every
  // walk up or down follows for ever.
  if (!QZ_CHECK(!IsSelfOrAncestor(pNewChild))) return FALSE;
  return TRUE;
}

BOOL CWceUiLayer::RefuseOnRoot(LPCWSTR pRootMsg) {
  if (this == GetLayerCtrl()->RootLayer()) {
    QZ_CHECK(this != GetLayerCtrl()->RootLayer());
    QzWriteLogW(3, pRootMsg);
    return TRUE;
  }
  return FALSE;
}

BOOL CWceUiLayer::AppendChild(CWceUiLayer* pNewChild) {
  if (!CheckNewChild(pNewChild, u"CWceUiLayer::AppendChild failed, pNewChild->GetParent() must be NULL")) return FALSE;
  m_pData->m_Children.AddTail(pNewChild);
  pNewChild->SetParent(this);
  ReBuildLists();
  return TRUE;
}

BOOL CWceUiLayer::AddHeadChild(CWceUiLayer* pNewChild) {
  if (!CheckNewChild(pNewChild, u"CWceUiLayer::AddHeadChild failed, pNewChild->GetParent() must be NULL")) return FALSE;
  if (RefuseOnRoot(u"CWceUiLayer::AddHeadChild failed, RootLayer does not support AddHeadChild")) return FALSE;
  m_pData->m_Children.AddHead(pNewChild);
  pNewChild->SetParent(this);
  ReBuildLists();
  return TRUE;
}

BOOL CWceUiLayer::InsertBefore(CWceUiLayer* pBeforeThis, CWceUiLayer* pNewChild) {
  if (!CheckNewChild(pNewChild, NULL)) return FALSE;
  if (RefuseOnRoot(u"CWceUiLayer::InsertBefore failed, root layer does not support insert before")) return FALSE;
  if (!QZ_CHECK(NULL == pBeforeThis || pBeforeThis->GetParent() == this)) return FALSE;
  if (!m_pData->m_Children.InsertBefore(pBeforeThis, pNewChild)) return FALSE;
  pNewChild->SetParent(this);
  ReBuildLists();
  return TRUE;
}

BOOL CWceUiLayer::InsertAfter(CWceUiLayer* pAfterThis, CWceUiLayer* pNewChild) {
  if (!CheckNewChild(pNewChild, NULL)) return FALSE;
  if (RefuseOnRoot(u"CWceUiLayer::InsertAfter failed, root layer does not support insert after")) return FALSE;
  if (!QZ_CHECK(NULL == pAfterThis || pAfterThis->GetParent() == this)) return FALSE;
  if (!m_pData->m_Children.InsertAfter(pAfterThis, pNewChild)) return FALSE;
  pNewChild->SetParent(this);
  ReBuildLists();
  return TRUE;
}

BOOL CWceUiLayer::RemoveChild(CWceUiLayer* pChild) {
  if (!GetData() || !QZ_CHECK(NULL != GetLayerCtrl()) || !QZ_CHECK(NULL != pChild) ||
      !QZ_CHECK(pChild->GetParent() == this))
    return FALSE;
  m_pData->m_Children.Remove(pChild);
  pChild->SetParent(NULL);
  ReBuildLists();
  return TRUE;
}

BOOL CWceUiLayer::RemoveTail() {
  if (!GetData() || m_pData->m_pLayerCtrl == NULL || m_pData->m_Children.IsEmpty()) return FALSE;
  CWceUiLayer* pChild = m_pData->m_Children.RemoveTail();
  if (pChild) pChild->SetParent(NULL);
  ReBuildLists();
  return TRUE;
}

BOOL CWceUiLayer::MoveAmongSiblings(CWceUiLayer* pPlace, BOOL bBefore) {
  LPCWSTR pOp = bBefore ? u"MoveBefore" : u"MoveAfter";
  CWceUiLayer* pParent = GetParent();
  if (pParent == NULL) {
    QzWriteLogW(3, u"%s::%s, GetParent() return NULL", u"CWceUiLayer", pOp);
    return FALSE;
  }
  CWceUiLayerCtrl* pCtrl = GetLayerCtrl();
  if (pCtrl == NULL) return FALSE;
  if (pParent == pCtrl->RootLayer()) {
    QzWriteLogW(3, u"%s::%s, the parent is root", u"CWceUiLayer", pOp);
    return FALSE;
  }
  if (pPlace != NULL && pPlace->GetParent() != pParent) {
    QzWriteLogW(3, bBefore ? u"%s::MoveBefore, pBeforeThis is not a brother" : u"%s::MoveAfter, pAfterThis is not a brother",
                u"CWceUiLayer");
    return FALSE;
  }
  CWceUiLayerList& siblings = pParent->GetData()->m_Children;
  siblings.Remove(this);
  if (bBefore)
    siblings.InsertBefore(pPlace, this);
  else
    siblings.InsertAfter(pPlace, this);
  pCtrl->ReBuildLists();
  InvalidateRect(NULL);
  if (pPlace) pPlace->InvalidateRect(NULL);
  return TRUE;
}

BOOL CWceUiLayer::MoveBefore(CWceUiLayer* pBeforeThis) {
  if (!QZ_CHECK(this != pBeforeThis)) return FALSE;
  return MoveAmongSiblings(pBeforeThis, TRUE);
}

BOOL CWceUiLayer::MoveAfter(CWceUiLayer* pAfterThis) {
  if (!QZ_CHECK(this != pAfterThis)) return FALSE;
  return MoveAmongSiblings(pAfterThis, FALSE);
}

CWceUiLayer* CWceUiLayer::GetParent() const { return m_pData ? m_pData->m_pParent : NULL; }

void CWceUiLayer::SetParent(CWceUiLayer* pParent) {
  if (GetData()) m_pData->m_pParent = pParent;
}

int CWceUiLayer::GetChildCount() const { return m_pData ? m_pData->m_Children.GetCount() : 0; }
CWceUiLayer* CWceUiLayer::GetFirstChild() const { return m_pData ? m_pData->m_Children.GetHead() : NULL; }
CWceUiLayer* CWceUiLayer::GetLastChild() const { return m_pData ? m_pData->m_Children.GetTail() : NULL; }

CWceUiLayer* CWceUiLayer::PreChild(CWceUiLayer* pCurLayer) const {
  if (!QZ_CHECK(NULL != pCurLayer) || !m_pData) return NULL;
  return m_pData->m_Children.GetPre(pCurLayer);
}

CWceUiLayer* CWceUiLayer::NextChild(CWceUiLayer* pCurLayer) const {
  if (!QZ_CHECK(NULL != pCurLayer) || !m_pData) return NULL;
  return m_pData->m_Children.GetNext(pCurLayer);
}

CWceUiLayer* CWceUiLayer::GetChildAt(int nIndex) const {
  if (!m_pData || nIndex < 0) return NULL;
  return m_pData->m_Children.GetAt(nIndex);
}

// ---- names and lookups ----

void CWceUiLayer::SetName(LPCWSTR pName) {
  if (!QZ_CHECK(NULL != pName) || !GetData()) return;
  m_pData->m_strName.SetString(pName);
}

LPCWSTR CWceUiLayer::GetName() const {
  LPCWSTR p = m_pData ? m_pData->m_strName.GetString() : NULL;
  return p ? p : u"";
}

BOOL CWceUiLayer::IsEqualName(LPCWSTR pName) const {
  if (!QZ_CHECK(NULL != pName)) return FALSE;
  return _wcsicmp(GetName(), pName) == 0;
}

CWceUiLayer* CWceUiLayer::GetChildByName(LPCWSTR pChildName) const {
  if (!QZ_CHECK(NULL != pChildName) || !QZ_CHECK(*pChildName)) return NULL;
  for (CWceUiLayer* p = GetFirstChild(); p != NULL; p = NextChild(p))
    if (*p->GetName() && _wcsicmp(p->GetName(), pChildName) == 0) return p;
  return NULL;
}

CWceUiLayer* CWceUiLayer::GetLayerByName(LPCWSTR pName) {
  if (!QZ_CHECK(NULL != pName) || !QZ_CHECK(*pName)) return NULL;
  CQuickStack<CWceUiLayer*> tmpStack;
  CWceUiLayer* pCur = this;
  while (pCur != NULL) {
    if (*pCur->GetName() && _wcsicmp(pCur->GetName(), pName) == 0) return pCur;
    if (CWceUiLayer* pChild = pCur->GetFirstChild()) {
      if (!tmpStack.Push(pCur)) {
        QzWriteLogW(3, u"CWceUiLayer::GetLayerByName, the tree is deeper than %d levels", MAX_QUICK_STACK);
        return NULL;
      }
      pCur = pChild;
      continue;
    }
    CWceUiLayer* pNext = pCur->GetParent() ? pCur->GetParent()->NextChild(pCur) : NULL;
    while (pNext == NULL) {
      CWceUiLayer* pUp = NULL;
      if (!tmpStack.Pop(pUp)) return NULL;
      pNext = pUp->GetParent() ? pUp->GetParent()->NextChild(pUp) : NULL;
    }
    pCur = pNext;
  }
  return NULL;
}

CWceUiLayer* CWceUiLayer::GetDlg() {
  CWceUiLayer* pLayer = this;
  while (pLayer != NULL && !pLayer->IsKindOf(WCEUI_CLASS_NAME(CWceUiDlg))) pLayer = pLayer->GetParent();
  if (!QZ_CHECK(NULL != pLayer)) return NULL;
  return pLayer;
}

CWceUiLayer* CWceUiLayer::GetNotifyLayer() {
  CWceUiLayer* pParent = GetParent();
  if (pParent == NULL) return this;
  if (m_pData->m_pLayerCtrl && pParent == m_pData->m_pLayerCtrl->RootLayer()) return this;
  return pParent;
}

// ---- state ----

void CWceUiLayer::ShowLayer(BOOL bShow, BOOL bKeepInCommon) {
  if (!GetData() || !QZ_CHECK(NULL != GetLayerCtrl())) return;
  if (bKeepInCommon) {
    StyleData(m_pData->m_CommonStyle)->m_bVisible = bShow;
    StyleData(m_pData->m_CommonStyle)->m_bVisibilitySet = TRUE;
  }
  CWceUiStyleData* pStyle = StyleData(m_pData->m_Style);
  if (IsBoolEqual(pStyle->m_bVisible, bShow)) return;
  pStyle->m_bVisible = bShow;
  m_pData->m_pLayerCtrl->ReBuildLists();
  InvalidateRect(NULL);
}

void CWceUiLayer::EnableLayer(BOOL bEnable, BOOL bKeepInCommon) {
  if (!GetData() || !QZ_CHECK(NULL != GetLayerCtrl())) return;
  if (bKeepInCommon) {
    StyleData(m_pData->m_CommonStyle)->m_bEnabled = bEnable;
    StyleData(m_pData->m_CommonStyle)->m_bDisabilitySet = TRUE;
  }
  CWceUiStyleData* pStyle = StyleData(m_pData->m_Style);
  if (IsBoolEqual(pStyle->m_bEnabled, bEnable)) return;
  pStyle->m_bEnabled = bEnable;
  if (!bEnable) ReleaseCapture();
  m_pData->m_pLayerCtrl->ReBuildLists();
  InvalidateRect(NULL);
}

void CWceUiLayer::SetLayerContainer(BOOL bContainer) {
  if (!GetData() || !QZ_CHECK(NULL != GetLayerCtrl())) return;
  CWceUiStyleData* pStyle = StyleData(m_pData->m_Style);
  if (IsBoolEqual(pStyle->m_bContainer, bContainer)) return;
  pStyle->m_bContainer = bContainer;
  m_pData->m_pLayerCtrl->ReBuildLists();
  InvalidateRect(NULL);
}

void CWceUiLayer::SetLayerNoDraw(BOOL bNoDraw) {
  if (!GetData() || !QZ_CHECK(NULL != GetLayerCtrl())) return;
  CWceUiStyleData* pStyle = StyleData(m_pData->m_Style);
  if (IsBoolEqual(pStyle->m_bNoDraw, bNoDraw)) return;
  pStyle->m_bNoDraw = bNoDraw;
  m_pData->m_pLayerCtrl->ReBuildDrawList();
}

void CWceUiLayer::SetLayerNoInput(BOOL bNoInput) {
  if (!GetData() || !QZ_CHECK(NULL != GetLayerCtrl())) return;
  CWceUiStyleData* pStyle = StyleData(m_pData->m_Style);
  if (IsBoolEqual(pStyle->m_bNoInput, bNoInput)) return;
  pStyle->m_bNoInput = bNoInput;
  m_pData->m_pLayerCtrl->ReBuildInputList();
}

void CWceUiLayer::SetReDraw(BOOL bReDraw) {
  WceUiDrawStateChanged();
  if (!GetData()) return;
  m_pData->m_bReDraw = bReDraw;
  if (bReDraw) InvalidateRect(NULL);
}

BOOL CWceUiLayer::IsReDraw() const { return m_pData ? m_pData->m_bReDraw : FALSE; }

BOOL CWceUiLayer::IsLayerVisible() const {
  for (const CWceUiLayer* p = this; p != NULL; p = p->GetParent())
    if (!p->m_pData || !StyleData(p->m_pData->m_Style)->m_bVisible) return FALSE;
  return TRUE;
}

BOOL CWceUiLayer::IsLayerEnabled() const {
  for (const CWceUiLayer* p = this; p != NULL; p = p->GetParent())
    if (!p->m_pData || !StyleData(p->m_pData->m_Style)->m_bEnabled) return FALSE;
  return TRUE;
}

BOOL CWceUiLayer::IsLayerContainer() const {
  return m_pData && StyleData(m_pData->m_Style)->m_bContainer ? TRUE : FALSE;
}

BOOL CWceUiLayer::IsLayerNoDraw() const {
  if (!m_pData) return TRUE;
  const CWceUiStyleData* pStyle = StyleData(m_pData->m_Style);
  return (pStyle->m_bContainer || !m_pData->m_bReDraw || pStyle->m_bNoDraw) ? TRUE : FALSE;
}

BOOL CWceUiLayer::IsLayerNoInput() const {
  if (!m_pData) return TRUE;
  const CWceUiStyleData* pStyle = StyleData(m_pData->m_Style);
  return (pStyle->m_bContainer || pStyle->m_bNoInput) ? TRUE : FALSE;
}

BOOL CWceUiLayer::IsOpaqueBitmap(CWceUiGenericBitmap* pBmp) const {
  if (pBmp == NULL || !pBmp->IsLoaded() || pBmp->HasPerPixelAlpha()) return FALSE;
  int nAlpha = 0;
  COLORREF crTrans = 0;
  return !pBmp->GetConstantAlpha(nAlpha) && !pBmp->GetTransColor(crTrans);
}

BOOL CWceUiLayer::BgItemFillsLayer(CWceUiBgItem* pBgItem) {
  CWceUiGenericBitmap* pBmp = pBgItem->GetBitmap();
  if (!IsOpaqueBitmap(pBmp)) return FALSE;
  RECT rcDst, rcSrc, rcClient;
  if (!CalcBgItemRects(pBgItem, pBmp, &rcDst, &rcSrc) || IsRectEmpty(&rcSrc)) return FALSE;
  GetClientRect(&rcClient);
  return EqualRect(&rcDst, &rcClient);
}

BOOL CWceUiLayer::HasAlphaFilter() const {
  return m_pData && m_pData->m_Style.GetAlphaFilterCtrl()->IsEnabled() ? TRUE : FALSE;
}

BOOL CWceUiLayer::IsLayerTransparent() {
  if (!GetData()) return TRUE;
  CWceUiStyle& style = m_pData->m_Style;
  // An alpha-filtered layer is blended over what lies below it.
  if (HasAlphaFilter()) return TRUE;
  CWceUiBgColorCtrl* pBgColor = style.GetBgColorCtrl();
  if (pBgColor->IsHasBgColor() && !pBgColor->IsTransparent()) return FALSE;
  // Otherwise only an opaque background image that fills the whole layer covers it.
  CWceUiBgItemCtrl* pOwn = style.GetBgItemCtrl();
  for (CWceUiBgItem* p = pOwn->GetHead(); p != NULL; p = pOwn->GetNext(p))
    if (BgItemFillsLayer(p)) return FALSE;
  CWceUiStyle& common = m_pData->m_CommonStyle;
  if (common.GetBgImagesSet()) {
    CWceUiBgItemCtrl* pCommon = common.GetBgItemCtrl();
    for (CWceUiBgItem* p = pCommon->GetHead(); p != NULL; p = pCommon->GetNext(p))
      if (BgItemFillsLayer(p)) return FALSE;
  }
  return TRUE;
}

// ---- geometry ----

BOOL CWceUiLayer::CalcWindowRect(const RECT* lpRect, int nPosWay, RECT* lpOut, LPCWSTR pOperation) const {
  if (nPosWay == WCEUI_POSWAY_WINDOW) {
    *lpOut = *lpRect;
    return TRUE;
  }
  if (nPosWay == WCEUI_POSWAY_RELATIVE) {
    *lpOut = *lpRect;
    if (CWceUiLayer* pParent = GetParent()) {
      RECT rcParent = {0, 0, 0, 0};
      pParent->GetWindowRect(&rcParent);
      OffsetRect(lpOut, rcParent.left, rcParent.top);
    }
    return TRUE;
  }
  QzWriteLogW(3, u"%s::%s, posWay is invalid", u"CWceUiLayer", pOperation);
  return FALSE;
}

void CWceUiLayer::GetWindowRect(RECT* lpRect) const {
  if (!QZ_CHECK(NULL != lpRect) || !GetData()) return;
  RECT rc;
  int nPosWay = m_pData->m_Style.GetPosition(&rc);
  RECT rcOut;
  if (CalcWindowRect(&rc, nPosWay, &rcOut, u"GetWindowRect")) *lpRect = rcOut;
}

void CWceUiLayer::GetClientRect(RECT* lpRect) const {
  if (!QZ_CHECK(NULL != lpRect) || !GetData()) return;
  RECT rc;
  m_pData->m_Style.GetPosition(&rc);
  SetRect(lpRect, 0, 0, rc.right - rc.left, rc.bottom - rc.top);
}

void CWceUiLayer::ClientToWindow(RECT* lpRect) const {
  if (!QZ_CHECK(NULL != lpRect)) return;
  RECT rc = {0, 0, 0, 0};
  GetWindowRect(&rc);
  OffsetRect(lpRect, rc.left, rc.top);
}

void CWceUiLayer::ClientToWindow(POINT* lpPoint) const {
  if (!QZ_CHECK(NULL != lpPoint)) return;
  RECT rc = {0, 0, 0, 0};
  GetWindowRect(&rc);
  lpPoint->x += rc.left;
  lpPoint->y += rc.top;
}

void CWceUiLayer::WindowToClient(RECT* lpRect) const {
  if (!QZ_CHECK(NULL != lpRect)) return;
  RECT rc = {0, 0, 0, 0};
  GetWindowRect(&rc);
  OffsetRect(lpRect, -rc.left, -rc.top);
}

void CWceUiLayer::WindowToClient(POINT* lpPoint) const {
  if (!QZ_CHECK(NULL != lpPoint)) return;
  RECT rc = {0, 0, 0, 0};
  GetWindowRect(&rc);
  lpPoint->x -= rc.left;
  lpPoint->y -= rc.top;
}

void CWceUiLayer::SetLayerPosition(const RECT* lpRect, int nPosWay, BOOL bRedraw) {
  if (!QZ_CHECK(NULL != lpRect) || !GetData()) return;
  RECT rcOld = {0, 0, 0, 0};
  GetWindowRect(&rcOld);
  RECT rcNew;
  if (!CalcWindowRect(lpRect, nPosWay, &rcNew, u"SetLayerPosition")) return;
  CWceUiStyleData* pStyle = StyleData(m_pData->m_Style);
  if (EqualRect(&rcNew, &rcOld)) {
    // The layer stays where it is, but the stored form (rectangle and way) is
    // kept as given, so that a later move of the parent moves it the right way.
    pStyle->m_rcPosition = *lpRect;
    pStyle->m_nPosWay = nPosWay;
    return;
  }
  if (bRedraw) {
    InvalidateRect(&rcOld);
    InvalidateRect(&rcNew);
  }
  pStyle->m_rcPosition = *lpRect;
  pStyle->m_nPosWay = nPosWay;
  if (m_pData->m_pLayerCtrl) m_pData->m_pLayerCtrl->ReBuildInputList();
}

void CWceUiLayer::MoveLayer(int x, int y, int cx, int cy, BOOL bRedraw) {
  if (!GetData()) return;
  RECT rc = {x, y, x + cx, y + cy};
  RECT rcStored;
  int nPosWay = m_pData->m_Style.GetPosition(&rcStored);
  if (nPosWay == WCEUI_POSWAY_RELATIVE) {
    if (CWceUiLayer* pParent = GetParent()) {
      RECT rcParent = {0, 0, 0, 0};
      pParent->GetWindowRect(&rcParent);
      OffsetRect(&rc, -rcParent.left, -rcParent.top);
    }
  } else if (nPosWay != WCEUI_POSWAY_WINDOW) {
    QzWriteLogW(3, u"%s::MoveLayer, posWay is invalid", u"CWceUiLayer");
    return;
  }
  SetLayerPosition(&rc, nPosWay, bRedraw);
}

void CWceUiLayer::MoveLayer(const RECT* lpRect, BOOL bRedraw) {
  if (!QZ_CHECK(NULL != lpRect)) return;
  MoveLayer(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRedraw);
}

void CWceUiLayer::SetLayerPos(int x, int y, int cx, int cy, UINT nFlags) {
  RECT rc = {0, 0, 0, 0};
  GetWindowRect(&rc);
  if (nFlags & WCEUI_LP_NOMOVE) {
    x = rc.left;
    y = rc.top;
  }
  if (nFlags & WCEUI_LP_NOSIZE) {
    cx = rc.right - rc.left;
    cy = rc.bottom - rc.top;
  }
  MoveLayer(x, y, cx, cy, TRUE);
}

// ---- text ----

void CWceUiLayer::SetText(LPCWSTR pText) {
  if (!QZ_CHECK(NULL != pText) || !GetData()) return;
  m_pData->m_bTextSet = TRUE;
  m_pData->m_strText.SetString(pText);
  InvalidateRect(NULL);
}

void CWceUiLayer::SetTextResID(LPCWSTR pTextResID) {
  if (!GetData()) return;
  m_pData->m_bTextSet = FALSE;
  m_pData->m_Style.SetTextResID(pTextResID ? pTextResID : u"");
  InvalidateRect(NULL);
}

void CWceUiLayer::SetTextResID(UINT nTextResID) {
  WCHAR szID[16];
  wsprintfW(szID, u"%u", nTextResID);
  SetTextResID(szID);
}

LPCWSTR CWceUiLayer::GetTextResID() const { return m_pData ? m_pData->m_Style.GetTextResID() : u""; }

// A change counts only when the text changes: the drawing refreshes it every time.
void CWceUiLayer::RefreshText() {
  if (!GetData() || m_pData->m_bTextSet) return;
  LPCWSTR pTextResID = m_pData->m_Style.GetTextResID();
  if (pTextResID == NULL || *pTextResID == 0) {
    LPCWSTR pCur = m_pData->m_strText.GetString();
    if (pCur != NULL && *pCur != 0) WceUiDrawStateChanged();
    m_pData->m_strText.SetString(u"");
    return;
  }
  m_pData->m_LoadString.SetTextResID(pTextResID);
  LPCWSTR pText = m_pData->m_LoadString.GetString();
  if (pText == NULL) pText = u"";
  LPCWSTR pCur = m_pData->m_strText.GetString();
  if (wcscmp(pText, pCur ? pCur : u"") != 0) {
    m_pData->m_strText.SetString(pText);
    WceUiDrawStateChanged();
  }
}

LPCWSTR CWceUiLayer::GetText() {
  if (!GetData()) return u"";
  RefreshText();
  LPCWSTR p = m_pData->m_strText.GetString();
  return p ? p : u"";
}

// ---- timers, messages, capture ----

UINT CWceUiLayer::SetTimer(UINT nIDEvent, UINT nElapse) {
  if (!GetData()) return 0;
  const UINT nID = nIDEvent & 0xFFFF;
  if (!ListHas(m_pData->m_TimerIDs, nID)) m_pData->m_TimerIDs.AddTail(nID);
  CWceUiRealWnd* pWnd = GetWindow();
  if (pWnd == NULL) return 0;
  return (UINT)pWnd->SetTimer(PackTimerID(nID, GetID()), nElapse, NULL);
}

BOOL CWceUiLayer::KillTimer(UINT nIDEvent) {
  if (!GetData()) return FALSE;
  const UINT nID = nIDEvent & 0xFFFF;
  if (!ListRemove(m_pData->m_TimerIDs, nID)) return FALSE;
  CWceUiRealWnd* pWnd = GetWindow();
  return pWnd ? pWnd->KillTimer(PackTimerID(nID, GetID())) : FALSE;
}

void CWceUiLayer::KillAllTimers() {
  if (!GetData()) return;
  CWceUiRealWnd* pWnd = m_pData->m_pLayerCtrl ? m_pData->m_pLayerCtrl->PeekWindow() : NULL;
  if (pWnd) {
    for (QZPOSITION pos = m_pData->m_TimerIDs.GetHeadPosition(); pos != NULL;)
      pWnd->KillTimer(PackTimerID(m_pData->m_TimerIDs.GetNext(pos), GetID()));
  }
  m_pData->m_TimerIDs.RemoveAll();
}

void CWceUiLayer::RegisterMsg(UINT nMsg) {
  if (!GetData() || ListHas(m_pData->m_MsgIDs, nMsg)) return;
  m_pData->m_MsgIDs.AddTail(nMsg);
  if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->RegisterMsg(nMsg, this);
}

void CWceUiLayer::UnRegisterMsg(UINT nMsg) {
  if (!GetData() || !ListRemove(m_pData->m_MsgIDs, nMsg)) return;
  if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->UnRegisterMsg(nMsg, this);
}

void CWceUiLayer::UnRegisterAllMsg() {
  if (!GetData()) return;
  CWceUiRealWnd* pWnd = m_pData->m_pLayerCtrl ? m_pData->m_pLayerCtrl->PeekWindow() : NULL;
  if (pWnd) {
    for (QZPOSITION pos = m_pData->m_MsgIDs.GetHeadPosition(); pos != NULL;)
      pWnd->UnRegisterMsg(m_pData->m_MsgIDs.GetNext(pos), this);
  }
  m_pData->m_MsgIDs.RemoveAll();
}

CWceUiLayer* CWceUiLayer::SetCapture() {
  CWceUiRealWnd* pWnd = GetWindow();
  return pWnd ? pWnd->SetCapture(this) : NULL;
}

void CWceUiLayer::ReleaseCapture() {
  CWceUiRealWnd* pWnd = (m_pData && m_pData->m_pLayerCtrl) ? m_pData->m_pLayerCtrl->PeekWindow() : NULL;
  if (pWnd && pWnd->GetCaptureLayer() == this) pWnd->ReleaseCapture(this);
}

// ---- invalidation and resources ----

void CWceUiLayer::InvalidateRect(const RECT* lpRect) {
  WceUiDrawStateChanged();
  if (!m_pData) return;
  if (IsLayerContainer()) {
    for (CWceUiLayer* p = GetFirstChild(); p != NULL; p = NextChild(p)) p->InvalidateRect(lpRect);
    return;
  }
  CWceUiRealWnd* pWnd = LiveWindow(m_pData->m_pLayerCtrl);
  if (pWnd == NULL) return;
  RECT rc;
  if (lpRect)
    rc = *lpRect;
  else
    GetWindowRect(&rc);
  pWnd->InvalidateRect(&rc, TRUE);
}

void CWceUiLayer::FreeBmpRes() {
  if (!GetData()) return;
  CWceUiBgItemCtrl* pOwn = m_pData->m_Style.GetBgItemCtrl();
  for (CWceUiBgItem* p = pOwn->GetHead(); p != NULL; p = pOwn->GetNext(p)) p->FreeBmpRes();
  CWceUiBgItemCtrl* pCommon = m_pData->m_CommonStyle.GetBgItemCtrl();
  for (CWceUiBgItem* p = pCommon->GetHead(); p != NULL; p = pCommon->GetNext(p)) p->FreeBmpRes();
}

// ---- creation and styles ----

BOOL CWceUiLayer::CreateAllChilds(CWceUiXmlElem* pElem, CWceUiLayer** ppFirstChild) {
  if (ppFirstChild) *ppFirstChild = NULL;  // also on every failure
  if (!QZ_CHECK(NULL != pElem)) return FALSE;
  CWceUiXmlElem* pCurElem = FirstElemChild(pElem);
  if (pCurElem == NULL) return TRUE;
  CWceUiLayerCtrl* pCtrl = GetLayerCtrl();
  if (pCtrl == NULL) return FALSE;

  CQuickStack<CWceUiXmlLayerPair> tmpStack;
  tmpStack.Push(CWceUiXmlLayerPair(pElem, this));
  CWceUiLayer* pParent = this;
  CWceUiLayer* pFirst = NULL;
  while (pCurElem != NULL) {
    LPCWSTR pType = pCurElem->GetAttribute(u"type");
    if (pType == NULL) {
      QzWriteLogW(3, u"Create layer from XML element failed, no type attributes");
      return FALSE;
    }
    CWceUiLayer* pNew = pCtrl->CreateLayer(pParent, pType, pCurElem->GetAttribute(u"name"));
    if (pNew == NULL) {
      QzWriteLogW(3, u"Create layer from XML element failed, the type is %s", pType);
      return FALSE;
    }
    pNew->SetProperties(pCurElem);
    if (pFirst == NULL) pFirst = pNew;

    if (CWceUiXmlElem* pChildElem = FirstElemChild(pCurElem)) {
      if (!tmpStack.Push(CWceUiXmlLayerPair(pCurElem, pNew))) {
        QzWriteLogW(3, u"Create layer from XML element failed, the tree is deeper than %d levels", MAX_QUICK_STACK);
        return FALSE;
      }
      pParent = pNew;
      pCurElem = pChildElem;
      continue;
    }
    CWceUiXmlElem* pNext = NextElemSibling(pCurElem);
    while (pNext == NULL) {
      CWceUiXmlLayerPair popped;
      if (!tmpStack.Pop(popped) || popped.m_pXmlElem == pElem) break;
      pNext = NextElemSibling(popped.m_pXmlElem);
      if (pNext) pParent = tmpStack.GetTop().m_pLayer;
    }
    pCurElem = pNext;
  }
  if (!tmpStack.IsStackEmpty()) {
    QzWriteLogW(3, u"exception in CWceUiLayer::CreateAllChilds, the stack must be empty");
    QZ_CHECK(tmpStack.IsStackEmpty());
    return FALSE;
  }
  if (ppFirstChild) *ppFirstChild = pFirst;
  return TRUE;
}

void CWceUiLayer::SetProperties(CWceUiXmlElem* pCreateElem) {
  if (!QZ_CHECK(NULL != pCreateElem)) return;
  LPCWSTR pCommon = pCreateElem->GetAttribute(u"common.style");
  if (pCommon && *pCommon && !SetCommonStyle(pCommon))
    QzWriteLogW(3, u"In CWceUiLayer::SetProperties, Set common style %s failed", pCommon);
  LPCWSTR pStyle = pCreateElem->GetAttribute(u"style");
  if (pStyle && *pStyle && !SetStyle(pStyle)) QzWriteLogW(3, u"In CWceUiLayer::SetProperties, Set style %s failed", pStyle);
}

BOOL CWceUiLayer::SetCommonStyle(LPCWSTR pCommonStyleName) {
  if (!QZ_CHECK(NULL != pCommonStyleName) || !QZ_CHECK(*pCommonStyleName) || !GetData()) return FALSE;
  CWceUiDlg* pDlg = (CWceUiDlg*)GetDlg();
  if (pDlg == NULL) return FALSE;
  if (!pDlg->GetStyleData(pCommonStyleName, &m_pData->m_CommonStyle)) {
    QzWriteLogW(3, u"Can not load the style %s", pCommonStyleName);
    return FALSE;
  }
  return TRUE;
}

void CWceUiLayer::SetCommonStyle(const CWceUiStyle& style) {
  if (GetData()) m_pData->m_CommonStyle = style;
}

BOOL CWceUiLayer::SetStyle(LPCWSTR pStyleName) {
  if (!QZ_CHECK(NULL != pStyleName) || !QZ_CHECK(*pStyleName) || !GetData()) return FALSE;
  CWceUiDlg* pDlg = (CWceUiDlg*)GetDlg();
  if (pDlg == NULL) return FALSE;
  CWceUiStyle named;
  if (!pDlg->GetStyleData(pStyleName, &named)) {
    QzWriteLogW(3, u"Can not load style %s", pStyleName);
    return FALSE;
  }
  m_pData->m_Style.MergeStyle(m_pData->m_CommonStyle, named);
  InvalidateRect(NULL);
  return TRUE;
}

// ---- drawing ----

BOOL CWceUiLayer::PrepareLayerBitmap(CWceUiGenericBitmap* pWndBitmap, const RECT& rcDraw) {
  if (m_pData->m_pLayerBitmap == NULL) m_pData->m_pLayerBitmap = WceUiCreateBitmapObject(WceUiGetBitsPixel());
  CWceUiGenericBitmap* pBmp = m_pData->m_pLayerBitmap;
  if (!QZ_CHECK(NULL != GetData()->m_pLayerBitmap)) return FALSE;
  RECT rcClient;
  GetClientRect(&rcClient);
  const int cx = rcClient.right, cy = rcClient.bottom;
  if (cx <= 0 || cy <= 0) return FALSE;
  if (!pBmp->IsLoaded()) {
    pBmp->CreateDIB(cx, cy);
  } else if (pBmp->GetWidth() != cx || pBmp->GetHeight() != cy) {
    pBmp->Clean();
    pBmp->CreateDIB(cx, cy);
  }
  if (!pBmp->IsLoaded()) {
    QzWriteLogW(3, u"In CWceUiLayer::OnDraw, can not create the layer bitmap of %d x %d", cx, cy);
    return FALSE;
  }
  // No stale pixels of an earlier drawing: the layer starts from what lies
  // below it, so wherever it does not paint the blend keeps what is already
  // there. Only the part that is blended (rcDraw) needs it.
  RECT rcLocal = rcDraw;
  WindowToClient(&rcLocal);
  const int cxDraw = rcDraw.right - rcDraw.left, cyDraw = rcDraw.bottom - rcDraw.top;
  const BOOL bInside = rcDraw.left >= 0 && rcDraw.top >= 0 && rcDraw.right <= pWndBitmap->GetWidth() &&
                       rcDraw.bottom <= pWndBitmap->GetHeight();
  if (!bInside || !pBmp->BitBlt(rcLocal.left, rcLocal.top, cxDraw, cyDraw, pWndBitmap, rcDraw.left, rcDraw.top, SRCCOPY))
    pBmp->FillColor(RGB(0, 0, 0), &rcLocal);
  return TRUE;
}

void CWceUiLayer::OnDraw(CWceUiGenericBitmap* pWndBitmap, RECT rcDraw) {
  if (!QZ_CHECK(IsReDraw()) || !QZ_CHECK(NULL != pWndBitmap)) return;
  CWceUiGenericBitmap* pDrawBitmap = pWndBitmap;
  BOOL bLayerCoords = FALSE;
  const BOOL bAlphaFilter = HasAlphaFilter();
  if (bAlphaFilter) {
    if (!PrepareLayerBitmap(pWndBitmap, rcDraw)) return;
    pDrawBitmap = m_pData->m_pLayerBitmap;
    bLayerCoords = TRUE;
  }
  OnDrawBackGround(pDrawBitmap, bLayerCoords);
  OnDrawBgImgs(pDrawBitmap, bLayerCoords);
  OnDrawText(pDrawBitmap, bLayerCoords);
  OnDrawForeGround(pDrawBitmap, bLayerCoords);
  OnDrawMixColorFilter(pDrawBitmap, bLayerCoords);
  if (!bAlphaFilter) return;

  if (!QZ_CHECK(pDrawBitmap != pWndBitmap)) return;
  int nOpacity = 0;
  BOOL bTemp = m_pData->m_Style.GetAlphaFilterCtrl()->GetFilter(&nOpacity);
  if (!QZ_CHECK(bTemp)) return;
  RECT rcLocal = rcDraw;
  WindowToClient(&rcLocal);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, (BYTE)(nOpacity & 0xFF), 0};
  if (!pWndBitmap->AlphaBlend(rcDraw.left, rcDraw.top, rcDraw.right - rcDraw.left, rcDraw.bottom - rcDraw.top,
                              pDrawBitmap, rcLocal.left, rcLocal.top, blend))
    QzWriteLogW(3, u"In CWceUiLayer::OnDraw, draw alpha filter failed");
}

void CWceUiLayer::OnDrawBackGround(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) {
  if (!QZ_CHECK(NULL != pDrawBitmap) || !GetData()) return;
  CWceUiBgColorCtrl* pBgColor = m_pData->m_Style.GetBgColorCtrl();
  if (!pBgColor->IsHasBgColor() || pBgColor->IsTransparent()) return;
  COLORREF crColor = pBgColor->GetColor();
  if (bLayerCoords) {
    pDrawBitmap->FillColor(crColor, NULL);
  } else {
    RECT rc;
    GetWindowRect(&rc);
    pDrawBitmap->FillColor(crColor, &rc);
  }
}

void CWceUiLayer::OnDrawBgImgs(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) {
  if (!QZ_CHECK(NULL != pDrawBitmap) || !GetData()) return;
  CWceUiBgItemCtrl* pOwn = m_pData->m_Style.GetBgItemCtrl();
  CWceUiBgItemCtrl* pCommon = m_pData->m_CommonStyle.GetBgItemCtrl();
  if (!m_pData->m_CommonStyle.GetBgImagesSet() || pCommon->GetCount() == 0) {
    for (CWceUiBgItem* p = pOwn->GetHead(); p != NULL; p = pOwn->GetNext(p)) DrawOneBgImg(p, pDrawBitmap, bLayerCoords);
    return;
  }
  // The common items go in among the own ones by their common index: 0 first,
  // k > 0 after the k-th element, k < 0 counted back from the end.
  QZList<CWceUiBgItem*> items(10);
  for (CWceUiBgItem* p = pOwn->GetHead(); p != NULL; p = pOwn->GetNext(p)) items.AddTail(p);
  for (CWceUiBgItem* p = pCommon->GetHead(); p != NULL; p = pCommon->GetNext(p)) {
    const int k = p->GetCommonIndex();
    const int n = items.GetCount();
    if (k == 0) {
      items.AddHead(p);
    } else if (k > 0) {
      QZPOSITION pos = k <= n ? items.FindIndex(k - 1) : NULL;
      if (pos)
        items.InsertAfter(pos, p);
      else
        items.AddTail(p);
    } else {
      const int m = n + k;
      if (m > 0)
        items.InsertAfter(items.FindIndex(m - 1), p);
      else
        items.AddHead(p);
    }
  }
  for (QZPOSITION pos = items.GetHeadPosition(); pos != NULL;) DrawOneBgImg(items.GetNext(pos), pDrawBitmap, bLayerCoords);
}

BOOL CWceUiLayer::CalcBgItemRects(CWceUiBgItem* pBgItem, CWceUiGenericBitmap* pBmp, RECT* pOutDst,
                                  RECT* pOutSrc) const {
  // Alpha sources are never stretched.
  int nAlpha = 0;
  const BOOL bZoom = pBgItem->GetZoom() && !pBmp->HasPerPixelAlpha() && !pBmp->GetConstantAlpha(nAlpha);
  RECT rcClient, rcBmp = {0, 0, pBmp->GetWidth(), pBmp->GetHeight()};
  GetClientRect(&rcClient);
  RECT rcDst, rcSrc;
  pBgItem->GetDstRect(&rcDst);
  if (WceUiIsRectLarge(&rcDst)) rcDst = rcClient;
  pBgItem->GetSrcRect(&rcSrc);
  if (WceUiIsRectLarge(&rcSrc)) rcSrc = rcBmp;
  if (bZoom) return CalcStretchBltRects(*pOutDst, *pOutSrc, rcClient, rcBmp, rcDst, rcSrc);
  RECT rcAlignedDst, rcAlignedSrc;
  CalcAlignBltRects(rcAlignedDst, rcAlignedSrc, rcDst, rcSrc, pBgItem->GetAlign());
  return CalcStretchBltRects(*pOutDst, *pOutSrc, rcClient, rcBmp, rcAlignedDst, rcAlignedSrc);
}

void CWceUiLayer::DrawOneBgImg(CWceUiBgItem* pBgItem, CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) {
  if (!QZ_CHECK(NULL != pBgItem) || !QZ_CHECK(NULL != pDrawBitmap)) return;
  CWceUiGenericBitmap* pBmp = pBgItem->GetBitmap();
  if (pBmp == NULL || !pBmp->IsLoaded()) return;
  RECT rcDst, rcSrc;
  if (!CalcBgItemRects(pBgItem, pBmp, &rcDst, &rcSrc)) return;
  if (IsRectEmpty(&rcDst) || IsRectEmpty(&rcSrc)) return;
  RECT rcTo = rcDst;
  if (!bLayerCoords) ClientToWindow(&rcTo);
  const int x = rcTo.left, y = rcTo.top, cx = rcTo.right - rcTo.left, cy = rcTo.bottom - rcTo.top;
  const int cxSrc = rcSrc.right - rcSrc.left, cySrc = rcSrc.bottom - rcSrc.top;
  COLORREF crTrans = 0;
  int nAlpha = 0;
  LPCWSTR pFailed = NULL;
  if (pBmp->HasPerPixelAlpha()) {
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 0, AC_SRC_ALPHA};
    if (!pDrawBitmap->AlphaBlend(x, y, cx, cy, pBmp, rcSrc.left, rcSrc.top, blend))
      pFailed = u"draw BgImgs,PerPixelAlpha AlphaBlend failed";
  } else if (pBmp->GetTransColor(crTrans)) {
    if (!pDrawBitmap->TransBlt(x, y, cx, cy, pBmp, rcSrc.left, rcSrc.top, cxSrc, cySrc, crTrans))
      pFailed = u"draw BgImgs,TransBlt failed";
  } else if (pBmp->GetConstantAlpha(nAlpha)) {
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, (BYTE)(nAlpha & 0xFF), 0};
    if (!pDrawBitmap->AlphaBlend(x, y, cx, cy, pBmp, rcSrc.left, rcSrc.top, blend))
      pFailed = u"draw BgImgs,ConstantAlpha AlphaBlend failed";
  } else if (!pDrawBitmap->StretchBlt(x, y, cx, cy, pBmp, rcSrc.left, rcSrc.top, cxSrc, cySrc, SRCCOPY)) {
    pFailed = u"draw BgImgs,StretchBlt failed";
  }
  if (pFailed)
    QzWriteLogW(3, u"%s, source rect is (%d, %d, %d, %d), Dst rect is (%d, %d, %d, %d)", pFailed, (int)rcSrc.left,
                (int)rcSrc.top, cxSrc, cySrc, x, y, cx, cy);
}

void CWceUiLayer::OnDrawText(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) {
  if (!QZ_CHECK(NULL != pDrawBitmap) || !GetData()) return;
  LPCWSTR pText = GetText();
  if (*pText == 0) return;
  CWceUiStyle& style = m_pData->m_Style;
  RECT rcText, rcClient, rc;
  style.GetDrawTextCtrl()->GetRect(&rcText);
  GetClientRect(&rcClient);
  if (!IntersectRect(&rc, &rcText, &rcClient)) return;
  if (!bLayerCoords) ClientToWindow(&rc);

  HFONT hFont = style.GetFontCtrl()->GetFont();
  std::optional<CWceUiFont> defaultFont;  // made only when needed; lives until the text is drawn
  if (hFont == NULL) {
    QzWriteLogW(3, u"In CWceUiLayer::OnDrawText, GetStyle()->GetFontCtrl()->GetFont return NULL, use default FONT");
    hFont = defaultFont.emplace().GetFont();
  }
  if (!QZ_CHECK(NULL != hFont)) return;
  UINT nFormat = style.GetDrawTextCtrl()->GetFormat();
  if (!(nFormat & DT_SINGLELINE)) nFormat |= DT_WORDBREAK;
  nFormat |= DT_END_ELLIPSIS;

  QZConvenientDC dc(NULL);
  if (dc.GetHDC() == NULL) return;
  HBITMAP hBitmap = pDrawBitmap->GetHBitmap(NULL);
  if (hBitmap == NULL) return;
  HGDIOBJ hOldBitmap = SelectObject(dc, hBitmap);
  int nOldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF crOldColor = SetTextColor(dc, style.GetTextColor());
  HGDIOBJ hOldFont = SelectObject(dc, hFont);
  DrawTextW(dc, pText, (int)wcslen(pText), &rc, nFormat);
  SelectObject(dc, hOldFont);
  SetTextColor(dc, crOldColor);
  SetBkMode(dc, nOldMode);
  SelectObject(dc, hOldBitmap);
  pDrawBitmap->Unlock();
}

void CWceUiLayer::OnDrawMixColorFilter(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) {
  if (!QZ_CHECK(NULL != pDrawBitmap) || !GetData()) return;
  COLORREF crColor = 0;
  int nAlpha = 0;
  if (!m_pData->m_Style.GetMixColorFilterCtrl()->GetFilter(&crColor, &nAlpha)) return;
  RECT rc;
  if (bLayerCoords)
    GetClientRect(&rc);
  else
    GetWindowRect(&rc);
  if (!pDrawBitmap->MixColor(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, crColor, nAlpha))
    QzWriteLogW(3, u"MixColor failed, the the rect is (%d, %d, %d, %d)", (int)rc.left, (int)rc.top,
                (int)(rc.right - rc.left), (int)(rc.bottom - rc.top));
}
