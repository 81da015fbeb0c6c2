/*
 * Checks the simulated unit's clock, from tick counts up to calendar dates. The first cases
 * advance it through Sleep or ClockAdvanceTo and compare exactly, which works because virtual time
 * moves on request and not by itself. Local time is then checked as the unit's start plus the
 * elapsed milliseconds, and the calendar conversion separately with fixed dates. The clock does
 * not go back between cases, so none of them assumes that it begins at zero. Real time needs other
 * settings and therefore runs in a child process.
 */
#include "unit_fixture.h"

#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(KernelClock, VirtualSleepAdvancesTheTickCountExactlyWithoutWaiting) {
  ASSERT_TRUE(wcesim::ClockIsVirtual());
  auto realStart = std::chrono::steady_clock::now();
  // The differences below are unsigned, so they stay right even if the tick count wraps past 2^32
  // between two readings.
  DWORD t0 = GetTickCount();
  Sleep(12000);
  EXPECT_EQ(GetTickCount() - t0, 12000u);
  Sleep(1);
  Sleep(0);
  EXPECT_EQ(GetTickCount() - t0, 12001u);
  // Less real time than the unit's clock moved on: however slow the machine, a sleep
  // that waited for real would take at least that long.
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(12));
}

TEST(KernelClock, ThreadsSleepingSideBySideEndAtTheirOwnWakeTime) {
  // Each thread aims at start + its sleep; the clock ends at the latest of them,
  // not at the sum.
  wcesim::ClockAdvanceTo(wcesim::ClockElapsedMs());
  uint64_t start = wcesim::ClockElapsedMs();
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      wcesim::ClockAdvanceTo(start + 500);
      ++ready;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wcesim::ClockElapsedMs(), start + 500);
  wcesim::ClockAdvanceTo(start);  // never back
  EXPECT_EQ(wcesim::ClockElapsedMs(), start + 500);
}

TEST(KernelClock, LocalTimeIsTheUnitStartPlusTheClock) {
  // The test unit starts at 2026-01-02 03:04:05 (a Friday).
  EXPECT_EQ(wcesim::ClockStartMs(), wcesim::MsFromCivil(2026, 1, 2, 3, 4, 5, 0));
  Sleep(250);
  SYSTEMTIME st;
  GetLocalTime(&st);
  // Virtual time stands still between GetLocalTime and this reading, so even the milliseconds must
  // agree.
  wcesim::CivilTime want = wcesim::CivilFromMs(wcesim::ClockStartMs() + (int64_t)wcesim::ClockElapsedMs());
  EXPECT_EQ(st.wYear, want.year);
  EXPECT_EQ(st.wMonth, want.month);
  EXPECT_EQ(st.wDay, want.day);
  EXPECT_EQ(st.wDayOfWeek, want.dayOfWeek);
  EXPECT_EQ(st.wHour, want.hour);
  EXPECT_EQ(st.wMinute, want.minute);
  EXPECT_EQ(st.wSecond, want.second);
  EXPECT_EQ(st.wMilliseconds, want.millisecond);
  SYSTEMTIME sys;
  GetSystemTime(&sys);
  EXPECT_EQ(sys.wHour, st.wHour);
}

TEST(KernelClock, LocalTimeCrossesMidnight) {
  SYSTEMTIME before;
  GetLocalTime(&before);
  // At 03:04:05.250 the day is 11045250 ms old, which leaves 75354750. The result lies between 1
  // and 86400000, so the msToMidnight - 1 below cannot underflow.
  DWORD msToMidnight =
      86400000u - (((before.wHour * 60u + before.wMinute) * 60u + before.wSecond) * 1000u + before.wMilliseconds);
  Sleep(msToMidnight - 1);
  SYSTEMTIME last;
  GetLocalTime(&last);
  EXPECT_EQ(last.wDay, before.wDay);
  EXPECT_EQ(last.wHour, 23);
  EXPECT_EQ(last.wMinute, 59);
  EXPECT_EQ(last.wSecond, 59);
  EXPECT_EQ(last.wMilliseconds, 999);
  Sleep(1);
  SYSTEMTIME next;
  GetLocalTime(&next);
  // Not before.wDay + 1, which would be wrong at the end of a month.
  EXPECT_NE(next.wDay, before.wDay);
  EXPECT_EQ(next.wHour, 0);
  EXPECT_EQ(next.wMinute, 0);
  EXPECT_EQ(next.wSecond, 0);
  EXPECT_EQ(next.wDayOfWeek, (before.wDayOfWeek + 1) % 7);
}

