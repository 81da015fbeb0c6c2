// The window manager's queues: message order, sending across threads, timers on the
// virtual clock, capture, registered and broadcast messages.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "unit_fixture.h"
#include "user_fixture.h"

TEST_F(WindowTest, PostedBeforePaintBeforeTimer) {
  HWND h = Make(0, 0, 100, 100);
  UpdateWindow(h);  // paints at once, before any message is taken
  ASSERT_EQ(Only(WM_PAINT).size(), 1u);
  Log().clear();
  SetTimer(h, 7, 10, nullptr);
  Sleep(20);  // the timer is due
  InvalidateRect(h, nullptr, TRUE);
  PostMessageW(h, WM_USER + 1, 0, 0);
  PostMessageW(h, WM_USER + 2, 0, 0);
  RunUntil([&] { return Log().size() >= 4; });
  ASSERT_EQ(Log().size(), 4u);
  EXPECT_EQ(Log()[0].msg, (UINT)WM_USER + 1);
  EXPECT_EQ(Log()[1].msg, (UINT)WM_USER + 2);
  EXPECT_EQ(Log()[2].msg, (UINT)WM_PAINT);
  EXPECT_EQ(Log()[3].msg, (UINT)WM_TIMER);
  EXPECT_EQ(Log()[3].wParam, 7u);
  // The paint validated the window: no second WM_PAINT is made.
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  DestroyWindow(h);
}

TEST_F(WindowTest, PeekNoRemoveLeavesTheMessage) {
  HWND h = Make(0, 0, 10, 10, nullptr, 0);
  PostMessageW(h, WM_USER + 5, 1, 2);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_USER + 5);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_USER + 5);
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  PostQuitMessage(4);
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.wParam, 4u);
  DestroyWindow(h);
}

// A window filter takes the messages of that window and of its children, not those
// of another window.
TEST_F(WindowTest, AWindowFilterTakesItsChildrensMessagesToo) {
  HWND parent = Make(0, 0, 100, 100, nullptr, 0);
  HWND child = Make(10, 10, 20, 20, parent, 0);
  HWND other = Make(200, 0, 50, 50, nullptr, 0);
  PostMessageW(other, WM_USER + 1, 0, 0);
  PostMessageW(child, WM_USER + 2, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, parent, WM_USER, WM_USER + 9, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, child);
  EXPECT_EQ(msg.message, (UINT)WM_USER + 2);
  EXPECT_FALSE(PeekMessageW(&msg, parent, WM_USER, WM_USER + 9, PM_REMOVE));
  ASSERT_TRUE(PeekMessageW(&msg, other, WM_USER, WM_USER + 9, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_USER + 1);
  DestroyWindow(other);
  DestroyWindow(parent);
}

TEST_F(WindowTest, SendMessageFromAnotherThreadRunsOnTheOwnerThread) {
  HWND h = Make(0, 0, 10, 10, nullptr, 0);
  // The worker adds wParam to a sum through the window; the window procedure records
  // the thread it ran on.
  static std::thread::id ranOn;
  static long long sum;
  sum = 0;
  struct Local {
    static LRESULT CALLBACK Proc(HWND hw, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_USER) {
        ranOn = std::this_thread::get_id();
        sum += (long long)w;
        return (LRESULT)w * 2;
      }
      return WindowTest::Proc(hw, m, w, l);
    }
  };
  SetWindowLongPtrW(h, GWL_WNDPROC, (LONG_PTR)Local::Proc);
  bool allRight = true;
  wcesim::SchedThreadAnnounce();
  std::thread worker([&] {
    wcesim::SchedThreadBegin();
    for (WPARAM i = 1; i <= 50; ++i) allRight = allRight && SendMessageW(h, WM_USER, i, 0) == (LRESULT)i * 2;
    PostMessageW(h, WM_USER + 9, 0, 0);
    wcesim::SchedThreadEnd();
  });
  RunUntil([&] { return !Only(WM_USER + 9).empty(); });
  worker.join();
  EXPECT_TRUE(allRight);
  EXPECT_EQ(sum, 50 * 51 / 2);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  DestroyWindow(h);
}

