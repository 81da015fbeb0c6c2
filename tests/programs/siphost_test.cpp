// The input-panel host with the soft keyboard, as a person uses it: a fresh unit,
// siphost run with a script of taps, and what the run left: the journal's "sip"
// lines, the typed text and screenshots of both layouts.

#include <signal.h>
#include <unistd.h>

#include "program_unit.h"

namespace {

using namespace progtest;

// The keyboard lies centred at the bottom of the 800x480 screen.
const int kX = (800 - 364) / 2, kY = 480 - 121;

std::string At(int x, int y) { return std::to_string(kX + x) + " " + std::to_string(kY + y); }

// A legend picture made by the build: 8-bit rows (top first) and its palette.
struct Legend {
  int w = 0, h = 0;
  std::vector<unsigned char> idx;
  unsigned palette[256] = {};
  bool Load(const fs::path& p) {
    std::string d = ReadFile(p);
    if (d.size() < 54 + 1024) return false;
    auto u32 = [&](size_t o) { return unsigned((unsigned char)d[o]) | unsigned((unsigned char)d[o + 1]) << 8 |
                                      unsigned((unsigned char)d[o + 2]) << 16 | unsigned((unsigned char)d[o + 3]) << 24; };
    unsigned off = u32(10);
    w = int(u32(18));
    h = int(u32(22));
    for (int i = 0; i < 256; ++i) palette[i] = u32(54 + size_t(i) * 4) & 0xFFFFFF;
    int stride = (w + 3) & ~3;
    if (d.size() < off + size_t(stride) * h) return false;
    idx.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) idx[size_t(y) * w + x] = (unsigned char)d[off + size_t(h - 1 - y) * stride + x];
    return true;
  }
  // The colour as the 16-bit screen shows it in a screenshot.
  unsigned Shown(int x, int y) const {
    unsigned c = palette[idx[size_t(y) * w + x]];
    unsigned r = (c >> 19) & 31, g = (c >> 10) & 63, b = (c >> 3) & 31;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
  }
};

// Pixels of the keyboard in the shot that differ from the legend's half (0 plain, 1 shifted).
int Differences(const Shot& s, const Legend& l, int half) {
  int n = 0;
  for (int y = 0; y < 121 && y + half * 121 < l.h; ++y)
    for (int x = 0; x < 364; ++x) n += s.Px(kX + x, kY + y) != l.Shown(x, y + half * 121);
  return n;
}

class SipHost : public OwnScreenUnitTest {
 protected:
  int Run(const std::string& script, const std::string& args = "") {
    return RunProgram(m_unit, "siphost", args, script);
  }
  // The details of the journal's sip lines, in order.
  std::vector<std::string> SipLines() { return JournalDetails(Journal(), "siphost", "sip"); }
  static bool Has(const std::vector<std::string>& lines, const std::string& what) {
    return std::find(lines.begin(), lines.end(), what) != lines.end();
  }
  Legend LoadLegend(const char* name) {
    Legend l;
    EXPECT_TRUE(l.Load(fs::path(WCE_PADKEYS_LEGENDS) / name)) << name;
    return l;
  }
};

