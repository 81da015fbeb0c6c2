// The backlight driver, named events, the built-in system library, sounds and
// the clock's date and zone. Each case runs in child processes inside a unit of
// its own; the parent reads the unit's journal and unit.ini.
#include <functional>

#include "unit_fixture.h"

namespace {

// Exercises the unit's services through the calls a program makes, then compares the journal and
// unit.ini with what those calls should have left. Refused input matters as much as accepted
// input: a refused call must set its error, write no journal line and leave earlier state in
// place, except in the backlight case, where only the accepted write's line is checked. Each child
// calls Enter after MakeUnit has prepared the unit, and its exit code tells which check failed.
// The file time case at the end needs no unit and runs in the test process itself.
class UnitServices : public ForkedUnitTest {
 protected:
  // The unit's clock starts at a known date.
  void MakeUnit(const std::string& ini, const std::string& reg = "") {
    // The start line has to come first. After a section header in ini it would belong to that
    // section and not to the unit.
    ForkedUnitTest::MakeUnit("start=2026-03-04 05:06:07\n" + ini, reg);
  }
};

BOOL Ioctl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out = nullptr, DWORD outSize = 0) {
  DWORD got = 0;
  return DeviceIoControl(h, code, const_cast<void*>(in), inSize, out, outSize, &got, NULL);
}

