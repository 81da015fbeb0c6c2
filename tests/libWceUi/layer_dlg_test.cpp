// Dialog layers: creation by class name from a dialog file and its style file,
// and modal runs in a host window on the unit's virtual clock (nested dialogs,
// layer timers, WM_QUIT, the window rectangle).
#include <gtest/gtest.h>
#include <windows.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <wcesim/unit.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "QZCommon.h"
#include "QZGVar.h"
#include "QZGlobalData.h"
#include "WceUiCommon.h"
#include "WceUiDlg.h"
#include "WceUiLayer.h"
#include "WceUiLayerCtrl.h"
#include "WceUiRealWnd.h"
#include "WceUiStyle.h"
#include "WceUiWndAnimate.h"
#include "log_capture.h"

using wceui_test::LogCapture;

// A layer that counts its hooks.
class CCountLayer : public CWceUiLayer {
  WCEUI_DYNCREATE_BEGIN(CCountLayer, CWceUiLayer)
 public:
  int m_nLoad = 0;
  int m_nInit = 0;
  void OnLoad() override { ++m_nLoad; }
  void OnInitLayer() override { ++m_nInit; }
};
WCEUI_DYNCREATE_END(CCountLayer)

// A layer that writes its hooks, in the order they come, into one record.
class CHookOrderLayer : public CWceUiLayer {
  WCEUI_DYNCREATE_BEGIN(CHookOrderLayer, CWceUiLayer)
 public:
  static std::vector<std::pair<char, CWceUiLayer*>> s_calls;
  void OnLoad() override { s_calls.push_back({'L', this}); }
  void OnInitLayer() override { s_calls.push_back({'I', this}); }
};
WCEUI_DYNCREATE_END(CHookOrderLayer)
std::vector<std::pair<char, CWceUiLayer*>> CHookOrderLayer::s_calls;

// Dialogs whose hooks the running test sets.
class CTestPageDlg : public CWceUiDlg {
  WCEUI_DYNCREATE_BEGIN(CTestPageDlg, CWceUiDlg)
 public:
  static std::function<void(CWceUiDlg*)> s_onInit;
  static std::function<void(CWceUiDlg*, UINT)> s_onTimer;
  static std::vector<std::string>* s_pTaps;
  void OnInitDialog() override {
    if (s_onInit) s_onInit(this);
  }
  void OnTimer(UINT nIDEvent) override {
    if (s_onTimer) s_onTimer(this, nIDEvent);
  }
  void OnLButtonDown(UINT, POINT) override {
    if (s_pTaps) s_pTaps->push_back("page tap");
  }
};
WCEUI_DYNCREATE_END(CTestPageDlg)
std::function<void(CWceUiDlg*)> CTestPageDlg::s_onInit;
std::function<void(CWceUiDlg*, UINT)> CTestPageDlg::s_onTimer;
std::vector<std::string>* CTestPageDlg::s_pTaps;

class CTestSubDlg : public CWceUiDlg {
  WCEUI_DYNCREATE_BEGIN(CTestSubDlg, CWceUiDlg)
 public:
  static std::function<void(CWceUiDlg*)> s_onInit;
  static std::function<void(CWceUiDlg*, UINT)> s_onTimer;
  static std::vector<std::string> s_events;  // taps and transition frames, in order
  void OnInitDialog() override {
    if (s_onInit) s_onInit(this);
  }
  void OnTimer(UINT nIDEvent) override {
    if (s_onTimer) s_onTimer(this, nIDEvent);
  }
  void OnLButtonDownBlank(UINT, POINT) override { s_events.push_back("sub tap"); }
};
WCEUI_DYNCREATE_END(CTestSubDlg)
std::function<void(CWceUiDlg*)> CTestSubDlg::s_onInit;
std::function<void(CWceUiDlg*, UINT)> CTestSubDlg::s_onTimer;
std::vector<std::string> CTestSubDlg::s_events;

