// The unit's shared files (registry.reg, unit.ini, journal.log) as several programs
// use them at once: changes seen at once whatever the file system, writers killed at
// any moment, files that cannot be read. Each case that needs a unit of its own runs
// in a child process with WCE_UNIT set to a fresh folder.
#include "unit_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string_view>
#include <thread>

#include "../../platform/src/registry/reg_document.h"
#include "unit/change_slot.h"

namespace {

// A fresh unit below the test unit; the platform of the calling process must not
// have found its unit yet (call it in the child of a death test).
std::string MakeUnit(const std::string& name, const std::string& registry, const std::string& ini = "") {
  std::string unit = HostTestUnit() + "/tmp/SharedFiles_" + name;
  std::filesystem::remove_all(unit);
  WriteHostFile(unit + "/unit.ini", "[clock]\nmode=virtual\n" + ini);
  if (!registry.empty()) WriteHostFile(unit + "/registry.reg", registry);
  setenv("WCE_UNIT", unit.c_str(), 1);
  return unit;
}

// Runs body in a child process; true when it exits with 0.
bool InChild(const std::function<bool()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Lets another process change the file at path (keeping its size), then makes the
// file look untouched: the new text goes back into the old inode with the old
// times, as a file system with coarse times that gives the freed inode to the next
// file would leave it.
bool ChangeLookingUntouched(const std::string& path, const std::function<bool()>& change) {
  struct stat before;
  std::string old = path + ".old";
  if (stat(path.c_str(), &before) != 0 || link(path.c_str(), old.c_str()) != 0) return false;
  if (!InChild(change)) return false;
  std::string text = ReadHostFile(path);
  if ((off_t)text.size() != before.st_size) return false;
  int fd = open(old.c_str(), O_WRONLY);
  bool ok = fd >= 0 && pwrite(fd, text.data(), text.size(), 0) == (ssize_t)text.size();
  if (fd >= 0) close(fd);
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  return ok && utimensat(AT_FDCWD, old.c_str(), times, 0) == 0 && rename(old.c_str(), path.c_str()) == 0;
}

DWORD QueryDword(const char16_t* name) {
  HKEY key;
  DWORD v = ~0u, size = 4;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"OEM\\ShellEx", 0, 0, &key) != ERROR_SUCCESS) return ~0u;
  if (RegQueryValueExW(key, name, NULL, NULL, (LPBYTE)&v, &size) != ERROR_SUCCESS) v = ~0u;
  RegCloseKey(key);
  return v;
}

LONG SetDword(const char16_t* name, DWORD v) {
  HKEY key;
  LONG err = RegCreateKeyExW(HKEY_CURRENT_USER, u"OEM\\ShellEx", 0, NULL, 0, 0, NULL, &key, NULL);
  if (err != ERROR_SUCCESS) return err;
  err = RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&v, 4);
  RegCloseKey(key);
  return err;
}

// As the registry writes it, so that a change of FM keeps its size.
const char kRegistry[] = "REGEDIT4\n\n[HKEY_CURRENT_USER\\OEM]\n\n[HKEY_CURRENT_USER\\OEM\\ShellEx]\n\"FM\"=dword:00000001\n\n";