TEST_F(UnitServices, BacklightLevelGoesToTheDriverAndStays) {
  MakeUnit("[BKL1]\nlevel=12\n");
  auto child = [&] {
    Enter();
    HANDLE h = CreateFileW(u"BKL1:", GENERIC_READ | GENERIC_WRITE, 3, NULL, OPEN_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) exit(3);
    DWORD level = 0;
    // The level in unit.ini is what the driver reports before anything has been written to it.
    bool ok = Ioctl(h, 0x22000C, nullptr, 0, &level, 4) && level == 12;
    BYTE in[4] = {50, 0, 0, 0};
    ok = ok && Ioctl(h, 0x220008, in, 4);
    ok = ok && !Ioctl(h, 0x220008, in, 2) && GetLastError() == ERROR_INVALID_PARAMETER;
    ok = ok && !Ioctl(h, 0x22000C, nullptr, 0, &level, 2) && GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    // Reading 50 here also shows that the two refused calls before it changed nothing.
    ok = ok && Ioctl(h, 0x22000C, nullptr, 0, &level, 4) && level == 50;
    CloseHandle(h);
    exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  // Entry 0 is the first read. Entry 1 is the write: 50 is 0x32, and the low byte comes first.
  EXPECT_EQ(Journal("ioctl")[1], "BKL1: 0x00220008 32000000 -> ok");
  EXPECT_NE(Ini().find("[BKL1]\nlevel=50\n"), std::string::npos) << Ini();
}

TEST_F(UnitServices, NamedEventsAreJournalled) {
  MakeUnit("");
  auto child = [&] {
    Enter();
    HANDLE named = CreateEventW(NULL, FALSE, FALSE, u"BackLightChangeEvent");
    HANDLE plain = CreateEventW(NULL, FALSE, FALSE, NULL);
    // The event resets itself, so this successful wait also uses up the signal.
    bool ok = EventModify(named, EVENT_SET) && WaitForSingleObject(named, 0) == WAIT_OBJECT_0;
    // A pulse with no thread waiting leaves the event unset, and so does the reset. That is why
    // the wait further down must time out.
    ok = ok && EventModify(plain, EVENT_SET) && EventModify(named, EVENT_PULSE) && EventModify(named, EVENT_RESET);
    ok = ok && !EventModify(named, 7) && GetLastError() == ERROR_INVALID_PARAMETER;
    ok = ok && WaitForSingleObject(named, 0) == WAIT_TIMEOUT;
    exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  // Setting the unnamed event and the refused action 7 leave no line.
  EXPECT_EQ(Journal("event"), (std::vector<std::string>{"BackLightChangeEvent set", "BackLightChangeEvent pulse",
                                                        "BackLightChangeEvent reset"}));
}

TEST_F(UnitServices, CoreLibraryLoadsByNameAndCanBeTakenAway) {
  MakeUnit("", "[HKEY_CURRENT_USER\\ControlPanel\\Volume]\n\"Screen\"=dword:00010002\n");
  auto child = [&] {
    Enter();
    // The folder, the case and a missing extension make no difference to the name. Both calls give
    // the same handle, but each counts as a load of its own.
    HMODULE a = LoadLibraryW(u"coredll.dll"), b = LoadLibraryW(u"\\Windows\\COREDLL");
    if (a == NULL || a != b) exit(3);
    FARPROC f = GetProcAddressW(a, u"AudioUpdateFromRegistry");
    if (f == NULL) exit(4);
    // Makes the library read the Screen value from the registry, which the journal line then
    // shows.
    f();
    // Unlike the library's name, an exported name must match in case.
    if (GetProcAddressW(a, u"audioupdatefromregistry") != NULL || GetLastError() != ERROR_PROC_NOT_FOUND) exit(5);
    if (!FreeLibrary(a) || GetProcAddressW(a, u"AudioUpdateFromRegistry") != f) exit(6);  // one load left
    // This ends the second and last load, so one more FreeLibrary finds an invalid handle.
    if (!FreeLibrary(b) || FreeLibrary(b) || GetLastError() != ERROR_INVALID_HANDLE) exit(7);
    if (LoadLibraryW(u"nosuch.dll") != NULL || GetLastError() != ERROR_MOD_NOT_FOUND) exit(8);
    exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Journal("sound"), (std::vector<std::string>{"AudioUpdateFromRegistry screen=0x00010002"}));

  // Two ways to take the function away: the whole library is missing, or it loads but hides the
  // name.
  for (const char* section : {"[coredll]\npresent=0\n", "[coredll]\nhide=Other, AudioUpdateFromRegistry\n"}) {
    MakeUnit(section);
    auto missing = [&] {
      Enter();
      HMODULE h = LoadLibraryW(u"coredll.dll");
      if (h == NULL) exit(GetLastError() == ERROR_MOD_NOT_FOUND ? 10 : 1);
      exit(GetProcAddressW(h, u"AudioUpdateFromRegistry") == NULL && GetLastError() == ERROR_PROC_NOT_FOUND ? 11 : 1);
    };
    // The header "[coredll]" and its line break take 10 characters, so index 10 is the first
    // letter of the key. A 'p' for present expects exit code 10, from the failed load, and
    // otherwise 11 is expected, from the failed lookup. Code 1 would mean success or the wrong
    // error.
    EXPECT_EXIT(missing(), ::testing::ExitedWithCode(section[10] == 'p' ? 10 : 11), "") << section;
  }
}

TEST_F(UnitServices, PlaySoundNeedsItsFile) {
  MakeUnit("");
  WriteHostFile(m_unit + "/SDMMC/MyApp/ding.wav", "RIFF");
  auto child = [&] {
    Enter();
    // The folders and the file are found although the case differs from the host's. The journal
    // keeps the path as the caller wrote it, with the flags combined: 0x20000 + 1 + 2 = 0x20003.
    bool ok = PlaySoundW(u"\\sdmmc\\myapp\\ding.wav", NULL, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
    ok = ok && !PlaySoundW(u"\\sdmmc\\myapp\\none.wav", NULL, SND_FILENAME) && GetLastError() == ERROR_FILE_NOT_FOUND;
    // A NULL name only stops what is playing: it succeeds without a journal line.
    ok = ok && PlaySoundW(NULL, NULL, 0);
    exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Journal("sound"), (std::vector<std::string>{"PlaySound \\sdmmc\\myapp\\ding.wav 0x00020003"}));
}

// Leaves the day of the week at 0, whatever the date is, so a correct weekday in a result was
// worked out by the call under test.
SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME st = {y, mo, 0, d, h, mi, s, ms};
  return st;
}

TEST_F(UnitServices, LocalTimeIsCheckedSetAndKept) {
  MakeUnit("");
  auto child = [&] {
    Enter();
    // Each entry has one thing wrong: 29 February in a common year, month 13, day 0, hour 24,
    // minute 60, a year before 1601, 31 April and 1000 milliseconds.
    const SYSTEMTIME bad[] = {Time(2026, 2, 29, 0, 0), Time(2026, 13, 1, 0, 0), Time(2026, 1, 0, 0, 0),
                              Time(2026, 1, 1, 24, 0), Time(2026, 1, 1, 0, 60), Time(1600, 1, 1, 0, 0),
                              Time(2026, 4, 31, 0, 0), Time(2026, 1, 1, 0, 0, 0, 1000)};
    for (const SYSTEMTIME& st : bad) {
      SetLastError(0);
      if (SetLocalTime(&st) || GetLastError() != ERROR_INVALID_PARAMETER) exit(3);
    }
    SYSTEMTIME leap = Time(2028, 2, 29, 23, 59, 30, 700);
    if (!SetLocalTime(&leap)) exit(4);
    Sleep(45000);
    SYSTEMTIME now;
    GetLocalTime(&now);
    // 23:59:30.700 plus 45 seconds is 00:00:15.700. As 2028 is a leap year, 29 February is
    // followed by 1 March, a Wednesday (3).
    exit(now.wYear == 2028 && now.wMonth == 3 && now.wDay == 1 && now.wHour == 0 && now.wMinute == 0 &&
                 now.wSecond == 15 && now.wDayOfWeek == 3
             ? 0
             : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Journal("time"), (std::vector<std::string>{"SetLocalTime 2028-02-29 23:59:30.700"}));
  // unit.ini keeps the start to the nearest whole second.
  EXPECT_NE(Ini().find("start=2028-02-29 23:59:31\n"), std::string::npos) << Ini();
}

// A unit without a zone runs on universal time; a new zone keeps the local
// time and moves the system time.
TEST_F(UnitServices, ZoneChangeKeepsTheLocalTime) {
  MakeUnit("");
  auto child = [&] {
    Enter();
    TIME_ZONE_INFORMATION tzi;
    if (GetTimeZoneInformation(&tzi) != TIME_ZONE_ID_UNKNOWN || tzi.Bias != 0) exit(3);
    memset(&tzi, 0, sizeof tzi);
    // The bias is what must be added to local time to get universal time, so -480 is a zone 8
    // hours ahead.
    tzi.Bias = -480;
    // 19 characters and the terminating zero, 2 bytes each, make 40.
    memcpy(tzi.StandardName, u"China Standard Time", 40);
    // The whole zone is one change of unit.ini (each change flushes the file and its folder).
    const std::string ini = wcesim::UnitRoot() + "/unit.ini";
    const uint64_t before = wcesim::SharedFileGeneration(ini);
    if (!SetTimeZoneInformation(&tzi)) exit(4);
    // One change moves the generation by 2. A file written once per key would move it further.
    if (wcesim::SharedFileGeneration(ini) - before != 2) exit(7);
    SYSTEMTIME local, sys;
    GetLocalTime(&local);
    GetSystemTime(&sys);
    // Local time stays at 05:06 on the 4th, so the system time becomes 05:06 - 8 hours = 21:06 on
    // the 3rd.
    if (local.wHour != 5 || local.wMinute != 6 || sys.wHour != 21 || sys.wDay != 3) exit(5);
    TIME_ZONE_INFORMATION back;
    GetTimeZoneInformation(&back);
    exit(back.Bias == -480 && std::u16string(back.StandardName) == u"China Standard Time" ? 0 : 6);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Journal("time"), (std::vector<std::string>{"SetTimeZoneInformation \"China Standard Time\" bias -480"}));
  EXPECT_NE(Ini().find("[timezone]\nbias=-480\nstandard_name=China Standard Time\n"), std::string::npos) << Ini();
}

// A zone name with a line break (the "Std" of a zone key can hold one) cannot be
// kept on its line of unit.ini: the zone is refused whole, and the lines the name
// spells never become settings of the unit.
TEST_F(UnitServices, AZoneNameWithALineBreakIsRefused) {
  MakeUnit("");
  auto child = [&] {
    Enter();
    TIME_ZONE_INFORMATION tzi;
    memset(&tzi, 0, sizeof tzi);
    tzi.Bias = -480;
    memcpy(tzi.StandardName, u"China Standard Time", 40);
    if (!SetTimeZoneInformation(&tzi)) exit(3);
    // One pair has line feeds in the standard name, the other has carriage returns in the daylight
    // name, so both characters and both fields are tried.
    const char16_t* kNames[][2] = {{u"X\n[launch]\nfail=*", u""}, {u"Y", u"Y\r[screen]\rbpp=32"}};
    for (const auto& names : kNames) {
      TIME_ZONE_INFORMATION bad;
      memset(&bad, 0, sizeof bad);
      bad.Bias = 60;
      // copy adds no terminating zero. The limit of 31 keeps the last character of the cleared
      // field as one.
      std::u16string(names[0]).copy(bad.StandardName, 31);
      std::u16string(names[1]).copy(bad.DaylightName, 31);
      SetLastError(0);
      if (SetTimeZoneInformation(&bad) || GetLastError() != ERROR_INVALID_PARAMETER) exit(4);
    }
    TIME_ZONE_INFORMATION back;
    GetTimeZoneInformation(&back);
    // The zone set first must still be in force after both refusals.
    exit(back.Bias == -480 && std::u16string(back.StandardName) == u"China Standard Time" ? 0 : 5);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Journal("time"), (std::vector<std::string>{"SetTimeZoneInformation \"China Standard Time\" bias -480"}));
  EXPECT_EQ(Ini().find("[launch]"), std::string::npos) << Ini();
  EXPECT_EQ(Ini().find("bpp="), std::string::npos) << Ini();
  EXPECT_NE(Ini().find("standard_name=China Standard Time\n"), std::string::npos) << Ini();
}

// A zone whose bias or transition date lies outside the range of its unit.ini key
// (the "TZI" of a damaged zone key) is refused whole: written, the next read would
// report the key and put the unit on its default. The ranges' own ends are taken.
TEST_F(UnitServices, AZoneUnitIniCannotKeepIsRefused) {
  MakeUnit("");
  auto child = [&] {
    Enter();
    // Each function spoils a single field of a zone that is otherwise acceptable, so the refusal
    // can only come from that field.
    const std::function<void(TIME_ZONE_INFORMATION&)> kBad[] = {
        [](TIME_ZONE_INFORMATION& z) { z.Bias = 1441; },
        [](TIME_ZONE_INFORMATION& z) { z.Bias = 0x7FFFFFFF; },
        [](TIME_ZONE_INFORMATION& z) { z.StandardBias = -1441; },
        [](TIME_ZONE_INFORMATION& z) { z.DaylightBias = (LONG)0x80000000; },
        [](TIME_ZONE_INFORMATION& z) { z.StandardDate.wMonth = 13; },
        [](TIME_ZONE_INFORMATION& z) { z.StandardDate.wDayOfWeek = 7; },
        [](TIME_ZONE_INFORMATION& z) { z.DaylightDate.wHour = 24; },
        [](TIME_ZONE_INFORMATION& z) { z.DaylightDate.wMilliseconds = 0xFFFF; },
        [](TIME_ZONE_INFORMATION& z) { z.DaylightDate.wYear = 30828; },
    };
    for (const auto& spoil : kBad) {
      TIME_ZONE_INFORMATION bad;
      memset(&bad, 0, sizeof bad);
      memcpy(bad.StandardName, u"Bad Standard Time", 36);
      spoil(bad);
      SetLastError(0);
      if (SetTimeZoneInformation(&bad) || GetLastError() != ERROR_INVALID_PARAMETER) exit(3);
    }
    TIME_ZONE_INFORMATION edge;
    memset(&edge, 0, sizeof edge);
    edge.Bias = 1440;
    edge.StandardBias = -1440;
    edge.DaylightBias = -1440;
    // The fields run year, month, day of the week, day, hour, minute, second, millisecond, each at
    // the highest value the range allows for that date.
    edge.StandardDate = SYSTEMTIME{30827, 12, 6, 31, 23, 59, 59, 999};
    memcpy(edge.StandardName, u"Edge Standard Time", 38);
    if (!SetTimeZoneInformation(&edge)) exit(4);
    TIME_ZONE_INFORMATION back;
    GetTimeZoneInformation(&back);
    exit(back.Bias == 1440 && back.StandardBias == -1440 && back.StandardDate.wYear == 30827 ? 0 : 5);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  // The journalled bias is the sum in force: 1440 + (-1440) = 0. The nine refused zones leave no
  // line.
  EXPECT_EQ(Journal("time"), (std::vector<std::string>{"SetTimeZoneInformation \"Edge Standard Time\" bias 0"}));
  EXPECT_EQ(Ini().find("Bad Standard Time"), std::string::npos) << Ini();
}

TEST(KernelFileTime, RoundTripsAndRefusesBadValues) {
  SYSTEMTIME st = Time(2026, 7, 14, 13, 45, 30, 250), back;
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // 2026-07-14 13:45:30.25 is 13,400,000,000 + ... 100-ns units after 1601.
  uint64_t v = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  // The value counts units of 100 ns, 10,000,000 to the second, so 250 ms leaves a remainder of
  // 2,500,000.
  EXPECT_EQ(v % 10000000u, 2500000u);
  // 11644473600 is the number of seconds from 1601, where file times start, to 1970, where
  // MsFromCivil starts counting.
  EXPECT_EQ(v / 10000000u, 11644473600ull + (uint64_t)wcesim::MsFromCivil(2026, 7, 14, 13, 45, 30, 0) / 1000);
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  // st has weekday 0 and the conversion fills in 2, so the two records need not be equal byte for
  // byte.
  EXPECT_EQ(memcmp(&back, &st, sizeof st) == 0 || (back.wDayOfWeek == 2 && back.wMilliseconds == 250), true);
  EXPECT_EQ(back.wDayOfWeek, 2);  // a Tuesday
  // Adding minutes carries into the next day.
  v += 11ull * 3600 * 10000000;
  ft.dwLowDateTime = (DWORD)v, ft.dwHighDateTime = (DWORD)(v >> 32);
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wDay, 15);
  EXPECT_EQ(back.wHour, 0);
  SYSTEMTIME feb30 = Time(2026, 2, 30, 0, 0);
  EXPECT_FALSE(SystemTimeToFileTime(&feb30, &ft));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // The high DWORD comes second, so this is 2^63, negative when taken as a signed number, and it
  // must be refused.
  FILETIME huge = {0, 0x80000000u};
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &back));
}

}  // namespace
