// The unit's window display as a person sees it: vantor on a private X server (Xvfb),
// its window read back from the server and compared with the unit's own screenshot.
// Skipped where the build has no X11 or the machine no Xvfb.
#include "program_unit.h"

#ifdef WCE_TEST_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace progtest;

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The process id an X server wrote into the lock file of display n, -1 for none.
pid_t LockOwner(int n) {
  std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
  long pid = -1;
  return lock >> pid ? (pid_t)pid : -1;
}

// A private X server and a connection to it; the server is stopped with the object.
// Display numbers are tried from one of the process's own until a server starts
// there (a number in use makes Xvfb end at once). A connection counts only when the
// server that answers is this one: while it is still ending, the server that holds
// the number answers on its socket too.
class Xvfb {
 public:
  ::Display* Start() {
    for (int n = 100 + getpid() % 800, tries = 0; tries < 20; ++n, ++tries) {
      m_display = ":" + std::to_string(n);
      m_pid = fork();
      if (m_pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        execlp("Xvfb", "Xvfb", m_display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", (char*)nullptr);
        _exit(127);
      }
      if (m_pid < 0) return nullptr;
      // Waits for the server to answer, or to end (then the next number).
      for (int wait = 0; wait < 2000; ++wait) {
        if (::Display* dpy = XOpenDisplay(m_display.c_str())) {
          if (LockOwner(n) == m_pid) return dpy;
          XCloseDisplay(dpy);  // another's server: this one ends, or is ended here
          kill(m_pid, SIGTERM);
          waitpid(m_pid, nullptr, 0);
          m_pid = -1;
          break;
        }
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
          m_pid = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (m_pid > 0) return nullptr;
    }
    return nullptr;
  }
  ~Xvfb() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  const std::string& Display() const { return m_display; }
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
};

// How far the window's picture lies from the screenshot: the largest difference of
// one colour channel (the window may widen 5 and 6 bits to 8 its own way); 256 when
// the sizes differ or the window cannot be read.
int WindowDistance(::Display* dpy, Window w, const Shot& shot) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable || a.width != shot.w || a.height != shot.h)
    return 256;
  XImage* img = XGetImage(dpy, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!img) return 256;
  int worst = 0;
  for (int y = 0; y < shot.h; ++y)
    for (int x = 0; x < shot.w; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      const unsigned s = shot.Px(x, y);
      for (int shift : {16, 8, 0})
        worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((s >> shift) & 0xFF)));
    }
  XDestroyImage(img);
  return worst;
}