TEST_F(WindowTest, TwelveSecondsOfTimersTakeNoRealTime) {
  auto start = std::chrono::steady_clock::now();
  HWND h = Make(0, 0, 10, 10, nullptr, 0);
  DWORD t0 = GetTickCount();
  SetTimer(h, 1, 1000, nullptr);
  SetTimer(h, 2, 3000, nullptr);
  RunUntil([&] { return Only(WM_TIMER).size() >= 16; });
  std::vector<Got> ticks = Only(WM_TIMER);
  ASSERT_EQ(ticks.size(), 16u);
  // Timer 1 at every second, timer 2 at every third; the earlier-set one first on ties.
  std::vector<std::pair<UINT_PTR, DWORD>> want;
  for (DWORD s = 1; s <= 12; ++s) {
    want.push_back({1, s * 1000});
    if (s % 3 == 0) want.push_back({2, s * 1000});
  }
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(ticks[i].wParam, want[i].first) << i;
    EXPECT_EQ(ticks[i].time - t0, want[i].second) << i;
  }
  // (Less real time than unit time: timers that waited for real would take as long.)
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
  DestroyWindow(h);
}

// A thread busy for several periods finds one WM_TIMER, not one for every period it
// missed, and the next comes a period after it was taken; a timer set again starts
// over from then and is taken after a timer set before it that falls due with it.
TEST_F(WindowTest, TimersComeOnceWhenLateAndStartOverWhenSetAgain) {
  struct Case {
    const char* what;
    std::function<void(HWND)> set;
    std::vector<std::pair<UINT_PTR, DWORD>> ticks;  // id and time after the start
  } cases[] = {
      {"busy for three periods",
       [](HWND h) {
         SetTimer(h, 5, 100, nullptr);
         Sleep(350);
       },
       {{5, 350}, {5, 450}}},
      {"set again",
       [](HWND h) {
         SetTimer(h, 1, 300, nullptr);
         Sleep(50);
         SetTimer(h, 2, 150, nullptr);  // due at 200
         Sleep(50);
         SetTimer(h, 1, 100, nullptr);  // due at 200 too, not at 300
       },
       {{2, 200}, {1, 200}}},
  };
  for (const Case& c : cases) {
    Log().clear();
    HWND h = Make(0, 0, 10, 10, nullptr, 0);
    DWORD t0 = GetTickCount();
    c.set(h);
    RunUntil([&] { return Only(WM_TIMER).size() >= c.ticks.size(); });
    std::vector<Got> ticks = Only(WM_TIMER);
    ASSERT_EQ(ticks.size(), c.ticks.size()) << c.what;
    for (size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_EQ(ticks[i].wParam, c.ticks[i].first) << c.what << ", tick " << i;
      EXPECT_EQ(ticks[i].time - t0, c.ticks[i].second) << c.what << ", tick " << i;
    }
    DestroyWindow(h);
  }
}

