// What the program tests share: a fresh unit per test, copied from the
// ready-made one, a run of a program in it with a script, and the files the run
// leaves (journal, registry, unit.ini, screenshots).
#pragma once
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../text_match.h"

namespace progtest {

namespace fs = std::filesystem;
using texttest::Like;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A line of journal.log: "<ms> <program> <kind> <details>".
struct JournalLine {
  long ms = 0;
  std::string program, kind, details;
  std::string KindAndDetails() const { return details.empty() ? kind : kind + " " + details; }
};

// The journal's lines in order (a line without its time and program is left out).
inline std::vector<JournalLine> JournalLines(const std::string& journal) {
  std::vector<JournalLine> lines;
  for (size_t pos = 0; pos < journal.size();) {
    size_t end = journal.find('\n', pos);
    if (end == std::string::npos) end = journal.size();
    const std::string line = journal.substr(pos, end - pos);
    pos = end + 1;
    const size_t digits = line.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || line[digits] != ' ') continue;
    const size_t program = digits + 1, kind = line.find(' ', program);
    if (kind == std::string::npos) continue;
    JournalLine l;
    l.ms = std::stol(line.substr(0, digits));
    l.program = line.substr(program, kind - program);
    const size_t details = line.find(' ', kind + 1);
    l.kind = line.substr(kind + 1, details == std::string::npos ? std::string::npos : details - kind - 1);
    if (details != std::string::npos) l.details = line.substr(details + 1);
    lines.push_back(l);
  }
  return lines;
}

// The details of the lines of PROGRAM that begin with HEAD (its kind, or its kind and
// the first words of its details) and a blank, as the text after them, in order.
inline std::vector<std::string> JournalDetails(const std::string& journal, const std::string& program,
                                               const std::string& head) {
  std::vector<std::string> out;
  for (const JournalLine& l : JournalLines(journal)) {
    const std::string text = l.KindAndDetails();
    if (l.program == program && text.size() > head.size() && text.compare(0, head.size() + 1, head + " ") == 0)
      out.push_back(text.substr(head.size() + 1));
  }
  return out;
}

// The time of the first line of PROGRAM whose kind and details begin as the pattern
// says (see Like), or -1.
inline long JournalTime(const std::string& journal, const std::string& program, const std::string& pattern) {
  for (const JournalLine& l : JournalLines(journal))
    if (l.program == program && Like(l.KindAndDetails(), pattern + "*")) return l.ms;
  return -1;
}

// The rest of the first line of the text that begins with HEAD ("" when none does).
inline std::string ValueAfter(const std::string& text, const std::string& head) {
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    if (text.compare(pos, head.size(), head) == 0) return text.substr(pos + head.size(), end - pos - head.size());
    pos = end + 1;
  }
  return "";
}

// The text with the rest of every line that begins with HEAD replaced by the value,
// where the rest was like WAS (see Like).
inline std::string WithValueAfter(std::string text, const std::string& head, const std::string& value,
                                  const std::string& was = "*") {
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    if (text.compare(pos, head.size(), head) == 0 &&
        Like(text.substr(pos + head.size(), end - pos - head.size()), was)) {
      text.replace(pos + head.size(), end - pos - head.size(), value);
      end = pos + head.size() + value.size();
    }
    pos = end + 1;
  }
  return text;
}

// A value of registry.reg text as written ("dword:0000001e", "\"x\""), "" when missing.
inline std::string RegValue(const std::string& reg, const std::string& name) {
  return ValueAfter(reg, "\"" + name + "\"=");
}
// The number of a dword value of registry.reg text, or -1 when it is missing or no dword.
inline long RegDword(const std::string& reg, const std::string& name) {
  const std::string value = RegValue(reg, name);
  if (!Like(value, "dword:*") || value.size() != 14 ||
      value.find_first_not_of("0123456789abcdefABCDEF", 6) != std::string::npos)
    return -1;
  return std::stol(value.substr(6), nullptr, 16);
}
// The registry.reg text with the values of NAME (those like WAS) written as given
// ("dword:00000005").
inline std::string WithRegValue(const std::string& reg, const std::string& name, const std::string& value,
                                const std::string& was = "*") {
  return WithValueAfter(reg, "\"" + name + "\"=", value, was);
}

// The value of KEY in [SECTION] of unit.ini text as the platform writes it (no blanks
// around '='), "" when missing.
inline std::string IniValue(const std::string& ini, const std::string& section, const std::string& key) {
  std::istringstream in(ini);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[') inside = line == "[" + section + "]";
    else if (inside && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// The text with every occurrence of FROM replaced by TO.
inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

// How often WHAT occurs in the text.
inline size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size())) ++n;
  return n;
}

// A screenshot as RGB rows.
struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  bool Load(const fs::path& p) {
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, p.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, NULL, rgb.data(), 0, NULL)) return false;
    w = (int)img.width;
    h = (int)img.height;
    return true;
  }
  unsigned Px(int x, int y) const {
    const unsigned char* p = &rgb[((size_t)y * w + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  }
};

// A fresh unit for the running test (its folder named after the test), with the
// screen "WxH" or, for "", the unit's own; depth 32 makes a unit with a 32-bit
// screen and the datasets of that depth, in a folder of its own ("..._32bit"). An
// empty path (and a failed test) when it cannot be made. Tests leave it in place
// when they fail.
inline fs::path NewUnitForTest(const std::string& screen, int depth = 0) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  if (depth == 32) name += "_32bit";
  fs::path unit = fs::path(WCE_PROGRAM_TEST_DIR) / name;
  std::string cmd = std::string(WCE_NEWUNIT) + " --template " + WCE_UNIT_TEMPLATE;
  if (!screen.empty()) cmd += " --screen " + screen;
  if (depth != 0) cmd += " --depth " + std::to_string(depth);
  cmd += " " + unit.string() + " >/dev/null";
  if (std::system(cmd.c_str()) != 0) {
    ADD_FAILURE() << cmd;
    return fs::path();
  }
  return unit;
}

