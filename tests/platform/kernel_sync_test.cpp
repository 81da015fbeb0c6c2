// Events, threads, waits and critical sections on the test unit's virtual clock: a
// wait that ends by its timeout, or by a thread that sleeps first, takes no real
// time and ends at the same tick every run.
#include <unistd.h>

#include <chrono>
#include <string>

#include "unit_fixture.h"
#include "user_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Waiter {
  HANDLE event;
  DWORD timeout;
};

DWORD WINAPI WaitAndReturn(LPVOID param) {
  Waiter* w = static_cast<Waiter*>(param);
  return WaitForSingleObject(w->event, w->timeout);
}

HANDLE Start(LPTHREAD_START_ROUTINE fn, void* param, DWORD flags = 0, DWORD* id = nullptr) {
  HANDLE h = CreateThread(nullptr, 0, fn, param, flags, id);
  EXPECT_NE(h, nullptr);
  return h;
}

DWORD ExitCode(HANDLE thread) {
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  return code;
}

// Lets virtual time pass until every other thread waits (the clock only jumps then).
void LetOthersWait(DWORD ms) {
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(never, ms), (DWORD)WAIT_TIMEOUT);
  CloseHandle(never);
}

}  // namespace

// Two threads wait for one event: an auto-reset event lets one of them go and resets,
// a manual-reset one lets both go and stays set; a pulse lets go the same waiters but
// leaves the event reset.
TEST(KernelEvents, SetAndPulseReleaseOneOrAllWaiters) {
  struct Case {
    bool manual;
    bool pulse;
    int released;
    bool setAfter;
    DWORD ticks;  // until both waits ended: the set at 500, or the other's timeout at 1000
  } cases[] = {
      {false, false, 1, false, 1000},
      {true, false, 2, true, 500},
      {false, true, 1, false, 1000},
      {true, true, 2, false, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manual << " pulse " << c.pulse);
    HANDLE ev = CreateEventW(nullptr, c.manual, FALSE, nullptr);
    ASSERT_NE(ev, nullptr);
    DWORD start = GetTickCount();
    Waiter w{ev, 1000};
    HANDLE threads[2] = {Start(WaitAndReturn, &w), Start(WaitAndReturn, &w)};
    LetOthersWait(500);
    ASSERT_TRUE(c.pulse ? PulseEvent(ev) : SetEvent(ev));
    ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, INFINITE), (DWORD)WAIT_OBJECT_0);
    int released = 0;
    for (HANDLE t : threads) {
      DWORD code = ExitCode(t);
      EXPECT_TRUE(code == WAIT_OBJECT_0 || code == WAIT_TIMEOUT) << code;
      released += code == WAIT_OBJECT_0;
      CloseHandle(t);
    }
    EXPECT_EQ(released, c.released);
    EXPECT_EQ(GetTickCount() - start, c.ticks);
    EXPECT_EQ(WaitForSingleObject(ev, 0), c.setAfter ? (DWORD)WAIT_OBJECT_0 : (DWORD)WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(ev));
  }
}

TEST(KernelEvents, WaitAnyGivesTheLowestIndexAndWaitAllTakesAllOrNone) {
  HANDLE ev[3];
  for (HANDLE& h : ev) h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetEvent(ev[1]);
  SetEvent(ev[2]);
  // Any: the lowest signalled index, taking only that event.
  EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 0), (DWORD)WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 0), (DWORD)WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 0), (DWORD)WAIT_TIMEOUT);
  // All: with one missing nothing is taken.
  SetEvent(ev[0]);
  SetEvent(ev[2]);
  EXPECT_EQ(WaitForMultipleObjects(3, ev, TRUE, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(ev[0], 0), (DWORD)WAIT_OBJECT_0);
  SetEvent(ev[0]);
  // A thread sets the missing one later: the wait takes all three at its tick.
  struct Later {
    static DWORD WINAPI Run(LPVOID p) {
      Sleep(3000);
      SetEvent(*static_cast<HANDLE*>(p));
      return 0;
    }
  };
  DWORD start = GetTickCount();
  HANDLE t = Start(Later::Run, &ev[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, ev, TRUE, INFINITE), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(GetTickCount() - start, 3000u);
  EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), (DWORD)WAIT_OBJECT_0);
  CloseHandle(t);
  for (HANDLE h : ev) CloseHandle(h);
}

