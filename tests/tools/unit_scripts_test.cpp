// The unit's helper scripts as a person types them: newunit's options (good, wrong,
// missing), showlog on a unit, a file and bad arguments, and scripts/run's page words
// (the paths that answer before anything is built).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_script.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = WCE_SOURCE_DIR;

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

// Where newunit puts a unit and what it replaces: a relative DEST is taken from the
// current folder, an existing unit is replaced, anything else is left alone.
TEST_F(UnitScripts, NewunitDestination) {
  const fs::path newunit = kSource / "tools/unit/newunit";
  const fs::path tmpl = dir_ / "template";
  fs::create_directories(dir_ / "work");
  fs::create_directories(dir_ / "empty");
  fs::create_directories(dir_ / "notes");
  std::ofstream(dir_ / "notes" / "keep.txt") << "mine";
  std::ofstream(dir_ / "afile") << "mine";
  fs::create_directories(dir_ / "old");
  std::ofstream(dir_ / "old" / "unit.ini") << "[screen]\n";
  std::ofstream(dir_ / "old" / "journal.log") << "0 vantor debug earlier\n";
  struct Case {
    std::string dest;  // as typed, in the folder work/
    int code;
    std::string says;
    fs::path unit;     // the unit made, or the thing left alone
  };
  const Case cases[] = {
      {"rel", 0, (dir_ / "work/rel").string(), dir_ / "work/rel"},
      {"../empty", 0, (dir_ / "empty").string(), dir_ / "empty"},
      {"../old", 0, (dir_ / "old").string(), dir_ / "old"},
      {"../notes", 1, "not a unit (no unit.ini); not replaced", dir_ / "notes"},
      {"../afile", 1, "is not a folder; not replaced", dir_ / "afile"},
      {"../template", 2, "is the template", tmpl},
      {"../template/inner", 2, "is the template or lies inside it", tmpl},
      {"..", 2, "holds the template", tmpl},
  };
  for (const Case& c : cases) {
    Result r = RunScript(newunit, {"--template", tmpl.string(), c.dest}, dir_ / "work");
    EXPECT_EQ(r.code, c.code) << c.dest << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.dest << "\n" << r.out;
    if (c.code == 0) {
      EXPECT_TRUE(fs::exists(c.unit / "vantor")) << c.dest;
      EXPECT_TRUE(fs::exists(c.unit / "unit.ini")) << c.dest;
      EXPECT_FALSE(fs::exists(c.unit / "journal.log")) << c.dest;
    }
  }
  // Nothing landed in the template, and what was refused is as it was.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmpl), fs::directory_iterator()), 2) << "template";
  EXPECT_EQ(ReadFile(dir_ / "notes" / "keep.txt"), "mine");
  EXPECT_EQ(ReadFile(dir_ / "afile"), "mine");
  EXPECT_TRUE(fs::exists(dir_ / "work"));
}

// A template that runs have used (build/unit after scripts/run, its memory card taken
// out by a script) gives a unit with none of their files and its card in place.
TEST_F(UnitScripts, NewunitLeavesWhatRunsLeftInTheTemplate) {
  const fs::path tmpl = dir_ / "template", dest = dir_ / "unit";
  const char* runFiles[] = {"journal.log",         "vantor.wceuilog", "unit.ini.lock", "open_files.tab",
                            "window_messages.txt", "run_usb.png"};
  for (const char* name : runFiles) std::ofstream(tmpl / name) << "from a run";
  fs::create_directories(tmpl / ".wce/mutex");
  std::ofstream(tmpl / ".wce/mutex/0061") << "";
  fs::create_directories(tmpl / ".card-out/SDMMC/Music");
  std::ofstream(tmpl / ".card-out/SDMMC/Music/song.mp3") << "song";

  Result r = RunScript(kSource / "tools/unit/newunit", {"--template", tmpl.string(), dest.string()});
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char* name : runFiles) EXPECT_FALSE(fs::exists(dest / name)) << name;
  EXPECT_EQ(ReadFile(dest / "SDMMC/Music/song.mp3"), "song");
  EXPECT_FALSE(fs::exists(dest / ".card-out"));
  EXPECT_FALSE(fs::exists(dest / ".wce"));
  EXPECT_TRUE(fs::exists(tmpl / ".card-out/SDMMC/Music/song.mp3")) << "the template is left as it was";
}

