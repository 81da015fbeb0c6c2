// The list pages of the settings program as a person uses them, each run in a
// fresh unit on both screens: backlight, volume, date and time, and language,
// with the single-choice dialog that three of them open.
#include <fstream>
#include <sstream>
#include "program_unit.h"

namespace {

using namespace progtest;

// Places on each screen (x, y, w, h), as the datasets lay them out.
struct Layout {
  const char* pScreen;  // "" for the unit's own 800x480
  int w, h;
  int back[4], slider[4], choiceBtn[4];
  int dlgList[4], ok[4], cancel[4];  // the single-choice dialog
  int rowH;                          // list rows
  int langList[4];
  int zoneBtn[4], minuteDrum[4];
  int dayDrum[4], drums[4];  // the day drum; the band of all five
  int drumRowH;
};
const Layout kLayouts[] = {
    {"", 800, 480, {12, 10, 112, 52}, {136, 150, 528, 48}, {474, 260, 190, 72}, {170, 90, 460, 240},
     {190, 350, 190, 72}, {420, 350, 190, 72}, 60, {100, 86, 600, 360}, {60, 84, 680, 60}, {620, 160, 120, 300},
     {340, 160, 120, 300}, {60, 160, 680, 300}, 60},
    {"480x272", 480, 272, {6, 5, 70, 34}, {70, 84, 340, 30}, {290, 150, 120, 44}, {100, 50, 280, 144},
     {110, 208, 120, 44}, {250, 208, 120, 44}, 36, {60, 52, 360, 216}, {36, 50, 408, 36}, {372, 94, 72, 170},
     {204, 94, 72, 170}, {36, 94, 408, 170}, 34},
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.w << "x" << l.h; }

std::string Pt(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
std::string Centre(const int r[4]) { return Pt(r[0] + r[2] / 2, r[1] + r[3] / 2); }
// The centre of visible row n of a list (0 = the top row).
std::string Row(const Layout& l, const int r[4], int n) { return Pt(r[0] + r[2] / 2, r[1] + l.rowH / 2 + n * l.rowH); }

class VantorLists : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    m_unit = NewUnitForTest(GetParam().pScreen);
    ASSERT_FALSE(m_unit.empty());
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(m_unit);
  }
  // Runs vantor in the test's unit, or in the one given.
  int Run(const std::string& page, const std::string& script, const fs::path& unit = fs::path()) {
    return RunProgram(unit.empty() ? m_unit : unit, "vantor", page, "wait 500\n" + script + "wait 1000\n");
  }
  std::string Journal() { return ReadFile(m_unit / "journal.log"); }
  std::vector<std::string> Lines(const std::string& head) { return JournalDetails(Journal(), "vantor", head); }
  // A value of registry.reg below the key, as written there ("dword:0000001e", "\"x\""), or "".
  std::string Reg(const std::string& key, const std::string& name) {
    std::istringstream in(ReadFile(m_unit / "registry.reg"));
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line[0] == '[') inside = line == "[" + key + "]";
      else if (inside && line.rfind("\"" + name + "\"=", 0) == 0) return line.substr(name.size() + 3);
    }
    return "";
  }
  std::string Ini(const std::string& section, const std::string& key) {
    return IniValue(ReadFile(m_unit / "unit.ini"), section, key);
  }
  // The unit's local time at tick 0 ("YYYY-MM-DD HH:MM:SS").
  void SetClock(const std::string& start) {
    const std::string ini = WithValueAfter(ReadFile(m_unit / "unit.ini"), "start=", start);
    std::ofstream(m_unit / "unit.ini") << ini;
  }
  Shot LoadShot(const std::string& name) {
    Shot s;
    EXPECT_TRUE(s.Load(m_unit / name)) << name;
    return s;
  }
  // How many pixels of the rectangle differ between two shots.
  static int Differ(const Shot& a, const Shot& b, const int r[4]) {
    int n = 0;
    for (int y = r[1]; y < r[1] + r[3]; ++y)
      for (int x = r[0]; x < r[0] + r[2]; ++x) n += a.Px(x, y) != b.Px(x, y);
    return n;
  }
  static unsigned Luma(unsigned rgb) { return ((rgb >> 16) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10; }
  std::string SliderDrag(double from, double to) {
    const int* s = GetParam().slider;
    int y = s[1] + s[3] / 2;
    return "drag " + Pt(s[0] + (int)(s[2] * from), y) + " " + Pt(s[0] + (int)(s[2] * to), y) + " 300\n";
  }

  fs::path m_unit;
};

