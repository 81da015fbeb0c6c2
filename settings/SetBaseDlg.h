// CSetBaseDlg: the frame of every settings page. It subscribes the page to the
// messages that pages and their controls use, reloads the user's language,
// ends the page on "SCAN_CODE_MENU" (at once) or on a click of the layer named
// "back" (after the closing slide), and plays the slide with which a page
// enters over the previous screen and leaves again to reveal it.
#pragma once
#include <windows.h>
#include "SetMessages.h"
#include "WceUiButton.h"
#include "WceUiDlg.h"
#include "WceUiSlider.h"

class CWceUiGenericBitmap;

#define SET_LANGUAGE_VALUE_LEN 64

class CSetBaseDlg : public CWceUiDlg {
  WCEUI_DYNCREATE_BEGIN(CSetBaseDlg, CWceUiDlg)

 public:
  CSetBaseDlg();
  // Deletes the snapshot.
  virtual ~CSetBaseDlg();

  // "SCAN_CODE_MENU" ends the page at once; WM_APP+100 reloads the language.
  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  // "back" (any case) plays the closing slide and ends the page.
  virtual void OnBtnClick(CWceUiLayer* pBtn) override;
  // Once the closing slide has started the page draws the snapshot instead.
  virtual void OnDraw(CWceUiGenericBitmap* pWndBitmap, RECT rcDraw) override;
  // Subscribes the page, then reloads the user's language.
  virtual void OnInitDialog() override;

  // Loads the language file that HKEY_CURRENT_USER "OEM\ShellEx" "Language" names.
  void LoadLanguageIni();
  // The opening (FALSE) or closing (TRUE) slide.
  void PlaySlideAnimate(BOOL bClose);
  void ShowAllChildren(BOOL bShow);
  // Takes the texts of pLayer and its subtree anew from the current language.
  static void RefreshTexts(CWceUiLayer* pLayer);

  // The language file for a "Language" value (compared exactly), or NULL.
  static LPCWSTR GetLanguageFileName(LPCWSTR pValue);
  // The dataset folder of the language files for a screen width.
  static LPCWSTR GetLanguageDir(int nScreenWidth);

  CWceUiGenericBitmap* GetSnapshot() const { return m_pSnapshotBmp; }
  BOOL IsFrozen() const { return m_bFrozen; }

 protected:
  // The child of that name when it is of class pClassName, else NULL.
  CWceUiLayer* FindChild(LPCWSTR pName, LPCWSTR pClassName) const;

 private:
  // Picture of the whole screen taken before the page slides in, of the
  // screen's depth; owned.
  CWceUiGenericBitmap* m_pSnapshotBmp;
  BOOL m_bFrozen;
};
WCEUI_DYNCREATE_END(CSetBaseDlg)

// Copies the screen area lpRect into hBitmap at (0, 0).
BOOL CaptureScreen(HBITMAP hBitmap, LPCRECT lpRect);
