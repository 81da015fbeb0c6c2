// The page choice by command line, the dataset folders by screen width, and the
// language file by the registry's "Language" value.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "log_capture.h"
#include "SetApp.h"
#include "SetBaseDlg.h"
#include "unit_state.h"

namespace {

// Turns 16-bit text into narrow text that gtest can print. A null pointer becomes "(null)", so a
// lookup that returns null differs from one that returns an empty string. Characters from 128 up
// all become '?', so two texts that differ only there would compare equal.
std::string Str(LPCWSTR p) {
  if (p == nullptr) return "(null)";
  std::string s;
  for (; *p; ++p) s += *p < 128 ? (char)*p : '?';
  return s;
}

TEST(PageChoice, CommandLineWordsSelectPages) {
  struct {
    LPCWSTR pCmdLine;
    LPCWSTR pPage;
  } cases[] = {
      {u"language", u"CLanguageDlg"},   {u"volume", u"CVolumeDlg"},       {u"backlight", u"CBacklightDlg"},
      {u"datetime", u"CDateTimeDlg"},   {u"navipath", u"CNaviPathDlg"},   {u"sysinfo", u"CSysInfoDlg"},
      {u"usb", u"CUsbSettingDlg"},      {u"fm", u"CFMSettingDlg"},        {u"powerdown", u"CPowerdownDlg"},
      {u"edog", u"CEdogSetupDlg"},
      // Only the exact whole word counts.
      {u"Volume", u"CPowerdownDlg"},    {u" volume", u"CPowerdownDlg"},   {u"volume ", u"CPowerdownDlg"},
      {u"volume fm", u"CPowerdownDlg"}, {u"", u"CPowerdownDlg"},          {nullptr, u"CPowerdownDlg"},
      {u"USB", u"CPowerdownDlg"},
  };
  for (auto c : cases) EXPECT_EQ(Str(CSetApp::GetDlgClassNameFor(c.pCmdLine)), Str(c.pPage)) << Str(c.pCmdLine);

  // The same choice through an object: with m_lpCmdLine set to "fm", the member call must name the
  // page the static lookup gives for that word.
  CSetApp app;
  WCHAR szCmd[] = u"fm";
  app.m_lpCmdLine = szCmd;
  EXPECT_EQ(Str(app.GetDlgClassName()), "CFMSettingDlg");
}

TEST(PageChoice, OnlyAScreen480WideUsesTheSmallDataset) {
  for (int w : {480}) {
    EXPECT_EQ(Str(CSetApp::GetWndDir(w)), "dataset_480X272.pack\\wnd");
    EXPECT_EQ(Str(CSetApp::GetResDir(w)), "dataset_480X272.pack\\res");
    EXPECT_EQ(Str(CSetApp::GetDefaultLanguageFile(w)), "dataset_480X272.pack\\language\\english.ini");
    EXPECT_EQ(Str(CSetBaseDlg::GetLanguageDir(w)), "dataset_480X272.pack\\language\\");
  }
  // 481 lies just above the small width and 320 and 640 lie on either side, so the match must be
  // equality with 480 and not a threshold. A width of 0 also gets the large dataset.
  for (int w : {800, 640, 320, 481, 0}) {
    EXPECT_EQ(Str(CSetApp::GetWndDir(w)), "dataset_800X480.pack\\wnd") << w;
    EXPECT_EQ(Str(CSetApp::GetResDir(w)), "dataset_800X480.pack\\res") << w;
    EXPECT_EQ(Str(CSetApp::GetDefaultLanguageFile(w)), "dataset_800X480.pack\\language\\english.ini") << w;
    EXPECT_EQ(Str(CSetBaseDlg::GetLanguageDir(w)), "dataset_800X480.pack\\language\\") << w;
  }
}

// A null file means that no row matches. Case and extension count, and the spelling is the table's
// own: "Portuguess.xml" is a row while "Portuguese.xml" is not.
TEST(LanguageTable, ValuesMapToFilesExactly) {
  struct {
    LPCWSTR pValue;
    LPCWSTR pFile;
  } cases[] = {
      {u"English.xml", u"english.ini"},         {u"ChineseGB.xml", u"chinesegb.ini"},
      {u"ChineseBIG5.xml", u"ChineseBIG5.ini"}, {u"Portuguess.xml", u"Portuguess.ini"},
      {u"Russian.xml", u"Russian.ini"},         {u"Czech.xml", u"Czech.ini"},
      {u"Japanese.xml", u"Japanese.ini"},       {u"english.xml", nullptr},
      {u"English", nullptr},                    {u"English.XML", nullptr},
      {u"", nullptr},                           {u"Portuguese.xml", nullptr},
  };
  for (auto c : cases) EXPECT_EQ(Str(CSetBaseDlg::GetLanguageFileName(c.pValue)), Str(c.pFile)) << Str(c.pValue);
}

// The reload reads the registry value safely and loads only a table row's file
// (the test unit has no dataset, so every load shows as a failed one in the log).
class LanguageReload : public ::testing::Test {
 protected:
  void SetUp() override { settest::ResetShellEx({}); }
  // Stores any type and byte count, so a test can write data that does not fit its type. It opens
  // the key without creating it, so SetUp or ResetShellEx must have made the key first.
  void SetValue(DWORD dwType, const void* pData, DWORD cb) {
    HKEY hKey = NULL;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"OEM\\ShellEx", 0, KEY_ALL_ACCESS, &hKey), ERROR_SUCCESS);
    RegSetValueExW(hKey, u"Language", 0, dwType, (const BYTE*)pData, cb);
    RegCloseKey(hKey);
  }
  // The byte count includes the terminator: "Czech.xml" has 9 characters, giving (9 + 1) * 2 = 20
  // bytes.
  void SetText(const std::u16string& s) { SetValue(REG_SZ, s.c_str(), (DWORD)(s.size() + 1) * 2); }
  // Runs the reload on a new dialog while the log is captured, then searches the text. An empty
  // name asks whether any load was tried, so a false result there means the value was refused
  // before SetLanguage.
  bool Loaded(const std::u16string& file) {
    wceui_test::LogCapture log;
    CSetBaseDlg dlg;
    dlg.LoadLanguageIni();
    std::u16string text = log.Text();
    if (file.empty()) return text.find(u"SetLanguage") != std::u16string::npos;
    return text.find(u"SetLanguage dataset_800X480.pack\\language\\" + file) != std::u16string::npos;
  }
};