// The slider drives the backlight driver while it moves; a choice in the list
// dialog stores the auto-off time, sets the driver's event and shows on the button.
TEST_P(VantorLists, BacklightSliderAndAutoOffChoice) {
  const Layout& l = GetParam();
  // The unit starts with 60 s: the dialog opens with that row at the top as far
  // as the list allows, so its first visible row is "30 seconds".
  ASSERT_EQ(Run("backlight", "shot bk_open.png\n" + SliderDrag(0.2, 0.8) + "wait 200\ntap " + Centre(l.choiceBtn) +
                                 "\nwait 600\nshot bk_dialog.png\ntap " + Row(l, l.dlgList, 0) +
                                 "\nwait 300\ntap " + Centre(l.ok) + "\nwait 600\nshot bk_chosen.png\ntap " +
                                 Centre(l.back) + "\n"),
            0)
      << ReadFile(m_unit / "vantor.out");
  std::vector<std::string> levels = Lines("ioctl BKL1: 0x00220008");
  EXPECT_GE(levels.size(), 3u) << Journal();  // press, moves, release
  EXPECT_EQ(Lines("event"), (std::vector<std::string>{"BackLightChangeEvent set"}));
  EXPECT_EQ(Reg("HKEY_CURRENT_USER\\ControlPanel\\BackLight", "BatteryTimeout"), "dword:0000001e");
  EXPECT_EQ(Reg("HKEY_CURRENT_USER\\ControlPanel\\BackLight", "UseBattery"), "dword:00000001");
  int level = std::stoi(Ini("BKL1", "level"));
  EXPECT_GT(level, 32);
  EXPECT_LE(level, 64);
  EXPECT_EQ(Journal().find("exit idle"), std::string::npos);

  Shot open = LoadShot("bk_open.png"), dialog = LoadShot("bk_dialog.png"), chosen = LoadShot("bk_chosen.png");
  // The dialog dims the page around its panel; the button shows the new time.
  EXPECT_LT(Luma(dialog.Px(l.w - 3, l.h - 3)) + 8, Luma(open.Px(l.w - 3, l.h - 3)));
  EXPECT_GT(Differ(open, chosen, l.choiceBtn), 20);
  EXPECT_GT(Differ(open, chosen, l.slider), 20);  // the thumb moved
  // The dim colour is the colour it is written as: no colour id is looked up for it.
  const std::string log = LibraryLog(m_unit, "vantor");
  EXPECT_EQ(log.find("load color id"), std::string::npos) << log;
}

// Auto-off "never", chosen twice: the time that was in force is kept, the
// second choice does not overwrite it. The list is dragged down to its first row.
TEST_P(VantorLists, BacklightNeverKeepsTheOldTimeout) {
  const Layout& l = GetParam();
  const int* r = l.dlgList;
  std::string dragDown = "drag " + Pt(r[0] + r[2] / 2, r[1] + 10) + " " + Pt(r[0] + r[2] / 2, r[1] + r[3] - 5) + " 1000\n";
  for (int round = 0; round < 2; ++round) {
    std::string script = "tap " + Centre(l.choiceBtn) + "\nwait 600\n" + (round == 0 ? dragDown + "wait 1500\n" : "") +
                         "tap " + Row(l, r, 0) + "\nwait 300\ntap " + Centre(l.ok) + "\nwait 600\ntap " +
                         Centre(l.back) + "\n";
    ASSERT_EQ(Run("backlight", script), 0) << round;
    EXPECT_EQ(Reg("HKEY_CURRENT_USER\\ControlPanel\\BackLight", "UseBattery"), "dword:00000000") << round;
    EXPECT_EQ(Reg("HKEY_CURRENT_USER\\ControlPanel\\BackLight", "BatteryTimeout"), "") << round;
    EXPECT_EQ(Reg("HKEY_CURRENT_USER\\ControlPanel\\BackLight", "OldBatteryTimeout"), "dword:0000003c") << round;
  }
  EXPECT_EQ(Lines("event").size(), 2u);
}

