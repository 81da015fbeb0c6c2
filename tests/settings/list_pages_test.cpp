// The list pages' own logic: the auto-off and volume tables and what they store,
// the single-choice dialog's refusals, the time-zone records, the date drums'
// arithmetic (wrap, snap, tick, day clamping) and the language rows.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "BacklightDlg.h"
#include "DateTimeDlg.h"
#include "LanguageDlg.h"
#include "SingleChoiceListDlg.h"
#include "VolumeDlg.h"
#include "host_fixture.h"
#include "unit_state.h"

using settest::JournalMark;
using Lines = std::vector<std::string>;

namespace {

// HKEY_CURRENT_USER key made anew with these DWORD values (none: no key at all).
void ResetKey(LPCWSTR pPath, const std::vector<std::pair<std::u16string, DWORD>>& values, bool bCreate = true) {
  RegDeleteKeyW(HKEY_CURRENT_USER, pPath);
  if (!bCreate) return;
  HKEY hKey = NULL;
  DWORD dwDisp = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, pPath, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, &dwDisp), ERROR_SUCCESS);
  for (const auto& v : values) RegSetValueExW(hKey, v.first.c_str(), 0, REG_DWORD, (const BYTE*)&v.second, 4);
  RegCloseKey(hKey);
}

DWORD ReadDword(LPCWSTR pPath, LPCWSTR pName) {
  HKEY hKey = NULL;
  DWORD v = 0xDEAD, t = 0, cb = 4;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, pPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return 0xDEAD;
  if (RegQueryValueExW(hKey, pName, NULL, &t, (LPBYTE)&v, &cb) != ERROR_SUCCESS) v = 0xDEAD;
  RegCloseKey(hKey);
  return v;
}

const char16_t kBacklight[] = u"ControlPanel\\BackLight";

TEST(BacklightAutoOff, RegistryGivesTheChoice) {
  struct {
    std::vector<std::pair<std::u16string, DWORD>> values;
    DWORD index;
  } cases[] = {{{{u"UseBattery", 1}, {u"BatteryTimeout", 15}}, 1}, {{{u"UseBattery", 1}, {u"BatteryTimeout", 45}}, 2},
               {{{u"UseBattery", 1}, {u"BatteryTimeout", 60}}, 3}, {{{u"UseBattery", 1}, {u"BatteryTimeout", 200}}, 5},
               // Each step's own number starts it.
               {{{u"UseBattery", 1}, {u"BatteryTimeout", 30}}, 2},  {{{u"UseBattery", 1}, {u"BatteryTimeout", 120}}, 4},
               {{{u"UseBattery", 1}, {u"BatteryTimeout", 180}}, 5},
               {{{u"UseBattery", 1}}, 1},                           {{{u"UseBattery", 0}, {u"BatteryTimeout", 60}}, 0},
               {{}, 0}};
  for (const auto& c : cases) {
    ResetKey(kBacklight, c.values);
    EXPECT_EQ(GetBacklightAutoOff(), c.index) << c.values.size();
  }
  // A "UseBattery" that is no 4-byte number counts as missing.
  HKEY hKey = NULL;
  RegOpenKeyExW(HKEY_CURRENT_USER, kBacklight, 0, KEY_ALL_ACCESS, &hKey);
  RegSetValueExW(hKey, u"UseBattery", 0, REG_BINARY, (const BYTE*)"\1\0\0\0\0\0\0\0", 8);
  RegCloseKey(hKey);
  EXPECT_EQ(GetBacklightAutoOff(), 0u);
}

