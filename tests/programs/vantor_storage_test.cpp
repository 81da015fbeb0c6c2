// The pages that reach the unit's storage, run as a person uses them: the
// speed-camera page starting its programs, and the navigation path page with its
// file list over the memory card and the internal flash. Each case runs on both
// screens (800x480 with the dataset as a folder, 480x272 with it packed).
#include <fstream>
#include <sstream>
#include "program_unit.h"

namespace {

using namespace progtest;

struct Layout {
  const char* pScreen;  // "" for the unit's own 800x480
  int w, h;
  int back[4], edogAuto[4], edogStart[4];
};
const Layout kLayouts[] = {
    {"", 800, 480, {12, 10, 112, 52}, {60, 150, 320, 120}, {420, 150, 320, 120}},
    {"480x272", 480, 272, {6, 5, 70, 34}, {24, 84, 204, 84}, {252, 84, 204, 84}},
};
void PrintTo(const Layout& l, std::ostream* os) { *os << l.w << "x" << l.h; }

std::string Tap(const int r[4]) {
  return "tap " + std::to_string(r[0] + r[2] / 2) + " " + std::to_string(r[1] + r[3] / 2) + "\n";
}

class StoragePages : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    m_unit = NewUnitForTest(GetParam().pScreen);
    ASSERT_FALSE(m_unit.empty());
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(m_unit);
  }
  int Run(const std::string& page, const std::string& script) { return RunProgram(m_unit, "vantor", page, script); }
  std::string Out() { return ReadFile(m_unit / "vantor.out"); }
  std::string Registry() { return ReadFile(m_unit / "registry.reg"); }
  // The journal lines of one kind, as "<ms> <details>".
  std::vector<std::string> Lines(const std::string& kind) {
    std::vector<std::string> lines;
    for (const JournalLine& l : JournalLines(ReadFile(m_unit / "journal.log")))
      if (l.program == "vantor" && l.kind == kind) lines.push_back(std::to_string(l.ms) + " " + l.details);
    return lines;
  }
  long RegDword(const std::string& name) { return progtest::RegDword(Registry(), name); }
  Shot LoadShot(const std::string& name) {
    Shot s;
    EXPECT_TRUE(s.Load(m_unit / name)) << name;
    EXPECT_EQ(s.w, GetParam().w);
    EXPECT_EQ(s.h, GetParam().h);
    return s;
  }
  // The colour of a button's face, clear of its text and marks.
  static unsigned Face(const Shot& s, const int r[4]) { return s.Px(r[0] + 4 + r[2] / 40, r[1] + r[3] / 2); }
  // Whether a colour is the accent blue of a checked look.
  static bool Blue(unsigned px) { return (px & 0xFF) > ((px >> 16) & 0xFF) + 40; }

  fs::path m_unit;
};

// One tap on the start button starts Radar.exe, then 1.5 s later the VKM program,
// both from the application folder; the fallback is not tried. A tap made while the
// programs come up (each start waits 1.5 s) does not reach the page: the flag, switched
// on before, stays on and is stored on "back".
TEST_P(StoragePages, SpeedCameraPageStartsBothProgramsAndStoresTheFlag) {
  const Layout& l = GetParam();
  int code = Run("edog", "wait 500\nshot edog_open.png\n" + Tap(l.edogAuto) + "wait 200\nshot edog_auto.png\n" +
                             Tap(l.edogStart) + "wait 500\n" + Tap(l.edogAuto) + "wait 3000\n" + Tap(l.back) +
                             "wait 1000\n");
  EXPECT_EQ(code, 0) << Out();
  std::vector<std::string> launches = Lines("launch");
  ASSERT_EQ(launches.size(), 2u) << ReadFile(m_unit / "journal.log");
  ASSERT_TRUE(Like(launches[0], "# \"\\Residentflash2\\app\\Radar.exe\" \"\" pid #")) << launches[0];
  ASSERT_TRUE(Like(launches[1], "# \"\\Residentflash2\\app\\VKM\\VKM.exe\" \"\" pid #")) << launches[1];
  EXPECT_EQ(std::stol(launches[1]) - std::stol(launches[0]), 1500);
  // The page ended by itself, on "back".
  std::vector<std::string> exits = Lines("exit");
  ASSERT_EQ(exits.size(), 1u) << ReadFile(m_unit / "journal.log");
  EXPECT_EQ(exits[0].substr(exits[0].find(' ')), " 0");
  EXPECT_EQ(RegDword("AutoRunRadar"), 1);

  Shot open = LoadShot("edog_open.png"), on = LoadShot("edog_auto.png");
  EXPECT_FALSE(Blue(Face(open, l.edogAuto)));
  EXPECT_TRUE(Blue(Face(on, l.edogAuto)));
  EXPECT_EQ(Face(open, l.edogStart), Face(on, l.edogStart));
}

