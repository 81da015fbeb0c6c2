/*
 * Checks unit.ini from the text up to the settings the platform takes from it. The first tests
 * parse and edit text in memory and read single numbers. The next ones give a child process a unit
 * with odd values and look at what devices, clock and windows make of them; there the parent
 * writes the unit, and the child must call Enter before anything else, since the platform finds
 * its unit at first use. The rest cover locked updates of a file by several threads, the settings
 * of the test unit itself, and changes that another program makes to a unit in use.
 */
#include "unit_fixture.h"

#include <bt_api.h>
#include <ceddk.h>
#include <pkfuncs.h>
#include <pm.h>

#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

using wcesim::IniText;

namespace {

// The two [screen] parts read as one section in file order: bpp comes from the second, but its
// width=1 loses to the earlier 480. The width=999 under [clock] must not leak into screen. The
// byte order mark and the carriage returns must not end up in a name or value.
TEST(UnitIniText, LooksUpSectionsAndKeysWithoutCase) {
  IniText ini(
      "\xEF\xBB\xBF; the unit\r\n"
      "[Screen]\r\n"
      "  Width = 480 \r\n"
      "height=272\n"
      "# comment=not a key\n"
      "[clock]\n"
      "start=2026-03-01 10:00:00\n"
      "empty=\n"
      "width=999\n"
      "[screen]\n"
      "bpp=16\n"
      "width=1\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;  // nullptr: missing
  } cases[] = {
      {"screen", "WIDTH", "480"},          // first occurrence, blanks trimmed
      {"SCREEN", "height", "272"},
      {"screen", "bpp", "16"},             // a section may appear twice
      {"clock", "start", "2026-03-01 10:00:00"},
      {"clock", "empty", ""},
      {"screen", "comment", nullptr},
      {"screen", "# comment", nullptr},   // a commented-out key stays out
      {"display", "backend", nullptr},
  };
  for (const Case& c : cases) {
    std::string value;
    // The result tells an empty value from a missing key: "empty=" is found and gives "", while a
    // missing key returns false.
    bool found = ini.Get(c.section, c.key, value);
    EXPECT_EQ(found, c.value != nullptr) << c.section << "/" << c.key;
    if (c.value) {
      EXPECT_EQ(value, c.value) << c.section << "/" << c.key;
    }
  }
  EXPECT_TRUE(ini.BadLines().empty());
}

TEST(UnitIniText, ReportsLinesItCannotRead) {
  IniText ini("[screen\nwidth=1\njust words\n=5\n[ok]\n");
  EXPECT_EQ(ini.BadLines(), (std::vector<int>{1, 3, 4}));
}

TEST(UnitIniText, SetKeepsTheOtherLines) {
  IniText ini("; head\n[screen]\nwidth=800\n\n[clock]\nmode=virtual\n");
  ini.Set("SCREEN", "Width", "480");     // replaced where it is
  ini.Set("screen", "bpp", "24");        // added at the end of its section
  ini.Set("bkl1", "level", "3");         // a new section at the end
  // Replacing keeps the spelling already in the file, so "Width" changes the line "width". The new
  // bpp goes above the blank line that ends its section, and the new section gets a blank line
  // before it.
  EXPECT_EQ(ini.Text(),
            "; head\n[screen]\nwidth=480\nbpp=24\n\n[clock]\nmode=virtual\n\n[bkl1]\nlevel=3\n");
  IniText again(ini.Text());
  std::string v;
  ASSERT_TRUE(again.Get("bkl1", "level", v));
  EXPECT_EQ(v, "3");
  // A byte order mark stays at the start.
  IniText marked("\xEF\xBB\xBF[wave]\nvolume=1\n");
  marked.Set("wave", "volume", "2");
  EXPECT_EQ(marked.Text(), "\xEF\xBB\xBF[wave]\nvolume=2\n");
}

// Values are looked up in an index of the lines, made again at every change: after
// each of random changes to random texts (sections and keys in any case, twice over,
// keys before any section, lines that are no key), every key reads as it reads from
// the text written and read anew.
TEST(UnitIniText, LookUpsFollowEveryChange) {
  // Names that differ only in case must hit the same entries. Keys such as "k=v" and "=" may read
  // back differently once written as a line, so the expected values come from a fresh parse and
  // not from what was set.
  const char* const sections[] = {"screen", "Screen", "MDK1", "mdk1", "a b"};
  const char* const keys[] = {"width", "Width", "bpp", "a b", "k=v", "="};
  const char* const values[] = {"1", " 2 ", "", "x=y"};
  const char* const others[] = {"", "; c", "[", "just words", " = ", "  width = 3  ", "[x]junk"};
  // The fixed seed repeats the same texts and changes on each run, so a failure can be reproduced.
  std::mt19937 rng(4);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int n = int(rng() % 20); n > 0; --n) {
      const int kind = int(rng() % 3);
      text += kind == 0   ? std::string("[") + sections[rng() % 5] + "]"
              : kind == 1 ? std::string(keys[rng() % 6]) + "=" + values[rng() % 4]
                          : others[rng() % 7];
      // About one line in four ends in "\r\n", which mixes both line endings within a text.
      text += rng() % 4 ? "\n" : "\r\n";
    }
    IniText ini(text);
    for (int step = 0; step < 5; ++step) {
      // Parsed from the current text before the look-ups; step 0 therefore compares the text as
      // first read, before any Set.
      const IniText anew(ini.Text());
      for (const char* section : sections)
        for (const char* key : keys) {
          // Both start as "?", so the comparison also covers what a failed look-up leaves in its
          // output.
          std::string value = "?", expected = "?";
          EXPECT_EQ(ini.Get(section, key, value), anew.Get(section, key, expected)) << section << "/" << key;
          EXPECT_EQ(value, expected) << section << "/" << key << " in\n" << ini.Text();
        }
      ini.Set(sections[rng() % 5], keys[rng() % 6], values[rng() % 4]);
    }
  }
}