// A private X server whose mapped windows the test watches (X errors of a window gone
// meanwhile are ignored), and a window unit on the real clock for the program.
class WindowDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
    m_dpy = m_server.Start();
    ASSERT_NE(m_dpy, nullptr) << "no X server started";
    XSetErrorHandler(IgnoreXError);
    XSelectInput(m_dpy, DefaultRootWindow(m_dpy), SubstructureNotifyMask);
    XSync(m_dpy, False);
    ASSERT_NO_FATAL_FAILURE(MakeUnit());
  }
  void TearDown() override {
    // Nothing the programs of the unit started outlives the test; what did is ended.
    const std::vector<pid_t> left = ProcessesOfTheUnit();
    for (pid_t pid : left) kill(pid, SIGKILL);
    EXPECT_TRUE(left.empty()) << left.size() << " process(es) of the unit still ran after the test";
    if (m_dpy) XCloseDisplay(m_dpy);
    if (!HasFailure() && !m_unit.empty()) fs::remove_all(m_unit);
  }
  // The processes whose environment names this unit: the programs and what they started.
  std::vector<pid_t> ProcessesOfTheUnit() const {
    const std::string mark = "WCE_UNIT=" + m_unit.string();
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream environ(entry.path() / "environ", std::ios::binary);
      for (std::string var; std::getline(environ, var, '\0');)
        if (var == mark) {
          found.push_back((pid_t)std::stol(name));
          break;
        }
    }
    return found;
  }
  // Adds the windows mapped since the last look to MAPPED.
  void TakeMaps(std::vector<Window>& mapped) {
    while (XPending(m_dpy)) {
      XEvent e;
      XNextEvent(m_dpy, &e);
      if (e.type == MapNotify && e.xmap.event == DefaultRootWindow(m_dpy)) mapped.push_back(e.xmap.window);
    }
  }
  void MakeUnit() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_unit = fs::path(WCE_PROGRAM_TEST_DIR) / (std::string(info->test_suite_name()) + "_" + info->name());
    const std::string make = std::string(WCE_NEWUNIT) + " --template " + WCE_UNIT_TEMPLATE +
                             " --backend window --clock real " + m_unit.string() + " >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
  }
  // Starts the unit's PROGRAM (with ARG, or none) on the server's display with the
  // script; its output goes to PROGRAM.out in the unit.
  // ENV: more variables for it, NAME=VALUE, or NAME alone to unset one.
  pid_t Launch(const std::string& program, const char* arg, const std::string& script,
               const std::vector<std::string>& env = {}) {
    std::ofstream(m_unit / "script.txt") << script;
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(m_unit.c_str()) != 0) _exit(127);
      for (const std::string& var : env) {
        const size_t eq = var.find('=');
        if (eq == std::string::npos)
          unsetenv(var.c_str());
        else
          setenv(var.substr(0, eq).c_str(), var.c_str() + eq + 1, 1);
      }
      setenv("DISPLAY", m_server.Display().c_str(), 1);
      setenv("WCE_UNIT", m_unit.c_str(), 1);
      setenv("WCE_SCRIPT", (m_unit / "script.txt").c_str(), 1);
      const std::string out = program + ".out", path = "./" + program;
      if (!freopen(out.c_str(), "w", stdout) || !freopen(out.c_str(), "a", stderr)) _exit(127);
      execl(path.c_str(), path.c_str(), arg, (char*)nullptr);
      _exit(127);
    }
    return pid;
  }
  Xvfb m_server;
  ::Display* m_dpy = nullptr;
  fs::path m_unit;
};

// A display number held by another server is passed over: the connection is to a
// server of the test's own, on a number of its own.
TEST(WindowDisplayServer, ANumberInUseIsPassedOver) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
  Xvfb other, own;
  ::Display* pOther = other.Start();  // on the number the next server tries first
  ASSERT_NE(pOther, nullptr);
  ::Display* pOwn = own.Start();
  ASSERT_NE(pOwn, nullptr);
  EXPECT_NE(own.Display(), other.Display());
  EXPECT_EQ(LockOwner(std::stoi(own.Display().substr(1))), own.Pid());
  XCloseDisplay(pOwn);
  XCloseDisplay(pOther);
}

// The page comes up in one window, mapped once, showing what the unit's screen shows,
// also after a tap changed it (the window is drawn again when the screen changed).
TEST_F(WindowDisplay, PageShowsInOneWindowMappedOnce) {
  const struct {
    const char* page;
    const char* script;  // holds the program on its page until the test ends it
  } kCases[] = {
      {"usb", "shot page.png\nwait 600000\n"},
      {"language", "wait 500\ntap 400 176\nwait 600\nshot page.png\nwait 600000\n"},  // the second language
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.page);
    fs::remove(m_unit / "page.png");
    const pid_t pid = Launch("vantor", c.page, c.script);
    ASSERT_GT(pid, 0);

    std::vector<Window> mapped;
    int distance = 256;
    Shot shot;
    // Watches until the window shows the page (or, to stop a broken run, a minute passes).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (distance > 7 && std::chrono::steady_clock::now() < giveUp && waitpid(pid, nullptr, WNOHANG) == 0) {
      TakeMaps(mapped);
      if (shot.rgb.empty() && !shot.Load(m_unit / "page.png")) shot = Shot();
      if (!shot.rgb.empty() && !mapped.empty()) distance = WindowDistance(m_dpy, mapped.back(), shot);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XSync(m_dpy, False);
    TakeMaps(mapped);

    EXPECT_LE(distance, 7) << ReadFile(m_unit / "vantor.out");
    EXPECT_EQ(mapped.size(), 1u);
  }
}