TEST_F(SipHost, TapsTypeInBothLayoutsAndTheScreenShowsThem) {
  const std::string script =
      "wait 200\nshot en.png\n"
      // Shift, then "a": "A".
      "tap " + At(13, 85) + "\ntap " + At(40, 60) + "\nwait 300\n"
      // The pen is free again after an ordinary key: a tap above reaches the text window.
      "tap 400 100\nwait 100\n"
      // A key held: shown inverted.
      "down " + At(40, 37) + "\nwait 50\nshot pressed.png\nup " + At(40, 37) + "\nwait 300\n"
      // The layout key, then "q": a Russian letter.
      "tap " + At(40, 110) + "\nwait 100\nshot ru.png\ntap " + At(40, 37) + "\nwait 100\n"
      // Down on "a", lifted over "s": the key of the pen-down.
      "down " + At(40, 60) + "\nmove " + At(66, 60) + "\nup " + At(66, 60) + "\nwait 100\n"
      // Shift tapped twice quickly: a double-click, Shift stays down and the pen is free.
      "tap " + At(13, 85) + "\nwait 100\ntap " + At(13, 85) + "\nwait 600\ntap 400 100\nwait 100\n"
      "tap " + At(92, 60) + "\nwait 300\nshot text.png\n"
      "post siphost 16 0 0\n";
  EXPECT_EQ(Run(script), 0) << ReadFile(m_unit / "siphost.out");
  std::vector<std::string> sip = SipLines();
  EXPECT_TRUE(Has(sip, "SetImInfo flags=0x2 rect=0,0,364,121"));
  EXPECT_TRUE(Has(sip, "SendVirtualKey vk=16 flags=0x4"));
  EXPECT_TRUE(Has(sip, "SendCharEvents vk=65 flags=0x20000080 char=0x41/0x20000080"));
  EXPECT_TRUE(Has(sip, "SendVirtualKey vk=16 flags=0x6"));
  EXPECT_TRUE(Has(sip, "SendString \"й\""));
  EXPECT_TRUE(Has(sip, "SendString \"ф\""));  // "a" pressed and lifted over "s"
  EXPECT_FALSE(Has(sip, "SendString \"ы\""));
  EXPECT_EQ(std::count(sip.begin(), sip.end(), "pen on the text window"), 2);
  ASSERT_FALSE(sip.empty());
  // "q" in English, then the Russian letters; the last one with the Shift that the
  // double-click left down.
  EXPECT_EQ(sip.back(), "text \"AqйфВ\"");

  Legend en = LoadLegend("legend_english.bmp"), ru = LoadLegend("legend_russian.bmp");
  Shot s;
  ASSERT_TRUE(s.Load(m_unit / "en.png"));
  EXPECT_EQ(Differences(s, en, 0), 0);
  ASSERT_TRUE(s.Load(m_unit / "ru.png"));
  EXPECT_EQ(Differences(s, ru, 0), 0);
  EXPECT_GT(Differences(s, en, 0), 500);
  // The pressed "q" is inverted inside its grid lines; the rest as drawn.
  ASSERT_TRUE(s.Load(m_unit / "pressed.png"));
  EXPECT_EQ(s.Px(kX + 28, kY + 26), ~en.Shown(28, 26) & 0xFFFFFF);
  EXPECT_EQ(s.Px(kX + 27, kY + 30), en.Shown(27, 30));
  EXPECT_EQ(s.Px(kX + 60, kY + 30), en.Shown(60, 30));
}

TEST_F(SipHost, ThePanelHidesAndShowsOnRequest) {
  // Russian from the user's setting, taken when the panel shows.
  std::string reg = ReadFile(m_unit / "registry.reg");
  size_t at = reg.find("\"Language\"=\"English.xml\"");
  ASSERT_NE(at, std::string::npos);
  reg.replace(at, 24, "\"Language\"=\"Russian.xml\"");
  std::ofstream(m_unit / "registry.reg", std::ios::binary) << reg;
  const std::string script = "wait 100\npost siphost SIPHOST_HIDE 0 0\nwait 100\nshot hidden.png\ntap " + At(40, 37) +
                             "\npost siphost SIPHOST_SHOW 0 0\nwait 100\nshot shown.png\ntap " + At(40, 37) +
                             "\nwait 100\npost siphost 16 0 0\n";
  EXPECT_EQ(Run(script), 0) << ReadFile(m_unit / "siphost.out");
  std::vector<std::string> sip = SipLines();
  EXPECT_TRUE(Has(sip, "panel hidden"));
  ASSERT_FALSE(sip.empty());
  EXPECT_EQ(sip.back(), "text \"й\"");  // only the tap on the shown panel typed
  Legend ru = LoadLegend("legend_russian.bmp");
  Shot s;
  // Hidden, the keyboard leaves the screen: the bare desktop shows where it was.
  ASSERT_TRUE(s.Load(m_unit / "hidden.png"));
  int left = 0;
  for (int y = kY; y < kY + 121; ++y)
    for (int x = kX; x < kX + 364; ++x) left += s.Px(x, y) != 0;
  EXPECT_EQ(left, 0) << "pixels of the hidden keyboard";
  // Shown again: the Russian legends.
  ASSERT_TRUE(s.Load(m_unit / "shown.png"));
  EXPECT_EQ(Differences(s, ru, 0), 0);
}