TEST(UnitIniNumbers, DecimalOrHexAndNothingElse) {
  using wcesim::IniDigits;
  // The digits mode decides how bare digits read: "00000020" is 32 with Hex, whereas DecimalOrHex
  // needs the 0x prefix for that and refuses "ff". The overflow rows lie just past the limits:
  // 9223372036854775808 is INT64_MAX + 1, and 0x10000000000000000 needs 65 bits.
  struct Case {
    const char* text;
    IniDigits digits;
    bool ok;
    int64_t value;
  } cases[] = {
      {"42", IniDigits::DecimalOrHex, true, 42},
      {"010", IniDigits::DecimalOrHex, true, 10},  // no octal
      {"0x1F", IniDigits::DecimalOrHex, true, 31},
      {"0Xff", IniDigits::DecimalOrHex, true, 255},
      {"-7", IniDigits::DecimalOrHex, true, -7},
      {"-0x10", IniDigits::DecimalOrHex, true, -16},
      {"9223372036854775807", IniDigits::DecimalOrHex, true, INT64_MAX},
      {"-9223372036854775808", IniDigits::DecimalOrHex, true, INT64_MIN},
      {"9223372036854775808", IniDigits::DecimalOrHex, false, 0},
      {"99999999999999999999999", IniDigits::DecimalOrHex, false, 0},
      {"0x10000000000000000", IniDigits::DecimalOrHex, false, 0},
      {"", IniDigits::DecimalOrHex, false, 0},
      {"abc", IniDigits::DecimalOrHex, false, 0},
      {"12abc", IniDigits::DecimalOrHex, false, 0},
      {"1 2", IniDigits::DecimalOrHex, false, 0},
      {"+5", IniDigits::DecimalOrHex, false, 0},
      {"-", IniDigits::DecimalOrHex, false, 0},
      {"0x", IniDigits::DecimalOrHex, false, 0},
      {"ff", IniDigits::DecimalOrHex, false, 0},
      {"00000020", IniDigits::Hex, true, 0x20},
      {"0x00000020", IniDigits::Hex, true, 0x20},
      {"DEADbeef", IniDigits::Hex, true, 0xDEADBEEF},
      {"0g", IniDigits::Hex, false, 0},
  };
  for (const Case& c : cases) {
    int64_t v = 0;
    EXPECT_EQ(wcesim::ParseIniNumber(c.text, v, c.digits), c.ok) << c.text;
    // The output is compared only on success; nothing is required of it after a refusal.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

class UnitIniValues : public ForkedUnitTest {};

// Garbage, overflows and negative numbers in the device sections, and a display backend
// of neither kind: each gives the key's default and one line on stderr naming section
// and key, however often it is read.
TEST_F(UnitIniValues, BadNumbersGiveTheDefaultAndAreReportedOnce) {
  // standard_bias=-7 is the one good value among the time zone keys and must survive its bad
  // neighbours. bank2 has nine digits and is read as hex: 0x100000020 is 4294967328, just over 32
  // bits, though as a decimal number it would fit.
  MakeUnit(
      "[timezone]\nbias=abc\nstandard_bias=-7\ndaylight_bias=99999999999\nstandard_date=2026,13,0,1,0,0,0,0\n"
      "daylight_date=0,3,0,5,2\n"
      "[BKL1]\nlevel=-7\n"
      "[BTD0]\nrunning=yes\n"
      "[GPIO]\nbank1=zz\nbank2=100000020\n"
      "[HAL]\nbt_pin=4294967333\n"
      "[wave]\nvolume=0x1FFFFFFFF\n"
      "[power]\nsuspend_ms=-7\n"
      "[coredll]\npresent=no\n"
      "[windows]\nnames=taskbar\n[window.taskbar]\nclass=HHTaskBar\nvisible=hidden\n"
      "[screen]\nbpp=24\n"
      "[display]\nbackend=windows\n");
  // Each check exits with a code of its own, so a failing run tells which setting was wrong.
  auto child = [&] {
    Enter();
    // The second round reads the settings again; the expected stderr still holds each complaint
    // once.
    for (int round = 0; round < 2; ++round) {
      TIME_ZONE_INFORMATION tzi;
      GetTimeZoneInformation(&tzi);
      // A month of 0 means no change-over date. One month 13, or five numbers in place of eight,
      // discards the whole date and not just the bad field.
      if (tzi.Bias != 0 || tzi.StandardBias != -7 || tzi.DaylightBias != 0 || tzi.StandardDate.wMonth != 0 ||
          tzi.DaylightDate.wMonth != 0)
        exit(2);
      HANDLE bkl = CreateFileW(u"BKL1:", GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
      DWORD level = 0, got = 0;
      if (!DeviceIoControl(bkl, 0x22000C, NULL, 0, &level, 4, &got, NULL) || level != 40) exit(3);
      CloseHandle(bkl);
      int status = 0;
      if (BthGetHardwareStatus(&status) != 0 || status != HCI_HARDWARE_SHUTDOWN) exit(4);
      PHYSICAL_ADDRESS pa;
      pa.QuadPart = 0x80002310;
      // The index counts DWORDs, so reg[4] is 16 bytes into the 32 mapped.
      volatile DWORD* reg = (volatile DWORD*)MmMapIoSpace(pa, 0x20, FALSE);
      if (!reg || reg[0] != 0 || reg[4] != 0) exit(5);
      MmUnmapIoSpace((PVOID)reg, 0x20);
      BYTE pin[12] = {0};
      // The value in the file is 2^32 + 37, so cutting it to 32 bits would also give 37. Only the
      // message on stderr proves that it was refused and the default used. The same holds for the
      // volume below, whose low 32 bits equal its default.
      if (!KernelIoControl(IOCTL_HAL_GET_BT_HW_PIN, NULL, 0, pin, sizeof pin, &got) || pin[0] != 37) exit(6);
      DWORD volume = 0;
      if (waveOutGetVolume(NULL, &volume) != MMSYSERR_NOERROR || volume != 0xFFFFFFFFu) exit(7);
      DWORD before = GetTickCount();
      if (SetSystemPowerState(NULL, POWER_STATE_SUSPEND, POWER_FORCE) != ERROR_SUCCESS) exit(8);
      // The unit runs on the virtual clock, so the suspend moves the time by exactly its default
      // length and the test can ask for equality.
      if (GetTickCount() - before != 5000) exit(9);
      HMODULE core = LoadLibraryW(u"coredll.dll");
      if (!core) exit(10);
      FreeLibrary(core);
      if (!IsWindowVisible(FindWindowW(u"HHTaskBar", NULL))) exit(11);
      HDC screen = GetDC(NULL);
      if (GetDeviceCaps(screen, BITSPIXEL) != 16) exit(12);
      ReleaseDC(NULL, screen);
      // The first window starts the display, which is headless here.
      WNDCLASSW wc = {};
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = u"IniValues";
      // Registering the same class name again would fail, so only the first round does it.
      if (round == 0 && !RegisterClassW(&wc)) exit(13);
      if (!CreateWindowW(u"IniValues", u"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL)) exit(14);
    }
    exit(0);
  };
  const std::string p = "test_platform: unit\\.ini ";
  // The lines must come in the order in which the child first reads the keys, so moving a check in
  // the child means moving its line here. The parts written [^\n]* leave the wording of the date
  // hint open. The anchors make any repeated or extra line a failure.
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0),
              "^" + p + "\\[timezone\\] bias=abc is not a number; using 0\n" +
                  p + "\\[timezone\\] daylight_bias=99999999999 is out of range -1440\\.\\.1440; using 0\n" +
                  p + "\\[timezone\\] standard_date=2026,13,0,1,0,0,0,0 is not 8 numbers [^\n]*; using 0,0,0,0,0,0,0,0\n" +
                  p + "\\[timezone\\] daylight_date=0,3,0,5,2 is not 8 numbers [^\n]*\n" +
                  p + "\\[BKL1\\] level=-7 is out of range 0\\.\\.4294967295; using 40\n" +
                  p + "\\[BTD0\\] running=yes is not a number; using 0\n" +
                  p + "\\[GPIO\\] bank1=zz is not a number; using 0\n" +
                  p + "\\[GPIO\\] bank2=100000020 is out of range 0\\.\\.4294967295; using 0\n" +
                  p + "\\[HAL\\] bt_pin=4294967333 is out of range 0\\.\\.127; using 37\n" +
                  p + "\\[wave\\] volume=0x1FFFFFFFF is out of range 0\\.\\.4294967295; using 4294967295\n" +
                  p + "\\[power\\] suspend_ms=-7 is out of range 0\\.\\.2147483647; using 5000\n" +
                  p + "\\[coredll\\] present=no is not a number; using 1\n" +
                  p + "\\[window\\.taskbar\\] visible=hidden is not a number; using 1\n" +
                  p + "\\[screen\\] bpp=24 is not 16 or 32; using 16\n" +
                  p + "\\[display\\] backend=windows is neither headless nor window; using headless\n$");
}

// A number at either end of its key's range is taken as it is, without a word.
TEST_F(UnitIniValues, NumbersAtTheEndsOfTheirRangeAreTaken) {
  // 0 is the lowest level and 127 the highest pin allowed. Both differ from the defaults 40 and
  // 37, so a value wrongly refused would show.
  MakeUnit("[BKL1]\nlevel=0\n[HAL]\nbt_pin=127\n");
  auto child = [&] {
    Enter();
    HANDLE bkl = CreateFileW(u"BKL1:", GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    // Starts at the default, so a call that reports success without writing the level is noticed
    // too.
    DWORD level = 40, got = 0;
    if (!DeviceIoControl(bkl, 0x22000C, NULL, 0, &level, 4, &got, NULL) || level != 0) exit(2);
    CloseHandle(bkl);
    BYTE pin[12] = {0};
    if (!KernelIoControl(IOCTL_HAL_GET_BT_HW_PIN, NULL, 0, pin, sizeof pin, &got) || pin[0] != 127) exit(3);
    exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^$");
}

class UnitIniFile : public UnitFolderTest {};

TEST_F(UnitIniFile, LockedUpdatesFromManyThreadsLoseNothing) {
  const std::string path = Host("counter.ini");
  // 6 threads of 40 rounds add up to 240. One update lost between reading and writing would leave
  // the count short.
  constexpr int kThreads = 6, kRounds = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      // The file does not exist at first: the first edit finds no key, keeps "0" and writes 1.
      // Reading, adding and writing all happen inside the one locked call; a read outside it could
      // work on an old count.
      for (int r = 0; r < kRounds; ++r)
        ASSERT_TRUE(wcesim::UpdateFileLocked(path, [](std::string& text) {
          IniText ini(text);
          std::string v = "0";
          ini.Get("c", "n", v);
          ini.Set("c", "n", std::to_string(std::stoi(v) + 1));
          text = ini.Text();
          return true;
        }));
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(ReadHostFile(path), "[c]\nn=" + std::to_string(kThreads * kRounds) + "\n");
  // No temporary file is left behind.
  int files = 0;
  // The lock file may stay beside the data and is left out of the count, so 1 means counter.ini
  // alone.
  for (auto& e : std::filesystem::directory_iterator(Host())) files += e.path().filename() != "counter.ini.lock";
  EXPECT_EQ(files, 1);
}

TEST_F(UnitIniFile, AnEditThatDeclinesLeavesTheFileAlone) {
  WriteHostFile(Host("keep.ini"), "[a]\nb=1\n");
  // Declining is not a failure: the call still returns true, but the text the edit has already
  // changed is thrown away.
  EXPECT_TRUE(wcesim::UpdateFileLocked(Host("keep.ini"), [](std::string& text) {
    text = "garbage";
    return false;
  }));
  EXPECT_EQ(ReadHostFile(Host("keep.ini")), "[a]\nb=1\n");
}

// Runs in this process on the test unit's own unit.ini, so changing the screen size there breaks
// this test. The third argument of IniGetNumber comes back for a missing key; the last two are the
// limits.
TEST(UnitIni, TestUnitSettings) {
  EXPECT_EQ(wcesim::IniGet("SCREEN", "Width"), "800");
  EXPECT_EQ(wcesim::IniGetNumber("screen", "height", 0, 1, 4096), 480);
  EXPECT_EQ(wcesim::IniGetNumber("screen", "nothing", 7, 1, 4096), 7);
  EXPECT_EQ(wcesim::IniGet("display", "nothing", "dflt"), "dflt");
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  EXPECT_EQ(wcesim::ScreenBitsPerPixel(), 16);
}

// Runs in a child process with a unit of its own: unit.ini changes are written back,
// seen again, and a change another program makes is seen too.
TEST(UnitIniDeath, WritesBackAndSeesChangesOfOthers) {
  // The child needs a process that has not found a unit yet, and earlier tests here may have done
  // so.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string unit = HostTestUnit() + "/tmp/UnitIniDeath_WritesBack/unit";
  // The child collects its checks in one flag so that it can remove the unit before it exits.
  // IniSet with "WIDTH" must change the existing width line and leave the bad bpp line as it
  // stands. Renaming a finished file over unit.ini swaps it in one step, so no half-written text
  // can be read, and the next ScreenWidth must already give 640.
  EXPECT_EXIT(
      {
        std::filesystem::remove_all(unit);
        WriteHostFile(unit + "/unit.ini", "; my unit\n[Screen]\nwidth=480\nheight=272\nbpp=abc\n[clock]\nmode=virtual\n");
        setenv("WCE_UNIT", unit.c_str(), 1);
        bool ok = GetSystemMetrics(SM_CXSCREEN) == 480 && GetSystemMetrics(SM_CYSCREEN) == 272 &&
                  wcesim::ScreenBitsPerPixel() == 16;  // a bad value gives the default
        wcesim::IniSet("screen", "WIDTH", "320");
        wcesim::IniSet("bkl1", "level", "5");
        ok = ok && wcesim::ScreenWidth() == 320 && wcesim::IniGet("BKL1", "Level") == "5";
        ok = ok && ReadHostFile(unit + "/unit.ini") ==
                       "; my unit\n[Screen]\nwidth=320\nheight=272\nbpp=abc\n[clock]\nmode=virtual\n\n[bkl1]\nlevel=5\n";
        // Another program replaces the file.
        WriteHostFile(unit + "/unit.ini.new", "[screen]\nwidth=640\n");
        std::filesystem::rename(unit + "/unit.ini.new", unit + "/unit.ini");
        ok = ok && wcesim::ScreenWidth() == 640;
        std::filesystem::remove_all(std::filesystem::path(unit).parent_path());
        fprintf(stderr, ok ? "ini ok\n" : "ini wrong\n");
        exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "bpp=abc is not a number(.|\n)*ini ok");
}

}  // namespace