TEST(KernelEvents, TimedWaitsTakeNoRealTime) {
  HANDLE ev[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  auto real = Clock::now();
  DWORD start = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(ev[0], 12000), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(GetTickCount() - start, 12000u);
  EXPECT_EQ(WaitForMultipleObjects(2, ev, FALSE, 7), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForMultipleObjects(2, ev, TRUE, 1), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(GetTickCount() - start, 12008u);
  // (Less real time than unit time: a wait that waited for real would take as long.)
  EXPECT_LT(Clock::now() - real, std::chrono::seconds(12));
  for (HANDLE h : ev) CloseHandle(h);
}

// The main thread waits without end while a thread sleeps 5 s and sets the event: the
// wait ends at exactly 5 s of unit time, every time.
TEST(KernelEvents, ThreadThatSleepsWakesAnEndlessWait) {
  struct Sleeper {
    static DWORD WINAPI Run(LPVOID p) {
      Sleep(5000);
      SetEvent(static_cast<HANDLE>(p));
      return 0;
    }
  };
  auto real = Clock::now();
  for (int round = 0; round < 3; ++round) {
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD start = GetTickCount();
    HANDLE t = Start(Sleeper::Run, ev);
    EXPECT_EQ(WaitForSingleObject(ev, INFINITE), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount() - start, 5000u) << round;
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), (DWORD)WAIT_OBJECT_0);
    CloseHandle(t);
    CloseHandle(ev);
  }
  EXPECT_LT(Clock::now() - real, std::chrono::seconds(15));
}

TEST(KernelThreads, ExitCodeHandleAndId) {
  struct Worker {
    HANDLE go;
    DWORD id = 0;
    static DWORD WINAPI Run(LPVOID p) {
      Worker* w = static_cast<Worker*>(p);
      w->id = GetCurrentThreadId();
      WaitForSingleObject(w->go, INFINITE);
      return 42;
    }
  };
  Worker w{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  DWORD id = 0;
  HANDLE t = Start(Worker::Run, &w, 0, &id);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(t, 100), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(ExitCode(t), (DWORD)STILL_ACTIVE);
  SetEvent(w.go);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(ExitCode(t), 42u);
  EXPECT_EQ(w.id, id);
  EXPECT_EQ(WaitForSingleObject(t, 0), (DWORD)WAIT_OBJECT_0);  // an ended thread stays signalled

  // A suspended thread runs only once resumed.
  w.id = 0;
  HANDLE s = Start(Worker::Run, &w, CREATE_SUSPENDED, &id);
  EXPECT_EQ(WaitForSingleObject(s, 1000), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(w.id, 0u);
  EXPECT_EQ(ResumeThread(s), 1u);
  EXPECT_EQ(WaitForSingleObject(s, INFINITE), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(w.id, id);
  EXPECT_EQ(ResumeThread(s), 0u);
  for (HANDLE h : {t, s, w.go}) EXPECT_TRUE(CloseHandle(h));
}

TEST(KernelEvents, NamedEventIsSharedByCreatesOfItsName) {
  std::u16string name = u"SyncShared" + wcesim::FromUtf8(std::to_string(getpid()));
  SetLastError(ERROR_ALREADY_EXISTS);
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  HANDLE b = CreateEventW(nullptr, FALSE, TRUE, name.c_str());  // kind and state of the existing one stay
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(a, 0), (DWORD)WAIT_TIMEOUT);
  SetEvent(b);
  EXPECT_EQ(WaitForSingleObject(a, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(a, 0), (DWORD)WAIT_OBJECT_0);  // manual reset
  // Names are matched with case.
  std::u16string other = name;
  other[0] = u's';
  HANDLE c = CreateEventW(nullptr, TRUE, FALSE, other.c_str());
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(c, 0), (DWORD)WAIT_TIMEOUT);
  // The event lives while a handle is open; after the last, the name makes a new one.
  CloseHandle(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), (DWORD)WAIT_OBJECT_0);
  CloseHandle(b);
  HANDLE d = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(d, 0), (DWORD)WAIT_TIMEOUT);
  CloseHandle(c);
  CloseHandle(d);
}

