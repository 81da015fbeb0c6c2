// The tick counter, Sleep and the time of day, on the unit's clock.
#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>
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
    // at their own wake time, not at the sum of their sleeps; script input falling
    // due meanwhile is queued at its own time.
    wcesim::SchedSleep(ms);
    if (ms == 0) std::this_thread::yield();
    return;
  }
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The clock counts the unit's local time; the system time is the local time
// plus the zone's bias. The zone lives in unit.ini [timezone]; a unit without
// that section runs on universal time.
namespace {

constexpr int64_t kMsFrom1601To1970 = 11644473600000LL;

void FromMs(int64_t ms, LPSYSTEMTIME st) {
  wcesim::CivilTime t = wcesim::CivilFromMs(ms);
  st->wYear = (WORD)t.year;
  st->wMonth = (WORD)t.month;
  st->wDayOfWeek = (WORD)t.dayOfWeek;
  st->wDay = (WORD)t.day;
  st->wHour = (WORD)t.hour;
  st->wMinute = (WORD)t.minute;
  st->wSecond = (WORD)t.second;
  st->wMilliseconds = (WORD)t.millisecond;
}

// The time's ms since 1970, or false (ERROR_INVALID_PARAMETER) for a field out of range.
bool ToMs(const SYSTEMTIME* st, int64_t& ms) {
  if (!st || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  ms = wcesim::MsFromCivil(st->wYear, st->wMonth, st->wDay, st->wHour, st->wMinute, st->wSecond, st->wMilliseconds);
  // A day past the month's end comes back as another month.
  if (wcesim::CivilFromMs(ms).month != st->wMonth) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

int64_t LocalNowMs() { return wcesim::ClockStartMs() + (int64_t)wcesim::ClockElapsedMs(); }

std::string TimeText(int64_t ms) {
  wcesim::CivilTime t = wcesim::CivilFromMs(ms);
  char buf[40];
  snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
           t.second, t.millisecond);
  return buf;
}

// A bias in minutes: a zone lies within a day of UTC.
constexpr LONG kBiasLimit = 1440;
LONG IniBias(const char* key) { return (LONG)wcesim::IniGetNumber("timezone", key, 0, -kBiasLimit, kBiasLimit); }

// The highest value of each field of a transition date, y,m,dow,d,h,mi,s,ms.
constexpr WORD kDateHighest[8] = {30827, 12, 6, 31, 23, 59, 59, 999};

void ReadName(const char* key, WCHAR* name) {
  std::u16string text = wcesim::FromUtf8(wcesim::IniGet("timezone", key));
  size_t n = std::min<size_t>(text.size(), 31);
  text.copy(name, n);
  name[n] = 0;
}

// "y,m,dow,d,h,mi,s,ms" of a transition date; all 0 when missing, or when it is not
// eight numbers each within its field's range (reported).
void ReadDate(const char* key, SYSTEMTIME& st) {
  st = SYSTEMTIME{};
  std::string text = wcesim::IniGet("timezone", key);
  if (text.empty()) return;
  std::vector<std::string> items;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  if (!text.empty() && text.back() == ',') items.push_back("");
  WORD f[8] = {0};
  for (size_t i = 0; i < 8; ++i) {
    int64_t v = -1;
    std::string item = i < items.size() ? items[i] : "";
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (items.size() != 8 || !wcesim::ParseIniNumber(item, v) || v < 0 || v > kDateHighest[i]) {
      wcesim::IniReportValue("timezone", key, text, "is not 8 numbers y,m,dow,d,h,mi,s,ms in range", "0,0,0,0,0,0,0,0");
      return;
    }
    f[i] = (WORD)v;
  }
  st = SYSTEMTIME{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

std::string DateText(const SYSTEMTIME& st) {
  char buf[80];
  snprintf(buf, sizeof buf, "%u,%u,%u,%u,%u,%u,%u,%u", st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour,
           st.wMinute, st.wSecond, st.wMilliseconds);
  return buf;
}

// The first key=value of the zone that unit.ini cannot keep (a bias or a date
// outside the range its key takes), or "" when it can keep them all.
std::string ZoneValueOutOfRange(const TIME_ZONE_INFORMATION& tzi) {
  const std::pair<const char*, LONG> biases[] = {
      {"bias", tzi.Bias}, {"standard_bias", tzi.StandardBias}, {"daylight_bias", tzi.DaylightBias}};
  for (const auto& b : biases)
    if (b.second < -kBiasLimit || b.second > kBiasLimit) return std::string(b.first) + "=" + std::to_string(b.second);
  const std::pair<const char*, const SYSTEMTIME*> dates[] = {{"standard_date", &tzi.StandardDate},
                                                             {"daylight_date", &tzi.DaylightDate}};
  for (const auto& d : dates) {
    const SYSTEMTIME& st = *d.second;
    const WORD f[8] = {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
    for (int i = 0; i < 8; ++i)
      if (f[i] > kDateHighest[i]) return std::string(d.first) + "=" + DateText(st);
  }
  return "";
}

std::string NameText(const WCHAR* name) {
  std::u16string s;
  for (int i = 0; i < 32 && name[i]; ++i) s += name[i];
  return wcesim::ToUtf8(s);
}

// The zone's offset: system time = local time + this many minutes.
int64_t BiasMinutes() { return (int64_t)IniBias("bias") + IniBias("standard_bias"); }

}  // namespace

void GetLocalTime(LPSYSTEMTIME st) {
  if (st) FromMs(LocalNowMs(), st);
}

void GetSystemTime(LPSYSTEMTIME st) {
  if (st) FromMs(LocalNowMs() + BiasMinutes() * 60000, st);
}

BOOL SetLocalTime(const SYSTEMTIME* st) {
  int64_t ms;
  if (!ToMs(st, ms)) return FALSE;
  wcesim::ClockSetNowMs(ms);
  wcesim::Journal("time", "SetLocalTime " + TimeText(ms));
  return TRUE;
}

BOOL SetSystemTime(const SYSTEMTIME* st) {
  int64_t ms;
  if (!ToMs(st, ms)) return FALSE;
  wcesim::ClockSetNowMs(ms - BiasMinutes() * 60000);
  wcesim::Journal("time", "SetSystemTime " + TimeText(ms));
  return TRUE;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi) {
  if (!tzi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  memset(tzi, 0, sizeof(*tzi));
  tzi->Bias = IniBias("bias");
  tzi->StandardBias = IniBias("standard_bias");
  tzi->DaylightBias = IniBias("daylight_bias");
  ReadName("standard_name", tzi->StandardName);
  ReadName("daylight_name", tzi->DaylightName);
  if (tzi->StandardName[0] == 0 && wcesim::IniGet("timezone", "bias").empty()) {
    const char16_t kUtc[] = u"Coordinated Universal Time";
    memcpy(tzi->StandardName, kUtc, sizeof(kUtc));
  }
  ReadDate("standard_date", tzi->StandardDate);
  ReadDate("daylight_date", tzi->DaylightDate);
  return tzi->StandardDate.wMonth != 0 ? TIME_ZONE_ID_STANDARD : TIME_ZONE_ID_UNKNOWN;
}

BOOL SetTimeZoneInformation(const TIME_ZONE_INFORMATION* tzi) {
  if (!tzi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The clock counts local time, so the local time stays where it is. The zone is one
  // change of unit.ini: each change flushes the file and its folder, and another
  // program reads the whole new zone or the old one.
  // A bias or date outside the range its key takes cannot be kept there (the next
  // read would give the key's default), nor can a name with a line break: the zone
  // is refused whole.
  const std::string outOfRange = ZoneValueOutOfRange(*tzi);
  if (!outOfRange.empty()) {
    fprintf(stderr, "%s: unit.ini [timezone] %s is out of range; the zone \"%s\" is not written\n",
            wcesim::ProgramName().c_str(), outOfRange.c_str(), NameText(tzi->StandardName).c_str());
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!wcesim::IniSet("timezone", {{"bias", std::to_string(tzi->Bias)},
                                   {"standard_name", NameText(tzi->StandardName)},
                                   {"standard_bias", std::to_string(tzi->StandardBias)},
                                   {"standard_date", DateText(tzi->StandardDate)},
                                   {"daylight_name", NameText(tzi->DaylightName)},
                                   {"daylight_bias", std::to_string(tzi->DaylightBias)},
                                   {"daylight_date", DateText(tzi->DaylightDate)}})) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  wcesim::Journal("time", "SetTimeZoneInformation \"" + NameText(tzi->StandardName) + "\" bias " +
                              std::to_string(tzi->Bias + tzi->StandardBias));
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  int64_t ms;
  if (!ft) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ToMs(st, ms)) return FALSE;
  uint64_t v = (uint64_t)(ms + kMsFrom1601To1970) * 10000u;
  ft->dwLowDateTime = (DWORD)v;
  ft->dwHighDateTime = (DWORD)(v >> 32);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t v = ((uint64_t)ft->dwHighDateTime << 32) | ft->dwLowDateTime;
  if (v > 0x7FFFFFFFFFFFFFFFull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FromMs((int64_t)(v / 10000u) - kMsFrom1601To1970, st);
  return TRUE;
}
