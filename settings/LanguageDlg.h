// The language page: the interface languages this unit offers ("LanguageO",
// a bit per row of the table); a tap makes one the unit's language, stores it
// and tells every program (this page included) to reload its texts.
#pragma once
#include <windows.h>
#include "SetBaseDlg.h"

class CWceUiListBox;

#define LANGUAGE_ROWS 19
#define LANGUAGE_NAME_CHARS 32

// One row of the language table.
struct SetLanguageRow {
  DWORD dwOfferBit;
  WCHAR szTextId[LANGUAGE_NAME_CHARS];
  WCHAR szName[LANGUAGE_NAME_CHARS];
};
extern const SetLanguageRow g_LanguageRows[LANGUAGE_ROWS];

class CLanguageDlg : public CSetBaseDlg {
  WCEUI_DYNCREATE_BEGIN(CLanguageDlg, CSetBaseDlg)

 public:
  CLanguageDlg();
  virtual ~CLanguageDlg();

  // A click of the own list box chooses its row.
  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnInitDialog() override;

  void FillLanguageList();
  void SelectLanguage(CWceUiListBox* pListBox);
  CWceUiListBox* GetListBox() const { return m_pListBox; }

 private:
  CWceUiListBox* m_pListBox;
};
WCEUI_DYNCREATE_END(CLanguageDlg)
