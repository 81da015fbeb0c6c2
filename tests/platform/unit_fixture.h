// Helpers for tests that use files of the test unit: each test works in a folder of
// its own ("\tmp\<Suite>_<Test>"), since the test cases run side by side.
#pragma once
#include <gtest/gtest.h>
#include <wcesim/unit.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

// The test unit's folder on the host, found without the platform (for tests that must
// not touch the unit before they change WCE_UNIT).
inline std::string HostTestUnit() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

inline void WriteHostFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder below the test unit, named after the running test, removed afterwards.
class UnitFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    m_ce = u"\\tmp\\" + wcesim::FromUtf8(name);
    m_host = wcesim::UnitRoot() + "/tmp/" + name;
    std::filesystem::remove_all(m_host);
    std::filesystem::create_directories(m_host);
  }
  void TearDown() override { std::filesystem::remove_all(m_host); }

  // The CE path of a name inside the folder ("" gives the folder itself).
  std::u16string Ce(const std::u16string& rel = u"") const { return rel.empty() ? m_ce : m_ce + u"\\" + rel; }
  std::string Host(const std::string& rel = "") const { return rel.empty() ? m_host : m_host + "/" + rel; }

  std::u16string m_ce;
  std::string m_host;
};

// A unit of the test's own ("tmp/<Suite>_<Test>" beside the test unit) for cases whose
// platform state lives in the unit's files (drivers in unit.ini, the registry): the
// case runs in children (EXPECT_EXIT), each finding the unit afresh; the parent only
// makes the unit's files and reads them afterwards, and never uses the platform itself.
// Where the process runs other cases too (the whole executable at once), a forked child
// would inherit what they left of the platform (the unit found, its clock, caches): the
// child then runs the executable anew for this case alone ("threadsafe", which that
// run keeps too); a process that runs only this case (as ctest runs them) forks it.
// The unit is removed afterwards, whatever the outcome.
class ForkedUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_style = GTEST_FLAG_GET(death_test_style);
    const bool alone = ::testing::UnitTest::GetInstance()->test_to_run_count() == 1 && !InRunAnew();
    GTEST_FLAG_SET(death_test_style, alone ? "fast" : "threadsafe");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    m_unit = HostTestUnit() + "/tmp/" + name;
  }
  void TearDown() override {
    std::filesystem::remove_all(m_unit);
    GTEST_FLAG_SET(death_test_style, m_style);
  }

  // The executable run anew for one child: it goes through the case up to that child,
  // whose unit the parent has made and earlier children may have changed.
  static bool InRunAnew() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

  // Makes the unit (in the parent only): unit.ini on the virtual clock, with these
  // lines after "[clock]\nmode=virtual\n" (further clock keys may come first), and
  // registry.reg with these keys when given.
  void MakeUnit(const std::string& ini, const std::string& reg = "") {
    if (InRunAnew()) return;
    std::filesystem::remove_all(m_unit);
    WriteHostFile(m_unit + "/unit.ini", "[clock]\nmode=virtual\n" + ini);
    if (!reg.empty()) WriteHostFile(m_unit + "/registry.reg", "REGEDIT4\n\n" + reg);
  }
  // To be called first in a child: the platform finds this unit.
  void Enter() { setenv("WCE_UNIT", m_unit.c_str(), 1); }
  std::string Ini() { return ReadHostFile(m_unit + "/unit.ini"); }
  // The details of the journal's lines of one kind, in order.
  std::vector<std::string> Journal(const std::string& kind) {
    std::vector<std::string> lines;
    std::istringstream in(ReadHostFile(m_unit + "/journal.log"));
    // "<time> test_platform KIND DETAILS"
    const std::string middle = " test_platform " + kind + " ";
    for (std::string line; std::getline(in, line);) {
      size_t digits = line.find_first_not_of("0123456789");
      if (digits != 0 && digits != std::string::npos && line.compare(digits, middle.size(), middle) == 0)
        lines.push_back(line.substr(digits + middle.size()));
    }
    return lines;
  }

  std::string m_unit;
  std::string m_style;  // the death test style before the case
};

// A change of a shared file stopped half way, for the cases that end a program in the
// middle of one: the temporary file of this process's first change (it takes the
// number 0) is made a pipe of one page, which stops the change's write once full. The
// pipe's read end; -1 when it cannot be made.
inline int PipeForTheFirstChange(const std::string& file) {
  const std::string tmp = file + ".tmp." + std::to_string(getpid()) + ".0";
  if (mkfifo(tmp.c_str(), 0644) != 0) return -1;
  int pipeEnd = open(tmp.c_str(), O_RDONLY | O_NONBLOCK);
  return pipeEnd >= 0 && fcntl(pipeEnd, F_SETPIPE_SZ, 4096) >= 0 ? pipeEnd : -1;
}
// Waits until the change has filled the pipe and waits in its write; false when the
// pipe cannot be asked.
inline bool WaitUntilTheChangeIsHeld(int pipeEnd) {
  for (int held = 0; held < 4096; sched_yield())
    if (ioctl(pipeEnd, FIONREAD, &held) != 0) return false;
  return true;
}
// Whether the process waits for a lock of a file (the kernel's table of locks).
inline bool WaitsForAFileLock(pid_t pid) {
  std::istringstream locks(ReadHostFile("/proc/locks"));
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line.substr(line.find(':') + 1));
    std::string arrow, type, mode, access;
    long holder = 0;
    if (fields >> arrow >> type >> mode >> access >> holder && arrow == "->" && holder == pid) return true;
  }
  return false;
}
// The change was given up whole: no temporary file stays in the folder, the file
// holds what it held, and its generation is even again (readers need not wait for its lock).
inline void ExpectTheChangeGivenUp(const std::string& folder, const std::string& file, const std::string& text) {
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().find(".tmp.") != std::string::npos) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>());
  EXPECT_EQ(ReadHostFile(file), text);
  const std::string generation = ReadHostFile(file + ".lock");
  ASSERT_EQ(generation.size(), 8u);
  EXPECT_EQ(generation[0] & 1, 0) << "the generation is left odd";
}
