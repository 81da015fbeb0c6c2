// The keyboard's pen handling without a window: hit tests over the key table, and
// taps through the window procedure turned into keys and characters, with sticky
// modifiers and the two layouts.
#include "padkeys_fixture.h"

namespace {

using namespace padtest;

TEST(HitTest, FindsTheKeyUnderThePoint) {
  struct Case {
    int x, y;
    int vk;  // -2: no key
    RECT rc;
  } cases[] = {
      {0, 0, VK_OEM_3, {0, 0, 27, 25}},
      {27, 25, VK_OEM_3, {0, 0, 27, 25}},  // on a boundary: the left and upper key
      {28, 26, 'Q', {27, 25, 53, 49}},
      {340, 60, VK_RETURN, {313, 49, 364, 73}},
      {364, 10, VK_BACK, {338, 0, 364, 25}},
      {300, 80, VK_UP, {287, 73, 313, 97}},
      {320, 80, VK_UP, {313, 73, 338, 97}},
      {100, 110, VK_SPACE, {79, 97, 209, 121}},
      {0, 121, VK_CONTROL, {0, 97, 27, 121}},
      {40, 60, 'A', {27, 49, 53, 73}},
      // A panel larger than the keyboard, and points left of or above it.
      {10, 122, -2, {}},
      {365, 10, -2, {}},
      {-1, 10, -2, {}},
      {10, -1, -2, {}},
  };
  for (const Case& c : cases) {
    RECT rc = {-9, -9, -9, -9};
    KeyRecord* k = HitTestKey(POINT{c.x, c.y}, &rc);
    if (c.vk == -2) {
      EXPECT_EQ(k, nullptr) << c.x << "," << c.y;
      continue;
    }
    ASSERT_NE(k, nullptr) << c.x << "," << c.y;
    EXPECT_EQ(k->vk, c.vk) << c.x << "," << c.y;
    EXPECT_TRUE(EqualRect(&rc, &c.rc)) << c.x << "," << c.y << ": " << rc.left << "," << rc.top << "," << rc.right
                                       << "," << rc.bottom;
  }
}

TEST(KeyTable, RowsEndAtTheRightEdgeAndRussianStringsFitTheirKeys) {
  const int records[kKeyRows] = {14, 14, 13, 14, 10};
  for (int row = 0; row < kKeyRows; ++row) {
    int n = 0;
    while (g_Keys[row][n].vk != -1) {
      EXPECT_LT(g_Keys[row][n].x, g_Keys[row][n + 1].x) << row << "/" << n;
      ++n;
    }
    EXPECT_EQ(n, records[row]);
    EXPECT_EQ(g_Keys[row][n].x, kKeyboardWidth);
  }
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(std::u16string(g_RussianStrings[row]).size(), std::u16string(g_RussianStrings[row + 4]).size());
  }
  EXPECT_EQ(g_RussianStrings[4][2], u'"');
}

// The character each key types with Ctrl, row by row as the keys lie (-1: none):
// control codes for the letters, NUL for '2', RS for '6', US for '-', DEL for
// Backspace, ESC GS FS for [ ] \, LF for Enter.
TEST(KeyTable, TheCtrlCharactersOfEveryKey) {
  const std::vector<int> ctrl[kKeyRows] = {
      {-1, -1, 0, -1, -1, -1, 30, -1, -1, -1, -1, 31, -1, 127},
      {9, 17, 23, 5, 18, 20, 25, 21, 9, 15, 16, 27, 29, 28},
      {-1, 1, 19, 4, 6, 7, 8, 10, 11, 12, -1, -1, 10},
      {-1, 26, 24, 3, 22, 2, 14, 13, -1, -1, -1, -1, -1, -1},
      {-1, 0, 0, 32, -1, -1, -1, -1, -1, -1},
  };
  for (int row = 0; row < kKeyRows; ++row) {
    std::vector<int> table;
    for (int k = 0; g_Keys[row][k].vk != -1; ++k) table.push_back(g_Keys[row][k].ctrl);
    EXPECT_EQ(table, ctrl[row]) << "row " << row;
  }
}