// The new unit's screen depth and datasets: the template's, or 32 bits from a
// 16-bit template with the build's 32-bit datasets; never 16 bits with 32-bit ones.
TEST_F(UnitScripts, NewunitDepthFollowsTheTemplate) {
  const fs::path newunit = kSource / "tools/unit/newunit";
  const fs::path t16 = dir_ / "template", t32 = dir_ / "u32" / "unit";
  std::ofstream(t16 / "dataset_800X480.pack") << "16-bit";
  fs::create_directories(dir_ / "datasets32");
  std::ofstream(dir_ / "datasets32" / "dataset_800X480.pack") << "32-bit";
  fs::create_directories(t32);
  std::ofstream(t32 / "unit.ini") << "[screen]\r\nwidth=800\r\nheight=480\r\n bpp = 32\r\n";
  std::ofstream(t32 / "dataset_800X480.pack") << "32-bit";
  struct Case {
    fs::path tmpl;
    std::vector<std::string> args;
    int code;
    std::string bpp, dataset, says;
  };
  const Case cases[] = {
      {t16, {}, 0, "bpp=16", "16-bit", ""},
      {t16, {"--depth", "16"}, 0, "bpp=16", "16-bit", ""},
      {t16, {"--depth", "32"}, 0, "bpp=32", "32-bit", ""},
      {t32, {}, 0, "bpp=32", "32-bit", ""},
      {t32, {"--depth", "32"}, 0, "bpp=32", "32-bit", ""},
      {t32, {"--depth", "16"}, 2, "", "", "has a 32-bit screen and no 16-bit datasets"},
  };
  const fs::path dest = dir_ / "unit";
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--template", c.tmpl.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(dest.string());
    fs::remove_all(dest);
    Result r = RunScript(newunit, args);
    std::string what = c.tmpl.string();
    for (const std::string& a : c.args) what += " " + a;
    ASSERT_EQ(r.code, c.code) << what << "\n" << r.out;
    if (c.code != 0) {
      EXPECT_NE(r.out.find(c.says), std::string::npos) << what << "\n" << r.out;
      EXPECT_FALSE(fs::exists(dest)) << what;
      continue;
    }
    const std::string ini = ReadFile(dest / "unit.ini");
    EXPECT_NE(ini.find("\n" + c.bpp + "\n"), std::string::npos) << what << "\n" << ini;
    EXPECT_EQ(ReadFile(dest / "dataset_800X480.pack"), c.dataset) << what;
  }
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
  const fs::path ini = checkout / "build/unit/unit.ini";
  std::ofstream(ini) << "[screen]\nwidth=800\n";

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
      {{ini.string()}, 1, "unit.ini is no log of the UI library (it does not start with UTF-16's byte-order mark)",
       ""},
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
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"nonsense"}, "'nonsense' is not a page word of vantor"},
      {{"fm", "extra"}, "takes one page word, not 'fm extra'"},
  };
  for (const auto& [args, says] : cases) {
    Result r = RunScript(run, args);
    EXPECT_EQ(r.code, 2) << args[0] << "\n" << r.out;
    EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  usb\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("building"), std::string::npos) << r.out;
  }
}

// scripts/build without its tree, or with an option in its place, shows its usage and
// builds nothing (no folder named after the option).
TEST_F(UnitScripts, BuildWithoutATreeShowsItsUsage) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-h"}, {"--help"}}) {
    Result r = RunScript(kSource / "scripts/build", args, dir_);
    const std::string what = args.empty() ? "scripts/build" : "scripts/build " + args[0];
    EXPECT_EQ(r.code, 2) << what << "\n" << r.out;
    EXPECT_EQ(r.out, "usage: scripts/build DIR [cmake options...]   (BUILD_TARGETS=\"a b\" builds only those targets)\n")
        << what;
    if (!args.empty()) {
      EXPECT_FALSE(fs::exists(dir_ / args[0])) << what;
    }
  }
}

