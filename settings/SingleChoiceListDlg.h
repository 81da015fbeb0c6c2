// CSingleChoiceListDlg: the small modal dialog with which a page lets the user
// pick one of a few texts: a caption, a list box with a row per text and "ok"
// and "cancel". A tapped row is marked; "ok" confirms the marked row, "cancel"
// or the menu key leaves without a choice.
#pragma once
#include <afxcoll.h>
#include <windows.h>
#include "WceUiDlg.h"

class CWceUiListBox;

class CSingleChoiceListDlg : public CWceUiDlg {
  WCEUI_DYNCREATE_BEGIN(CSingleChoiceListDlg, CWceUiDlg)

 public:
  CSingleChoiceListDlg();
  virtual ~CSingleChoiceListDlg();

  // "SCAN_CODE_MENU" ends with 0; a click of the own list box marks its row.
  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  // "ok" ends with 1, "cancel" with 0.
  virtual void OnBtnClick(CWceUiLayer* pBtn) override;
  virtual void OnInitDialog() override;

  // Runs the dialog on top of pOwner's dialogs. TRUE only when the user
  // confirmed with "ok"; then *pnSel is the marked row (unchanged when none
  // was marked). FALSE at once for a NULL argument or an empty array.
  static BOOL Choose(CWceUiLayer* pOwner, LPCWSTR pszCaption, CStringArray* pItems, int* pnSel);
  // DoModal with the caption, the rows and the starting row; the result of
  // DoModal, with *pnSel written back only when it is 1.
  int RunChoice(LPCWSTR pszCaption, CStringArray* pItems, int* pnSel);
  void FillList();

  int GetSel() const { return m_nSel; }
  CWceUiListBox* GetListBox() const { return m_pListBox; }

 private:
  int m_nSel;
  CStringArray* m_pItems;
  LPCWSTR m_pszCaption;
  CWceUiListBox* m_pListBox;
};
WCEUI_DYNCREATE_END(CSingleChoiceListDlg)
