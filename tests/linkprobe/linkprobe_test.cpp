// linkprobe in-process: the Bluetooth modes over the unit's stack, the radio-off
// request, and the radio test dialog with the exact blocks it sends to "HCE8:". The
// cases share the test unit's Bluetooth sections, so CTest runs them one at a time.
#include <gtest/gtest.h>
#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "linkprobe.h"
#include "resource.h"

// The bytes the program and the platform hold through new, for the test of what a
// cycle of the dialog leaves behind.
std::atomic<long long> g_liveBytes{0};

void* operator new(std::size_t n) {
  void* p = malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  g_liveBytes += (long long)malloc_usable_size(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  g_liveBytes -= (long long)malloc_usable_size(p);
  free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// The journal lines of this process from the mark on, as "<kind> <details>".
class JournalMark {
 public:
  JournalMark() : m_start(Text().size()) {}
  // The details of this program's lines of the kind; for "", each line's kind and details.
  std::vector<std::string> Lines(const std::string& kind) const {
    std::vector<std::string> out;
    std::istringstream in(Text().substr(m_start));
    const std::string prog = " " + wcesim::ProgramName() + " " + kind + (kind.empty() ? "" : " ");
    for (std::string line; std::getline(in, line);) {
      size_t p = line.find(prog);
      if (p != std::string::npos) out.push_back(line.substr(p + prog.size()));
    }
    return out;
  }
  // The "HCE8:" calls: "<code> <block> -> <result>".
  std::vector<std::string> Hce() const {
    std::vector<std::string> out;
    for (const std::string& l : Lines("ioctl"))
      if (l.compare(0, 6, "HCE8: ") == 0) out.push_back(l.substr(6));
    return out;
  }
  bool Has(const std::string& kind, const std::string& text) const {
    for (const std::string& l : Lines(kind))
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  static std::string Text() {
    std::ifstream in(wcesim::UnitRoot() + "/journal.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  size_t m_start;
};

void ResetSection(const std::string& section, const std::vector<std::pair<std::string, std::string>>& keys) {
  for (const char* k : {"present", "fail_open", "fail_ioctl", "fail_error", "fail_api", "fail_api_error"})
    wcesim::IniSet(section, k, "");
  for (const auto& kv : keys) wcesim::IniSet(section, kv.first, kv.second);
}

bool Running() { return wcesim::IniGet("BTD0", "running") == "1"; }
std::string Scan() { return wcesim::IniGet("BTD0", "scan"); }

class Linkprobe : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSection("BTD0", {{"running", "0"}, {"scan", "0"}});
    ResetSection("HCE8", {{"test", "idle"}});
    ResetSection("HAL", {{"bt_pin", "37"}});
    ResetSection("GPIO", {{"bank1", "00000020"}});
    CloseTestDriver();
    static BtPowerApp app = {};
    app = BtPowerApp();
    g_pBtPowerApp = &app;
    g_nSavedBtMode = 0;
  }
  void Stack(bool running, int scan) {
    wcesim::IniSet("BTD0", "running", running ? "1" : "0");
    wcesim::IniSet("BTD0", "scan", std::to_string(scan));
  }
};

// ---- modes ---------------------------------------------------------------

TEST_F(Linkprobe, ModeFollowsTheStatusAndTheScanMask) {
  struct Case {
    bool running;
    int scan;
    const char* failing;
    BOOL ok;
    int mode;  // -1: left as it was
  } cases[] = {
      {false, 3, "", TRUE, 0},  {true, 0, "", TRUE, 1},  {true, 1, "", TRUE, 2},
      {true, 2, "", TRUE, 3},   {true, 3, "", TRUE, 4},  {true, 7, "", TRUE, 5},
      {true, 3, "BthGetHardwareStatus", FALSE, -1},
      // A mask that cannot be read leaves no mode to give: FALSE, not a stale one.
      {true, 3, "BthReadScanEnableMask", FALSE, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scan) + c.failing);
    Stack(c.running, c.scan);
    wcesim::IniSet("BTD0", "fail_api", c.failing);
    int mode = -1;
    EXPECT_EQ(BthGetMode(&mode), c.ok);
    EXPECT_EQ(mode, c.mode);
  }
}

TEST_F(Linkprobe, SetModeStartsStopsOrOnlyWritesTheMask) {
  struct Case {
    const char* name;
    bool running;
    int scan;
    int mode;
    std::vector<std::pair<std::string, std::string>> btd0;  // extra [BTD0] keys
    BOOL ok;
    bool runningAfter;
    const char* scanAfter;
    std::vector<std::string> service;  // BTD0: calls
  } cases[] = {
      {"off to off", false, 0, 0, {}, TRUE, false, "0", {}},
      {"off to on", false, 0, 4, {}, TRUE, true, "3", {"0x01040004 6300610072006400 0000 -> ok"}},
      {"mask only", true, 1, 4, {}, TRUE, true, "3", {}},
      {"on to off", true, 3, 0, {}, TRUE, false, "3", {"0x01040008 6300610072006400 0000 -> ok"}},
      {"no service", true, 3, 0, {{"fail_open", "2"}}, FALSE, true, "3", {}},
      {"stop refused", true, 3, 0, {{"fail_ioctl", "0x01040008"}}, FALSE, true, "3",
       {"0x01040008 6300610072006400 0000 -> error 31"}},
      {"start refused", false, 0, 2, {{"fail_ioctl", "0x01040004"}}, FALSE, false, "0",
       {"0x01040004 6300610072006400 0000 -> error 31"}},
      {"mode 5", true, 3, 5, {}, FALSE, true, "3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSection("BTD0", c.btd0);
    Stack(c.running, c.scan);
    JournalMark mark;
    DWORD start = GetTickCount();
    EXPECT_EQ(BthSetMode(c.mode), c.ok);
    EXPECT_EQ(Running(), c.runningAfter);
    EXPECT_EQ(Scan(), c.scanAfter);
    std::vector<std::string> service;
    for (const std::string& l : mark.Lines("ioctl"))
      if (l.compare(0, 6, "BTD0: ") == 0) service.push_back(l.substr(6));
    for (std::string& s : service) s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    std::vector<std::string> want;
    for (std::string s : c.service) {
      s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
      want.push_back(s);
    }
    EXPECT_EQ(service, want);
    // The stack's event came at once: no part of the 10 s wait was spent.
    EXPECT_LT(GetTickCount() - start, 1000u);
    if (c.ok && !c.service.empty()) {
      // The queue listened before the request went out, so the stack's event went
      // straight to it (none was held for a later listener).
      std::vector<std::string> lines = mark.Lines("");
      auto reg = std::find(lines.begin(), lines.end(), "bt RequestBluetoothNotifications 8 -> 0");
      auto request = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.compare(0, 12, "ioctl BTD0: ") == 0; });
      EXPECT_LT(reg, request);
      EXPECT_NE(request, lines.end());
      const std::string event = c.mode ? "stack up (400)" : "stack down (401)";
      EXPECT_NE(std::find(lines.begin(), lines.end(), "bt notify " + event + " -> 1 queue(s)"), lines.end());
    }
  }
}

// ---- the radio-off request -----------------------------------------------

TEST_F(Linkprobe, RadioOffChecksThePowerPinThenPollsTheMode) {
  struct Case {
    const char* name;
    bool running;
    std::vector<std::pair<std::string, std::string>> hal, gpio;
    const char* last;  // the request's last debug line
    int polls;         // "BthGetMode.." lines
    bool runningAfter;
    DWORD msAtLeast;
  } cases[] = {
      {"on", true, {}, {}, "=====[BTPower] Power Off.. BYE", 0, false, 0},
      {"pin low", true, {}, {{"bank1", "00000000"}}, "[BTPower]Need not uint", 0, true, 0},
      {"pin 123 low", true, {{"bt_pin", "123"}}, {{"bank3", "00000000"}}, "[BTPower]Need not uint", 0, true, 0},
      {"pin above 123", true, {{"bt_pin", "124"}}, {{"bank1", "00000000"}}, "=====[BTPower] Power Off.. BYE", 0,
       false, 0},
      {"already off", false, {}, {}, "=====[BTPower] BthGetMode.. 0", 24, false, 12000},
      {"no pin", true, {{"fail_ioctl", "0x01012034"}, {"fail_error", "5"}}, {}, "=====[BTPower] Power Off.. BYE", 0,
       false, 0},
      {"no GPIO", true, {}, {{"present", "0"}}, "=====[BTPower] Power Off.. BYE", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSection("HAL", c.hal);
    ResetSection("GPIO", {{"bank1", "00000020"}});
    for (const auto& kv : c.gpio) wcesim::IniSet("GPIO", kv.first, kv.second);
    if (c.hal.empty() || c.hal[0].first != "bt_pin") wcesim::IniSet("HAL", "bt_pin", "37");
    Stack(c.running, 3);
    g_nSavedBtMode = 0;
    JournalMark mark;
    DWORD start = GetTickCount();
    EXPECT_EQ(BluetoothPowerWndProc(NULL, WM_BTPOWER_RADIO_OFF, 0, 0), 1);
    std::vector<std::string> debug = mark.Lines("debug");
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(debug.back(), c.last);
    EXPECT_EQ(std::count_if(debug.begin(), debug.end(),
                            [](const std::string& l) { return l.find("BthGetMode..") != std::string::npos; }),
              c.polls);
    EXPECT_EQ(Running(), c.runningAfter);
    EXPECT_GE(GetTickCount() - start, c.msAtLeast);
    // The request keeps its mode to itself: the dialog's saved mode is untouched.
    EXPECT_EQ(g_nSavedBtMode, 0);
    if (std::string(c.name) == "no pin") {
      EXPECT_TRUE(mark.Has("debug", "IOCTL_HAL_GET_BT_HW_PIN failed! Err = 5"));
    }
  }
}

// ---- the dialog ----------------------------------------------------------

class RadioDialog : public Linkprobe {
 protected:
  void SetUp() override {
    Linkprobe::SetUp();
    HRSRC res = FindResourceW(NULL, MAKEINTRESOURCE(IDD_BT_RADIOTEST), RT_DIALOG);
    ASSERT_NE(res, nullptr);
    auto tmpl = (LPCDLGTEMPLATE)LockResource(LoadResource(NULL, res));
    m_dlg = CreateDialogIndirectParamW(NULL, tmpl, NULL, RadioTestDlgProc, 0);
    ASSERT_NE(m_dlg, nullptr);
  }
  void TearDown() override {
    if (IsWindow(m_dlg)) DestroyWindow(m_dlg);
  }
  HWND Item(int id) { return GetDlgItem(m_dlg, id); }
  // The user picks an item of a list; the procedure's own answer.
  INT_PTR Choose(int id, int item) {
    SendMessageW(Item(id), CB_SETCURSEL, item, 0);
    return RadioTestDlgProc(m_dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)Item(id));
  }
  void Click(int id) { SendMessageW(m_dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)Item(id)); }
  std::string Enabled() {
    std::string s;
    for (int id : {IDC_BT_TESTCASE, IDC_BT_START, IDC_BT_STOP, IDC_BT_CHANNEL, IDC_BT_PACKET, IDC_BT_PATTERN,
                   IDC_BT_HOPPING})
      s += IsWindowEnabled(Item(id)) ? '1' : '0';
    return s;
  }
  std::vector<std::u16string> Items(int id) {
    std::vector<std::u16string> out;
    int n = (int)SendMessageW(Item(id), CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      WCHAR buf[64];
      SendMessageW(Item(id), CB_GETLBTEXT, i, (LPARAM)buf);
      out.push_back(buf);
    }
    return out;
  }
  HWND m_dlg = nullptr;
};