TEST(KernelClock, CalendarFieldsAcrossMonthsYearsAndLeapDays) {
  // The date to start from, the milliseconds to add, then the fields wanted. Weekdays count from
  // Sunday = 0, so Friday is 5.
  struct Case {
    int y, mo, d, h, mi, s, ms;
    int addMs;
    int wy, wmo, wd, wdow, wh, wmi, ws, wms;
  } cases[] = {
      {2026, 1, 2, 3, 4, 5, 0, 0, 2026, 1, 2, 5, 3, 4, 5, 0},                   // Friday
      {2025, 12, 31, 23, 59, 59, 999, 1, 2026, 1, 1, 4, 0, 0, 0, 0},           // new year, Thursday
      {2024, 2, 28, 12, 0, 0, 0, 86400000, 2024, 2, 29, 4, 12, 0, 0, 0},        // leap day
      {2024, 2, 29, 23, 0, 0, 0, 3600000, 2024, 3, 1, 5, 0, 0, 0, 0},
      {2100, 2, 28, 0, 0, 0, 0, 86400000, 2100, 3, 1, 1, 0, 0, 0, 0},           // no leap day in 2100
      {2000, 2, 28, 0, 0, 0, 0, 86400000, 2000, 2, 29, 2, 0, 0, 0, 0},          // but in 2000
      {2026, 4, 30, 23, 59, 59, 500, 500, 2026, 5, 1, 5, 0, 0, 0, 0},
      {1970, 1, 1, 0, 0, 0, 0, -1, 1969, 12, 31, 3, 23, 59, 59, 999},
      {1601, 1, 1, 0, 0, 0, 0, 0, 1601, 1, 1, 1, 0, 0, 0, 0},                  // FILETIME's epoch: Monday
  };
  for (const Case& c : cases) {
    // Adding to the millisecond count makes a carry run through all the fields: 23:59:59.999 on 31
    // December plus 1 gives midnight on 1 January. The case with -1 borrows the same way.
    wcesim::CivilTime t = wcesim::CivilFromMs(wcesim::MsFromCivil(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms) + c.addMs);
    std::string where = std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d);
    EXPECT_EQ(t.year, c.wy) << where;
    EXPECT_EQ(t.month, c.wmo) << where;
    EXPECT_EQ(t.day, c.wd) << where;
    EXPECT_EQ(t.dayOfWeek, c.wdow) << where;
    EXPECT_EQ(t.hour, c.wh) << where;
    EXPECT_EQ(t.minute, c.wmi) << where;
    EXPECT_EQ(t.second, c.ws) << where;
    EXPECT_EQ(t.millisecond, c.wms) << where;
  }
}

// A unit on the real clock, with a start time that is not a date: the default start.
TEST(KernelClockDeath, RealClockAndDefaultStart) {
  // This style runs the test binary afresh for the child instead of only forking, so the child
  // does not inherit a clock that earlier cases have already used.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string unit = HostTestUnit() + "/tmp/KernelClockDeath_Real";
  // The ini file and WCE_UNIT must be in place before the block's first clock call. Failed
  // expectations in the child would not reach the parent, so the results are gathered in ok and
  // become the exit code; the message must also appear on stderr. The lower bound of 29 allows for
  // a tick count cut to whole milliseconds.
  EXPECT_EXIT(
      {
        WriteHostFile(unit + "/unit.ini", "[clock]\nmode=real\nstart=2026-02-30 00:00:00\n");
        setenv("WCE_UNIT", unit.c_str(), 1);
        bool ok = !wcesim::ClockIsVirtual();
        DWORD t0 = GetTickCount();
        Sleep(30);
        DWORD slept = GetTickCount() - t0;
        ok = ok && slept >= 29 && slept < 2000;
        ok = ok && wcesim::ClockStartMs() == wcesim::MsFromCivil(2026, 1, 1, 12, 0, 0, 0);
        std::filesystem::remove_all(unit);
        exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "start=2026-02-30 00:00:00 is not YYYY-MM-DD HH:MM:SS");
}

}  // namespace