// A transition that notes its frames ("in 0" ...) and taps the host window in its
// first frame; its last frame shows the picture it goes to.
class CTestTapAni : public CWceUiWndAnimate {
  WCEUI_DYNCREATE_BEGIN(CTestTapAni, CWceUiWndAnimate)
 public:
  static HWND s_hTapped;
  BOOL Play(CWceUiGenericBitmap* pMixed, CWceUiGenericBitmap*, CWceUiGenericBitmap* pTo, int nFrame,
            LPDWORD lpTime) override {
    std::string s;
    for (LPCWSTR p = GetName(); *p; ++p) s += (char)*p;
    CTestSubDlg::s_events.push_back(s + " " + std::to_string(nFrame));
    if (nFrame == 0) ::PostMessageW(s_hTapped, WM_LBUTTONDOWN, 0, MAKELPARAM(300, 200));
    if (nFrame + 1 == GetFrameCount()) pMixed->BitBlt(0, 0, pTo->GetWidth(), pTo->GetHeight(), pTo, 0, 0, SRCCOPY);
    *lpTime = 20;
    return TRUE;
  }
};
WCEUI_DYNCREATE_END(CTestTapAni)
HWND CTestTapAni::s_hTapped;

// A host window whose dialog initialisation the test gives.
class CTestHost : public CWceUiRealWnd {
 public:
  std::function<void(CTestHost&)> onInit;
  void OnInitDialog() override {
    if (onInit) onInit(*this);
  }
};

namespace {

const RECT kHostRect = {0, 0, 800, 480};

void WriteText(const std::u16string& path, const std::u16string& text) {
  std::u16string dir = path.substr(0, path.rfind(u'\\') + 1);
  ASSERT_TRUE(QzMakeDir(dir.c_str()));
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string bytes("\xFF\xFE", 2);
  bytes += wceui_test::Bytes(text);
  DWORD n = 0;
  WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, NULL);
  CloseHandle(h);
}

const char16_t kStyles[] =
    u"<root><style>\n"
    u"<page><position rect=\"0 0 400 240\"/><background color=\"0x0000ff\"/></page>\n"
    u"<box><position way=\"relative\" rect=\"10,20,100,50\"/><background color=\"0xff0000\"/></box>\n"
    u"<inner><position way=\"relative\" rect=\"5 5 10 10\"/></inner>\n"
    u"</style></root>\n";

class DlgTest : public testing::Test {
 protected:
  void SetUp() override {
    QzGetGVar()->GetGlobalData()->SetInstance(GetModuleHandleW(NULL));
    m_dir = wceui_test::TestFolder("layertest") + u"\\";
    QzGetGVar()->GetGlobalData()->SetWndDir(m_dir.c_str());
    WriteText(m_dir + u"CTestPageDlg.style.xml", kStyles);
    WriteText(m_dir + u"CTestPageDlg.dlg.xml",
              u"<dialog><!-- a page --><Body name=\"Page\" windowrect=\"0,0,400,240\" style=\"page\">"
              u"<l type=\"CWceUiLayer\" name=\"box\" style=\"box\"><l type=\"CCountLayer\" name=\"inner\" "
              u"style=\"inner\"/></l><l type=\"CCountLayer\" name=\"second\"/></Body></dialog>");
    WriteText(m_dir + u"sub\\CTestSubDlg.style.xml", kStyles);
    WriteText(m_dir + u"sub\\CTestSubDlg.dlg.xml",
              u"<d><body name=\"sub\" windowrect=\"1 2 3\"><l type=\"CWceUiLayer\" name=\"x\"/></body></d>");
    CTestPageDlg::s_onInit = nullptr;
    CTestPageDlg::s_onTimer = nullptr;
    CTestSubDlg::s_onInit = nullptr;
    CTestSubDlg::s_onTimer = nullptr;
    CTestSubDlg::s_events.clear();
    CTestPageDlg::s_pTaps = &CTestSubDlg::s_events;
  }
  void TearDown() override {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE); ++i)
      if (msg.message == WM_PAINT) DispatchMessageW(&msg);
  }
  static RECT HostRect(CTestHost& h) {
    RECT rc = {0, 0, 0, 0};
    ::GetWindowRect(h.m_hWnd, &rc);
    return rc;
  }

  std::u16string m_dir;
};

