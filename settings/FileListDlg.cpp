/*
 * Lets the user browse two storage roots for files of given extensions. A one-shot timer makes the
 * first listing; from then on a click on a row goes through OnItemClick, which empties the list
 * and fills it with a folder or the roots, or hands a file to OnFileChosen. Rows carry pointers to
 * records kept in m_Records, so rows and records are dropped together by FreeItems before each new
 * listing. Row 0 tells what is shown: a folder listing starts with the up row, which holds that
 * folder's own path. The derived dialog relies on this when its poll timer checks for vanished
 * folders and a changed card.
 */
#include "FileListDlg.h"
#include <afx.h>
#include "WceUiRealWnd.h"
#include "WceUiXml.h"

// Starts FALSE, so a card that is already in gets announced at the first poll.
BOOL g_bSdCardPresent = FALSE;
// Programs registering the same string get the same number. It is known only at run time, so it is
// compared with if and cannot be a case label.
const UINT g_nSdNotifyMsg = RegisterWindowMessageW(u"QJ_WM_SDNOTIFY");

namespace {

// Neither root contains a backslash; a path without one is therefore taken to have nothing above
// it but the list of roots.
const WCHAR kSdRoot[] = u"SDMMC";
const WCHAR kFlashRoot[] = u"ResidentFlash";
const WCHAR kAllEntries[] = u"\\*.*";
// Length of kAllEntries without its terminator; the two must change together. A folder of 255
// characters still fits, as 255 + 4 is below MAX_PATH (260).
const int kAllEntriesLen = 4;

// A search of pszFolder fits the path limit, and so do the paths of its entries'
// folders; a deeper folder is neither listed nor walked, which also bounds the walk.
BOOL SearchFits(LPCWSTR pszFolder) { return wcslen(pszFolder) + kAllEntriesLen < MAX_PATH; }

CString SearchPattern(LPCWSTR pszFolder) {
  CString pattern(pszFolder);
  pattern += kAllEntries;
  return pattern;
}

}  // namespace

CFileListDlg::CFileListDlg() : m_pListBox(NULL) {}

CFileListDlg::~CFileListDlg() {
  // The rows may be gone with the list already; the records are this dialog's.
  for (INT_PTR i = 0; i < m_Records.GetSize(); ++i) delete m_Records[i];
  m_Records.RemoveAll();
}

void CFileListDlg::SetProperties(CWceUiXmlElem* pCreateElem) {
  if (pCreateElem != NULL) {
    if (LPCWSTR p = pCreateElem->GetAttribute(u"uplevel_image")) m_UpLevelBmp.SetBitmapFromRes(p);
    if (LPCWSTR p = pCreateElem->GetAttribute(u"folder_image")) m_FolderBmp.SetBitmapFromRes(p);
  }
  m_UpLevelText.SetTextResID(u"uplevel_folder");
  CWceUiDlg::SetProperties(pCreateElem);
}

// The arrays run in parallel: icon i belongs to filter i. The filters must be set before the first
// timer fires, since an empty filter list matches no file and leaves the list without rows.
void CFileListDlg::SetFilters(const CStringArray& filters, const CStringArray& iconIds) {
  m_Filters.Copy(filters);
  m_IconIds.Copy(iconIds);
  for (INT_PTR i = 0; i < iconIds.GetSize(); ++i) m_Icons.Add(CWceUiLoadBitmap(iconIds[i]));
}

void CFileListDlg::OnInitDialog() {
  RegisterMsg(WM_SET_CLOSE_REQUEST);
  RegisterMsg(WM_SET_LISTBOX_CLICK);
  // The class is checked before the cast. Without a proper list box the pointer is NULL, and
  // AddItem and GetItem then refuse.
  CWceUiLayer* pList = GetChildByName(u"listbox");
  m_pListBox = pList != NULL && pList->IsKindOf(WCEUI_CLASS_NAME(CWceUiListBox)) ? static_cast<CWceUiListBox*>(pList)
                                                                                  : NULL;
  SetTimer(FILELIST_TIMER_FIRST, 1);
}

void CFileListDlg::OnTimer(UINT nIDEvent) {
  if (nIDEvent == FILELIST_TIMER_FIRST) {
    // Stopped before the walk, so that the roots are listed by this timer just once.
    KillTimer(FILELIST_TIMER_FIRST);
    ListRoots();
  }
  CWceUiDlg::OnTimer(nIDEvent);
}

