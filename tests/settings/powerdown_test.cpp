// The power-down page's countdown text: the language's tip is a format only
// when it holds exactly one integer conversion; anything else shows as written.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "PowerdownDlg.h"

namespace {

TEST(PowerdownTip, OnlyAFormatOfOneNumberIsFormatted) {
  struct {
    std::u16string tip;
    std::u16string shown;
  } cases[] = {
      {u"Power off in %d s", u"Power off in 5 s"},
      {u"%d%% left", u"5% left"},
      {u"%3d", u"  5"},
      {u"%i", u"5"},
      // Not a format of one number: shown as it is, never given to the formatter.
      {u"%s seconds", u"%s seconds"},
      {u"%d of %d", u"%d of %d"},
      {u"%n", u"%n"},
      {u"%ld", u"%ld"},
      {u"%99999d", u"%99999d"},
      {u"no number", u"no number"},
      {u"100%", u"100%"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    WCHAR out[POWERDOWN_TIP_CHARS];
    CPowerdownDlg::FormatTip(c.tip.c_str(), 5, out, POWERDOWN_TIP_CHARS);
    EXPECT_EQ(std::u16string(out), c.shown) << std::string(c.tip.begin(), c.tip.end());
  }
  // Long texts are cut to the buffer, formatted or not.
  for (std::u16string tip : {std::u16string(300, u'x'), std::u16string(300, u'x') + u"%d"}) {
    WCHAR out[16];
    CPowerdownDlg::FormatTip(tip.c_str(), 5, out, 16);
    EXPECT_EQ(std::u16string(out), std::u16string(15, u'x'));
  }
}

}  // namespace