TEST(KernelEvents, BadHandlesAndArgumentsFail) {
  HANDLE ev = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  struct Case {
    const char* what;
    DWORD count;
    HANDLE handles[2];
    BOOL all;
    DWORD error;
  } cases[] = {
      {"null", 1, {NULL}, FALSE, ERROR_INVALID_HANDLE},
      {"invalid value", 1, {INVALID_HANDLE_VALUE}, FALSE, ERROR_INVALID_HANDLE},
      {"closed", 1, {closed}, FALSE, ERROR_INVALID_HANDLE},
      {"one bad of two, though the other is set", 2, {ev, closed}, FALSE, ERROR_INVALID_HANDLE},
      {"no handles", 0, {ev}, FALSE, ERROR_INVALID_PARAMETER},
      {"one event twice, wait for all", 2, {ev, ev}, TRUE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, INFINITE), WAIT_FAILED) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  for (BOOL (*op)(HANDLE) : {SetEvent, ResetEvent, PulseEvent}) {
    SetLastError(0);
    EXPECT_FALSE(op(closed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  }
  DWORD code = 7;
  SetLastError(0);
  EXPECT_FALSE(GetExitCodeThread(ev, &code));  // an event is not a thread
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(code, 7u);
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(closed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  HANDLE twice[2] = {ev, ev};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), (DWORD)WAIT_OBJECT_0);  // fine for wait-any
  CloseHandle(ev);
}

// A critical section is taken again by its owner; another thread waits for the last
// Leave, and the clock may jump while it waits.
TEST(KernelThreads, CriticalSectionIsRecursiveAndMakesOthersWait) {
  struct Shared {
    CRITICAL_SECTION cs;
    BOOL tried = TRUE;
    DWORD gotAt = 0;
    static DWORD WINAPI Run(LPVOID p) {
      Shared* s = static_cast<Shared*>(p);
      s->tried = TryEnterCriticalSection(&s->cs);
      EnterCriticalSection(&s->cs);
      s->gotAt = GetTickCount();
      LeaveCriticalSection(&s->cs);
      return 0;
    }
  };
  Shared s;
  InitializeCriticalSection(&s.cs);
  EnterCriticalSection(&s.cs);
  EnterCriticalSection(&s.cs);
  DWORD start = GetTickCount();
  HANDLE t = Start(Shared::Run, &s);
  EXPECT_EQ(WaitForSingleObject(t, 1000), (DWORD)WAIT_TIMEOUT);
  LeaveCriticalSection(&s.cs);
  EXPECT_EQ(WaitForSingleObject(t, 1000), (DWORD)WAIT_TIMEOUT);
  LeaveCriticalSection(&s.cs);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), (DWORD)WAIT_OBJECT_0);
  EXPECT_FALSE(s.tried);
  EXPECT_EQ(s.gotAt - start, 2000u);
  EXPECT_TRUE(TryEnterCriticalSection(&s.cs));
  LeaveCriticalSection(&s.cs);
  CloseHandle(t);
  DeleteCriticalSection(&s.cs);
}

// The script's "event NAME" line sets the program's event of that name; a name with
// no event is only journalled.
TEST_F(WindowTest, ScriptEventLineSetsTheNamedEvent) {
  std::string name = "SyncScript" + std::to_string(getpid());
  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, wcesim::FromUtf8(name).c_str());
  HWND h = Make(0, 0, 10, 10);
  struct Watcher {
    HANDLE ev;
    HWND h;
    DWORD at = 0;
    static DWORD WINAPI Run(LPVOID p) {
      Watcher* w = static_cast<Watcher*>(p);
      if (WaitForSingleObject(w->ev, INFINITE) != WAIT_OBJECT_0) return 1;
      w->at = GetTickCount();
      PostMessageW(w->h, WM_APP + 7, 0, 0);
      return 0;
    }
  } w{ev, h};
  DWORD start = GetTickCount();
  HANDLE t = Start(Watcher::Run, &w);
  EXPECT_EQ(wcesim::ScriptStart("wait 20\nevent Missing" + name + "\nevent " + name + "\n"), 0);
  RunUntil([&] { return !Only(WM_APP + 7).empty(); });
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(ExitCode(t), 0u);
  EXPECT_EQ(w.at - start, 20u);
  std::string journal = JournalText();
  EXPECT_NE(journal.find(" event " + name + "\n"), std::string::npos);
  EXPECT_NE(journal.find(" event Missing" + name + "\n"), std::string::npos);
  CloseHandle(t);
  CloseHandle(ev);
  DestroyWindow(h);
}

// On the real clock waits take real time, and a set ends a wait at once.
TEST(KernelEventsDeath, RealClockWaitsAreReal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string unit = HostTestUnit() + "/tmp/KernelEventsDeath_Real";
  EXPECT_EXIT(
      {
        WriteHostFile(unit + "/unit.ini", "[clock]\nmode=real\n");
        setenv("WCE_UNIT", unit.c_str(), 1);
        struct Sleeper {
          static DWORD WINAPI Run(LPVOID p) {
            Sleep(40);
            SetEvent(static_cast<HANDLE>(p));
            return 0;
          }
        };
        bool ok = !wcesim::ClockIsVirtual();
        HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        // The unit's clock counts whole milliseconds: a wait of 50 lasts until it has
        // moved on 50, which may take less than 50 ms of finer real time by a fraction
        // of one (its start was counted as the millisecond begun).
        auto real = Clock::now();
        DWORD ticks = GetTickCount();
        ok = ok && WaitForSingleObject(ev, 50) == WAIT_TIMEOUT;
        ok = ok && GetTickCount() - ticks >= 50 && Clock::now() - real >= std::chrono::milliseconds(49);
        real = Clock::now();
        ticks = GetTickCount();
        HANDLE t = CreateThread(nullptr, 0, Sleeper::Run, ev, 0, nullptr);
        ok = ok && WaitForSingleObject(ev, INFINITE) == WAIT_OBJECT_0;
        auto took = Clock::now() - real;
        ok = ok && GetTickCount() - ticks >= 40 && took >= std::chrono::milliseconds(39) &&
             took < std::chrono::milliseconds(900);
        ok = ok && WaitForSingleObject(t, INFINITE) == WAIT_OBJECT_0;
        std::filesystem::remove_all(unit);
        exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
