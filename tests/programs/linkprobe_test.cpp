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
  if (!HasFailure()) fs::remove_all(unit);
}

INSTANTIATE_TEST_SUITE_P(Screens, LinkprobeRun, ::testing::Values("800x480", "480x272"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param[0] == '8' ? "Large" : "Small");
                         });

struct ListsParam {
  const char* pScreen;
  int w, h;
};
void PrintTo(const ListsParam& p, std::ostream* os) { *os << p.w << "x" << p.h; }

struct Box {
  int left, top, right, bottom;
  bool Has(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class LinkprobeLists : public FreshUnitTest<ListsParam> {};

// Every drop-down list of the dialog is opened and closed (with a choice, Escape or a
// tap beside it): afterwards the dialog is whole. Outside the five list boxes, which
// show the choice and the focus, every pixel of the dialog is as before the first
// list opened: the labels, Start, Stop and Exit, and no trace of a list.
TEST_P(LinkprobeLists, EveryListLeavesTheDialogWhole) {
  const std::string script =
      "wait 100\npost BluetoothPower 0x401 1 0x201\nwait 100\nshot before.png\n"
      // The test case: its third row, which lets the other lists be used.
      "tap 225 64\nwait 50\ntap 150 113\nwait 50\nshot after0.png\n"
      // Channel: the second row.
      "tap 150 97\nwait 50\nshot open1.png\ntap 120 131\nwait 50\nshot after1.png\n"
      // Packet type: Escape.
      "tap 330 97\nwait 50\nshot open2.png\nkey 27\nwait 50\nshot after2.png\n"
      // Pattern: Escape; frequency: a tap on the dialog beside the list.
      "tap 150 129\nwait 50\nkey 27\nwait 50\nshot after3.png\n"
      "tap 330 129\nwait 50\ntap 430 150\nwait 50\nshot after4.png\n"
      "tap 152 184\nwait 100\nshot started.png\n"
      "tap 292 184\nwait 50\ntap 415 65\n";
  EXPECT_EQ(RunProgram(m_unit, "linkprobe", "", script), 0) << ReadFile(m_unit / "linkprobe.out");
  EXPECT_NE(Journal().find("linkprobe tray delete"), std::string::npos) << Journal();

  const Box dialog = {16, 16, 462, 220};
  const Box boxes[] = {{82, 54, 372, 76}, {82, 87, 187, 109}, {266, 87, 371, 109}, {82, 119, 187, 141},
                        {266, 119, 371, 141}};
  const Box start = {126, 160, 179, 209}, stop = {266, 160, 319, 209};
  // Pixels of the dialog that differ from the first shot, outside the list boxes and
  // the rectangles given.
  Shot before = LoadShot("before.png");
  auto changed = [&](const Shot& s, std::initializer_list<Box> also) {
    int n = 0;
    for (int y = dialog.top; y < dialog.bottom; ++y)
      for (int x = dialog.left; x < dialog.right; ++x) {
        bool skip = false;
        for (const Box& r : boxes) skip = skip || r.Has(x, y);
        for (const Box& r : also) skip = skip || r.Has(x, y);
        n += !skip && s.Px(x, y) != before.Px(x, y);
      }
    return n;
  };
  for (const char* name : {"after0.png", "after1.png", "after2.png", "after3.png", "after4.png"})
    EXPECT_EQ(changed(LoadShot(name), {}), 0) << name;

  // The open lists that scroll show the face of their arrow boxes at the right, not
  // the black of their frame.
  for (const char* name : {"open1.png", "open2.png"}) {
    Shot open = LoadShot(name);
    int x = std::string(name) == "open1.png" ? 173 : 357;
    int faces = 0;
    for (int y = 111; y < 121; ++y) faces += (open.Px(x, y) & 0xF8FCF8) == 0xC0C0C0;
    EXPECT_GT(faces, 5) << name;
  }

  // Started: Start greys, Stop takes black letters; both keep their edges, and the
  // rest of the dialog stands as it was.
  Shot started = LoadShot("started.png");
  EXPECT_EQ(changed(started, {start, stop}), 0);
  for (const Box& b : {start, stop}) {
    EXPECT_EQ(started.Px(b.left, b.top), 0xFFFFFFu);
    EXPECT_EQ(started.Px(b.right - 1, b.bottom - 1), 0x000000u);
  }
  auto dark = [](const Shot& s, const Box& b) {
    int n = 0;
    for (int y = b.top + 4; y < b.bottom - 4; ++y)
      for (int x = b.left + 4; x < b.right - 4; ++x) n += (s.Px(x, y) & 0xFF) < 0x40;
    return n;
  };
  EXPECT_GT(dark(started, stop), 10);
  EXPECT_EQ(dark(started, start), 0);
  EXPECT_GT(dark(before, start), 10);
}

INSTANTIATE_TEST_SUITE_P(Screens, LinkprobeLists,
                         ::testing::Values(ListsParam{"800x480", 800, 480}, ListsParam{"480x272", 480, 272}),
                         [](const ::testing::TestParamInfo<ListsParam>& p) {
                           return std::string(p.param.w == 800 ? "Large" : "Small");
                         });

TEST(Linkprobe, NoIconRunsWithoutTrayAndEndsOnActivate) {
  fs::path unit = NewUnitForTest("");
  ASSERT_FALSE(unit.empty());
  EXPECT_EQ(RunProgram(unit, "linkprobe", "/noicon", "wait 100\npost BluetoothPower 0x405 0 0\n"), 0);
  std::string journal = ReadFile(unit / "journal.log");
  EXPECT_FALSE(Has(journal, " tray ")) << journal;
  EXPECT_TRUE(Has(journal, "linkprobe debug ----[BTPower] is Running"));
  EXPECT_FALSE(Has(journal, "exit idle"));
  if (!::testing::Test::HasFailure()) fs::remove_all(unit);
}

}  // namespace
