// The edit boxes: line breaking against measured text extents, the caret from
// taps and keys, scrolling the caret's line into view, the scroll ranges, and
// what the two drawable kinds put on the screen.
#include <random>
#include <string>
#include <vector>
#include "QZRes.h"
#include "WceUi565Bitmap.h"
#include "WceUiMEditBox.h"
#include "WceUiSEditBox.h"
#include "QZGVar.h"
#include "QZGlobalData.h"
#include "WceUi32Bitmap.h"
#include "host_fixture.h"

namespace bmptest {
// Pixel (x, y), y down, of a 32-bit bitmap.
inline DWORD Px(const CWceUi32Bitmap& bmp, int x, int y) {
  const CQzBmpData* p = bmp.GetData();
  return ((const DWORD*)p->pBmpBits)[(size_t)(p->bmInfo.bmHeight - 1 - y) * p->bmInfo.bmWidth + x];
}
}  // namespace bmptest

using namespace ctltest;

namespace {

// Width of a text in the default font, as the boxes measure it.
int Extent(const std::u16string& text) {
  CWceUiFont font;
  HDC dc = CreateCompatibleDC(NULL);
  HGDIOBJ old = SelectObject(dc, font.GetFont());
  SIZE size = {0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

class EditBoxTest : public HostTest {
 protected:
  // A multi-line box at (100, 100) of width w and height h.
  CWceUiMEditBox* Multi(int w, int h = 90) {
    LoadStyles(u"<m><position rect=\"100 100 " + Num(w) + u" " + Num(h) + u"\"/></m>");
    CWceUiLayer* p = AddXml(u"<x><e type=\"CWceUiMEditBox\" name=\"edit\" style=\"m\"/></x>");
    EXPECT_TRUE(p && p->IsKindOf(u"CWceUiMEditBox"));
    p->OnInitLayer();  // as the dialog does when it starts
    return static_cast<CWceUiMEditBox*>(p);
  }
  CWceUiSEditBox* Single(int w) {
    LoadStyles(u"<s><position rect=\"100 100 " + Num(w) + u" 30\"/></s>");
    CWceUiLayer* p = AddXml(u"<x><e type=\"CWceUiSEditBox\" name=\"edit\" style=\"s\"/></x>");
    EXPECT_TRUE(p && p->IsKindOf(u"CWceUiSEditBox"));
    p->OnInitLayer();
    return static_cast<CWceUiSEditBox*>(p);
  }
  static std::u16string Num(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  }
  static void SetText(CWceUiEditBox* p, const std::u16string& text) {
    p->m_strText = text;
    p->RecalcLines();
    p->UpdateScrollRange();
  }
  static std::vector<std::u16string> Lines(CWceUiEditBox* p) {
    std::vector<std::u16string> v;
    for (int i = 0; i < p->GetLineCount(); ++i)
      v.push_back(p->m_strText.substr(p->GetLine(i).nStart, p->GetLine(i).nLength));
    return v;
  }
  using Texts = std::vector<std::u16string>;
};

TEST_F(EditBoxTest, LinesBreakAtWordsToFitTheWidth) {
  struct {
    std::u16string text;
    std::u16string fits;  // a text that just fits the width
    Texts lines;
  } cases[] = {
      {u"hello world", u"hello wo", {u"hello ", u"world"}},
      // A word wider than the view breaks wherever it overflows, again and again.
      {u"abcdefghij", u"abc", {u"abc", u"def", u"ghi", u"j"}},
      {u"ab\ncd", u"abcdefgh", {u"ab\n", u"cd"}},
      // A final line feed leaves an empty last line.
      {u"ab\n", u"abcdefgh", {u"ab\n", u""}},
      // Spaces may break anywhere; the space stays at the end of its line.
      {u"aa bb cc", u"aa bb ", {u"aa bb ", u"cc"}},
      // A blank that overflows starts the next line.
      {u"aa bb cc", u"aa bb", {u"aa bb", u" cc"}},
      // A word after a blank at the line's start moves on and leaves the blank.
      {u" abcdef", u" abc", {u" ", u"abc", u"def"}},
      // A line feed right after a wrapped word still ends its line.
      {u"abcd\nef", u"abc", {u"abc", u"d\n", u"ef"}},
  };
  for (const auto& c : cases) {
    CWceUiMEditBox* p = Multi(Extent(c.fits));
    SetText(p, c.text);
    EXPECT_EQ(Lines(p), c.lines) << std::string(c.text.begin(), c.text.end());
    p->ShowLayer(FALSE, TRUE);  // the dialog deletes it with the others
  }
}

// Random texts (words, blanks, line feeds, Cyrillic, surrogate pairs) in boxes of
// random widths break where the plain rule breaks them: a line ends before the
// first character that makes its whole measured text wider than the box.
TEST_F(EditBoxTest, LinesOfRandomTextsBreakAsTheirWholeExtentsSay) {
  std::mt19937 rng(8800);
  const std::u16string pieces[] = {u"a",  u"W", u"mm", u" ",  u"  ", u"\n", u"Яркость", u"ёж", u"\U0001F600",
                                   std::u16string(1, char16_t(0xD83D)), u"\t", u"1.5", u"-",  u"i",  u"Boot loader version:"};
  for (int round = 0; round < 40; ++round) {
    std::u16string text;
    const int n = 1 + (int)(rng() % 60);
    for (int k = 0; k < n; ++k) text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    const int width = 1 + (int)(rng() % 300);
    CWceUiMEditBox* p = Multi(width);
    SetText(p, text);
    // The plain rule, each line's text measured whole.
    Texts expected;
    int nStart = 0;
    for (int i = 0; i < (int)text.size(); ++i) {
      if (text[i] == u'\n') {
        expected.push_back(text.substr(nStart, i + 1 - nStart));
        nStart = i + 1;
      } else if (i > nStart && Extent(text.substr(nStart, i + 1 - nStart)) > width) {
        const int b = p->FindWordStart(nStart, i);
        expected.push_back(text.substr(nStart, b - nStart));
        nStart = i = b;
      }
    }
    expected.push_back(text.substr(nStart));
    EXPECT_EQ(Lines(p), expected) << "round " << round << ", width " << width;
    p->ShowLayer(FALSE, TRUE);
  }
}

TEST_F(EditBoxTest, BreakingNeverMakesEmptyLinesAndStopsAtTheTable) {
  // Each character is wider than a view of one pixel: one character per line.
  CWceUiMEditBox* p = Multi(1);
  SetText(p, u"ab c");
  EXPECT_EQ(Lines(p), (Texts{u"a", u"b", u" ", u"c"}));

  // 600 short lines: the table's last line takes the rest of the text.
  std::u16string text;
  for (int i = 0; i < 600; ++i) text += u"x\n";
  p->SetLineHeight(10);
  SetText(p, text);
  ASSERT_EQ(p->GetLineCount(), WCEUI_EDIT_MAX_LINES);
  EXPECT_EQ(p->GetLine(499).nStart, 998);
  EXPECT_EQ(p->GetLine(499).nLength, (int)text.size() - 998);
  int nMin, nMax;
  p->GetScrollRange(&nMin, &nMax);
  EXPECT_EQ(nMax, 499 * 10);

  EXPECT_FALSE(p->SetLineHeight(0));
  EXPECT_FALSE(p->SetLineHeight(-5));
  EXPECT_EQ(p->GetLineHeight(), 10);
}

TEST_F(EditBoxTest, ScrollRangesFollowTheText) {
  CWceUiMEditBox* m = Multi(200);
  m->SetLineHeight(20);
  int nMin, nMax;
  SetText(m, u"a\nb\nc\n");
  m->GetScrollRange(&nMin, &nMax);
  EXPECT_EQ(nMax, 3 * 20);  // the empty last line counts
  SetText(m, u"");
  EXPECT_EQ(m->GetLineCount(), 0);
  m->GetScrollRange(&nMin, &nMax);
  EXPECT_EQ(nMax, -20);
  EXPECT_EQ(m->GetThumbSize(), 0);

  // The single-line kind breaks only at line feeds and scrolls until the end of
  // its text is 50 pixels from the left edge.
  CWceUiSEditBox* s = Single(60);
  std::u16string text = u"a long single line of text that overflows";
  SetText(s, text);
  EXPECT_EQ(s->GetLineCount(), 1);
  s->GetScrollRange(&nMin, &nMax);
  EXPECT_EQ(nMax, Extent(text) - 50);
  SetText(s, u"ab");
  s->GetScrollRange(&nMin, &nMax);
  EXPECT_EQ(nMax, 0);
}

TEST_F(EditBoxTest, TapsPutTheCaretOnTheNearestBoundary) {
  CWceUiMEditBox* p = Multi(400, 90);
  p->SetLineHeight(18);
  SetText(p, u"hello\nworld wide\nend");
  const int wH = Extent(u"h"), wHe = Extent(u"he");
  struct {
    int x, y;  // content coordinates
    int line, column;
  } cases[] = {
      {0, 11, 0, 0},                      // 11 + 6 < 18: still line 0
      {0, 12, 1, 0},                      // the lower third counts as the next line
      {1000, 0, 0, 5},                    // past the end: before the line feed
      {wH + (wHe - wH) / 2 - 1, 0, 0, 1},  // nearer the left boundary
      {wH + (wHe - wH) / 2 + 2, 0, 0, 2},  // nearer the right one
      {1, 500, 2, 0},                     // below the text: the last line
      {1, -40, 0, 0},
  };
  for (const auto& c : cases) {
    p->SetCaretFromPoint(c.x, c.y);
    EXPECT_EQ(p->GetCaretLine(), c.line) << c.x << "," << c.y;
    EXPECT_EQ(p->GetCaretColumn(), c.column) << c.x << "," << c.y;
  }

  // A tap on the screen: window coordinates, then the caret's point.
  Tap(100 + Extent(u"wor") - 1, 100 + 18 + 4);
  EXPECT_EQ(p->GetCaretLine(), 1);
  EXPECT_EQ(p->GetCaretColumn(), 3);
  EXPECT_EQ(p->GetCaretPoint().x, 100 + Extent(u"wor"));
  EXPECT_EQ(p->GetCaretPoint().y, 100 + 18);
}

TEST_F(EditBoxTest, ATapOnThePartlyHiddenLastLineScrollsItIntoView) {
  // 50 pixels show two whole lines of 20 and the top of the third.
  CWceUiMEditBox* p = Multi(300, 50);
  p->SetLineHeight(20);
  SetText(p, u"one\ntwo\nthree\nfour");
  Tap(110, 100 + 45);
  EXPECT_EQ(p->GetCaretLine(), 2);
  // The caret line's top lands at bottom - line height.
  EXPECT_EQ(p->GetScrollPos(), 2 * 20 - (50 - 20));
  EXPECT_EQ(p->GetCaretPoint().y, 100 + 50 - 20);
  EXPECT_TRUE(p->IsCaretInView());
  EXPECT_FALSE(p->IsCaretShown());  // no focus: never shown
}

TEST_F(EditBoxTest, TypingAndCaretKeysWithTheFocus) {
  CWceUiMEditBox* p = Multi(400);
  p->SetLineHeight(20);
  SetText(p, u"ab\ncd");
  // Without the focus nothing is typed.
  SendMessageW(m_hWnd, WM_CHAR, u'x', 0);
  EXPECT_EQ(p->m_strText, u"ab\ncd");

  p->SetFocus(TRUE);
  EXPECT_TRUE(p->IsCaretShown());
  p->SetCaretFromPoint(1000, 0);  // end of "ab"
  struct {
    UINT msg;
    WPARAM key;
    std::u16string text;
    int line, column;
  } steps[] = {
      {WM_CHAR, u'x', u"abx\ncd", 0, 3},
      {WM_CHAR, 13, u"abx\n\ncd", 1, 0},  // carriage return: a new line
      {WM_CHAR, 8, u"abx\ncd", 0, 3},     // backspace at column 0: end of the line above
      {WM_KEYDOWN, VK_DOWN, u"abx\ncd", 1, 2},
      {WM_KEYDOWN, VK_HOME, u"abx\ncd", 1, 0},
      {WM_KEYDOWN, VK_LEFT, u"abx\ncd", 0, 3},
      {WM_KEYDOWN, VK_RIGHT, u"abx\ncd", 1, 0},
      {WM_KEYDOWN, VK_DELETE, u"abx\nd", 1, 0},
      {WM_KEYDOWN, VK_END, u"abx\nd", 1, 1},
      {WM_KEYDOWN, VK_RIGHT, u"abx\nd", 1, 1},  // stays at the end of the text
  };
  for (const auto& s : steps) {
    // WM_KEYDOWN reaches the topmost dialog, not the box: the box's own handler is
    // what a host that routes keys to it would call.
    if (s.msg == WM_CHAR)
      SendMessageW(m_hWnd, WM_CHAR, s.key, 0);
    else
      p->OnKeyDown((UINT)s.key, 1, 0);
    EXPECT_EQ(p->m_strText, s.text) << s.key;
    EXPECT_EQ(p->GetCaretLine(), s.line) << s.key;
    EXPECT_EQ(p->GetCaretColumn(), s.column) << s.key;
  }
  POINT pt;
  ASSERT_TRUE(GetCaretPos(&pt));
  EXPECT_EQ(pt.x, 100 + Extent(u"d"));
  EXPECT_EQ(pt.y, 100 + 20);
  p->SetFocus(FALSE);
  EXPECT_FALSE(GetCaretPos(&pt));
}

// A character that makes its word wrap takes the caret to the next line, behind it;
// the single-line box takes no carriage return.
TEST_F(EditBoxTest, TheCaretFollowsAWrappedCharacter) {
  CWceUiMEditBox* p = Multi(Extent(u"abc"));
  SetText(p, u"ab");
  p->SetFocus(TRUE);
  p->SetCaretFromPoint(1000, 0);
  for (WPARAM c : {WPARAM(u'c'), WPARAM(u'd')}) SendMessageW(m_hWnd, WM_CHAR, c, 0);
  EXPECT_EQ(Lines(p), (Texts{u"abc", u"d"}));
  EXPECT_EQ(p->GetCaretLine(), 1);
  EXPECT_EQ(p->GetCaretColumn(), 1);
  p->SetFocus(FALSE);

  CWceUiSEditBox* s = Single(200);
  SetText(s, u"ab");
  s->SetFocus(TRUE);
  for (WPARAM c : {WPARAM(13), WPARAM(u'x')}) SendMessageW(m_hWnd, WM_CHAR, c, 0);
  EXPECT_EQ(s->m_strText, u"xab");
  s->SetFocus(FALSE);
}

// The multi-line box draws its lines shifted by the scroll position and its
// thumb from three pictures, all cut to the style's text rectangle.
TEST_F(EditBoxTest, TextAndThumbStayInsideTheTextRectangle) {
  const std::u16string res = TestDir() + u"\\res\\";
  for (const char16_t* piece : {u"top", u"mid", u"bot"}) {
    std::vector<DWORD> red(5 * 480, 0xFFFF0000);
    CWceUi32Bitmap bmp;
    ASSERT_TRUE(bmp.CreateDIB32(5, 480, red.data(), TRUE));
    WriteUtf16File(res + u"bitmap\\" + piece + u".conf", u"src=" + std::u16string(piece) + u".bmp\npa=true\n");
    ASSERT_TRUE(bmp.SaveFile((res + u"bitmap\\" + piece + u".bmp").c_str()));
  }
  ASSERT_TRUE(QzGetGVar()->GetGlobalData()->SetResDir(res.c_str()));
  // A box of 100 x 60 whose text keeps to its left 80 x 50.
  LoadStyles(u"<m><position rect=\"100 100 100 60\"/><text color=\"0xFFFFFF\"><drawtext rect=\"0 0 80 50\"/></text></m>");
  CWceUiLayer* pLayer = AddXml(
      u"<x><e type=\"CWceUiMEditBox\" name=\"edit\" style=\"m\" top_bmp=\"top.conf\" middle_bmp=\"mid.conf\" "
      u"bottom_bmp=\"bot.conf\"/></x>");
  ASSERT_TRUE(pLayer != nullptr);
  CWceUiMEditBox* p = static_cast<CWceUiMEditBox*>(pLayer);
  p->SetLineHeight(10);
  p->SetExtraScroll(30);
  // Lines that fit the box's 100 pixels but pass the text rectangle's 80.
  std::u16string line;
  while (Extent(line + u"W") < 100) line += u"W";
  ASSERT_GT(Extent(line), 80);
  std::u16string text;
  for (int i = 0; i < 19; ++i) text += line + u"\n";
  SetText(p, text + line);
  ASSERT_EQ(p->GetLineCount(), 20);
  ASSERT_EQ(p->GetThumbSize(), 20);

  auto draw = [&](CWceUi32Bitmap& bmp) {
    ASSERT_TRUE(bmp.CreateDIB(800, 480));
    p->OnDrawText(&bmp, FALSE);
  };
  auto isRed = [](DWORD px) { return (px & 0xFFFFFF) == 0xFF0000; };
  auto lit = [](DWORD px) { return (px & 0xFFFFFF) != 0; };

  CWceUi32Bitmap at0;
  draw(at0);
  // The thumb: 5 pixels wide at the text rectangle's right edge, 20 tall at the top.
  EXPECT_TRUE(isRed(bmptest::Px(at0, 176, 100)));
  EXPECT_TRUE(isRed(bmptest::Px(at0, 179, 119)));
  EXPECT_FALSE(isRed(bmptest::Px(at0, 179, 120)));
  EXPECT_FALSE(isRed(bmptest::Px(at0, 174, 110)));
  // Text inside the rectangle only: nothing right of it, nothing below it.
  int inside = 0;
  for (int y = 100; y < 150; ++y)
    for (int x = 100; x < 170; ++x) inside += lit(bmptest::Px(at0, x, y));
  EXPECT_GT(inside, 100);
  for (int y = 100; y < 160; ++y)
    for (int x = 180; x < 200; ++x) ASSERT_FALSE(lit(bmptest::Px(at0, x, y))) << x << "," << y;
  for (int y = 150; y < 160; ++y)
    for (int x = 100; x < 200; ++x) ASSERT_FALSE(lit(bmptest::Px(at0, x, y))) << x << "," << y;

  // Pulled beyond the end, the thumb passes the rectangle's bottom and is cut there.
  p->ScrollBy(190 + 30, FALSE);
  CWceUi32Bitmap pulled;
  draw(pulled);
  const int T = (60 - 20) * 220 / 190;  // the thumb runs along the whole client height
  EXPECT_EQ(p->GetThumbPos(), T);
  EXPECT_TRUE(isRed(bmptest::Px(pulled, 177, 100 + T)));
  EXPECT_TRUE(isRed(bmptest::Px(pulled, 177, 149)));
  for (int y = 150; y < 100 + T + 20; ++y) EXPECT_FALSE(lit(bmptest::Px(pulled, 177, y))) << y;
}

// The host window keeps its picture while nothing changes: a line height set
// without a redraw spaces the lines at the next paint of the whole window.
TEST_F(EditBoxTest, ALineHeightSetWithoutARedrawShowsAtTheNextWholePaint) {
  LoadStyles(u"<m><position rect=\"100 100 200 90\"/><text color=\"0xFFFFFF\"/></m>");
  CWceUiLayer* pLayer = AddXml(u"<x><e type=\"CWceUiMEditBox\" name=\"edit\" style=\"m\"/></x>");
  ASSERT_TRUE(pLayer != nullptr);
  CWceUiMEditBox* p = static_cast<CWceUiMEditBox*>(pLayer);
  p->OnInitLayer();
  CoverWindow();
  SetText(p, u"one two three four five six seven eight nine ten eleven twelve");
  PaintWhole();
  PaintWhole();  // the picture is kept from here
  ASSERT_TRUE(p->SetLineHeight(30));
  PaintWhole();
  ExpectFreshPicture("a new line height");
}

}  // namespace