TEST_F(WindowTest, KillTimerDropsAWmTimerNotYetTaken) {
  HWND h = Make(0, 0, 10, 10, nullptr, 0);
  SetTimer(h, 3, 10, nullptr);
  Sleep(50);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  EXPECT_TRUE(KillTimer(h, 3));
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(KillTimer(h, 3));
  // A destroyed window takes its timers along.
  SetTimer(h, 4, 10, nullptr);
  DestroyWindow(h);
  Sleep(50);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, CaptureChangesTellTheLoser) {
  HWND a = Make(0, 0, 10, 10);
  HWND b = Make(20, 0, 10, 10);
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(SetCapture(a), a);  // the same holder: no notice
  EXPECT_TRUE(Only(WM_CAPTURECHANGED).empty());
  EXPECT_EQ(SetCapture(b), a);
  ASSERT_EQ(Only(WM_CAPTURECHANGED).size(), 1u);
  EXPECT_EQ(Only(WM_CAPTURECHANGED)[0].hwnd, a);
  EXPECT_EQ((HWND)Only(WM_CAPTURECHANGED)[0].lParam, b);
  EXPECT_EQ(GetCapture(), b);
  ReleaseCapture();
  ASSERT_EQ(Only(WM_CAPTURECHANGED).size(), 2u);
  EXPECT_EQ(Only(WM_CAPTURECHANGED)[1].hwnd, b);
  EXPECT_EQ(Only(WM_CAPTURECHANGED)[1].lParam, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  SetCapture(a);
  DestroyWindow(a);
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(b);
}

// The window that loses the focus is told, and whom it went to: to another window, to
// nobody, and when it is disabled while it has the focus (before it hears of the
// disabling). Disabling a window without the focus leaves the focus alone.
TEST_F(WindowTest, FocusChangesTellTheLoser) {
  static std::vector<Got> seen;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_SETFOCUS || m == WM_KILLFOCUS || m == WM_ENABLE) seen.push_back({h, m, w, l, 0});
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"FocusTestWnd";
  RegisterClassW(&wc);
  HWND a = CreateWindowExW(0, u"FocusTestWnd", u"a", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExW(0, u"FocusTestWnd", u"b", WS_VISIBLE, 20, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(a && b);
  SetFocus(nullptr);  // wherever earlier cases left it
  const struct {
    const char* what;
    std::function<void()> act;
    std::vector<Got> want;  // hwnd, message, wParam
    HWND focus;
  } cases[] = {
      {"a takes it", [&] { SetFocus(a); }, {{a, WM_SETFOCUS, 0, 0, 0}}, a},
      {"b takes it", [&] { SetFocus(b); }, {{a, WM_KILLFOCUS, (WPARAM)b, 0, 0}, {b, WM_SETFOCUS, (WPARAM)a, 0, 0}}, b},
      {"a disabled", [&] { EnableWindow(a, FALSE); }, {{a, WM_ENABLE, FALSE, 0, 0}}, b},
      {"b disabled",
       [&] { EnableWindow(b, FALSE); },
       {{b, WM_KILLFOCUS, 0, 0, 0}, {b, WM_ENABLE, FALSE, 0, 0}},
       nullptr},
      {"b enabled", [&] { EnableWindow(b, TRUE); }, {{b, WM_ENABLE, TRUE, 0, 0}}, nullptr},
      {"b takes it again", [&] { SetFocus(b); }, {{b, WM_SETFOCUS, 0, 0, 0}}, b},
      {"nobody takes it", [&] { SetFocus(nullptr); }, {{b, WM_KILLFOCUS, 0, 0, 0}}, nullptr},
  };
  for (const auto& c : cases) {
    seen.clear();
    c.act();
    ASSERT_EQ(seen.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].hwnd, c.want[i].hwnd) << c.what << ", message " << i;
      EXPECT_EQ(seen[i].msg, c.want[i].msg) << c.what << ", message " << i;
      EXPECT_EQ(seen[i].wParam, c.want[i].wParam) << c.what << ", message " << i;
    }
    EXPECT_EQ(GetFocus(), c.focus) << c.what;
  }
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(WindowTest, BroadcastReachesTopLevelWindowsAndTheJournal) {
  std::string name = "UserTestBroadcast" + std::to_string(getpid());
  UINT msg = RegisterWindowMessageW(wcesim::FromUtf8(name).c_str());
  ASSERT_GE(msg, 0xC000u);
  HWND a = Make(0, 0, 10, 10);
  HWND b = Make(0, 0, 10, 10, nullptr, 0);  // hidden ones too
  HWND child = Make(0, 0, 5, 5, a);
  PostMessageW(HWND_BROADCAST, msg, 5, 6);
  PostMessageW(a, WM_USER + 9, 0, 0);
  RunUntil([&] { return !Only(WM_USER + 9).empty(); });
  std::vector<Got> got = Only(msg);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE((got[0].hwnd == a && got[1].hwnd == b) || (got[0].hwnd == b && got[1].hwnd == a));
  EXPECT_EQ(got[0].wParam, 5u);
  EXPECT_NE(JournalText().find(wcesim::ProgramName() + " broadcast \"" + name + "\" 5 6"), std::string::npos);
  DestroyWindow(child);
  DestroyWindow(a);
  DestroyWindow(b);
}

// The numbers another program (a child made by fork) gets for the names, in order;
// 0 for each when it could not tell.
std::vector<UINT> RegisteredByAnotherProgram(const std::vector<std::string>& names) {
  std::vector<UINT> n(names.size(), 0);
  int fds[2];
  if (pipe(fds) != 0) return n;
  const size_t bytes = n.size() * sizeof(UINT);
  pid_t child = fork();
  if (child == 0) {
    for (size_t i = 0; i < names.size(); ++i) n[i] = RegisterWindowMessageW(wcesim::FromUtf8(names[i]).c_str());
    _exit(write(fds[1], n.data(), bytes) == (ssize_t)bytes ? 0 : 1);
  }
  if (child < 0 || read(fds[0], n.data(), bytes) != (ssize_t)bytes) std::fill(n.begin(), n.end(), 0);
  if (child > 0) waitpid(child, nullptr, 0);
  close(fds[0]);
  close(fds[1]);
  return n;
}

TEST_F(WindowTest, RegisteredNumbersAreTheSameInEveryProgram) {
  std::string base = "UserTestShared" + std::to_string(getpid());
  const std::vector<UINT> n = RegisteredByAnotherProgram({base + "B", base + "A"});
  // This process asks in the other order, and without regard to case.
  UINT a = RegisterWindowMessageW(wcesim::FromUtf8(base + "a").c_str());
  UINT b = RegisterWindowMessageW(wcesim::FromUtf8(base + "B").c_str());
  EXPECT_EQ(b, n[0]);
  EXPECT_EQ(a, n[1]);
  EXPECT_NE(a, b);
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

// A program keeps the names of the table as it last read them; names that another
// program registers afterwards are read from the table when asked for, with the
// numbers that program gave them, and the names kept keep their numbers.
TEST_F(WindowTest, NamesRegisteredAfterALookUpHaveTheNumbersTheOtherProgramGave) {
  std::string base = "UserTestLater" + std::to_string(getpid());
  const UINT first = RegisterWindowMessageW(wcesim::FromUtf8(base + "First").c_str());
  ASSERT_GE(first, 0xC000u);
  const std::vector<UINT> n = RegisteredByAnotherProgram({base + "Q", base + "R", base + "FIRST"});
  EXPECT_EQ(n[2], first);
  EXPECT_EQ(RegisterWindowMessageW(wcesim::FromUtf8(base + "r").c_str()), n[1]);
  EXPECT_EQ(RegisterWindowMessageW(wcesim::FromUtf8(base + "q").c_str()), n[0]);
  EXPECT_EQ(RegisterWindowMessageW(wcesim::FromUtf8(base + "first").c_str()), first);
  EXPECT_GE(n[0], 0xC000u);
  EXPECT_NE(n[0], n[1]);
  EXPECT_NE(n[0], first);
}

TEST_F(WindowTest, WindowsAndClasses) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = u"usertestwnd";
  EXPECT_EQ(RegisterClassW(&wc), 0);  // exists, whatever the case
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);
  HWND h = Make(10, 20, 30, 40);
  RECT r;
  ASSERT_TRUE(GetWindowRect(h, &r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 60);
  HWND c = Make(5, 5, 10, 10, h);
  POINT p = {20, 30};
  ScreenToClient(c, &p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 5);
  EXPECT_EQ(GetParent(c), h);
  EXPECT_TRUE(SetWindowTextW(h, u"Main"));
  WCHAR text[8];
  EXPECT_EQ(GetWindowTextW(h, text, 8), 4);
  EXPECT_EQ(FindWindowW(nullptr, u"main"), h);
  EXPECT_EQ(FindWindowW(u"UserTestWnd", nullptr), h);
  EXPECT_EQ(GetForegroundWindow(), h);
  EXPECT_EQ(UnregisterClassW(u"UserTestWnd", nullptr), FALSE);  // windows are left
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_FALSE(IsWindow(c));  // children go with their parent
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_TRUE(UnregisterClassW(u"UserTestWnd", nullptr));
}

// Each class alive has an atom of its own, also after another class went and a new
// one came.
TEST_F(WindowTest, ClassAtomsAreUniqueAmongTheClassesAlive) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  const char16_t* names[] = {u"UserTestAtomA", u"UserTestAtomB", u"UserTestAtomC"};
  std::vector<ATOM> atoms;
  for (const char16_t* name : {names[0], names[1]}) {
    wc.lpszClassName = name;
    atoms.push_back(RegisterClassW(&wc));
  }
  EXPECT_TRUE(UnregisterClassW(names[0], nullptr));
  wc.lpszClassName = names[2];
  const ATOM third = RegisterClassW(&wc);
  EXPECT_NE(third, 0);
  EXPECT_NE(third, atoms[1]);
  EXPECT_NE(atoms[0], 0);
  EXPECT_NE(atoms[1], 0);
  EXPECT_NE(atoms[0], atoms[1]);
  EXPECT_TRUE(UnregisterClassW(names[1], nullptr));
  EXPECT_TRUE(UnregisterClassW(names[2], nullptr));
}