// Taps on the keyboard through its window procedure, with a recording callback.
class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetKeyboardState();
    g_LayoutRussian = 0;
    g_Keyboard.pCallback = &m_cb;
  }
  void TearDown() override { ResetKeyboardState(); }

  static void Pen(UINT msg, int x, int y) { KeyboardWndProc(NULL, msg, 0, MAKELPARAM(x, y)); }
  static void Tap(int x, int y) {
    Pen(WM_LBUTTONDOWN, x, y);
    Pen(WM_LBUTTONUP, x, y);
  }
  std::vector<Sent> Take() {
    std::vector<Sent> s;
    s.swap(m_cb.sent);
    return s;
  }

  RecordingCallback m_cb;
};

// Key centres.
const POINT kShift = {13, 85}, kCaps = {13, 60}, kCtrl = {13, 110}, kAlt = {66, 110}, kLayout = {40, 110},
            kA = {40, 60}, kS = {66, 60}, kQ = {40, 37}, kOne = {40, 12}, kSpace = {150, 110}, kEnter = {340, 60},
            kComma = {222, 85}, kLeft = {274, 110}, kBack = {350, 12}, kTab = {13, 37};

TEST_F(Keys, CharacterKeysOverModifiersAndLayouts) {
  const UINT down = KeyStateDownFlag, up = KeyShiftNoCharacterFlag, shift = KeyShiftAnyShiftFlag,
             ctrl = KeyShiftAnyCtrlFlag, alt = KeyShiftAnyAltFlag | KeyShiftLeftAltFlag;
  struct Case {
    const char* what;
    DWORD layout;
    std::vector<POINT> taps;  // the modifiers tapped before the key
    POINT key;
    std::vector<Sent> sent;  // for the key's press and release
  } cases[] = {
      {"a", 0, {}, kA, {Char('A', down, 'a'), Char('A', up, 'a')}},
      {"Shift a", 0, {kShift}, kA, {Char('A', down | shift, 'A'), Char('A', up | shift, 'A')}},
      {"Caps a", 0, {kCaps}, kA, {Char('A', down | shift, 'A'), Char('A', up | shift, 'A')}},
      {"Caps Shift a", 0, {kCaps, kShift}, kA, {Char('A', down, 'a'), Char('A', up, 'a')}},
      {"Shift 1", 0, {kShift}, kOne, {Char('1', down | shift, '!'), Char('1', up | shift, '!')}},
      {"Ctrl a", 0, {kCtrl}, kA, {Char('A', down | ctrl, 1), Char('A', up | ctrl, 1)}},
      {"Ctrl 1 has no character", 0, {kCtrl}, kOne,
       {Char('1', down | ctrl | up, UINT(-1)), Char('1', up | ctrl, UINT(-1))}},
      {"Alt a", 0, {kAlt}, kA, {Char('A', down | alt, 'a'), Char('A', up | alt, 'a')}},
      {"Left arrow", 0, {}, kLeft, {Char(VK_LEFT, down | up, 0), Char(VK_LEFT, up, 0)}},
      {"Russian q", 1, {}, kQ, {Str(u"й"), Char('Q', up, 'q')}},
      {"Russian Shift q", 1, {kShift}, kQ, {Str(u"Й"), Char('Q', up | shift, 'Q')}},
      {"Russian Shift 2", 1, {kShift}, POINT{66, 12}, {Str(u"\""), Char('2', up | shift, '@')}},
      {"Russian comma key", 1, {}, kComma, {Str(u"б"), Char(VK_OEM_COMMA, up, ',')}},
      {"Russian space", 1, {}, kSpace, {Char(VK_SPACE, down, ' '), Char(VK_SPACE, up, ' ')}},
      {"Russian Enter", 1, {}, kEnter, {Char(VK_RETURN, down, 13), Char(VK_RETURN, up, 13)}},
      // Backspace and Tab have a shifted character but no Russian one: sent as keys.
      {"Russian Backspace", 1, {}, kBack, {Char(VK_BACK, down, 8), Char(VK_BACK, up, 8)}},
      {"Russian Shift Backspace", 1, {kShift}, kBack, {Char(VK_BACK, down | shift, 8), Char(VK_BACK, up | shift, 8)}},
      {"Russian Tab", 1, {}, kTab, {Char(VK_TAB, down, 9), Char(VK_TAB, up, 9)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetKeyboardState();
    g_Keyboard.pCallback = &m_cb;
    g_LayoutRussian = c.layout;
    for (POINT p : c.taps) Tap(p.x, p.y);
    Take();
    Tap(c.key.x, c.key.y);
    std::vector<Sent> sent = Take();
    ASSERT_GE(sent.size(), c.sent.size());
    EXPECT_EQ(std::vector<Sent>(sent.begin(), sent.begin() + long(c.sent.size())), c.sent);
  }
}

// Every character key of rows 0-3 on the Russian layout, plain and with Shift, in key
// order: the strings each row types.
TEST_F(Keys, TheRussianLayoutTypesItsRowsStrings) {
  const std::u16string rows[4][2] = {
      {u"ё1234567890-=", u"Ё!\"#;%:?*()_+"},
      {u"йцукенгшщзхъ/", u"ЙЦУКЕНГШЩЗХЪ\\"},
      {u"фывапролджэ", u"ФЫВАПРОЛДЖЭ"},
      {u"ячсмитьбю.", u"ЯЧСМИТЬБЮ,"},
  };
  for (int row = 0; row < 4; ++row)
    for (int shifted = 0; shifted < 2; ++shifted) {
      std::u16string typed;
      for (int k = 0; g_Keys[row][k].vk != -1; ++k) {
        const KeyRecord& key = g_Keys[row][k];
        const int x = (key.x + g_Keys[row][k + 1].x) / 2, y = (g_RowEdges[row] + g_RowEdges[row + 1]) / 2;
        ResetKeyboardState();
        g_Keyboard.pCallback = &m_cb;
        g_LayoutRussian = 1;
        if (shifted) Tap(kShift.x, kShift.y);
        Take();
        Tap(x, y);
        for (const Sent& s : Take())
          if (s.what == "string") typed += s.text;
      }
      EXPECT_EQ(wcesim::ToUtf8(typed), wcesim::ToUtf8(rows[row][shifted])) << "row " << row << (shifted ? " shifted" : "");
    }
}

TEST_F(Keys, ShiftLetsGoAHundredMillisecondsAfterTheNextKey) {
  Tap(kShift.x, kShift.y);
  EXPECT_EQ(Take(), std::vector<Sent>{Vk(VK_SHIFT, KEYEVENTF_SILENT)});
  EXPECT_TRUE(g_Keyboard.bShift);
  Tap(kA.x, kA.y);
  std::vector<Sent> sent = Take();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2], Vk(VK_SHIFT, KEYEVENTF_SILENT | KEYEVENTF_KEYUP));
  EXPECT_GE(sent[2].tick - sent[1].tick, 100u);
  EXPECT_FALSE(g_Keyboard.bShift);
  EXPECT_EQ(g_Keyboard.nKeysDown, 0);
  // The next letter is plain again.
  Tap(kA.x, kA.y);
  EXPECT_EQ(Take()[0], Char('A', KeyStateDownFlag, 'a'));
}

