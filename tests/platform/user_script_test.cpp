// The unit's script: its grammar, pen routing to the window under the point, input
// at its own time, drags at a steady rate, a step holding the clock while it plays, the
// idle end of a program, and screenshots.
#include <pthread.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "unit_fixture.h"
#include "user_fixture.h"

TEST(ScriptGrammar, LinesAndBadLines) {
  using K = wcesim::ScriptStep;
  struct Case {
    const char* line;
    bool ok;
    K::Kind kind;
  } cases[] = {
      {"wait 250", true, K::Wait},
      {"tap 10 20", true, K::Tap},
      {"down -5 7", true, K::Down},
      {"move 1 2", true, K::Move},
      {"up 1 2", true, K::Up},
      {"drag 0 0 100 50 300", true, K::Drag},
      {"key RETURN", true, K::Key},
      {"key 0x41", true, K::Key},
      {"post \"Main Window\" 0x8001 1 -2", true, K::Post},
      {"broadcast WM_SOMETHING_CHANGED 0 0", true, K::Broadcast},
      {"event GpsReady", true, K::Event},
      {"power suspend", true, K::Power},
      {"shot shots/a.png", true, K::Shot},
      {"exit", true, K::Exit},
      {"", true, K::Blank},
      {"   # a comment", true, K::Blank},
      {"wait", false, K::Wait},
      {"wait -1", false, K::Wait},
      {"wait soon", false, K::Wait},
      {"tap 10", false, K::Tap},
      {"tap 10 y", false, K::Tap},
      {"tap 10 99999", false, K::Tap},
      {"drag 0 0 1 1", false, K::Drag},
      {"key NOSUCHKEY", false, K::Key},
      {"post Main 1 2", false, K::Post},
      {"broadcast 1 x 0", false, K::Broadcast},
      {"power off", false, K::Power},
      {"exit now", false, K::Exit},
      {"jump 1 2", false, K::Blank},
      {"post \"Main 1 2 3", false, K::Blank},
  };
  for (const Case& c : cases) {
    wcesim::ScriptStep step;
    std::string error;
    bool ok = wcesim::ParseScriptLine(c.line, step, error);
    EXPECT_EQ(ok, c.ok) << c.line << ": " << error;
    if (ok) EXPECT_EQ(step.kind, c.kind) << c.line;
    else EXPECT_FALSE(error.empty()) << c.line;
  }
  wcesim::ScriptStep step;
  std::string error;
  ASSERT_TRUE(wcesim::ParseScriptLine("post \"Main Window\" 0x8001 1 -2", step, error));
  EXPECT_EQ(step.target, "Main Window");
  EXPECT_EQ(step.lParam, -2);
  ASSERT_TRUE(wcesim::ParseScriptLine("key a", step, error));
  EXPECT_EQ(step.vk, 'A');
}

// A script's text is cut into lines as std::getline cuts it (a CR before the line end
// dropped, a last line without its line end read, a byte order mark skipped): random
// texts give the bad lines a string stream read gives, at the same line numbers.
TEST_F(WindowTest, ScriptTextsAreCutIntoLinesAsAStreamCutsThem) {
  const char* const pieces[] = {"wait 5", "tap 1 2", "tap x", "", "   ", "# note", "jump", "key A", "wait -1", "\r"};
  std::mt19937 rng(7);
  for (int round = 0; round < 100; ++round) {
    std::string text = rng() % 5 == 0 ? "\xEF\xBB\xBF" : "";
    for (int n = int(rng() % 8); n > 0; --n) {
      text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
      if (n > 1 || rng() % 2) text += rng() % 3 ? "\n" : "\r\n";
    }
    std::vector<int> badLines;
    std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      wcesim::ScriptStep step;
      std::string error;
      if (!wcesim::ParseScriptLine(line, step, error)) badLines.push_back(number);
    }
    const std::string name = "random" + std::to_string(round);
    const std::string path = wcesim::UnitRoot() + "/journal.log";
    const auto before = std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0;
    ASSERT_EQ(wcesim::ScriptStart(text, name), int(badLines.size())) << text;
    std::ifstream added(path, std::ios::binary);
    added.seekg(std::streamoff(before));
    const std::string journal((std::istreambuf_iterator<char>(added)), std::istreambuf_iterator<char>());
    for (int number : badLines)
      EXPECT_NE(journal.find(name + " line " + std::to_string(number) + ":"), std::string::npos) << text;
  }
  wcesim::ScriptStart("");
}

