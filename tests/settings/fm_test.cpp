// The FM page: the slider and frequency tables, the driver and audio-path order
// of on and off, what a missing driver changes, and the page's buttons.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "host_fixture.h"
#include "FMSettingDlg.h"
#include "WceUiStyle.h"
#include "unit_state.h"

using settest::JournalMark;
using Lines = std::vector<std::string>;

namespace {

// Builds the journal line expected for one tuning call. The driver takes the frequency as four
// bytes, lowest first, so 1005 (0x3ED) is written "ED030000". Frequencies count tenths of a MHz.
std::string Tune(DWORD f) {
  char buf[64];
  snprintf(buf, sizeof buf, "ioctl fmc1: 0x00224004 %02X%02X%02X%02X -> ok", f & 0xFF, (f >> 8) & 0xFF,
           (f >> 16) & 0xFF, f >> 24);
  return buf;
}
const std::string kOn = "ioctl fmc1: 0x0022401C - -> ok";
const std::string kOff = "ioctl fmc1: 0x00224020 - -> ok";
const std::string kRouteOn = "sound waveOutMessage 0x0000041C 0x00000000 0x00000000";
const std::string kRouteOff = "sound waveOutMessage 0x0000041C 0x00000001 0x00000000";

// The driver and audio lines since the mark.
Lines Calls(const JournalMark& mark) {
  Lines v;
  for (const std::string& l : mark.Lines())
    if (l.rfind("ioctl ", 0) == 0 || l.rfind("sound ", 0) == 0) v.push_back(l);
  return v;
}

DWORD Reg(const char16_t* name) {
  // A preset that no test stores, so a value left unread does not pass for a stored 0.
  DWORD v = 0xDEAD;
  settest::ReadShellExDword(name, v);
  return v;
}

// Offset is the frequency less 760, in tenths of a MHz. Seven offsets are missing in each gap:
// position 24 is offset 24 but 25 is 32, and 214 is 221 but 215 is 229, so the last position, 306,
// is 320. A position outside 0 to 306 gives 0.
TEST(FmTables, SliderPositionsSkipTheTwoGaps) {
  struct {
    int pos, offset;
  } cases[] = {{0, 0},     {24, 24},   {25, 32},  {214, 221}, {215, 229},
               {306, 320}, {307, 0},   {-1, 0},   {100, 107}};
  for (auto c : cases) EXPECT_EQ(CFMSettingDlg::SliderToOffset(c.pos), c.offset) << c.pos;
  struct {
    int offset, pos;
  } back[] = {{0, 0},     {24, 24},   {25, 24},  {31, 24},  {32, 25},   {221, 214}, {222, 214},
              {228, 214}, {229, 215}, {320, 306}, {321, 0}, {-1, 0},   {-760, 0}};
  // An offset inside a gap falls back to the last position before it (31 gives 24, 228 gives 214).
  // Outside the band the answer is 0; -760 is what a stored frequency of 0 comes to.
  for (auto c : back) EXPECT_EQ(CFMSettingDlg::OffsetToSlider(c.offset), c.pos) << c.offset;
  // Every position tunes a frequency outside both gaps, and comes back.
  for (int pos = 0; pos <= FM_SLIDER_MAX; ++pos) {
    int off = CFMSettingDlg::SliderToOffset(pos);
    EXPECT_FALSE((off >= 25 && off <= 31) || (off >= 222 && off <= 228)) << pos;
    // The way back must be exact, or a page opened on a stored frequency would show another one.
    EXPECT_EQ(CFMSettingDlg::OffsetToSlider(off), pos);
  }
}

class FmDriver : public ::testing::Test {
 protected:
  // Tests here change both the simulated driver and the registry, so each starts from the same
  // state: power off, 98.1 MHz.
  void SetUp() override {
    settest::SetDriver("fmc1", {{"power", "0"}, {"freq", "981"}});
    settest::ResetShellEx({{u"FM", 981}, {u"FMON", 0}});
  }
};

TEST_F(FmDriver, PowerGoesToTheDriverFirstThenTheAudioPathAndTheRegistry) {
  JournalMark mark;
  EXPECT_TRUE(FMPowerOn());
  EXPECT_EQ(Reg(u"FMON"), 1u);
  EXPECT_TRUE(SetFMFrequency(1005));
  EXPECT_TRUE(FMPowerOff());
  // The exact list also proves that no call is made twice and that tuning does not switch the
  // audio path again.
  EXPECT_EQ(Calls(mark), (Lines{kOn, kRouteOn, Tune(1005), kOff, kRouteOff}));
  EXPECT_EQ(Reg(u"FM"), 1005u);
  EXPECT_EQ(Reg(u"FMON"), 0u);
  // The simulated driver's own record: it read the four bytes as the number that was meant.
  EXPECT_EQ(wcesim::IniGet("fmc1", "freq"), "1005");
  EXPECT_EQ(GetFMFrequency(), 1005u);
  EXPECT_FALSE(GetFMOn());
}

TEST_F(FmDriver, WithoutTheDriverNothingChanges) {
  // Two ways to fail: the device is not there, or it is there and opening it fails. The registry
  // is not reset between them, so the second case also relies on the first having stored nothing.
  for (auto keys : {std::vector<std::pair<std::string, std::string>>{{"present", "0"}},
                    std::vector<std::pair<std::string, std::string>>{{"fail_open", "5"}}}) {
    settest::SetDriver("fmc1", keys);
    JournalMark mark;
    settest::HandleMark handles;
    EXPECT_FALSE(FMPowerOn());
    EXPECT_FALSE(SetFMFrequency(900));
    EXPECT_FALSE(FMPowerOff());
    EXPECT_TRUE(Calls(mark).empty());
    EXPECT_EQ(Reg(u"FM"), 981u);
    EXPECT_EQ(Reg(u"FMON"), 0u);
    // A failed call must not leave a handle open either.
    EXPECT_EQ(handles.LeftOpen(), 0);
  }
}

TEST_F(FmDriver, StoredValuesOfTheWrongKindReadAsZero) {
  HKEY hKey = NULL;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"OEM\\ShellEx", 0, KEY_ALL_ACCESS, &hKey), ERROR_SUCCESS);
  // The type is wrong here: a string of 8 bytes, three characters and the terminator at two bytes
  // each.
  RegSetValueExW(hKey, u"FM", 0, REG_SZ, (const BYTE*)u"981", 8);
  // Wrong in type and size, yet its first byte is 1: taken as a number without a check, it would
  // read as on.
  BYTE two[2] = {1, 0};
  RegSetValueExW(hKey, u"FMON", 0, REG_BINARY, two, 2);
  RegCloseKey(hKey);
  EXPECT_EQ(GetFMFrequency(), 0u);
  EXPECT_FALSE(GetFMOn());
  RegDeleteKeyW(HKEY_CURRENT_USER, u"OEM\\ShellEx");
  EXPECT_EQ(GetFMFrequency(), 0u);
  EXPECT_TRUE(SetFMFrequency(900));  // the driver still tunes; nothing is stored
  EXPECT_EQ(wcesim::IniGet("fmc1", "freq"), "900");
}