TEST(SharedFilesDeath, AChangeOfAnotherProgramIsSeenWhateverTheTimestamps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* file;
    std::function<std::string()> read;
    std::function<bool()> change;
  } cases[] = {
      {"registry.reg", [] { return std::to_string(QueryDword(u"FM")); }, [] { return SetDword(u"FM", 2) == 0; }},
      {"unit.ini", [] { return wcesim::IniGet("fm", "band"); },
       [] {
         wcesim::IniSet("fm", "band", "2");
         return true;
       }},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(
        {
          std::string unit = MakeUnit("Stale", kRegistry, "[fm]\nband=1\n");
          bool ok = c.read() == "1" && ChangeLookingUntouched(unit + "/" + c.file, c.change) && c.read() == "2";
          std::filesystem::remove_all(unit);
          exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.file;
}

// Edits the file at path by hand, in place, with from replaced by to (of the same
// size), its times set to the second before the edit and put back afterwards, as
// on a file system that keeps times to the second when the edit comes within the
// second of the last change, or as a tool that keeps a file's times leaves it.
bool EditKeepingTheTimes(const std::string& path, const struct timespec& second, const std::function<bool()>& before,
                         const std::string& from, const std::string& to) {
  struct timespec times[2] = {second, second};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0 || !before()) return false;
  std::string text = ReadHostFile(path);
  text.replace(text.find(from), from.size(), to);
  int fd = open(path.c_str(), O_WRONLY);
  bool ok = fd >= 0 && pwrite(fd, text.data(), text.size(), 0) == (ssize_t)text.size();
  if (fd >= 0) close(fd);
  return ok && utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// A person edits the file by hand, and its times stay as they were: within the
// second of the last change, or with the times of long ago put back. The running
// program sees the edit at its next read.
TEST(SharedFilesDeath, AHandEditKeepingTheTimesIsSeen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* file;
    std::function<std::string()> read;
    const char* from;
    const char* to;
  } cases[] = {
      {"registry.reg", [] { return std::to_string(QueryDword(u"FM")); }, "dword:00000001", "dword:00000002"},
      {"unit.ini", [] { return wcesim::IniGet("fm", "band"); }, "band=1", "band=2"},
  };
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const struct timespec seconds[] = {{now.tv_sec, 0}, {1000000000, 0}};
  for (const Case& c : cases)
    for (const struct timespec& second : seconds)
      EXPECT_EXIT(
          {
            std::string unit = MakeUnit("HandEdit", kRegistry, "[fm]\nband=1\n");
            bool ok = EditKeepingTheTimes(unit + "/" + c.file, second, [&] { return c.read() == "1"; }, c.from,
                                          c.to) &&
                      c.read() == "2";
            std::filesystem::remove_all(unit);
            exit(ok ? 0 : 1);
          },
          ::testing::ExitedWithCode(0), "")
          << c.file << " at " << second.tv_sec;
}

// A registry.reg that cannot be read is reported once, reads as empty, and no
// change is written over it.
TEST(SharedFilesDeath, AnUnreadableRegistryIsReportedOnceAndLeftAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string unit = MakeUnit("Unreadable", "");
        WriteHostFile(unit + "/registry.reg/inside", "kept");
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
          ok = ok && QueryDword(u"FM") == ~0u && SetDword(u"FM", 5) == ERROR_CANTWRITE;
          HKEY key;
          ok = ok && RegCreateKeyExW(HKEY_CURRENT_USER, u"New", 0, NULL, 0, 0, NULL, &key, NULL) == ERROR_CANTWRITE;
        }
        ok = ok && std::filesystem::is_directory(unit + "/registry.reg") &&
             ReadHostFile(unit + "/registry.reg/inside") == "kept";
        for (auto& e : std::filesystem::directory_iterator(unit))
          ok = ok && e.path().filename().string().find(".tmp.") == std::string::npos;
        std::filesystem::remove_all(unit);
        exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "^test_platform: registry.reg cannot be read \\(Is a directory\\); the registry reads as empty and nothing is "
      "written to it\n$");
}

