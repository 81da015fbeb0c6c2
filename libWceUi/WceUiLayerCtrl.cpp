#include "WceUiLayerCtrl.h"
#include <new>
#include "QZCheck.h"
#include "QZDrawStamp.h"
#include "QZLayer.h"
#include "QZWriteLogFile.h"
#include "QuickStack.h"
#include "TestFillRect.h"
#include "WceUiCommon.h"
#include "WceUiDlg.h"
#include "WceUiGenericBitmap.h"
#include "WceUiLayer.h"

namespace {

const UINT kIdMapBuckets = 401;
const int kMaxDlgPath = 259;

// The next layer of a pre-order walk below (and including) the subtree that the
// stack's bottom entry started; NULL at the end. Parents of the layers being
// visited are kept on the stack.
CWceUiLayer* NextInPreOrder(CWceUiLayer* pCur, BOOL bDescend, CQuickStack<CWceUiLayer*>& stack, BOOL* pbOverflow) {
  if (bDescend) {
    if (CWceUiLayer* pChild = pCur->GetFirstChild()) {
      if (stack.Push(pCur)) return pChild;
      *pbOverflow = TRUE;
    }
  }
  for (;;) {
    if (stack.IsStackEmpty()) return NULL;
    CWceUiLayer* pParent = stack.GetTop();
    if (CWceUiLayer* pNext = pParent->NextChild(pCur)) return pNext;
    stack.Pop(pCur);
  }
}

}  // namespace

CWceUiLayerCtrlData::CWceUiLayerCtrlData()
    : m_DrawList(WCEUI_LINK_OFFSET(CWceUiLayer, m_linkDrawPre), WCEUI_LINK_OFFSET(CWceUiLayer, m_linkDrawNext)),
      m_InputList(WCEUI_LINK_OFFSET(CWceUiLayer, m_linkInput)),
      m_NeedDrawList(WCEUI_LINK_OFFSET(CWceUiLayer, m_linkNeedDraw)) {
  m_IdMap.InitHashTable(kIdMapBuckets, TRUE);
}

CWceUiLayerCtrl::CWceUiLayerCtrl() : m_pData(new (std::nothrow) CWceUiLayerCtrlData) {
  if (!QZ_CHECK(NULL != m_pData)) return;
  CWceUiLayer* pRoot = new (std::nothrow) CWceUiLayer;
  if (!QZ_CHECK(NULL != pRoot)) return;
  m_pData->m_pBody = pRoot;
  pRoot->SetLayerCtrl(this);
  InitLayerInfo(pRoot, WCEUI_ROOT_LAYER_NAME);
  pRoot->OnLoad();
  pRoot->SetLayerContainer(TRUE);
}

CWceUiLayerCtrl::~CWceUiLayerCtrl() {
  if (m_pData == NULL) return;
  // The host window is being destroyed around its controller: the root layer
  // must not reach it any more.
  m_pData->m_pWindow = NULL;
  if (m_pData->m_pBody) impDeleteElement(m_pData->m_pBody);
  m_pData->m_pBody = NULL;
  if (!QZ_CHECK(GetData()->m_IdMap.IsEmpty())) {
    QzWriteLogW(3, u"In CWceUiLayerCtrl::~CWceUiLayerCtrl, detect some layer is not free");
    // The layers left belong to whoever made them; once this controller is
    // gone they must not reach it (their parents were detached by the root).
    QZPOSITION pos = m_pData->m_IdMap.GetStartPosition();
    while (pos != NULL) {
      DWORD dwID = 0;
      CWceUiLayer* pLayer = NULL;
      m_pData->m_IdMap.GetNextAssoc(pos, dwID, pLayer);
      if (pLayer && pLayer->GetData()) pLayer->GetData()->m_pLayerCtrl = NULL;
    }
  }
  delete m_pData;
  m_pData = NULL;
}

CWceUiLayerCtrlData* CWceUiLayerCtrl::GetData() const {
  QZ_CHECK(NULL != m_pData);
  return m_pData;
}

LPCTSTR GetDlgLayerClassName(LPCTSTR pDlgPath) {
  if (pDlgPath == NULL) return NULL;
  LPCTSTR pName = pDlgPath;
  for (LPCTSTR p = pDlgPath; *p; ++p)
    if (*p == u'\\' || *p == u'/') pName = p + 1;
  return pName;
}

