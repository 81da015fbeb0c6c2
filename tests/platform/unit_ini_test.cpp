#include "unit_fixture.h"

#include <cstdlib>
#include <thread>
#include <vector>

using wcesim::IniText;

namespace {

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
      {"display", "backend", nullptr},
  };
  for (const Case& c : cases) {
    std::string value;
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
  EXPECT_EQ(ini.Text(),
            "; head\n[screen]\nwidth=480\nbpp=24\n\n[clock]\nmode=virtual\n\n[bkl1]\nlevel=3\n");
  IniText again(ini.Text());
  std::string v;
  ASSERT_TRUE(again.Get("bkl1", "level", v));
  EXPECT_EQ(v, "3");
}

class UnitIniFile : public UnitFolderTest {};

TEST_F(UnitIniFile, LockedUpdatesFromManyThreadsLoseNothing) {
  const std::string path = Host("counter.ini");
  constexpr int kThreads = 6, kRounds = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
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
  for (auto& e : std::filesystem::directory_iterator(Host())) files += e.path().filename() != "counter.ini.lock";
  EXPECT_EQ(files, 1);
}

TEST_F(UnitIniFile, AnEditThatDeclinesLeavesTheFileAlone) {
  WriteHostFile(Host("keep.ini"), "[a]\nb=1\n");
  EXPECT_TRUE(wcesim::UpdateFileLocked(Host("keep.ini"), [](std::string& text) {
    text = "garbage";
    return false;
  }));
  EXPECT_EQ(ReadHostFile(Host("keep.ini")), "[a]\nb=1\n");
}

TEST(UnitIni, TestUnitSettings) {
  EXPECT_EQ(wcesim::IniGet("SCREEN", "Width"), "800");
  EXPECT_EQ(wcesim::IniGetInt("screen", "height", 0), 480);
  EXPECT_EQ(wcesim::IniGetInt("screen", "nothing", 7), 7);
  EXPECT_EQ(wcesim::IniGet("display", "nothing", "dflt"), "dflt");
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  EXPECT_EQ(wcesim::ScreenBitsPerPixel(), 16);
}

// Runs in a child process with a unit of its own: unit.ini changes are written back,
// seen again, and a change another program makes is seen too.
TEST(UnitIniDeath, WritesBackAndSeesChangesOfOthers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string unit = HostTestUnit() + "/tmp/UnitIniDeath_WritesBack/unit";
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