// Volume lines while the slider moves; the tap sound is stored, written to the
// platform's key and applied; "cancel" changes nothing.
TEST_P(VantorLists, VolumeSliderAndTapSound) {
  const Layout& l = GetParam();
  ASSERT_EQ(Run("volume", SliderDrag(0.9, 0.1) + "wait 200\ntap " + Centre(l.choiceBtn) + "\nwait 600\ntap " +
                              Row(l, l.dlgList, 1) + "\nwait 300\ntap " + Centre(l.ok) + "\nwait 600\n" +
                              "tap " + Centre(l.choiceBtn) + "\nwait 600\ntap " + Row(l, l.dlgList, 0) +
                              "\nwait 300\ntap " + Centre(l.cancel) + "\nwait 600\ntap " + Centre(l.back) + "\n"),
            0);
  std::vector<std::string> volumes = Lines("volume");
  ASSERT_GE(volumes.size(), 2u) << Journal();
  EXPECT_EQ(volumes.back(), "0x00000000");  // dragged to the left end: muted
  EXPECT_EQ(Reg("HKEY_CURRENT_USER\\OEM\\ShellEx", "Volume"), "dword:00000000");
  EXPECT_EQ(Reg("HKEY_CURRENT_USER\\OEM\\ShellEx", "TapSound"), "dword:00000001");
  EXPECT_EQ(Reg("HKEY_CURRENT_USER\\ControlPanel\\Volume", "Screen"), "dword:00000001");
  EXPECT_EQ(Lines("sound"), (std::vector<std::string>{"AudioUpdateFromRegistry screen=0x00000001"}));
  EXPECT_EQ(Ini("wave", "volume"), "0x00000000");
}

// When the platform cannot take the click level (no "ControlPanel\Volume" key, or
// no AudioUpdateFromRegistry in the core library), the choice is still stored, and
// the button shows it: as it looks when the page opens with that choice stored.
TEST_P(VantorLists, TapSoundButtonShowsTheStoredChoiceWhenThePlatformRefusesIt) {
  const Layout& l = GetParam();
  const struct {
    const char* what;
    int row;  // the level chosen
  } cases[] = {{"no ControlPanel\\Volume", 1}, {"no AudioUpdateFromRegistry", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.row == 1) {
      // The key's lines, up to the next key.
      std::string reg = ReadFile(m_unit / "registry.reg");
      const size_t key = reg.find("[HKEY_CURRENT_USER\\ControlPanel\\Volume]");
      ASSERT_NE(key, std::string::npos);
      reg.erase(key, reg.find('[', key + 1) - key);
      std::ofstream(m_unit / "registry.reg") << reg;
    } else {
      std::ofstream(m_unit / "unit.ini", std::ios::app) << "\n[coredll]\nhide=AudioUpdateFromRegistry\n";
    }
    ASSERT_EQ(Run("volume", "shot tap_open.png\ntap " + Centre(l.choiceBtn) + "\nwait 600\ntap " +
                                Row(l, l.dlgList, c.row) + "\nwait 300\ntap " + Centre(l.ok) +
                                "\nwait 600\nshot tap_chosen.png\ntap " + Centre(l.back) + "\n"),
              0);
    EXPECT_EQ(Reg("HKEY_CURRENT_USER\\OEM\\ShellEx", "TapSound"), "dword:0000000" + std::to_string(c.row));
    EXPECT_TRUE(Lines("sound").empty()) << Journal();
    ASSERT_EQ(Run("volume", "shot tap_reopened.png\ntap " + Centre(l.back) + "\n"), 0);
    Shot open = LoadShot("tap_open.png"), chosen = LoadShot("tap_chosen.png"), reopened = LoadShot("tap_reopened.png");
    EXPECT_GT(Differ(open, chosen, l.choiceBtn), 20);
    EXPECT_EQ(Differ(chosen, reopened, l.choiceBtn), 0);
  }
}