// "Never" twice: the time in force is kept once and not overwritten by the
// second choice; every stored choice sets the driver's event once.
TEST(BacklightAutoOff, NeverKeepsTheTimeThatWasInForce) {
  ResetKey(kBacklight, {{u"UseBattery", 1}, {u"BatteryTimeout", 60}, {u"OldBatteryTimeout", 7}});
  JournalMark mark;
  EXPECT_TRUE(SetBacklightAutoOff(0));
  EXPECT_EQ(ReadDword(kBacklight, u"OldBatteryTimeout"), 60u);
  EXPECT_EQ(ReadDword(kBacklight, u"BatteryTimeout"), 0xDEADu);
  EXPECT_TRUE(SetBacklightAutoOff(0));
  EXPECT_EQ(ReadDword(kBacklight, u"OldBatteryTimeout"), 60u);
  EXPECT_TRUE(SetBacklightAutoOff(4));
  EXPECT_EQ(ReadDword(kBacklight, u"UseBattery"), 1u);
  EXPECT_EQ(ReadDword(kBacklight, u"BatteryTimeout"), 120u);
  EXPECT_EQ(ReadDword(kBacklight, u"OldBatteryTimeout"), 60u);
  EXPECT_FALSE(SetBacklightAutoOff(6));
  EXPECT_EQ(mark.Lines("event"), (Lines(3, "event BackLightChangeEvent set")));
  // Without the key nothing is stored and nothing announced.
  ResetKey(kBacklight, {}, false);
  EXPECT_FALSE(SetBacklightAutoOff(2));
  EXPECT_EQ(mark.Lines("event").size(), 3u);
}

TEST(BacklightLevel, DriverMissingGivesZero) {
  settest::SetDriver("BKL1", {{"level", "23"}});
  EXPECT_EQ(GetBacklightLevel(), 23u);
  EXPECT_TRUE(SetBacklightLevel(64));
  EXPECT_EQ(GetBacklightLevel(), 64u);
  settest::SetDriver("BKL1", {{"present", "0"}});
  EXPECT_EQ(GetBacklightLevel(), 0u);
  EXPECT_FALSE(SetBacklightLevel(10));
  settest::SetDriver("BKL1", {{"level", "40"}});
}

TEST(Volume, LevelsGoThroughTheTable) {
  settest::ResetShellEx({});
  JournalMark mark;
  for (DWORD level : {0u, 4u, 9u, 12u}) EXPECT_TRUE(SetVolumeLevel(level));
  EXPECT_EQ(mark.Lines("volume"), (Lines{"volume 0x00000000", "volume 0xAFFFAFFF", "volume 0xFFFFFFFF",
                                          "volume 0xFFFFFFFF"}));
  EXPECT_EQ(GetVolumeLevel(), 9u);
  // A stored value is given as it is; a missing one is 3.
  settest::ResetShellEx({{u"Volume", 12}, {u"TapSound", 7}});
  EXPECT_EQ(GetVolumeLevel(), 12u);
  EXPECT_EQ(GetTapSound(), 2u);
  RegDeleteKeyW(HKEY_CURRENT_USER, u"OEM\\ShellEx");
  EXPECT_EQ(GetVolumeLevel(), 3u);
  EXPECT_FALSE(SetVolumeLevel(5));  // the key is opened, never made
  EXPECT_EQ(mark.Lines("volume").size(), 4u);
}

TEST(Volume, TapSoundIsStoredWrittenAndApplied) {
  settest::ResetShellEx({});
  ResetKey(u"ControlPanel\\Volume", {{u"Screen", 0}});
  JournalMark mark;
  EXPECT_TRUE(SetTapSound(2, TRUE));
  EXPECT_EQ(ReadDword(u"OEM\\ShellEx", u"TapSound"), 2u);
  EXPECT_EQ(ReadDword(u"ControlPanel\\Volume", u"Screen"), 0x10002u);
  EXPECT_EQ(mark.Lines("sound"), (Lines{"sound AudioUpdateFromRegistry screen=0x00010002"}));
  EXPECT_FALSE(SetTapSound(3, TRUE));
  // Without the platform's key the level is still stored, but not applied.
  ResetKey(u"ControlPanel\\Volume", {}, false);
  EXPECT_FALSE(SetTapSound(1, TRUE));
  EXPECT_EQ(ReadDword(u"OEM\\ShellEx", u"TapSound"), 1u);
  // Without the core library's export nothing re-reads the setting.
  ResetKey(u"ControlPanel\\Volume", {{u"Screen", 0}});
  wcesim::IniSet("coredll", "hide", "AudioUpdateFromRegistry");
  EXPECT_FALSE(SetTapSound(0, FALSE));
  wcesim::IniSet("coredll", "hide", "");
  EXPECT_EQ(ReadDword(u"ControlPanel\\Volume", u"Screen"), 0u);
  EXPECT_EQ(mark.Lines("sound").size(), 1u);
}

