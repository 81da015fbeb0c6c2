// A host window with one modeless dialog for the control and page tests: the
// dialog's style file is written by the test, its layers come from XML text,
// and the messages that reach the dialog are noted.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "QZGVar.h"
#include "QZGlobalData.h"
#include "WceUiDlg.h"
#include "WceUiLayerCtrl.h"
#include "WceUiRealWnd.h"

namespace ctltest {

struct Note {
  UINT nMsg;
  WPARAM wParam;
  LPARAM lParam;
  int nPos;  // the slider's position when the message arrived, else -1
};

// The dialog of the tests: notes clicks and registered messages.
class CNoteDlg : public CWceUiDlg {
  WCEUI_DYNCREATE_BEGIN(CNoteDlg, CWceUiDlg)
 public:
  std::vector<std::u16string> m_Clicks;
  std::vector<Note> m_Msgs;
  void OnBtnClick(CWceUiLayer* pBtn) override { m_Clicks.push_back(pBtn->GetName()); }
  LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
};

// Writes a UTF-16 LE file with its byte-order mark at a CE path (folders made).
void WriteUtf16File(const std::u16string& path, const std::u16string& text);
// "\ctltest\<suite>_<test>" of the running test.
std::u16string TestDir();

// A picture of the test's resource folder (which becomes the resource folder):
// bitmap\NAME.bmp of the window's depth with at(x, y) (0xAARRGGBB, straight
// colour) as its pixels, and NAME.conf naming it, with per-pixel alpha when
// bAlpha: the colour premultiplied, and a 16-bit picture keeps its alpha, 0..63,
// in NAME.alpha.
void WritePicture(const std::u16string& name, int cx, int cy, BOOL bAlpha, DWORD (*at)(int x, int y));

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CWceUiLayerCtrl* Ctrl() { return m_wnd.GetLayerCtrl(); }
  // Loads the dialog's style file from the text of the style element.
  void LoadStyles(const std::u16string& styles);
  // Layers below the dialog from XML (the root element stands for the dialog).
  CWceUiLayer* AddXml(const std::u16string& xml);
  LRESULT Pen(UINT nMsg, int x, int y) { return SendMessageW(m_hWnd, nMsg, 0, MAKELPARAM(x, y)); }
  void Tap(int x, int y) {
    Pen(WM_LBUTTONDOWN, x, y);
    Pen(WM_LBUTTONUP, x, y);
  }
  // Dispatches what is queued (posted slider changes among them).
  void Pump();
  // A paint of the whole window, as the system asks for one (nothing of the program runs).
  void PaintWhole();
  // Gives the dialog the whole window and a background colour, so that every
  // drawing of the tree covers the window.
  void CoverWindow();
  // The window bitmap and the screen hold what a fresh drawing of the tree gives.
  void ExpectFreshPicture(const std::string& step);
  // Screen row y from x0 to x1 (excluded), a letter a pixel: R, G, B, W for pure
  // red, green, blue and white, '.' for black, '?' for any other colour.
  std::string ScreenLetters(int y, int x0, int x1);
  // Puts a page on the host's layer controller under the name, with a style file of
  // the styles (the text inside the style element) and the layers of the XML (the
  // root element stands for the page); the page is not run.
  void AttachPage(CWceUiDlg* pPage, LPCWSTR pName, const std::u16string& styles, const std::u16string& xml);

  CWceUiRealWnd m_wnd;
  CNoteDlg* m_pDlg = nullptr;
  HWND m_hWnd = nullptr;
};

WCEUI_DYNCREATE_END(CNoteDlg)

}  // namespace ctltest
