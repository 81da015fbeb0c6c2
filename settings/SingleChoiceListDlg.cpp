/*
 * Runs a modal pick-one list on behalf of a page. Choose has the owner's layer controller create
 * the dialog by class name, RunChoice lends it the caller's caption and array and enters the modal
 * loop, and Choose deletes the layer afterwards. Inside the loop OnInitDialog fills the list and
 * clicks move m_nSel; the caller's index changes only after "ok".
 */
#include "SingleChoiceListDlg.h"
#include "QZWriteLogFile.h"
#include "SetMessages.h"
#include "WceUiLayerCtrl.h"
#include "WceUiListBox.h"

namespace {
const int kChoiceFrames = 15;
const int kChoiceOk = 1;
}  // namespace

CSingleChoiceListDlg::CSingleChoiceListDlg() : m_nSel(-1), m_pItems(NULL), m_pszCaption(NULL), m_pListBox(NULL) {}

CSingleChoiceListDlg::~CSingleChoiceListDlg() {}

BOOL CSingleChoiceListDlg::Choose(CWceUiLayer* pOwner, LPCWSTR pszCaption, CStringArray* pItems, int* pnSel) {
  if (pOwner == NULL || pszCaption == NULL || pItems == NULL || pnSel == NULL || pItems->GetSize() < 1) return FALSE;
  CWceUiLayerCtrl* pCtrl = pOwner->GetLayerCtrl();
  if (pCtrl == NULL) return FALSE;
  CWceUiDlg* pDlg = pCtrl->CreateDlg(WCEUI_CLASS_NAME(CSingleChoiceListDlg));
  if (pDlg == NULL) return FALSE;
  int nResult = 0;
  // The dialog was created by name, so its class is checked before the cast; one of another class
  // is still deleted below and counts as no choice.
  if (pDlg->IsKindOf(WCEUI_CLASS_NAME(CSingleChoiceListDlg)))
    nResult = static_cast<CSingleChoiceListDlg*>(pDlg)->RunChoice(pszCaption, pItems, pnSel);
  pCtrl->DeleteLayer(pDlg);
  // Only "ok" confirms: a loop ended otherwise (WM_QUIT, the window's end) is no choice.
  return nResult == kChoiceOk;
}

int CSingleChoiceListDlg::RunChoice(LPCWSTR pszCaption, CStringArray* pItems, int* pnSel) {
  if (pItems == NULL || pnSel == NULL) return 0;
  m_nSel = *pnSel;
  // The array and the caption are borrowed, not copied: both must stay valid until DoModal
  // returns.
  m_pItems = pItems;
  m_pszCaption = pszCaption;
  int nResult = DoModal();
  if (nResult == kChoiceOk) *pnSel = m_nSel;
  return nResult;
}

void CSingleChoiceListDlg::OnInitDialog() {
  RegisterMsg(WM_SET_CLOSE_REQUEST);
  RegisterMsg(WM_SET_LISTBOX_CLICK);
  RegisterMsg(g_nScanCodeMenuMsg);
  CWceUiDlg::OnInitDialog();
  if (CWceUiLayer* pCaption = GetChildByName(u"caption"))
    pCaption->SetText(m_pszCaption != NULL ? m_pszCaption : u"");
  FillList();
}

void CSingleChoiceListDlg::FillList() {
  CWceUiLayer* pLayer = GetChildByName(u"listbox");
  if (pLayer == NULL || !pLayer->IsKindOf(WCEUI_CLASS_NAME(CWceUiListBox))) {
    QzWriteLogW(3, u"CSingleChoiceListDlg: no list box \"listbox\"");
    return;
  }
  m_pListBox = static_cast<CWceUiListBox*>(pLayer);
  m_pListBox->SetFrameCount(kChoiceFrames);
  if (m_pItems != NULL)
    for (INT_PTR i = 0; i < m_pItems->GetSize(); ++i) m_pListBox->AddString(m_pItems->GetAt(i), TRUE);
  // A starting index outside the rows, such as -1 or 5 with three rows, marks nothing; m_nSel
  // keeps it, and "ok" without a click hands it back as it came.
  if (m_nSel >= 0 && m_nSel < m_pListBox->GetCount()) {
    m_pListBox->SetCurSel(m_nSel, FALSE);
    m_pListBox->SetTopIndex(m_nSel, FALSE);
  }
}

LRESULT CSingleChoiceListDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == g_nScanCodeMenuMsg) {
    EndDialog(0);
  } else if (nMsg == WM_SET_LISTBOX_CLICK && wParam == 1) {
    // Any program can post this number: only the own list box counts.
    if (m_pListBox != NULL && lParam == (LPARAM)m_pListBox) {
      int nRow = m_pListBox->m_nCurSel;
      // m_nSel follows only when SetCurSel does not answer -1; otherwise the earlier choice
      // stands.
      if (m_pListBox->SetCurSel(nRow, TRUE) != -1) m_nSel = nRow;
    }
  }
  return CWceUiLayer::OnMsg(0, 0, 0);
}

void CSingleChoiceListDlg::OnBtnClick(CWceUiLayer* pBtn) {
  if (pBtn != NULL) {
    if (pBtn->IsEqualName(u"ok"))
      EndDialog(kChoiceOk);
    else if (pBtn->IsEqualName(u"cancel"))
      EndDialog(0);
  }
  CWceUiLayer::OnBtnClick(pBtn);
}