// The page with its six children; the slider is 307 pixels wide, without pictures.
class FmPage : public ctltest::HostTest {
 protected:
  // Can be called again within one test: the window of the previous round is ended first. Driver
  // and registry are set before the page exists, because the page takes its state from them as it
  // opens.
  void Open(std::vector<std::pair<std::u16string, DWORD>> reg) {
    settest::SetDriver("fmc1", {{"power", "0"}, {"freq", "981"}});
    settest::ResetShellEx(reg);
    m_wnd.EndModeless();
    RECT rc = {0, 0, 800, 480};
    ASSERT_TRUE(m_wnd.CreateModeless(WS_VISIBLE, &rc, NULL));
    m_hWnd = m_wnd.m_hWnd;
    m_pPage = new CFMSettingDlg;
    m_pPage->SetLayerCtrl(Ctrl());
    Ctrl()->InitLayerInfo(m_pPage, u"fm");
    std::u16string path = ctltest::TestDir() + u".style.xml";
    // The checked looks differ by a text colour of their own, which Checked() reads back. The
    // rectangles are what the Tap() and Pen() coordinates in the tests aim at. The file must be
    // loaded before the children are made, since they name its styles.
    ctltest::WriteUtf16File(
        path, u"<wceui><style>"
              u"<open_p><position rect=\"0 0 100 50\"/></open_p><close_p><position rect=\"100 0 100 50\"/></close_p>"
              u"<dec><position rect=\"0 100 50 50\"/></dec><inc><position rect=\"500 100 50 50\"/></inc>"
              u"<sl><position rect=\"100 100 307 20\"/></sl><fr><position rect=\"0 200 200 40\"/></fr>"
              u"<open_btn_normal/><open_btn_check><text color=\"0x000001\"/></open_btn_check>"
              u"<close_btn_normal/><close_btn_check><text color=\"0x000001\"/></close_btn_check>"
              u"</style></wceui>");
    ASSERT_TRUE(m_pPage->LoadStyleFile(path.c_str()));
    Ctrl()->CreateLayerByXmlStr(
        m_pPage,
        u"<x><a type=\"CWceUiButton\" name=\"open_btn\" common.style=\"open_p\"/>"
        u"<b type=\"CWceUiButton\" name=\"close_btn\" common.style=\"close_p\"/>"
        u"<c type=\"CWceUiButton\" name=\"decrease_btn\" style=\"dec\"/>"
        u"<d type=\"CWceUiButton\" name=\"increase_btn\" style=\"inc\"/>"
        u"<e type=\"CWceUiSlider\" name=\"fm_slider\" style=\"sl\"/>"
        u"<f type=\"CWceUiLayer\" name=\"frequency\" style=\"fr\"/></x>");
    ASSERT_TRUE(m_pPage->RunModeless());
    Pump();  // what the opening slide left queued (its capture cancel)
    m_pSlider = static_cast<CWceUiSlider*>(m_pPage->GetChildByName(u"fm_slider"));
  }
  std::u16string Text() { return m_pPage->GetChildByName(u"frequency")->GetText(); }
  bool Checked(const char16_t* name) {
    // The style's 0x000001 is in red, green, blue order, hence blue 1.
    return m_pPage->GetChildByName(name)->GetStyle()->GetTextColor() == RGB(0, 0, 1);
  }
  // The slider's change as the slider reports it (its pen handling has tests of its own).
  void SlideTo(int pos) {
    m_pSlider->SetPos(pos);
    SendMessageW(m_hWnd, WCEUI_WM_SLIDER_CHANGE, (WPARAM)m_pSlider, WCEUI_SLIDER_RELEASE);
  }
  CFMSettingDlg* m_pPage = nullptr;
  CWceUiSlider* m_pSlider = nullptr;
};

