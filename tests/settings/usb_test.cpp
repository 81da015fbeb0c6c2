// The USB function page: the bus driver's calls in their order, its failures,
// the handles closed on every path, and the page's choices.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "host_fixture.h"
#include "UsbSettingDlg.h"
#include "WceUiStyle.h"
#include "unit_state.h"

using settest::JournalMark;

namespace {

// The 256-byte name block as the journal writes it: the name's bytes up to a whole
// DWORD, then the count of the zero bytes left out.
std::string Hex(const std::u16string& name) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::vector<int> bytes;
  // The low byte goes first, as the text lies in memory. "Serial_Class" has 12 characters and
  // gives 24 bytes; the last zero is dropped and padding to a multiple of four puts it back, so
  // the line ends in "and 232 zero bytes".
  for (char16_t c : name) bytes.insert(bytes.end(), {c & 0xFF, c >> 8});
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  while (bytes.size() % 4) bytes.push_back(0);
  std::string s;
  for (int b : bytes) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  // An empty name has no hex part and reads "256 zero bytes".
  return s + (s.empty() ? "" : " and ") + std::to_string(256 - bytes.size()) + " zero bytes";
}
// The expected journal line for reading the current client; the "-" stands where the name block is
// written in the other two calls.
std::string Read() { return "ioctl UFN1: 0x00220014 - -> ok"; }
std::string SetName(const std::u16string& n, const std::string& result = "ok") {
  return "ioctl UFN1: 0x00220018 " + Hex(n) + " -> " + result;
}
std::string Switch(const std::u16string& n, const std::string& result = "ok") {
  return "ioctl UFN1: 0x00220010 " + Hex(n) + " -> " + result;
}
using Lines = std::vector<std::string>;

class UsbBus : public ::testing::Test {
 protected:
  // The failure keys of a case come in through more. SetDriver clears the old failure keys before
  // it writes these, so a failure set for one case does not reach the next. The list is taken by
  // value, so the caller's copy stays as it was.
  void Bus(const std::string& client, std::vector<std::pair<std::string, std::string>> more = {}) {
    more.push_back({"client", client});
    more.push_back({"default", ""});
    more.push_back({"clients", "Serial_Class,Mass_Storage_Class,Other_Class"});
    settest::SetDriver("UFN1", more);
  }
};

TEST_F(UsbBus, SwitchSetsTheNameThenSwitches) {
  Bus("Mass_Storage_Class");
  JournalMark mark;
  // Both marks are taken after the bus is set up and before the call, so they cover only what
  // ChangeUsbFnClient does.
  settest::HandleMark handles;
  EXPECT_EQ(ChangeUsbFnClient(u"Serial_Class"), 0u);
  EXPECT_EQ(mark.Lines("ioctl"), (Lines{Read(), SetName(u"Serial_Class"), Switch(u"Serial_Class")}));
  EXPECT_EQ(wcesim::IniGet("UFN1", "client"), "Serial_Class");
  EXPECT_EQ(handles.LeftOpen(), 0);
}

// Two comparisons differ here. The mode lookup minds case, so "serial_class" is an unknown mode;
// the change ignores case, so it finds the name already set and sends no name block. The switch is
// still sent, and afterwards the client has the exact spelling that the mode lookup knows.
TEST_F(UsbBus, SameNameInOtherCaseSkipsTheNameStep) {
  Bus("serial_class");
  EXPECT_EQ(GetUsbFunctionMode(), USB_MODE_UNKNOWN);
  JournalMark mark;
  EXPECT_EQ(ChangeUsbFnClient(u"Serial_Class"), 0u);
  EXPECT_EQ(mark.Lines("ioctl"), (Lines{Read(), Switch(u"Serial_Class")}));
  EXPECT_EQ(GetUsbFunctionMode(), USB_MODE_SERIAL);
}

TEST_F(UsbBus, FailuresAreReportedAndLeaveNoHandleOpen) {
  struct {
    const char* pFailIoctl;
    const char* pFailError;
    DWORD dwResult;
    Lines calls;
  } cases[] = {
      // A refused switch restores the old name; its error is returned, never 0.
      {"0x220010", "5", 5,
       {Read(), SetName(u"Serial_Class"), Switch(u"Serial_Class", "error 5"), SetName(u"Mass_Storage_Class")}},
      {"0x220010", "0", ERROR_GEN_FAILURE,
       {Read(), SetName(u"Serial_Class"), Switch(u"Serial_Class", "error 0"), SetName(u"Mass_Storage_Class")}},
      {"0x220018", "5", ERROR_GEN_FAILURE, {Read(), SetName(u"Serial_Class", "error 5")}},
      {"0x220014", "5", ERROR_GEN_FAILURE, {"ioctl UFN1: 0x00220014 - -> error 5"}},
  };
  // How far the sequence gets depends on the call that fails. A refused read stops it at once, and
  // a refused name write stops it before the switch with nothing to restore; both return
  // ERROR_GEN_FAILURE although the driver gave 5. Only a refused switch passes on the driver's
  // error, and an error of 0 is replaced because 0 means success.
  for (const auto& c : cases) {
    Bus("Mass_Storage_Class", {{"fail_ioctl", c.pFailIoctl}, {"fail_error", c.pFailError}});
    JournalMark mark;
    settest::HandleMark handles;
    EXPECT_EQ(ChangeUsbFnClient(u"Serial_Class"), c.dwResult) << c.pFailIoctl << " " << c.pFailError;
    EXPECT_EQ(mark.Lines("ioctl"), c.calls) << c.pFailIoctl << " " << c.pFailError;
    // Comes after the journal check, since its own calls would add lines to the same mark. The
    // handle check below covers both attempts.
    EXPECT_FALSE(SetUsbFunctionMode(USB_MODE_SERIAL));
    EXPECT_EQ(handles.LeftOpen(), 0) << c.pFailIoctl;
    EXPECT_EQ(wcesim::IniGet("UFN1", "client"), "Mass_Storage_Class");
  }
}

