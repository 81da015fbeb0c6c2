// The unit's programs side by side, as on the device: vantor, linkprobe, scopeview and
// siphost with the soft keyboard run at once in one fresh unit, each changing the
// registry, unit.ini and the journal while the others do; one of them is ended by a
// signal or killed outright in the middle. What they leave must be whole: every
// change each made, every journal line, nothing of a run left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <set>

#include "program_unit.h"

namespace {

using namespace progtest;

// The soft keyboard's "q" on the 800x480 screen.
const char kKeyQ[] = "258 396";

// vantor's volume page: drags along the slider, the last to its left end (muted).
std::string VolumeScript(int drags) {
  std::string s = "wait 500\n";
  for (int i = 1; i <= drags; ++i)
    s += "drag " + std::to_string(150 + i * 37 % 500) + " 174 " + std::to_string(150 + i * 91 % 500) + " 174 100\nwait 50\n";
  return s + "drag 600 174 140 174 100\nwait 200\ntap 68 36\nwait 1000\n";
}

// scopeview: the picture, rotation taps (one a quarter turn), two mirror taps.
std::string ViewerScript(int rotations) {
  std::string s = "camera signal\nwait 100\n";
  for (int i = 0; i < rotations; ++i) s += "tap 100 100\nwait 600\n";
  return s + "tap 700 100\nwait 600\ntap 700 100\nwait 600\npost scopeview 0x7002 0 0\n";
}

// linkprobe: the dialog from the tray, transmitter tests started and stopped, the
// radio switched off, Exit.
std::string RadioScript(int tests) {
  std::string s = "wait 100\npost BluetoothPower 0x401 1 0x201\nwait 100\ntap 225 64\nwait 50\ntap 150 113\nwait 50\n";
  for (int i = 0; i < tests; ++i) s += "tap 152 184\nwait 100\ntap 292 184\nwait 100\n";
  return s + "post BluetoothPower 0x9001 0 0\nwait 50\ntap 415 65\n";
}

// siphost: "q" typed again and again, then the panel closed.
std::string TypingScript(int keys) {
  std::string s = "wait 100\n";
  for (int i = 0; i < keys; ++i) s += std::string("tap ") + kKeyQ + "\nwait 30\n";
  return s + "post siphost 16 0 0\n";
}

class Together : public OwnScreenUnitTest {
 protected:
  // Holds the next change of FILE (registry.reg, unit.ini) that process pid makes
  // half way: its temporary file is made a pipe whose write stops once the pipe is
  // full (each name the change may take, "FILE.tmp.PID.N"). Call before the program
  // starts (see Start's go).
  class HeldChange {
   public:
    HeldChange(const fs::path& unit, const std::string& file, pid_t pid) {
      for (int n = 0; n < 64; ++n) {
        const fs::path tmp = unit / (file + ".tmp." + std::to_string(pid) + "." + std::to_string(n));
        if (mkfifo(tmp.c_str(), 0644) != 0) continue;
        const int fd = open(tmp.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0 && fcntl(fd, F_SETPIPE_SZ, 4096) >= 0) m_pipes.emplace_back(tmp, fd);
      }
    }
    ~HeldChange() {
      for (const auto& [path, fd] : m_pipes) {
        close(fd);
        std::error_code ec;
        fs::remove(path, ec);  // those the program's changes did not take
      }
    }
    // Waits until the change has filled its pipe (or the program has ended, or two
    // minutes passed): the temporary file of the change held, or "".
    fs::path Await(pid_t pid) {
      for (int i = 0; i < 120000; ++i) {
        for (const auto& [path, fd] : m_pipes) {
          int held = 0;
          if (ioctl(fd, FIONREAD, &held) == 0 && held >= 4096) return path;
        }
        siginfo_t info = {};
        if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
        usleep(1000);
      }
      return fs::path();
    }

   private:
    std::vector<std::pair<fs::path, int>> m_pipes;
  };

  // The registry's generation (see the unit's shared files) is even: no change is
  // being made, or left half made.
  bool RegistryGenerationEven() {
    const std::string word = ReadFile(m_unit / "registry.reg.lock");
    return word.size() == 8 && (word[0] & 1) == 0;
  }

  std::string Ini() { return ReadFile(m_unit / "unit.ini"); }
  std::string IniValue(const std::string& section, const std::string& key) {
    return progtest::IniValue(Ini(), section, key);
  }
  std::string Registry() { return ReadFile(m_unit / "registry.reg"); }

  // Files of a run that no run leaves behind: temporary files of changes.
  std::vector<std::string> Temporaries() {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(m_unit))
      if (e.path().filename().string().find(".tmp.") != std::string::npos) left.push_back(e.path().filename());
    return left;
  }