// Only "ok" confirms a choice: a row tapped, then the program asked to quit
// (WM_QUIT ends the dialog's loop, and the page's) or the menu key (which ends the
// list, then the page below it), stores nothing.
TEST_P(VantorLists, ChoiceEndedByAQuitRequestStoresNothing) {
  const Layout& l = GetParam();
  for (const char* ending : {"post SETTING_PWB 18 0 0\n", "broadcast SCAN_CODE_MENU 0 0\n"}) {
    SCOPED_TRACE(ending);
    std::ofstream(m_unit / "journal.log", std::ios::trunc).close();
    ASSERT_EQ(Run("volume", "tap " + Centre(l.choiceBtn) + "\nwait 600\ntap " + Row(l, l.dlgList, 0) +
                                "\nwait 300\n" + ending),
              0)
        << ReadFile(m_unit / "vantor.out");
    EXPECT_EQ(Reg("HKEY_CURRENT_USER\\OEM\\ShellEx", "TapSound"), "dword:00000002");
    EXPECT_EQ(Reg("HKEY_CURRENT_USER\\ControlPanel\\Volume", "Screen"), "dword:00010002");
    EXPECT_TRUE(Lines("sound").empty()) << Journal();
    EXPECT_EQ(Journal().find("exit idle"), std::string::npos) << Journal();
  }
}

// Opening the page and going back changes nothing, however long it stays open.
TEST_P(VantorLists, DateTimeOpenAndBackChangesNothing) {
  const Layout& l = GetParam();
  ASSERT_EQ(Run("datetime", "shot dt_open.png\nwait 70000\ntap " + Centre(l.back) + "\n"), 0);
  EXPECT_TRUE(Lines("time").empty()) << Journal();
  EXPECT_EQ(Ini("clock", "start"), "2026-01-02 03:04:05");
  // The drums show the unit's date under the marker: the minute drum is not blank.
  Shot open = LoadShot("dt_open.png");
  const int* d = l.minuteDrum;
  int bright = 0;
  for (int y = d[1] + d[3] * 2 / 5; y < d[1] + d[3] * 3 / 5; ++y)
    for (int x = d[0]; x < d[0] + d[2]; ++x) bright += Luma(open.Px(x, y)) > 160;
  EXPECT_GT(bright, 30);
}

// A fling on the minute drum, then a zone choice: leaving applies the shown
// time once (valid, seconds 0), then the zone; the zone moved the shown time.
TEST_P(VantorLists, DateTimeFlingAndZoneEndInOneTimeSequence) {
  const Layout& l = GetParam();
  const int* d = l.minuteDrum;
  const int* r = l.dlgList;
  // A quick flick up on the minute drum; then the zone list, two rows further
  // down with a slow drag, and its third visible row (GTB, two hours east).
  std::string script = "drag " + Pt(d[0] + d[2] / 2, d[1] + d[3] * 4 / 5) + " " + Pt(d[0] + d[2] / 2, d[1] + d[3] / 2) +
                       " 60\nwait 3000\nshot dt_flung.png\ntap " + Centre(l.zoneBtn) + "\nwait 600\n" + "drag " +
                       Pt(r[0] + r[2] / 2, r[1] + r[3] - 10) + " " + Pt(r[0] + r[2] / 2, r[1] + r[3] - 10 - 2 * l.rowH) +
                       " 1000\nwait 1000\ntap " + Row(l, r, 2) + "\nwait 300\ntap " + Centre(l.ok) +
                       "\nwait 600\ntap " + Centre(l.back) + "\n";
  ASSERT_EQ(Run("datetime", script), 0) << ReadFile(m_unit / "vantor.out");
  std::vector<std::string> time = Lines("time");
  ASSERT_EQ(time.size(), 2u) << Journal();
  ASSERT_TRUE(Like(time[0], "SetLocalTime 2026-01-02 04:#:00.000")) << time[0];
  EXPECT_NE(time[0], "SetLocalTime 2026-01-02 04:04:00.000");  // the fling moved the minutes
  EXPECT_EQ(time[1], "SetTimeZoneInformation \"GTB Standard Time\" bias -120");
  EXPECT_EQ(Ini("timezone", "bias"), "-120");
  EXPECT_EQ(Ini("clock", "start").substr(0, 14), "2026-01-02 04:");
}

