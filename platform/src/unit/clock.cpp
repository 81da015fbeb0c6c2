// The unit's clock (virtual or real) and the calendar.
#include <wcesim/unit.h>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace wcesim {
namespace {

constexpr int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as the last months of the year before, so a leap day falls at the
  // end of the shifted year and moves no later month.
  y -= m <= 2;
  // Division truncates towards zero, so a negative year is lowered by 399 first to round the era
  // down and keep yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March: 1 January has month index 10, and (153 * 10 + 2) / 5 gives 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table unchecked, so it must be 1 to 12; ParseStart tests that before it
// calls here.
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

constexpr const char* kDefaultStart = "2026-01-01 12:00:00";

int64_t ParseStart(const std::string& text, bool& ok) {
  int y, mo, d, h, mi, s;
  char tail;
  // The extra %c catches text after the seconds: it would make the count 7, and the start is
  // refused.
  ok = sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) == 6 && y >= 1601 &&
       y <= 30827 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo) && h >= 0 && h < 24 && mi >= 0 &&
       mi < 60 && s >= 0 && s < 60;
  return ok ? MsFromCivil(y, mo, d, h, mi, s, 0) : 0;
}

struct Clock {
  bool isVirtual = true;
  // Atomic because ClockSetNowMs moves the start while other threads may read it; isVirtual and
  // realStart stay as constructed.
  std::atomic<int64_t> startMs{0};
  std::atomic<uint64_t> virtualMs{0};
  std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();

  Clock() {
    std::string mode = IniGet("clock", "mode", "virtual");
    if (EqualNoCaseAscii(mode, "real")) {
      isVirtual = false;
    } else if (!EqualNoCaseAscii(mode, "virtual")) {
      IniReportValue("clock", "mode", mode, "is neither virtual nor real", "virtual");
    }
    std::string start = IniGet("clock", "start", kDefaultStart);
    bool ok;
    startMs = ParseStart(start, ok);
    if (!ok) {
      IniReportValue("clock", "start", start, "is not YYYY-MM-DD HH:MM:SS", kDefaultStart);
      startMs = ParseStart(kDefaultStart, ok);
    }
  }
};

Clock& TheClock() {
  static Clock* clock = new Clock;  // kept to the end: threads may still read it during exit
  return *clock;
}

}  // namespace

bool ClockIsVirtual() { return TheClock().isVirtual; }

uint64_t ClockElapsedMs() {
  Clock& c = TheClock();
  if (c.isVirtual) return c.virtualMs.load(std::memory_order_acquire);
  auto elapsed = std::chrono::steady_clock::now() - c.realStart;
  return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

// The low 32 bits only: the value wraps to 0 after 4294967296 ms, about 49.7 days.
uint32_t ClockNowMs() { return (uint32_t)ClockElapsedMs(); }

void ClockAdvanceTo(uint64_t elapsedMs) {
  Clock& c = TheClock();
  if (!c.isVirtual) return;
  uint64_t now = c.virtualMs.load(std::memory_order_acquire);
  // A failed exchange reloads now, so the loop ends once any thread has brought the clock to
  // elapsedMs or beyond; virtual time never runs back.
  while (now < elapsedMs && !c.virtualMs.compare_exchange_weak(now, elapsedMs, std::memory_order_acq_rel)) {
  }
}

int64_t ClockStartMs() { return TheClock().startMs.load(std::memory_order_acquire); }

void ClockSetNowMs(int64_t localMs) {
  Clock& c = TheClock();
  // Only the start moves: elapsed time, and whatever is measured by it, sees no jump.
  int64_t start = localMs - (int64_t)ClockElapsedMs();
  c.startMs.store(start, std::memory_order_release);
  // unit.ini keeps whole seconds: the start rounded to the nearest one.
  CivilTime t = CivilFromMs(start + 500);
  char buf[32];
  snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  IniSet("clock", "start", buf);
}

int64_t MsFromCivil(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  return DaysFromCivil(year, month, day) * kMsPerDay + ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond;
}

CivilTime CivilFromMs(int64_t ms) {
  int64_t days = ms / kMsPerDay;
  int64_t rest = ms % kMsPerDay;
  // Times before 1970 need a floor: -1 ms becomes day -1 with 86399999 ms, the last millisecond of
  // 1969-12-31.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  CivilTime t{};
  // Date from the day count (eras of 400 years, years starting on 1 March).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365; the era's last day, 146096, gives 145999 / 365
  // = 399, not 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0: day 306 gives 1532 / 153 = 10, which becomes January, day 1.
  const int64_t mp = (5 * doy + 2) / 153;
  t.day = (int)(doy - (153 * mp + 2) / 5 + 1);
  t.month = (int)(mp < 10 ? mp + 3 : mp - 9);
  t.year = (int)(yoe + era * 400 + (t.month <= 2));
  // 1970-01-01 was a Thursday.
  t.dayOfWeek = (int)(((days % 7) + 7 + 4) % 7);
  t.hour = (int)(rest / 3600000);
  t.minute = (int)(rest / 60000 % 60);
  t.second = (int)(rest / 1000 % 60);
  t.millisecond = (int)(rest % 1000);
  return t;
}

}  // namespace wcesim