// Without the VKM program the fixed older location is tried at once; a program that
// cannot start costs no wait. The menu key ends the page without storing the flag.
TEST_P(StoragePages, SpeedCameraFallbackAndMenuKey) {
  const Layout& l = GetParam();
  fs::remove_all(m_unit / "ResidentFlash2" / "app" / "VKM");
  int code = Run("edog", "wait 500\n" + Tap(l.edogAuto) + "wait 200\n" + Tap(l.edogStart) +
                             "wait 500\nbroadcast SCAN_CODE_MENU 0 0\nwait 1000\n");
  EXPECT_EQ(code, 0) << Out();
  std::vector<std::string> launches = Lines("launch");
  ASSERT_EQ(launches.size(), 3u) << ReadFile(m_unit / "journal.log");
  long t0 = std::stol(launches[0]);
  EXPECT_NE(launches[0].find("Radar.exe\" \"\" pid"), std::string::npos);
  EXPECT_EQ(launches[1], std::to_string(t0 + 1500) + " \"\\Residentflash2\\app\\VKM\\VKM.exe\" \"\" error 3");
  EXPECT_EQ(launches[2], std::to_string(t0 + 1500) + " \"ResidetFlash\\APP\\VKM\\VKM.EXE\" \"\" error 3");
  EXPECT_EQ(RegDword("AutoRunRadar"), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, StoragePages, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

// The navigation path page and its file list, on each screen.
struct NaviLayout {
  int path[4], autorun[4], list[4], itemH, ok[4], cancel[4];
  int pathEdge;  // the path's text keeps this far from the button's left and right
};
const NaviLayout kNavi[] = {
    {{60, 134, 680, 90}, {60, 250, 680, 90}, {0, 72, 800, 328}, 60, {195, 404, 190, 72}, {415, 404, 190, 72}, 12},
    {{24, 74, 432, 56}, {24, 140, 432, 56}, {0, 44, 480, 180}, 36, {114, 226, 120, 44}, {246, 226, 120, 44}, 6},
};

class NaviPage : public StoragePages {
 protected:
  const NaviLayout& N() { return kNavi[GetParam().w == 800 ? 0 : 1]; }
  // A tap on row i of the file list.
  std::string Row(int i) {
    const NaviLayout& n = N();
    return "tap " + std::to_string(n.list[0] + n.list[2] / 3) + " " +
           std::to_string(n.list[1] + n.itemH * i + n.itemH / 2) + "\nwait 300\n";
  }
  std::string RegText(const std::string& name) { return RegValue(Registry(), name); }
  // The broadcasts of the card's notice, as "wParam lParam".
  std::vector<std::string> SdNotices() {
    std::vector<std::string> out;
    for (const std::string& line : Lines("broadcast")) {
      size_t p = line.find("\"QJ_WM_SDNOTIFY\" ");
      if (p != std::string::npos) out.push_back(line.substr(p + 17));
    }
    return out;
  }
};

// Down the memory card to its navigation program: the file is marked, "ok" shows its
// path on the page, and "back" stores the path and the autorun flag.
TEST_P(NaviPage, ChoosingANavigationProgramStoresPathAndAutorun) {
  const NaviLayout& n = N();
  int code = Run("navipath", "wait 500\nshot navi_open.png\n" + Tap(n.path) + "wait 500\nshot list_roots.png\n" +
                                 Row(0) + Row(1) + "shot list_folder.png\n" + Row(1) +
                                 Tap(n.ok) + "wait 500\n" + Tap(n.autorun) + "wait 300\nshot navi_chosen.png\n" +
                                 Tap(GetParam().back) + "wait 1000\n");
  EXPECT_EQ(code, 0) << Out();
  EXPECT_EQ(RegText("GpsPath"), "\"SDMMC\\\\Navi\\\\Navi.exe\"");
  EXPECT_EQ(RegDword("GpsAutoRun"), 1);
  EXPECT_EQ(SdNotices(), (std::vector<std::string>{"2 0"}));  // the card, announced once

  Shot open = LoadShot("navi_open.png"), chosen = LoadShot("navi_chosen.png");
  // The list shows the folder's program with its icon beside the "up" row.
  Shot folder = LoadShot("list_folder.png");
  const int iconX = n.list[0] + n.itemH / 2, rowY = n.list[1] + n.itemH + n.itemH / 2;
  EXPECT_NE(folder.Px(iconX, rowY), folder.Px(iconX, n.list[1] + n.itemH * 3 + n.itemH / 2));
  EXPECT_FALSE(Blue(Face(open, n.autorun)));
  EXPECT_TRUE(Blue(Face(chosen, n.autorun)));
  // The path's text changed ("\SDMMC\..." before, "SDMMC\..." after).
  int differ = 0;
  for (int x = n.path[0]; x < n.path[0] + n.path[2]; ++x)
    differ += open.Px(x, n.path[1] + n.path[3] / 2) != chosen.Px(x, n.path[1] + n.path[3] / 2);
  EXPECT_GT(differ, 0);
}

// The card taken out while its folder is shown: within a second the list is back at
// the drives (only the flash now) and the card's going is announced once; the path
// is then chosen from the flash.
TEST_P(NaviPage, RemovingTheCardReturnsToTheDrives) {
  const NaviLayout& n = N();
  int code = Run("navipath", "wait 500\n" + Tap(n.path) + "wait 500\n" + Row(0) + Row(1) +
                                 "card remove\nwait 1500\nshot list_after.png\n" + Row(0) + Row(1) + Row(1) +
                                 Tap(n.ok) + "wait 500\n" + Tap(GetParam().back) + "wait 1000\n");
  EXPECT_EQ(code, 0) << Out();
  EXPECT_EQ(RegText("GpsPath"), "\"ResidentFlash\\\\Navi\\\\Navi.exe\"");
  EXPECT_EQ(SdNotices(), (std::vector<std::string>{"2 0", "1 0"}));
  EXPECT_TRUE(fs::exists(m_unit / ".card-out" / "SDMMC" / "Navi" / "Navi.exe"));
}

// The card put in while the drives are shown: within a second it is announced once and
// listed as the first drive, so the first row leads to the card's navigation program.
TEST_P(NaviPage, InsertingTheCardAddsItToTheDrives) {
  const NaviLayout& n = N();
  int code = Run("navipath", "card remove\nwait 500\n" + Tap(n.path) + "wait 1500\ncard insert\nwait 1000\n" + Row(0) +
                                 Row(1) + Row(1) + Tap(n.ok) + "wait 500\n" + Tap(GetParam().back) + "wait 1000\n");
  EXPECT_EQ(code, 0) << Out();
  EXPECT_EQ(RegText("GpsPath"), "\"SDMMC\\\\Navi\\\\Navi.exe\"");
  EXPECT_EQ(SdNotices(), (std::vector<std::string>{"2 0"}));
}

// "cancel", and the menu key while the list is open, keep the stored path; the menu
// key ends the list and the page, which stores the flag. A stored path the page
// cannot read (not a text) is never overwritten.
TEST_P(NaviPage, CancelAndMenuKeyKeepThePath) {
  const NaviLayout& n = N();
  EXPECT_EQ(Run("navipath", "wait 500\n" + Tap(n.path) + "wait 500\n" + Row(0) + Row(1) + Row(1) + Tap(n.cancel) +
                                "wait 500\n" + Tap(n.autorun) + "wait 300\n" + Tap(n.path) + "wait 500\n" +
                                "broadcast SCAN_CODE_MENU 0 0\nwait 1000\n"),
            0)
      << Out();
  EXPECT_EQ(RegText("GpsPath"), "\"\\\\SDMMC\\\\Navi\\\\Navi.exe\"");
  EXPECT_EQ(RegDword("GpsAutoRun"), 1);

  const std::string reg = WithRegValue(Registry(), "GpsPath", "dword:00000005");
  std::ofstream(m_unit / "registry.reg") << reg;
  EXPECT_EQ(Run("navipath", "wait 500\n" + Tap(GetParam().back) + "wait 1000\n"), 0) << Out();
  EXPECT_EQ(RegDword("GpsPath"), 5);
  EXPECT_EQ(RegDword("GpsAutoRun"), 1);
}

// A close request to the main window (WM_CLOSE) while the file list is open, a
// program marked in it, ends the list as "cancel" does: the page shows again as it
// was, and "back" (which ends the run with code 0, where the list would have kept the
// program waiting) stores the path it had.
TEST_P(NaviPage, ACloseRequestEndsTheFileList) {
  const NaviLayout& n = N();
  ASSERT_EQ(Run("navipath", "wait 500\nshot page.png\n" + Tap(n.path) + "wait 500\n" + Row(0) + Row(1) + Row(1) +
                                "post SETTING_PWB 16 0 0\nwait 500\nshot closed.png\n" + Tap(GetParam().back) +
                                "wait 1000\n"),
            0)
      << Out();
  EXPECT_EQ(RegText("GpsPath"), "\"\\\\SDMMC\\\\Navi\\\\Navi.exe\"");
  EXPECT_TRUE(LoadShot("page.png").rgb == LoadShot("closed.png").rgb);
}

// A path wider than its button is cut short with an ellipsis inside the button's
// rounded edge: the edge looks as it does with no path at all (the text ran from
// border to border over it).
TEST_P(NaviPage, ALongPathStaysClearOfTheButtonEdge) {
  const NaviLayout& n = N();
  const std::string reg = Registry();
  const struct {
    const char* path;
    const char* shot;
  } paths[] = {{"\"\"", "path_none.png"},
               {"\"SDMMC\\\\Navi\\\\A very long folder name for the navigation program files\\\\Navi.exe\"",
                "path_long.png"}};
  for (const auto& p : paths) {
    std::ofstream(m_unit / "registry.reg") << WithRegValue(reg, "GpsPath", p.path);
    ASSERT_EQ(Run("navipath", std::string("wait 500\nshot ") + p.shot + "\nexit\n"), 0) << Out();
  }
  Shot none = LoadShot("path_none.png"), path = LoadShot("path_long.png");
  int textPixels = 0;
  for (int y = n.path[1]; y < n.path[1] + n.path[3]; ++y) {
    for (int x = n.path[0]; x < n.path[0] + n.path[2]; ++x) {
      const bool edge = x < n.path[0] + n.pathEdge || x >= n.path[0] + n.path[2] - n.pathEdge;
      if (path.Px(x, y) == none.Px(x, y)) continue;
      if (edge) ADD_FAILURE() << "text over the edge at " << x << "," << y;
      else ++textPixels;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(textPixels, 1000);  // the path shows
}

// An autorun flag stored as another non-zero number than 1 is on; leaving with the
// flag as it was keeps that number, and only a changed flag writes 0 or 1.
TEST_P(NaviPage, AutorunFlagsKeepTheNumberRead) {
  const struct {
    const char* page;
    const char* value;
    const int* toggle;
  } pages[] = {{"navipath", "GpsAutoRun", N().autorun}, {"edog", "AutoRunRadar", GetParam().edogAuto}};
  const struct {
    int taps;
    long stored;
  } cases[] = {{0, 5}, {2, 5}, {1, 0}};
  for (const auto& p : pages) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p.page) + " " + std::to_string(c.taps) + " taps");
      const std::string reg = WithRegValue(Registry(), p.value, "dword:00000005");
      std::ofstream(m_unit / "registry.reg") << reg;
      std::string script = "wait 500\n";
      for (int i = 0; i < c.taps; ++i) script += Tap(p.toggle) + "wait 300\n";
      ASSERT_EQ(Run(p.page, script + Tap(GetParam().back) + "wait 1000\n"), 0) << Out();
      EXPECT_EQ(RegDword(p.value), c.stored);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, NaviPage, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
