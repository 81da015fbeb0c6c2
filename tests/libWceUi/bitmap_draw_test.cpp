// Drawing into bitmaps: blends clipped against a plain per-pixel reference,
// colour mixing, rotation, hue shift and grey.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "QZBmp32.h"
#include "QZBmp565.h"
#include "QzBmpHSL.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "bitmap_test_util.h"

using bmptest::Px;

namespace {

// Builds the blend description for the AlphaBlend calls below: nFormat AC_SRC_ALPHA selects
// per-pixel alpha, while 0 makes nConst weigh the whole source.
BLENDFUNCTION Blend(BYTE nConst, BYTE nFormat) { return BLENDFUNCTION{AC_SRC_OVER, 0, nConst, nFormat}; }

// Holds random images as plain top-down arrays, row by row, next to source bitmaps made from the
// same values, so a test can compute an expected pixel from the arrays and read the real one with
// Px. The fixed seed repeats the same pixels on every run. Source and destination widths are odd
// and differ, so padded 16-bit rows and mixed-up strides would show. Destinations are not kept
// here; each test builds its own.
class BlendClipping : public ::testing::Test {
 protected:
  static const int DW = 13, DH = 7, SW = 9, SH = 5;
  std::mt19937 rng{777};
  std::vector<WORD> d16, s16;
  std::vector<BYTE> sa;
  std::vector<DWORD> d32, s32;
  CWceUi565Bitmap src16;
  CWceUi32Bitmap src32;