TEST_F(DlgTest, ADialogIsBuiltFromItsFilesByClassName) {
  CWceUiLayerCtrl ctrl;
  CWceUiDlg* pDlg = ctrl.CreateDlg(u"CTestPageDlg");
  ASSERT_NE(pDlg, nullptr);
  EXPECT_TRUE(pDlg->IsKindOf(u"CTestPageDlg"));
  EXPECT_EQ(std::u16string(pDlg->GetName()), u"Page");
  EXPECT_EQ(pDlg->GetParent(), nullptr);  // not attached until it runs
  EXPECT_EQ(pDlg->GetDlgRunWay(), DLG_RUN_NONE);
  RECT rc;
  pDlg->GetWndRect(&rc);
  EXPECT_EQ(rc.right, 400);
  EXPECT_EQ(rc.bottom, 240);

  CWceUiLayer* pBox = pDlg->GetChildByName(u"BOX");
  ASSERT_NE(pBox, nullptr);
  pBox->GetWindowRect(&rc);
  EXPECT_EQ(rc.left, 10);
  EXPECT_EQ(rc.top, 20);
  EXPECT_EQ(rc.right, 110);
  EXPECT_TRUE(pBox->GetStyle()->GetBgColorCtrl()->IsHasBgColor());
  CCountLayer* pInner = static_cast<CCountLayer*>(pDlg->GetLayerByName(u"inner"));
  ASSERT_NE(pInner, nullptr);
  pInner->GetWindowRect(&rc);
  EXPECT_EQ(rc.left, 15);
  EXPECT_EQ(rc.top, 25);
  EXPECT_EQ(pInner->m_nLoad, 2);  // once when created, once when the dialog is complete
  EXPECT_EQ(pDlg->GetLastChild()->GetName(), std::u16string(u"second"));
  ctrl.DeleteLayer(pDlg);

  // A folder part names the folder below the window folder; the class is the last part,
  // after either separator.
  for (LPCWSTR pPath : {u"sub\\CTestSubDlg", u"sub/CTestSubDlg"}) {
    CWceUiDlg* pSub = ctrl.CreateDlg(pPath);
    ASSERT_NE(pSub, nullptr) << wcesim::ToUtf8(pPath);
    EXPECT_TRUE(pSub->IsKindOf(u"CTestSubDlg"));
    pSub->GetWndRect(&rc);
    EXPECT_TRUE(IsRectEmpty(&rc));  // three numbers are no rectangle
    ctrl.DeleteLayer(pSub);
    EXPECT_EQ(ctrl.GetLayerById(3), nullptr);
  }
}

TEST_F(DlgTest, BadDialogsAreRefusedWithTheirReason) {
  LogCapture log;
  CWceUiLayerCtrl ctrl;
  EXPECT_EQ(ctrl.CreateDlg(u"CWceUiLayer"), nullptr);
  EXPECT_TRUE(log.Contains(u"In CWceUiLayerCtrl::CreateDlg, CWceUiLayer is not a kind of CWceUiDlg"));
  EXPECT_EQ(ctrl.CreateDlg(u"CNoSuchDlg"), nullptr);
  EXPECT_TRUE(log.Contains(u"in CWceUiLayerCtrl::CreateDlg, can not create class CNoSuchDlg"));

  WriteText(m_dir + u"CTestPageDlg.dlg.xml", u"<dialog><head/></dialog>");
  EXPECT_EQ(ctrl.CreateDlg(u"CTestPageDlg"), nullptr);
  EXPECT_TRUE(log.Contains(u"can not find body elements"));
  WriteText(m_dir + u"CTestPageDlg.dlg.xml", u"<d><body><l type=\"CWceUiLayer\"/><l name=\"notype\"/></body></d>");
  EXPECT_EQ(ctrl.CreateDlg(u"CTestPageDlg"), nullptr);
  EXPECT_TRUE(log.Contains(u"can not create all childs"));
  EXPECT_TRUE(log.Contains(u"In CWceUiLayerCtrl::CreateDlg, Create CTestPageDlg failed"));
  // Nothing of the half-built dialog stays: only the root has an id.
  EXPECT_EQ(ctrl.GetLayerById(2), nullptr);
  EXPECT_EQ(ctrl.GetLayerById(3), nullptr);
}