TEST_F(WindowTest, PenGoesToTheWindowUnderThePointOrTheCapture) {
  HWND back = Make(0, 0, 800, 480);
  HWND child = Make(500, 300, 100, 100, back);
  HWND front = Make(100, 100, 200, 100);
  HWND off = Make(0, 400, 50, 50, nullptr, WS_VISIBLE | WS_DISABLED);
  // Saved by an editor: a byte order mark and CR LF line ends.
  EXPECT_EQ(wcesim::ScriptStart("\xEF\xBB\xBFtap 150 150\r\ntap 550 350\n# bad line next\ntap x\ntap 10 10\ntap 10 410\n"
                                "wait 5\nmove 700 5"),
            1);
  RunUntil([&] { return Only(WM_MOUSEMOVE).size() >= 1; });
  std::vector<Got> downs = Only(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 3u);  // the disabled window swallows its tap
  EXPECT_EQ(downs[0].hwnd, front);
  EXPECT_EQ(downs[0].lParam, MAKELPARAM(50, 50));
  EXPECT_EQ(downs[0].wParam, (WPARAM)MK_LBUTTON);
  EXPECT_EQ(downs[1].hwnd, child);
  EXPECT_EQ(downs[1].lParam, MAKELPARAM(50, 50));
  EXPECT_EQ(downs[2].hwnd, back);
  EXPECT_EQ(Only(WM_LBUTTONUP).size(), 3u);
  EXPECT_EQ(Only(WM_MOUSEMOVE)[0].time, downs[0].time + 5);
  // The pen is no longer down at a lift, nor at a move after it.
  EXPECT_EQ(Only(WM_LBUTTONUP)[0].wParam, 0u);
  EXPECT_EQ(Only(WM_MOUSEMOVE)[0].wParam, 0u);

  // With the capture, all pen input goes to its holder, in its client coordinates.
  Log().clear();
  SetCapture(child);
  wcesim::ScriptStart("tap 150 150");
  RunUntil([&] { return Only(WM_LBUTTONUP).size() >= 1; });
  ASSERT_EQ(Only(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Only(WM_LBUTTONDOWN)[0].hwnd, child);
  EXPECT_EQ(GET_X_LPARAM(Only(WM_LBUTTONDOWN)[0].lParam), -350);
  EXPECT_EQ(GET_Y_LPARAM(Only(WM_LBUTTONDOWN)[0].lParam), -150);
  ReleaseCapture();
  DestroyWindow(off);
  DestroyWindow(front);
  DestroyWindow(back);
}

// A key goes to the window with the focus (an edit box in a page), else to the
// active window.
TEST_F(WindowTest, KeysGoToTheFocusElseToTheActiveWindow) {
  HWND page = Make(0, 0, 800, 480);
  HWND edit = Make(10, 10, 200, 30, page);
  SetActiveWindow(page);
  struct Case {
    HWND focus;
    HWND target;
  } cases[] = {{edit, edit}, {nullptr, page}};
  for (const Case& c : cases) {
    Log().clear();
    SetFocus(c.focus);
    wcesim::ScriptStart("key A");
    RunUntil([&] { return !Only(WM_KEYUP).empty(); });
    ASSERT_EQ(Only(WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(Only(WM_KEYDOWN)[0].hwnd, c.target) << (c.focus ? "focus on the edit box" : "no focus");
    EXPECT_EQ(Only(WM_KEYUP)[0].hwnd, c.target);
  }
  DestroyWindow(page);
}

// A drag moves the pen once every 10 ms of unit time, whatever its length, and
// ends with a move to its end point and the pen's release there.
TEST_F(WindowTest, DragMovesThePenAtASteadyRate) {
  HWND h = Make(0, 0, 800, 480);
  struct Case {
    int ms;
    std::vector<int> at;  // times of the moves after the pen went down
  } cases[] = {{100, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}}, {35, {10, 20, 30, 35}}, {0, {0}}};
  for (const Case& c : cases) {
    Log().clear();
    wcesim::ScriptStart("drag 100 100 200 100 " + std::to_string(c.ms) + "\nkey A");
    RunUntil([&] { return !Only(WM_KEYUP).empty(); });
    std::vector<Got> down = Only(WM_LBUTTONDOWN), moves = Only(WM_MOUSEMOVE), up = Only(WM_LBUTTONUP);
    ASSERT_EQ(down.size(), 1u);
    ASSERT_EQ(up.size(), 1u);
    ASSERT_EQ(moves.size(), c.at.size()) << c.ms << " ms";
    for (size_t i = 0; i < moves.size(); ++i) {
      EXPECT_EQ((int)(moves[i].time - down[0].time), c.at[i]) << c.ms << " ms, move " << i;
      EXPECT_EQ(GET_X_LPARAM(moves[i].lParam), c.ms ? 100 + 100 * c.at[i] / c.ms : 200) << c.ms << " ms";
    }
    EXPECT_EQ((int)(up[0].time - down[0].time), c.ms);
    EXPECT_EQ(GET_X_LPARAM(up[0].lParam), 200);
    // The key comes after the drag, to the active window.
    EXPECT_EQ(Only(WM_KEYDOWN)[0].wParam, (WPARAM)'A');
    EXPECT_GE(Only(WM_KEYDOWN)[0].time, up[0].time);
  }
  DestroyWindow(h);
}

// Input falls due at its own time, as the hardware's does: while the program sleeps
// or waits for something else, the script's pen and key steps are queued with the
// time they fell due, and the program finds them when it next looks for input.
TEST_F(WindowTest, InputFallingDueWhileTheProgramWaitsKeepsItsTime) {
  HWND h = Make(0, 0, 800, 480);
  struct Way {
    const char* name;
    std::function<void(DWORD ms)> wait;
  } ways[] = {
      {"Sleep", [](DWORD ms) { Sleep(ms); }},
      {"timed wait", [](DWORD ms) { wcesim::SchedWait(wcesim::ClockElapsedMs() + ms, [] { return false; }); }},
  };
  for (const Way& way : ways) {
    Log().clear();
    DWORD start = GetTickCount();
    wcesim::ScriptStart("wait 30\ntap 5 5\nwait 30\nkey A\ndrag 10 10 50 10 20\nkey B");
    way.wait(200);
    EXPECT_EQ(GetTickCount() - start, 200u) << way.name;
    EXPECT_TRUE(Log().empty()) << way.name;  // nothing is handled before the program looks
    RunUntil([&] { return Only(WM_KEYUP).size() >= 2; });
    EXPECT_EQ(GetTickCount() - start, 200u) << way.name;
    struct Want {
      UINT msg;
      DWORD at;
    } want[] = {{WM_LBUTTONDOWN, 30}, {WM_LBUTTONUP, 30}, {WM_KEYDOWN, 60}, {WM_KEYUP, 60}, {WM_LBUTTONDOWN, 60},
                {WM_MOUSEMOVE, 70},   {WM_MOUSEMOVE, 80}, {WM_LBUTTONUP, 80}, {WM_KEYDOWN, 80}, {WM_KEYUP, 80}};
    ASSERT_EQ(Log().size(), std::size(want)) << way.name;
    for (size_t i = 0; i < std::size(want); ++i) {
      EXPECT_EQ(Log()[i].msg, want[i].msg) << way.name << ", message " << i;
      EXPECT_EQ(Log()[i].time - start, want[i].at) << way.name << ", message " << i;
    }
  }
  DestroyWindow(h);
}

// A step takes real time to play (here a power handler that works for 300 ms). While
// it plays, every thread may wait, but the clock stays at the step's time: no other
// thread moves it on to the next step, and the steps come one after the other.
TEST(ScriptTiming, AStepBeingPlayedHoldsTheClock) {
  std::mutex mu;
  std::vector<std::string> seen;
  std::atomic<bool> resumed{false};
  uint64_t start = wcesim::ClockElapsedMs();
  auto note = [&](const std::string& what) {
    std::lock_guard<std::mutex> g(mu);
    seen.push_back(what + " " + std::to_string(wcesim::ClockElapsedMs() - start));
  };
  wcesim::SetScriptPowerHandler([&](bool suspend) {
    if (suspend) {
      note("suspend");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      note("suspended");
    } else {
      note("resume");
      resumed = true;
      wcesim::SchedNotify();
    }
  });
  // Two more threads that wait for nothing the script brings: either may play a step.
  std::atomic<bool> stop{false};
  std::vector<std::thread> others;
  for (int i = 0; i < 2; ++i) {
    wcesim::SchedThreadAnnounce();
    others.emplace_back([&] {
      wcesim::SchedThreadBegin();
      wcesim::SchedWait(UINT64_MAX, [&] { return stop.load(); });
      wcesim::SchedThreadEnd();
    });
  }
  wcesim::ScriptStart("wait 100\npower suspend\nwait 100\npower resume\n");
  wcesim::SchedWait(UINT64_MAX, [&] { return resumed.load(); });
  stop = true;
  wcesim::SchedNotify();
  for (std::thread& t : others) t.join();
  wcesim::SetScriptPowerHandler(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"suspend 100", "suspended 100", "resume 200"}));
}

