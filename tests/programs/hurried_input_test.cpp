// The programs given input as a hurried user gives it: presses that follow one
// another without a lift, taps in the middle of what the last one started. Each
// case is a short script that once left the screen or the stored settings wrong.
#include "program_unit.h"

namespace {

using namespace progtest;

// Places on each screen (x, y, w, h), as the datasets lay them out.
struct Layout {
  const char* pScreen;  // "" for the unit's own 800x480
  int w, h;
  int back[4], zoneBtn[4];
  int dlgList[4], ok[4];  // the single-choice dialog
  int rowH;
};
const Layout kLayouts[] = {
    {"", 800, 480, {12, 10, 112, 52}, {60, 84, 680, 60}, {170, 90, 460, 240}, {190, 350, 190, 72}, 60},
    {"480x272", 480, 272, {6, 5, 70, 34}, {36, 50, 408, 36}, {100, 50, 280, 144}, {110, 208, 120, 44}, 36},
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.w << "x" << l.h; }

std::string Pt(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
std::string Centre(const int r[4]) { return Pt(r[0] + r[2] / 2, r[1] + r[3] / 2); }

class HurriedInput : public FreshUnitTest<Layout> {};

// The pen pressed on a row of the zone list and, without a lift, pressed again
// just below, on the next row (the touch panel knows one tip: the pen moved a few
// pixels), then lifted: the row pressed first is chosen, and no row is left in the
// pressed look. A second press used to press the next row as well; the lift chose
// it, and the first kept its pressed look.
TEST_P(HurriedInput, APressWithoutALiftIsAMoveOfThePen) {
  const Layout& l = GetParam();
  const int* r = l.dlgList;
  const int x = r[0] + r[2] / 2, y = r[1] + 2 * l.rowH - 4;  // near the foot of row 1
  ASSERT_EQ(Run("datetime", "wait 500\ntap " + Centre(l.zoneBtn) + "\nwait 600\ndown " + Pt(x, y) +
                                "\nwait 100\ndown " + Pt(x, y + 10) + "\nwait 100\nup " + Pt(x, y + 10) +
                                "\nwait 300\nshot chosen.png\ntap " + Centre(l.ok) + "\nwait 600\ntap " +
                                Centre(l.back) + "\nwait 1000\n"),
            0)
      << ReadFile(m_unit / "vantor.out");
  // Row 1 (Belgrade), not row 2 (Brussels).
  EXPECT_EQ(JournalDetails(Journal(), "vantor", "time SetTimeZoneInformation"),
            std::vector<std::string>{"\"Central Europe Standard Time\" bias -60"})
      << Journal();
  // Rows 1 and 3 look alike at their left, clear of text and check mark.
  Shot shot = LoadShot("chosen.png");
  const int left = r[0] + 4;
  for (int dy : {4, l.rowH / 2, l.rowH - 4})
    EXPECT_EQ(shot.Px(left, r[1] + l.rowH + dy), shot.Px(left, r[1] + 3 * l.rowH + dy)) << dy;
}

INSTANTIATE_TEST_SUITE_P(Screens, HurriedInput, ::testing::ValuesIn(kLayouts));

}  // namespace