// A tap on a drum still moving after a flick stops it, and it comes to rest on a
// row: the drums then look exactly as they do when the page opens at the time that
// leaving applied, so the marker showed the value that was applied.
TEST_P(VantorLists, DateTimeDrumStoppedByATapRestsOnARow) {
  const Layout& l = GetParam();
  for (const int* d : {l.minuteDrum, l.dayDrum}) {
    SCOPED_TRACE(d == l.minuteDrum ? "minute" : "day");
    const std::string x = std::to_string(d[0] + d[2] / 2);
    std::ofstream(m_unit / "journal.log", std::ios::trunc).close();
    ASSERT_EQ(Run("datetime", "drag " + x + " " + std::to_string(d[1] + d[3] * 4 / 5) + " " + x + " " +
                                  std::to_string(d[1] + d[3] / 2) + " 60\nwait 150\ntap " + Centre(d) +
                                  "\nwait 3000\nshot dt_stopped.png\ntap " + Centre(l.back) + "\n"),
              0)
        << ReadFile(m_unit / "vantor.out");
    // The time, then the unit's own zone.
    std::vector<std::string> applied = Lines("time");
    ASSERT_EQ(applied.size(), 2u) << Journal();
    ASSERT_TRUE(Like(applied[0], "SetLocalTime 2026-01-# #:#:00.000")) << applied[0];
    const std::string at = applied[0].substr(std::string("SetLocalTime ").size(), 16);  // "YYYY-MM-DD HH:MM"
    EXPECT_NE(at, "2026-01-02 03:04");  // the flick moved the drum

    // Opened at the applied time, without a touch.
    SetClock(at + ":00");
    ASSERT_EQ(Run("datetime", "shot dt_applied.png\ntap " + Centre(l.back) + "\n"), 0);
    EXPECT_EQ(Lines("time").size(), 2u);
    Shot stopped = LoadShot("dt_stopped.png"), applied2 = LoadShot("dt_applied.png");
    EXPECT_EQ(Differ(stopped, applied2, l.drums), 0);
    SetClock("2026-01-02 03:04:05");  // the unit's first time, for the next drum
  }
}

// The day drum held on 31 in a 30-day month reads as the month's last day: when
// that is the day shown at opening and nothing else changed, the menu key leaves
// the clock alone.
TEST_P(VantorLists, DateTimeDayHeldPastTheMonthsEndAppliesNothing) {
  const Layout& l = GetParam();
  SetClock("2026-04-30 10:20:30");
  const int* d = l.dayDrum;
  const int x = d[0] + d[2] / 2, y = d[1] + d[3] * 3 / 4;
  // One row up under the finger, which stays down: the marker shows 31.
  ASSERT_EQ(Run("datetime", "down " + Pt(x, y) + "\nmove " + Pt(x, y - l.drumRowH) +
                                "\nwait 200\nbroadcast SCAN_CODE_MENU 0 0\nwait 1000\nup " + Pt(x, y - l.drumRowH) +
                                "\n"),
            0)
      << ReadFile(m_unit / "vantor.out");
  EXPECT_TRUE(Lines("time").empty()) << Journal();
  EXPECT_EQ(Ini("clock", "start"), "2026-04-30 10:20:30");
  EXPECT_EQ(Journal().find("exit idle"), std::string::npos);
}

// The unit's year beyond the year drum's (1974..2063) shows as the nearest one it
// has; leaving with "back" without a change sets neither the clock nor the zone.
TEST_P(VantorLists, DateTimeYearBeyondTheDrumsAppliesNothing) {
  for (const char* start : {"2070-06-15 12:30:00", "1970-06-15 12:30:00"}) {
    SCOPED_TRACE(start);
    SetClock(start);
    ASSERT_EQ(Run("datetime", "tap " + Centre(GetParam().back) + "\n"), 0) << ReadFile(m_unit / "vantor.out");
    EXPECT_TRUE(Lines("time").empty()) << Journal();
    EXPECT_EQ(Ini("clock", "start"), start);
  }
}