LRESULT CFileListDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_SET_CLOSE_REQUEST) {
    EndWith(0);
    return 0;
  }
  // Only a click of this dialog's own list counts.
  if (nMsg == WM_SET_LISTBOX_CLICK && wParam == 1 && m_pListBox != NULL &&
      (CWceUiLayer*)lParam == static_cast<CWceUiLayer*>(m_pListBox))
    OnItemClick(m_pListBox);
  return CWceUiDlg::OnMsg(nMsg, wParam, lParam);
}

void CFileListDlg::OnBtnClick(CWceUiLayer* pBtn) {
  if (pBtn != NULL && pBtn->IsEqualName(u"back")) EndWith(0);
  CWceUiDlg::OnBtnClick(pBtn);
}

void CFileListDlg::EndWith(int nResult) {
  FreeItems();
  EndDialog(nResult);
}

// Just the last extension counts: "a.tar.GZ" is tested as "gz", and a name without a dot never
// matches. The filters are not lower-cased here, so an upper-case one would match nothing.
BOOL CFileListDlg::MatchesFilter(LPCWSTR pszName, const CStringArray& filters) {
  CString name(pszName);
  int nDot = name.ReverseFind(u'.');
  if (nDot < 0) return FALSE;
  CString ext = name.Mid(nDot + 1);
  ext.MakeLower();
  for (INT_PTR i = 0; i < filters.GetSize(); ++i)
    if (ext.Compare(filters[i]) == 0) return TRUE;
  return FALSE;
}

// Walks depth first and stops at the first match. A subfolder's search runs while its parent's is
// still open, and a folder too long to search counts as having no match.
BOOL CFileListDlg::HasMatches(LPCWSTR pszFolder, const CStringArray& filters) {
  if (!SearchFits(pszFolder)) return FALSE;
  CFileFind finder;
  BOOL bMore = finder.FindFile(SearchPattern(pszFolder));
  BOOL bFound = FALSE;
  while (bMore && !bFound) {
    // FindNextFile must come before the entry is read, and its FALSE still leaves a last valid
    // entry; hence the entry is examined before bMore is tested again.
    bMore = finder.FindNextFile();
    // Without this, "." and ".." would be walked as folders, again and again.
    if (finder.IsDots()) continue;
    if (finder.IsDirectory())
      bFound = HasMatches(finder.GetFilePath(), filters);
    else
      bFound = MatchesFilter(finder.GetFileName(), filters);
  }
  finder.Close();
  return bFound;
}

CWceUiGenericBitmap* CFileListDlg::GetFileIcon(LPCWSTR pszName) {
  CString name(pszName);
  int nDot = name.ReverseFind(u'.');
  if (nDot < 0) return NULL;
  CString ext = name.Mid(nDot + 1);
  ext.MakeLower();
  // Bounded by both arrays, so a filter without an icon gives NULL and its row gets no image.
  for (INT_PTR i = 0; i < m_Filters.GetSize() && i < m_Icons.GetSize(); ++i)
    if (ext.Compare(m_Filters[i]) == 0) return m_Icons[i].GetBitmap();
  return NULL;
}

// The length test guards the fixed szPath buffer. The record enters m_Records before it is
// attached to the row, so it is freed whatever the list does with its data.
BOOL CFileListDlg::AddItem(LPCWSTR pszText, CWceUiGenericBitmap* pIcon, LPCWSTR pszPath, int nKind) {
  if (m_pListBox == NULL || wcslen(pszPath) >= MAX_PATH) return FALSE;
  FileListItem* pItem = new FileListItem;
  memset(pItem, 0, sizeof(*pItem));
  wcscpy(pItem->szPath, pszPath);
  pItem->nKind = nKind;
  int nIndex = m_pListBox->AddString(pszText, FALSE);
  if (nIndex < 0) {
    delete pItem;
    return FALSE;
  }
  m_Records.Add(pItem);
  m_pListBox->SetItemData(nIndex, (DWORD_PTR)pItem);
  if (pIcon != NULL) m_pListBox->SetItemImage(nIndex, pIcon);
  return TRUE;
}

// Row data of 0 or -1 counts as no record. The pointer holds only until the next FreeItems.
const FileListItem* CFileListDlg::GetItem(int nIndex) const {
  if (m_pListBox == NULL || nIndex < 0 || nIndex >= m_pListBox->GetCount()) return NULL;
  DWORD_PTR dwData = m_pListBox->GetItemData(nIndex);
  if (dwData == 0 || dwData == (DWORD_PTR)-1) return NULL;
  return reinterpret_cast<const FileListItem*>(dwData);
}