TEST(SingleChoice, RefusesWithoutOwnerOrRows) {
  CStringArray none, two;
  two.Add(CString(u"a"));
  two.Add(CString(u"b"));
  int nSel = 5;
  CWceUiLayer owner;
  EXPECT_FALSE(CSingleChoiceListDlg::Choose(&owner, u"c", &none, &nSel));
  EXPECT_FALSE(CSingleChoiceListDlg::Choose(NULL, u"c", &two, &nSel));
  EXPECT_FALSE(CSingleChoiceListDlg::Choose(&owner, u"c", NULL, &nSel));
  EXPECT_FALSE(CSingleChoiceListDlg::Choose(&owner, u"c", &two, NULL));
  EXPECT_FALSE(CSingleChoiceListDlg::Choose(&owner, u"c", &two, &nSel));  // no layer controller
  EXPECT_EQ(nSel, 5);
}

TEST(DateTime, LeapYearsAndMonthEnds) {
  for (int y : {2000, 2024, 2400}) EXPECT_TRUE(CDateTimeDlg::IsLeapYear(y)) << y;
  for (int y : {1900, 2023, 2100}) EXPECT_FALSE(CDateTimeDlg::IsLeapYear(y)) << y;
  struct {
    WORD y, m, d, want;
  } cases[] = {{2024, 2, 31, 29}, {2023, 2, 29, 28}, {2100, 2, 30, 28}, {2026, 4, 31, 30},
               {2026, 11, 31, 30}, {2026, 1, 31, 31}, {2026, 12, 31, 31}, {2026, 6, 15, 15},
               {2026, 6, 31, 30},  {2026, 9, 31, 30}};
  for (auto c : cases) {
    SYSTEMTIME st = {c.y, c.m, 0, c.d, 0, 0, 0, 0};
    CDateTimeDlg::ClampDayToMonth(&st);
    EXPECT_EQ(st.wDay, c.want) << c.y << "-" << c.m << "-" << c.d;
  }
}

// HKEY_LOCAL_MACHINE "Time Zones\<name>" with a TZI of n bytes.
void WriteZone(LPCWSTR pName, LPCWSTR pStd, LONG lBias, DWORD cbTzi) {
  std::u16string path = std::u16string(u"Time Zones\\") + pName;
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
  HKEY hKey = NULL;
  DWORD dwDisp = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, &dwDisp),
            ERROR_SUCCESS);
  BYTE tzi[48] = {0};
  memcpy(tzi, &lBias, 4);
  tzi[8] = 0xC4, tzi[9] = tzi[10] = tzi[11] = 0xFF;  // daylight bias -60
  tzi[14] = 10;                                      // standard date: October
  RegSetValueExW(hKey, u"TZI", 0, REG_BINARY, tzi, cbTzi);
  RegSetValueExW(hKey, u"Std", 0, REG_SZ, (const BYTE*)pStd, (DWORD)((wcslen(pStd) + 1) * 2));
  RegCloseKey(hKey);
}