// Every page is built from its files and the files they include as they are when it
// is built: one rewritten in place with the same size and the same time, deleted,
// moved away or replaced by another.
TEST_F(DlgTest, EachPageShowsItsFilesAndIncludedFilesAsTheyAreThen) {
  LogCapture log;
  WriteText(m_dir + u"CTestPageDlg.style.xml",
            u"<root><style>\n<page><position rect=\"0 0 400 240\"/></page>\n#include_xml \"common.style.inc\"\n"
            u"</style></root>\n");
  WriteText(m_dir + u"CTestPageDlg.dlg.xml",
            u"<dialog><body name=\"Page\" style=\"page\">\n#include_xml \"common.dlg.inc\"\n</body></dialog>");
  WriteText(m_dir + u"common.style.inc", u"<box><position way=\"relative\" rect=\"10,20,100,50\"/></box>");
  WriteText(m_dir + u"common.dlg.inc", u"<l type=\"CWceUiLayer\" name=\"box\" style=\"box\"/>");
  WriteText(m_dir + u"other.inc", u"<box><position way=\"relative\" rect=\"70,20,100,50\"/></box>");
  // The page's name, its first layer's name and left edge; "-" for no page.
  CWceUiLayerCtrl ctrl;
  auto page = [&]() -> std::u16string {
    CWceUiDlg* pDlg = ctrl.CreateDlg(u"CTestPageDlg");
    if (pDlg == NULL) return u"-";
    std::u16string s = pDlg->GetName();
    if (CWceUiLayer* pFirst = pDlg->GetFirstChild()) {
      RECT rc;
      pFirst->GetWindowRect(&rc);
      s += u" " + std::u16string(pFirst->GetName()) + u" " + wceui_test::Widen(std::to_string(rc.left).c_str());
    }
    ctrl.DeleteLayer(pDlg);
    return s;
  };
  // Writes the same number of bytes over a file's text, and gives it back its time.
  auto overwrite = [&](const std::u16string& name, const std::u16string& from, const std::u16string& to) {
    std::string bytes;
    ASSERT_TRUE(wceui_test::ReadBytes(m_dir + name, bytes));
    const size_t at = bytes.find(wceui_test::Bytes(from));
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, from.size() * 2, wceui_test::Bytes(to));
    std::string host;
    ASSERT_TRUE(wcesim::HostPathFromCe(m_dir + name, host));
    struct stat before;
    ASSERT_EQ(stat(host.c_str(), &before), 0);
    HANDLE h = CreateFileW((m_dir + name).c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, NULL));
    CloseHandle(h);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
    struct stat after;
    ASSERT_EQ(stat(host.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  };
  // How often the log says that the included style file could not be read.
  const std::u16string failLine =
      u"CWceUiXmlDoc::ReadIncludeFile, WceUiReadFile " + m_dir + u"common.style.inc fail";
  auto failures = [&] {
    const std::u16string text = log.Text();
    int n = 0;
    for (size_t at = text.find(failLine); at != std::u16string::npos; at = text.find(failLine, at + 1)) ++n;
    return n;
  };

  EXPECT_EQ(page(), u"Page box 10");
  EXPECT_EQ(page(), u"Page box 10");
  overwrite(u"common.style.inc", u"10,20", u"30,20");
  EXPECT_EQ(page(), u"Page box 30");
  overwrite(u"common.dlg.inc", u"name=\"box\"", u"name=\"bop\"");
  EXPECT_EQ(page(), u"Page bop 30");
  overwrite(u"CTestPageDlg.dlg.xml", u"name=\"Page\"", u"name=\"Pale\"");
  EXPECT_EQ(page(), u"Pale bop 30");
  overwrite(u"CTestPageDlg.style.xml", u"#include_xml \"common.style.inc\"", u"<!-- no include here --------->");
  EXPECT_EQ(page(), u"Pale bop 0");
  overwrite(u"CTestPageDlg.style.xml", u"<!-- no include here --------->", u"#include_xml \"common.style.inc\"");
  EXPECT_EQ(page(), u"Pale bop 30");

  ASSERT_TRUE(MoveFileW((m_dir + u"common.style.inc").c_str(), (m_dir + u"moved.inc").c_str()));
  EXPECT_EQ(page(), u"-");
  EXPECT_EQ(page(), u"-");
  EXPECT_EQ(failures(), 2);
  ASSERT_TRUE(MoveFileW((m_dir + u"moved.inc").c_str(), (m_dir + u"common.style.inc").c_str()));
  EXPECT_EQ(page(), u"Pale bop 30");
  ASSERT_TRUE(DeleteFileW((m_dir + u"common.style.inc").c_str()));
  EXPECT_EQ(page(), u"-");
  EXPECT_EQ(failures(), 3);
  ASSERT_TRUE(MoveFileW((m_dir + u"other.inc").c_str(), (m_dir + u"common.style.inc").c_str()));
  EXPECT_EQ(page(), u"Pale bop 70");
}

