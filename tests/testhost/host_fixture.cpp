#include "host_fixture.h"
#include "QzFile.h"
#include "WceUiSlider.h"

namespace ctltest {

LRESULT CNoteDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  int nPos = -1;
  if (nMsg == WCEUI_WM_SLIDER_CHANGE) nPos = ((CWceUiSlider*)wParam)->GetPos();
  m_Msgs.push_back({nMsg, wParam, lParam, nPos});
  return 0;
}

static std::u16string Widen(const char* p) {
  std::u16string s;
  // A parameterised suite's name holds '/', which no file name may.
  for (; *p; ++p) s += *p == '/' ? u'_' : (char16_t)*p;
  return s;
}

std::u16string TestDir() {
  const testing::TestInfo* pInfo = testing::UnitTest::GetInstance()->current_test_info();
  return u"\\ctltest\\" + Widen(pInfo->test_suite_name()) + u"_" + Widen(pInfo->name());
}

void WriteUtf16File(const std::u16string& path, const std::u16string& text) {
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == u'\\') CreateDirectoryW(path.substr(0, i).c_str(), NULL);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string bytes("\xFF\xFE", 2);
  for (char16_t c : text) {
    bytes += (char)(c & 0xFF);
    bytes += (char)(c >> 8);
  }
  DWORD n = 0;
  WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, NULL);
  CloseHandle(h);
}

void HostTest::SetUp() {
  QzGetGVar()->GetGlobalData()->SetInstance(GetModuleHandleW(NULL));
  RECT rc = {0, 0, 800, 480};
  ASSERT_TRUE(m_wnd.CreateModeless(WS_VISIBLE, &rc, NULL));
  m_hWnd = m_wnd.m_hWnd;
  m_pDlg = new CNoteDlg;
  m_pDlg->SetLayerCtrl(Ctrl());
  Ctrl()->InitLayerInfo(m_pDlg, u"dlg");
  ASSERT_TRUE(m_pDlg->RunModeless());
  m_pDlg->RegisterMsg(WCEUI_WM_SLIDER_CHANGE);
}

void HostTest::TearDown() {
  if (IsWindow(m_hWnd)) m_wnd.EndModeless();
  MSG msg;
  for (int i = 0; i < 1000 && PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE); ++i)
    if (msg.message == WM_PAINT) DispatchMessageW(&msg);
}

void HostTest::LoadStyles(const std::u16string& styles) {
  std::u16string path = TestDir() + u".style.xml";
  WriteUtf16File(path, u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<wceui><style>" + styles + u"</style></wceui>\n");
  ASSERT_TRUE(m_pDlg->LoadStyleFile(path.c_str()));
}

CWceUiLayer* HostTest::AddXml(const std::u16string& xml) {
  CWceUiLayer* p = Ctrl()->CreateLayerByXmlStr(m_pDlg, xml.c_str());
  EXPECT_NE(p, nullptr);
  return p;
}

void HostTest::AttachPage(CWceUiDlg* pPage, LPCWSTR pName, const std::u16string& styles, const std::u16string& xml) {
  pPage->SetLayerCtrl(Ctrl());
  Ctrl()->InitLayerInfo(pPage, pName);
  std::u16string path = TestDir() + u"_" + pName + u".style.xml";
  WriteUtf16File(path, u"<wceui><style>" + styles + u"</style></wceui>");
  ASSERT_TRUE(pPage->LoadStyleFile(path.c_str()));
  Ctrl()->CreateLayerByXmlStr(pPage, xml.c_str());
}

void HostTest::Pump() {
  MSG msg;
  for (int i = 0; i < 200 && PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace ctltest