// However the host ends, the input method lets go of its window before the panel goes
// and the typed text is the host's last word before the end, once. The text holds what
// the keys typed: a tab, a backslash and Enter's line break, escaped in the journal.
TEST_F(SipHost, TheTypedTextIsJournalledHoweverTheHostEnds) {
  struct Case {
    const char* ending;  // the script's last line
    int code;
    const char* exitLine;  // the journal's "exit" line, "" for none
    bool deselected;
  } cases[] = {
      {"post siphost 16 0 0", 0, "", true},
      {"exit", 0, "exit script", false},
      {"wait 10", 3, "exit idle", false},
  };
  for (const Case& c : cases) {
    fs::remove(m_unit / "journal.log");
    // "q", Tab, backslash and Enter.
    EXPECT_EQ(Run("wait 100\ntap " + At(40, 37) + "\ntap " + At(13, 37) + "\ntap " + At(350, 37) + "\ntap " +
                  At(325, 60) + "\nwait 100\n" + c.ending + "\n"),
              c.code)
        << c.ending;
    std::vector<std::string> sip = SipLines();
    ASSERT_FALSE(sip.empty()) << c.ending;
    EXPECT_EQ(sip.back(), "text \"q\\t\\\\\\n\"") << c.ending;
    EXPECT_EQ(std::count_if(sip.begin(), sip.end(), [](const std::string& l) { return l.rfind("text ", 0) == 0; }), 1)
        << c.ending;
    std::string j = Journal();
    const size_t text = j.find("siphost sip text ");
    ASSERT_NE(text, std::string::npos) << j;
    if (*c.exitLine) {
      const size_t exitAt = j.find(std::string("siphost ") + c.exitLine);
      ASSERT_NE(exitAt, std::string::npos) << c.exitLine << "\n" << j;
      EXPECT_GT(exitAt, text) << j;
    }
    if (c.deselected) {
      ASSERT_GE(sip.size(), 2u);
      EXPECT_EQ(sip[sip.size() - 2], "Deselect 0x0 windows left in the panel 0") << c.ending;
    }
  }
}

// Ctrl-C in the terminal ends the host as its other ends do: the typed text is journalled
// before the exit line ("signal 2", code 130 as a shell reports it).
TEST_F(SipHost, CtrlCJournalsTheTypedTextToo) {
  // On the real clock the host waits for the pen after its script, with no idle limit.
  const std::string ini = ReadFile(m_unit / "unit.ini");
  ASSERT_NE(ini.find("mode=virtual"), std::string::npos);
  std::ofstream(m_unit / "unit.ini") << ReplaceAll(ini, "mode=virtual", "mode=real");
  std::ofstream(m_unit / "script.txt") << "tap " + At(40, 37) + "\n";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string out = (m_unit / "siphost.out").string();
    if (chdir(m_unit.c_str()) != 0 || !freopen(out.c_str(), "w", stdout) || !freopen(out.c_str(), "a", stderr))
      _exit(127);
    setenv("WCE_UNIT", m_unit.c_str(), 1);
    setenv("WCE_SCRIPT", (m_unit / "script.txt").c_str(), 1);
    execl("./siphost", "siphost", (char*)NULL);
    _exit(127);
  }
  // The key's release is the tap's last call; then the host waits.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 20000 && ended == 0; ++i) {
    if (JournalTime(Journal(), "siphost", "sip SendCharEvents vk=81 flags=0x10000 ") >= 0) break;
    usleep(1000);
    ended = waitpid(pid, &status, WNOHANG);
  }
  if (ended == 0) {
    kill(pid, SIGINT);
    ended = waitpid(pid, &status, 0);
  }
  ASSERT_EQ(ended, pid);
  ASSERT_TRUE(WIFEXITED(status)) << ReadFile(m_unit / "siphost.out");
  EXPECT_EQ(WEXITSTATUS(status), 130) << ReadFile(m_unit / "siphost.out");
  const std::vector<std::string> sip = SipLines();
  ASSERT_FALSE(sip.empty());
  EXPECT_EQ(sip.back(), "text \"q\"");
  const std::string j = Journal();
  const size_t text = j.find("siphost sip text "), exitAt = j.find("siphost exit signal 2\n");
  ASSERT_NE(text, std::string::npos) << j;
  ASSERT_NE(exitAt, std::string::npos) << j;
  EXPECT_GT(exitAt, text) << j;
}