// The "TZI" of the zone chosen (the one below the unit's own, Central Europe, the
// same bias as the unit's W. Europe), damaged in ways a reader of the record can
// meet: leaving applies the time shown, and a zone that cannot be read as a zone or
// whose bias or date unit.ini cannot keep leaves the unit's zone as it was.
TEST_P(VantorLists, DateTimeDamagedZoneRecordLeavesTheUnitsZone) {
  const Layout& l = GetParam();
  // A record of 44 bytes: the three biases, then the two dates' eight fields.
  auto Tzi = [](long bias, int month) {
    std::string hex;
    auto put = [&](unsigned long v, int bytes) {
      for (int i = 0; i < bytes; ++i) {
        char b[4];
        snprintf(b, sizeof b, "%02lx,", (v >> (8 * i)) & 0xFF);
        hex += b;
      }
    };
    put((unsigned long)bias, 4);
    put(0, 4);
    put((unsigned long)-60L, 4);
    for (int date = 0; date < 2; ++date)
      for (int f = 0; f < 8; ++f) put(f == 1 ? (unsigned)month : 0, 2);
    hex.pop_back();
    return hex;
  };
  struct {
    const char* what;
    std::string tzi;    // the record as registry.reg writes it
    const char* local;  // the time applied
    const char* err;    // a line of vantor's output, or ""
  } cases[] = {
      // The shift to a bias of 2^31 - 1 minutes leads before any file time: none.
      {"bias 0x7FFFFFFF", "hex:" + Tzi(0x7FFFFFFFL, 10), "2026-01-02 03:04",
       "vantor: unit.ini [timezone] bias=2147483647 is out of range; the zone \"Central Europe Standard Time\" is not "
       "written"},
      {"bias 2000", "hex:" + Tzi(2000, 10), "2025-12-31 16:44",
       "vantor: unit.ini [timezone] bias=2000 is out of range; the zone \"Central Europe Standard Time\" is not "
       "written"},
      {"month 13", "hex:" + Tzi(-60, 13), "2026-01-02 03:04",
       "vantor: unit.ini [timezone] standard_date=0,13,0,0,0,0,0,0 is out of range; the zone \"Central Europe "
       "Standard Time\" is not written"},
      // Two hours east, but text: no record at all.
      {"text of 44 bytes", "hex(1):" + Tzi(-120, 10), "2026-01-02 03:04", ""},
  };
  const std::string reg = ReadFile(m_unit / "registry.reg"), ini = ReadFile(m_unit / "unit.ini");
  const std::string key = "[HKEY_LOCAL_MACHINE\\Time Zones\\Central Europe Standard Time]\n";
  const size_t at = reg.find("\"TZI\"=", reg.find(key));
  ASSERT_NE(reg.find(key), std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(m_unit / "registry.reg") << reg.substr(0, at) << "\"TZI\"=" << c.tzi << reg.substr(reg.find('\n', at));
    std::ofstream(m_unit / "unit.ini") << ini;
    std::ofstream(m_unit / "journal.log", std::ios::trunc).close();
    ASSERT_EQ(Run("datetime", "tap " + Centre(l.zoneBtn) + "\nwait 600\ntap " + Row(l, l.dlgList, 1) +
                                  "\nwait 300\ntap " + Centre(l.ok) + "\nwait 600\ntap " + Centre(l.back) + "\n"),
              0);
    EXPECT_EQ(Lines("time"), (std::vector<std::string>{"SetLocalTime " + std::string(c.local) + ":00.000"}));
    for (const char* k : {"bias", "standard_name", "standard_date"})
      EXPECT_EQ(Ini("timezone", k), IniValue(ini, "timezone", k)) << k;
    const std::string out = ReadFile(m_unit / "vantor.out");
    EXPECT_EQ(out, *c.err ? std::string(c.err) + "\n" : "");
  }
  EXPECT_NE(LibraryLog(m_unit, "vantor").find("Registry value \"TZI\" is REG_SZ of 44 bytes, not taken"),
            std::string::npos);
}

