// Blits: copies between depths, raster operations, clipping against a naive
// reference, stretching, colour keys and alpha blending.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "gdi/gdi_internal.h"
#include "gdi_test_util.h"

namespace {

struct ClipCase {
  const char* name;
  int x, y, cx, cy, xSrc, ySrc;
  RECT clip;  // empty: no clip region
};

// The case's name in test names and failure messages (not its pointer bytes).
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class BitBltClipping : public testing::TestWithParam<ClipCase> {};

// Every destination pixel against a plain reading of the rules: inside the
// destination rectangle, the surface and the clip, with its source pixel inside the
// source, it takes the source pixel; otherwise it keeps its value.
TEST_P(BitBltClipping, MatchesNaiveReference) {
  const ClipCase& c = GetParam();
  for (bool sameSurface : {false, true}) {
    TestDib src(23, 17, 16);
    TestDib dst(31, 19, 16, true);
    src.Noise(7);
    dst.Noise(99);
    TestDib& from = sameSurface ? dst : src;
    std::vector<uint32_t> before = dst.Pixels(), source = from.Pixels();
    bool clipped = !IsRectEmpty(&c.clip);
    if (clipped) {
      HRGN rgn = CreateRectRgnIndirect(&c.clip);
      SelectClipRgn(dst.dc, rgn);
      DeleteObject(rgn);
    }
    ASSERT_TRUE(BitBlt(dst.dc, c.x, c.y, c.cx, c.cy, from.dc, c.xSrc, c.ySrc, SRCCOPY));
    for (int y = 0; y < dst.height; ++y) {
      for (int x = 0; x < dst.width; ++x) {
        int sx = x - c.x + c.xSrc, sy = y - c.y + c.ySrc;
        bool inDst = x >= c.x && x < c.x + c.cx && y >= c.y && y < c.y + c.cy;
        bool inClip = !clipped || (x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom);
        bool inSrc = sx >= 0 && sx < from.width && sy >= 0 && sy < from.height;
        uint32_t want = inDst && inClip && inSrc ? source[size_t(sy * from.width + sx)] : before[size_t(y * dst.width + x)];
        ASSERT_EQ(dst.Raw(x, y), want) << "at " << x << "," << y << (sameSurface ? " (same surface)" : "");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitBltClipping,
    testing::Values(ClipCase{"Inside", 3, 2, 10, 8, 4, 5, {}}, ClipCase{"NegativeDestination", -5, -3, 20, 12, 0, 0, {}},
                    ClipCase{"NegativeSource", 2, 2, 20, 12, -6, -4, {}},
                    ClipCase{"PastBothEdges", 20, 10, 30, 30, 10, 8, {}},
                    ClipCase{"ClipRegion", 0, 0, 31, 19, 0, 0, {5, 4, 12, 9}},
                    ClipCase{"ClipRegionOutsideSurface", -2, -2, 40, 40, 0, 0, {25, -10, 60, 6}},
                    ClipCase{"OverlapDown", 2, 3, 20, 12, 0, 0, {}}, ClipCase{"OverlapUp", 0, 0, 20, 12, 3, 2, {}},
                    ClipCase{"NothingVisible", 40, 0, 5, 5, 0, 0, {}}, ClipCase{"ZeroSize", 1, 1, 0, 5, 0, 0, {}}),
    [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

struct DepthCase {
  const char* name;
  int srcBpp;
  bool src555;
  uint32_t srcRaw;
  int dstBpp;
  DWORD rop;
  uint32_t dstRaw;
};

// The case's name in test names and failure messages (not its pointer bytes).
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class BitBltDepths : public testing::TestWithParam<DepthCase> {};

TEST_P(BitBltDepths, ConvertsPixels) {
  const DepthCase& c = GetParam();
  TestDib src(3, 2, c.srcBpp, false, c.src555);
  TestDib dst(3, 2, c.dstBpp);
  src.Fill(c.srcRaw);
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 3, 2, src.dc, 0, 0, c.rop));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.Raw(x, y), c.dstRaw) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitBltDepths,
    testing::Values(
        // 16 -> 32 repeats the high bits of each channel, so white stays white.
        DepthCase{"Rgb565To32White", 16, false, 0xFFFF, 32, SRCCOPY, 0xFFFFFF},
        DepthCase{"Rgb565To32", 16, false, 0x0841, 32, SRCCOPY, 0x080808},
        DepthCase{"Rgb555To32", 16, true, 0x7C1F, 32, SRCCOPY, 0xFF00FF},
        DepthCase{"Rgb555To565", 16, true, 0x03E0, 16, SRCCOPY, 0x07E0},
        DepthCase{"ThirtyTwoTo565", 32, false, 0x00123456, 16, SRCCOPY, 0x11AA},
        DepthCase{"ThirtyTwoKeepsAlpha", 32, false, 0x80123456, 32, SRCCOPY, 0x80123456},
        DepthCase{"TwentyFourTo565", 24, false, 0xFFFFFF, 16, SRCCOPY, 0xFFFF},
        DepthCase{"GreyPaletteTo32", 8, false, 0x7F, 32, SRCCOPY, 0x7F7F7F},
        DepthCase{"NotSrcCopy565", 16, false, 0x1234, 16, NOTSRCCOPY, 0xEDCB},
        DepthCase{"NotSrcCopyAcrossDepths", 32, false, 0x00FF0000, 16, NOTSRCCOPY, 0x07FF},
        DepthCase{"Blackness", 16, false, 0x1234, 16, BLACKNESS, 0x0000},
        DepthCase{"Whiteness32", 16, false, 0x1234, 32, WHITENESS, 0xFFFFFF}),
    [](const testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

// An 8-bit picture of random indices and a random palette copied into 16- and
// 32-bit pictures, at offsets: each pixel is its palette colour in the destination's
// format (565 from the colour's high bits; 32 bits with a zero alpha byte).
TEST(BitBltPalette, EightBitSourceTakesEachIndexsColour) {
  uint32_t seed = 2026;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info = {};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = 53;
  info.h.biHeight = 21;
  info.h.biPlanes = 1;
  info.h.biBitCount = 8;
  info.h.biCompression = BI_RGB;
  uint32_t palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i] = next() & 0xFFFFFF;
    info.colors[i] = RGBQUAD{BYTE(palette[i]), BYTE(palette[i] >> 8), BYTE(palette[i] >> 16), 0};
  }
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  const int stride = (53 + 3) & ~3;
  for (int i = 0; i < stride * 21; ++i) static_cast<uint8_t*>(bits)[i] = uint8_t(next());
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, bmp);
  for (int depth : {16, 32}) {
    TestDib dst(60, 30, depth);
    dst.Fill(0x5A5A);
    ASSERT_TRUE(BitBlt(dst.dc, 4, 3, 45, 17, src, 7, 2, SRCCOPY));
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 60; ++x) {
        const bool inside = x >= 4 && x < 49 && y >= 3 && y < 20;
        // Row y - 3 + 2 of the source from the top; the DIB is bottom-up.
        const uint8_t index = inside ? static_cast<uint8_t*>(bits)[(21 - 1 - (y - 1)) * stride + (x + 3)] : 0;
        const uint32_t colour = palette[index];
        const uint32_t expected = !inside ? 0x5A5A : depth == 16 ? gdi::To565(colour) : colour;
        ASSERT_EQ(dst.Raw(x, y), expected) << depth << " bits at " << x << "," << y;
      }
  }
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(bmp);
}

TEST(BitBltRops, DestinationOperationsCombineBits) {
  TestDib src(1, 1, 16), dst(1, 1, 16);
  src.SetRaw(0, 0, 0xF0F0);
  struct {
    DWORD rop;
    uint32_t want;
  } cases[] = {{SRCAND, 0xF0F0 & 0x3C3C}, {SRCPAINT, 0xF0F0 | 0x3C3C}, {SRCINVERT, 0xF0F0 ^ 0x3C3C},
               {DSTINVERT, 0xFFFF & ~0x3C3Cu}, {SRCERASE, 0xF0F0 & ~0x3C3Cu}};
  for (const auto& c : cases) {
    dst.SetRaw(0, 0, 0x3C3C);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop));
    EXPECT_EQ(dst.Raw(0, 0), c.want) << std::hex << c.rop;
  }
}