// A file with the text, executable.
void WriteTool(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
  fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// scripts/run with a display, in a checkout of its own whose setup and build are
// stand-ins and whose vantor waits: Ctrl-C (SIGINT to the run's process group, as the
// terminal sends it) while the run still watches vantor start leaves the page with
// exit code 0, and the unit's display and clock are put back.
TEST_F(UnitScripts, RunEndsWithZeroOnCtrlCWhileThePageStarts) {
  const fs::path checkout = dir_ / "checkout", unit = checkout / "build/unit";
  fs::create_directories(checkout / "scripts");
  fs::copy_file(kSource / "scripts/run", checkout / "scripts/run");
  WriteTool(checkout / "scripts/setup", "#!/bin/sh\nexit 0\n");
  WriteTool(checkout / "scripts/build", "#!/bin/sh\nexit 0\n");
  fs::create_directories(checkout / "settings");
  std::ofstream(checkout / "settings/SetApp.cpp") << "{u\"usb\", u\"CUsbDlg\"},\n";
  fs::create_directories(checkout / "dataset/wnd");
  std::ofstream(checkout / "dataset/wnd/CUsbDlg.dlg.xml") << "";
  fs::create_directories(unit);
  std::ofstream(unit / "unit.ini") << "[clock]\nmode=virtual\n[display]\nbackend=headless\n";
  WriteTool(unit / "vantor", "#!/bin/sh\ntouch \"$WCE_UNIT/started\"\nexec sleep 30\n");

  // set -m: the run is a job of its own process group, which takes SIGINT as a
  // terminal's foreground job does.
  const std::string shell =
      "set -m; DISPLAY=:0 \"$1\" usb & run=$!\n"
      "while [ ! -e \"$2/started\" ]; do sleep 0.01; done\n"
      "kill -INT -- -$run; wait $run; echo \"run ended with $?\"\n";
  Result r = RunScript("/bin/bash",
                       {"-c", shell, "bash", (checkout / "scripts/run").string(), unit.string()});
  EXPECT_NE(r.out.find("run ended with 0"), std::string::npos) << r.out;
  const std::string ini = ReadFile(unit / "unit.ini");
  EXPECT_NE(ini.find("mode=virtual"), std::string::npos) << ini;
  EXPECT_NE(ini.find("backend=headless"), std::string::npos) << ini;
}

// The last line of a text.
std::string LastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

// scripts/check in a checkout of its own whose build, setup and ctest are stand-ins:
// a tree's build fails when it is named in FAIL_BUILD, its tests when it is named in
// FAIL_TESTS, the one fuzz target with FUZZ_CODE. Each stage ends in one line, and
// the totals come last, alone on their line.
TEST_F(UnitScripts, CheckSaysHowEachStageEnded) {
  const fs::path checkout = dir_ / "checkout", bin = dir_ / "bin", args = dir_ / "ctest-args";
  fs::create_directories(checkout / "scripts");
  fs::copy_file(kSource / "scripts/check", checkout / "scripts/check");
  WriteTool(checkout / "scripts/setup", "#!/bin/sh\nexit 0\n");
  WriteTool(checkout / "scripts/build",
            "#!/bin/bash\n"
            "tree=$(basename \"$1\"); mkdir -p \"$1\"\n"
            "[ \"$tree\" != \"${FAIL_BUILD:-}\" ] || exit 1\n"
            "if [ \"$tree\" = build-fuzz ]; then mkdir -p \"$1/testunit/bin\";\n"
            "  printf '#!/bin/sh\\necho \"$*\" >\"$0.args\"\\nexit %s\\n' \"${FUZZ_CODE:-0}\" >\"$1/testunit/bin/one_fuzz\";\n"
            "  chmod +x \"$1/testunit/bin/one_fuzz\"; fi\n");
  fs::create_directories(checkout / "fuzz");
  std::ofstream(checkout / "fuzz/one_fuzz.cpp") << "";
  std::ofstream(checkout / "fuzz/one_fuzz.options") << "[libfuzzer]\n# small\nmax_len = 99\ndict = one.dict\n";
  WriteTool(bin / "ctest",
            "#!/bin/bash\n"
            "echo \"$*\" >>" + args.string() + "\n"
            "if [ \"$(basename \"$PWD\")\" = \"${FAIL_TESTS:-}\" ]; then\n"
            "  echo '67% tests passed, 1 tests failed out of 3'; exit 8; fi\n"
            "echo '100% tests passed, 0 tests failed out of 3'\n");
  const std::string path = "PATH=" + bin.string() + ":" + getenv("PATH");

  struct Case {
    std::string env;  // FAIL_BUILD=, FAIL_TESTS= or FUZZ_CODE=
    int code;
    std::vector<std::string> lines;
    std::string last;
  };
  const Case cases[] = {
      {"FUZZ_CODE=0", 0,
       {"check: normal tests: passed (3 tests)\n", "check: fuzz: passed (1 targets, 5s each)\n",
        "check: sanitizer tests: passed (3 tests)\n"},
       "7 passed, 0 failed"},
      {"FAIL_BUILD=build", 1,
       {"check: normal tests: did not build\n", "check: sanitizer tests: passed (3 tests)\n"},
       "4 passed, 1 failed"},
      {"FAIL_BUILD=build-fuzz", 1, {"check: fuzz: did not build\n"}, "6 passed, 1 failed"},
      {"FAIL_TESTS=build-asan", 1,
       {"check: normal tests: passed (3 tests)\n", "check: sanitizer tests: failed (1 of 3 tests;"},
       "6 passed, 1 failed"},
      {"FUZZ_CODE=1", 1, {"check: fuzz: failed (1 of 1 targets;"}, "6 passed, 1 failed"},
  };
  for (const Case& c : cases) {
    fs::remove_all(checkout / "build");
    fs::remove_all(checkout / "build-fuzz");
    fs::remove_all(checkout / "build-asan");
    Result r = RunScript("/usr/bin/env", {path, c.env, (checkout / "scripts/check").string()});
    EXPECT_EQ(r.code, c.code) << c.env << "\n" << r.out;
    for (const std::string& line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << c.env << "\n" << r.out;
    EXPECT_EQ(LastLine(r.out), c.last) << c.env << "\n" << r.out;
  }
  // A tree without tests is a failure, not an empty success.
  const std::string ctestArgs = ReadFile(args);
  EXPECT_NE(ctestArgs.find("--no-tests=error"), std::string::npos) << ctestArgs;

  // Its arguments: the fuzz time is taken; a newcomer's --help, a word it does not take
  // and a fuzz time that is no number answer at once, before anything is built or run.
  Result fuzz = RunScript("/usr/bin/env", {path, (checkout / "scripts/check").string(), "--fuzz", "7"});
  EXPECT_NE(fuzz.out.find("check: fuzz: passed (1 targets, 7s each)\n"), std::string::npos) << fuzz.out;
  // The target's options file: its settings, and its dictionary found beside it
  // whatever the folder check is started from.
  const std::string fuzzArgs = ReadFile(checkout / "build-fuzz/testunit/bin/one_fuzz.args");
  for (const std::string& arg : {std::string("-max_total_time=7 "), std::string("-max_len=99 "),
                                 "-dict=" + (checkout / "fuzz/one.dict").string() + " "})
    EXPECT_NE(fuzzArgs.find(arg), std::string::npos) << arg << "\n" << fuzzArgs;
  const std::pair<std::vector<std::string>, std::pair<int, std::string>> answers[] = {
      {{"--help"}, {0, "usage: scripts/check [--fuzz SECONDS]"}},
      {{"--bogus"}, {2, "check: scripts/check takes no '--bogus'\nusage: scripts/check"}},
      {{"--fuzz", "a while"}, {2, "check: --fuzz takes a number of seconds, not 'a while'"}},
  };
  for (const auto& [words, answer] : answers) {
    fs::remove(args);
    fs::remove_all(checkout / "build");
    std::vector<std::string> command = {path, (checkout / "scripts/check").string()};
    command.insert(command.end(), words.begin(), words.end());
    Result r = RunScript("/usr/bin/env", command);
    EXPECT_EQ(r.code, answer.first) << words[0] << "\n" << r.out;
    EXPECT_EQ(r.out.rfind(answer.second, 0), 0u) << words[0] << "\n" << r.out;
    EXPECT_FALSE(fs::exists(args)) << words[0];
    EXPECT_FALSE(fs::exists(checkout / "build")) << words[0];
  }
}

// Two builds of one tree started together (scripts/check's and scripts/run's) take
// turns: the second says that it waits and configures only when the first is done.
// The stand-in cmake journals each build's configure and the end of its build, which
// waits until the test lets it go.
TEST_F(UnitScripts, BuildsOfOneTreeTakeTurns) {
  const fs::path checkout = dir_ / "checkout", bin = dir_ / "bin", log = dir_ / "cmake-log";
  fs::create_directories(checkout / "scripts");
  fs::copy_file(kSource / "scripts/build", checkout / "scripts/build");
  WriteTool(bin / "cmake",
            "#!/bin/bash\n"
            "if [ \"$1\" = --build ]; then\n"
            "  while [ ! -e \"$RELEASE\" ]; do sleep 0.01; done; echo \"end $TAG\" >>" + log.string() + "\n"
            "else echo \"configure $TAG\" >>" + log.string() + "; fi\n");
  const std::string shell =
      "export PATH=\"$1:$PATH\" RELEASE=\"$3/release\"\n"
      "TAG=first \"$2/scripts/build\" \"$2/build\" >\"$3/first.out\" 2>&1 & first=$!\n"
      "until grep -q 'configure first' \"$4\" 2>/dev/null; do sleep 0.01; done\n"
      "TAG=second \"$2/scripts/build\" \"$2/build\" >\"$3/second.out\" 2>&1 & second=$!\n"
      "until grep -q waiting \"$3/second.out\" || grep -q 'configure second' \"$4\"; do sleep 0.01; done\n"
      "touch \"$3/release\"; wait $first $second; cat \"$3/second.out\"\n";
  Result r = RunScript("/bin/bash", {"-c", shell, "bash", bin.string(), checkout.string(), dir_.string(),
                                     log.string()});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("build: " + (checkout / "build").string() +
                       " is being built by another command; waiting for it to finish..."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(ReadFile(log), "configure first\nend first\nconfigure second\nend second\n");
}

// scripts/setup with stand-ins for the package tools: nothing is installed yet, and
// apt-get finds its lock held once (another install) or fails for another reason.
TEST_F(UnitScripts, SetupWaitsForABusyPackageManager) {
  const fs::path bin = dir_ / "bin", calls = dir_ / "apt-calls", busy = dir_ / "busy-once";
  WriteTool(bin / "dpkg-query", "#!/bin/sh\nexit 1\n");
  WriteTool(bin / "sudo", "#!/bin/sh\nexec \"$@\"\n");
  WriteTool(bin / "apt-get",
            "#!/bin/bash\n"
            "echo \"$*\" >>" + calls.string() + "\n"
            "if [ -n \"${APT_BROKEN:-}\" ]; then echo 'E: The repository is not signed.'; exit 100; fi\n"
            "if [[ \" $* \" == *\" install \"* ]] && [ ! -e " + busy.string() + " ]; then touch " + busy.string() +
            "\n"
            "  echo 'E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)'; exit 100; fi\n");
  const std::string path = "PATH=" + bin.string() + ":" + getenv("PATH");

  Result r = RunScript("/usr/bin/env", {path, (kSource / "scripts/setup").string()});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("setup: the package manager is busy"), std::string::npos) << r.out;
  const std::string tried = ReadFile(calls);
  // The update once, the install until the lock was free.
  EXPECT_EQ(std::count(tried.begin(), tried.end(), '\n'), 3) << tried;
  EXPECT_NE(tried.find(" update"), std::string::npos) << tried;

  fs::remove(calls);
  Result broken = RunScript("/usr/bin/env", {path, "APT_BROKEN=1", (kSource / "scripts/setup").string()});
  EXPECT_NE(broken.code, 0) << broken.out;
  EXPECT_NE(broken.out.find("E: The repository is not signed."), std::string::npos) << broken.out;
  EXPECT_EQ(broken.out.find("busy"), std::string::npos) << broken.out;
  EXPECT_EQ(ReadFile(calls).find("install"), std::string::npos);
}

// scripts/setup takes no arguments: a newcomer's --help shows what it does, a word it
// does not take is refused, and neither runs the package manager.
TEST_F(UnitScripts, SetupAnswersItsArgumentsWithoutInstalling) {
  const fs::path bin = dir_ / "bin", calls = dir_ / "apt-calls";
  WriteTool(bin / "dpkg-query", "#!/bin/sh\nexit 1\n");
  WriteTool(bin / "sudo", "#!/bin/sh\nexec \"$@\"\n");
  WriteTool(bin / "apt-get", "#!/bin/sh\necho \"$*\" >>" + calls.string() + "\n");
  const std::string path = "PATH=" + bin.string() + ":" + getenv("PATH");
  const struct {
    std::vector<std::string> args;
    int code;
    std::string says;
  } cases[] = {
      {{"--help"}, 0, "usage: scripts/setup"},
      {{"-h"}, 0, "usage: scripts/setup"},
      {{"--bogus"}, 2, "setup: scripts/setup takes no '--bogus'\nusage: scripts/setup"},
      {{"a", "b"}, 2, "setup: scripts/setup takes no 'a b'\nusage: scripts/setup"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {path, (kSource / "scripts/setup").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = RunScript("/usr/bin/env", args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << "\n" << r.out;
    EXPECT_EQ(r.out.rfind(c.says, 0), 0u) << c.args[0] << "\n" << r.out;
    EXPECT_FALSE(fs::exists(calls)) << c.args[0] << ": " << ReadFile(calls);
    fs::remove(calls);
  }
}

}  // namespace