  // Every journal line whole ("<ms> <program> <kind>[ <details>]", a program of the
  // unit), and each run of a program in order: its start first, its times never going
  // back, one exit line at its end (none for a run killed outright). The runs of each
  // program, as the kinds of their lines.
  std::map<std::string, std::vector<std::vector<std::string>>> Runs() {
    static const std::set<std::string> kPrograms = {"vantor", "linkprobe", "scopeview", "siphost"};
    static const std::regex kLine("([0-9]+) ([a-z]+) ([a-z]+)( .*)?");
    std::map<std::string, std::vector<std::vector<std::string>>> runs;
    std::map<std::string, long> last;
    std::istringstream in(Journal());
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, kLine) || !kPrograms.count(m[2])) {
        ADD_FAILURE() << "a broken journal line: " << line;
        continue;
      }
      const std::string program = m[2], kind = m[3];
      const long ms = std::stol(m[1]);
      auto& mine = runs[program];
      if (kind == "start") {
        mine.emplace_back();
        last[program] = 0;
      }
      if (mine.empty() || (!mine.back().empty() && mine.back().back() == "exit")) {
        ADD_FAILURE() << "a line outside a run of " << program << ": " << line;
        continue;
      }
      EXPECT_GE(ms, last[program]) << line;
      last[program] = ms;
      mine.back().push_back(kind);
    }
    return runs;
  }
};

// Three times over the four programs start together and change the unit side by side:
// the volume (registry and [wave] volume), the picture's orientation (registry), the
// capture driver and the audio path ([MDK1], [wave] avin: the section vantor writes
// too), the task bar, the Bluetooth stack and radio test ([BTD0], [HCE8]); the
// keyboard types into its host. Every program ends by itself with 0, every change is
// there, every journal line whole, and nothing of the runs is left but their files.
TEST_F(Together, FourProgramsChangeTheUnitAtOnceAndLoseNothing) {
  const int kRounds = 3, kRotations = 5, kKeys = 20;
  for (int round = 1; round <= kRounds; ++round) {
    const pid_t vantor = Start("vantor", "volume", VolumeScript(20));
    const pid_t scopeview = Start("scopeview", "", ViewerScript(kRotations));
    const pid_t linkprobe = Start("linkprobe", "", RadioScript(10));
    const pid_t siphost = Start("siphost", "", TypingScript(kKeys));
    EXPECT_EQ(Finish(vantor), 0) << ReadFile(m_unit / "vantor.out");
    EXPECT_EQ(Finish(scopeview), 0) << ReadFile(m_unit / "scopeview.out");
    EXPECT_EQ(Finish(linkprobe), 0) << ReadFile(m_unit / "linkprobe.out");
    EXPECT_EQ(Finish(siphost), 0) << ReadFile(m_unit / "siphost.out");
    for (const char* program : {"vantor", "scopeview", "linkprobe", "siphost"})
      EXPECT_EQ(ReadFile(m_unit / (std::string(program) + ".out")), "") << program << ", round " << round;

    const std::string reg = Registry();
    EXPECT_EQ(RegDword(reg, "Volume"), 0) << "round " << round;
    EXPECT_EQ(RegDword(reg, "AvinRote"), round * kRotations % 4) << "round " << round;
    EXPECT_EQ(RegDword(reg, "AvinFlag"), 0) << "round " << round;
    const std::vector<std::string> want = {"0x00000000", "0", "stopped", "1", "0", "0", "idle"};
    EXPECT_EQ((std::vector<std::string>{IniValue("wave", "volume"), IniValue("wave", "avin"), IniValue("MDK1", "state"),
                                        IniValue("window.taskbar", "visible"), IniValue("BTD0", "running"),
                                        IniValue("BTD0", "scan"), IniValue("HCE8", "test")}),
              want)
        << "round " << round << "\n" << Ini();
    EXPECT_EQ(Occurrences(Journal(), "siphost sip text \"" + std::string(kKeys, 'q') + "\"\n"), (size_t)round);
  }
  for (const auto& [program, runs] : Runs()) {
    EXPECT_EQ(runs.size(), (size_t)kRounds) << program;
    for (const auto& run : runs) EXPECT_EQ(std::count(run.begin(), run.end(), "exit"), 1) << program;
  }
  EXPECT_EQ(Temporaries(), std::vector<std::string>());
  // No handle of any program is left open.
  const std::string open = ReadFile(m_unit / "open_files.tab");
  EXPECT_EQ(open.find_first_not_of('\0'), std::string::npos);
  // Each registered window message has one number, each number one name.
  std::set<std::string> numbers, names;
  std::istringstream messages(ReadFile(m_unit / "window_messages.txt"));
  for (std::string line; std::getline(messages, line);) {
    EXPECT_TRUE(numbers.insert(line.substr(0, line.find(' '))).second) << line;
    EXPECT_TRUE(names.insert(line.substr(line.find(' ') + 1)).second) << line;
  }
}

