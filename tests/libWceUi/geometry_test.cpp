// Geometry and value text: rectangle and colour texts, blit rectangles, alignment
// and the eased animation displacement.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "QZGlobal.h"
#include "log_capture.h"

using namespace wceui_test;

namespace {

// The arguments are the four edges in RECT order, not a position and a size. The texts given to
// ConvertRectStrToRect hold a width and a height instead, so the two notations differ in the table
// below.
RECT R(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

// RECT has no comparison operator, so the tests compare these texts. A failed check then prints
// all four edges at once.
std::string S(const RECT& rc) {
  return "(" + std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
         std::to_string(rc.bottom) + ")";
}

}  // namespace

// The text holds left, top, width and height, and the result holds edges: "10 -20 30 40" gives
// right 10 + 30 = 40 and bottom -20 + 40 = 20. A minus sign both separates and negates, so
// "1-2-3-4" reads as 1, -2, -3, -4 and gives right 1 - 3 = -2 and bottom -2 - 4 = -6.
TEST(Geometry, RectangleText) {
  // Put into the output before each call. A refused text must leave it as it was, and no accepted
  // case gives this rectangle.
  const RECT kUnchanged = R(7, 7, 7, 7);
  const struct {
    const char16_t* pText;
    BOOL bOk;
    // Expected edges. The last case adds 2000000000 + 2000000000 = 4000000000, which wraps in a
    // 32-bit LONG to -294967296 and is still accepted.
    RECT rc;
  } cases[] = {
      {u"0,0,800,480", TRUE, R(0, 0, 800, 480)},
      {u"10 -20 30 40", TRUE, R(10, -20, 40, 20)},
      {u"1-2-3-4", TRUE, R(1, -2, -2, -6)},
      {u"1,2,3", FALSE, kUnchanged},
      {u"a1,2,3,4", FALSE, kUnchanged},  // a digit after a letter starts nothing
      {u"1,2,3,4,5", TRUE, R(1, 2, 4, 6)},
      {u"1,+2,3,4", FALSE, kUnchanged},  // nor after a plus sign
      {u"\t1\r\n2 , 3,\t4", TRUE, R(1, 2, 4, 6)},
      {u"12x,5,6,7", TRUE, R(12, 5, 18, 12)},  // digits up to the first non-digit
      {u"", FALSE, kUnchanged},
      {u"2000000000 0 2000000000 10", TRUE, R(2000000000, 0, (LONG)(4000000000LL - 4294967296LL), 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pText, c.pText + std::u16string(c.pText).size()));
    // Set afresh for each case, so a result left by the case before cannot pass for this one.
    RECT rc = kUnchanged;
    EXPECT_EQ(ConvertRectStrToRect(c.pText, &rc), c.bOk);
    EXPECT_EQ(S(rc), S(c.rc));
  }
  LogCapture log;
  RECT rc;
  // Only the return value and the logged line are checked for a null text; rc has no value here
  // and is not read.
  EXPECT_FALSE(ConvertRectStrToRect(NULL, &rc));
  EXPECT_TRUE(log.Contains(u"ConvertRectStrToRect,check(NULL != pRectStr)fail\r\n"));
}

// The digits are read as red, green, blue, while a COLORREF keeps red in its lowest byte, so
// "123456" must become 0x00563412. Of seven digits the last six count. Text without a hex digit
// gives 0, which is also black, so a caller cannot tell the two apart by the result.
TEST(Geometry, ColourText) {
  const struct {
    const char16_t* pText;
    COLORREF color;
  } cases[] = {
      {u"FF0000", RGB(0xFF, 0, 0)},   {u"0x00FF00", RGB(0, 0xFF, 0)}, {u"0000ff", RGB(0, 0, 0xFF)},
      {u"123456", RGB(0x12, 0x34, 0x56)}, {u"xyz", 0},            {u"", 0},
      {u"1FF0000", RGB(0xFF, 0, 0)},  {u"  abcdefZZ", RGB(0xAB, 0xCD, 0xEF)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvertHexStrToColor(c.pText), c.color) << std::string(c.pText, c.pText + std::u16string(c.pText).size());
}

// Both rectangles have the same size, so whatever is cut from one is cut from the other. In the
// third case the source loses 5 at the left and top, which moves the destination's start to 95,45;
// the destination limit then cuts 10 at the right and bottom, leaving 5 by 5 pixels on both sides.
TEST(Geometry, BitBltRects) {
  const RECT kLimit = R(0, 0, 100, 50);
  const struct {
    RECT dstLimit, srcLimit, dst, src;
    BOOL bOk;
    // When nothing is left to copy, both outputs are expected to be zeroed, not left alone as
    // ConvertRectStrToRect does.
    RECT finalDst, finalSrc;
  } cases[] = {
      {kLimit, kLimit, R(-10, 0, 90, 50), R(0, 0, 100, 50), TRUE, R(0, 0, 90, 50), R(10, 0, 100, 50)},
      {kLimit, kLimit, R(10, 5, 30, 25), R(0, 0, 20, 20), TRUE, R(10, 5, 30, 25), R(0, 0, 20, 20)},
      {kLimit, kLimit, R(90, 40, 110, 60), R(-5, -5, 15, 15), TRUE, R(95, 45, 100, 50), R(0, 0, 5, 5)},
      {kLimit, kLimit, R(200, 0, 220, 20), R(0, 0, 20, 20), FALSE, R(0, 0, 0, 0), R(0, 0, 0, 0)},
      {kLimit, kLimit, R(0, 0, 20, 20), R(100, 0, 120, 20), FALSE, R(0, 0, 0, 0), R(0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(S(c.dst) + " <- " + S(c.src));
    // Ones instead of zeros, so that the zero rectangles of the FALSE cases must come from the
    // call.
    RECT d = R(1, 1, 1, 1), s = R(1, 1, 1, 1);
    EXPECT_EQ(CalcBitBltRects(d, s, c.dstLimit, c.srcLimit, c.dst, c.src), c.bOk);
    EXPECT_EQ(S(d), S(c.finalDst));
    EXPECT_EQ(S(s), S(c.finalSrc));
    // Equal sizes: the stretched form gives exactly the same.
    RECT d2, s2;
    // d2 and s2 start without values, so the comparisons also need both outputs written when the
    // call returns FALSE.
    EXPECT_EQ(CalcStretchBltRects(d2, s2, c.dstLimit, c.srcLimit, c.dst, c.src), c.bOk);
    EXPECT_EQ(S(d2), S(d));
    EXPECT_EQ(S(s2), S(s));
  }
  LogCapture log;
  RECT d, s;
  // One pixel of difference is enough for a refusal. The second call has equal widths, so that the
  // height check is the one that fails.
  EXPECT_FALSE(CalcBitBltRects(d, s, kLimit, kLimit, R(0, 0, 10, 10), R(0, 0, 11, 10)));
  EXPECT_TRUE(log.Contains(u"CalcBitBltRects,check(rcDst.Width() == rcSrc.Width())fail\r\n"));
  EXPECT_FALSE(CalcBitBltRects(d, s, kLimit, kLimit, R(0, 0, 10, 10), R(0, 0, 10, 9)));
  EXPECT_TRUE(log.Contains(u"CalcBitBltRects,check(rcDst.Height() == rcSrc.Height())fail\r\n"));
}

// A cut on one side is converted by the ratio of the sizes before it is applied to the other. With
// widths 300 and 100, 10 source pixels become 10 * 3 = 30 at the destination. With 10 and 20, 3
// source pixels become 1.5, and the destination's left edge moves by 1.
TEST(Geometry, StretchBltRects) {
  const struct {
    RECT dstLimit, srcLimit, dst, src;
    BOOL bOk;
    RECT finalDst, finalSrc;
  } cases[] = {
      // Twice the size, nothing cut.
      {R(0, 0, 200, 100), R(0, 0, 100, 50), R(0, 0, 200, 100), R(0, 0, 100, 50), TRUE, R(0, 0, 200, 100),
       R(0, 0, 100, 50)},
      // Twice the size, the left 20 destination pixels cut away: 10 source pixels.
      {R(0, 0, 200, 100), R(0, 0, 100, 50), R(-20, 0, 180, 100), R(0, 0, 100, 50), TRUE, R(0, 0, 180, 100),
       R(10, 0, 100, 50)},
      // Source partly outside its limit.
      {R(0, 0, 200, 100), R(0, 0, 100, 50), R(0, 0, 200, 100), R(-10, 0, 90, 50), TRUE, R(20, 0, 200, 100),
       R(0, 0, 90, 50)},
      // Three times as wide, twice as high, the source partly outside at the left: the
      // cut is scaled by the width's factor.
      {R(0, 0, 300, 100), R(0, 0, 100, 50), R(0, 0, 300, 100), R(-10, 0, 90, 50), TRUE, R(30, 0, 300, 100),
       R(0, 0, 90, 50)},
      // Half the size, truncated scale.
      {R(0, 0, 100, 100), R(0, 0, 30, 30), R(0, 0, 10, 10), R(-3, 0, 17, 20), TRUE, R(1, 0, 9, 10),
       R(0, 0, 15, 20)},
      // Destination entirely outside its limit.
      {R(0, 0, 100, 100), R(0, 0, 100, 100), R(200, 0, 300, 50), R(0, 0, 50, 50), FALSE, R(0, 0, 0, 0),
       R(0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(S(c.dst) + " <- " + S(c.src));
    RECT d = R(1, 1, 1, 1), s = R(1, 1, 1, 1);
    EXPECT_EQ(CalcStretchBltRects(d, s, c.dstLimit, c.srcLimit, c.dst, c.src), c.bOk);
    EXPECT_EQ(S(d), S(c.finalDst));
    EXPECT_EQ(S(s), S(c.finalSrc));
  }
}

// Nothing is scaled: on each axis the smaller extent is used. With 60x60 and 100x40 that is 60x40,
// so centring skips (100 - 60) / 2 = 20 source columns and moves the destination down by (60 - 40)
// / 2 = 10.
TEST(Geometry, AlignBltRects) {
  const struct {
    RECT dst, src;
    // Zero means left and top. Where a centre flag meets DT_RIGHT or DT_BOTTOM on the same axis,
    // the centre flag wins.
    UINT nAlign;
    RECT outDst, outSrc;
  } cases[] = {
      {R(0, 0, 60, 60), R(0, 0, 100, 40), DT_CENTER | DT_VCENTER, R(0, 10, 60, 50), R(20, 0, 80, 40)},
      {R(0, 0, 60, 60), R(0, 0, 100, 40), 0, R(0, 0, 60, 40), R(0, 0, 60, 40)},
      {R(0, 0, 60, 60), R(0, 0, 100, 40), DT_RIGHT | DT_BOTTOM, R(0, 20, 60, 60), R(40, 0, 100, 40)},
      {R(0, 0, 60, 60), R(0, 0, 100, 40), DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM, R(0, 10, 60, 50),
       R(20, 0, 80, 40)},
      // An odd surplus puts the extra pixel at the right and bottom.
      {R(10, 10, 21, 21), R(0, 0, 4, 4), DT_CENTER | DT_VCENTER, R(13, 13, 17, 17), R(0, 0, 4, 4)},
      {R(10, 10, 20, 20), R(5, 5, 10, 10), DT_RIGHT, R(15, 10, 20, 15), R(5, 5, 10, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(S(c.dst) + " <- " + S(c.src) + " align " + std::to_string(c.nAlign));
    RECT d = R(1, 1, 1, 1), s = R(1, 1, 1, 1);
    CalcAlignBltRects(d, s, c.dst, c.src, c.nAlign);
    EXPECT_EQ(S(d), S(c.outDst));
    EXPECT_EQ(S(s), S(c.outSrc));
  }
}

// The size is kept, and an axis without a flag keeps its position, whereas CalcAlignBltRects takes
// zero as left and top. DT_CENTER puts a width of 20 in 100 at (100 - 20) / 2 = 40.
TEST(Geometry, AlignRect) {
  const RECT kContainer = R(0, 0, 100, 50);
  const struct {
    UINT nAlign;
    RECT rc;
  } cases[] = {
      {0, R(5, 5, 25, 15)},
      {DT_CENTER, R(40, 5, 60, 15)},
      {DT_RIGHT, R(80, 5, 100, 15)},
      {DT_VCENTER, R(5, 20, 25, 30)},
      {DT_BOTTOM | DT_RIGHT, R(80, 40, 100, 50)},
  };
  for (const auto& c : cases) {
    // The call reads and changes the same rectangle, so each case needs a new one.
    RECT rc = R(5, 5, 25, 15);
    CalcAlignRect(&rc, &kContainer, c.nAlign);
    EXPECT_EQ(S(rc), S(c.rc)) << c.nAlign;
  }
}

// The values are distances from the start, not steps, and the last frame must reach the total
// exactly. Neighbouring frames may be equal, as the two fives in 5 frames over 10 show.
TEST(Geometry, AnimationDisplacement) {
  const struct {
    int nFrames, nTotal;
    std::vector<int> values;
  } cases[] = {
      {12, 100, {1, 5, 12, 22, 34, 49, 65, 77, 87, 94, 98, 100}},
      {5, 10, {1, 5, 5, 8, 10}},
      {1, 7, {7}},
      {2, 1, {0, 1}},
  };
  for (const auto& c : cases) {
    std::vector<int> got;
    for (int n = 0; n < c.nFrames; ++n) got.push_back(CalcAnidisplacement(n, c.nFrames, c.nTotal));
    EXPECT_EQ(got, c.values) << c.nFrames << " frames over " << c.nTotal;
  }
  LogCapture log;
  // Frames count from zero, so 4 is the last of five. A frame past the end gives 0, not the full
  // distance.
  EXPECT_EQ(CalcAnidisplacement(5, 5, 10), 0);
  EXPECT_EQ(CalcAnidisplacement(-1, 5, 10), 0);
  EXPECT_TRUE(log.Contains(u"CalcAnidisplacement,check(((nCurFrame >= 0) && (nCurFrame < nFrameCount)))fail"));
  EXPECT_EQ(CalcAnidisplacement(0, 5, 0), 0);
  EXPECT_TRUE(log.Contains(u"CalcAnidisplacement,check(nStotal > 0)fail"));
  // Large counts do not overflow: h * h is formed in double precision.
  EXPECT_EQ(CalcAnidisplacement(1000000, 2000000000, 2000000000), 1000);
}

// Two digits make one byte, the first being the high half, in either letter case. The result is
// the number of bytes written, limited by both lengths: 12 digits would make 6 bytes, but room for
// 2 gives 2.
TEST(Geometry, HexToMemory) {
  BYTE mem[4] = {0, 0, 0, 0};
  EXPECT_EQ(QzHexToMemW(u"0aFf7B", 6, mem, 4), 3);
  EXPECT_EQ(mem[0], 0x0A);
  EXPECT_EQ(mem[1], 0xFF);
  EXPECT_EQ(mem[2], 0x7B);
  EXPECT_EQ(QzHexToMemW(u"112233445566", 12, mem, 2), 2);  // at most nMemLen bytes
  EXPECT_EQ(QzHexToMemW(u"abc", 3, mem, 4), 1);            // whole pairs only
  EXPECT_EQ(mem[0], 0xAB);
  LogCapture log;
  EXPECT_EQ(QzHexToMemW(NULL, 2, mem, 4), 0);
  // The text is valid here, so the negative length alone causes the refusal.
  EXPECT_EQ(QzHexToMemW(u"00", -2, mem, 4), 0);
  EXPECT_TRUE(log.Contains(u"QzHexToMemW,check(NULL != pHex)fail"));
  EXPECT_TRUE(log.Contains(u"QzHexToMemW,check(nHexLen >= 0)fail"));
}