void CFileListDlg::FreeItems() {
  // Rows go first, so none is left pointing at a deleted record.
  if (m_pListBox != NULL) m_pListBox->ResetContent();
  for (INT_PTR i = 0; i < m_Records.GetSize(); ++i) delete m_Records[i];
  m_Records.RemoveAll();
}

void CFileListDlg::ListRoots() {
  FreeItems();
  for (LPCWSTR pszRoot : {kSdRoot, kFlashRoot})
    if (HasMatches(pszRoot, m_Filters)) AddItem(pszRoot, m_FolderBmp.GetBitmap(), pszRoot, FILELIST_KIND_ROOT);
  InvalidateRect(NULL);
  if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->UpdateWindow();
}

// Appends to the list, so the caller empties it first. pszFolder must not point into a record that
// this emptying deletes; callers pass their own copy.
void CFileListDlg::ListFolder(LPCWSTR pszFolder, const CStringArray& filters) {
  AddItem(m_UpLevelText.GetString(), m_UpLevelBmp.GetBitmap(), pszFolder, FILELIST_KIND_UP);
  // Files wait here until the search ends, which puts them below the folders.
  CStringArray files;
  if (SearchFits(pszFolder)) {
    CFileFind finder;
    BOOL bMore = finder.FindFile(SearchPattern(pszFolder));
    while (bMore) {
      bMore = finder.FindNextFile();
      if (finder.IsDots()) continue;
      CString path = finder.GetFilePath();
      if (finder.IsDirectory()) {
        if (HasMatches(path, filters)) AddItem(finder.GetFileName(), m_FolderBmp.GetBitmap(), path, FILELIST_KIND_FOLDER);
      } else if (MatchesFilter(finder.GetFileName(), filters) && path.GetLength() < MAX_PATH) {
        files.Add(path);
      }
    }
    finder.Close();
  }
  for (INT_PTR i = 0; i < files.GetSize(); ++i) {
    CString name = files[i].Mid(files[i].ReverseFind(u'\\') + 1);
    AddItem(name, GetFileIcon(name), files[i], FILELIST_KIND_FILE);
  }
  InvalidateRect(NULL);
  if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->UpdateWindow();
}