TEST(DateTime, ZoneRecordsAreReadWithinTheirSizes) {
  WriteZone(u"Good", u"Good Standard Time", -480, 44);
  WriteZone(u"Short", u"Short Standard Time", 0, 40);
  // A name longer than the record's 32 characters.
  WriteZone(u"Long", u"A Very Long Name Of A Standard Time Zone", 60, 44);
  // 44 bytes of another type than binary: as if missing.
  WriteZone(u"Text", u"Text Standard Time", 60, 44);
  for (DWORD dwType : {REG_SZ, REG_DWORD, REG_MULTI_SZ}) {
    HKEY hKey = NULL;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Time Zones\\Text", 0, KEY_ALL_ACCESS, &hKey), ERROR_SUCCESS);
    const BYTE bytes[44] = {60};
    RegSetValueExW(hKey, u"TZI", 0, dwType, bytes, sizeof bytes);
    RegCloseKey(hKey);
    TIME_ZONE_INFORMATION text;
    EXPECT_FALSE(ReadTimeZone(u"Text", &text)) << dwType;
  }
  TIME_ZONE_INFORMATION tzi;
  memset(&tzi, 0x55, sizeof tzi);
  ASSERT_TRUE(ReadTimeZone(u"Good", &tzi));
  EXPECT_EQ(tzi.Bias, -480);
  EXPECT_EQ(tzi.DaylightBias, -60);
  EXPECT_EQ(tzi.StandardDate.wMonth, 10);
  EXPECT_EQ(std::u16string(tzi.StandardName), u"Good Standard Time");
  EXPECT_EQ(tzi.DaylightName[0], 0);  // no "Dlt"
  EXPECT_FALSE(ReadTimeZone(u"Short", &tzi));
  EXPECT_FALSE(ReadTimeZone(u"Missing", &tzi));
  EXPECT_FALSE(ReadTimeZone(u"Good", NULL));
  ASSERT_TRUE(ReadTimeZone(u"Long", &tzi));
  EXPECT_EQ(std::u16string(tzi.StandardName), u"A Very Long Name Of A Standard ");
  // A zone whose name fills the path ("Time Zones\" and 248 characters), and the
  // dialog file's longer name that starts with it: that one is another zone.
  const std::u16string longest(248, u'Z'), longer = longest + u"Two";
  WriteZone(longest.c_str(), u"Cut Standard Time", 120, 44);
  EXPECT_TRUE(ReadTimeZone(longest.c_str(), &tzi));
  EXPECT_FALSE(ReadTimeZone(longer.c_str(), &tzi));
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, (u"Time Zones\\" + longest).c_str());

  WCHAR szKey[TZ_KEY_CHARS] = {0};
  memcpy(tzi.StandardName, u"Good Standard Time", 38);
  EXPECT_TRUE(FindTimeZoneKey(szKey, &tzi));
  EXPECT_EQ(std::u16string(szKey), u"Good");
  memcpy(tzi.StandardName, u"good standard time", 38);  // compared with case
  EXPECT_FALSE(FindTimeZoneKey(szKey, &tzi));
  for (LPCWSTR p : {u"Good", u"Short", u"Long", u"Text"}) RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::u16string(u"Time Zones\\") + p).c_str());
}

// A month drum of 20-pixel rows in a view of five rows.
class DrumTest : public ctltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    LoadStyles(u"<d><position rect=\"100 100 60 100\"/></d>");
    CWceUiLayer* p = AddXml(u"<x><d type=\"CSetDateTimeListBox\" name=\"month\" style=\"d\" item_height=\"20\"/></x>");
    ASSERT_TRUE(p && p->IsKindOf(u"CSetDateTimeListBox"));
    m_pDrum = static_cast<CSetDateTimeListBox*>(p);
    m_pDrum->m_nCycle = 12;
    for (int i = 0; i < 36; ++i) m_pDrum->AddString(u"00", FALSE);
    m_pDlg->RegisterMsg(WM_SET_DATETIME_REST);
  }
  void Settle() {
    for (int i = 0; i < 3000 && m_pDrum->IsAnimating(); ++i) {
      Sleep(1);
      Pump();
    }
    Pump();
  }
  int Rests() {
    int n = 0;
    for (const ctltest::Note& note : m_pDlg->m_Msgs)
      n += note.nMsg == WM_SET_DATETIME_REST && note.wParam == (WPARAM)m_pDrum;
    return n;
  }
  CSetDateTimeListBox* m_pDrum = nullptr;
};

TEST_F(DrumTest, TouchMovesIntoTheMiddleCopy) {
  m_pDrum->SetTopIndex(5, FALSE);  // first copy
  Pen(WM_LBUTTONDOWN, 130, 150);
  EXPECT_EQ(m_pDrum->GetTopRow(), 17);
  Pen(WM_LBUTTONUP, 130, 150);
  m_pDrum->SetTopIndex(12, FALSE);  // inside the middle copy: stays
  Pen(WM_LBUTTONDOWN, 130, 150);
  EXPECT_EQ(m_pDrum->GetTopRow(), 12);
  Pen(WM_LBUTTONUP, 130, 150);
}