CWceUiDlg* CWceUiLayerCtrl::CreateDlg(LPCTSTR pDlgPath) {
  if (!QZ_CHECK(NULL != pDlgPath)) return NULL;
  WCHAR szPath[kMaxDlgPath + 1];
  wcsncpy(szPath, pDlgPath, kMaxDlgPath);
  szPath[kMaxDlgPath] = 0;
  LPCTSTR pClassName = GetDlgLayerClassName(szPath);

  CWceUiObject* pObject = WceUiCreateObject(pClassName);
  if (pObject == NULL) {
    QzWriteLogW(3, u"in CWceUiLayerCtrl::CreateDlg, can not create class %s", pClassName);
    return NULL;
  }
  if (!pObject->IsKindOf(WCEUI_CLASS_NAME(CWceUiDlg))) {
    QzWriteLogW(3, u"In CWceUiLayerCtrl::CreateDlg, %s is not a kind of %s", pClassName, WCEUI_CLASS_NAME(CWceUiDlg));
    delete pObject;
    return NULL;
  }
  CWceUiDlg* pDlg = static_cast<CWceUiDlg*>(pObject);
  pDlg->SetLayerCtrl(this);

  LPCWSTR pWndDir = WceUiGetWndDir();
  if (pWndDir == NULL) pWndDir = u"";
  WCHAR szDlgFile[kMaxDlgPath + 1], szStyleFile[kMaxDlgPath + 1];
  _snwprintf(szDlgFile, kMaxDlgPath, u"%s%s.dlg.xml", pWndDir, szPath);
  szDlgFile[kMaxDlgPath] = 0;
  _snwprintf(szStyleFile, kMaxDlgPath, u"%s%s.style.xml", pWndDir, szPath);
  szStyleFile[kMaxDlgPath] = 0;
  if (!pDlg->Init(szDlgFile, szStyleFile)) {
    QzWriteLogW(3, u"In CWceUiLayerCtrl::CreateDlg, Create %s failed", pDlgPath);
    DeleteLayer(pDlg);
    return NULL;
  }
  return pDlg;
}

CWceUiLayer* CWceUiLayerCtrl::impCreateLayer(CWceUiLayer* pParent, LPCTSTR pType) {
  if (!QZ_CHECK(NULL != pType) || !QZ_CHECK(NULL != pParent)) return NULL;
  if (pParent == RootLayer()) {
    QzWriteLogW(3, u"CWceUiLayerCtrl::impCreateLayer, pParent can not be root layer");
    return NULL;
  }
  CWceUiObject* pObject = WceUiCreateObject(pType);
  if (pObject == NULL) {
    QzWriteLogW(3, u"CWceUiLayerCtrl::impCreateLayer, can not create layer, type is %s", pType);
    return NULL;
  }
  if (!pObject->IsKindOf(WCEUI_CLASS_NAME(CWceUiLayer))) {
    QzWriteLogW(3, u"CWceUiLayerCtrl::impCreateLayer, the type is not a kind of CWceUiLayer");
    delete pObject;
    return NULL;
  }
  return static_cast<CWceUiLayer*>(pObject);
}

CWceUiLayer* CWceUiLayerCtrl::AttachNewLayer(CWceUiLayer* pParent, CWceUiLayer* pAfter, BOOL bAppend, LPCTSTR pType,
                                             LPCTSTR pName) {
  CWceUiLayer* pLayer = impCreateLayer(pParent, pType);
  if (pLayer == NULL) return NULL;
  pLayer->SetLayerCtrl(this);
  BOOL bLinked;
  if (bAppend)
    bLinked = pParent->AppendChild(pLayer);
  else if (pAfter)
    bLinked = pParent->InsertAfter(pAfter, pLayer);
  else
    bLinked = pParent->AddHeadChild(pLayer);
  if (!bLinked) {
    // Not in the tree (pAfter is not a child of pParent, or pParent has no
    // controller): nobody would ever delete it.
    QzWriteLogW(3, u"CWceUiLayerCtrl::CreateLayer, can not link the new layer, type is %s", pType);
    delete pLayer;
    return NULL;
  }
  InitLayerInfo(pLayer, pName);
  pLayer->OnLoad();
  return pLayer;
}