TEST_F(LanguageReload, RowValuesLoadTheirFile) {
  SetText(u"Czech.xml");
  EXPECT_TRUE(Loaded(u"Czech.ini"));
  SetText(u"English.xml");
  EXPECT_TRUE(Loaded(u"english.ini"));
  SetText(u"english.xml");
  EXPECT_FALSE(Loaded(u""));
}

TEST_F(LanguageReload, BadValuesLoadNothing) {
  // No key, no value.
  RegDeleteKeyW(HKEY_CURRENT_USER, u"OEM\\ShellEx");
  EXPECT_FALSE(Loaded(u""));
  settest::ResetShellEx({});
  EXPECT_FALSE(Loaded(u""));
  // The right text with the wrong type.
  std::u16string english = u"English.xml";
  // The 24 bytes are those of a valid row value, so only the type can cause the refusal.
  SetValue(REG_BINARY, english.c_str(), (DWORD)(english.size() + 1) * 2);
  EXPECT_FALSE(Loaded(u""));
  DWORD dw = 1;
  SetValue(REG_DWORD, &dw, sizeof dw);
  EXPECT_FALSE(Loaded(u""));
  // Too long for the buffer, and text without a terminator.
  SetText(std::u16string(200, u'E'));
  EXPECT_FALSE(Loaded(u""));
  // 64 characters of 2 bytes fill all 128 bytes stored, which leaves no terminator in the data.
  std::u16string full(64, u'E');
  SetValue(REG_SZ, full.c_str(), 128);
  EXPECT_FALSE(Loaded(u""));
}

}  // namespace