// A slow drag has no momentum and rests on the nearest row; the rest is told
// to the page even when the snap has nothing left to move.
TEST_F(DrumTest, SlowDragSnapsToTheNearestRow) {
  struct {
    int nDrag, nTopRow;
  } cases[] = {{52, 15}, {48, 14}, {40, 14}};
  for (auto c : cases) {
    m_pDrum->SetTopIndex(12, FALSE);
    int nRests = Rests();
    Pen(WM_LBUTTONDOWN, 130, 190);
    Pen(WM_MOUSEMOVE, 130, 190 - c.nDrag);
    Sleep(600);
    Pen(WM_LBUTTONUP, 130, 190 - c.nDrag);
    Settle();
    EXPECT_EQ(m_pDrum->GetScrollPos(), c.nTopRow * 20) << c.nDrag;
    EXPECT_EQ(Rests(), nRests + 1) << c.nDrag;
  }
}

TEST_F(DrumTest, TicksForRowsPassedByTheTouchedList) {
  JournalMark mark;
  m_pDrum->SetTopIndex(12, FALSE);
  m_pDrum->ScrollBy(20, FALSE);  // moved by the program: no tick
  Pen(WM_LBUTTONDOWN, 130, 190);
  Pen(WM_MOUSEMOVE, 130, 150);  // first change after creation: recorded only
  Pen(WM_MOUSEMOVE, 130, 130);  // one row further
  Pen(WM_MOUSEMOVE, 130, 125);  // within the row
  Sleep(600);
  Pen(WM_LBUTTONUP, 130, 125);
  Settle();
  EXPECT_EQ(mark.Lines("sound").size(), 0u);  // the tick file is not on this unit
  // With the file, each row passed ticks once.
  CreateDirectoryW(u"\\sdmmc", NULL);
  CreateDirectoryW(u"\\sdmmc\\myapp", NULL);
  HANDLE h = CreateFileW(u"\\sdmmc\\myapp\\ding.wav", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  CloseHandle(h);
  JournalMark mark2;
  Pen(WM_LBUTTONDOWN, 130, 190);
  Pen(WM_MOUSEMOVE, 130, 150);
  Pen(WM_MOUSEMOVE, 130, 110);
  Sleep(600);
  Pen(WM_LBUTTONUP, 130, 110);
  Settle();
  // A tick for each step that reached another row: two steps of two rows each.
  EXPECT_EQ(mark2.Lines("sound"), Lines(2, "sound PlaySound \\sdmmc\\myapp\\ding.wav 0x00020003"));
  DeleteFileW(u"\\sdmmc\\myapp\\ding.wav");
  // The test unit is shared: leave no card behind for the card's own tests.
  RemoveDirectoryW(u"\\sdmmc\\myapp");
  RemoveDirectoryW(u"\\sdmmc");
}

// The date page with its five drums of 20-pixel rows, five rows in view.
class DateTimePage : public ctltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    m_wnd.EndModeless();
    RECT rc = {0, 0, 800, 480};
    ASSERT_TRUE(m_wnd.CreateModeless(WS_VISIBLE, &rc, NULL));
    m_hWnd = m_wnd.m_hWnd;
    m_pPage = new CDateTimeDlg;
    std::u16string xml = u"<x>";
    for (const char16_t* name : {u"year", u"month", u"day", u"hour", u"minute"})
      xml += std::u16string(u"<") + name + u" type=\"CSetDateTimeListBox\" name=\"" + name +
             u"\" style=\"d\" item_height=\"20\"/>";
    AttachPage(m_pPage, u"datetime", u"<d><position rect=\"0 100 60 100\"/></d>", xml + u"</x>");
    ASSERT_TRUE(m_pPage->RunModeless());
    Pump();
  }
  CDateTimeDlg* m_pPage = nullptr;
};

