/*
 * Keeps an auto-start flag and a program path in the page while it is open and stores both when it
 * is left. OnInitDialog reads them through the ShellEx helpers, clicks then change only the page's
 * own state, and SaveSettings writes it back on "back" or the menu key, before the base class ends
 * the page. The path has no member of its own: the text of the path button is what gets shown and
 * what gets saved.
 */
#include "NaviPathDlg.h"
#include "FileListDlg.h"
#include "ShellExValues.h"
#include "WceUiLayerCtrl.h"

namespace {

const WCHAR kAutoRunValue[] = u"GpsAutoRun";
const WCHAR kPathValue[] = u"GpsPath";
// The programs the file list offers, and the icon of each.
const WCHAR* const kProgramExtensions[] = {u"exe", u"com"};
const WCHAR kProgramIcon[] = u"listbox\\file.565a.conf";

}  // namespace

CNaviPathDlg::CNaviPathDlg()
    : m_pAutoRunBtn(NULL), m_pPathBtn(NULL), m_bAutoRun(FALSE), m_dwAutoRunRead(0), m_bPathKnown(FALSE) {}

CNaviPathDlg::~CNaviPathDlg() {}

void CNaviPathDlg::OnInitDialog() {
  CSetBaseDlg::OnInitDialog();
  m_pAutoRunBtn = static_cast<CWceUiButton*>(FindChild(u"auto_run_btn", WCEUI_CLASS_NAME(CWceUiButton)));
  m_pPathBtn = static_cast<CWceUiButton*>(FindChild(u"path_btn", WCEUI_CLASS_NAME(CWceUiButton)));
  DWORD dwAutoRun = 0;
  // Only a key that cannot be opened skips this block. A missing or unreadable flag arrives as 0
  // and shows as off.
  if (ReadShellExDword(kAutoRunValue, &dwAutoRun) != SHELLEX_NO_KEY) {
    m_dwAutoRunRead = dwAutoRun;
    m_bAutoRun = dwAutoRun != 0;
    ShowAutoRun();
    WCHAR szPath[MAX_PATH];
    ShellExRead result = ReadShellExString(kPathValue, szPath, MAX_PATH);
    m_bPathKnown = result == SHELLEX_READ || result == SHELLEX_MISSING;
    if (m_pPathBtn) m_pPathBtn->SetText(szPath);
  }
  PlaySlideAnimate(FALSE);
}

void CNaviPathDlg::ShowAutoRun() {
  if (m_pAutoRunBtn) m_pAutoRunBtn->SetNormalStyle(m_bAutoRun ? u"auto_run_btn_check" : u"auto_run_btn_normal");
}

void CNaviPathDlg::ToggleAutoRun() {
  m_bAutoRun = !m_bAutoRun;
  ShowAutoRun();
}

void CNaviPathDlg::ChoosePath() {
  CWceUiLayerCtrl* pCtrl = GetLayerCtrl();
  CWceUiDlg* pDlg = pCtrl ? pCtrl->CreateDlg(u"CNaviPathFileListDlg") : NULL;
  if (pDlg == NULL) return;
  if (pDlg->IsKindOf(WCEUI_CLASS_NAME(CNaviPathFileListDlg))) {
    CNaviPathFileListDlg* pList = static_cast<CNaviPathFileListDlg*>(pDlg);
    CStringArray filters, icons;
    for (LPCWSTR pExt : kProgramExtensions) {
      filters.Add(pExt);
      icons.Add(kProgramIcon);
    }
    pList->SetFilters(filters, icons);
    // A zero result or an empty path counts as no choice, so the old text stays.
    if (pList->DoModal() != 0 && pList->GetChosenPath()[0] != 0 && m_pPathBtn != NULL) {
      m_pPathBtn->SetText(pList->GetChosenPath());
      m_bPathKnown = TRUE;
    }
  }
  // Reached also when the created page is of another class, so the layer does not stay behind.
  pCtrl->DeleteLayer(pDlg);
}

void CNaviPathDlg::SaveSettings() {
  // An unchanged flag keeps its stored number: read as 5 and still on, it is written as 5;
  // switched off, it is written as 0. If the key cannot be opened, the path is not tried either.
  if (!WriteShellExDword(kAutoRunValue, ShellExFlagValue(m_bAutoRun, m_dwAutoRunRead))) return;
  if (m_bPathKnown && m_pPathBtn != NULL) {
    LPCWSTR pPath = m_pPathBtn->GetText();
    WriteShellExString(kPathValue, pPath != NULL ? pPath : u"");
  }
}

LRESULT CNaviPathDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == g_nScanCodeMenuMsg) SaveSettings();
  return CSetBaseDlg::OnMsg(nMsg, wParam, lParam);
}

void CNaviPathDlg::OnBtnClick(CWceUiLayer* pBtn) {
  if (pBtn != NULL) {
    if (pBtn->IsEqualName(u"auto_run_btn"))
      ToggleAutoRun();
    else if (pBtn->IsEqualName(u"path_btn"))
      ChoosePath();
    else if (pBtn->IsEqualName(u"back"))
      SaveSettings();
  }
  CSetBaseDlg::OnBtnClick(pBtn);
}