// A program in a window starts no session message bus where the environment names
// none (SDL asks one for input methods): dbus-launch, which would start one, is a
// program of the test's own here, first on the path, that notes its run.
TEST_F(WindowDisplay, AWindowStartsNoMessageBus) {
  const fs::path bin = m_unit / "test-bin", ran = m_unit / "dbus-launch-ran";
  fs::create_directories(bin);
  std::ofstream(bin / "dbus-launch") << "#!/bin/sh\ntouch '" << ran.string() << "'\nexit 1\n";
  fs::permissions(bin / "dbus-launch", fs::perms::owner_all);
  const char* path = getenv("PATH");
  const pid_t pid = Launch("vantor", "usb", "wait 600000\n",
                           {"DBUS_SESSION_BUS_ADDRESS", "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")});
  ASSERT_GT(pid, 0);

  // The bus is asked for before the window is made; a minute stops a broken run.
  std::vector<Window> mapped;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (mapped.empty() && std::chrono::steady_clock::now() < giveUp && waitpid(pid, nullptr, WNOHANG) == 0) {
    TakeMaps(mapped);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  // What the program started has a moment to run or end.
  for (int wait = 0; wait < 200 && !ProcessesOfTheUnit().empty(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  EXPECT_FALSE(mapped.empty()) << ReadFile(m_unit / "vantor.out");
  EXPECT_FALSE(fs::exists(ran)) << "the program ran dbus-launch";
}

// What a window manager sends when the user closes the window.
void SendClose(::Display* dpy, Window w) {
  XEvent close = {};
  close.xclient.type = ClientMessage;
  close.xclient.window = w;
  close.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, w, False, NoEventMask, &close);
  XFlush(dpy);
}

// Closing the display window asks the program to close, as the device's shell does
// (WM_CLOSE): each program ends its own way. The input panel's host journals what was
// typed; the viewer stops the capture and gives back the sound and the task bar it
// hid (the programs after it find the task bar shown); vantor, whose window stays, is
// ended by the platform.
TEST_F(WindowDisplay, ClosingTheWindowEndsEachProgramItsOwnWay) {
  struct Case {
    const char* program;
    const char* arg;
    const char* script;
    const char* ready;  // the journal text once the program is where the close comes
    int windows;        // its top-level windows asked to close
    const char* end;    // its exit line
    std::vector<const char*> ini;  // unit.ini afterwards
  } cases[] = {
      // "q" on the keyboard at the bottom of the 800x480 screen, then the host waits.
      {"siphost", nullptr, "wait 200\ntap 258 396\nwait 600000\n", " sip SendCharEvents ", 2, "siphost exit 0", {}},
      {"scopeview", nullptr, "wait 200\ncamera signal\nwait 600000\n", "Has Signal", 1, "scopeview exit 0",
       {"[window.taskbar]\nclass=HHTaskBar\ntitle=\nvisible=1", "stop_reason=1", "avin=0"}},
      {"vantor", "usb", "wait 600000\n", "vantor start", 1, "vantor exit window closed", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    fs::remove(m_unit / "journal.log");
    const pid_t pid = Launch(c.program, c.arg, c.script);
    ASSERT_GT(pid, 0);
    std::vector<Window> mapped;
    auto ready = [&] { return ReadFile(m_unit / "journal.log").find(c.ready) != std::string::npos; };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while ((mapped.empty() || !ready()) && std::chrono::steady_clock::now() < giveUp &&
           waitpid(pid, nullptr, WNOHANG) == 0) {
      TakeMaps(mapped);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int status = -1;
    if (!mapped.empty()) {
      SendClose(m_dpy, mapped.back());
      const auto endBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < endBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }

    const std::string out = ReadFile(m_unit / (std::string(c.program) + ".out"));
    ASSERT_FALSE(mapped.empty()) << out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << out;
    const std::string j = ReadFile(m_unit / "journal.log");
    EXPECT_NE(j.find(" debug display window closed: WM_CLOSE to " + std::to_string(c.windows) + " window(s)\n"),
              std::string::npos)
        << j;
    const size_t end = j.find(std::string(" ") + c.end + "\n");
    EXPECT_NE(end, std::string::npos) << j;
    const std::vector<JournalLine> lines = JournalLines(j);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const JournalLine& l) { return l.kind == "exit"; }), 1)
        << j;
    if (std::string(c.program) == "siphost") {
      EXPECT_LT(j.find("siphost sip text \"q\""), end) << j;
    }
    const std::string ini = ReadFile(m_unit / "unit.ini");
    for (const char* part : c.ini) EXPECT_NE(ini.find(part), std::string::npos) << part << "\n" << ini;
  }
}