// ---------------------------------------------------------------------------

TEST(StretchBltTest, NearestNeighbourScalesAndMirrors) {
  TestDib src(4, 3, 16), dst(8, 6, 16);
  src.Noise(3);
  SetStretchBltMode(dst.dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 8, 6, src.dc, 0, 0, 4, 3, SRCCOPY));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.Raw(x, y), src.Raw(x / 2, y / 2)) << x << "," << y;
  // A negative destination width mirrors; (7, -8) covers columns 7 down to 0.
  ASSERT_TRUE(StretchBlt(dst.dc, 7, 0, -8, 6, src.dc, 0, 0, 4, 3, SRCCOPY));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.Raw(7 - x, y), src.Raw(x / 2, y / 2)) << x << "," << y;
  // Halving keeps one pixel of each pair, converted to the destination's depth.
  TestDib small(2, 1, 32);
  ASSERT_TRUE(StretchBlt(small.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
  for (int x = 0; x < 2; ++x) {
    COLORREF got = GetPixel(small.dc, x, 0);
    EXPECT_TRUE(got == GetPixel(src.dc, 2 * x, 0) || got == GetPixel(src.dc, 2 * x + 1, 0)) << x;
  }
}

TEST(StretchBltTest, ClipsToRegionSurfaceAndSource) {
  TestDib src(4, 4, 16), dst(10, 10, 16);
  src.Noise(5);
  dst.Fill(0x1111);
  HRGN rgn = CreateRectRgn(0, 0, 10, 5);
  SelectClipRgn(dst.dc, rgn);
  DeleteObject(rgn);
  // Destination starts off the surface; the source rectangle runs past the source.
  ASSERT_TRUE(StretchBlt(dst.dc, -2, 0, 12, 12, src.dc, 0, 0, 6, 6, SRCCOPY));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      int sx = (x + 2) / 2, sy = y / 2;
      bool shown = y < 5 && sx < 4 && sy < 4;
      ASSERT_EQ(dst.Raw(x, y), shown ? src.Raw(sx, sy) : 0x1111u) << x << "," << y;
    }
  }
}

