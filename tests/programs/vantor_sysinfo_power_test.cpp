// The system information and power-down pages of vantor as a person sees them,
// on both screens: the information text shows and follows the pen, the
// power-down countdown runs down and resets the unit, and its buttons sleep,
// shut down or cancel.
#include <fstream>
#include "program_unit.h"

namespace {

using namespace progtest;

struct Screen {
  const char* pScreen;  // "" for the unit's own 800x480
  int w, h;
  int box[4];  // the information text (x, y, w, h)
  int line;    // its line height
  bool fits;   // the whole text shows at once
  int back[4];
  int time[4], sleep[4], shutdown[4], cancel[4];
};
const Screen kScreens[] = {
    {"", 800, 480, {20, 80, 760, 392}, 35, true, {12, 10, 112, 52}, {0, 150, 800, 80}, {85, 300, 190, 72},
     {305, 300, 190, 72}, {525, 300, 190, 72}},
    {"480x272", 480, 272, {12, 48, 456, 222}, 25, false, {6, 5, 70, 34}, {0, 80, 480, 50}, {45, 170, 120, 44},
     {180, 170, 120, 44}, {315, 170, 120, 44}},
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.w << "x" << s.h; }

std::string Centre(const int r[4]) { return std::to_string(r[0] + r[2] / 2) + " " + std::to_string(r[1] + r[3] / 2); }

class VantorPages : public FreshUnitTest<Screen> {
 protected:
  // Pixels of the rectangle that differ between two shots.
  static int Differing(const Shot& a, const Shot& b, const int r[4]) {
    int n = 0;
    for (int y = r[1]; y < r[1] + r[3]; ++y)
      for (int x = r[0]; x < r[0] + r[2]; ++x) n += a.Px(x, y) != b.Px(x, y);
    return n;
  }
  // Bright pixels (text) in the rectangle.
  static int Bright(const Shot& s, const int r[4]) {
    int n = 0;
    for (int y = r[1]; y < r[1] + r[3]; ++y)
      for (int x = r[0]; x < r[0] + r[2]; ++x) n += ((s.Px(x, y) >> 8) & 0xFF) > 0xA0;
    return n;
  }
  // The virtual time of vantor's first journal line whose kind and details begin as
  // the pattern says ('#' digits, '*' anything), or -1.
  long TimeOf(const std::string& pattern) { return JournalTime(Journal(), "vantor", pattern); }
};

TEST_P(VantorPages, SystemInformationShowsAndFollowsThePen) {
  const Screen& s = GetParam();
  const int x = s.box[0] + s.box[2] / 2, y = s.box[1] + s.box[3] - 20;
  // A slow pull upwards (no fling), then the release.
  std::string drag = "down " + std::to_string(x) + " " + std::to_string(y) + "\n";
  for (int d = 10; d <= 120; d += 10) drag += "move " + std::to_string(x) + " " + std::to_string(y - d) + "\nwait 50\n";
  int code = Run("sysinfo", "wait 500\nshot info.png\n" + drag + "shot info_pulled.png\nup " + std::to_string(x) +
                                " " + std::to_string(y - 120) + "\nwait 1000\nshot info_back.png\ntap " +
                                Centre(s.back) + "\nwait 1000\n");
  EXPECT_EQ(code, 0) << ReadFile(m_unit / "vantor.out");
  std::string journal = Journal();
  EXPECT_EQ(journal.find("exit idle"), std::string::npos) << journal;
  // The versions and the device id come from the hardware layer.
  for (const char* code : {"0x01012074", "0x01012070", "0x01010054"})
    EXPECT_NE(journal.find(std::string("vantor ioctl HAL ") + code + " - -> ok"), std::string::npos) << code;

  Shot info = LoadShot("info.png"), pulled = LoadShot("info_pulled.png"), back = LoadShot("info_back.png");
  EXPECT_GT(Bright(info, s.box), 500);  // the text is there
  // Pulled up, the text moves with the pen.
  EXPECT_GT(Differing(info, pulled, s.box), 500);
  // The bottom line of the box: empty below the text on the large screen, where
  // the text glides back; on the small one the text's end (the telephone line)
  // scrolls up into it and stays.
  const int bottom[4] = {s.box[0], s.box[1] + s.box[3] - s.line, s.box[2], s.line};
  if (s.fits) {
    EXPECT_EQ(Differing(info, back, s.box), 0);
  } else {
    EXPECT_GT(Differing(info, back, s.box), 500);
    EXPECT_GT(Bright(back, bottom), 50);
  }
}

TEST_P(VantorPages, PowerDownCountsDownToAReset) {
  const Screen& s = GetParam();
  // The menu key changes nothing; the countdown runs on.
  int code = Run("powerdown", "wait 200\nshot count5.png\nwait 1000\nshot count4.png\nbroadcast SCAN_CODE_MENU 0 0\n"
                              "tap " + Centre(s.back) + "\nwait 8000\n");
  EXPECT_EQ(code, 0) << ReadFile(m_unit / "vantor.out");
  std::string journal = Journal();
  EXPECT_EQ(journal.find("exit idle"), std::string::npos) << journal;
  long reset = TimeOf("power *0x00800000");
  EXPECT_GE(reset, 5000) << journal;
  EXPECT_LT(reset, 5200) << journal;
  EXPECT_EQ(journal.find("0x00200000"), std::string::npos);  // no suspend

  Shot five = LoadShot("count5.png"), four = LoadShot("count4.png");
  EXPECT_GT(Bright(five, s.time), 50);
  EXPECT_GT(Differing(five, four, s.time), 10);  // the count changed
  EXPECT_EQ(Differing(five, four, s.sleep), 0);  // nothing else did
}

TEST_P(VantorPages, PowerDownButtons) {
  const Screen& s = GetParam();
  struct {
    const char* what;
    const int* button;
    std::vector<std::string> in;  // patterns in journal order
    std::vector<std::string> out;  // patterns of no line
  } cases[] = {
      {"shutdown", s.shutdown, {"power *0x00800000"}, {"*0x00200000", "*POWER_KEY_EXIT"}},
      {"cancel", s.cancel, {"broadcast 0x844C 0 0"}, {"power"}},
      {"sleep", s.sleep,
       {"broadcast \"POWER_KEY_EXIT\" 95 0", "power *0x00200000", "power *resume"},
       {"*0x00800000"}},
  };
  for (const auto& c : cases) {
    fs::remove(m_unit / "journal.log");
    // The shot falls while a sleeping unit is suspended.
    int code = Run("powerdown", "wait 200\ntap " + Centre(c.button) + "\nwait 3000\nshot after.png\n"
                                "power resume\nwait 1000\n");
    EXPECT_EQ(code, 0) << c.what << ReadFile(m_unit / "vantor.out");
    std::string journal = Journal();
    long last = -1;
    for (const auto& p : c.in) {
      long t = TimeOf(p);
      EXPECT_GE(t, 0) << c.what << ": no line " << p << "\n" << journal;
      EXPECT_GE(t, last) << c.what << ": " << p << "\n" << journal;
      if (t >= 0 && last >= 0 && c.button == s.sleep && p.find("0x00200000") != std::string::npos) {
        EXPECT_GE(t - last, 2000) << "the suspend comes two seconds after the broadcast";
      }
      last = t;
    }
    for (const auto& p : c.out) EXPECT_EQ(TimeOf(p), -1) << c.what << ": " << p << "\n" << journal;
    // The shot falls during the suspend only where script steps play while the
    // program waits; then the screen is covered in black and the script wakes the unit.
    if (c.button == s.sleep && fs::exists(m_unit / "after.png")) {
      Shot asleep = LoadShot("after.png");
      ASSERT_EQ(asleep.w, s.w);
      const int screen[4] = {0, 0, s.w, s.h};
      EXPECT_EQ(Bright(asleep, screen), 0);
      EXPECT_EQ(asleep.Px(s.w / 2, s.h / 2), 0u);
      // Woken by the script, before the suspend would have ended by itself (5 s).
      EXPECT_LT(TimeOf("power resume"), TimeOf("power suspend") + 5000) << journal;
    }
    EXPECT_EQ(journal.find("exit idle"), std::string::npos) << c.what;
  }
}

// A power request the unit refuses: the log names the error the request returned,
// and the page still ends.
TEST_P(VantorPages, RefusedPowerRequestsLogTheirError) {
  const Screen& s = GetParam();
  std::ofstream(m_unit / "unit.ini", std::ios::app) << "\n[power]\nfail=21\n";
  const struct {
    const int* button;
    const char* line;
  } cases[] = {{s.shutdown, "error: CPowerdownDlg: the reset was refused, error 21\r\n"},
               {s.sleep, "error: CPowerdownDlg: the suspend was refused, error 21\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    fs::remove(m_unit / "vantor.wceuilog");
    EXPECT_EQ(Run("powerdown", "wait 200\ntap " + Centre(c.button) + "\nwait 3000\n"), 0);
    EXPECT_EQ(Journal().find("exit idle"), std::string::npos);
    const std::string log = LibraryLog(m_unit, "vantor");
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, VantorPages, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