TEST_F(RadioDialog, OpensWithTheStackOnAndItsListsInOrder) {
  EXPECT_EQ(g_pBtPowerApp->hDlg, m_dlg);
  EXPECT_EQ(g_nSavedBtMode, 0);  // it was off
  EXPECT_TRUE(Running());
  EXPECT_EQ(Scan(), "3");
  // The lists carry the sort style but keep the order they were filled in.
  EXPECT_TRUE(GetWindowLongW(Item(IDC_BT_PACKET), GWL_STYLE) & CBS_SORT);
  std::vector<std::u16string> cases = Items(IDC_BT_TESTCASE);
  EXPECT_EQ(cases, (std::vector<std::u16string>{u"Reset", u"EnterTestMode", u"Tx RF Test", u"Rx Spurious Emission",
                                               u"Continuous Carrier Wave without Modulation"}));
  std::vector<std::u16string> channels = Items(IDC_BT_CHANNEL);
  ASSERT_EQ(channels.size(), 79u);
  EXPECT_EQ(channels[9], u"CH9");
  EXPECT_EQ(channels[10], u"CH10");
  std::vector<std::u16string> packets = Items(IDC_BT_PACKET);
  ASSERT_EQ(packets.size(), 24u);
  EXPECT_EQ(packets[5], u"DV");
  EXPECT_EQ(packets[23], u"3-EV5");
  EXPECT_EQ(Items(IDC_BT_PATTERN), (std::vector<std::u16string>{u"0000", u"1111", u"1010", u"1100"}));
  EXPECT_EQ(Items(IDC_BT_HOPPING), (std::vector<std::u16string>{u"NoHopping", u"Hopping"}));
  for (int id : {IDC_BT_TESTCASE, IDC_BT_CHANNEL, IDC_BT_PACKET, IDC_BT_PATTERN, IDC_BT_HOPPING})
    EXPECT_EQ(SendMessageW(Item(id), CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Enabled(), "1100000");
}

TEST_F(RadioDialog, EachCaseEnablesItsListsAndResetsThem) {
  struct Case {
    int testCase;
    const char* enabled;
  } cases[] = {{2, "1101111"}, {3, "1101000"}, {4, "1101000"}, {1, "1100000"}, {0, "1100000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.testCase);
    SendMessageW(Item(IDC_BT_PACKET), CB_SETCURSEL, 7, 0);
    EXPECT_EQ(Choose(IDC_BT_TESTCASE, c.testCase), TRUE);  // a handled change
    EXPECT_EQ(Enabled(), c.enabled);
    EXPECT_EQ(SendMessageW(Item(IDC_BT_PACKET), CB_GETCURSEL, 0, 0), 0);
  }
  // Other commands are not the procedure's to claim.
  EXPECT_EQ(RadioTestDlgProc(m_dlg, WM_COMMAND, MAKEWPARAM(IDC_BT_TESTCASE, CBN_DROPDOWN), 0), FALSE);
}

// The blocks of every case, in order; "Stop" resets the controller.
TEST_F(RadioDialog, StartSendsTheBlocksOfEachCaseAndStopResets) {
  const std::string z16(32, '0');
  const std::string reset = "0x00000005 " + z16 + " -> ok";
  struct Case {
    int testCase;
    int channel, packet, pattern, hopping;
    std::vector<std::string> blocks;  // after code 1 (EnterTestMode only)
    const char* test;                 // [HCE8] test= while running
  } cases[] = {
      {0, 0, 0, 0, 0, {reset}, "idle"},
      {1, 0, 0, 0, 0,
       {"0x00000002 03000000000000000000000000000000 -> ok", "0x00000003 02000200000000000000000000000000 -> ok",
        "0x00000004 " + z16 + " -> ok"},
       "dut"},
      {2, 39, 17, 2, 1, {"0x00000006 27000000110000000200000001000000 -> ok"},
       "tx channel=39 packet=17 pattern=2 hopping=1"},
      {3, 78, 0, 0, 0,
       {"0x00000007 4E000000000000000000000000000000 -> ok", "0x00000008 " + z16 + " -> ok",
        "0x00000002 02000000000000000000000000000000 -> ok"},
       "rx channel=78"},
      // The carrier sends packet 24 and pattern 4 whatever the lists show.
      {4, 5, 3, 3, 1, {"0x00000006 05000000180000000400000000000000 -> ok"}, "carrier channel=5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.testCase);
    Choose(IDC_BT_TESTCASE, c.testCase);
    SendMessageW(Item(IDC_BT_CHANNEL), CB_SETCURSEL, c.channel, 0);
    SendMessageW(Item(IDC_BT_PACKET), CB_SETCURSEL, c.packet, 0);
    SendMessageW(Item(IDC_BT_PATTERN), CB_SETCURSEL, c.pattern, 0);
    SendMessageW(Item(IDC_BT_HOPPING), CB_SETCURSEL, c.hopping, 0);
    JournalMark mark;
    Click(IDC_BT_START);
    std::vector<std::string> sent = mark.Hce();
    if (c.testCase == 1) {
      // The name's address, as wide as a pointer, then zeros.
      ASSERT_FALSE(sent.empty());
      UINT_PTR address = (UINT_PTR)g_szDutName;
      char hex[40] = "";
      for (size_t i = 0; i < 16; ++i)
        snprintf(hex + 2 * i, 3, "%02X", i < sizeof address ? (unsigned)((address >> (8 * i)) & 0xFF) : 0u);
      EXPECT_EQ(sent[0], std::string("0x00000001 ") + hex + " -> ok");
      sent.erase(sent.begin());
    }
    EXPECT_EQ(sent, c.blocks);
    EXPECT_EQ(wcesim::IniGet("HCE8", "test"), c.test);
    EXPECT_TRUE(mark.Lines("msgbox").empty());
    if (c.testCase == 0) {
      EXPECT_EQ(Enabled().substr(0, 3), "110");  // a reset is over at once
      continue;
    }
    EXPECT_EQ(Enabled(), "0010000");  // running: only "Stop" (and "Exit")
    JournalMark stop;
    Click(IDC_BT_STOP);
    EXPECT_EQ(stop.Hce(), std::vector<std::string>{reset});
    EXPECT_EQ(wcesim::IniGet("HCE8", "test"), "idle");
    EXPECT_EQ(Enabled().substr(0, 4), c.testCase >= 2 ? "1101" : "1100");
  }
}

TEST_F(RadioDialog, AFailureStopsTheSeriesAndShowsItsBox) {
  // The box's text ends in a line break, a blank in the journal.
  struct Case {
    const char* name;
    int testCase;
    std::vector<std::pair<std::string, std::string>> hce8;
    size_t calls;
    const char* box;
  } cases[] = {
      {"test mode", 1, {{"fail_ioctl", "3"}, {"fail_error", "5"}}, 2,
       "\"[linkprobe] HciExtEnterTestMode Fail\" \"ErrorCode:0x05 \""},
      {"test mode, its first step", 1, {{"fail_ioctl", "2"}, {"fail_error", "5"}}, 1,
       "\"[linkprobe] HciExtEnterTestMode Fail\" \"ErrorCode:0x05 \""},
      // A failure that leaves no error code is reported as 31.
      {"no error code", 2, {{"fail_ioctl", "6"}, {"fail_error", "0"}}, 1, "\"[linkprobe] Tx RF Test Fail\" \"ErrorCode:0x1f \""},
      {"rx", 3, {{"fail_ioctl", "8"}}, 2, "\"[linkprobe] Rx Spurious Emission Test Fail\" \"ErrorCode:0x1f \""},
      {"no driver", 0, {{"fail_open", "2"}}, 0, "\"[linkprobe] Reset Fail\" \"ErrorCode:0x426 \""},
      {"carrier", 4, {{"fail_ioctl", "all"}, {"fail_error", "1062"}}, 1, "\"[linkprobe] CW mode Test Fail\" \"ErrorCode:0x426 \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSection("HCE8", c.hce8);
    CloseTestDriver();
    Choose(IDC_BT_TESTCASE, c.testCase);
    JournalMark mark;
    Click(IDC_BT_START);
    size_t calls = mark.Hce().size() - (c.testCase == 1 ? 1 : 0);  // the name's call
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(mark.Lines("msgbox"), std::vector<std::string>{c.box});
    EXPECT_EQ(Enabled().substr(0, 3), "110");  // idle again
    if (c.testCase >= 2) {
      EXPECT_EQ(Enabled()[3], '1');
    }
  }
  // A driver that could not be opened is opened again by the next command.
  ResetSection("HCE8", {{"fail_open", "2"}});
  CloseTestDriver();
  Choose(IDC_BT_TESTCASE, 0);
  Click(IDC_BT_START);
  ResetSection("HCE8", {});
  JournalMark mark;
  Click(IDC_BT_START);
  EXPECT_EQ(mark.Hce(), std::vector<std::string>{"0x00000005 " + std::string(32, '0') + " -> ok"});
  EXPECT_TRUE(mark.Lines("msgbox").empty());
}

// Opening and closing the test-case list and running a test and stopping it, again
// and again, leave nothing behind: what the program and the platform hold stays put.
TEST_F(RadioDialog, RepeatedDropDownsAndTestsLeaveNothingBehind) {
  auto cycle = [&] {
    SendMessageW(Item(IDC_BT_TESTCASE), CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageW(Item(IDC_BT_TESTCASE), CB_SHOWDROPDOWN, FALSE, 0);
    Choose(IDC_BT_TESTCASE, 2);
    Click(IDC_BT_START);
    Click(IDC_BT_STOP);
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  };
  for (int i = 0; i < 10; ++i) cycle();  // first uses and caches settle
  const long long before = g_liveBytes;
  constexpr int kCycles = 100;
  for (int i = 0; i < kCycles; ++i) cycle();
  EXPECT_LT(g_liveBytes - before, 4096) << double(g_liveBytes - before) / kCycles << " bytes kept per cycle";
}

// A long script of pen input, as a test of many cycles plays it, holds only the steps
// still to come: what was played is let go, so a longer run keeps no more.
TEST_F(RadioDialog, PlayedScriptStepsAreLetGo) {
  constexpr UINT kDone = WM_APP + 77;
  std::string script;
  for (int i = 0; i < 500; ++i) script += "tap 790 470\n";
  script += "post \"Bluetooth Test\" " + std::to_string(kDone) + " 0 0\n";
  const long long before = g_liveBytes;
  ASSERT_EQ(wcesim::ScriptStart(script), 0);
  const long long loaded = g_liveBytes;
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0 && msg.message != kDone) DispatchMessageW(&msg);
  EXPECT_EQ(msg.message, kDone);
  EXPECT_GT(loaded - before, 500 * 64) << "the script's steps are held until played";
  EXPECT_LT(g_liveBytes - before, 4096) << double(g_liveBytes - before) / 500 << " bytes kept per played step";
}

TEST_F(RadioDialog, ExitRestoresTheModeFoundAtTheStart) {
  struct Case {
    int saved;
    bool running;
    const char* scan;
  } cases[] = {{0, false, "3"}, {2, true, "1"}, {4, true, "3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    if (!IsWindow(m_dlg)) {
      m_dlg = CreateDialogIndirectParamW(
          NULL, (LPCDLGTEMPLATE)LockResource(LoadResource(NULL, FindResourceW(NULL, MAKEINTRESOURCE(IDD_BT_RADIOTEST), RT_DIALOG))),
          NULL, RadioTestDlgProc, 0);
    }
    g_nSavedBtMode = c.saved;
    Stack(true, 3);
    JournalMark mark;
    Click(IDC_BT_EXIT);
    EXPECT_EQ(Running(), c.running);
    EXPECT_EQ(Scan(), c.scan);
    DestroyWindow(m_dlg);
  }
}

}  // namespace