TEST(StretchBltTest, EqualSizesCopyLikeBitBltAndKeepTheMode) {
  TestDib src(5, 5, 32), a(5, 5, 16), b(5, 5, 16);
  src.Noise(11);
  EXPECT_EQ(SetStretchBltMode(a.dc, HALFTONE), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(a.dc, 1, 1, 3, 3, src.dc, 0, 1, 3, 3, SRCCOPY));
  ASSERT_TRUE(BitBlt(b.dc, 1, 1, 3, 3, src.dc, 0, 1, SRCCOPY));
  EXPECT_EQ(a.Pixels(), b.Pixels());
  EXPECT_EQ(GetStretchBltMode(a.dc), HALFTONE);
  EXPECT_EQ(SetStretchBltMode(a.dc, 77), 0);
}

// ---------------------------------------------------------------------------

TEST(TransparentImageTest, KeyIsComparedInTheSourceFormat) {
  TestDib src(4, 1, 16), dst(4, 1, 16);
  src.SetRaw(0, 0, 0xF81F);  // the key in RGB565
  src.SetRaw(1, 0, 0xF81E);  // one step off the key
  src.SetRaw(2, 0, 0x0000);
  src.SetRaw(3, 0, 0xF81F);
  dst.Fill(0x5555);
  // RGB(250, 2, 252) is not magenta, but it is in RGB565.
  ASSERT_TRUE(TransparentImage(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 4, 1, RGB(250, 2, 252)));
  EXPECT_EQ(dst.Raw(0, 0), 0x5555u);
  EXPECT_EQ(dst.Raw(1, 0), 0xF81Eu);
  EXPECT_EQ(dst.Raw(2, 0), 0x0000u);
  EXPECT_EQ(dst.Raw(3, 0), 0x5555u);
}