// A date drum that came to rest sets every drum at rest onto the row it reads,
// also when the day stays: what the marker shows is what leaving applies.
TEST_F(DateTimePage, ARestingDateDrumRealignsTheOthers) {
  CSetDateTimeListBox* pMonth = m_pPage->GetList(1);
  CSetDateTimeListBox* pMinute = m_pPage->GetList(4);
  ASSERT_TRUE(pMonth && pMinute);
  SYSTEMTIME st = {2026, 3, 0, 15, 10, 20, 0, 0};
  m_pPage->SetListTime(&st);
  pMinute->ScrollBy(13, FALSE);  // between the rows of 20 and 21; the marker shows 21
  m_pPage->ClampDay(pMonth);
  EXPECT_EQ(pMinute->GetScrollPos() % 20, 0);
  SYSTEMTIME shown = {};
  m_pPage->ReadListTime(&shown);
  EXPECT_EQ(shown.wMinute, 21);
  EXPECT_EQ(shown.wDay, 15);
  // A drum the finger holds is left where it is.
  pMinute->ScrollBy(13, FALSE);
  Pen(WM_LBUTTONDOWN, 30, 150);
  int nHeld = pMinute->GetScrollPos();
  m_pPage->ClampDay(pMonth);
  EXPECT_EQ(pMinute->GetScrollPos(), nHeld);
  Pen(WM_LBUTTONUP, 30, 150);
}

// The year drum shows the years 1974 to 2063 and a year outside them at the nearer end.
TEST_F(DateTimePage, TheYearDrumKeepsToItsYears) {
  const struct {
    WORD year, shown;
  } cases[] = {{1974, 1974}, {2063, 2063}, {1970, 1974}, {2100, 2063}, {2026, 2026}};
  for (auto c : cases) {
    SYSTEMTIME st = {c.year, 3, 0, 15, 10, 20, 0, 0};
    m_pPage->SetListTime(&st);
    SYSTEMTIME shown = {};
    m_pPage->ReadListTime(&shown);
    EXPECT_EQ(shown.wYear, c.shown) << c.year;
  }
}

// A drum read while it moves gives the value under the marker's middle: the row
// nearest to its position, as where it comes to rest.
TEST_F(DateTimePage, AMovingDrumReadsTheValueUnderTheMarker) {
  CSetDateTimeListBox* pMinute = m_pPage->GetList(4);
  ASSERT_NE(pMinute, nullptr);
  const struct {
    int offset;  // pixels past the row of minute 20 (rows of 20 pixels)
    WORD minute;
  } cases[] = {{0, 20}, {9, 20}, {10, 21}, {19, 21}};
  for (auto c : cases) {
    SYSTEMTIME st = {2026, 3, 0, 15, 10, 20, 0, 0};
    m_pPage->SetListTime(&st);
    pMinute->ScrollBy(c.offset, FALSE);
    SYSTEMTIME shown = {};
    m_pPage->ReadListTime(&shown);
    EXPECT_EQ(shown.wMinute, c.minute) << c.offset;
  }
}

// The language page's list from "LanguageO" and "Language".
class LanguagePage : public ctltest::HostTest {
 protected:
  void TearDown() override {
    Close();
    HostTest::TearDown();
  }
  void Close() {
    if (m_pPage != nullptr) Ctrl()->DeleteLayer(m_pPage);
    m_pPage = nullptr;
  }
  void Open() {
    m_pPage = new CLanguageDlg;
    AttachPage(m_pPage, u"language", u"<l><position rect=\"0 100 300 60\"/></l>",
               u"<x><l type=\"CWceUiListBox\" name=\"listbox\" style=\"l\"/></x>");
    m_pPage->FillLanguageList();
    m_pList = m_pPage->GetListBox();
    ASSERT_NE(m_pList, nullptr);
  }
  void SetLanguage(const void* p, DWORD cb, DWORD type) {
    HKEY hKey = NULL;
    RegOpenKeyExW(HKEY_CURRENT_USER, u"OEM\\ShellEx", 0, KEY_ALL_ACCESS, &hKey);
    RegSetValueExW(hKey, u"Language", 0, type, (const BYTE*)p, cb);
    RegCloseKey(hKey);
  }
  CLanguageDlg* m_pPage = nullptr;
  CWceUiListBox* m_pList = nullptr;
};

