// The AV-in viewer as a person tries it: a fresh unit, the real scopeview, a script
// of camera events, taps, power changes and the exit message; then the journal,
// registry.reg, unit.ini and screenshots.
#include <sstream>
#include <thread>

#include "program_unit.h"

namespace {

using namespace progtest;

// The test card's quarters as the screen shows them (800 x 480).
constexpr unsigned R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, Y = 0xFFFF00;

class Scopeview : public OwnScreenUnitTest {
 protected:
  int Run(const std::string& script) { return RunProgram(m_unit, "scopeview", "", script); }
  std::string Ini() { return ReadFile(m_unit / "unit.ini"); }
  std::string Registry() { return ReadFile(m_unit / "registry.reg"); }
  // The four quarters of a screenshot: top-left, top-right, bottom-left, bottom-right.
  std::vector<unsigned> Quarters(const std::string& name) {
    Shot s;
    EXPECT_TRUE(s.Load(m_unit / name)) << name;
    if (s.w != 800 || s.h != 480) return {};
    return {s.Px(200, 120), s.Px(600, 120), s.Px(200, 360), s.Px(600, 360)};
  }
  // The capture requests in the order they were sent: "code" for a control code,
  // "reset", each with the rotation and mirror words of its block ("2 r1 m0").
  std::vector<std::string> Requests(const std::string& journal) {
    std::vector<std::string> out;
    // The 1024-byte block, whose trailing zero bytes the journal counts:
    // "MDK1: 0x88000408 HEX[ and N zero bytes] -> RESULT".
    for (const std::string& details : JournalDetails(journal, "scopeview", "ioctl MDK1: 0x88000408")) {
      std::string hex = details.substr(0, details.find(' '));
      if (Like(details, hex + " and # zero bytes -> *"))
        hex += std::string(2 * std::stoul(details.substr(hex.size() + 5)), '0');
      EXPECT_EQ(hex.size(), 2048u) << details;
      if (hex.size() != 2048) continue;
      auto byte = [&](size_t i) { return std::stoul(hex.substr(i * 2, 2), nullptr, 16); };
      if (byte(0) == 1) {
        out.push_back("reset");
        continue;
      }
      out.push_back(std::to_string(byte(4)) + " r" + std::to_string(byte(16 + 36)) + " m" +
                    std::to_string(byte(16 + 40)));
    }
    return out;
  }
};

// Signal, a rotation tap, a mirror tap, loss, suspend (a picture then is dropped),
// resume, a picture again and the exit message.
TEST_F(Scopeview, FollowsTheCameraThroughTapsLossSuspendAndResume) {
  std::string script =
      "wait 200\n"
      "camera signal\n"
      "wait 200\n"
      "shot s1.png\n"
      "tap 100 240\n"  // left half: a quarter turn
      "wait 200\n"
      "shot s2.png\n"
      "tap 700 240\n"  // right half: mirrored
      "wait 200\n"
      "shot s3.png\n"
      "camera loss\n"
      "wait 200\n"
      "shot s4.png\n"
      "power suspend\n"
      "wait 200\n"
      "camera signal\n"
      "wait 200\n"
      "power resume\n"
      "wait 200\n"
      "camera signal\n"
      "wait 200\n"
      "shot s5.png\n"
      "post scopeview 0x7002 0 0\n";
  ASSERT_EQ(Run(script), 0) << ReadFile(m_unit / "scopeview.out");
  std::string j = Journal();

  // The pictures: upright, a quarter turn clockwise, that mirrored; gone after the
  // loss (the window hides over the empty desktop); back as the registry keeps it.
  EXPECT_EQ(Quarters("s1.png"), (std::vector<unsigned>{R, G, B, Y}));
  EXPECT_EQ(Quarters("s2.png"), (std::vector<unsigned>{B, R, Y, G}));
  EXPECT_EQ(Quarters("s3.png"), (std::vector<unsigned>{R, B, G, Y}));
  EXPECT_NE(Quarters("s4.png")[0], R);
  EXPECT_EQ(Quarters("s5.png"), (std::vector<unsigned>{R, B, G, Y}));

  std::vector<std::string> want = {
      "1 r0 m0", "4 r0 m0",                                   // start: probe, no signal, stop
      "reset", "1 r0 m0", "32 r0 m0", "2 r0 m0",              // signal: reset, probe, start
      "4 r0 m0", "1 r0 m0", "32 r1 m0", "2 r1 m0",            // rotation tap
      "4 r1 m0", "1 r1 m0", "32 r1 m1", "2 r1 m1",            // mirror tap
      "4 r1 m1",                                              // loss
      "1 r1 m1", "4 r1 m1",                                   // resume: probe, stop (the picture in between dropped)
      "reset", "1 r1 m1", "32 r1 m1", "2 r1 m1",              // signal
      "4 r1 m1",                                              // exit
  };
  EXPECT_EQ(Requests(j), want);
  // The run between its start and its end; each 1024-byte request is a line a person can read.
  const size_t lastLine = j.rfind('\n', j.size() - 2) + 1;
  EXPECT_EQ(j.substr(j.find(' '), j.find('\n') + 1 - j.find(' ')), " scopeview start \\scopeview\n") << j;
  EXPECT_EQ(j.substr(j.find(' ', lastLine)), " scopeview exit 0\n") << j;
  std::istringstream lines(j);
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 300u) << line;

