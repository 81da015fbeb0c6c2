// The tick counter, Sleep and the time of day, on the unit's clock.
#include <wcesim/unit.h>

#include <chrono>
#include <thread>

#include <windows.h>

DWORD GetTickCount(void) { return wcesim::ClockNowMs(); }

void Sleep(DWORD ms) {
  if (ms == INFINITE) {
    // Never wakes; the thread waits for the end of the program.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  if (wcesim::ClockIsVirtual()) {
    // On the virtual clock time passes at once. Threads sleeping side by side end
    // at their own wake time, not at the sum of their sleeps.
    wcesim::ClockAdvanceTo(wcesim::ClockElapsedMs() + ms);
    if (ms == 0) std::this_thread::yield();
    return;
  }
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void GetSystemTime(LPSYSTEMTIME st) {
  if (!st) return;
  wcesim::CivilTime t = wcesim::CivilFromMs(wcesim::ClockStartMs() + (int64_t)wcesim::ClockElapsedMs());
  st->wYear = (WORD)t.year;
  st->wMonth = (WORD)t.month;
  st->wDayOfWeek = (WORD)t.dayOfWeek;
  st->wDay = (WORD)t.day;
  st->wHour = (WORD)t.hour;
  st->wMinute = (WORD)t.minute;
  st->wSecond = (WORD)t.second;
  st->wMilliseconds = (WORD)t.millisecond;
}

// No time zones are simulated: the local time is the system time.
void GetLocalTime(LPSYSTEMTIME st) { GetSystemTime(st); }