TEST_F(LanguagePage, OfferedRowsAndTheMarkedOne) {
  // English, French and Russian (bits 0, 3 and 8).
  settest::ResetShellEx({{u"LanguageO", 0x109}});
  SetLanguage(u"Russian.xml", 24, REG_SZ);
  Open();
  ASSERT_EQ(m_pList->GetCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m_pList->GetItemData(i), (DWORD_PTR)(i == 0 ? 0 : i == 1 ? 3 : 8));
  DWORD dwState = 0;
  ASSERT_TRUE(m_pList->GetItemState(2, &dwState));
  EXPECT_EQ(dwState, (DWORD)WCEUI_LBS_CHECK);
  EXPECT_EQ(m_pList->GetScrollPos(), 0);  // three rows fit: nothing to scroll

  // Of all nineteen, the marked sixth row (Hebrew) is scrolled to the top.
  Close();
  settest::ResetShellEx({{u"LanguageO", 0x7FFFF}});
  SetLanguage(u"Hebrew.xml", 22, REG_SZ);
  Open();
  ASSERT_EQ(m_pList->GetCount(), 19);
  ASSERT_TRUE(m_pList->GetItemState(5, &dwState));
  EXPECT_EQ(dwState, (DWORD)WCEUI_LBS_CHECK);
  EXPECT_EQ(m_pList->GetScrollPos(), 5 * m_pList->GetItemHeight());
}

TEST_F(LanguagePage, NothingMarkedForABadValue) {
  struct {
    const void* p;
    DWORD cb, type;
  } cases[] = {{u"Russian.xml", 24, REG_BINARY},
               {u"Russian.xmlxxxxxxxx", 40, REG_SZ} /* longer than 15 characters */,
               {u"Russian.xm", 20, REG_SZ} /* no terminator within the value */};
  for (auto c : cases) {
    settest::ResetShellEx({{u"LanguageO", 0x1FF}});
    SetLanguage(c.p, c.cb, c.type);
    Open();
    ASSERT_EQ(m_pList->GetCount(), 9);
    for (int i = 0; i < 9; ++i) {
      DWORD dwState = 1;
      m_pList->GetItemState(i, &dwState);
      EXPECT_EQ(dwState, 0u) << c.cb;
    }
    Close();
  }
}

// A click message that names another list box is not the page's.
TEST_F(LanguagePage, OnlyItsOwnListCounts) {
  settest::ResetShellEx({{u"LanguageO", 0x3}});
  SetLanguage(u"English.xml", 24, REG_SZ);
  Open();
  m_pList->m_nCurSel = 1;
  CWceUiListBox other;
  m_pPage->OnMsg(WM_SET_LISTBOX_CLICK, 1, (LPARAM)&other);
  m_pPage->OnMsg(WM_SET_LISTBOX_CLICK, 1, 12345);
  HKEY hKey = NULL;
  WCHAR sz[32] = {0};
  DWORD cb = sizeof sz, t = 0;
  RegOpenKeyExW(HKEY_CURRENT_USER, u"OEM\\ShellEx", 0, KEY_READ, &hKey);
  RegQueryValueExW(hKey, u"Language", NULL, &t, (LPBYTE)sz, &cb);
  EXPECT_EQ(std::u16string(sz), u"English.xml");
  m_pPage->OnMsg(WM_SET_LISTBOX_CLICK, 1, (LPARAM)m_pList);
  cb = sizeof sz;
  RegQueryValueExW(hKey, u"Language", NULL, &t, (LPBYTE)sz, &cb);
  RegCloseKey(hKey);
  EXPECT_EQ(std::u16string(sz), u"ChineseGB.xml");
  EXPECT_EQ(ReadDword(u"SOFTWARE", u"Language"), 0u);
}

}  // namespace
