// The file list: walks the unit's two storage roots, "SDMMC" (the memory card) and
// "ResidentFlash" (the internal flash), and offers the files whose extension is in
// a filter list. Only what leads to such a file is shown: a root or folder appears
// when a matching file lies somewhere below it. Folders come before files, each in
// the order the folder search gives them.
//
// CNaviPathFileListDlg is the navigation path page's list: a tapped file is marked
// and remembered, "ok" and "cancel" end it, and once a second it follows the memory
// card, telling the unit's other programs when the card comes or goes
// ("QJ_WM_SDNOTIFY", wParam 2 in, 1 out) and leaving a folder that has vanished.
#pragma once
#include <afxcoll.h>
#include <windows.h>
#include "SetMessages.h"
#include "WceUiDlg.h"
#include "WceUiListBox.h"
#include "WceUiLoadBitmap.h"
#include "WceUiLoadString.h"

// What a list row stands for.
#define FILELIST_KIND_ROOT 0
#define FILELIST_KIND_FOLDER 1
#define FILELIST_KIND_FILE 2
#define FILELIST_KIND_UP 3

// The record a row carries: its full path (from the root's name, no leading '\')
// and its kind.
struct FileListItem {
  WCHAR szPath[MAX_PATH];
  int nKind;
};

#define FILELIST_TIMER_FIRST 1  // the first listing, right after the dialog shows
#define FILELIST_TIMER_POLL 105 // the memory card and the folder shown, once a second
#define FILELIST_POLL_MS 1000

// The card's state last announced by "QJ_WM_SDNOTIFY" in this run.
extern BOOL g_bSdCardPresent;
// "QJ_WM_SDNOTIFY": wParam 2 the card came, 1 it went.
extern const UINT g_nSdNotifyMsg;
#define SDNOTIFY_REMOVED 1
#define SDNOTIFY_INSERTED 2

class CFileListDlg : public CWceUiDlg {
  WCEUI_DYNCREATE_BEGIN(CFileListDlg, CWceUiDlg)

 public:
  CFileListDlg();
  // Frees the records, however the dialog ended.
  virtual ~CFileListDlg();

  // "uplevel_image" and "folder_image": the bitmap ids of the two icons.
  virtual void SetProperties(CWceUiXmlElem* pCreateElem) override;
  virtual void OnTimer(UINT nIDEvent) override;
  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnBtnClick(CWceUiLayer* pBtn) override;
  virtual void OnInitDialog() override;
  virtual void OnFileChosen(CWceUiListBox* pListBox) { (void)pListBox; }
  virtual void OnFolderChanged(CWceUiListBox* pListBox) { (void)pListBox; }

  // Lower-case extensions without the dot, and one bitmap id per extension.
  void SetFilters(const CStringArray& filters, const CStringArray& iconIds);

  // The text after the name's last '.', lower-cased, is one of the filters.
  static BOOL MatchesFilter(LPCWSTR pszName, const CStringArray& filters);
  // A file below pszFolder (at any depth) matches.
  static BOOL HasMatches(LPCWSTR pszFolder, const CStringArray& filters);
  // The icon of a file's extension, or NULL.
  CWceUiGenericBitmap* GetFileIcon(LPCWSTR pszName);

  void ListRoots();
  void ListFolder(LPCWSTR pszFolder, const CStringArray& filters);
  void OnItemClick(CWceUiListBox* pListBox);
  // Forgets every row and frees their records.
  void FreeItems();

  CWceUiListBox* GetListBox() const { return m_pListBox; }
  // The record of a row, or NULL.
  const FileListItem* GetItem(int nIndex) const;

 protected:
  // Ends the dialog with nResult; the records go first.
  void EndWith(int nResult);

  CWceUiListBox* m_pListBox;
  CWceUiLoadBitmap m_UpLevelBmp;
  CWceUiLoadBitmap m_FolderBmp;
  CWceUiLoadString m_UpLevelText;
  CStringArray m_Filters;
  CStringArray m_IconIds;
  CArray<CWceUiLoadBitmap> m_Icons;

 private:
  // Adds a row with its record; FALSE when either cannot be made.
  BOOL AddItem(LPCWSTR pszText, CWceUiGenericBitmap* pIcon, LPCWSTR pszPath, int nKind);
  // Every record handed out since the last FreeItems; owned here, not by the list.
  CArray<FileListItem*, FileListItem*> m_Records;
};
WCEUI_DYNCREATE_END(CFileListDlg)

class CNaviPathFileListDlg : public CFileListDlg {
  WCEUI_DYNCREATE_BEGIN(CNaviPathFileListDlg, CFileListDlg)

 public:
  CNaviPathFileListDlg();
  virtual ~CNaviPathFileListDlg();

  virtual void OnTimer(UINT nIDEvent) override;
  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnBtnClick(CWceUiLayer* pBtn) override;
  virtual void OnInitDialog() override;
  virtual void OnFileChosen(CWceUiListBox* pListBox) override;
  virtual void OnFolderChanged(CWceUiListBox* pListBox) override;

  // The path is not empty and names a folder.
  static BOOL FolderExists(LPCWSTR pszPath);
  void PollSdCard();
  void CheckShownFolder();
  void OnSdInserted();

  LPCWSTR GetChosenPath() const { return m_strChosenPath; }

 private:
  CString m_strChosenPath;
};
WCEUI_DYNCREATE_END(CNaviPathFileListDlg)