// A page is built from the files now at its folder's path, also when a folder above
// it has been swapped for another.
TEST_F(DlgTest, APageShowsTheFilesNowAtItsFoldersPath) {
  // A skin folder whose page has a box at that left edge.
  auto skin = [&](const std::u16string& folder, const std::u16string& left) {
    const std::u16string wnd = m_dir + folder + u"\\wnd\\";
    WriteText(wnd + u"CTestPageDlg.style.xml",
              u"<root><style>\n<page><position rect=\"0 0 400 240\"/></page>\n#include_xml \"common.style.inc\"\n"
              u"</style></root>\n");
    WriteText(wnd + u"CTestPageDlg.dlg.xml",
              u"<dialog><body name=\"Page\" style=\"page\"><l type=\"CWceUiLayer\" name=\"box\" style=\"box\"/>"
              u"</body></dialog>");
    WriteText(wnd + u"common.style.inc",
              u"<box><position way=\"relative\" rect=\"" + left + u",20,100,50\"/></box>");
  };
  std::string host;
  ASSERT_TRUE(wcesim::HostPathFromCe(m_dir, host));
  auto clear = [&] {
    for (const char* folder : {"/skin", "/other", "/old"}) std::filesystem::remove_all(host + folder);
  };
  clear();
  skin(u"skin", u"10");
  skin(u"other", u"20");
  QzGetGVar()->GetGlobalData()->SetWndDir((m_dir + u"skin\\wnd\\").c_str());
  CWceUiLayerCtrl ctrl;
  auto left = [&]() -> LONG {
    CWceUiDlg* pDlg = ctrl.CreateDlg(u"CTestPageDlg");
    if (pDlg == NULL || pDlg->GetFirstChild() == NULL) return -1;
    RECT rc;
    pDlg->GetFirstChild()->GetWindowRect(&rc);
    ctrl.DeleteLayer(pDlg);
    return rc.left;
  };
  EXPECT_EQ(left(), 10);
  EXPECT_EQ(left(), 10);
  ASSERT_TRUE(MoveFileW((m_dir + u"skin").c_str(), (m_dir + u"old").c_str()));
  ASSERT_TRUE(MoveFileW((m_dir + u"other").c_str(), (m_dir + u"skin").c_str()));
  EXPECT_EQ(left(), 20);
  QzGetGVar()->GetGlobalData()->SetWndDir(m_dir.c_str());
  clear();
}

// A page whose folder is spelt through a folder that is not there and ".." is built
// from its files as they are then.
TEST_F(DlgTest, APageThroughAMissingFolderAndDotDotShowsItsFilesAsTheyAreThen) {
  WriteText(m_dir + u"dots\\CTestPageDlg.style.xml", kStyles);
  auto write = [&](const std::u16string& name) {
    WriteText(m_dir + u"dots\\CTestPageDlg.dlg.xml",
              u"<dialog><body name=\"" + name + u"\" windowrect=\"0,0,400,240\" style=\"page\"/></dialog>");
  };
  write(u"First");
  QzGetGVar()->GetGlobalData()->SetWndDir((m_dir + u"gone\\..\\dots\\").c_str());
  CWceUiLayerCtrl ctrl;
  auto name = [&]() -> std::u16string {
    CWceUiDlg* pDlg = ctrl.CreateDlg(u"CTestPageDlg");
    if (pDlg == NULL) return u"-";
    std::u16string s = pDlg->GetName();
    ctrl.DeleteLayer(pDlg);
    return s;
  };
  EXPECT_EQ(name(), u"First");
  EXPECT_EQ(name(), u"First");
  write(u"Other");
  EXPECT_EQ(name(), u"Other");
  QzGetGVar()->GetGlobalData()->SetWndDir(m_dir.c_str());
}

