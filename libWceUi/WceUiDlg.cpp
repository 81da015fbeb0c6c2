/*
 * Loads a dialog from a layout file and a style file and runs it as a child of the root layer.
 * Init builds the layers and then sends OnLoad down the tree. DoModal puts the dialog on top and
 * runs a nested message loop until EndDialog sets a flag, the host window ends or WM_QUIT comes;
 * RunModeless only attaches it and returns, and EndModeless detaches it. The run state, result,
 * flag and window rectangle these steps share lie in the record m_pData.
 */
#include "WceUiDlg.h"
#include <new>
#include "QZCheck.h"
#include "QZGlobal.h"
#include "QZLayer.h"
#include "QZWriteLogFile.h"
#include "QuickStack.h"
#include "RealDlg.h"
#include "WceUiLayerCtrl.h"
#include "WceUiRealWnd.h"
#include "WceUiWndAnimate.h"

CWceUiDlg::CWceUiDlg() : m_pData(new (std::nothrow) CWceUiDlgData) { QZ_CHECK(NULL != m_pData); }

CWceUiDlg::~CWceUiDlg() {
  // The record goes first: its style file, then its document.
  delete m_pData;
  m_pData = NULL;
}

CWceUiDlgData* CWceUiDlg::GetData() const {
  QZ_CHECK(NULL != m_pData);
  return m_pData;
}

int CWceUiDlg::GetDlgRunWay() const { return m_pData ? m_pData->m_DlgRunWay : DLG_RUN_NONE; }

BOOL CWceUiDlg::LoadStyleFile(LPCTSTR pStyleFile) {
  if (!QZ_CHECK(NULL != pStyleFile) || !GetData()) return FALSE;
  return m_pData->m_StyleFile.LoadStyleFile(pStyleFile);
}

void CWceUiDlg::SetWndRect(LPCRECT lpRect) {
  if (!QZ_CHECK(NULL != lpRect) || !GetData()) return;
  m_pData->m_rcWnd = *lpRect;
  // The flag tells MoveHostToWndRect that the rectangle was given and is not just the initial
  // value.
  m_pData->m_bWndRectSet = TRUE;
}

void CWceUiDlg::GetWndRect(LPRECT lpRect) const {
  if (!QZ_CHECK(NULL != lpRect) || !GetData()) return;
  *lpRect = m_pData->m_rcWnd;
}

BOOL CWceUiDlg::Init(LPCTSTR pDlgFileFullPath, LPCTSTR pStyleFileFullPath) {
  if (!QZ_CHECK(NULL != pDlgFileFullPath) || !QZ_CHECK(NULL != pStyleFileFullPath) || !GetData()) return FALSE;
  // The styles are loaded before any layer is set up, since layers may ask for them through
  // GetStyleData while they are created.
  if (!m_pData->m_StyleFile.LoadStyleFile(pStyleFileFullPath)) {
    QzWriteLogW(3, u"In CWceUiDlg::Init, can not load style file %s", pStyleFileFullPath);
    return FALSE;
  }
  if (!m_pData->m_DlgDoc.LoadXmlFile(pDlgFileFullPath, FALSE)) {
    QzWriteLogW(3, u"In CWceUiDlg::Init, can not load dlg file %s", pDlgFileFullPath);
    return FALSE;
  }
  CWceUiXmlElem* pRoot = m_pData->m_DlgDoc.GetRootElem();
  CWceUiXmlElem* pBody = pRoot ? pRoot->GetChildByName(u"body") : NULL;
  if (pBody == NULL) {
    QzWriteLogW(3, u"In CWceUiDlg::Init, In %s, can not find body elements", pDlgFileFullPath);
    return FALSE;
  }
  CWceUiLayerCtrl* pCtrl = GetLayerCtrl();
  if (pCtrl == NULL) return FALSE;
  pCtrl->InitLayerInfo(this, pBody->GetAttribute(u"name"));
  SetProperties(pBody);
  if (!CreateAllChilds(pBody, NULL)) {
    QzWriteLogW(3, u"In CWceUiDlg::Init, %s, can not create all childs", pDlgFileFullPath);
    return FALSE;
  }
  // OnLoad is sent only after all children exist, so a handler can look up other layers of the
  // dialog.
  SendOnLoad();
  return TRUE;
}

void CWceUiDlg::SetProperties(CWceUiXmlElem* pCreateElem) {
  if (!QZ_CHECK(NULL != pCreateElem) || !GetData()) return;
  CWceUiLayer::SetProperties(pCreateElem);
  LPCWSTR pWndRect = pCreateElem->GetAttribute(u"windowrect");
  RECT rc;
  // A missing or unreadable attribute leaves the rectangle as it was.
  if (pWndRect && ConvertRectStrToRect(pWndRect, &rc)) SetWndRect(&rc);
}