// A key below "Time Zones" whose name is longer than a zone key's (200 characters,
// before all the zones) is passed over: the page finds the unit's zone after it and
// shows it on its button, as on a unit without that key.
TEST_P(VantorLists, DateTimeALongKeyNameHidesNoZone) {
  const Layout& l = GetParam();
  ASSERT_EQ(Run("datetime", "shot dt_plain.png\ntap " + Centre(l.back) + "\n"), 0);
  const std::string reg = ReadFile(m_unit / "registry.reg"), zones = "[HKEY_LOCAL_MACHINE\\Time Zones]\n";
  ASSERT_NE(reg.find(zones), std::string::npos);
  std::string changed = reg;
  changed.insert(reg.find(zones) + zones.size(),
                 "\n[HKEY_LOCAL_MACHINE\\Time Zones\\" + std::string(200, 'L') + "]\n\"Std\"=\"Long\"\n");
  std::ofstream(m_unit / "registry.reg") << changed;
  ASSERT_EQ(Run("datetime", "shot dt_long.png\ntap " + Centre(l.back) + "\n"), 0);
  Shot plain = LoadShot("dt_plain.png"), withLong = LoadShot("dt_long.png");
  EXPECT_EQ(Differ(plain, withLong, l.zoneBtn), 0);
  EXPECT_TRUE(Lines("time").empty()) << Journal();
}

// The unit's zone is none of the page's zones (its name is in no "Time Zones" key):
// leaving after a change of the time sets the clock and keeps that zone. The first
// zone of the list, chosen, is a change like any other: it is applied after the time,
// which it moved from the unit's zone (bias -60) to its own (720), 13 hours back.
TEST_P(VantorLists, DateTimeAZoneOutsideTheListIsKeptUntilOneIsChosen) {
  const Layout& l = GetParam();
  const int* d = l.minuteDrum;
  const std::string x = std::to_string(d[0] + d[2] / 2);
  const struct {
    const char* what;
    std::string script;
    std::vector<std::string> time;  // patterns of the "time" lines, in order
    const char* zone;               // the unit's zone afterwards
  } cases[] = {
      {"the minutes flicked",
       "drag " + x + " " + std::to_string(d[1] + d[3] * 4 / 5) + " " + x + " " + std::to_string(d[1] + d[3] / 2) +
           " 60\nwait 3000\n",
       {"SetLocalTime 2026-01-02 03:#:00.000"},
       "Mars Standard Time"},
      {"the first zone chosen",
       "tap " + Centre(l.zoneBtn) + "\nwait 600\ntap " + Row(l, l.dlgList, 0) + "\nwait 300\ntap " + Centre(l.ok) +
           "\nwait 600\n",
       {"SetLocalTime 2026-01-01 14:04:00.000", "SetTimeZoneInformation \"Dateline Standard Time\" bias 720"},
       "Dateline Standard Time"},
  };
  const std::string ini = WithValueAfter(ReadFile(m_unit / "unit.ini"), "standard_name=", "Mars Standard Time");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(m_unit / "unit.ini") << ini;
    std::ofstream(m_unit / "journal.log", std::ios::trunc).close();
    ASSERT_EQ(Run("datetime", c.script + "tap " + Centre(l.back) + "\n"), 0) << ReadFile(m_unit / "vantor.out");
    const std::vector<std::string> time = Lines("time");
    ASSERT_EQ(time.size(), c.time.size()) << Journal();
    for (size_t i = 0; i < time.size(); ++i) EXPECT_TRUE(Like(time[i], c.time[i])) << time[i];
    EXPECT_NE(time[0], "SetLocalTime 2026-01-02 03:04:00.000");  // the flick moved the minutes
    EXPECT_EQ(Ini("timezone", "standard_name"), c.zone);
  }
}