// A program that only waits is ended by the platform at the idle limit, counted from
// the end of the script: its last step, or the wait after it. Time the program spends
// sleeping (an animation) is not idle time, however long it sleeps.
TEST_F(WindowTest, IdleProgramEndsWithExitIdle) {
  const struct {
    const char* script;
    bool timer;        // a timer far off: it does not keep a program alive past the limit
    DWORD sleep;       // the program sleeps first, the script playing meanwhile
    uint64_t end;      // the journal line's time, after the script's start: its end plus the limit
  } cases[] = {
      {"wait 1000\ntap 5 5", true, 0, 61000},
      {"tap 5 5\nwait 1000", false, 0, 61000},
      {"wait 1000\ntap 5 5\nwait 500", true, 0, 61500},
      {"wait 1000\ntap 5 5", true, 70000, 130000},
      {"wait 1000\ntap 5 5", false, 30000, 90000},
  };
  for (const auto& c : cases) {
    size_t before = JournalText().size();  // the lines of the cases before
    // The child goes on from the clock of this process, wherever earlier tests left it.
    const uint64_t startMs = wcesim::ClockElapsedMs();
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HWND h = Make(0, 0, 10, 10);
      if (c.timer) SetTimer(h, 1, 30000, nullptr);
      wcesim::ScriptStart(c.script);
      Sleep(c.sleep);
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.script;
    EXPECT_EQ(WEXITSTATUS(status), wcesim::kIdleExitCode) << c.script;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.script;
    // The idle limit of the test unit is the default.
    std::string journal = JournalText().substr(before);
    EXPECT_NE(journal.find(std::to_string((uint32_t)(startMs + c.end)) + " " + wcesim::ProgramName() + " exit idle"),
              std::string::npos)
        << c.script << "\n" << journal;
  }
}