// The UI library's log that PROGRAM left in the unit (UTF-16 LE after its mark),
// as text with '?' for every character outside ASCII; "" when there is none.
inline std::string LibraryLog(const fs::path& unit, const std::string& program) {
  const std::string log = ReadFile(unit / (program + ".wceuilog"));
  std::string text;
  for (size_t i = 2; i + 1 < log.size(); i += 2) text += log[i + 1] == 0 && log[i] > 0 ? log[i] : '?';
  return text;
}

// How far two screenshots of one size lie apart: the largest difference of one
// colour channel, and the mean difference over all channels.
struct ShotDistance {
  int max = 0;
  double mean = 0;
};
inline ShotDistance Distance(const Shot& a, const Shot& b) {
  ShotDistance d;
  if (a.w != b.w || a.h != b.h || a.rgb.empty()) return {256, 256};
  long sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const int diff = std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    d.max = std::max(d.max, diff);
    sum += diff;
  }
  d.mean = double(sum) / double(a.rgb.size());
  return d;
}

// Runs ./PROGRAM ARGS in the unit with the script; the program's exit code (-1
// when it did not exit). Its output goes to PROGRAM.out in the unit. ENV is put
// before the program's environment in the command ("env -u X Y=1 ").
inline int RunProgram(const fs::path& unit, const std::string& program, const std::string& args,
                      const std::string& script, const std::string& env = "") {
  std::ofstream(unit / "script.txt") << script;
  std::string cmd = "cd " + unit.string() + " && " + env + "WCE_UNIT=" + unit.string() + " WCE_SCRIPT=" +
                    (unit / "script.txt").string() + " ./" + program + " " + args + " >" + program + ".out 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Puts dlgshow, the UI library's program of one dialog, with its dataset pack into a unit.
inline void PutDlgShow(const fs::path& unit) {
  for (const char* file : {"dlgshow", "dlgshow.pack"}) fs::copy_file(fs::path(WCE_DLGSHOW_DIR) / file, unit / file);
}

// A program test on a fresh unit of the unit's own screen (800x480). The unit stays in
// place when the test fails.
class OwnScreenUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_unit = NewUnitForTest("");
    ASSERT_FALSE(m_unit.empty());
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(m_unit);
  }
  std::string Journal() { return ReadFile(m_unit / "journal.log"); }

  // Starts ./PROGRAM ARGS in the unit with the script (PROGRAM.script); its output
  // goes to PROGRAM.out. The program execs once go is written to (when given).
  pid_t Start(const std::string& program, const std::string& args, const std::string& script, int* go = nullptr) {
    std::ofstream(m_unit / (program + ".script")) << script;
    int gate[2] = {-1, -1};
    if (go && pipe(gate) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string out = (m_unit / (program + ".out")).string();
      if (chdir(m_unit.c_str()) != 0 || !freopen(out.c_str(), "w", stdout) || !freopen(out.c_str(), "a", stderr))
        _exit(127);
      setenv("WCE_UNIT", m_unit.c_str(), 1);
      setenv("WCE_SCRIPT", (m_unit / (program + ".script")).c_str(), 1);
      char c;
      if (go && (close(gate[1]) != 0 || read(gate[0], &c, 1) != 1)) _exit(127);
      const std::string exe = "./" + program;
      execl(exe.c_str(), program.c_str(), args.empty() ? (char*)NULL : args.c_str(), (char*)NULL);
      _exit(127);
    }
    if (go) {
      close(gate[0]);
      *go = gate[1];
    }
    return pid;
  }

  // The program's exit code, 128+N when a signal N ended it; -1 when it has not ended
  // within two minutes (a guard against a hang: it is killed then).
  static int Finish(pid_t pid) {
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 120000 && ended == 0; ++i) {
      ended = waitpid(pid, &status, WNOHANG);
      if (ended == 0) usleep(1000);
    }
    if (ended == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  }

  fs::path m_unit;
};

// A program test on a fresh unit of the parameter's screen (Param has pScreen,
// "" for the unit's own, and the size w x h the screenshots must have). The
// unit stays in place when the test fails.
template <class Param>
class FreshUnitTest : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    m_unit = NewUnitForTest(this->GetParam().pScreen);
    ASSERT_FALSE(m_unit.empty());
  }
  void TearDown() override {
    if (!this->HasFailure()) fs::remove_all(m_unit);
  }

  // Runs vantor with the page word and the script; its exit code.
  int Run(const std::string& page, const std::string& script) { return RunProgram(m_unit, "vantor", page, script); }
  std::string Journal() { return ReadFile(m_unit / "journal.log"); }
  Shot LoadShot(const std::string& name) {
    Shot s;
    EXPECT_TRUE(s.Load(m_unit / name)) << name;
    EXPECT_EQ(s.w, this->GetParam().w);
    EXPECT_EQ(s.h, this->GetParam().h);
    return s;
  }

  fs::path m_unit;
};

}  // namespace progtest