TEST(TransparentImageTest, BitmapSourceStretchedAndAlphaByteIgnored) {
  TestDib src(2, 1, 32), dst(4, 2, 32);
  src.SetRaw(0, 0, 0xFF00FF00);  // green with an alpha byte: still the key
  src.SetRaw(1, 0, 0x00123456);
  dst.Fill(0x00ABCDEF);
  HGDIOBJ old = SelectObject(src.dc, GetStockObject(BLACK_BRUSH));  // keep src.bmp in its DC
  (void)old;
  ASSERT_TRUE(TransparentImage(dst.dc, 0, 0, 4, 2, src.bmp, 0, 0, 2, 1, RGB(0, 255, 0)));
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(dst.Raw(0, y), 0x00ABCDEFu);
    EXPECT_EQ(dst.Raw(1, y), 0x00ABCDEFu);
    EXPECT_EQ(dst.Raw(2, y), 0x00123456u);
    EXPECT_EQ(dst.Raw(3, y), 0x00123456u);
  }
}

// ---------------------------------------------------------------------------

struct BlendCase {
  const char* name;
  int dstBpp;
  uint32_t dstRaw;
  int srcBpp;
  uint32_t srcRaw;
  BYTE constAlpha;
  BYTE format;
  uint32_t want;
};

// The case's name in test names and failure messages (not its pointer bytes).
void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }

class AlphaBlendTest : public testing::TestWithParam<BlendCase> {};