// A program ended by a signal says so in the journal, with the signal's number, and
// exits with 128 plus it, as a shell reports it.
TEST_F(WindowTest, SignalEndIsJournalled) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Make(0, 0, 10, 10);  // a program's first window readies its end by a signal
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);  // so that a child that ends before it writes ends the read too
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(child, sig);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << sig;
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    std::string line = " " + wcesim::ProgramName() + " exit signal " + std::to_string(sig) + "\n";
    EXPECT_NE(JournalText().find(line), std::string::npos) << JournalText();
  }
}

// A program with an end handler, ended by a signal, ends at its next wait for input as
// at the script's "exit": the handler runs before the exit line. One that never waits
// again is ended at once by the next signal, without the handler.
TEST_F(WindowTest, SignalEndRunsTheEndHandlerAtTheNextWait) {
  for (bool waits : {true, false}) {
    const size_t before = JournalText().size();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Make(0, 0, 10, 10);
      wcesim::SetProgramEndHandler([] { wcesim::Journal("debug", "end handler of " + std::to_string(getpid())); });
      // A thread that never waits keeps the virtual clock still: no idle end meanwhile.
      wcesim::SchedThreadAnnounce();
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(1);
      MSG msg;
      if (waits)
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      for (;;) pause();
    }
    close(ready[1]);  // so that a child that ends before it writes ends the read too
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    int status = 0;
    kill(child, SIGINT);
    pid_t ended = waits ? waitpid(child, &status, 0) : 0;
    // The child that never waits took the first signal as a request: the next ends it
    // (signals sent before it took one count as one).
    for (int i = 0; ended == 0 && i < 20000; ++i) {
      usleep(100);
      if ((ended = waitpid(child, &status, WNOHANG)) == 0) kill(child, SIGINT);
    }
    if (ended == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "the child that never waits did not end";
    }
    ASSERT_TRUE(WIFEXITED(status)) << waits;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT) << waits;
    // (Other cases' programs may write to the unit's journal meanwhile.)
    const std::string journal = JournalText().substr(before);
    const std::string exitLine = " " + wcesim::ProgramName() + " exit signal 2\n";
    const size_t handlerAt = journal.find("end handler of " + std::to_string(child) + "\n");
    if (waits) {
      ASSERT_NE(handlerAt, std::string::npos) << journal;
      EXPECT_NE(journal.find(exitLine, handlerAt), std::string::npos) << journal;
    } else {
      EXPECT_EQ(handlerAt, std::string::npos) << journal;
      EXPECT_NE(journal.find(exitLine), std::string::npos) << journal;
    }
  }
}