TEST_F(DlgTest, NestedModalDialogsRunOnLayerTimersAndOnlyTheFirstMovesTheWindow) {
  int nPageResult = 0, nSubResult = 0, nPageRunWay = 0;
  BOOL bPageEnabledDuringSub = TRUE, bPageEnabledAfter = FALSE;
  std::u16string strInputHeadDuringSub;
  RECT rcAfterSub = {0, 0, 0, 0};
  CTestHost host;

  CTestPageDlg::s_onInit = [](CWceUiDlg* p) { EXPECT_NE(p->SetTimer(1, 100), 0u); };
  CTestPageDlg::s_onTimer = [&](CWceUiDlg* pPage, UINT nID) {
    EXPECT_EQ(nID, 1u);
    pPage->KillTimer(1);
    CTestSubDlg::s_onInit = [](CWceUiDlg* pSub) { pSub->SetTimer(2, 50); };
    CTestSubDlg::s_onTimer = [&](CWceUiDlg* pSub, UINT nSubID) {
      EXPECT_EQ(nSubID, 2u);
      pSub->KillTimer(2);
      bPageEnabledDuringSub = pPage->IsLayerEnabled();
      if (CWceUiLayer* pHead = host.GetLayerCtrl()->GetInputHead()) strInputHeadDuringSub = pHead->GetName();
      pSub->EndDialog(7);
    };
    CWceUiDlg* pSub = host.GetLayerCtrl()->CreateDlg(u"sub\\CTestSubDlg");
    ASSERT_NE(pSub, nullptr);
    nSubResult = pSub->DoModal();
    EXPECT_EQ(pSub->GetDlgRunWay(), DLG_RUN_NONE);
    rcAfterSub = HostRect(host);
    host.GetLayerCtrl()->DeleteLayer(pSub);
    bPageEnabledAfter = pPage->IsLayerEnabled();
    pPage->EndDialog(5);
  };
  host.onInit = [&](CTestHost& h) {
    CWceUiDlg* pPage = h.GetLayerCtrl()->CreateDlg(u"CTestPageDlg");
    ASSERT_NE(pPage, nullptr);
    nPageResult = pPage->DoModal();
    nPageRunWay = pPage->GetDlgRunWay();
    EXPECT_EQ(h.GetLayerCtrl()->RootLayer()->GetChildCount(), 0);
    h.GetLayerCtrl()->DeleteLayer(pPage);
    h.EndDialog(0);
  };
  EXPECT_EQ(host.DoModal(WS_VISIBLE, &kHostRect, NULL), 0);
  EXPECT_EQ(nSubResult, 7);
  EXPECT_EQ(nPageResult, 5);
  EXPECT_EQ(nPageRunWay, DLG_RUN_NONE);
  EXPECT_FALSE(bPageEnabledDuringSub);
  EXPECT_TRUE(bPageEnabledAfter);
  EXPECT_EQ(strInputHeadDuringSub, u"x");  // the sub-dialog's layer
  EXPECT_EQ(rcAfterSub.right - rcAfterSub.left, 400);  // the page's rectangle, not the sub-dialog's
  EXPECT_EQ(rcAfterSub.bottom - rcAfterSub.top, 240);
}

