/*
 * Turns the command line into a page class and the screen width into dataset paths, then does the
 * program's work inside InitInstance. The UI library is started with those paths before the main
 * window opens, and DoModal holds control until the page has closed. Returning FALSE afterwards
 * keeps MFC from entering its own message loop.
 */
#include "SetApp.h"
#include <objbase.h>
#include "SetMainWnd.h"
#include "WceUiCommon.h"

namespace {

const struct {
  LPCWSTR pWord;
  LPCWSTR pClassName;
} kPages[] = {
    {u"language", u"CLanguageDlg"},   {u"volume", u"CVolumeDlg"},     {u"backlight", u"CBacklightDlg"},
    {u"datetime", u"CDateTimeDlg"},   {u"navipath", u"CNaviPathDlg"}, {u"sysinfo", u"CSysInfoDlg"},
    {u"usb", u"CUsbSettingDlg"},      {u"fm", u"CFMSettingDlg"},      {u"powerdown", u"CPowerdownDlg"},
    {u"edog", u"CEdogSetupDlg"},
};
const WCHAR kDefaultPage[] = u"CPowerdownDlg";

}  // namespace

BEGIN_MESSAGE_MAP(CSetApp, CWinApp)
END_MESSAGE_MAP()

CSetApp::CSetApp() : CWinApp(NULL) {}

CSetApp::~CSetApp() {}

LPCWSTR CSetApp::GetDlgClassNameFor(LPCWSTR pCmdLine) {
  if (pCmdLine != NULL)
    for (const auto& page : kPages)
      if (wcscmp(pCmdLine, page.pWord) == 0) return page.pClassName;
  // NULL, an empty line and unknown words end here. The comparison is case-sensitive, so "USB"
  // gets this page too.
  return kDefaultPage;
}

LPCWSTR CSetApp::GetDlgClassName() const { return GetDlgClassNameFor(m_lpCmdLine); }

LPCWSTR CSetApp::GetWndDir(int nScreenWidth) {
  return nScreenWidth == 480 ? u"dataset_480X272.pack\\wnd" : u"dataset_800X480.pack\\wnd";
}

LPCWSTR CSetApp::GetResDir(int nScreenWidth) {
  return nScreenWidth == 480 ? u"dataset_480X272.pack\\res" : u"dataset_800X480.pack\\res";
}

LPCWSTR CSetApp::GetDefaultLanguageFile(int nScreenWidth) {
  return nScreenWidth == 480 ? u"dataset_480X272.pack\\language\\english.ini"
                             : u"dataset_800X480.pack\\language\\english.ini";
}

BOOL CSetApp::InitInstance() {
  CWinApp::InitInstance();
  int nWidth = WceUiGetScreenWidth();
  WceUiInit(m_hInstance, GetWndDir(nWidth), GetResDir(nWidth), GetDefaultLanguageFile(nWidth), FALSE);
  CoInitializeEx(NULL, COINIT_MULTITHREADED);
  {
    CSetMainWnd mainWnd;
    // Must be set before DoModal, because the window's OnInitDialog creates the page from this
    // name.
    mainWnd.m_strPageClass = GetDlgClassName();
    RECT rcWnd = {0, 0, WceUiGetScreenWidth(), WceUiGetScreenHeight()};
    mainWnd.DoModal(WS_POPUP | WS_VISIBLE, &rcWnd, NULL);
    CoUninitialize();
  }
  return FALSE;
}