  // The audio path: to AV-in once per picture, back at the loss and at the exit.
  EXPECT_EQ(Occurrences(j, "waveOutMessage 0x00000454"), 2u);
  EXPECT_EQ(Occurrences(j, "waveOutMessage 0x00000455"), 2u);
  EXPECT_NE(j.find("broadcast 0x9202 0 0"), std::string::npos);
  EXPECT_NE(j.find("broadcast \"MTK3351_AV-IN\" 1 0"), std::string::npos);
  EXPECT_NE(j.find("[scopeview]Received suspend message"), std::string::npos);
  EXPECT_NE(j.find("====HandleSystemResume===="), std::string::npos);
  // Every worker ended before the program did.
  EXPECT_NE(j.find("CAMERA_PowMonitorThread  exit!!"), std::string::npos);

  std::string reg = Registry();
  EXPECT_NE(reg.find("\"AvinFlag\"=dword:00000001"), std::string::npos) << reg;
  EXPECT_NE(reg.find("\"AvinRote\"=dword:00000001"), std::string::npos) << reg;
  std::string ini = Ini();
  EXPECT_NE(ini.find("stop_reason=1"), std::string::npos);  // the exit's stop
  EXPECT_NE(ini.find("avin=0"), std::string::npos);         // the unit's own sound again
  // The task bar was hidden for the viewer's life and shown again at its end.
  EXPECT_NE(ini.find("[window.taskbar]\nclass=HHTaskBar\ntitle=\nvisible=1"), std::string::npos) << ini;
}

// Taps are ignored while the unit sleeps and taken again once it has woken: a tap
// after the resume turns the picture.
TEST_F(Scopeview, ATapAfterAResumeTurnsThePicture) {
  ASSERT_EQ(Run("wait 200\ncamera signal\nwait 200\npower suspend\nwait 200\npower resume\nwait 200\n"
                "camera signal\nwait 200\ntap 100 240\nwait 200\nshot turned.png\npost scopeview 0x7002 0 0\n"),
            0)
      << ReadFile(m_unit / "scopeview.out");
  EXPECT_EQ(Quarters("turned.png"), (std::vector<unsigned>{B, R, Y, G}));
}

// The power key (another program's 0x7001) stops the picture, and from then on taps
// restart nothing, on either half, until the unit has slept and woken: then the next
// picture starts and a tap turns it.
TEST_F(Scopeview, ThePowerKeyStopsThePictureAndItsTapsUntilTheResume) {
  ASSERT_EQ(Run("wait 200\ncamera signal\nwait 200\npost scopeview 0x7001 0 0\nwait 200\ntap 100 240\nwait 200\n"
                "tap 700 240\nwait 200\npower suspend\nwait 200\npower resume\nwait 200\ncamera signal\nwait 200\n"
                "tap 100 240\nwait 200\npost scopeview 0x7002 0 0\n"),
            0)
      << ReadFile(m_unit / "scopeview.out");
  std::vector<std::string> want = {
      "1 r0 m0", "4 r0 m0",                         // start: probe, no signal, stop
      "reset",   "1 r0 m0", "32 r0 m0", "2 r0 m0",  // signal
      "4 r0 m0",                                    // the power key; the two taps: nothing
      "1 r0 m0", "4 r0 m0",                         // resume: probe, stop
      "reset",   "1 r0 m0", "32 r0 m0", "2 r0 m0",  // signal
      "4 r0 m0", "1 r0 m0", "32 r1 m0", "2 r1 m0",  // rotation tap
      "4 r1 m0",                                    // exit
  };
  EXPECT_EQ(Requests(Journal()), want) << Journal();
}

