// The UI library on its own in a unit: dlgshow shows the tap dialog of its small
// dataset pack in a fresh unit, a script taps it, and the journal and the
// screenshots show what the taps did.
#include "program_unit.h"

#include <sstream>

namespace {

using namespace progtest;

// Places on the 800x480 screen, as the fixture's layout puts them.
const int kPadX = 400, kPadY = 240;    // the square, 300,140 200x200
const int kCountY = 384;               // the line of the count, 0,360 800x48
const int kDoneX = 736, kDoneY = 432;  // the mark, 704,400 64x64

std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

class DlgShow : public OwnScreenUnitTest {
 protected:
  void SetUp() override {
    OwnScreenUnitTest::SetUp();
    if (HasFatalFailure()) return;
    PutDlgShow(m_unit);
  }
  int Run(const std::string& script, const std::string& env = "") {
    return RunProgram(m_unit, "dlgshow", "", script, env);
  }
  Shot LoadShot(const std::string& name) {
    Shot s;
    EXPECT_TRUE(s.Load(m_unit / name)) << name;
    EXPECT_EQ(s.w, 800);
    EXPECT_EQ(s.h, 480);
    return s;
  }
  // Sets the unit for the window display.
  void AskForTheWindow() {
    std::string ini = ReadFile(m_unit / "unit.ini");
    const std::string headless = "backend=headless";
    ASSERT_NE(ini.find(headless), std::string::npos);
    std::ofstream(m_unit / "unit.ini") << ini.replace(ini.find(headless), headless.size(), "backend=window");
  }
  // A script that a program with no window runs as it would headless: the square
  // tapped once, red in after.png, and the mark's end. Runs it with ENV before the
  // program's environment; the exit code.
  int RunTapAndShot(const std::string& env) {
    fs::remove(m_unit / "after.png");
    fs::remove(m_unit / "journal.log");
    return Run("wait 300\ntap " + At(kPadX, kPadY) + "\nwait 100\nshot after.png\ntap " + At(kDoneX, kDoneY) +
                   "\nwait 100\n",
               env);
  }
  void ExpectTheTapAndShotPlayed() {
    EXPECT_NE(Journal().find("dlgshow debug done after 1 taps"), std::string::npos) << Journal();
    Shot after = LoadShot("after.png");
    EXPECT_GT(Red(after.Px(kPadX, kPadY)), Green(after.Px(kPadX, kPadY)));
  }
  static int Red(unsigned px) { return int(px >> 16); }
  static int Green(unsigned px) { return int((px >> 8) & 0xFF); }
  // Whether any pixel of row y differs between the two shots.
  static bool RowDiffers(const Shot& a, const Shot& b, int y) {
    for (int x = 0; x < a.w; ++x)
      if (a.Px(x, y) != b.Px(x, y)) return true;
    return false;
  }
};

TEST_F(DlgShow, TapsTurnTheSquareAndCountUntilTheMarkEndsTheRun) {
  // A tap on the title is nobody's tap.
  int code = Run("wait 300\nshot before.png\ntap 400 30\ntap " + At(kPadX, kPadY) + "\nwait 100\nshot after.png\n" +
                 "tap " + At(kPadX + 90, kPadY - 90) + "\nwait 100\ntap " + At(kDoneX, kDoneY) + "\nwait 100\n");
  EXPECT_EQ(code, 0) << ReadFile(m_unit / "dlgshow.out");
  std::string journal = Journal();
  EXPECT_TRUE(Like(journal, "*dlgshow debug pad tapped 1\n"
                            "# dlgshow debug pad tapped 2\n"
                            "# dlgshow debug done after 2 taps\n*"))
      << journal;
  EXPECT_EQ(journal.find("exit idle"), std::string::npos);

  Shot before = LoadShot("before.png"), after = LoadShot("after.png");
  // The square is green until its first tap, then red.
  EXPECT_GT(Green(before.Px(kPadX, kPadY)), Red(before.Px(kPadX, kPadY)));
  EXPECT_GT(Red(after.Px(kPadX, kPadY)), Green(after.Px(kPadX, kPadY)));
  // The count line was written anew; the title and the page around it were not.
  EXPECT_TRUE(RowDiffers(before, after, kCountY));
  EXPECT_FALSE(RowDiffers(before, after, 30));
  EXPECT_FALSE(RowDiffers(before, after, 100));
  // The mark is blended: its corners show the page, its middle does not.
  const unsigned page = before.Px(600, 440);
  EXPECT_EQ(before.Px(705, 401), page);
  EXPECT_NE(before.Px(kDoneX, kDoneY - 20), page);
}

TEST_F(DlgShow, APenLiftedOffTheSquareIsNoTapAndTheIdleRunEnds) {
  // Down on the square, up beside it; then down beside it, up on it.
  int code = Run("wait 300\ndown " + At(kPadX, kPadY) + "\nmove 650 240\nup 650 240\nwait 50\n" +
                 "down 650 240\nmove " + At(kPadX, kPadY) + "\nup " + At(kPadX, kPadY) + "\nwait 100\nshot end.png\n");
  // Nobody ends the dialog: the unit ends the run once it has idled long enough.
  EXPECT_EQ(code, 3) << ReadFile(m_unit / "dlgshow.out");
  std::string journal = Journal();
  EXPECT_EQ(journal.find("pad tapped"), std::string::npos) << journal;
  EXPECT_NE(journal.find("dlgshow exit idle"), std::string::npos) << journal;
  Shot end = LoadShot("end.png");
  EXPECT_GT(Green(end.Px(kPadX, kPadY)), Red(end.Px(kPadX, kPadY)));
}

// The program ends with steps of its script still to come, by itself (the mark) or by
// the script's exit: the run says how many (a wait does not count), on stderr and in
// the journal before its end, and plays none of them.
TEST_F(DlgShow, StepsLeftWhenTheProgramEndsAreReported) {
  const struct {
    std::string end;      // the step that ends the program
    const char* before;   // the journal line before the report
    const char* after;    // and after it
  } cases[] = {
      {"tap " + At(kDoneX, kDoneY), "done after 0 taps", "exit 0"},
      {"exit", "start \\dlgshow", "exit script"},
  };
  for (const auto& c : cases) {
    fs::remove(m_unit / "journal.log");
    int code = Run("wait 300\n" + c.end + "\nwait 100\ntap " + At(kPadX, kPadY) + "\nwait 100\nshot late.png\nwait 100\n");
    EXPECT_EQ(code, 0) << c.end;
    const std::string out = ReadFile(m_unit / "dlgshow.out");
    EXPECT_NE(out.find("dlgshow: script: 2 steps not played\n"), std::string::npos) << c.end << "\n" << out;
    const std::string journal = Journal();
    EXPECT_TRUE(Like(journal, std::string("*") + c.before + "\n# dlgshow debug script: 2 steps not played\n# dlgshow " +
                                  c.after + "\n"))
        << journal;
    EXPECT_FALSE(fs::exists(m_unit / "late.png")) << c.end;
  }
}

// A script that cannot be read ends the program at once: one line saying why, exit 2,
// and the run's journal ends with its exit as every run's does.
TEST_F(DlgShow, AScriptThatCannotBeReadEndsTheRun) {
  fs::create_directories(m_unit / "folder");
  const std::pair<std::string, std::string> cases[] = {
      {"folder", "Is a directory"},
      {"missing.txt", "No such file or directory"},
  };
  for (const auto& [name, why] : cases) {
    fs::remove(m_unit / "journal.log");
    const fs::path script = m_unit / name;
    std::string cmd = "cd " + m_unit.string() + " && WCE_UNIT=" + m_unit.string() + " WCE_SCRIPT=" + script.string() +
                      " ./dlgshow >dlgshow.out 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << name;
    EXPECT_EQ(WEXITSTATUS(status), 2) << name;
    const std::string out = ReadFile(m_unit / "dlgshow.out");
    EXPECT_EQ(out, "dlgshow: cannot read the script " + script.string() + ": " + why + "\n") << name;
    const std::string journal = Journal();
    EXPECT_TRUE(Like(journal, "# dlgshow start \\dlgshow\n# dlgshow debug cannot read the script " + script.string() +
                                  ": " + why + "\n# dlgshow exit 2\n"))
        << journal;
  }
}

// A script's post is one journal line, also to a stand-in window of the unit (the task
// bar), which journals a program's posts itself.
TEST_F(DlgShow, AScriptsPostIsOneJournalLine) {
  int code = Run("wait 300\npost HHTaskBar 0x400 1 2\npost nowhere 0x400 3 4\nexit\n");
  EXPECT_EQ(code, 0) << ReadFile(m_unit / "dlgshow.out");
  const std::string journal = Journal();
  EXPECT_TRUE(Like(journal, "# dlgshow start \\dlgshow\n# dlgshow post \"HHTaskBar\" 0x0400 1 2\n"
                            "# dlgshow post \"nowhere\" 0x0400 3 4 (no such window)\n"
                            "# dlgshow exit script\n"))
      << journal;
}

// A screenshot that cannot be written is one line on stderr naming the file and why;
// the run goes on.
TEST_F(DlgShow, AShotThatCannotBeWrittenSaysWhyInOneLine) {
  std::ofstream(m_unit / "blocker") << "a file";
  fs::create_directories(m_unit / "folder.png");
  const std::pair<std::string, std::string> cases[] = {
      {"blocker/x.png", "Not a directory"},
      {"folder.png", "Is a directory"},
  };
  for (const auto& [name, why] : cases) {
    EXPECT_EQ(Run("wait 300\nshot " + name + "\ntap " + At(kDoneX, kDoneY) + "\nwait 100\n"), 0) << name;
    std::istringstream out(ReadFile(m_unit / "dlgshow.out"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
      if (line.find("cannot") != std::string::npos) lines.push_back(line);
    const std::string want = "dlgshow: script: cannot write the screen to " + (m_unit / name).string() + ": " + why;
    EXPECT_EQ(lines, std::vector<std::string>{want}) << name;
  }
}

// A unit set for a window, with DISPLAY naming a display no server answers: the
// program says once that it runs headless, and runs as it would there, taps and
// screenshots included.
TEST_F(DlgShow, AWindowUnitWithoutADisplayServerRunsHeadless) {
  AskForTheWindow();
  // A display number with no server's socket.
  int display = 4093;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(display))) --display;
  // SDL's probe of the display leaves memory of the system's message bus library,
  // not the program's, which the leak check of a sanitizer build would report.
  std::ofstream(m_unit / "leaks.supp") << "leak:libdbus-1.so\n";
  EXPECT_EQ(RunTapAndShot("env -u WAYLAND_DISPLAY DISPLAY=:" + std::to_string(display) +
                          " LSAN_OPTIONS=suppressions=" + (m_unit / "leaks.supp").string() + ":print_suppressions=0 "),
            0);
  const std::string out = ReadFile(m_unit / "dlgshow.out");
  const size_t said = out.find("running headless\n");
  EXPECT_NE(said, std::string::npos) << out;
  EXPECT_EQ(out.find("running headless", said + 1), std::string::npos) << out;
  ExpectTheTapAndShotPlayed();
}

// A unit whose \Windows folder has no font file that can be used draws no text and
// says once why, naming the files it looks for when it found none; the dialog works
// as before.
TEST_F(DlgShow, AUnitWithoutUsableFontsSaysWhyOnce) {
  const fs::path windows = m_unit / "Windows";
  for (const auto& e : fs::directory_iterator(windows))
    if (e.path().extension() == ".ttf") fs::remove(e.path());
  const struct {
    std::string file;  // put into \Windows, when given
    std::string said;
  } cases[] = {
      {"", "gdi: no font files (.ttf, .ttc or .otf) in " + windows.string() + "; text is not drawn\n"},
      {"broken.ttf", "gdi: no usable fonts in " + windows.string() + "; text is not drawn\n"},
  };
  for (const auto& c : cases) {
    if (!c.file.empty()) std::ofstream(windows / c.file) << "no font";
    EXPECT_EQ(RunTapAndShot(""), 0) << c.file;
    EXPECT_EQ(ReadFile(m_unit / "dlgshow.out"), c.said);
    ExpectTheTapAndShotPlayed();
  }
}

#ifdef WCE_SDL_STUB_DIR
// A window that SDL2 cannot make whole is taken down again with what was made of it,
// newest first, and SDL is quit (as it is when SDL itself cannot start): no empty
// window stays on the desktop, and the program says once that it runs headless and
// runs so. SDL2 is a stand-in here that fails at the call named and lists the calls.
TEST_F(DlgShow, AWindowThatCannotBeMadeWholeIsTakenDownAgain) {
  AskForTheWindow();
  const struct {
    std::string fails;
    std::string said;                // stderr, after "dlgshow: "
    std::vector<std::string> calls;  // from the failed one on (SDL_GetError aside)
  } cases[] = {
      {"SDL_Init", "no window display", {"SDL_Init", "SDL_Quit"}},
      {"SDL_CreateWindow", "cannot open the display window", {"SDL_CreateWindow", "SDL_Quit"}},
      {"SDL_CreateRenderer", "cannot open the display window",
       {"SDL_CreateRenderer", "SDL_DestroyWindow", "SDL_Quit"}},
      {"SDL_CreateTexture", "cannot open the display window",
       {"SDL_CreateTexture", "SDL_DestroyRenderer", "SDL_DestroyWindow", "SDL_Quit"}},
  };
  const fs::path calls = m_unit / "sdl_calls.txt";
  for (const auto& c : cases) {
    fs::remove(calls);
    EXPECT_EQ(RunTapAndShot("env -u WAYLAND_DISPLAY DISPLAY=:0 LD_LIBRARY_PATH=" WCE_SDL_STUB_DIR
                            " WCE_SDL_STUB_FAIL=" + c.fails + " WCE_SDL_STUB_CALLS=" + calls.string() + " "),
              0)
        << c.fails;
    EXPECT_EQ(ReadFile(m_unit / "dlgshow.out"),
              "dlgshow: " + c.said + " (stub: " + c.fails + " failed); running headless\n");
    std::vector<std::string> seen;
    std::istringstream in(ReadFile(calls));
    for (std::string line; std::getline(in, line);)
      if (line == c.fails || (!seen.empty() && line != "SDL_GetError")) seen.push_back(line);
    EXPECT_EQ(seen, c.calls);
    ExpectTheTapAndShotPlayed();
  }
}
#endif

}  // namespace