  void SetUp() override {
    d16.resize(DW * DH), s16.resize(SW * SH), sa.resize(SW * SH), d32.resize(DW * DH), s32.resize(SW * SH);
    for (auto& v : d16) v = (WORD)rng();
    for (auto& v : s16) v = (WORD)rng();
    // The separate alpha plane of a 16-bit bitmap has one byte per pixel, kept here to 0..63; a
    // 32-bit pixel carries its alpha in its own top byte instead.
    for (auto& v : sa) v = (BYTE)(rng() % 64);
    for (auto& v : d32) v = rng();
    for (auto& v : s32) v = rng();
    const auto rows = bmptest::Rows565(SW, SH, s16);
    const auto alpha = bmptest::RowsAlpha(SW, SH, sa);
    ASSERT_TRUE(src16.CreateDIB565(SW, SH, rows.data(), alpha.data()));
    const auto rows32 = bmptest::Rows32(SW, SH, s32);
    ASSERT_TRUE(src32.CreateDIB32(SW, SH, rows32.data(), TRUE));
  }
};

// Every pixel whose destination and source both lie inside their bitmaps is
// blended with the reference arithmetic; no other pixel changes.
TEST_F(BlendClipping, MatchesAPlainReference) {
  // The positions and sizes straddle every edge of the 13 x 7 destination and the 9 x 5 source: 12
  // is the last destination column and 14 lies outside, while for the source 8 is the last column
  // and 9 lies outside. Size 0 covers empty rectangles, and 20 is wider than both bitmaps.
  const int kPos[] = {-10, -3, -1, 0, 1, 4, 8, 12, 14};
  const int kSize[] = {0, 1, 3, 9, 13, 20};
  int nCases = 0;
  for (int x : kPos)
    for (int y : {-6, -1, 0, 2, 6, 7})
      for (int xs : {-9, -2, 0, 3, 8, 9})
        for (int ys : {-5, -1, 0, 4})
          for (int cx : kSize)
            for (int cy : {0, 2, 5, 7}) {
              // The full product is 31104 combinations, and this keeps roughly a fifth of them. A
              // negative sum is no problem, since its remainder is still 0 exactly when it is a
              // multiple of 5.
              if ((x * 7 + y * 5 + xs * 3 + ys + cx + cy) % 5 != 0) continue;  // a spread sample
              ++nCases;
              // As 37 and 256 share no factor, the constant steps through all byte values before
              // repeating. The format alternates with it: case 1 uses per-pixel alpha with
              // constant 37, case 2 uses constant alpha 74.
              const BYTE nConst = (BYTE)(nCases * 37 % 256);
              const BYTE nFormat = (BYTE)(nCases % 2);
              // The expectation starts as an untouched destination, so the final comparison also
              // catches writes outside the clipped rectangle.
              std::vector<WORD> want16 = d16;
              std::vector<DWORD> want32 = d32;
              for (int j = 0; j < cy; ++j)
                for (int i = 0; i < cx; ++i) {
                  const int dx = x + i, dy = y + j, sx = xs + i, sy = ys + j;
                  // A step in the destination is the same step in the source, so clipping one side
                  // must move the other. With x = -3 and xs = 0 the first visible pixel is i = 3,
                  // where destination column 0 takes source column 3.
                  if (dx < 0 || dy < 0 || dx >= DW || dy >= DH || sx < 0 || sy < 0 || sx >= SW || sy >= SH) continue;
                  WORD& w = want16[dy * DW + dx];
                  DWORD& dw = want32[dy * DW + dx];
                  if (nFormat == AC_SRC_ALPHA) {
                    // The reference runs on one pixel at a time, so it depends on no row length or
                    // alignment. It is not given nConst here, which means the bitmap must ignore
                    // the constant as well.
                    wceui::ref::QzRow565AlphaBlend(&w, &s16[sy * SW + sx], &sa[sy * SW + sx], 1);
                    wceui::ref::QzRow32AlphaBlend(&dw, &s32[sy * SW + sx], 1);
                  } else {
                    wceui::ref::QzRow565ConstAlphaBlend(&w, &s16[sy * SW + sx], 1, nConst);
                    wceui::ref::QzRow32ConstAlphaBlend(&dw, &s32[sy * SW + sx], 1, nConst);
                  }
                }
              CWceUi565Bitmap dst16;
              const auto rows = bmptest::Rows565(DW, DH, d16);
              ASSERT_TRUE(dst16.CreateDIB565(DW, DH, rows.data(), NULL));
              // Success is expected for every rectangle, including empty ones and those clipped
              // away entirely.
              EXPECT_TRUE(dst16.AlphaBlend(x, y, cx, cy, &src16, xs, ys, Blend(nConst, nFormat)));
              CWceUi32Bitmap dst32;
              const auto rows32 = bmptest::Rows32(DW, DH, d32);
              ASSERT_TRUE(dst32.CreateDIB32(DW, DH, rows32.data(), FALSE));
              EXPECT_TRUE(dst32.AlphaBlend(x, y, cx, cy, &src32, xs, ys, Blend(nConst, nFormat)));
              for (int py = 0; py < DH; ++py)
                for (int px = 0; px < DW; ++px) {
                  // A fatal assertion ends the test at the first wrong pixel, so one clipping
                  // mistake does not print a message for each pixel of thousands of cases.
                  ASSERT_EQ(want16[py * DW + px], Px(dst16, px, py))
                      << "16: " << x << "," << y << " " << cx << "x" << cy << " from " << xs << "," << ys << " at "
                      << px << "," << py;
                  ASSERT_EQ(want32[py * DW + px], Px(dst32, px, py)) << "32 at " << px << "," << py;
                }
            }
  // Guards the sampling above: a changed filter or list that skipped nearly everything would
  // otherwise still pass.
  EXPECT_GT(nCases, 100);
}

// Blending a whole bitmap onto one of the same size takes the whole-memory path.
TEST_F(BlendClipping, WholeBitmapCaseMatchesTheReference) {
  CWceUi565Bitmap dst;
  std::vector<WORD> image(SW * SH, 0x5555);
  const auto rows = bmptest::Rows565(SW, SH, image);
  for (BYTE nFormat : {0, 1}) {
    // The destination is made anew for each format, because the second blend must start from
    // 0x5555 and not from the first one's result.
    ASSERT_TRUE(dst.CreateDIB565(SW, SH, rows.data(), NULL));
    ASSERT_TRUE(dst.AlphaBlend(0, 0, SW, SH, &src16, 0, 0, Blend(100, nFormat)));
    for (int i = 0; i < SW * SH; ++i) {
      WORD want = 0x5555;
      if (nFormat)
        wceui::ref::QzRow565AlphaBlend(&want, &s16[i], &sa[i], 1);
      else
        wceui::ref::QzRow565ConstAlphaBlend(&want, &s16[i], 1, 100);
      ASSERT_EQ(want, Px(dst, i % SW, i / SW));
    }
  }
}

// Rectangles at the ends of the int range (a bad layer position) are clipped
// like any other: the part inside both bitmaps is blended, nothing else, and no
// edge is computed past the range.
TEST_F(BlendClipping, ExtremeRectangles) {
  // In the first case x + cx would pass INT_MAX. In the sixth the right edge is INT_MIN + INT_MAX
  // = -1, just left of the bitmap. In the seventh destination pixel (0, 0) takes source pixel (3,
  // 3). Negative sizes count as empty.
  const struct {
    int x, y, cx, cy, xs, ys;
    bool bTouches;  // pixel (0, 0) of the destination changes
  } cases[] = {
      {INT_MAX - 2, 0, 10, 10, 0, 0, false},       {0, INT_MAX, 5, 5, 0, 0, false},
      {0, 0, INT_MAX, INT_MAX, 0, 0, true},         {0, 0, INT_MAX, INT_MAX, INT_MAX - 1, 0, false},
      {INT_MIN, INT_MIN, -5, -5, 0, 0, false},      {INT_MIN, 0, INT_MAX, 3, 0, 0, false},
      {-3, -3, INT_MAX, INT_MAX, 0, 0, true},       {0, 0, -1, 4, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.cx << "x" << c.cy << " from " << c.xs << ","
                                      << c.ys);
    CWceUi565Bitmap dst16;
    const std::vector<WORD> image(DW * DH, 0x5555);
    const auto rows = bmptest::Rows565(DW, DH, image);
    ASSERT_TRUE(dst16.CreateDIB565(DW, DH, rows.data(), NULL));
    EXPECT_TRUE(dst16.AlphaBlend(c.x, c.y, c.cx, c.cy, &src16, c.xs, c.ys, Blend(255, 0)));
    // This needs the blended source pixel to differ from 0x5555, which the fixed seed keeps from
    // varying between runs.
    EXPECT_EQ(c.bTouches, Px(dst16, 0, 0) != 0x5555);
    // Mixing comes after the pixel check, because black also differs from 0x5555 and would hide a
    // blend that never happened.
    EXPECT_TRUE(dst16.MixColor(c.x, c.y, c.cx, c.cy, RGB(0, 0, 0), 255));
    CWceUi32Bitmap dst32;
    ASSERT_TRUE(dst32.CreateDIB(DW, DH));
    EXPECT_TRUE(dst32.AlphaBlend(c.x, c.y, c.cx, c.cy, &src32, c.xs, c.ys, Blend(128, 0)));
    EXPECT_TRUE(dst32.MixColor(c.x, c.y, c.cx, c.cy, RGB(255, 255, 255), 255));
  }
  // A whole-range rectangle from (0, 0) mixes the whole bitmap.
  CWceUi565Bitmap bmp;
  ASSERT_TRUE(bmp.CreateDIB(3, 3));
  EXPECT_TRUE(bmp.MixColor(0, 0, INT_MAX, INT_MAX, RGB(255, 255, 255), 255));
  EXPECT_EQ(0xFFFF, Px(bmp, 2, 2));
}

TEST_F(BlendClipping, RefusedSources) {
  CWceUi565Bitmap dst, plain;
  ASSERT_TRUE(dst.CreateDIB(4, 4));
  ASSERT_TRUE(plain.CreateDIB(4, 4));
  // Source and destination must have the same depth, and this is checked in both directions. The
  // plain bitmap has the right depth but no alpha plane, so only the per-pixel format is refused
  // for it.
  EXPECT_FALSE(dst.AlphaBlend(0, 0, 4, 4, &src32, 0, 0, Blend(255, 0)));
  EXPECT_FALSE(dst.AlphaBlend(0, 0, 4, 4, NULL, 0, 0, Blend(255, 0)));
  EXPECT_FALSE(dst.AlphaBlend(0, 0, 4, 4, &plain, 0, 0, Blend(255, AC_SRC_ALPHA)));
  CWceUi32Bitmap dst32;
  ASSERT_TRUE(dst32.CreateDIB(4, 4));
  EXPECT_FALSE(dst32.AlphaBlend(0, 0, 4, 4, &src16, 0, 0, Blend(255, 0)));
  // With per-pixel alpha the constant alpha is not used, 0 included.
  CWceUi565Bitmap a, b;
  ASSERT_TRUE(a.CreateDIB(SW, SH));
  ASSERT_TRUE(b.CreateDIB(SW, SH));
  ASSERT_TRUE(a.AlphaBlend(0, 0, SW, SH, &src16, 0, 0, Blend(0, AC_SRC_ALPHA)));
  ASSERT_TRUE(b.AlphaBlend(0, 0, SW, SH, &src16, 0, 0, Blend(200, AC_SRC_ALPHA)));
  for (int i = 0; i < SW * SH; ++i) ASSERT_EQ(Px(a, i % SW, i / SW), Px(b, i % SW, i / SW));
}

TEST(BitmapMix, RectanglesAndSharing) {
  CWceUi565Bitmap bmp;
  const std::vector<WORD> image(5 * 4, 0x1234);
  const auto rows = bmptest::Rows565(5, 4, image);
  ASSERT_TRUE(bmp.CreateDIB565(5, 4, rows.data(), NULL));
  // The copy is taken before any mixing, so both objects share one record and the first write has
  // to separate them.
  CWceUi565Bitmap copy(bmp);
  // Black at 255 clears the part inside the bitmap; the copy keeps its pixels.
  EXPECT_TRUE(bmp.MixColor(-2, 1, 4, 10, RGB(0, 0, 0), 255));
  // Columns -2..1 and rows 1..10 are clipped to columns 0..1 and rows 1..3. The checks take two
  // corners of that area, then the nearest pixel to its right and one above it.
  EXPECT_EQ(0, Px(bmp, 0, 1));
  EXPECT_EQ(0, Px(bmp, 1, 3));
  EXPECT_EQ(0x1234, Px(bmp, 2, 1));
  EXPECT_EQ(0x1234, Px(bmp, 0, 0));
  EXPECT_EQ(0x1234, Px(copy, 0, 1));
  // White at 255 over the whole bitmap; a rectangle wholly outside changes nothing.
  EXPECT_TRUE(bmp.MixColor(0, 0, 5, 4, RGB(255, 255, 255), 255));
  EXPECT_EQ(0xFFFF, Px(bmp, 4, 3));
  EXPECT_TRUE(bmp.MixColor(10, 10, 3, 3, RGB(0, 0, 0), 255));
  EXPECT_EQ(0xFFFF, Px(bmp, 4, 3));
  // 256 is just past the alpha range and is refused, unlike a rectangle that lies outside, which
  // succeeds without changing anything.
  EXPECT_FALSE(bmp.MixColor(0, 0, 1, 1, RGB(0, 0, 0), 256));
  // 32 bits: black at 255 keeps the alpha bytes.
  CWceUi32Bitmap b32;
  const auto rows32 = bmptest::Rows32(2, 2, {0x80FFFFFF, 0x40123456, 0xFF000001, 0x01020304});
  ASSERT_TRUE(b32.CreateDIB32(2, 2, rows32.data(), TRUE));
  EXPECT_TRUE(b32.MixColor(0, 0, 2, 2, 0, 255));
  EXPECT_EQ(0x80000000u, Px(b32, 0, 0));
  EXPECT_EQ(0x01000000u, Px(b32, 1, 1));
}

TEST(BitmapRotate, QuarterTurns) {
  // A 3 x 2 bitmap: 1 2 3 / 4 5 6.
  CWceUi565Bitmap bmp;
  const auto rows = bmptest::Rows565(3, 2, {1, 2, 3, 4, 5, 6});
  const auto alpha = bmptest::RowsAlpha(3, 2, {63, 63, 63, 63, 63, 63});
  ASSERT_TRUE(bmp.CreateDIB565(3, 2, rows.data(), alpha.data()));
  // The source gets both an alpha plane and a transparent colour so that the checks below can show
  // that a rotated bitmap inherits neither.
  ASSERT_TRUE(bmp.SetTransColor(TRUE, RGB(1, 1, 1)));
  // Each image lists the expected result row by row from the top, and eAngle counts clockwise
  // quarter turns. For one turn the left column 1, 4, read from the bottom up, becomes the top row
  // 4, 1.
  const struct {
    int eAngle, w, h;
    std::vector<WORD> image;
  } cases[] = {
      {1, 2, 3, {4, 1, 5, 2, 6, 3}},  // clockwise: top-left goes to the top-right
      {2, 3, 2, {6, 5, 4, 3, 2, 1}},
      {3, 2, 3, {3, 6, 2, 5, 1, 4}},  // anticlockwise: top-left goes to the bottom-left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.eAngle);
    CWceUiGenericBitmap* p = NULL;
    ASSERT_TRUE(bmp.Rotate(c.eAngle, &p));
    CWceUi565Bitmap& r = *static_cast<CWceUi565Bitmap*>(p);
    ASSERT_EQ(c.w, r.GetWidth());
    ASSERT_EQ(c.h, r.GetHeight());
    for (int i = 0; i < c.w * c.h; ++i) EXPECT_EQ(c.image[i], Px(r, i % c.w, i / c.w)) << i;
    EXPECT_FALSE(r.HasPerPixelAlpha());
    EXPECT_EQ(nullptr, r.GetData()->pAlphaBits);
    COLORREF cr;
    EXPECT_FALSE(r.GetTransColor(cr));
    // Rotate hands out a new object that the caller owns, so each result is deleted here.
    delete p;
  }
  CWceUiGenericBitmap* p = NULL;
  EXPECT_FALSE(bmp.Rotate(0, &p));
  EXPECT_FALSE(bmp.Rotate(4, &p));
  // A refused angle leaves the caller's pointer as it was, so NULL here means nothing was handed
  // out.
  EXPECT_EQ(nullptr, p);
  // 32 bits: the alpha bytes turn with the pixels; the flag does not.
  CWceUi32Bitmap b32;
  const auto rows32 = bmptest::Rows32(3, 2, {0x01000001, 0x02000002, 0x03000003, 0x04000004, 0x05000005, 0x06000006});
  ASSERT_TRUE(b32.CreateDIB32(3, 2, rows32.data(), TRUE));
  for (const auto& c : cases) {
    ASSERT_TRUE(b32.Rotate(c.eAngle, &p));
    CWceUi32Bitmap& r = *static_cast<CWceUi32Bitmap*>(p);
    // The factor repeats the pixel number in the top and the lowest byte, so 4 becomes 0x04000004,
    // and an alpha byte that failed to travel with its pixel would show.
    for (int i = 0; i < c.w * c.h; ++i) EXPECT_EQ(c.image[i] * 0x01000001u, Px(r, i % c.w, i / c.w));
    EXPECT_FALSE(r.HasPerPixelAlpha());
    delete p;
    p = NULL;
  }
}

TEST(Bitmap32, PreMultipliedAlpha) {
  CWceUi32Bitmap bmp;
  const auto rows = bmptest::Rows32(2, 1, {0x80FFFFFF, 0xFF000000});
  ASSERT_TRUE(bmp.CreateDIB32(2, 1, rows.data(), FALSE));
  ASSERT_TRUE(bmp.PreMulAlpha());
  // 255 * 128 / 256 is 127.5, cut to 0x7F, while the alpha byte 0x80 itself stays. The bitmap was
  // created without the per-pixel flag, and multiplying sets it.
  EXPECT_EQ(0x807F7F7Fu, Px(bmp, 0, 0));
  EXPECT_EQ(0xFF000000u, Px(bmp, 1, 0));
  EXPECT_TRUE(bmp.HasPerPixelAlpha());
}

TEST(BitmapHue, SixteenBitExamples) {
  // Red turned by 120 gives green 62, not 63, since the 5-bit value 31 is doubled into the 6-bit
  // field: 0x07C0. Turns of 180 and -180 meet at the same cyan. Greys have no hue and must come
  // back bit for bit; 0xFFFF and 0x7BEF have odd green values, which such doubling would lose.
  const struct {
    WORD in;
    int nOffset;
    WORD out;
  } cases[] = {
      {0xF800, 120, 0x07C0},  {0xF800, -120, 0x001F}, {0xF800, 180, 0x07DF}, {0xF800, -180, 0x07DF},
      {0xFFFF, 90, 0xFFFF},   {0x0000, 45, 0x0000},   {0x8410, 60, 0x8410},  {0xC618, -30, 0xC618},
      {0x7BEF, 180, 0x7BEF},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, WceUiSetHSLOffsetHue565(c.in, c.nOffset, NULL, NULL)) << c.in;
  int nOld = -1, nNew = -1;
  EXPECT_EQ(0x07C0, WceUiSetHSLOffsetHue565(0xF800, 120, &nOld, &nNew));
  EXPECT_EQ(0, nOld);
  EXPECT_EQ(120, nNew);
  // Offsets run from -180 to 180. Beyond that the result is 0, the same value as black, so the
  // result alone does not tell a caller of the failure.
  EXPECT_EQ(0, WceUiSetHSLOffsetHue565(0xF800, 181, NULL, NULL));
}

TEST(BitmapHue, ThirtyTwoBitTurnsTheSameWay) {
  // With 8 bits per channel green reaches the full 0xFF, and the alpha byte 0x80 passes through
  // unchanged.
  EXPECT_EQ(0x8000FF00u, WceUiSetHSLOffsetHue32(0x80FF0000, 120, NULL, NULL));
  EXPECT_EQ(0x800000FFu, WceUiSetHSLOffsetHue32(0x80FF0000, -120, NULL, NULL));
  EXPECT_EQ(0x12FFFFFFu, WceUiSetHSLOffsetHue32(0x12FFFFFF, 77, NULL, NULL));
}

TEST(BitmapHue, WholeBitmapsAndGrey) {
  CWceUi565Bitmap bmp;
  // Red, white, light grey, black; the padding pixel of the odd width is walked too.
  const auto rows = bmptest::Rows565(3, 2, {0xF800, 0xFFFF, 0xC618, 0x0000, 0x07E0, 0x001F});
  ASSERT_TRUE(bmp.CreateDIB565(3, 2, rows.data(), NULL));
  CWceUi565Bitmap copy(bmp);
  EXPECT_TRUE(bmp.SetHSLOffsetHue(0));
  EXPECT_EQ(bmp.GetData(), copy.GetData());  // offset 0 leaves the data shared
  EXPECT_FALSE(bmp.SetHSLOffsetHue(181));
  EXPECT_TRUE(bmp.SetHSLOffsetHue(120));
  EXPECT_EQ(0x07C0, Px(bmp, 0, 0));
  EXPECT_EQ(0xFFFF, Px(bmp, 1, 0));
  EXPECT_EQ(0xC618, Px(bmp, 2, 0));
  // The hue shift gave bmp its own pixels, so the copy is still red and can serve as the input of
  // the grey test.
  EXPECT_EQ(0xF800, Px(copy, 0, 0));
  EXPECT_TRUE(copy.SetGray());
  // Pure red turns into the middle between its largest and smallest channel: 31 / 2 = 15 for red
  // and blue, with green 31 in its 6-bit field. Pixels that are already grey keep their value.
  EXPECT_EQ(0x7BEF, Px(copy, 0, 0));
  EXPECT_EQ(0xFFFF, Px(copy, 1, 0));
  EXPECT_EQ(0xC618, Px(copy, 2, 0));
  EXPECT_EQ(0x0000, Px(copy, 0, 1));
  CWceUi32Bitmap b32;
  const auto rows32 = bmptest::Rows32(2, 1, {0x80FF0000, 0x40FFFFFF});
  ASSERT_TRUE(b32.CreateDIB32(2, 1, rows32.data(), TRUE));
  // Taken before the hue shift, so the grey conversion below also starts from red: 255 / 2 gives
  // 0x7F in each channel, and alpha stays 0x80.
  CWceUi32Bitmap g32(b32);
  EXPECT_TRUE(b32.SetHSLOffsetHue(120));
  EXPECT_EQ(0x8000FF00u, Px(b32, 0, 0));
  EXPECT_EQ(0x40FFFFFFu, Px(b32, 1, 0));
  EXPECT_TRUE(g32.SetGray());
  EXPECT_EQ(0x807F7F7Fu, Px(g32, 0, 0));
  EXPECT_EQ(0x40FFFFFFu, Px(g32, 1, 0));
}

TEST(BitmapBlt, CopiesAndStretches) {
  CWceUi565Bitmap src, dst;
  const auto rows = bmptest::Rows565(2, 2, {1, 2, 3, 4});
  ASSERT_TRUE(src.CreateDIB565(2, 2, rows.data(), NULL));
  ASSERT_TRUE(dst.CreateDIB(4, 4));
  // A bitmap sharing the source's data changes only itself.
  CWceUi565Bitmap sharer(src);
  ASSERT_TRUE(sharer.BitBlt(0, 0, 1, 1, &dst, 0, 0, SRCCOPY));
  // The new 4 x 4 bitmap starts out as zeros, so copying one of its pixels clears (0, 0) of the
  // sharer while the source keeps its 1.
  EXPECT_EQ(0, Px(sharer, 0, 0));
  EXPECT_EQ(1, Px(src, 0, 0));
  // Equal sizes: the same as BitBlt.
  ASSERT_TRUE(dst.StretchBlt(1, 1, 2, 2, &src, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(1, Px(dst, 1, 1));
  EXPECT_EQ(4, Px(dst, 2, 2));
  ASSERT_TRUE(dst.FillColor(RGB(255, 255, 255), NULL));
  EXPECT_EQ(0xFFFF, Px(dst, 3, 3));
  RECT rc = {0, 0, 4, 4};
  // The assignment yields rc itself, so its address can be passed on. The sharer now holds 0, 2,
  // 3, 4, and since the destination was just filled with white, reading 0 and 2 proves that the
  // pixels were copied.
  ASSERT_TRUE(QzCopyBmpRect(&dst, &sharer, &(rc = {0, 0, 2, 2})));
  EXPECT_EQ(0, Px(dst, 0, 0));
  EXPECT_EQ(2, Px(dst, 1, 0));
}

}  // namespace
