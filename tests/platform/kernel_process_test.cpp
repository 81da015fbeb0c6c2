// Starting programs: a launch succeeds only for an existing program file, is
// journalled either way, and hands out handles that are signalled when the program
// ends (never on its own, unless unit.ini gives it a run time).
#include <unistd.h>

#include <sstream>
#include <vector>

#include "unit_fixture.h"

namespace {

class KernelProcess : public UnitFolderTest {
 protected:
  void SetUp() override {
    UnitFolderTest::SetUp();
    WriteHostFile(Host("App/Radar.exe"), "MZ");
    WriteHostFile(Host("App/tool"), "MZ");
    WriteHostFile(Host("App/tool.exe"), "MZ");
    m_journalStart = ReadHostFile(wcesim::UnitRoot() + "/journal.log").size();
  }
  // The journal's launch lines of this run that name this test's folder.
  std::vector<std::string> Launches() {
    std::vector<std::string> lines;
    std::istringstream in(ReadHostFile(wcesim::UnitRoot() + "/journal.log").substr(m_journalStart));
    std::string mine = wcesim::ToUtf8(m_ce);
    for (std::string line; std::getline(in, line);)
      if (line.find(" launch ") != std::string::npos && line.find(mine) != std::string::npos)
        lines.push_back(line.substr(line.find(" launch ") + 8));
    return lines;
  }
  std::string Ce8(const std::u16string& rel) { return wcesim::ToUtf8(Ce(rel)); }
  size_t m_journalStart = 0;
};

TEST_F(KernelProcess, OnlyAnExistingProgramStartsAndEveryLaunchIsJournalled) {
  struct Case {
    std::u16string path;
    DWORD error;  // 0: starts
  } cases[] = {
      {Ce(u"App\\Radar.exe"), 0},
      {Ce(u"app\\RADAR.EXE"), 0},                     // names match without case
      {Ce(u"App\\tool"), 0},                          // ".exe" added: tool.exe, not tool
      {Ce(u"App\\VKM.exe"), ERROR_FILE_NOT_FOUND},    // the folder exists
      {Ce(u"VKM\\VKM.exe"), ERROR_PATH_NOT_FOUND},    // it does not
      {Ce(u"App"), ERROR_FILE_NOT_FOUND},             // App.exe, not the folder App
  };
  for (const Case& c : cases) {
    PROCESS_INFORMATION pi = {};
    SetLastError(0);
    BOOL ok = CreateProcessW(c.path.c_str(), NULL, NULL, NULL, FALSE, 0, NULL, NULL, NULL, &pi);
    EXPECT_EQ(ok, c.error == 0) << wcesim::ToUtf8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << wcesim::ToUtf8(c.path);
    if (ok) {
      EXPECT_TRUE(CloseHandle(pi.hThread));
      EXPECT_TRUE(CloseHandle(pi.hProcess));
    }
  }
  // A folder given with its extension is no program.
  WriteHostFile(Host("Dir.exe/x"), "");
  PROCESS_INFORMATION pi = {};
  EXPECT_FALSE(CreateProcessW(Ce(u"Dir.exe").c_str(), NULL, NULL, NULL, FALSE, 0, NULL, NULL, NULL, &pi));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);

  std::vector<std::string> lines = Launches();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].rfind("\"" + Ce8(u"App\\Radar.exe") + "\" \"\" pid ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[2].rfind("\"" + Ce8(u"App\\tool.exe") + "\" \"\" pid ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "\"" + Ce8(u"App\\VKM.exe") + "\" \"\" error 2");
  EXPECT_EQ(lines[4], "\"" + Ce8(u"VKM\\VKM.exe") + "\" \"\" error 3");
  EXPECT_EQ(lines[6], "\"" + Ce8(u"Dir.exe") + "\" \"\" error 5");
}

// Without an image name the command line's first word (quoted or not) is the program.
TEST_F(KernelProcess, CommandLineNamesTheProgramWhenTheImageIsNull) {
  std::u16string cmd = u"\"" + Ce(u"App\\Radar.exe") + u"\" -quiet";
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, NULL, &pi));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::vector<std::string> lines = Launches();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"" + wcesim::ToUtf8(cmd) + "\" pid"), std::string::npos) << lines[0];
  EXPECT_FALSE(CreateProcessW(NULL, NULL, NULL, NULL, FALSE, 0, NULL, NULL, NULL, &pi));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

// A started program runs on: its handles wait in vain until it is ended, then both
// are signalled and give its exit code.
TEST_F(KernelProcess, HandlesAreSignalledWhenTheProgramEnds) {
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(Ce(u"App\\Radar.exe").c_str(), NULL, NULL, NULL, FALSE, 0, NULL, NULL, NULL, &pi));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 100), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 7));
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// unit.ini can refuse a program that exists, with the error it names (else 193), and
// give the started programs a run time on the unit's clock, counted from the launch.
// The values hold for the whole unit, so the case runs in a unit of its own: in the
// shared test unit, other test processes would see them (and change them) meanwhile.
class LaunchSettings : public ForkedUnitTest {};

TEST_F(LaunchSettings, UnitIniRefusesAProgramOrGivesItARunTime) {
  MakeUnit("[launch]\nfail=\\Elsewhere\\x.exe, \\APP\\radar.exe\n");
  WriteHostFile(m_unit + "/App/Radar.exe", "MZ");
  WriteHostFile(m_unit + "/App/tool.exe", "MZ");
  auto child = [&] {
    Enter();
    PROCESS_INFORMATION pi = {};
    if (CreateProcessW(u"\\App\\Radar.exe", NULL, NULL, NULL, FALSE, 0, NULL, NULL, NULL, &pi)) exit(3);
    if (GetLastError() != ERROR_BAD_EXE_FORMAT) exit(4);
    if (!CreateProcessW(u"\\App\\tool.exe", NULL, NULL, NULL, FALSE, 0, NULL, NULL, NULL, &pi)) exit(5);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Read at each launch. The launching thread counts with the scheduler from then
    // on, though it has never waited: however long it takes to wait (here real time
    // it gives the program to end in), no unit time passes until it does.
    wcesim::IniSet("launch", "run_ms", "1500");
    if (!CreateProcessW(u"\\App\\tool.exe", NULL, NULL, NULL, FALSE, 0, NULL, NULL, NULL, &pi)) exit(6);
    DWORD start = GetTickCount();
    for (int i = 0; i < 30 && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; ++i) usleep(10000);
    if (GetTickCount() != start) exit(10);
    if (WaitForSingleObject(pi.hProcess, INFINITE) != WAIT_OBJECT_0) exit(7);
    if (GetTickCount() - start != 1500) exit(8);
    DWORD code = STILL_ACTIVE;
    if (!GetExitCodeProcess(pi.hProcess, &code) || code != 0) exit(9);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  std::vector<std::string> lines = Journal("launch");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "\"\\App\\Radar.exe\" \"\" error 193");
  for (size_t i : {1, 2}) EXPECT_EQ(lines[i].rfind("\"\\App\\tool.exe\" \"\" pid ", 0), 0u) << lines[i];
}

}  // namespace