// vantor ended by Ctrl-C (SIGINT) in the middle of a change of the registry, while
// linkprobe and the keyboard run: it ends with its journal line and gives the change
// up whole: the registry as before, no temporary file of it left for whoever changes
// the registry next, the generation even again (readers need not wait for its lock).
TEST_F(Together, ASignalInTheMiddleOfAChangeEndsTheProgramAndLeavesTheUnitWhole) {
  const long volumeBefore = RegDword(Registry(), "Volume");
  ASSERT_NE(volumeBefore, 0);
  int go = -1;
  const pid_t vantor = Start("vantor", "volume", VolumeScript(20), &go);
  ASSERT_GT(vantor, 0);
  fs::path held;
  {
    HeldChange change(m_unit, "registry.reg", vantor);
    ASSERT_EQ(write(go, "g", 1), 1);
    close(go);
    const pid_t linkprobe = Start("linkprobe", "", RadioScript(3));
    const pid_t siphost = Start("siphost", "", TypingScript(5));
    held = change.Await(vantor);
    EXPECT_FALSE(held.empty()) << "vantor's change of the registry was not held";
    kill(vantor, SIGINT);
    EXPECT_EQ(Finish(vantor), 130) << ReadFile(m_unit / "vantor.out");
    EXPECT_EQ(Finish(linkprobe), 0) << ReadFile(m_unit / "linkprobe.out");
    EXPECT_EQ(Finish(siphost), 0) << ReadFile(m_unit / "siphost.out");
    EXPECT_FALSE(fs::exists(held)) << held;
  }
  EXPECT_EQ(Temporaries(), std::vector<std::string>());
  EXPECT_TRUE(RegistryGenerationEven());
  EXPECT_EQ(RegDword(Registry(), "Volume"), volumeBefore);
  const auto runs = Runs();
  ASSERT_EQ(runs.count("vantor"), 1u);
  EXPECT_EQ(runs.at("vantor").back().back(), "exit");
  EXPECT_NE(Journal().find("vantor exit signal 2\n"), std::string::npos);
}

// scopeview killed outright (SIGKILL) while it changes the registry, holding the
// registry's lock and its single instance's name, as vantor and linkprobe run: they
// go on and end as ever, and the next scopeview starts as the only one (not refused),
// finds the registry whole and shows the task bar again at its end. The temporary file
// the killed change left is removed by the next change.
TEST_F(Together, AProgramKilledOutrightHoldsNothingOfTheOthers) {
  int go = -1;
  const pid_t killed = Start("scopeview", "", ViewerScript(1), &go);
  ASSERT_GT(killed, 0);
  {
    HeldChange change(m_unit, "registry.reg", killed);
    ASSERT_EQ(write(go, "g", 1), 1);
    close(go);
    const pid_t vantor = Start("vantor", "volume", VolumeScript(10));
    const pid_t linkprobe = Start("linkprobe", "", RadioScript(3));
    EXPECT_FALSE(change.Await(killed).empty()) << "scopeview's change of the registry was not held";
    kill(killed, SIGKILL);
    EXPECT_EQ(Finish(killed), 128 + SIGKILL);
    EXPECT_EQ(Finish(vantor), 0) << ReadFile(m_unit / "vantor.out");
    EXPECT_EQ(Finish(linkprobe), 0) << ReadFile(m_unit / "linkprobe.out");
  }
  // Killed with the picture shown: the task bar stays hidden until a viewer shows it.
  EXPECT_EQ(IniValue("window.taskbar", "visible"), "0");
  EXPECT_EQ(Finish(Start("scopeview", "", ViewerScript(3))), 0) << ReadFile(m_unit / "scopeview.out");
  const std::string j = Journal();
  EXPECT_EQ(j.find("already running"), std::string::npos) << j;
  const std::string reg = Registry();
  EXPECT_EQ(RegDword(reg, "Volume"), 0);
  EXPECT_EQ(RegDword(reg, "AvinRote"), 3);
  EXPECT_EQ(IniValue("window.taskbar", "visible"), "1");
  EXPECT_EQ(Temporaries(), std::vector<std::string>());
  EXPECT_TRUE(RegistryGenerationEven());
  const auto runs = Runs();
  ASSERT_EQ(runs.count("scopeview"), 1u);
  const auto& viewer = runs.at("scopeview");
  ASSERT_EQ(viewer.size(), 2u);
  EXPECT_EQ(std::count(viewer[0].begin(), viewer[0].end(), "exit"), 0);  // killed outright: no exit line
  EXPECT_EQ(viewer[1].back(), "exit");
}

}  // namespace
