// The settings program as a person uses it: each run copies a fresh unit from
// the ready-made one, runs the real vantor with a page word and a script, and
// reads what the run left: its exit code, journal.log, registry.reg, unit.ini
// and screenshots. Every case runs on both screens: 800x480 with its dataset
// as a folder, and 480x272 with its dataset as one pack file.
#include <algorithm>
#include <fstream>
#include <sstream>
#include "program_unit.h"

namespace {

using namespace progtest;

// Places of the controls on each screen (x, y, w, h), as the datasets lay them out.
struct Layout {
  const char* pScreen;  // "" for the unit's own 800x480
  int w, h;
  int back[4], storage[4], sync[4], open[4], close[4], slider[4], inc[4];
};
const Layout kLayouts[] = {
    {"", 800, 480, {12, 10, 112, 52}, {60, 150, 320, 120}, {420, 150, 320, 120}, {195, 96, 190, 72},
     {415, 96, 190, 72}, {136, 330, 528, 48}, {688, 318, 72, 72}},
    {"480x272", 480, 272, {6, 5, 70, 34}, {24, 84, 204, 84}, {252, 84, 204, 84}, {114, 52, 120, 44},
     {246, 52, 120, 44}, {70, 183, 340, 30}, {422, 176, 44, 44}},
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.w << "x" << l.h; }

std::string Centre(const int r[4]) { return std::to_string(r[0] + r[2] / 2) + " " + std::to_string(r[1] + r[3] / 2); }

class Vantor : public FreshUnitTest<Layout> {
 protected:
  std::string Registry() { return ReadFile(m_unit / "registry.reg"); }
  std::string Ini() { return ReadFile(m_unit / "unit.ini"); }
  // A point inside a button, clear of its text and marks: the look's own colour.
  static std::pair<int, int> Face(const int r[4]) { return {r[0] + 4 + r[2] / 40, r[1] + r[3] / 2}; }
  static unsigned PxOf(const Shot& s, const int r[4]) { return s.Px(Face(r).first, Face(r).second); }
  // The dword value of "OEM\ShellEx" in registry.reg, or -1.
  long RegDword(const std::string& name) { return progtest::RegDword(Registry(), name); }
  std::string IniValue(const std::string& section, const std::string& key) {
    return progtest::IniValue(Ini(), section, key);
  }
};

TEST_P(Vantor, UsbPageSwitchesTheBusAndEndsOnBack) {
  const Layout& l = GetParam();
  // A close request (WM_CLOSE) to the main window does not end the page.
  int code = Run("usb", "wait 500\nshot usb_open.png\npost SETTING_PWB 16 0 0\nwait 100\ntap " + Centre(l.sync) +
                            "\nwait 200\nshot usb_sync.png\n" +
                            "tap " + Centre(l.back) + "\nwait 1000\n");
  EXPECT_EQ(code, 0) << ReadFile(m_unit / "vantor.out");
  std::string journal = Journal();
  EXPECT_NE(journal.find("vantor ioctl UFN1: 0x00220010 530065007200690061006C005F0043006C00610073007300"),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find("vantor post \"SETTING_PWB\" 0x0010"), std::string::npos);  // found by its title
  EXPECT_EQ(journal.find("exit idle"), std::string::npos);
  EXPECT_EQ(IniValue("UFN1", "client"), "Serial_Class");

  // Mass storage was checked, then the other: the two looks swap.
  Shot before = LoadShot("usb_open.png"), after = LoadShot("usb_sync.png");
  EXPECT_NE(PxOf(before, l.storage), PxOf(before, l.sync));
  EXPECT_EQ(PxOf(before, l.storage), PxOf(after, l.sync));
  EXPECT_EQ(PxOf(before, l.sync), PxOf(after, l.storage));
  // The page's background is not the black of an empty screen.
  EXPECT_NE(before.Px(l.w / 2, l.h - 4), 0u);
}

TEST_P(Vantor, FmPageSwitchesOnTunesAndStores) {
  const Layout& l = GetParam();
  const int* s = l.slider;
  std::string drag = "drag " + std::to_string(s[0] + s[2] / 4) + " " + std::to_string(s[1] + s[3] / 2) + " " +
                     std::to_string(s[0] + s[2] * 3 / 4) + " " + std::to_string(s[1] + s[3] / 2) + " 300\n";
  int code = Run("fm", "wait 500\nshot fm_off.png\ntap " + Centre(l.open) + "\nwait 200\n" + drag +
                           "wait 200\ntap " + Centre(l.inc) + "\nwait 200\nshot fm_on.png\ntap " + Centre(l.back) +
                           "\nwait 1000\n");
  EXPECT_EQ(code, 0) << ReadFile(m_unit / "vantor.out");
  std::string journal = Journal();
  // Power first, the audio path, then the tuning of the slider's frequency.
  size_t on = journal.find("vantor ioctl fmc1: 0x0022401C");
  size_t route = journal.find("vantor sound waveOutMessage 0x0000041C 0x00000000");
  size_t tune = journal.find("vantor ioctl fmc1: 0x00224004");
  ASSERT_NE(on, std::string::npos) << journal;
  EXPECT_LT(on, route);
  EXPECT_LT(route, tune);
  EXPECT_EQ(journal.find("exit idle"), std::string::npos);

  long freq = RegDword("FM");
  EXPECT_EQ(RegDword("FMON"), 1);
  EXPECT_GE(freq, 760);
  EXPECT_LE(freq, 1080);
  EXPECT_NE(freq, 981);  // the drag moved it
  EXPECT_EQ(IniValue("fmc1", "power"), "1");
  EXPECT_EQ(IniValue("fmc1", "freq"), std::to_string(freq));

  Shot off = LoadShot("fm_off.png"), onShot = LoadShot("fm_on.png");
  EXPECT_NE(PxOf(off, l.open), PxOf(off, l.close));
  EXPECT_EQ(PxOf(off, l.open), PxOf(onShot, l.close));
  EXPECT_EQ(PxOf(off, l.close), PxOf(onShot, l.open));
}

TEST_P(Vantor, MenuKeyEndsEachPage) {
  for (const char* page : {"usb", "fm"}) {
    int code = Run(page, "wait 500\nbroadcast SCAN_CODE_MENU 0 0\nwait 1000\n");
    EXPECT_EQ(code, 0) << page << ReadFile(m_unit / "vantor.out");
    EXPECT_EQ(Journal().find("exit idle"), std::string::npos) << page;
  }
  // Nothing was changed on the way.
  EXPECT_EQ(RegDword("FMON"), 0);
  EXPECT_EQ(IniValue("UFN1", "client"), "Mass_Storage_Class");
}

// The opening slide takes 15 frames of 10 ms on the virtual clock, on a 16-bit and
// on a 32-bit screen alike. A tap that comes while it plays is dropped, as the pen
// input piled up during a transition is on the device; one after it is taken.
TEST_P(Vantor, PageSlidesInOnEveryScreenDepthAndDropsTapsMeanwhile) {
  const Layout& l = GetParam();
  for (int depth : {16, 32}) {
    SCOPED_TRACE(std::to_string(depth) + " bits per pixel");
    const fs::path unit = depth == 16 ? m_unit : NewUnitForTest(l.pScreen, depth);
    ASSERT_FALSE(unit.empty());
    EXPECT_EQ(RunProgram(unit, "vantor", "usb",
                         "wait 100\ntap " + Centre(l.sync) + "\nwait 200\ntap " + Centre(l.sync) + "\nwait 200\ntap " +
                             Centre(l.back) + "\nwait 1000\n"),
              0);
    const std::string journal = ReadFile(unit / "journal.log");
    EXPECT_EQ(JournalTime(journal, "vantor", "ioctl UFN1: 0x00220010"), 300) << journal;
    if (unit != m_unit && !HasFailure()) fs::remove_all(unit);
  }
}

// Without its dataset, or with a damaged one, no page can be made: the program
// logs why and ends at once with code 0, having touched nothing; it says so on its
// error output and in the journal, pointing at the log.
TEST_P(Vantor, WithoutItsDatasetEndsAtOnceWithCodeZero) {
  const std::string dataset = GetParam().w == 480 ? "dataset_480X272.pack" : "dataset_800X480.pack";
  const struct {
    const char* what;
    void (*spoil)(const fs::path& dataset);
  } cases[] = {
      {"missing", [](const fs::path& d) { fs::remove_all(d); }},
      {"damaged", [](const fs::path& d) {
         // The folder's page file, or the pack file's middle, is overwritten.
         fs::path target = fs::is_directory(d) ? d / "wnd" / "CUsbSettingDlg.dlg.xml" : d;
         const std::string bytes = ReadFile(target);
         std::ofstream(target, std::ios::binary) << bytes.substr(0, bytes.size() / 2) << std::string(64, '\xEE');
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path unit = c.spoil == cases[0].spoil ? m_unit : NewUnitForTest(GetParam().pScreen);
    ASSERT_FALSE(unit.empty());
    c.spoil(unit / dataset);
    EXPECT_EQ(RunProgram(unit, "vantor", "usb", "wait 500\n"), 0) << ReadFile(unit / "vantor.out");
    const std::string journal = ReadFile(unit / "journal.log");
    EXPECT_EQ(journal.find("exit idle"), std::string::npos) << journal;
    EXPECT_EQ(journal.find("ioctl"), std::string::npos) << journal;
    const std::string text = LibraryLog(unit, "vantor");
    EXPECT_NE(text.find("Create CUsbSettingDlg failed"), std::string::npos) << text;
    const std::string line =
        "vantor: the page CUsbSettingDlg could not be created (its dataset is missing or damaged); see "
        "\\vantor.wceuilog";
    EXPECT_NE(journal.find(" vantor debug " + line + "\n"), std::string::npos) << journal;
    EXPECT_NE(ReadFile(unit / "vantor.out").find(line + "\n"), std::string::npos) << ReadFile(unit / "vantor.out");
    if (unit != m_unit && !HasFailure()) fs::remove_all(unit);
  }
}

// A unit with a 32-bit screen (newunit --depth 32) has datasets of that depth: each
// page looks as on the 16-bit screen, its alpha pictures (the buttons, the slider)
// included, within the rounding of the 16-bit colours, and the library refuses no
// picture.
TEST_P(Vantor, PagesOnA32BitUnitLookAsOnA16BitOne) {
  const Layout& l = GetParam();
  const fs::path unit32 = NewUnitForTest(l.pScreen, 32);
  ASSERT_FALSE(unit32.empty());
  const std::pair<const char*, std::vector<const int*>> pages[] = {{"usb", {l.storage, l.sync}},
                                                                  {"fm", {l.open, l.close, l.inc}}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.first);
    const std::string script = "wait 500\nshot look.png\ntap " + Centre(l.back) + "\nwait 1000\n";
    ASSERT_EQ(Run(page.first, script), 0) << ReadFile(m_unit / "vantor.out");
    ASSERT_EQ(RunProgram(unit32, "vantor", page.first, script), 0) << ReadFile(unit32 / "vantor.out");
    Shot s16 = LoadShot("look.png"), s32;
    ASSERT_TRUE(s32.Load(unit32 / "look.png"));
    // A 5-bit channel is off by up to a step of 8 in each of the picture, the page
    // behind it and their blend.
    ShotDistance d = Distance(s16, s32);
    EXPECT_LE(d.max, 24);
    EXPECT_LT(d.mean, 4.0);
    // The buttons' pictures show on the page: their faces are not the page beside them.
    for (const int* r : page.second) {
      const unsigned face = PxOf(s32, r), beside = s32.Px(r[0] - 6, Face(r).second);
      int apart = 0;
      for (int shift : {0, 8, 16}) apart += std::abs(int(face >> shift & 0xFF) - int(beside >> shift & 0xFF));
      EXPECT_GT(apart, 24) << r[0] << "," << r[1];
    }
    // Nothing is refused: the library logs no more than on the 16-bit unit.
    const std::string log16 = LibraryLog(m_unit, "vantor"), log32 = LibraryLog(unit32, "vantor");
    EXPECT_EQ(log32.find("AlphaBlend"), std::string::npos) << log32;
    EXPECT_EQ(std::count(log32.begin(), log32.end(), '\n'), std::count(log16.begin(), log16.end(), '\n')) << log32;
  }
  if (!HasFailure()) fs::remove_all(unit32);
}

// Settings stored with the wrong type count as missing (the page shows its
// default and the program runs on), and the log names each value and the type
// it was found with.
TEST_P(Vantor, SettingsOfTheWrongTypeAreLoggedAndTakenAsMissing) {
  std::string reg = Registry();
  const std::pair<std::string, std::string> changes[] = {
      {"\"FM\"=dword:000003d5", "\"FM\"=\"98.1\""},
      {"\"Language\"=\"English.xml\"", "\"Language\"=dword:00000001"}};
  for (const auto& [from, to] : changes) {
    const size_t at = reg.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    reg.replace(at, from.size(), to);
  }
  std::ofstream(m_unit / "registry.reg", std::ios::binary) << reg;
  EXPECT_EQ(Run("fm", "wait 500\ntap " + Centre(GetParam().back) + "\nwait 1000\n"), 0)
      << ReadFile(m_unit / "vantor.out");
  EXPECT_EQ(Journal().find("exit idle"), std::string::npos);
  const std::string text = LibraryLog(m_unit, "vantor");
  for (const char* line : {"Registry value \"FM\" is REG_SZ of 10 bytes, not taken: treated as missing\r\n",
                           "Registry value \"Language\" is REG_DWORD of 4 bytes, not taken: treated as missing\r\n"})
    EXPECT_NE(text.find(std::string("warning: ") + line), std::string::npos) << text;
}

// Each run's lines lie between its start, with the page word, and its one end: the
// exit code when the page ended by itself, else how the platform ended it.
class VantorRuns : public OwnScreenUnitTest {};

TEST_F(VantorRuns, TheJournalMarksTheStartAndTheEndOfEachRun) {
  struct Case {
    const char* script;
    const char* end;
    int code;
    const char* says;  // on stderr: what ended it and how a person avoids that
  } cases[] = {
      {"wait 500\ntap 68 36\nwait 1000\n", "exit 0", 0, ""},  // "back"
      {"wait 500\nexit\n", "exit script", 0, ""},
      {"wait 500\n", "exit idle", 3,
       "vantor: idle for 60000 ms of unit time; ended (the virtual clock's [clock] idle_limit; a unit on the real "
       "clock has none: tools/unit/newunit --clock real)\n"},
  };
  for (const Case& c : cases) {
    fs::remove(m_unit / "journal.log");
    EXPECT_EQ(RunProgram(m_unit, "vantor", "fm", c.script), c.code) << c.end;
    EXPECT_EQ(ReadFile(m_unit / "vantor.out"), c.says) << c.end;
    std::istringstream in(Journal());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
    ASSERT_GE(lines.size(), 2u) << c.end;
    EXPECT_EQ(lines.front(), "vantor start \\vantor fm") << c.end;
    EXPECT_EQ(lines.back(), std::string("vantor ") + c.end) << Journal();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("vantor exit ", 0) == 0; }),
              1)
        << Journal();
  }
}