CWceUiLayer* CWceUiLayerCtrl::CreateLayer(CWceUiLayer* pParent, LPCTSTR pType, LPCTSTR pName) {
  return AttachNewLayer(pParent, NULL, TRUE, pType, pName);
}

CWceUiLayer* CWceUiLayerCtrl::CreateLayerAfter(CWceUiLayer* pParent, CWceUiLayer* pAfter, LPCTSTR pType,
                                               LPCTSTR pName) {
  return AttachNewLayer(pParent, pAfter, FALSE, pType, pName);
}

CWceUiLayer* CWceUiLayerCtrl::CreateLayerByXmlStr(CWceUiLayer* pParent, LPCTSTR pXmlStr) {
  if (!QZ_CHECK(NULL != pXmlStr) || !QZ_CHECK(NULL != pParent)) return NULL;
  if (pParent == RootLayer()) {
    QzWriteLogW(3, u"CWceUiLayerCtrl::CreateLayerByXmlStr, pParent can not be root layer");
    return NULL;
  }
  CWceUiXmlDoc doc;
  if (!doc.LoadXmlStr(pXmlStr, FALSE)) return NULL;
  CWceUiXmlElem* pRootElem = doc.GetRootElem();
  if (!QZ_CHECK(NULL != pRootElem)) return NULL;
  CWceUiLayer* pFirst = NULL;
  if (!pParent->CreateAllChilds(pRootElem, &pFirst)) return NULL;
  return pFirst;
}

void CWceUiLayerCtrl::InitLayerInfo(CWceUiLayer* pNode, LPCTSTR pName) {
  if (!QZ_CHECK(NULL != pNode) || !GetData()) return;
  // A layer given its id again hands back the old one: the map must never keep
  // an entry that outlives the layer.
  CWceUiLayer* pMapped = NULL;
  const DWORD dwOldID = pNode->GetID();
  if (dwOldID != 0 && m_pData->m_IdMap.Lookup(dwOldID, pMapped) && pMapped == pNode) {
    m_pData->m_IdMap.RemoveKey(dwOldID);
    m_pData->m_IDs.ReleaseID(dwOldID);
  }
  DWORD dwID = m_pData->m_IDs.GetID();
  pNode->SetID(dwID & 0xFFFF);
  if (dwID != WCEUI_INVALID_LAYER_ID) m_pData->m_IdMap.SetAt(dwID & 0xFFFF, pNode);
  pNode->SetName(pName ? pName : u"");
}

void CWceUiLayerCtrl::DeleteLayer(CWceUiLayer* pNode) {
  if (pNode == NULL || !GetData()) return;
  if (pNode == RootLayer()) {
    QZ_CHECK(pNode != RootLayer());
    QzWriteLogW(3, u"In CWceUiLayerCtrl::DeleteLayer, dont call delete root layer directly");
    return;
  }
  if (CWceUiLayer* pParent = pNode->GetParent()) pParent->RemoveChild(pNode);

  // Bottom-up, last child first: go down through the last children keeping
  // the parents on the stack; a layer without children is deleted after its
  // previous sibling has been taken as the next one to visit.
  CQuickStack<CWceUiLayer*> tmpStack;
  CWceUiLayer* pCur = pNode;
  for (;;) {
    CWceUiLayer* pLast = pCur->GetLastChild();
    if (pLast != NULL && tmpStack.Push(pCur)) {
      pCur = pLast;
      continue;
    }
    if (pLast != NULL) {
      // Deeper than the stack: the subtrees below this layer are deleted by a
      // walk of their own (one more level of calls for every 64 levels).
      QzWriteLogW(2, u"In CWceUiLayerCtrl::DeleteLayer, the tree is deeper than %d levels", MAX_QUICK_STACK);
      while (CWceUiLayer* pChild = pCur->GetLastChild()) DeleteLayer(pChild);
    }
    if (pCur == pNode) {
      impDeleteElement(pCur);
      break;
    }
    CWceUiLayer* pParent = pCur->GetParent();
    CWceUiLayer* pPre = pParent ? pParent->PreChild(pCur) : NULL;
    impDeleteElement(pCur);  // unlinks itself from its parent
    if (pPre != NULL) {
      pCur = pPre;
      continue;
    }
    // The parent has no children left: visit it again (it is deleted then).
    tmpStack.Pop(pCur);
  }
  QZ_CHECK(tmpStack.IsStackEmpty());
}