// A module file that is empty, text or cut short is refused before it is mapped: the
// host says that the input method cannot be created (rather than dying of SIGBUS).
TEST_F(SipHost, ABrokenModuleFileIsRefused) {
  const fs::path dll = m_unit / "Windows" / "padkeys.dll";
  const std::string whole = ReadFile(dll);
  ASSERT_GT(whole.size(), 65536u);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "padkeys.dll\r\n"},
      {"cut short", whole.substr(0, 16384)},
  };
  for (const auto& c : cases) {
    std::ofstream(dll, std::ios::binary | std::ios::trunc) << c.bytes;
    fs::remove(m_unit / "journal.log");
    EXPECT_EQ(Run(""), 1) << c.name << ": " << ReadFile(m_unit / "siphost.out");
    EXPECT_NE(ReadFile(m_unit / "siphost.out").find("the input method cannot be created (error 0x800401F8)"),
              std::string::npos)
        << c.name;
    std::string j = Journal();
    EXPECT_NE(j.find("debug LoadLibrary: \\Windows\\padkeys.dll: not a whole library"), std::string::npos) << j;
    EXPECT_NE(j.find("sip create failed 0x800401F8"), std::string::npos) << j;
  }
}

// The keyboard's module is a library: started by hand as a program, it is refused by
// the shell (126, not executable) instead of crashing (a signal), and the host still
// loads it.
TEST_F(SipHost, TheModuleStartedByHandIsNoProgram) {
  const std::string cmd = "cd " + m_unit.string() + " && ./Windows/padkeys.dll >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 126);
  EXPECT_EQ(Run("wait 100\nexit\n"), 0) << ReadFile(m_unit / "siphost.out");
  EXPECT_TRUE(Has(SipLines(), "panel shown")) << Journal();
}

// A word that is no class identifier (a newcomer's --help too) is refused with the usage.
TEST_F(SipHost, AWrongClassIdentifierIsReported) {
  for (const char* word : {"not-a-guid", "--help"}) {
    EXPECT_EQ(Run("", word), 2) << word;
    const std::string out = ReadFile(m_unit / "siphost.out");
    EXPECT_NE(out.find(std::string("not a class identifier: ") + word), std::string::npos) << out;
    EXPECT_NE(out.find("usage: siphost [{CLSID}]"), std::string::npos) << out;
  }
  EXPECT_EQ(Run("", "{00000000-0000-0000-0000-000000000001}"), 1);
  EXPECT_NE(ReadFile(m_unit / "siphost.out").find("cannot be created"), std::string::npos);
}

// The unit's "DefaultIm" that names no input method: the host says what is wrong with
// it (it said "is not set" of every such value) and ends as without one.
TEST_F(SipHost, AWrongDefaultInputMethodIsReported) {
  const std::string reg = ReadFile(m_unit / "registry.reg");
  const struct {
    const char* value;  // as registry.reg writes it; "" removes it
    const char* said;
  } cases[] = {
      {"", "\"DefaultIm\" is not set"},
      {"dword:00000001", "\"DefaultIm\" is no text (type 4, 4 bytes)"},
      {"hex:7b,00", "\"DefaultIm\" is no text (type 3, 2 bytes)"},
      {"\"{A523DFC7-1A7E-4AF6-991A-510E75847828}{A523DFC7-1A7E-4AF6-991A-510E75847828}\"",
       "\"DefaultIm\" is longer than a class identifier (154 bytes)"},
      {"\"padkeys\"", "\"DefaultIm\" is not a class identifier: \"padkeys\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string changed = reg;
    const size_t at = changed.find("\"DefaultIm\"=");
    ASSERT_NE(at, std::string::npos);
    const size_t end = changed.find('\n', at);
    changed.replace(at, end - at, *c.value ? std::string("\"DefaultIm\"=") + c.value : std::string());
    std::ofstream(m_unit / "registry.reg") << changed;
    EXPECT_EQ(Run(""), 2);
    const std::string out = ReadFile(m_unit / "siphost.out");
    EXPECT_NE(out.find(std::string("siphost: no input method: HKEY_CURRENT_USER\\ControlPanel\\Sip ") + c.said + "\n"),
              std::string::npos)
        << out;
  }
}

}  // namespace