// A unit on a read-only file system (a mount of its own, made in a mount namespace
// of the run): the FM page runs, switches the transmitter on and ends, and scopeview
// (whose named mutex has no lock file to share) shows the camera and ends; each
// program says in one line that nothing is saved, and the unit's files stay as they were.
class ReadOnlyUnit : public OwnScreenUnitTest {
 protected:
  void TearDown() override {
    fs::remove(Outside("script"));
    fs::remove(Outside("out"));
    OwnScreenUnitTest::TearDown();
  }
  // A file beside the unit, which the read-only mount does not cover.
  fs::path Outside(const std::string& suffix) { return m_unit.string() + "." + suffix; }
};

TEST_F(ReadOnlyUnit, SaysOnceThatNothingIsSaved) {
  // As root, a mount namespace; else one of a user namespace of its own.
  std::string unshare;
  for (const char* how : {"unshare -m", "unshare -rm"})
    if (std::system((std::string(how) + " sh -c 'mount -t tmpfs none /mnt' >/dev/null 2>&1").c_str()) == 0) {
      unshare = how;
      break;
    }
  if (unshare.empty()) GTEST_SKIP() << "no mount namespace can be made here";
  const std::string registry = ReadFile(m_unit / "registry.reg"), ini = ReadFile(m_unit / "unit.ini");
  const struct {
    std::string program, script;
  } cases[] = {
      {"vantor fm", "wait 500\ntap 290 132\nwait 200\ntap 68 36\nwait 1000\n"},
      {"scopeview", "camera signal\nwait 500\npost scopeview 0x7002 0 0\n"},
  };
  const std::string u = m_unit.string();
  for (const auto& c : cases) {
    std::ofstream(Outside("script")) << c.script;
    std::string cmd = unshare + " sh -c 'mount --bind " + u + " " + u + " && mount -o remount,bind,ro " + u +
                      " && cd " + u + " && WCE_UNIT=" + u + " WCE_SCRIPT=" + Outside("script").string() + " ./" +
                      c.program + "' >" + Outside("out").string() + " 2>&1";
    int status = std::system(cmd.c_str());
    const std::string out = ReadFile(Outside("out"));
    ASSERT_TRUE(WIFEXITED(status)) << c.program << "\n" << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.program << "\n" << out;
    EXPECT_EQ(out, c.program.substr(0, c.program.find(' ')) + ": the unit " + u +
                       " cannot be written (Read-only file system): nothing of this run is saved (no journal, no "
                       "change of the registry or unit.ini, no window message that window_messages.txt does not "
                       "name)\n");
    EXPECT_FALSE(fs::exists(m_unit / "journal.log")) << c.program;
    EXPECT_EQ(ReadFile(m_unit / "registry.reg"), registry) << c.program;
    EXPECT_EQ(ReadFile(m_unit / "unit.ini"), ini) << c.program;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, Vantor, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