// Names are matched with their case: "MASS_STORAGE_CLASS" is as unknown as "Other_Class".
TEST_F(UsbBus, ModesFollowTheClientName) {
  struct {
    const char* pClient;
    int nMode;
  } cases[] = {{"Serial_Class", USB_MODE_SERIAL},
               {"Mass_Storage_Class", USB_MODE_STORAGE},
               {"Other_Class", USB_MODE_UNKNOWN},
               {"MASS_STORAGE_CLASS", USB_MODE_UNKNOWN}};
  for (auto c : cases) {
    Bus(c.pClient);
    EXPECT_EQ(GetUsbFunctionMode(), c.nMode) << c.pClient;
  }
  WCHAR szName[128];
  DWORD cb = 0;
  Bus("Other_Class");
  EXPECT_EQ(GetUsbFnClientName(szName, &cb), 0u);
  // The count goes in as 0 and comes back as the size of the whole block, 128 characters of 2
  // bytes, not the length of the name.
  EXPECT_EQ(cb, 256u);
  EXPECT_EQ(std::u16string(szName), u"Other_Class");

  // No bus, or a bus that cannot be opened.
  for (auto keys : {std::vector<std::pair<std::string, std::string>>{{"present", "0"}},
                    std::vector<std::pair<std::string, std::string>>{{"fail_open", "5"}}}) {
    // The client key names a known class, so USB_MODE_NO_BUS can only come from the missing or
    // unopened bus.
    Bus("Serial_Class", keys);
    settest::HandleMark handles;
    EXPECT_EQ(GetUsbFunctionMode(), USB_MODE_NO_BUS);
    EXPECT_EQ(ChangeUsbFnClient(u"Serial_Class"), (DWORD)ERROR_GEN_FAILURE);
    EXPECT_EQ(handles.LeftOpen(), 0);
  }
  // The bus works again here, so the two refusals below come from the mode values themselves.
  Bus("Serial_Class");
  EXPECT_FALSE(SetUsbFunctionMode(0));
  EXPECT_FALSE(SetUsbFunctionMode(3));
}

// The page over the test unit's bus, with its two buttons.
class UsbPage : public ctltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The host fixture's dialog is replaced by the page.
    m_wnd.EndModeless();
    ASSERT_TRUE(m_wnd.CreateModeless(WS_VISIBLE, &kRect, NULL));
    // The base fixture's m_hWnd still belongs to the dialog just ended, so it has to follow the
    // new window.
    m_hWnd = m_wnd.m_hWnd;
  }
  // Sets the driver and the registry before the page exists, because the page takes its first mode
  // from them. The style file is loaded before the layers that name its styles are created. The
  // two buttons lie side by side, so a tap at x 50 hits storage and one at x 150 hits activesync.
  void Open(const std::string& client, std::vector<std::pair<std::u16string, DWORD>> reg,
            std::vector<std::pair<std::string, std::string>> bus = {}) {
    bus.push_back({"client", client});
    bus.push_back({"clients", "Serial_Class,Mass_Storage_Class,Other_Class"});
    settest::SetDriver("UFN1", bus);
    settest::ResetShellEx(reg);
    m_pPage = new CUsbSettingDlg;
    m_pPage->SetLayerCtrl(Ctrl());
    Ctrl()->InitLayerInfo(m_pPage, u"usb");
    // The checked looks have their own text colour.
    std::u16string styles =
        u"<storage_btn_normal><text color=\"0x000000\"/></storage_btn_normal>"
        u"<storage_btn_check><text color=\"0x000001\"/></storage_btn_check>"
        u"<activesync_btn_normal><text color=\"0x000000\"/></activesync_btn_normal>"
        u"<activesync_btn_check><text color=\"0x000001\"/></activesync_btn_check>";
    std::u16string path = ctltest::TestDir() + u".style.xml";
    ctltest::WriteUtf16File(path, u"<wceui><style><s1><position rect=\"0 0 100 100\"/></s1>"
                                  u"<s2><position rect=\"100 0 100 100\"/></s2>" + styles + u"</style></wceui>");
    ASSERT_TRUE(m_pPage->LoadStyleFile(path.c_str()));
    Ctrl()->CreateLayerByXmlStr(m_pPage, u"<x><a type=\"CWceUiButton\" name=\"storage_btn\" common.style=\"s1\" "
                                         u"style=\"storage_btn_normal\"/><b type=\"CWceUiButton\" "
                                         u"name=\"activesync_btn\" common.style=\"s2\" style=\"activesync_btn_normal\"/></x>");
    ASSERT_TRUE(m_pPage->RunModeless());
    Pump();  // what the opening slide left queued (its capture cancel)
  }
  // The buttons that show the checked look, "storage" and "activesync".
  std::string Checked() {
    // Tells the look by text colour, the one thing in which the checked and normal styles differ.
    // Both checked gives "storage+activesync", and none gives an empty string, so a page with two
    // checked buttons cannot pass for one.
    std::string s;
    for (const char* name : {"storage", "activesync"}) {
      std::u16string layer;
      for (const char* p = name; *p; ++p) layer += (char16_t)*p;
      CWceUiLayer* pBtn = m_pPage->GetChildByName((layer + u"_btn").c_str());
      if (pBtn && pBtn->GetStyle()->GetTextColor() == RGB(0, 0, 1)) s += (s.empty() ? "" : "+") + std::string(name);
    }
    return s;
  }
  static constexpr RECT kRect = {0, 0, 800, 480};
  CUsbSettingDlg* m_pPage = nullptr;
};