BOOL CWceUiDlg::GetStyleData(LPCTSTR pStyleName, CWceUiStyle* pStyle) {
  if (!QZ_CHECK(NULL != pStyleName) || !QZ_CHECK(*pStyleName) || !GetData()) return FALSE;
  return m_pData->m_StyleFile.GetStyleData(pStyleName, pStyle);
}

// The caller owns the result; PlayWndAnimate deletes it after use.
CWceUiWndAnimate* CWceUiDlg::GetWndAnimate(LPCTSTR pName) {
  if (!QZ_CHECK(NULL != pName) || !QZ_CHECK(*pName) || !GetData()) return NULL;
  return m_pData->m_StyleFile.GetWndAnimate(pName);
}

BOOL CWceUiDlg::DoesHaveAnimate(LPCTSTR pName) {
  if (!QZ_CHECK(NULL != pName) || !QZ_CHECK(*pName) || !GetData()) return FALSE;
  return m_pData->m_StyleFile.DoesHaveAnimate(pName);
}

namespace {

// Calls pfn on pDlg and then on every layer below it, depth first: a layer,
// then the subtree of each of its children in order. The stack holds only the
// path from pDlg down to the layer being visited, so a dialog may be as wide as
// it likes; a subtree deeper than the stack is skipped and logged.
void SendToTree(CWceUiLayer* pDlg, void (CWceUiLayer::*pfn)(), LPCWSTR pFunction) {
  CQuickStack<CWceUiLayer*> tmpStack;  // the parents of pParent
  (pDlg->*pfn)();
  CWceUiLayer* pParent = pDlg;
  CWceUiLayer* p = pDlg->GetFirstChild();
  // For a dialog D with children A (child A1) and B the calls go D, A, A1, B: D is pushed on
  // entering A, and popped after A1 to go on with B. A layer is read again after its callback to
  // find its child and sibling, so the callback must not delete or detach it.
  for (;;) {
    if (!p) {
      // pParent's children are done: go on with pParent's next sibling.
      CWceUiLayer* pDone = pParent;
      if (!tmpStack.Pop(pParent)) break;
      p = pParent->NextChild(pDone);
      continue;
    }
    (p->*pfn)();
    if (p->GetFirstChild()) {
      if (tmpStack.Push(pParent)) {
        pParent = p;
        p = p->GetFirstChild();
        continue;
      }
      QzWriteLogW(3, u"%s, the tree is deeper than %d levels", pFunction, MAX_QUICK_STACK);
    }
    p = pParent->NextChild(p);
  }
  QZ_CHECK_NAMED(pFunction, tmpStack.IsStackEmpty());
}

}  // namespace

void CWceUiDlg::SendOnLoad() { SendToTree(this, &CWceUiLayer::OnLoad, u"CWceUiDlg::SendOnLoad"); }

void CWceUiDlg::SendOnInitLayer() { SendToTree(this, &CWceUiLayer::OnInitLayer, u"CWceUiDlg::SendOnInitLayer"); }

void CWceUiDlg::MoveHostToWndRect() {
  // Only a rectangle read from the dialog file (or set) moves the window.
  const RECT& rc = m_pData->m_rcWnd;
  if (!m_pData->m_bWndRectSet || rc.right <= rc.left || rc.bottom <= rc.top) return;
  if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->MoveWindow(&rc, TRUE);
}

BOOL CWceUiDlg::ApplyWndAnimate(BOOL bIn) {
  // Asks by name only, so no picture is taken when the style file has no such animation. DoModal
  // calls this before it changes the layer tree and PlayWndAnimate after, which gives the two
  // pictures to animate between.
  if (!DoesHaveAnimate(bIn ? u"in" : u"out")) return FALSE;
  CWceUiRealWnd* pWnd = GetWindow();
  return pWnd ? pWnd->Apply(NULL) : FALSE;
}

BOOL CWceUiDlg::PlayWndAnimate(BOOL bIn) {
  CWceUiWndAnimate* pAnimate = GetWndAnimate(bIn ? u"in" : u"out");
  if (pAnimate == NULL) return FALSE;
  CWceUiRealWnd* pWnd = GetWindow();
  CWceUiWndAnimate* animates[1] = {pAnimate};
  BOOL bResult = pWnd ? pWnd->Play(animates, 1, TRUE) : FALSE;
  // The animation is deleted as soon as Play returns, or when there is no window, so Play must not
  // keep the pointer.
  delete pAnimate;
  return bResult;
}

