// The unit's helper scripts as a person types them: newunit's options (good, wrong,
// missing), showlog on a unit, a file and bad arguments, and scripts/run's page words
// (the paths that answer before anything is built).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = WCE_SOURCE_DIR;

struct Result {
  int code = -1;
  std::string out;  // stdout and stderr together
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Result RunScript(const fs::path& script, const std::vector<std::string>& args) {
  std::string cmd = Quote(script.string());
  for (const std::string& a : args) cmd += " " + Quote(a);
  cmd += " </dev/null 2>&1";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The UI library's log format: UTF-16 LE after its mark, CR LF line ends.
void WriteLog(const fs::path& p, const std::string& ascii) {
  std::ofstream out(p, std::ios::binary);
  out << "\xFF\xFE";
  for (char c : ascii) out << c << '\0';
}

class UnitScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("unit_scripts_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "template");
    std::ofstream(dir_ / "template" / "unit.ini") << "[screen]\nwidth=800\nheight=480\n";
    std::ofstream(dir_ / "template" / "vantor") << "program";
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(UnitScripts, NewunitOptions) {
  const fs::path newunit = kSource / "tools/unit/newunit";
  const std::string tmpl = (dir_ / "template").string(), dest = (dir_ / "unit").string();
  struct Case {
    std::vector<std::string> args;  // after --template TEMPLATE
    int code;
    std::string says;
  };
  const Case cases[] = {
      {{"--screen", "480x272", dest}, 0, dest},
      {{"--screen", "big", dest}, 2, "--screen takes WIDTHxHEIGHT"},
      {{"--screen", "0x272", dest}, 2, "--screen takes WIDTHxHEIGHT"},
      {{"--screen", "5000x480", dest}, 2, "--screen takes WIDTHxHEIGHT"},
      {{"--screen", "480x272x16", dest}, 2, "--screen takes WIDTHxHEIGHT"},
      {{"--screen", dest}, 2, "--screen takes a value"},
      {{"--bogus", dest}, 2, "unknown option --bogus"},
      {{"--backend", "tv", dest}, 2, "--backend takes headless or window"},
      {{"--depth", "24", dest}, 2, "--depth takes 16 or 32"},
      {{}, 2, "usage: newunit"},
      {{dest, "extra"}, 2, "usage: newunit"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--template", tmpl};
    args.insert(args.end(), c.args.begin(), c.args.end());
    fs::remove_all(dest);
    Result r = RunScript(newunit, args);
    std::string what = "newunit";
    for (const std::string& a : c.args) what += " " + a;
    EXPECT_EQ(r.code, c.code) << what << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << what << "\n" << r.out;
    // A refused command leaves no unit behind.
    if (c.code != 0) {
      EXPECT_FALSE(fs::exists(dest)) << what;
    }
  }
  // The accepted screen is the new unit's, and its program came along.
  Result made = RunScript(newunit, {"--template", tmpl, "--screen", "480x272", dest});
  ASSERT_EQ(made.code, 0) << made.out;
  const std::string ini = ReadFile(fs::path(dest) / "unit.ini");
  EXPECT_NE(ini.find("[screen]\nwidth=480\nheight=272\n"), std::string::npos) << ini;
  EXPECT_TRUE(fs::exists(fs::path(dest) / "vantor"));

  Result help = RunScript(newunit, {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("usage: newunit", 0), 0u) << help.out;
}

// showlog in a checkout of its own (its default is build/unit of the checkout it
// lies in): a unit with one log of two lines.
TEST_F(UnitScripts, ShowlogArguments) {
  const fs::path checkout = dir_ / "checkout";
  fs::create_directories(checkout / "tools/unit");
  fs::create_directories(checkout / "build/unit");
  fs::copy_file(kSource / "tools/unit/showlog", checkout / "tools/unit/showlog");
  const fs::path showlog = checkout / "tools/unit/showlog";
  const fs::path log = checkout / "build/unit/vantor.wceuilog";
  WriteLog(log, "first line\r\nlast line\r\n");
  fs::create_directories(dir_ / "quiet");

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says, not_says;
  };
  const Case cases[] = {
      {{}, 0, "first line\nlast line\n", "\r"},
      {{log.string()}, 0, "first line\nlast line\n", "=="},
      {{"-n", "1", log.string()}, 0, "last line", "first"},
      {{"-n", "1"}, 0, "last line", "first"},
      {{"-n"}, 2, "usage: showlog", "unbound"},
      {{"-n", "x", log.string()}, 2, "usage: showlog", "unbound"},
      {{"--help"}, 2, "usage: showlog", "unbound"},
      {{log.string(), "more"}, 2, "usage: showlog", ""},
      {{(dir_ / "missing.wceuilog").string()}, 1, "no such file or unit folder", "stat"},
      {{(dir_ / "quiet").string()}, 1, "no log in", ""},
  };
  for (const Case& c : cases) {
    Result r = RunScript(showlog, c.args);
    std::string what = "showlog";
    for (const std::string& a : c.args) what += " " + a;
    EXPECT_EQ(r.code, c.code) << what << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << what << "\n" << r.out;
    if (!c.not_says.empty()) {
      EXPECT_EQ(r.out.find(c.not_says), std::string::npos) << what << "\n" << r.out;
    }
  }
}

// scripts/run answers a wrong word and --list from the sources, before it builds.
TEST_F(UnitScripts, RunRefusesAWrongPageWord) {
  const fs::path run = kSource / "scripts/run";
  Result list = RunScript(run, {"--list"});
  EXPECT_EQ(list.code, 0) << list.out;
  EXPECT_NE(list.out.find("\n  fm\n"), std::string::npos) << list.out;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"nonsense"}, {"fm", "extra"}}) {
    Result r = RunScript(run, args);
    EXPECT_EQ(r.code, 2) << args[0] << "\n" << r.out;
    EXPECT_NE(r.out.find("is not a page word of vantor"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  usb\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("building"), std::string::npos) << r.out;
  }
}

}  // namespace