TEST_F(DlgTest, QuitEndsEveryDialogLoopAndEveryRunWayIsNone) {
  int nPageResult = 0, nSubResult = 0, nSubRunWay = 0, nPageRunWay = 0;
  CTestHost host;
  CTestPageDlg::s_onInit = [](CWceUiDlg* p) { p->SetTimer(1, 100); };
  CTestPageDlg::s_onTimer = [&](CWceUiDlg* pPage, UINT) {
    pPage->KillTimer(1);
    CTestSubDlg::s_onInit = [](CWceUiDlg*) { PostQuitMessage(3); };
    CWceUiDlg* pSub = host.GetLayerCtrl()->CreateDlg(u"sub\\CTestSubDlg");
    ASSERT_NE(pSub, nullptr);
    nSubResult = pSub->DoModal();
    nSubRunWay = pSub->GetDlgRunWay();
    host.GetLayerCtrl()->DeleteLayer(pSub);
  };
  host.onInit = [&](CTestHost& h) {
    CWceUiDlg* pPage = h.GetLayerCtrl()->CreateDlg(u"CTestPageDlg");
    ASSERT_NE(pPage, nullptr);
    nPageResult = pPage->DoModal();  // ends with the quit taken by the inner loop
    nPageRunWay = pPage->GetDlgRunWay();
    h.GetLayerCtrl()->DeleteLayer(pPage);
    h.EndDialog(1);
  };
  EXPECT_EQ(host.DoModal(WS_VISIBLE, &kHostRect, NULL), 1);
  EXPECT_EQ(nSubResult, -1);
  EXPECT_EQ(nPageResult, -1);
  EXPECT_EQ(nSubRunWay, DLG_RUN_NONE);
  EXPECT_EQ(nPageRunWay, DLG_RUN_NONE);
  MSG msg;
  EXPECT_EQ(PeekMessageW(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE), TRUE);  // still there for the caller
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(DlgTest, TheHostWindowsEndEndsTheDialogRuns) {
  int nPageResult = 0, nPageRunWay = 0;
  CTestHost host;
  CTestPageDlg::s_onInit = [](CWceUiDlg* p) { p->SetTimer(1, 100); };
  CTestPageDlg::s_onTimer = [&](CWceUiDlg*, UINT) { host.DestroyWindow(); };
  host.onInit = [&](CTestHost& h) {
    CWceUiDlg* pPage = h.GetLayerCtrl()->CreateDlg(u"CTestPageDlg");
    ASSERT_NE(pPage, nullptr);
    nPageResult = pPage->DoModal();  // nothing could end it once the window is gone
    nPageRunWay = pPage->GetDlgRunWay();
    h.GetLayerCtrl()->DeleteLayer(pPage);
  };
  LogCapture log;
  EXPECT_EQ(host.DoModal(WS_VISIBLE, &kHostRect, NULL), -1);  // nor the window's own run
  EXPECT_EQ(nPageResult, -1);
  EXPECT_EQ(nPageRunWay, DLG_RUN_NONE);
  EXPECT_EQ(host.GetDlgRunWay(), DLG_RUN_NONE);
  EXPECT_TRUE(log.Contains(u"the WceUiDlgLayer was not closed normally 2"));
}

// A sub-dialog whose style file has "in" and "out" transitions plays them when it
// opens and when it ends, also when it ends in its own initialisation; the taps
// made during either transition are dropped, the taps after it are taken.
TEST_F(DlgTest, InAndOutTransitionsPlayAndDropTheTapsMadeMeanwhile) {
  WriteText(m_dir + u"sub\\CTestSubDlg.style.xml",
            u"<root><style/><animate><in type=\"CTestTapAni\" frame-count=\"3\"/>"
            u"<OUT type=\"CTestTapAni\" frame-count=\"2\"/></animate></root>");
  std::vector<int> results;
  CTestHost host;
  auto runSub = [&]() {
    CWceUiDlg* pSub = host.GetLayerCtrl()->CreateDlg(u"sub\\CTestSubDlg");
    ASSERT_NE(pSub, nullptr);
    results.push_back(pSub->DoModal());
    host.GetLayerCtrl()->DeleteLayer(pSub);
  };
  CTestPageDlg::s_onInit = [](CWceUiDlg* p) { p->SetTimer(1, 100); };
  CTestPageDlg::s_onTimer = [&](CWceUiDlg* pPage, UINT nID) {
    pPage->KillTimer(nID);
    if (nID == 2) {
      pPage->EndDialog(0);
      return;
    }
    CTestSubDlg::s_onInit = [](CWceUiDlg* pSub) { pSub->SetTimer(1, 100); };
    CTestSubDlg::s_onTimer = [&](CWceUiDlg* pSub, UINT nSubID) {
      pSub->KillTimer(nSubID);
      if (nSubID == 1) {
        ::PostMessageW(host.m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(300, 200));
        pSub->SetTimer(2, 100);
      } else {
        pSub->EndDialog(7);
      }
    };
    runSub();
    CTestSubDlg::s_events.push_back("ended");
    CTestSubDlg::s_onInit = [](CWceUiDlg* pSub) { pSub->EndDialog(5); };
    runSub();
    pPage->SetTimer(2, 100);  // the page's loop runs on: a tap left over would reach it
  };
  host.onInit = [&](CTestHost& h) {
    CTestTapAni::s_hTapped = h.m_hWnd;
    CWceUiDlg* pPage = h.GetLayerCtrl()->CreateDlg(u"CTestPageDlg");
    ASSERT_NE(pPage, nullptr);
    pPage->DoModal();
    h.GetLayerCtrl()->DeleteLayer(pPage);
    h.EndDialog(0);
  };
  EXPECT_EQ(host.DoModal(WS_VISIBLE, &kHostRect, NULL), 0);
  EXPECT_EQ(results, (std::vector<int>{7, 5}));
  EXPECT_EQ(CTestSubDlg::s_events, (std::vector<std::string>{"in 0", "in 1", "in 2", "sub tap", "out 0", "out 1", "ended",
                                                              "in 0", "in 1", "in 2", "out 0", "out 1"}));
}

// A page run modeless takes the window to its rectangle, as the first modal one does.
TEST_F(DlgTest, AModelessPageMovesTheWindowToItsRectangle) {
  CTestHost host;
  ASSERT_TRUE(host.CreateModeless(WS_VISIBLE, &kHostRect, NULL));
  CWceUiDlg* pPage = host.GetLayerCtrl()->CreateDlg(u"CTestPageDlg");
  ASSERT_NE(pPage, nullptr);
  ASSERT_TRUE(pPage->RunModeless());
  const RECT rc = HostRect(host);
  EXPECT_EQ(rc.right - rc.left, 400);
  EXPECT_EQ(rc.bottom - rc.top, 240);
  EXPECT_TRUE(pPage->EndModeless());
  host.GetLayerCtrl()->DeleteLayer(pPage);
  host.DestroyWindow();
}

TEST_F(DlgTest, AFirstDialogWithoutAValidWindowRectLeavesTheWindowAlone) {
  int nResult = 0;
  RECT rcDuring = {0, 0, 0, 0};
  CTestHost host;
  CTestSubDlg::s_onInit = [&](CWceUiDlg* p) {
    rcDuring = HostRect(host);
    p->EndDialog(2);  // before the loop: it never runs
  };
  host.onInit = [&](CTestHost& h) {
    CWceUiDlg* pSub = h.GetLayerCtrl()->CreateDlg(u"sub\\CTestSubDlg");
    ASSERT_NE(pSub, nullptr);
    nResult = pSub->DoModal();
    h.GetLayerCtrl()->DeleteLayer(pSub);
    h.EndDialog(0);
  };
  EXPECT_EQ(host.DoModal(WS_VISIBLE, &kHostRect, NULL), 0);
  EXPECT_EQ(nResult, 2);
  EXPECT_EQ(rcDuring.right, 800);
  EXPECT_EQ(rcDuring.bottom, 480);
}

}  // namespace