TEST_F(UsbPage, ShowsTheBusModeAndSwitchesOnlyOnAChange) {
  // The registry value 0x10 alone would select activesync, as the next test shows; storage appears
  // here because a known bus mode goes before it.
  Open("Mass_Storage_Class", {{u"FunExOne", 0x10}});
  EXPECT_EQ(m_pPage->GetShownMode(), USB_MODE_STORAGE);
  EXPECT_EQ(Checked(), "storage");
  EXPECT_EQ(std::u16string(m_pPage->GetChildByName(u"storage_btn")->GetText()), u"MASS STORAGE");
  EXPECT_EQ(std::u16string(m_pPage->GetChildByName(u"activesync_btn")->GetText()), u"MS ACTIVESYNC");
  // Taken after the page is open, so the reads made while opening are not counted.
  JournalMark mark;
  Tap(50, 50);  // the mode shown: only the looks
  EXPECT_TRUE(mark.Lines("ioctl").empty());
  Tap(150, 50);
  EXPECT_EQ(mark.Lines("ioctl"), (Lines{Read(), SetName(u"Serial_Class"), Switch(u"Serial_Class")}));
  EXPECT_EQ(Checked(), "activesync");
  // A refused switch still moves the looks.
  settest::SetDriver("UFN1", {{"fail_ioctl", "0x220010"}});
  Tap(50, 50);
  EXPECT_EQ(Checked(), "storage");
  EXPECT_EQ(wcesim::IniGet("UFN1", "client"), "Serial_Class");
}

// With no known mode from the bus, FunExOne picks the button. 0x1F acts like 0x10, while 0x0F acts
// like a missing value, so the low four bits alone do not select activesync.
TEST_F(UsbPage, UnknownClientShowsTheDefaultAndTheFirstClickReachesTheDriver) {
  struct {
    const char* pClient;
    std::vector<std::pair<std::string, std::string>> bus;
    std::vector<std::pair<std::u16string, DWORD>> reg;
    std::string checked;
  } cases[] = {
      {"Other_Class", {}, {{u"FunExOne", 0x10}}, "activesync"},
      {"Other_Class", {}, {{u"FunExOne", 0x1F}}, "activesync"},
      {"Other_Class", {}, {{u"FunExOne", 0x0F}}, "storage"},
      {"Other_Class", {}, {}, "storage"},
      {"Serial_Class", {{"present", "0"}}, {{u"FunExOne", 0x10}}, "activesync"},
  };
  for (auto& c : cases) {
    Open(c.pClient, c.reg, c.bus);
    EXPECT_EQ(Checked(), c.checked);
    // Clears "present" so that the bus answers again in the last row. The client key is not
    // touched.
    settest::SetDriver("UFN1", {});
    JournalMark mark;
    // A click on the button already shown checked still switches the bus.
    bool bSync = c.checked == "activesync";
    Tap(bSync ? 150 : 50, 50);
    Lines calls = mark.Lines("ioctl");
    ASSERT_FALSE(calls.empty()) << c.checked;
    // Only the last call is compared, because the name step before it depends on the client: the
    // last row already has "Serial_Class" and needs no name block.
    EXPECT_EQ(calls.back(), Switch(bSync ? u"Serial_Class" : u"Mass_Storage_Class"));
    Tap(bSync ? 150 : 50, 50);  // now known: no second call
    EXPECT_EQ(mark.Lines("ioctl").size(), calls.size());
    // Ends the window with its page and makes a new one, so the next row opens on a fresh host.
    m_wnd.EndModeless();
    ASSERT_TRUE(m_wnd.CreateModeless(WS_VISIBLE, &kRect, NULL));
    m_hWnd = m_wnd.m_hWnd;
  }
}

}  // namespace