void CFileListDlg::OnItemClick(CWceUiListBox* pListBox) {
  const FileListItem* pItem = pListBox == m_pListBox ? GetItem(pListBox->m_nCurSel) : NULL;
  if (pItem == NULL) return;
  // The record goes with the rows: keep what is needed of it first.
  WCHAR szPath[MAX_PATH];
  wcscpy(szPath, pItem->szPath);
  switch (pItem->nKind) {
    case FILELIST_KIND_ROOT:
    case FILELIST_KIND_FOLDER:
      FreeItems();
      ListFolder(szPath, m_Filters);
      OnFolderChanged(pListBox);
      break;
    case FILELIST_KIND_FILE:
      OnFileChosen(pListBox);
      break;
    case FILELIST_KIND_UP: {
      // Going up cuts the last name: from "SDMMC\Navi" to "SDMMC". "SDMMC" itself has no backslash
      // and leads to the roots.
      WCHAR* pSlash = wcsrchr(szPath, u'\\');
      FreeItems();
      if (pSlash != NULL) {
        *pSlash = 0;
        ListFolder(szPath, m_Filters);
      } else {
        ListRoots();
      }
      OnFolderChanged(pListBox);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------------------

CNaviPathFileListDlg::CNaviPathFileListDlg() {}

CNaviPathFileListDlg::~CNaviPathFileListDlg() {}

void CNaviPathFileListDlg::OnInitDialog() {
  CFileListDlg::OnInitDialog();
  RegisterMsg(WM_SET_CLOSE_REQUEST);
  RegisterMsg(WM_SET_LISTBOX_CLICK);
  RegisterMsg(g_nScanCodeMenuMsg);
  RegisterMsg(g_nSdNotifyMsg);
  if (m_pListBox != NULL) m_pListBox->SetFrameCount(20);
  SetTimer(FILELIST_TIMER_POLL, FILELIST_POLL_MS);
}

void CNaviPathFileListDlg::OnTimer(UINT nIDEvent) {
  if (nIDEvent == FILELIST_TIMER_FIRST) {
    SetTimer(FILELIST_TIMER_POLL, FILELIST_POLL_MS);
  } else if (nIDEvent == FILELIST_TIMER_POLL) {
    // Runs before the poll, so a removed card's folder is left before its removal is announced.
    CheckShownFolder();
    PollSdCard();
  }
  CFileListDlg::OnTimer(nIDEvent);
}

LRESULT CNaviPathFileListDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == g_nScanCodeMenuMsg)
    EndWith(0);
  else if (nMsg == g_nSdNotifyMsg && wParam == SDNOTIFY_INSERTED)
    OnSdInserted();
  return CFileListDlg::OnMsg(nMsg, wParam, lParam);
}

// Clicks are not passed to the base class, so its "back" has no effect here. "ok" gives 1 even
// with no file chosen; GetChosenPath is then empty.
void CNaviPathFileListDlg::OnBtnClick(CWceUiLayer* pBtn) {
  if (pBtn == NULL) return;
  if (pBtn->IsEqualName(u"ok"))
    EndWith(1);
  else if (pBtn->IsEqualName(u"cancel"))
    EndWith(0);
}

void CNaviPathFileListDlg::OnFileChosen(CWceUiListBox* pListBox) {
  int nSel = pListBox->m_nCurSel;
  const FileListItem* pItem = GetItem(nSel);
  if (pItem == NULL) return;
  pListBox->SetCurSel(nSel, TRUE);
  // Copies the text, so the path outlives the record that EndWith frees.
  m_strChosenPath = pItem->szPath;
}

void CNaviPathFileListDlg::OnFolderChanged(CWceUiListBox* pListBox) {
  (void)pListBox;
  m_strChosenPath.Empty();
}

BOOL CNaviPathFileListDlg::FolderExists(LPCWSTR pszPath) {
  if (pszPath == NULL || pszPath[0] == 0) return FALSE;
  DWORD dwAttrs = GetFileAttributesW(pszPath);
  return dwAttrs != INVALID_FILE_ATTRIBUTES && (dwAttrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CNaviPathFileListDlg::PollSdCard() {
  // The card's folder itself: a card holding no files is in all the same.
  BOOL bPresent = FolderExists(kSdRoot);
  if (bPresent == g_bSdCardPresent) return;
  // Stored before posting, so each change is announced once, even across several openings of the
  // dialog.
  g_bSdCardPresent = bPresent;
  PostMessageW(HWND_BROADCAST, g_nSdNotifyMsg, bPresent ? SDNOTIFY_INSERTED : SDNOTIFY_REMOVED, 0);
}

// Relists only when the list is empty or shows roots without the card. An open folder is left
// alone, so the user keeps their place.
void CNaviPathFileListDlg::OnSdInserted() {
  if (m_pListBox == NULL) return;
  int nCount = m_pListBox->GetCount();
  const FileListItem* pFirst = GetItem(0);
  if (nCount > 0 && (pFirst == NULL || pFirst->nKind != FILELIST_KIND_ROOT)) return;  // a folder is shown
  for (int i = 0; i < nCount; ++i) {
    const FileListItem* pItem = GetItem(i);
    if (pItem != NULL && wcscmp(pItem->szPath, kSdRoot) == 0) return;
  }
  ListRoots();
}

// Climbs until a folder exists and still leads to a match: if "SDMMC\Navi\Maps" is gone,
// "SDMMC\Navi" is tried, then "SDMMC", then the roots are listed. An empty list has no row 0 and
// is left as it is.
void CNaviPathFileListDlg::CheckShownFolder() {
  const FileListItem* pFirst = GetItem(0);
  if (pFirst == NULL || FolderExists(pFirst->szPath)) return;
  WCHAR szPath[MAX_PATH];
  wcscpy(szPath, pFirst->szPath);
  for (;;) {
    WCHAR* pSlash = wcsrchr(szPath, u'\\');
    if (pSlash == NULL) {
      szPath[0] = 0;
      break;
    }
    *pSlash = 0;
    // An empty rest, as from a path starting with a backslash, also ends the climb and means the
    // roots.
    if (szPath[0] == 0 || (FolderExists(szPath) && HasMatches(szPath, m_Filters))) break;
  }
  FreeItems();
  if (szPath[0] != 0)
    ListFolder(szPath, m_Filters);
  else
    ListRoots();
  m_strChosenPath.Empty();
}
