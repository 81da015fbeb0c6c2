// Finding the unit; each case runs in a child process that has not used the unit yet.
#include "unit_fixture.h"

#include <cstdlib>

namespace {

class UnitFinding : public ::testing::Test {
 protected:
  // This style starts the executable again for each child instead of only forking, so a unit found
  // earlier in this process cannot carry over.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(UnitFinding, WalksUpFromTheExecutable) {
  // With WCE_UNIT gone, the search has only the executable to start from. The bar printed after
  // the path lets the pattern require that the root ends in testunit.
  EXPECT_EXIT(
      {
        unsetenv("WCE_UNIT");
        fprintf(stderr, "root=%s|\n", wcesim::UnitRoot().c_str());
        exit(wcesim::UnitRoot() == std::filesystem::canonical(HostTestUnit()).string() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "/testunit[|]");
}

// Each wrong WCE_UNIT is named with what is wrong with it and how a unit is made.
TEST_F(UnitFinding, OutsideAUnitStopsWithExitCode2) {
  // This folder lies inside the test unit, so its case also shows that a given WCE_UNIT is not
  // searched upwards: the test unit's own unit.ini does not count for it.
  const std::string noIni = HostTestUnit() + "/tmp/UnitFinding_NoIni";
  std::filesystem::create_directories(noIni);
  WriteHostFile(noIni + "/afile", "x");
  const struct {
    std::string unit, says;
  } cases[] = {
      {"/nonexistent/unit", "WCE_UNIT=/nonexistent/unit: No such file or directory"},
      {noIni + "/afile", "WCE_UNIT=" + noIni + "/afile is not a folder"},
      {noIni, "WCE_UNIT=" + noIni + " holds no unit.ini"},
  };
  for (const auto& c : cases) {
    // GetTickCount stands for any first use of the platform, which has to find the unit. The
    // anchors allow nothing else on stderr.
    EXPECT_EXIT(
        {
          setenv("WCE_UNIT", c.unit.c_str(), 1);
          GetTickCount();
        },
        ::testing::ExitedWithCode(2),
        "^test_platform: not inside a simulated unit: " + c.says +
            " [(]a unit is a folder with unit.ini; tools/unit/newunit DIR makes one[)]\n$");
  }
  std::filesystem::remove_all(noIni);
}

TEST_F(UnitFinding, AnExecutableOutsideItsUnitIsNamedByItsFileName) {
  const std::string unit = HostTestUnit() + "/tmp/UnitFinding_Elsewhere";
  // The length 14 is one backslash and the 13 characters of the file name. The journal line starts
  // with 0 because the virtual clock has not moved.
  EXPECT_EXIT(
      {
        WriteHostFile(unit + "/unit.ini", "[clock]\nmode=virtual\n");
        setenv("WCE_UNIT", unit.c_str(), 1);
        WCHAR buf[MAX_PATH];
        DWORD n = GetModuleFileNameW(NULL, buf, MAX_PATH);
        OutputDebugStringW(buf);
        std::string journal = ReadHostFile(unit + "/journal.log");
        fprintf(stderr, "%s", journal.c_str());
        exit(n == 14 && std::u16string(buf) == u"\\test_platform" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^0 test_platform debug \\\\test_platform\n$");
  std::filesystem::remove_all(unit);
}

}  // namespace