TEST_P(AlphaBlendTest, BlendsAsDocumented) {
  const BlendCase& c = GetParam();
  TestDib src(2, 2, c.srcBpp), dst(3, 3, c.dstBpp);
  src.Fill(c.srcRaw);
  dst.Fill(c.dstRaw);
  BLENDFUNCTION bf = {AC_SRC_OVER, 0, c.constAlpha, c.format};
  ASSERT_TRUE(AlphaBlend(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, 2, 2, bf));
  EXPECT_EQ(dst.Raw(1, 1), c.want);
  EXPECT_EQ(dst.Raw(2, 2), c.want);
  EXPECT_EQ(dst.Raw(0, 0), c.dstRaw);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlphaBlendTest,
    testing::Values(
        // Premultiplied half-transparent red over white: 128 + 127, 0 + 127, 0 + 127;
        // a 32-bit destination's alpha becomes 128 + 0.
        BlendCase{"PerPixelOver565", 16, 0xFFFF, 32, 0x80800000, 255, AC_SRC_ALPHA, 0xFBEF},
        BlendCase{"PerPixelOver32", 32, 0x00FFFFFF, 32, 0x80800000, 255, AC_SRC_ALPHA, 0x80FF7F7F},
        BlendCase{"PerPixelTransparentKeeps", 16, 0x1234, 32, 0x00000000, 255, AC_SRC_ALPHA, 0x1234},
        BlendCase{"PerPixelOpaqueReplaces", 16, 0x1234, 32, 0xFF00FF00, 255, AC_SRC_ALPHA, 0x07E0},
        // Constant alpha scales a per-pixel source: a = 255 * 128 / 255, colour 255 * 128 / 255.
        BlendCase{"PerPixelWithConstant", 32, 0x00000000, 32, 0xFF0000FF, 128, AC_SRC_ALPHA, 0x80000080},
        BlendCase{"ConstantHalf565", 16, 0x0000, 16, 0xF800, 128, 0, 0x8000},
        BlendCase{"ConstantZeroKeeps", 16, 0x1234, 16, 0xFFFF, 0, 0, 0x1234},
        BlendCase{"ConstantFullReplaces", 32, 0x00000000, 16, 0x001F, 255, 0, 0xFF0000FF},
        // A 16-bit source has no alpha of its own: AC_SRC_ALPHA falls back to the constant.
        BlendCase{"SixteenBitSourceUsesConstant", 16, 0x0000, 16, 0xF800, 128, AC_SRC_ALPHA, 0x8000}),
    [](const testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

// Every pixel of a noisy premultiplied source over a noisy destination against the
// formula c = s + d * (255 - a) / 255 (rounded), on 8-bit channels. The rows end one
// pixel short of the destination's (39 pixels: 7 past the last group of 8 or 16), and
// the pixel after them keeps its value.
TEST(AlphaBlendFormula, PremultipliedNoiseMatchesReference) {
  for (int bpp : {16, 32}) {
    const int w = 39;
    TestDib src(w, 5, 32), dst(w + 1, 5, bpp);
    src.Noise(17);
    dst.Noise(23);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t p = src.Raw(x, y), a = (x * 7 + y * 50) % 256;
        if (x % 5 == 2) a = 0;
        if (x % 5 == 3) a = 255;
        uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
        src.SetRaw(x, y, (a << 24) | (r << 16) | (g << 8) | b);
      }
    std::vector<uint32_t> before = dst.Pixels();
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, w, 5, src.dc, 0, 0, w, 5, bf));
    for (int y = 0; y < 5; ++y) {
      ASSERT_EQ(dst.Raw(w, y), before[size_t(y * (w + 1) + w)]) << bpp << " bpp: the pixel after row " << y;
      for (int x = 0; x < w; ++x) {
        uint32_t s = src.Raw(x, y), d = before[size_t(y * (w + 1) + x)], a = s >> 24;
        uint32_t dc[3];
        if (bpp == 16) {
          uint32_t r5 = d >> 11, g6 = (d >> 5) & 63, b5 = d & 31;
          dc[0] = (r5 << 3) | (r5 >> 2), dc[1] = (g6 << 2) | (g6 >> 4), dc[2] = (b5 << 3) | (b5 >> 2);
        } else {
          dc[0] = (d >> 16) & 0xFF, dc[1] = (d >> 8) & 0xFF, dc[2] = d & 0xFF;
        }
        uint32_t c[3];
        for (int i = 0; i < 3; ++i) {
          uint32_t sc = (s >> (16 - 8 * i)) & 0xFF;
          c[i] = std::min<uint32_t>(255, sc + uint32_t((dc[i] * (255 - a) * 2 + 255) / 510));
        }
        uint32_t want = bpp == 16 ? ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3)
                                  : (std::min<uint32_t>(255, a + ((d >> 24) * (255 - a) * 2 + 255) / 510) << 24) |
                                        (c[0] << 16) | (c[1] << 8) | c[2];
        ASSERT_EQ(dst.Raw(x, y), want) << bpp << " bpp at " << x << "," << y << " alpha " << a;
      }
    }
  }
}

TEST(AlphaBlendErrors, SourceOutsideItsBitmapFails) {
  TestDib src(4, 4, 32), dst(4, 4, 16);
  BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  SetLastError(0);
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 4, 4, src.dc, 1, 0, 4, 4, bf));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, -4, 4, src.dc, 0, 0, 4, 4, bf));
  // Stretching is allowed, and the destination is clipped.
  src.Fill(0xFF0000FF);
  EXPECT_TRUE(AlphaBlend(dst.dc, -2, 2, 8, 8, src.dc, 0, 0, 2, 2, bf));
  EXPECT_EQ(dst.Raw(0, 2), 0x001Fu);
  EXPECT_EQ(dst.Raw(3, 3), 0x001Fu);
  EXPECT_EQ(dst.Raw(0, 1), 0u);
}

}  // namespace