TEST_F(WindowTest, MessageBoxGoesToTheJournal) {
  std::u16string text = u"Saved " + wcesim::FromUtf8(std::to_string(getpid()));
  EXPECT_EQ(MessageBoxW(nullptr, text.c_str(), u"Note", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, text.c_str(), u"Ask", MB_YESNO), IDYES);
  EXPECT_NE(JournalText().find("msgbox \"Note\" \"" + wcesim::ToUtf8(text) + "\""), std::string::npos);
}

// A window's DC shows only what lies within its ancestors and on the 800 x 480
// screen of the test unit (the clip box is in the window's own coordinates).
TEST_F(WindowTest, WindowDcIsCutToItsAncestorsAndTheScreen) {
  struct Case {
    const char* name;
    RECT parent;  // x, y, width, height; width 0: the window is a top-level one
    RECT wnd;     // x, y, width, height (relative to the parent)
    RECT box;
  } cases[] = {
      {"inside", {}, {10, 20, 100, 50}, {0, 0, 100, 50}},
      {"past the right and bottom edges", {}, {700, 400, 300, 200}, {0, 0, 100, 80}},
      {"past the top left corner", {}, {-30, -10, 100, 50}, {30, 10, 100, 50}},
      {"child past its parent", {100, 100, 50, 50}, {20, 30, 100, 100}, {0, 0, 30, 20}},
      {"child of a parent past the screen", {750, 0, 200, 100}, {10, 10, 100, 20}, {0, 0, 40, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND parent = c.parent.right == 0 ? nullptr : Make(c.parent.left, c.parent.top, c.parent.right, c.parent.bottom);
    HWND h = Make(c.wnd.left, c.wnd.top, c.wnd.right, c.wnd.bottom, parent);
    HDC dc = GetDC(h);
    RECT box = {};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.top, c.box.top);
    EXPECT_EQ(box.right, c.box.right);
    EXPECT_EQ(box.bottom, c.box.bottom);
    ReleaseDC(h, dc);
    DestroyWindow(parent ? parent : h);
  }
}

// A number that cannot be written to the unit's table is not handed out: another
// program would give it to another name.
TEST(RegisteredMessages, NoNumberWithoutTheUnitsTable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string unit = HostTestUnit() + "/tmp/RegisteredMessages_NoTable";
  EXPECT_EXIT(
      {
        WriteHostFile(unit + "/unit.ini", "[clock]\nmode=virtual\n");
        std::filesystem::create_directories(unit + "/window_messages.txt");  // the table cannot be written
        setenv("WCE_UNIT", unit.c_str(), 1);
        SetLastError(0);
        UINT n = RegisterWindowMessageW(u"NoTableMessage");
        exit(n == 0 && GetLastError() != 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "cannot register the window message");
  std::filesystem::remove_all(unit);
}

// A new name takes the number after the highest of the unit's table, whatever order
// and damage the table has, on a line of its own; a table that holds 0xFFFF gives no
// more numbers. (Exit codes: 1 the number, 2 the table afterwards.)
TEST(RegisteredMessages, ANewNameTakesTheNumberAfterTheHighestOfTheTable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string unit = HostTestUnit() + "/tmp/RegisteredMessages_Table";
  const struct {
    const char* table;
    UINT number;
    const char* after;
  } cases[] = {
      {"0xC000 A\n0xC001 B", 0xC002, "0xC000 A\n0xC001 B\n0xC002 New\n"},  // its last line cut off
      {"0xC005 A\n0xC001 B\n", 0xC006, "0xC005 A\n0xC001 B\n0xC006 New\n"},
      {"0x10000 X\n0xC000 A\n", 0xC001, "0x10000 X\n0xC000 A\n0xC001 New\n"},  // no registered message's number
      {"0xFFFF Z\n", 0, "0xFFFF Z\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EXIT(
        {
          std::filesystem::remove_all(unit);
          WriteHostFile(unit + "/unit.ini", "[clock]\nmode=virtual\n");
          WriteHostFile(unit + "/window_messages.txt", c.table);
          setenv("WCE_UNIT", unit.c_str(), 1);
          const UINT n = RegisterWindowMessageW(u"New");
          exit(n != c.number ? 1 : ReadHostFile(unit + "/window_messages.txt") != c.after ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }
  std::filesystem::remove_all(unit);
}
