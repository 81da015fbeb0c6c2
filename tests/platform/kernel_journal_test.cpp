/*
 * Writes journal entries and reads them back from the unit's journal.log, to check their format,
 * their treatment of line breaks and their integrity under concurrent writers. The file also holds
 * lines of other cases and runs, so a case puts a fresh marker into its entries and picks its
 * lines out by it. Where the time is not under test it is stripped before the comparison.
 */
#include "unit_fixture.h"

#include <sstream>
#include <thread>
#include <vector>

namespace {

// The journal lines that contain marker.
std::vector<std::string> JournalLines(const std::string& marker) {
  std::istringstream in(ReadHostFile(wcesim::UnitRoot() + "/journal.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.find(marker) != std::string::npos) lines.push_back(line);
  return lines;
}

// A journal line without its time ("<digits> "); empty when it has none.
std::string AfterTime(const std::string& line) {
  // For "123 abc" digits is 3 and "abc" is returned. An empty line or one of digits alone gives
  // npos.
  size_t digits = line.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string::npos || line[digits] != ' ') return std::string();
  return line.substr(digits + 1);
}

// Unique to one run of a case, also when the cases run again in the same process
// (--gtest_repeat).
std::string Marker() {
  // The counter is not guarded, so call this before starting threads. The underscore after the
  // number keeps run 1 from matching inside the marker of run 11.
  static int runs = 0;
  return "m" + std::to_string(getpid()) + "_" + std::to_string(++runs) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

TEST(KernelJournal, LineFormat) {
  std::string marker = Marker();
  Sleep(40);
  // Read before the entry is written; the two times can be compared exactly because virtual time
  // does not move in between.
  DWORD ms = GetTickCount();
  wcesim::Journal("event", marker + " a b");
  auto lines = JournalLines(marker);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::to_string(ms) + " test_platform event " + marker + " a b");
  EXPECT_EQ(wcesim::ProgramName(), "test_platform");
}

TEST(KernelJournal, DebugOutputIsOneUtf8LinePerCall) {
  std::string marker = Marker();
  std::u16string text = u"\r\n*** " + wcesim::FromUtf8(marker) + u" in x.cpp(12):\r\n\r\nGr\u00fc\u00dfe\n";
  OutputDebugStringW(text.c_str());
  OutputDebugStringW(nullptr);
  auto lines = JournalLines(marker);
  ASSERT_EQ(lines.size(), 1u);
  // The literal is split before the e because e is a hex digit and would otherwise become part of
  // the \x9F escape.
  EXPECT_EQ(AfterTime(lines[0]), "test_platform debug *** " + marker + " in x.cpp(12): Gr\xC3\xBC\xC3\x9F" "e");
}

// Each run of line breaks (CR, LF) within the details is one blank; runs at either end
// go, and details of breaks alone leave the kind alone on its line.
TEST(KernelJournal, BreaksInTheDetailsBecomeOneBlank) {
  // The first blank in written separates kind and details. Blanks of the details themselves stay,
  // hence two in front of the a in the fourth case.
  const struct {
    const char* details;
    const char* written;
  } cases[] = {
      {"a", " a"},
      {"a\nb", " a b"},
      {"a\r\n\r\nb\rc", " a b c"},
      {"\r\n a \n", "  a "},
      {"\n\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string marker = Marker();
    // The marker serves as the kind here, so that the line can be found even when no details are
    // left.
    wcesim::Journal(marker, c.details);
    const auto lines = JournalLines(marker);
    ASSERT_EQ(lines.size(), 1u) << c.details;
    EXPECT_EQ(AfterTime(lines[0]), "test_platform " + marker + c.written) << c.details;
  }
  // More than 40000 characters in one entry must be neither cut nor split over several lines.
  const std::string marker = Marker(), line(20000, 'x');
  wcesim::Journal("post", marker + "\n" + line + "\r\n" + line);
  const auto lines = JournalLines(marker);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(AfterTime(lines[0]), "test_platform post " + marker + " " + line + " " + line);
}

TEST(KernelJournal, LinesOfManyWritersNeverMix) {
  std::string marker = Marker();
  constexpr int kThreads = 8, kLines = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) wcesim::Journal("post", marker + " " + std::to_string(t) + std::string(300, 'x'));
    });
  for (std::thread& t : threads) t.join();
  auto lines = JournalLines(marker);
  EXPECT_EQ(lines.size(), (size_t)(kThreads * kLines));
  for (const std::string& line : lines) {
    const std::string body = AfterTime(line), head = "test_platform post " + marker + " ";
    // The 301 characters are one digit for the thread and 300 x, so kThreads must stay at 10 or
    // below. Checking the length first also keeps the index into body below in range.
    ASSERT_EQ(body.size(), head.size() + 301) << line;
    ASSERT_EQ(body.compare(0, head.size(), head), 0) << line;
    ASSERT_TRUE(isdigit((unsigned char)body[head.size()])) << line;
    ASSERT_EQ(body.substr(head.size() + 1), std::string(300, 'x')) << line;
  }
}

}  // namespace
