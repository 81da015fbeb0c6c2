// Check lines name the public function the caller used and the condition as
// the library states it, whatever helper does the work inside.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "WceUi565Bitmap.h"
#include "WceUiDlg.h"
#include "WceUiLayerCtrl.h"
#include "WceUiRealWnd.h"
#include "log_capture.h"

using wceui_test::LogCapture;

namespace {

// A case makes a call that must fail, on a NULL argument or in the wrong state, and then looks for
// its check line in the captured log. The bitmap rows expect the class name CWceUiGenericBitmap
// although the calls go through a CWceUi565Bitmap, so the text follows the library's wording and
// not the variable's type.
TEST(CheckLines, NameThePublicFunctionAndItsCondition) {
  CWceUi565Bitmap bmp;
  ASSERT_TRUE(bmp.CreateDIB(4, 4));
  CWceUiLayerCtrl ctrl;
  CWceUiDlg dlg;
  dlg.SetLayerCtrl(&ctrl);
  CWceUiRealWnd wnd;  // never created
  struct Case {
    // Holds its own EXPECT on the return value, so a row tests the failing result as well as the
    // line.
    std::function<void()> call;
    const char16_t* line;
  } cases[] = {
      {[&] { EXPECT_FALSE(bmp.BltToDc(NULL, 0, 0, 4, 4, 0, 0, SRCCOPY)); },
       u"CWceUiGenericBitmap::BltToDc,check(NULL != dcDst)fail"},
      {[&] { EXPECT_FALSE(bmp.StretchToDc(NULL, 0, 0, 4, 4, 0, 0, 2, 2, SRCCOPY)); },
       u"CWceUiGenericBitmap::StretchToDc,check(NULL != dcDst)fail"},
      {[&] { EXPECT_FALSE(bmp.TransToDc(NULL, 0, 0, 4, 4, 0, 0, 4, 4, RGB(1, 2, 3))); },
       u"CWceUiGenericBitmap::TransToDc,check(NULL != dcDst)fail"},
      {[&] { EXPECT_FALSE(dlg.EndDialog(3)); },
       u"CWceUiDlg::EndDialog,check(DLG_RUN_IN_MODAL == GetData()->m_DlgRunWay)fail"},
      {[&] { EXPECT_FALSE(dlg.EndModeless()); },
       u"CWceUiDlg::EndModeless,check(DLG_RUN_IN_MODELESS == GetData()->m_DlgRunWay)fail"},
      {[&] { EXPECT_EQ(nullptr, wnd.SetCapture(NULL)); },
       u"CWceUiRealWnd::SetCapture,check(NULL != pCaptureLayer)fail"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    c.call();
    const std::u16string line = c.line;
    // The search runs through the line end, so extra text after "fail" would not match.
    EXPECT_TRUE(log.Contains(u"error: " + line + u"\r\n")) << std::string(line.begin(), line.end());
  }
}

}  // namespace
