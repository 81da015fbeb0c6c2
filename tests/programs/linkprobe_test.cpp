// linkprobe run as a person would: the tray tap opens the dialog on either screen, a
// transmitter test runs and stops, a radio-off request switches Bluetooth off, and
// Exit leaves it off and ends the program.
#include "program_unit.h"

namespace {

using namespace progtest;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class LinkprobeRun : public ::testing::TestWithParam<const char*> {};

// The dialog has the same layout on both screens (it fits the smaller one), so the
// taps are the same: the test-case list, its third row, Start, Stop and Exit.
TEST_P(LinkprobeRun, TrayTapTestRadioOffAndExit) {
  fs::path unit = NewUnitForTest(GetParam());
  ASSERT_FALSE(unit.empty());
  const std::string script =
      "wait 100\n"
      "post BluetoothPower 0x401 1 0x201\n"
      "wait 100\n"
      "shot dialog.png\n"
      "tap 225 64\nwait 50\n"
      "tap 150 113\nwait 50\n"
      "tap 152 184\nwait 100\n"
      "shot running.png\n"
      "tap 292 184\nwait 50\n"
      "post BluetoothPower 0x9001 0 0\nwait 50\n"
      "tap 415 65\n";
  EXPECT_EQ(RunProgram(unit, "linkprobe", "", script), 0) << ReadFile(unit / "linkprobe.out");
  std::string journal = ReadFile(unit / "journal.log");
  EXPECT_TRUE(Has(journal, "linkprobe tray add \"BluetoothPower\" 1 message 0x0401 icon")) << journal;
  // The dialog switched the stack on with both scans, the test ran on channel 0 with
  // the first packet type and pattern, and "Stop" reset the controller.
  EXPECT_TRUE(Has(journal, "ioctl BTD0: 0x01040004 63006100720064000000 -> ok"));
  EXPECT_TRUE(Has(journal, "bt BthWriteScanEnableMask 03 -> 0"));
  EXPECT_TRUE(Has(journal, "ioctl HCE8: 0x00000006 00000000000000000000000000000000 -> ok"));
  EXPECT_TRUE(Has(journal, "ioctl HCE8: 0x00000005 00000000000000000000000000000000 -> ok"));
  EXPECT_TRUE(Has(journal, "debug =====[BTPower] Power Off.. BYE"));
  EXPECT_TRUE(Has(journal, "ioctl BTD0: 0x01040008 63006100720064000000 -> ok"));
  EXPECT_TRUE(Has(journal, "linkprobe tray delete \"BluetoothPower\" 1"));
  // Off it stays: nothing starts the stack after the radio-off request.
  size_t off = journal.find("Power Off.. BYE");
  EXPECT_EQ(journal.find("0x01040004", off), std::string::npos);
  std::string ini = ReadFile(unit / "unit.ini");
  EXPECT_TRUE(Has(ini, "[BTD0]\nrunning=0\n")) << ini;
  EXPECT_TRUE(Has(ini, "[HCE8]\ntest=idle\n")) << ini;

  // The dialog on the screen: its caption bar, the white field of the test-case list,
  // which turns grey (disabled) while the test runs.
  Shot dialog, running;
  ASSERT_TRUE(dialog.Load(unit / "dialog.png"));
  ASSERT_TRUE(running.Load(unit / "running.png"));
  EXPECT_EQ(dialog.Px(300, 27) & 0xF8FCF8, 0x000080u);
  EXPECT_EQ(dialog.Px(300, 64) & 0xF8FCF8, 0xF8FCF8u);
  EXPECT_EQ(running.Px(300, 64) & 0xF8FCF8, 0xC0C0C0u);
  EXPECT_EQ(dialog.Px(430, 200) & 0xF8FCF8, 0xC0C0C0u);  // the dialog's lower right, on either screen
  // No label covers its list: the left frames of the Channel and Pattern lists (one
  // column, two rows) are dark, and Pattern's "0000" starts with a whole digit.
  for (int y : {97, 129}) EXPECT_EQ(dialog.Px(83, y), 0x000000u) << "list frame at y " << y;
  int ink = 0;
  for (int y = 122; y < 136; ++y)
    for (int x = 86; x < 91; ++x) ink += (dialog.Px(x, y) & 0xFF) < 0xB0;
  EXPECT_GT(ink, 8) << "the first digit of the Pattern list";
}

INSTANTIATE_TEST_SUITE_P(Screens, LinkprobeRun, ::testing::Values("800x480", "480x272"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param[0] == '8' ? "Large" : "Small");
                         });

TEST(Linkprobe, NoIconRunsWithoutTrayAndEndsOnActivate) {
  fs::path unit = NewUnitForTest("");
  ASSERT_FALSE(unit.empty());
  EXPECT_EQ(RunProgram(unit, "linkprobe", "/noicon", "wait 100\npost BluetoothPower 0x405 0 0\n"), 0);
  std::string journal = ReadFile(unit / "journal.log");
  EXPECT_FALSE(Has(journal, " tray ")) << journal;
  EXPECT_TRUE(Has(journal, "linkprobe debug ----[BTPower] is Running"));
  EXPECT_FALSE(Has(journal, "exit idle"));
}

}  // namespace
