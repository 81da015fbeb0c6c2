// CSetApp: the application object of the settings program. It starts the UI
// library with the dataset that suits the screen, shows the one page that the
// command line names in the main window, and ends when that page closes.
#pragma once
#include <afxwin.h>

class CSetApp : public CWinApp {
 public:
  CSetApp();
  virtual ~CSetApp();

  // The whole run of the program; always FALSE, so the process ends with 0.
  BOOL InitInstance() override;

  // The page class for the command line (never NULL).
  LPCWSTR GetDlgClassName() const;
  // The page table: the command line compared exactly as a whole; anything
  // else shows the power-down page.
  static LPCWSTR GetDlgClassNameFor(LPCWSTR pCmdLine);

  // The dataset folders for a screen width: exactly 480 selects the 480x272
  // dataset, every other width the 800x480 one.
  static LPCWSTR GetWndDir(int nScreenWidth);
  static LPCWSTR GetResDir(int nScreenWidth);
  static LPCWSTR GetDefaultLanguageFile(int nScreenWidth);

 protected:
  DECLARE_MESSAGE_MAP()
};