// Asked to close (WM_CLOSE, as the shell asks, or the unit's display window closed)
// while the picture shows, the viewer ends as on its exit message: the capture stopped
// for the exit, the unit's own sound and the task bar back.
TEST_F(Scopeview, AskedToCloseEndsAsOnItsExitMessage) {
  ASSERT_EQ(Run("camera signal\nwait 100\nshot on.png\npost scopeview 0x0010 0 0\n"), 0);
  EXPECT_EQ(Quarters("on.png"), (std::vector<unsigned>{R, G, B, Y}));
  std::string j = Journal();
  EXPECT_NE(j.find("Received exit message, exit now"), std::string::npos) << j;
  EXPECT_EQ(j.substr(j.rfind(" scopeview ")), " scopeview exit 0\n") << j;
  std::string ini = Ini();
  EXPECT_NE(ini.find("stop_reason=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("avin=0"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[window.taskbar]\nclass=HHTaskBar\ntitle=\nvisible=1"), std::string::npos) << ini;
}

// Four rotation taps come back upright, with mirroring off. The taps are further apart than
// the double-click time: the viewer's window takes double-clicks and ignores them.
TEST_F(Scopeview, FourRotationTapsComeBackUpright) {
  std::string script = "camera signal\nwait 100\ntap 700 100\nwait 100\n";
  for (int i = 0; i < 4; ++i) script += "tap 100 100\nwait 600\n";
  script += "shot s.png\npost scopeview 0x7002 0 0\n";
  ASSERT_EQ(Run(script), 0);
  EXPECT_EQ(Quarters("s.png"), (std::vector<unsigned>{R, G, B, Y}));
  std::string reg = Registry();
  EXPECT_NE(reg.find("\"AvinFlag\"=dword:00000000"), std::string::npos) << reg;
  EXPECT_NE(reg.find("\"AvinRote\"=dword:00000000"), std::string::npos) << reg;
}

// The stored orientation counts only as 4-byte dwords in range; anything else starts
// upright and unmirrored.
TEST_F(Scopeview, StoredOrientationIsCheckedAtStart) {
  struct Case {
    const char* flag;
    const char* rote;
    const char* seen;
  } cases[] = {
      {"dword:00000001", "dword:00000003", "m_FligData=1,m_Rotate=3"},
      {"dword:00000001", "dword:00000007", "m_FligData=1,m_Rotate=0"},
      {"dword:00000005", "dword:00000002", "m_FligData=1,m_Rotate=2"},
      {"hex:01,00", "dword:00000002", "m_FligData=0,m_Rotate=0"},  // a failed first read skips the second
      {"dword:00000000", "\"2\"", "m_FligData=0,m_Rotate=0"},
  };
  std::string base = ReadFile(m_unit / "registry.reg");
  for (const Case& c : cases) {
    const std::string reg = WithRegValue(WithRegValue(base, "AvinFlag", c.flag), "AvinRote", c.rote);
    std::ofstream(m_unit / "registry.reg") << reg;
    fs::remove(m_unit / "journal.log");
    ASSERT_EQ(Run("post scopeview 0x7002 0 0\n"), 0) << c.seen;
    EXPECT_NE(Journal().find(c.seen), std::string::npos) << c.seen << "\n" << Journal();
  }
}

// A second start while one runs shows its box and ends, leaving the first alone.
TEST_F(Scopeview, SecondInstanceIsRefused) {
  std::string ini = Ini();
  ini = ReplaceAll(ini, "mode=virtual", "mode=real");
  std::ofstream(m_unit / "unit.ini") << ini;
  // The first waits on the real clock for longer than the test runs: it is ended below.
  const pid_t first = Start("scopeview", "", "wait 120000\nexit\n");
  ASSERT_GT(first, 0);
  // The second starts once the first holds the instance name (its next line follows
  // CreateMutexW), however long the first takes to start.
  for (int i = 0; i < 60000 && waitpid(first, NULL, WNOHANG) == 0; ++i) {
    if (JournalTime(Journal(), "scopeview", "debug [scopeview]: Get AV-IN Message ID") >= 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Refused, the second plays none of its script; had it started alone, the exit at
  // the end ends it rather than leaving it waiting for good on the real clock.
  EXPECT_EQ(Run("wait 30000\nexit\n"), 0);
  std::string j = Journal();
  EXPECT_NE(j.find("msgbox"), std::string::npos) << j;
  EXPECT_NE(j.find("scopeview.exe is already running!"), std::string::npos) << j;
  // The first runs on, undisturbed, until it is told to end (Ctrl-C).
  EXPECT_EQ(waitpid(first, NULL, WNOHANG), 0);
  kill(first, SIGINT);
  EXPECT_EQ(Finish(first), 128 + SIGINT);
  EXPECT_NE(Journal().find("scopeview exit signal 2\n"), std::string::npos) << Journal();
}

}  // namespace