TEST(SharedFilesDeath, ABadValueInUnitIniIsReportedOncePerRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string unit = MakeUnit("BadValue", "", "[screen]\nbpp=abc\n");
        int sum = 0;
        for (int i = 0; i < 5; ++i) sum += wcesim::ScreenBitsPerPixel();
        std::filesystem::remove_all(unit);
        exit(sum == 5 * 16 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^test_platform: unit.ini \\[screen\\] bpp=abc is not a number; using 16\n$");
}

// A writer killed half way through its line leaves a part of it at the end of the
// journal; the next line of any program starts a line of its own, and the part goes.
TEST(SharedFilesDeath, ThePartOfALineAKilledWriterLeftIsRemoved) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string unit = MakeUnit("CutLine", "");
        bool ok = true;
        // A part shorter or longer than the blocks the journal is searched back in.
        for (size_t more : {0, 9000}) {
          WriteHostFile(unit + "/journal.log",
                        "5 linkprobe post one\n12 vantor ioctl BKL1: 0x00000001 0102" + std::string(more, '0'));
          wcesim::Journal("post", "two");
          wcesim::Journal("post", "three");
          ok = ok && ReadHostFile(unit + "/journal.log") ==
                         "5 linkprobe post one\n0 test_platform post two\n0 test_platform post three\n";
        }
        std::filesystem::remove_all(unit);
        exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Whether the child has ended (it is left to be waited for).
bool HasEnded(pid_t child) {
  siginfo_t info = {};
  return waitid(P_PID, (id_t)child, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

// A program ended by a signal writes its exit line as every line is written: after
// the part of a line a killed writer left is removed, and under the journal's lock,
// so a line another program is writing is finished first.
TEST(SharedFilesDeath, TheExitLineOfASignalIsWrittenAsEveryLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string unit = MakeUnit("ExitSignal", "");
        const std::string path = unit + "/journal.log";
        wcesim::JournalExitSignals();
        // A child that has readied its end by a signal; the signal is sent, then
        // during(child) runs, and the child's status comes back.
        auto end = [&](const std::function<void(pid_t)>& during) {
          int ready[2];
          if (pipe(ready) != 0) return -1;
          pid_t child = fork();
          if (child == 0) {
            char c = 1;
            if (write(ready[1], &c, 1) != 1) _exit(1);
            for (;;) pause();
          }
          close(ready[1]);  // so that a child that ends before it writes ends the read too
          char c;
          if (read(ready[0], &c, 1) != 1) return -1;
          close(ready[0]);
          kill(child, SIGTERM);
          during(child);
          int status = 0;
          return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        const std::string exitLine = "0 test_platform exit signal 15\n";
        WriteHostFile(path, "5 linkprobe post one\n12 vantor ioctl BKL1: 0x0000");
        bool ok = end([](pid_t) {}) == 128 + SIGTERM && ReadHostFile(path) == "5 linkprobe post one\n" + exitLine;
        // Another program holds the lock in the middle of its line.
        int other = open(path.c_str(), O_RDWR | O_APPEND);
        flock(other, LOCK_EX);
        ok = ok && write(other, "20 scopeview post two", 21) == 21;
        ok = ok && end([&](pid_t child) {
          // The line is finished only once the child waits for the lock (or has
          // ended without waiting, having written its line into this one).
          while (!WaitsForAFileLock(child) && !HasEnded(child)) sched_yield();
          if (write(other, " halves\n", 8) != 8) ok = false;
          flock(other, LOCK_UN);
        }) == 128 + SIGTERM;
        close(other);
        std::string text = ReadHostFile(path);
        ok = ok && text == "5 linkprobe post one\n" + exitLine + "20 scopeview post two halves\n" + exitLine;
        std::filesystem::remove_all(unit);
        fprintf(stderr, "%s\n", ok ? "journal ok" : text.c_str());
        exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^journal ok\n$");
}

class SharedFiles : public UnitFolderTest {};

TEST_F(SharedFiles, TemporariesOfWritersThatNoLongerRunAreRemoved) {
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  pid_t alive = fork();
  if (alive == 0) {
    pause();
    _exit(0);
  }
  // Ended, and not yet waited for by its parent: a zombie, which writes no more.
  pid_t zombie = fork();
  if (zombie == 0) _exit(0);
  siginfo_t ended = {};
  waitid(P_PID, (id_t)zombie, &ended, WEXITED | WNOWAIT);
  const std::string d = std::to_string(dead), a = std::to_string(alive), z = std::to_string(zombie);
  struct Case {
    std::string name;
    bool stays;
  } cases[] = {
      {"a.ini.tmp." + d + ".0", false},  // its writer was killed
      {"a.ini.tmp." + d + ".17", false},
      {"a.ini.tmp." + z + ".3", false},  // its writer has ended, its parent has not looked yet
      {"a.ini.tmp." + a + ".0", true},  // its writer still runs
      {"a.ini.tmp.notes", true},        // not a temporary file of a writer
      {"b.ini.tmp." + d + ".0", true},  // another file's
  };
  for (const Case& c : cases) WriteHostFile(Host(c.name), "x");
  EXPECT_TRUE(wcesim::UpdateFileLocked(Host("a.ini"), [](std::string& text) {
    text = "[a]\nb=1\n";
    return true;
  }));
  kill(alive, SIGKILL);
  waitpid(alive, nullptr, 0);
  waitpid(zombie, nullptr, 0);
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(Host(c.name)), c.stays) << c.name;
  EXPECT_EQ(ReadHostFile(Host("a.ini")), "[a]\nb=1\n");
}

// A program's end that comes while a writer takes the slot of its last change again for
// its next change: the end's look at the slot began before, its copy comes after. The
// copy holds the new name's start over the old name's end, which can be the name of
// another file of the unit (a change of unit.ini whose temporary name ends where
// window_messages.txt ends, then a change of window_messages.txt), or the new file's
// generation word with the old change's number. Wherever the writer is stopped, the
// copy is given up: no file is removed and no generation is touched. Once the writer
// has published the new change, the end gives that change up (its temporary file goes,
// its generation is even), also when the end's copy began before.
TEST_F(SharedFiles, AnEndWhileAWriterRefillsItsSlotTouchesNoOtherFile) {
  const std::string real = Host("window_messages.txt"), before = Host("unit.ini.tmp.1234.5"),
                    next = Host("window_messages.txt.tmp.1234.6");
  ASSERT_EQ(before.size(), real.size());
  // The change of unit.ini has ended (7, then 8); that of window_messages.txt is under way (3).
  uint64_t iniWord = 8, messagesWord = 3;
  // The writer is stopped after `bytes` bytes of the new name; past its zero, after its word too.
  WriteHostFile(real, "kept\n");
  for (size_t bytes = 0; bytes <= next.size() + 2; ++bytes) {
    auto slot = std::make_unique<wcesim::ChangeSlot>();
    ASSERT_EQ(wcesim::PublishChange(slot.get(), 1, before, &iniWord, 7), slot.get());
    unsigned sequence;
    ASSERT_TRUE(wcesim::BeginChangeCopy(*slot, sequence));
    wcesim::EndChange(*slot);
    // PublishChange's steps, up to the stop.
    int free = 0;
    ASSERT_TRUE(slot->state.compare_exchange_strong(free, 1));
    slot->sequence.fetch_add(1);
    slot->pid.store(getpid());
    for (size_t i = 0; i < bytes && i <= next.size(); ++i) slot->tmp[i].store(next[i]);
    if (bytes > next.size() + 1) slot->word.store(&messagesWord);
    wcesim::ChangeCopy copy;
    if (wcesim::CopyChange(*slot, sequence, copy)) wcesim::AbandonChange(copy);
    EXPECT_EQ(ReadHostFile(real), "kept\n") << "stopped after " << bytes << " bytes";
    EXPECT_EQ(messagesWord, 3u) << "stopped after " << bytes << " bytes";
    if (!std::filesystem::exists(real)) WriteHostFile(real, "kept\n");  // for the next stops
  }
  // The writer has published the new change whole while the end copied the old one:
  // the end copies the new one again and gives it up.
  auto slot = std::make_unique<wcesim::ChangeSlot>();
  ASSERT_EQ(wcesim::PublishChange(slot.get(), 1, before, &iniWord, 7), slot.get());
  unsigned sequence;
  ASSERT_TRUE(wcesim::BeginChangeCopy(*slot, sequence));
  wcesim::EndChange(*slot);
  ASSERT_EQ(wcesim::PublishChange(slot.get(), 1, next, &messagesWord, 3), slot.get());
  WriteHostFile(next, "new\n");
  wcesim::ChangeCopy copy;
  ASSERT_TRUE(wcesim::CopyChange(*slot, sequence, copy));
  wcesim::AbandonChange(copy);
  EXPECT_FALSE(std::filesystem::exists(next));
  EXPECT_EQ(messagesWord, 4u);
  EXPECT_EQ(ReadHostFile(real), "kept\n");
}

// A program's end that copied a change just before its writer ended it (the file
// renamed, the generation even) gives up a change that is over: the generation is
// left as it is then, never put back below a number that readers have seen (here
// another program's change under way, 9) or made even under that program's change.
TEST_F(SharedFiles, AnEndAfterItsChangeEndedLeavesTheGenerationAsItIs) {
  const struct {
    uint64_t now, after;
  } cases[] = {
      {7, 8},  // the change is still under way: it is ended
      {8, 8},  // the writer has ended it
      {9, 9},  // and another program has begun a change of the file
  };
  for (const auto& c : cases) {
    uint64_t word = 7;
    auto slot = std::make_unique<wcesim::ChangeSlot>();
    ASSERT_EQ(wcesim::PublishChange(slot.get(), 1, Host("a.ini.tmp.1234.5"), &word, 7), slot.get());
    unsigned sequence;
    wcesim::ChangeCopy copy;
    ASSERT_TRUE(wcesim::BeginChangeCopy(*slot, sequence) && wcesim::CopyChange(*slot, sequence, copy));
    word = c.now;
    wcesim::AbandonChange(copy);
    EXPECT_EQ(word, c.after) << "generation " << c.now << " at the end";
  }
}

// A program ended by an exit signal in the middle of a change of a shared file gives
// the change up whole: its temporary file goes, the file stays as it was, and the
// generation is even again (readers need not wait for the file's lock). The change's
// temporary file is made a pipe here, which stops its write half way.
TEST(SharedFilesDeath, AnExitSignalInTheMiddleOfAChangeLeavesNoTemporary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string unit = HostTestUnit() + "/tmp/SharedFiles_SignalInAChange", file = unit + "/a.ini";
  EXPECT_EXIT(
      {
        MakeUnit("SignalInAChange", "");
        WriteHostFile(file, "[a]\nb=0\n");
        wcesim::JournalExitSignals();
        const int pipeEnd = PipeForTheFirstChange(file);
        if (pipeEnd < 0) exit(1);
        // Once the pipe is full, the change waits in its write: the signal comes then.
        std::thread([pipeEnd] {
          if (!WaitUntilTheChangeIsHeld(pipeEnd)) exit(1);
          kill(getpid(), SIGTERM);
          for (;;) pause();
        }).detach();
        wcesim::UpdateFileLocked(file, [](std::string& text) {
          text = std::string(65536, 'x');
          return true;
        });
        exit(2);  // not stopped in its pipe
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
  ExpectTheChangeGivenUp(unit, file, "[a]\nb=0\n");
  EXPECT_NE(ReadHostFile(unit + "/journal.log").find(" exit signal 15\n"), std::string::npos);
  std::filesystem::remove_all(unit);
}

int RegistryKillsChild() {
  constexpr int kWriters = 8, kRounds = 25;
  std::string unit = MakeUnit("RegistryKills", kRegistry);
  // The last value each writer had acknowledged, shared with the writers.
  auto* acked = static_cast<uint32_t*>(
      mmap(nullptr, sizeof(uint32_t) * kWriters, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  std::vector<std::u16string> names;
  for (int w = 0; w < kWriters; ++w) names.push_back(u"W" + wcesim::FromUtf8(std::to_string(w)));
  QueryDword(u"FM");  // the reader's cache is filled before the writers start
  std::string why;
  int kills = 0;
  for (int round = 0; round < kRounds && why.empty(); ++round) {
    pid_t pids[kWriters];
    for (int w = 0; w < kWriters; ++w) {
      pids[w] = fork();
      if (pids[w] == 0) {
        (void)!nice(10);  // the killer comes first, as for the journal's writers below
        for (uint32_t v = acked[w] + 1;; ++v)
          if (SetDword(names[w].c_str(), v) == ERROR_SUCCESS) __atomic_store_n(&acked[w], v, __ATOMIC_SEQ_CST);
      }
    }
    usleep(5000 + (round % 7) * 3000);
    for (int w = 0; w < kWriters; ++w) kill(pids[w], SIGKILL);
    for (int w = 0; w < kWriters; ++w, ++kills) waitpid(pids[w], nullptr, 0);
    for (int w = 0; w < kWriters && why.empty(); ++w) {
      DWORD v = QueryDword(names[w].c_str());
      DWORD want = __atomic_load_n(&acked[w], __ATOMIC_SEQ_CST);
      if (want != 0 && (v == ~0u || v < want))
        why = "round " + std::to_string(round) + ": W" + std::to_string(w) + " reads " + std::to_string(v) +
              ", acknowledged " + std::to_string(want);
    }
  }
  std::vector<std::string> problems;
  wcesim::RegDocument doc(ReadHostFile(unit + "/registry.reg"), &problems);
  if (why.empty() && !problems.empty()) why = problems[0];
  if (why.empty() && SetDword(u"FM", 3) != ERROR_SUCCESS) why = "the last change failed";
  for (auto& e : std::filesystem::directory_iterator(unit))
    if (why.empty() && e.path().filename().string().find(".tmp.") != std::string::npos)
      why = "left behind: " + e.path().filename().string();
  std::filesystem::remove_all(unit);
  fprintf(stderr, "%d kills: %s\n", kills, why.empty() ? "ok" : why.c_str());
  return why.empty() ? 0 : 1;
}

// Eight programs write the registry while they are killed again and again. No
// acknowledged change is lost, the reader never sees an older value than one
// acknowledged, the file stays whole, and the next change leaves no temporary file.
TEST(SharedFilesDeath, RegistryWritersKilledAtAnyMoment) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit(RegistryKillsChild()), ::testing::ExitedWithCode(0), "200 kills: ok");
}

int JournalKillsChild() {
  constexpr int kWriters = 8, kKills = 200;
  constexpr size_t kLong = 12000;  // a write over several pages, which a kill can cut
  std::string unit = MakeUnit("JournalKills", "");
  const std::string path = unit + "/journal.log";
  // Writer N's details: "wN ", its own letter kLong + N times, " end".
  std::vector<std::string> bodies;
  for (int w = 0; w < kWriters; ++w)
    bodies.push_back("w" + std::to_string(w) + " " + std::string(kLong + w, (char)('a' + w)) + " end");
  auto whole = [&](std::string_view line) {
    const std::string_view head = " test_platform post ";
    size_t p = line.find(head);
    if (p == 0 || p == std::string_view::npos || line.find_first_not_of("0123456789") != p) return false;
    std::string_view details = line.substr(p + head.size());
    for (const std::string& body : bodies)
      if (details == body) return true;
    return false;
  };
  // Under the journal's lock: every ended line is whole; then the journal is emptied
  // but for a part of a line a killed writer left at its end.
  std::string why;
  int lines = 0;
  auto check = [&] {
    int fd = open(path.c_str(), O_RDWR);
    flock(fd, LOCK_EX);
    std::string text = wcesim::ReadHostFile(path);
    size_t at = 0;
    for (size_t end; why.empty() && (end = text.find('\n', at)) != std::string::npos; at = end + 1, ++lines)
      if (!whole(std::string_view(text).substr(at, end - at)))
        why = "a broken line of " + std::to_string(end - at) + " bytes after " + std::to_string(lines) + " lines";
    std::string cut = text.substr(std::min(at, text.size()));
    (void)!ftruncate(fd, 0);
    (void)!pwrite(fd, cut.data(), cut.size(), 0);
    flock(fd, LOCK_UN);
    close(fd);
  };
  auto spawn = [&](int w) {
    pid_t pid = fork();
    if (pid == 0) {
      // The writers yield to the killer, so that its kills come at the moments it picks
      // even on a machine with fewer processors than writers.
      (void)!nice(10);
      for (;;) {
        wcesim::Journal("post", bodies[w]);
        usleep(1000);
      }
    }
    return pid;
  };
  wcesim::Journal("post", bodies[0]);
  pid_t pids[kWriters];
  for (int w = 0; w < kWriters; ++w) pids[w] = spawn(w);
  for (int k = 0; k < kKills && why.empty(); ++k) {
    usleep(500 + (k % 7) * 300);
    int w = k % kWriters;
    kill(pids[w], SIGKILL);
    waitpid(pids[w], nullptr, 0);
    pids[w] = spawn(w);
    if (k % 40 == 39) check();
  }
  for (int w = 0; w < kWriters; ++w) kill(pids[w], SIGKILL);
  for (int w = 0; w < kWriters; ++w) waitpid(pids[w], nullptr, 0);
  wcesim::Journal("post", bodies[1]);  // after a cut line, whoever writes next
  check();
  std::filesystem::remove_all(unit);
  fprintf(stderr, "%d kills, %d lines: %s\n", kKills, lines, why.empty() ? "ok" : why.c_str());
  return why.empty() ? 0 : 1;
}

// Eight programs append long journal lines while they are killed again and again:
// every line in the journal is whole.
TEST(SharedFilesDeath, JournalWritersKilledAtAnyMoment) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit(JournalKillsChild()), ::testing::ExitedWithCode(0), "200 kills, [0-9]+ lines: ok");
}

}  // namespace