TEST_F(Keys, CapsLockStaysAcrossKeysAndTogglesWithTwoTaps) {
  Tap(kCaps.x, kCaps.y);
  EXPECT_EQ(Take(), (std::vector<Sent>{Vk(VK_CAPITAL, KEYEVENTF_SILENT),
                                       Vk(VK_CAPITAL, KEYEVENTF_SILENT | KEYEVENTF_KEYUP)}));
  // Ctrl and Shift held with Caps Lock: the release after the key ends, Caps stays.
  Tap(kCtrl.x, kCtrl.y);
  Tap(kShift.x, kShift.y);
  Take();
  Tap(kA.x, kA.y);
  std::vector<Sent> sent = Take();
  ASSERT_EQ(sent.size(), 4u);
  // Row by row: Shift (row 3) before Ctrl (row 4).
  EXPECT_EQ(sent[2], Vk(VK_SHIFT, KEYEVENTF_SILENT | KEYEVENTF_KEYUP));
  EXPECT_EQ(sent[3], Vk(VK_CONTROL, KEYEVENTF_SILENT | KEYEVENTF_KEYUP));
  EXPECT_TRUE(g_Keyboard.bCaps);
  EXPECT_EQ(g_Keyboard.nKeysDown, 1);
  Tap(kCaps.x, kCaps.y);
  EXPECT_EQ(Take(), (std::vector<Sent>{Vk(VK_CAPITAL, KEYEVENTF_SILENT),
                                       Vk(VK_CAPITAL, KEYEVENTF_SILENT | KEYEVENTF_KEYUP)}));
  EXPECT_FALSE(g_Keyboard.bCaps);
  EXPECT_EQ(g_Keyboard.nKeysDown, 0);
}