TEST_F(FmPage, OpensFromTheRegistryWithoutTouchingTheDriver) {
  // The position comes from the table, the text from the stored number itself: 788 is offset 28,
  // in the gap, so the slider stands at 24 (78.4) while the text says 78.8. 0x800002F7 less 760 is
  // 0x7FFFFFFF, the largest int, which must still count as outside the band.
  struct {
    std::vector<std::pair<std::u16string, DWORD>> reg;
    int pos;
    std::u16string text;
    bool on;
  } cases[] = {
      {{{u"FM", 981}, {u"FMON", 1}}, 214, u"98.1 MHz", true},
      {{{u"FM", 788}}, 24, u"78.8 MHz", false},  // in the first gap
      {{}, 0, u"0.0 MHz", false},
      {{{u"FM", 1080}, {u"FMON", 0}}, 306, u"108.0 MHz", false},
      // Values outside the band, also beyond the range of int.
      {{{u"FM", 700}}, 0, u"70.0 MHz", false},
      {{{u"FM", 0x80000000}}, 0, u"214748364.8 MHz", false},
      {{{u"FM", 0x800002F7}}, 0, u"214748440.7 MHz", false},
  };
  for (auto& c : cases) {
    JournalMark mark;
    Open(c.reg);
    EXPECT_EQ(m_pSlider->GetPos(), c.pos);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(m_pPage->IsFMOn(), c.on);
    EXPECT_EQ(Checked(u"open_btn"), c.on);
    EXPECT_EQ(Checked(u"close_btn"), !c.on);
    EXPECT_EQ(m_pSlider->IsLayerEnabled(), c.on);
    // Also with FMON at 1: opening shows the stored state and does not power the driver.
    EXPECT_TRUE(Calls(mark).empty());
  }
}