void CWceUiLayerCtrl::impDeleteElement(CWceUiLayer* pNode) {
  if (!QZ_CHECK(NULL != pNode) || !GetData()) return;
  DWORD dwID = pNode->GetID();
  CWceUiLayer* pMapped = NULL;
  if (m_pData->m_IdMap.Lookup(dwID, pMapped) && pMapped == pNode) {
    m_pData->m_IdMap.RemoveKey(dwID);
    m_pData->m_IDs.ReleaseID(dwID);
  }
  delete pNode;
}

CWceUiLayer* CWceUiLayerCtrl::GetLayerById(DWORD dwID) const {
  CWceUiLayer* pLayer = NULL;
  if (!m_pData || !m_pData->m_IdMap.Lookup(dwID & 0xFFFF, pLayer)) return NULL;
  return pLayer;
}

CWceUiLayer* CWceUiLayerCtrl::RootLayer() const { return m_pData ? m_pData->m_pBody : NULL; }

CWceUiRealWnd* CWceUiLayerCtrl::GetWindow() const {
  if (!GetData() || !QZ_CHECK(NULL != GetData()->m_pWindow)) return NULL;
  return m_pData->m_pWindow;
}

CWceUiRealWnd* CWceUiLayerCtrl::PeekWindow() const { return m_pData ? m_pData->m_pWindow : NULL; }

void CWceUiLayerCtrl::SetWindow(CWceUiRealWnd* pWindow) {
  if (!QZ_CHECK(NULL != pWindow) || !GetData()) return;
  m_pData->m_pWindow = pWindow;
}

void CWceUiLayerCtrl::ReBuildDrawList() {
  WceUiDrawStateChanged();
  if (!GetData() || !QZ_CHECK(NULL != RootLayer())) return;
  m_pData->m_DrawList.RemoveAll();
  // The need-draw list may name layers that are gone by now.
  m_pData->m_NeedDrawList.RemoveAll();
  CQuickStack<CWceUiLayer*> tmpStack;
  BOOL bOverflow = FALSE;
  for (CWceUiLayer* p = RootLayer(); p != NULL; p = NextInPreOrder(p, TRUE, tmpStack, &bOverflow))
    m_pData->m_DrawList.AddTail(p);
  if (bOverflow) QzWriteLogW(3, u"CWceUiLayerCtrl::ReBuildDrawList, the tree is deeper than %d levels", MAX_QUICK_STACK);
  QZ_CHECK(tmpStack.IsStackEmpty());
}

void CWceUiLayerCtrl::ReBuildInputList() {
  WceUiDrawStateChanged();
  if (!GetData() || !QZ_CHECK(NULL != RootLayer())) return;
  m_pData->m_InputList.RemoveAll();
  CWceUiLayer* pTop = RootLayer()->GetLastChild();
  if (pTop == NULL) return;
  // The walk covers the topmost dialog's subtree only: its bottom entry is the root.
  CQuickStack<CWceUiLayer*> tmpStack;
  tmpStack.Push(RootLayer());
  BOOL bOverflow = FALSE;
  CWceUiLayer* p = pTop;
  while (p != NULL) {
    BOOL bDescend = FALSE;
    if (p->IsLayerVisible() && p->IsLayerEnabled()) {
      if (!p->IsLayerNoInput()) {
        m_pData->m_InputList.AddHead(p);
        bDescend = TRUE;
      } else if (p->IsLayerContainer()) {
        bDescend = TRUE;
      }
    }
    p = NextInPreOrder(p, bDescend, tmpStack, &bOverflow);
  }
  if (bOverflow) QzWriteLogW(3, u"CWceUiLayerCtrl::ReBuildInputList, the tree is deeper than %d levels", MAX_QUICK_STACK);
  QZ_CHECK(tmpStack.IsStackEmpty());
}

void CWceUiLayerCtrl::ReBuildLists() {
  ReBuildDrawList();
  ReBuildInputList();
}