TEST_F(Keys, TheKeyChosenAtPenDownIsSentWhereverThePenLifts) {
  Pen(WM_LBUTTONDOWN, kA.x, kA.y);
  Pen(WM_MOUSEMOVE, kS.x, kS.y);
  Pen(WM_LBUTTONUP, kS.x, kS.y);
  std::vector<Sent> sent = Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], Char('A', KeyStateDownFlag, 'a'));
  // A tap outside the keys sends nothing, and no earlier key comes back.
  Tap(10, 130);
  Tap(370, 10);
  EXPECT_TRUE(Take().empty());
}

TEST_F(Keys, TheLayoutKeySwitchesLanguage) {
  Tap(kLayout.x, kLayout.y);
  EXPECT_EQ(g_LayoutRussian, 1u);
  EXPECT_EQ(Take(), (std::vector<Sent>{Vk(0, KEYEVENTF_SILENT), Vk(0, KEYEVENTF_SILENT | KEYEVENTF_KEYUP)}));
  Tap(kQ.x, kQ.y);
  EXPECT_EQ(Take()[0], Str(u"й"));
  Tap(kLayout.x, kLayout.y);
  EXPECT_EQ(g_LayoutRussian, 0u);
}

TEST_F(Keys, WithoutACallbackTapsSendNothingAndKeepTheirState) {
  g_Keyboard.pCallback = NULL;
  Tap(kShift.x, kShift.y);
  EXPECT_TRUE(g_Keyboard.bShift);
  Tap(kA.x, kA.y);
  EXPECT_FALSE(g_Keyboard.bShift);
  EXPECT_EQ(g_Keyboard.nKeysDown, 0);
}

TEST_F(Keys, ADoubleClickOnAStickyKeyIgnoresItsPenUp) {
  Pen(WM_LBUTTONDOWN, kShift.x, kShift.y);
  Pen(WM_LBUTTONUP, kShift.x, kShift.y);
  Pen(WM_LBUTTONDBLCLK, kShift.x, kShift.y);
  Pen(WM_LBUTTONUP, kShift.x, kShift.y);
  EXPECT_TRUE(g_Keyboard.bShift);
  EXPECT_EQ(Take(), std::vector<Sent>{Vk(VK_SHIFT, KEYEVENTF_SILENT)});
  // A double-click on an ordinary key types it twice.
  Pen(WM_LBUTTONDOWN, kS.x, kS.y);
  Pen(WM_LBUTTONUP, kS.x, kS.y);
  Pen(WM_LBUTTONDBLCLK, kS.x, kS.y);
  Pen(WM_LBUTTONUP, kS.x, kS.y);
  std::vector<Sent> sent = Take();
  ASSERT_GE(sent.size(), 5u);
  EXPECT_EQ(sent[0], Char('S', KeyStateDownFlag | KeyShiftAnyShiftFlag, 'S'));
  EXPECT_EQ(sent[3], Char('S', KeyStateDownFlag, 's'));
}

}  // namespace