TEST_F(FmPage, OnTunesTheSliderFrequencyAfterPoweringAndOffPowersDown) {
  Open({{u"FM", 788}, {u"FMON", 0}});
  JournalMark mark;
  Tap(150, 25);  // off already: only the looks
  Tap(500 + 25, 125);  // step buttons do nothing while off
  EXPECT_TRUE(Calls(mark).empty());
  Tap(50, 25);
  // Power comes first, then the audio path, then the frequency. It is the slider's 784 that is
  // tuned, not the stored 788.
  EXPECT_EQ(Calls(mark), (Lines{kOn, kRouteOn, Tune(784)}));
  EXPECT_EQ(Text(), u"78.8 MHz");  // the text changes with the slider only
  EXPECT_TRUE(Checked(u"open_btn"));
  EXPECT_TRUE(m_pSlider->IsLayerEnabled());
  Tap(50, 25);  // on already
  // Still the three calls from before, as the mark has not moved.
  EXPECT_EQ(Calls(mark).size(), 3u);
  Tap(150, 25);
  EXPECT_EQ(Calls(mark), (Lines{kOn, kRouteOn, Tune(784), kOff, kRouteOff}));
  EXPECT_EQ(Reg(u"FMON"), 0u);
  // Switching on stored the tuned frequency in place of 788, and switching off leaves it there.
  EXPECT_EQ(Reg(u"FM"), 784u);
  EXPECT_FALSE(m_pSlider->IsLayerEnabled());
}

TEST_F(FmPage, SliderAndStepsTuneAcrossTheGaps) {
  Open({{u"FM", 981}, {u"FMON", 1}});
  struct {
    int pos;
    DWORD freq;
    std::u16string text;
  } cases[] = {{24, 784, u"78.4 MHz"}, {25, 792, u"79.2 MHz"}, {214, 981, u"98.1 MHz"},
               {215, 989, u"98.9 MHz"}, {306, 1080, u"108.0 MHz"}, {0, 760, u"76.0 MHz"}};
  // A fresh mark for each case: one change must give exactly one tuning call, with text and
  // registry following it. Positions 24 and 25 are neighbours but lie 0.8 MHz apart.
  for (auto& c : cases) {
    JournalMark mark;
    SlideTo(c.pos);
    EXPECT_EQ(m_pSlider->GetPos(), c.pos);
    EXPECT_EQ(Calls(mark), (Lines{Tune(c.freq)})) << c.pos;
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(Reg(u"FM"), c.freq);
  }
  // A drag tunes on press, every move and the release that changed it
  // (x 110..113 are positions 9..12 on this slider).
  JournalMark drag;
  // The release is one pixel beyond the last move, so it brings a fourth frequency.
  for (auto ev : {std::make_pair(WM_LBUTTONDOWN, 110), {WM_MOUSEMOVE, 111}, {WM_MOUSEMOVE, 112}, {WM_LBUTTONUP, 113}}) {
    Pen(ev.first, ev.second, 110);
    Pump();
  }
  EXPECT_EQ(Calls(drag), (Lines{Tune(769), Tune(770), Tune(771), Tune(772)}));

  // Moved before the mark is taken, so that this tuning does not count among the steps.
  SlideTo(306);
  JournalMark steps;
  Tap(525, 125);  // increase at the end: the same frequency again
  Tap(25, 125);   // decrease
  EXPECT_EQ(Calls(steps), (Lines{Tune(1080), Tune(1079)}));
  EXPECT_EQ(m_pSlider->GetPos(), 305);
}

}  // namespace