void CWceUiLayerCtrl::Draw(CWceUiGenericBitmap* pWndBmp, RECT rcPaint) {
  if (!QZ_CHECK(NULL != pWndBmp) || !GetData()) return;
  const CWceUiDrawScope drawing;  // the records the layers read while drawing are no change
  m_pData->m_NeedDrawList.RemoveAll();
  const int cx = rcPaint.right - rcPaint.left, cy = rcPaint.bottom - rcPaint.top;
  if (cx <= 0 || cy <= 0) return;
  // The mask of what opaque layers cover is made at the first opaque layer
  // that leaves something below it to test: until then nothing is covered.
  CTestFillRect mask;
  BOOL bMask = FALSE;
  for (CWceUiLayer* p = m_pData->m_DrawList.GetTail(); p != NULL; p = m_pData->m_DrawList.GetPre(p)) {
    if (p->IsLayerNoDraw() || !p->IsLayerVisible()) continue;
    RECT rcWnd, rcDraw;
    p->GetWindowRect(&rcWnd);
    if (!IntersectRect(&rcDraw, &rcPaint, &rcWnd)) continue;
    RECT rcMask = rcDraw;
    OffsetRect(&rcMask, -rcPaint.left, -rcPaint.top);
    if (bMask && mask.IsFilled(rcMask)) continue;  // hidden by opaque layers above
    p->SetNeedDrawRect(&rcDraw);
    m_pData->m_NeedDrawList.AddHead(p);
    if (p->IsLayerTransparent()) continue;
    if (m_pData->m_DrawList.GetPre(p) == NULL) break;  // nothing below to hide
    if (!bMask) {
      if (EqualRect(&rcDraw, &rcPaint)) break;  // it covers the whole paint
      if (!mask.Init(cx, cy)) {
        m_pData->m_NeedDrawList.RemoveAll();
        return;
      }
      bMask = TRUE;
    }
    if (mask.Fill(rcMask)) break;  // nothing below can show
  }
  mask.Free();
  for (CWceUiLayer* p = m_pData->m_NeedDrawList.GetHead(); p != NULL; p = m_pData->m_NeedDrawList.GetNext(p)) {
    RECT rcDraw;
    p->GetNeedDrawRect(&rcDraw);
    p->OnDraw(pWndBmp, rcDraw);
  }
}

void CWceUiLayerCtrl::FreeBmpRes() {
  WceUiDrawStateChanged();
  if (!GetData() || RootLayer() == NULL) return;
  CQuickStack<CWceUiLayer*> tmpStack;
  BOOL bOverflow = FALSE;
  CWceUiLayer* p = NextInPreOrder(RootLayer(), TRUE, tmpStack, &bOverflow);
  for (; p != NULL; p = NextInPreOrder(p, TRUE, tmpStack, &bOverflow)) p->FreeBmpRes();
}

CWceUiLayer* CWceUiLayerCtrl::GetDrawHead() const { return m_pData ? m_pData->m_DrawList.GetHead() : NULL; }
CWceUiLayer* CWceUiLayerCtrl::GetDrawTail() const { return m_pData ? m_pData->m_DrawList.GetTail() : NULL; }

CWceUiLayer* CWceUiLayerCtrl::GetDrawNext(CWceUiLayer* pCurLayer) const {
  if (!QZ_CHECK(NULL != pCurLayer) || !m_pData) return NULL;
  return m_pData->m_DrawList.GetNext(pCurLayer);
}

CWceUiLayer* CWceUiLayerCtrl::GetDrawPre(CWceUiLayer* pCurLayer) const {
  if (!QZ_CHECK(NULL != pCurLayer) || !m_pData) return NULL;
  return m_pData->m_DrawList.GetPre(pCurLayer);
}

CWceUiLayer* CWceUiLayerCtrl::GetNeedDrawHead() const { return m_pData ? m_pData->m_NeedDrawList.GetHead() : NULL; }

CWceUiLayer* CWceUiLayerCtrl::GetNeedDrawNext(CWceUiLayer* pCurLayer) const {
  if (!QZ_CHECK(NULL != pCurLayer) || !m_pData) return NULL;
  return m_pData->m_NeedDrawList.GetNext(pCurLayer);
}

CWceUiLayer* CWceUiLayerCtrl::GetInputHead() const { return m_pData ? m_pData->m_InputList.GetHead() : NULL; }

CWceUiLayer* CWceUiLayerCtrl::GetInputNext(CWceUiLayer* pCurLayer) const {
  if (!QZ_CHECK(NULL != pCurLayer) || !m_pData) return NULL;
  return m_pData->m_InputList.GetNext(pCurLayer);
}