// A run's journal has one exit line. An end that the platform makes while the
// program's own exit is under way (its display window closed a second time just as
// it ends itself; here the script's exit, played while the exit's handlers run) ends
// the process as that exit does, with its code, and writes no line of its own.
class RunEnd : public ForkedUnitTest {
 protected:
  // The program's first window (in a child): from it on, exit signals are journalled.
  static HWND FirstWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"RunEnd";
    RegisterClassW(&wc);
    return CreateWindowW(u"RunEnd", u"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
  }
  // The journal's start line and, from now on, its exit line at the program's exit.
  static void JournalThisRun() {
    char name[] = "test_platform";
    char* argv[] = {name, nullptr};
    wcesim::JournalRun(1, argv);
  }
};

HWND g_runEndWindow = nullptr;

TEST_F(RunEnd, AnEndWhileTheProgramExitsAddsNoExitLine) {
  MakeUnit("");
  auto child = [&] {
    Enter();
    g_runEndWindow = FirstWindow();
    wcesim::Journal("debug", "run end case");
    // Registered before the exit's journal line, so called after it: the script's
    // exit comes now, and the UI thread plays it while this thread's exit goes on.
    atexit([] {
      wcesim::ScriptStart("exit\n");
      PostMessageW(g_runEndWindow, WM_NULL, 0, 0);
      for (;;) pause();
    });
    JournalThisRun();
    wcesim::SchedThreadAnnounce();  // a thread that never begins: the clock stays, no idle end
    std::thread([] { exit(7); }).detach();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    _exit(9);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(Journal("exit"), std::vector<std::string>{"7"});
}

// The program's end handler ending the program itself while the platform ends it (the
// script's exit): that exit, on the same thread, is the run's end, with its code and
// one exit line. (The alarm only ends a child that would wait for itself for good.)
TEST_F(RunEnd, AnExitFromTheEndHandlerIsTheRunsEnd) {
  MakeUnit("");
  auto child = [&] {
    Enter();
    alarm(60);
    FirstWindow();
    JournalThisRun();
    wcesim::SetProgramEndHandler([] { exit(4); });
    wcesim::ScriptStart("exit\n");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    _exit(9);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(4), "");
  EXPECT_EQ(Journal("exit"), std::vector<std::string>{"4"});
}

// An exit signal that comes once the run's end is journalled (the program's exit goes
// on after its line) ends the program at once, as that end does, without a line.
TEST_F(RunEnd, ASignalAfterTheExitLineAddsNoExitLine) {
  MakeUnit("");
  auto child = [&] {
    Enter();
    FirstWindow();
    atexit([] {  // registered before the exit's journal line, so called after it
      kill(getpid(), SIGTERM);
      for (;;) pause();
    });
    JournalThisRun();
    exit(7);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(Journal("exit"), std::vector<std::string>{"7"});
}

// An exit signal that comes while the run's exit line waits for the journal's lock
// (which another program holds) is taken once the line is written, as the writing
// thread lets the signals in again: the end is journalled then, and the signal ends
// the program with that end's code and no line of its own. The other program is a
// thread here, born with the exit signals held back, so that only the writing thread
// can take the signal.
TEST_F(RunEnd, ASignalWhileTheExitLineWaitsForTheJournalAddsNoExitLine) {
  MakeUnit("");
  const std::string journal = m_unit + "/journal.log";
  auto child = [&] {
    Enter();
    FirstWindow();
    JournalThisRun();
    sigset_t exitSignals, before;
    sigemptyset(&exitSignals);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&exitSignals, sig);
    pthread_sigmask(SIG_BLOCK, &exitSignals, &before);
    const int other = open(journal.c_str(), O_RDWR | O_APPEND);
    if (other < 0 || flock(other, LOCK_EX) != 0) _exit(3);
    std::thread([other] {
      while (!WaitsForAFileLock(getpid())) sched_yield();
      kill(getpid(), SIGTERM);
      flock(other, LOCK_UN);
    }).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    exit(7);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(Journal("exit"), std::vector<std::string>{"7"});
}

// The platform's end of a program (here the script's exit) while another of its
// threads is in the middle of a change of a shared file gives the change up whole, as
// an exit signal does: no temporary file stays, the file is as it was, and its
// generation is even again. The change's temporary file is made a pipe here, which
// stops its write half way.
TEST_F(RunEnd, AnEndInTheMiddleOfAChangeLeavesNoTemporary) {
  MakeUnit("");
  const std::string file = m_unit + "/a.ini";
  auto child = [&] {
    Enter();
    WriteHostFile(file, "[a]\nb=0\n");
    FirstWindow();
    const int pipeEnd = PipeForTheFirstChange(file);
    if (pipeEnd < 0) _exit(3);
    wcesim::SchedThreadAnnounce();  // the writer, unknown to the scheduler: the clock stays
    std::thread([file] {
      wcesim::UpdateFileLocked(file, [](std::string& text) {
        text = std::string(65536, 'x');
        return true;
      });
      _exit(5);  // not stopped in its pipe
    }).detach();
    // Once the pipe is full, the change waits in its write: the script's exit comes then.
    if (!WaitUntilTheChangeIsHeld(pipeEnd)) _exit(6);
    wcesim::ScriptStart("exit\n");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    _exit(7);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  ExpectTheChangeGivenUp(m_unit, file, "[a]\nb=0\n");
  EXPECT_EQ(Journal("exit"), std::vector<std::string>{"script"});
}

TEST_F(WindowTest, ShotWritesTheScreenAsPng) {
  struct Local {
    static LRESULT CALLBACK Proc(HWND hw, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hw, &ps);
        RECT r = {0, 0, 10, 10};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &r, red);
        DeleteObject(red);
        EndPaint(hw, &ps);
        WindowTest::Log().push_back({hw, m, 0, 0, 0});
        return 0;
      }
      return WindowTest::Proc(hw, m, w, l);
    }
  };
  HWND h = Make(30, 40, 10, 10);
  SetWindowLongPtrW(h, GWL_WNDPROC, (LONG_PTR)Local::Proc);
  std::string name = "tmp/user_shot_" + std::to_string(getpid()) + ".png";
  std::string host = wcesim::UnitRoot() + "/" + name;
  // ".." stays within the unit, as in every path of the unit.
  wcesim::ScriptStart("shot ../../" + name + "\ntap 35 45");
  RunUntil([&] { return !Only(WM_LBUTTONUP).empty(); });  // the whole tap: nothing of it left queued
  ASSERT_FALSE(Only(WM_PAINT).empty());
  std::string png = ReadFile(host);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // The window drew at its place on the screen: its DC's origin is the window's corner.
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetPixel(screen, 30, 40), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(screen, 39, 49), RGB(255, 0, 0));
  EXPECT_NE(GetPixel(screen, 29, 40), RGB(255, 0, 0));
  ReleaseDC(nullptr, screen);
  std::filesystem::remove(host);
  DestroyWindow(h);
}