#ifdef WCE_FIRSTPIXEL
// The window-timing tool as a developer runs it: on a window unit it reports vantor's
// first picture and one map of its window; on a unit of the headless display (made
// without options, as the ready-made one is) it fails and says what the unit needs; a
// program the unit does not have is named as such, not blamed on the display. With a
// tap (-t) it sees the window answer the pen's press and its lift on a list row, and
// says so when the window does not answer or the point lies beside it. A window that
// stays black (scopeview without a camera) is named as such, with the way to a picture.
TEST_F(WindowDisplay, FirstPixelTimesThePageAndNamesTheBackendItNeeds) {
  auto firstpixel = [&](const fs::path& unit, std::string& out, const std::string& program = "vantor",
                        const std::string& page = "usb", const std::string& options = "",
                        const std::string& env = "") {
    const fs::path file = m_unit / "firstpixel.out";
    const std::string cmd = env + "DISPLAY=" + m_server.Display() + " " + WCE_FIRSTPIXEL + " " + options + unit.string() +
                            " " + program + " " + page + " >" + file.string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    out = ReadFile(file);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out;
  EXPECT_EQ(firstpixel(m_unit, out), 0) << out;
  EXPECT_NE(out.find("run 1: first picture after "), std::string::npos) << out;
  EXPECT_NE(out.find("window mapped 1 time\n"), std::string::npos) << out;
  EXPECT_EQ(firstpixel(m_unit, out, "vantor", "language", "-t 400,176 "), 0) << out;  // the second language's row
  EXPECT_NE(out.find("run 1: the window changed "), std::string::npos) << out;
  EXPECT_EQ(out.find("-1.0 ms"), std::string::npos) << out;
  // A tap the page does not answer (its title) fails and says so; one beside the window is refused.
  EXPECT_EQ(firstpixel(m_unit, out, "vantor", "language", "-t 400,36 "), 1) << out;
  EXPECT_NE(out.find("run 1: the window did not change within a second of the pen's press at 400,36 (tap a point"),
            std::string::npos)
      << out;
  EXPECT_EQ(firstpixel(m_unit, out, "vantor", "language", "-t 900,100 "), 2) << out;
  EXPECT_NE(out.find("firstpixel: -t 900,100 lies outside the window (800x480); give a point of the page\n"),
            std::string::npos)
      << out;
  // scopeview's window stays black until the camera brings a picture: firstpixel says
  // that a script can bring it, and with the script it sees the picture.
  EXPECT_EQ(firstpixel(m_unit, out, "scopeview", ""), 1) << out;
  EXPECT_NE(out.find("run 1: no picture within 10 s (window mapped 1 time)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("its window stayed black; a program that waits for something before it draws takes a script:"
                     " WCE_SCRIPT=FILE"),
            std::string::npos)
      << out;
  std::ofstream(m_unit / "camera.txt") << "camera signal\n";
  EXPECT_EQ(firstpixel(m_unit, out, "scopeview", "", "", "WCE_SCRIPT=" + (m_unit / "camera.txt").string() + " "), 0)
      << out;
  EXPECT_EQ(firstpixel(m_unit, out, "vantr"), 2) << out;
  EXPECT_EQ(out, "firstpixel: " + fs::canonical(m_unit).string() + "/vantr is no program of the unit: No such file or directory\n");

  const fs::path headless = m_unit.string() + "-headless";
  const std::string make = std::string(WCE_NEWUNIT) + " --template " + WCE_UNIT_TEMPLATE + " " + headless.string() +
                           " >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  EXPECT_EQ(firstpixel(headless, out), 1) << out;
  EXPECT_NE(out.find("ended before it showed a picture"), std::string::npos) << out;
  EXPECT_NE(out.find("needs [display] backend=window (tools/unit/newunit --backend window"), std::string::npos) << out;
  fs::remove_all(headless);
}
#endif

}  // namespace
#endif