// The load and init hooks reach every layer of the dialog once, depth first (a
// layer, then its children's subtrees in order), however wide the dialog is.
TEST(DlgHooks, EveryLayerGetsEachHookOnceParentsBeforeChildren) {
  struct Case {
    const char* name;
    int nBoxes;  // children of the dialog
    int nDepth;  // each box holds a chain of this many layers
  } cases[] = {{"wide: 70 boxes of one child each", 70, 1},
               {"deep: one chain of 60 layers", 1, 60},
               {"three boxes of four levels", 3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWceUiLayerCtrl ctrl;
    CWceUiDlg* pDlg = new CWceUiDlg;
    pDlg->SetLayerCtrl(&ctrl);
    ctrl.InitLayerInfo(pDlg, u"dlg");
    ASSERT_TRUE(ctrl.RootLayer()->AppendChild(pDlg));
    std::vector<CWceUiLayer*> preorder;
    for (int b = 0; b < c.nBoxes; ++b) {
      CWceUiLayer* p = ctrl.CreateLayer(pDlg, u"CHookOrderLayer", NULL);
      preorder.push_back(p);
      for (int d = 0; d < c.nDepth; ++d) preorder.push_back(p = ctrl.CreateLayer(p, u"CHookOrderLayer", NULL));
    }
    std::vector<std::pair<char, CWceUiLayer*>> expected;
    for (char hook : {'L', 'I'})
      for (CWceUiLayer* p : preorder) expected.push_back({hook, p});

    LogCapture log;
    CHookOrderLayer::s_calls.clear();
    pDlg->SendOnLoad();
    pDlg->SendOnInitLayer();
    EXPECT_TRUE(CHookOrderLayer::s_calls == expected) << CHookOrderLayer::s_calls.size() << " calls";
    EXPECT_FALSE(log.Contains(u"deeper than"));
    ctrl.DeleteLayer(pDlg);
  }
}

// Only the depth is limited: below it the walk skips the rest of the chain with
// a line naming the public call, and every layer above still gets its hook once.
TEST(DlgHooks, AChainDeeperThanTheLimitIsCutAndLogged) {
  CWceUiLayerCtrl ctrl;
  CWceUiDlg* pDlg = new CWceUiDlg;
  pDlg->SetLayerCtrl(&ctrl);
  ctrl.InitLayerInfo(pDlg, u"dlg");
  ASSERT_TRUE(ctrl.RootLayer()->AppendChild(pDlg));
  std::vector<std::pair<char, CWceUiLayer*>> chain;
  CWceUiLayer* p = pDlg;
  for (int d = 0; d < 80; ++d) chain.push_back({'L', p = ctrl.CreateLayer(p, u"CHookOrderLayer", NULL)});

  LogCapture log;
  CHookOrderLayer::s_calls.clear();
  pDlg->SendOnLoad();
  const auto& calls = CHookOrderLayer::s_calls;
  EXPECT_GE(calls.size(), 64u);
  EXPECT_LT(calls.size(), chain.size());
  EXPECT_TRUE(std::equal(calls.begin(), calls.end(), chain.begin()));
  EXPECT_TRUE(log.Contains(u"error: CWceUiDlg::SendOnLoad, the tree is deeper than 64 levels\r\n"));
  ctrl.DeleteLayer(pDlg);
}