int CWceUiDlg::DoModal() {
  if (!QZ_CHECK(NULL != GetLayerCtrl()) || !GetData()) return 0;
  CWceUiLayer* pRoot = GetLayerCtrl()->RootLayer();
  if (pRoot == NULL) return 0;
  // Cleared before any handler runs, so the object can be run again and an EndDialog called from
  // OnInitDialog still counts.
  m_pData->m_bEndDialog = FALSE;

  CWceUiLayer* pLeftBrother = pRoot->GetLastChild();
  BOOL bReEnable = FALSE;
  BOOL bIn = FALSE;
  if (pLeftBrother != NULL) {
    // Only a dialog that was enabled is disabled here and enabled again later; one already
    // disabled is left so.
    if (pLeftBrother->IsLayerEnabled()) {
      QZ_CHECK(pLeftBrother->IsKindOf(WCEUI_CLASS_NAME(CWceUiDlg)));
      bReEnable = TRUE;
      bIn = ApplyWndAnimate(TRUE);  // the picture with the dialog below on top
      pLeftBrother->EnableLayer(FALSE, FALSE);
    }
  } else {
    MoveHostToWndRect();
    bIn = ApplyWndAnimate(TRUE);
  }

  pRoot->AppendChild(this);
  // Set before the handlers run, because EndDialog refuses to work in any other state.
  m_pData->m_DlgRunWay = DLG_RUN_IN_MODAL;
  SendOnInitLayer();
  OnInitDialog();
  if (bIn) PlayWndAnimate(TRUE);

  // A WM_QUIT ends this loop and is posted again, so the loops outside end too;
  // the end of the host window ends it as well.
  if (!m_pData->m_bEndDialog) {
    CWceUiRealWnd* pWnd = GetWindow();
    WceUiRunModalLoop(&m_pData->m_bEndDialog, pWnd ? pWnd->m_hWnd : NULL);
  }

  BOOL bOut = ApplyWndAnimate(FALSE);  // the picture with this dialog on top
  // A handler may have detached the dialog already, and another layer may lie above it. Only a
  // dialog still under the root is removed, by RemoveTail when it is on top and by RemoveChild
  // otherwise.
  if (GetParent() == pRoot) {
    if (pRoot->GetLastChild() == this)
      pRoot->RemoveTail();
    else
      pRoot->RemoveChild(this);
  }
  // The pointer is held across the whole loop, so the dialog below must outlive this one.
  if (bReEnable) pLeftBrother->EnableLayer(TRUE, FALSE);
  if (bOut) PlayWndAnimate(FALSE);
  if (CWceUiRealWnd* pWnd = GetWindow()) {
    // The window may have been destroyed during the loop, so its handle is tested first.
    if (::IsWindow(pWnd->m_hWnd)) pWnd->InvalidateRect(NULL, TRUE);
  }
  // Whatever ended the loop, the dialog no longer runs.
  m_pData->m_DlgRunWay = DLG_RUN_NONE;
  return m_pData->m_nResult;
}

BOOL CWceUiDlg::EndDialog(int nResult) {
  if (!GetData() || !QZ_CHECK(DLG_RUN_IN_MODAL == GetData()->m_DlgRunWay)) return FALSE;
  m_pData->m_nResult = nResult;
  m_pData->m_bEndDialog = TRUE;
  // The empty message wakes a loop that is waiting for input, so that it sees the flag.
  if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->PostMessage(WM_NULL, 0, 0);
  // A second EndDialog now fails the check above and cannot replace the result. The layer itself
  // is detached by DoModal once the loop ends.
  m_pData->m_DlgRunWay = DLG_RUN_NONE;
  return TRUE;
}

BOOL CWceUiDlg::RunModeless() {
  if (!QZ_CHECK(NULL != GetLayerCtrl()) || !GetData()) return FALSE;
  CWceUiLayer* pRoot = GetLayerCtrl()->RootLayer();
  if (pRoot == NULL) return FALSE;
  // Any child already under the root, modal or modeless, blocks the start.
  if (pRoot->GetChildCount() != 0) {
    QzWriteLogW(3,
                u"CWceUiDlg::RunModeless failed, RunModeless only works in there is no child in "
                u"GetLayerCtrl()->RootLayer()");
    return FALSE;
  }
  MoveHostToWndRect();
  pRoot->AppendChild(this);
  m_pData->m_DlgRunWay = DLG_RUN_IN_MODELESS;
  SendOnInitLayer();
  OnInitDialog();
  return TRUE;
}

BOOL CWceUiDlg::EndModeless() {
  if (!QZ_CHECK(NULL != GetLayerCtrl()) || !GetData() ||
      !QZ_CHECK(DLG_RUN_IN_MODELESS == GetData()->m_DlgRunWay))
    return FALSE;
  CWceUiLayer* pRoot = GetLayerCtrl()->RootLayer();
  if (pRoot == NULL) return FALSE;
  // With a modal dialog open above this one the count is 2, so the call fails and the dialog stays
  // modeless.
  if (pRoot->GetChildCount() != 1) {
    QzWriteLogW(3,
                u"CWceUiDlg::EndModeless only works when RootLayer has one child and the child runs in modeless");
    return FALSE;
  }
  if (pRoot->GetLastChild() != this) {
    QzWriteLogW(3, u"CWceUiDlg::EndModeless failed ,the last child of root layers is not the caller layer");
    return FALSE;
  }
  pRoot->RemoveTail();
  // The record is still used after the removal, so detaching must leave this object alive.
  m_pData->m_DlgRunWay = DLG_RUN_NONE;
  return TRUE;
}