// A tap on a language stores it, tells the unit's programs, and the page shows
// its own texts in the new language; the rows keep theirs.
TEST_P(VantorLists, LanguageChoiceStoresBroadcastsAndRedraws) {
  const Layout& l = GetParam();
  const int title[4] = {l.back[0] + l.back[2] + 20, 0, l.w - 2 * (l.back[0] + l.back[2] + 20), l.back[1] * 2 + l.back[3]};
  ASSERT_EQ(Run("language", "shot lang_open.png\ntap " + Row(l, l.langList, 1) + "\nwait 600\nshot lang_ru.png\ntap " +
                                Centre(l.back) + "\n"),
            0);
  EXPECT_EQ(Reg("HKEY_CURRENT_USER\\OEM\\ShellEx", "Language"), "\"Russian.xml\"");
  EXPECT_EQ(Reg("HKEY_CURRENT_USER\\SOFTWARE", "Language"), "dword:00000002");
  EXPECT_NE(Journal().find("vantor broadcast 0x8064"), std::string::npos) << Journal();
  Shot before = LoadShot("lang_open.png"), after = LoadShot("lang_ru.png");
  EXPECT_GT(Differ(before, after, title), 30);
  // The check mark moved from the first row to the second.
  const int* r = l.langList;
  const int row0[4] = {r[0], r[1], r[2], l.rowH}, row1[4] = {r[0], r[1] + l.rowH, r[2], l.rowH};
  EXPECT_GT(Differ(before, after, row0), 20);
  EXPECT_GT(Differ(before, after, row1), 20);
}

// The choice dialog's caption is the page's own label; in either language it stands
// whole above the list (a caption too long for the panel is cut off with "...",
// drawn from the panel's very edge).
TEST_P(VantorLists, ChoiceDialogCaptionsFitInEitherLanguage) {
  const Layout& l = GetParam();
  const int* list = l.dlgList;
  for (const char* language : {"English.xml", "Russian.xml"}) {
    const std::string reg =
        WithRegValue(ReadFile(m_unit / "registry.reg"), "Language", std::string("\"") + language + "\"", "\"*.xml\"");
    std::ofstream(m_unit / "registry.reg") << reg;
    for (const char* page : {"backlight", "volume"}) {
      SCOPED_TRACE(std::string(language) + " " + page);
      ASSERT_EQ(Run(page, "tap " + Centre(l.choiceBtn) + "\nwait 600\nshot caption.png\ntap " + Centre(l.cancel) +
                                "\nwait 600\ntap " + Centre(l.back) + "\n"),
                0);
      Shot shot = LoadShot("caption.png");
      int left = l.w, right = -1;
      for (int y = 0; y < list[1] - 2; ++y)
        for (int x = list[0] - 10; x < list[0] + list[2] + 10; ++x)
          if (((shot.Px(x, y) >> 8) & 0xFF) > 0xC0) left = std::min(left, x), right = std::max(right, x);
      ASSERT_LT(left, right) << "no caption";
      EXPECT_GE(left, list[0]);
      EXPECT_LE(right, list[0] + list[2]);
    }
  }
}

// Every list page opens, draws and closes on a unit with a 32-bit screen and the
// datasets of that depth too, looking as on the 16-bit screen (its lists, slider and
// buttons included) within the rounding of the 16-bit colours, and no picture is
// refused.
TEST_P(VantorLists, ListPagesOnA32BitUnit) {
  const Layout& l = GetParam();
  const fs::path unit32 = NewUnitForTest(l.pScreen, 32);
  ASSERT_FALSE(unit32.empty());
  for (const char* page : {"backlight", "volume", "datetime", "language"}) {
    SCOPED_TRACE(page);
    const std::string shot = std::string(page) + ".png", script = "shot " + shot + "\ntap " + Centre(l.back) + "\n";
    ASSERT_EQ(Run(page, script), 0);
    ASSERT_EQ(Run(page, script, unit32), 0);
    EXPECT_EQ(ReadFile(unit32 / "journal.log").find("exit idle"), std::string::npos);
    Shot s16 = LoadShot(shot), s32;
    ASSERT_TRUE(s32.Load(unit32 / shot));
    ShotDistance d = Distance(s16, s32);
    EXPECT_LE(d.max, 24);
    EXPECT_LT(d.mean, 4.0);
    const std::string log = LibraryLog(unit32, "vantor");
    EXPECT_EQ(log.find("AlphaBlend"), std::string::npos) << log;
  }
  if (!HasFailure()) fs::remove_all(unit32);
}

INSTANTIATE_TEST_SUITE_P(Screens, VantorLists, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
