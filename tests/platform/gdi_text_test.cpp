// Text: fonts from the unit's \Windows folder, DrawTextW layout and drawing in
// both depths, metrics and extents.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <gtest/gtest.h>
#include <wcesim/unit.h>
#include <windows.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gdi/gdi_internal.h"
#include "gdi_test_util.h"
#include "unit_fixture.h"

namespace {

HFONT MakeFont(LONG height, LONG weight = FW_NORMAL, const char16_t* face = u"DejaVu Sans", BYTE italic = 0) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

// A DIB with a font selected, filled with the background colour.
struct TextCanvas {
  TestDib dib;
  HFONT font;
  HGDIOBJ oldFont;
  uint32_t background;
  TextCanvas(int bpp, LONG height = -20, int w = 200, int h = 60, LONG weight = FW_NORMAL)
      : dib(w, h, bpp), font(MakeFont(height, weight)) {
    oldFont = SelectObject(dib.dc, font);
    background = bpp == 16 ? 0xFFFF : 0xFFFFFF;
    dib.Fill(background);
  }
  ~TextCanvas() {
    SelectObject(dib.dc, oldFont);
    DeleteObject(font);
  }
  // The bounding box of pixels that differ from the background.
  RECT Ink() const {
    RECT r = {dib.width, dib.height, 0, 0};
    for (int y = 0; y < dib.height; ++y)
      for (int x = 0; x < dib.width; ++x)
        if (dib.Raw(x, y) != background) {
          r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  bool HasRaw(uint32_t raw) const {
    for (uint32_t p : dib.Pixels())
      if (p == raw) return true;
    return false;
  }
};

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

struct InkCase {
  const char* name;
  int bpp;
  const char16_t* text;
  UINT format;
  uint32_t redRaw;
};

// The case's name in test names and failure messages (not its pointer bytes).
void PrintTo(const InkCase& c, std::ostream* os) { *os << c.name; }

class TextInk : public testing::TestWithParam<InkCase> {};

// Text lands inside its rectangle, in the text colour (full coverage gives the
// exact colour), anti-aliased (some pixels lie between text and background).
TEST_P(TextInk, LandsInsideItsRectangleInTheTextColour) {
  const InkCase& c = GetParam();
  TextCanvas canvas(c.bpp);
  SetBkMode(canvas.dib.dc, TRANSPARENT);
  SetTextColor(canvas.dib.dc, RGB(255, 0, 0));
  RECT rc = {20, 8, 180, 52};
  std::u16string copy = c.text;
  int height = DrawTextW(canvas.dib.dc, c.text, -1, &rc, c.format);
  EXPECT_GT(height, 0);
  EXPECT_EQ(copy, c.text);
  RECT ink = canvas.Ink();
  ASSERT_FALSE(IsRectEmpty(&ink)) << "nothing drawn";
  EXPECT_TRUE(Inside(ink, rc)) << ink.left << "," << ink.top << "," << ink.right << "," << ink.bottom;
  EXPECT_TRUE(canvas.HasRaw(c.redRaw));
  int between = 0;
  for (uint32_t p : canvas.dib.Pixels()) between += p != canvas.background && p != c.redRaw;
  EXPECT_GT(between, 0) << "no anti-aliasing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextInk,
    testing::Values(InkCase{"Latin16", 16, u"Settings", DT_SINGLELINE | DT_CENTER | DT_VCENTER, 0xF800},
                    InkCase{"Latin32", 32, u"Settings", DT_SINGLELINE | DT_CENTER | DT_VCENTER, 0xFF0000},
                    InkCase{"Cyrillic16", 16, u"Настройки", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 0xF800},
                    InkCase{"Cyrillic32", 32, u"Яркость экрана", DT_WORDBREAK, 0xFF0000},
                    InkCase{"LineFeeds32", 32, u"one\ntwo", DT_LEFT, 0xFF0000}),
    [](const testing::TestParamInfo<InkCase>& info) { return std::string(info.param.name); });

TEST(TextLayout, ClipsToTheRectangleUnlessNoClip) {
  for (UINT extra : {0u, UINT(DT_NOCLIP)}) {
    TextCanvas canvas(16, -30);
    SetBkMode(canvas.dib.dc, TRANSPARENT);
    SetTextColor(canvas.dib.dc, RGB(0, 0, 0));
    RECT rc = {10, 10, 60, 25};  // smaller than the text
    DrawTextW(canvas.dib.dc, u"Wide text", -1, &rc, DT_SINGLELINE | extra);
    RECT ink = canvas.Ink();
    ASSERT_FALSE(IsRectEmpty(&ink));
    EXPECT_EQ(Inside(ink, rc), extra == 0);
  }
}

TEST(TextLayout, OpaqueModeFillsTheTextBackground) {
  TextCanvas canvas(32);
  SetBkColor(canvas.dib.dc, RGB(0, 0, 255));
  EXPECT_EQ(GetBkMode(canvas.dib.dc), OPAQUE);
  RECT rc = {0, 0, 200, 60};
  int h = DrawTextW(canvas.dib.dc, u"ab", -1, &rc, 0);
  EXPECT_EQ(canvas.dib.Raw(0, 0), 0x0000FFu);
  EXPECT_EQ(canvas.dib.Raw(0, h - 1), 0x0000FFu);
  EXPECT_EQ(canvas.dib.Raw(0, h), 0xFFFFFFu);
  EXPECT_EQ(canvas.dib.Raw(199, 0), 0xFFFFFFu);
}

TEST(TextLayout, ExtTextOutFillsAndClipsToItsRectangle) {
  TextCanvas canvas(16, -30);
  SetBkColor(canvas.dib.dc, RGB(0, 0, 0));
  SetTextColor(canvas.dib.dc, RGB(0, 255, 0));
  RECT rc = {10, 10, 50, 30};
  ASSERT_TRUE(ExtTextOutW(canvas.dib.dc, 12, 5, ETO_OPAQUE | ETO_CLIPPED, &rc, u"Wide text", 9, nullptr));
  RECT ink = canvas.Ink();
  EXPECT_TRUE(EqualRect(&ink, &rc));
  EXPECT_TRUE(canvas.HasRaw(0x07E0));
  EXPECT_EQ(canvas.dib.Raw(10, 10), 0u);
  EXPECT_FALSE(ExtTextOutW(canvas.dib.dc, 0, 0, 0, nullptr, nullptr, 3, nullptr));
}

TEST(TextLayout, CalcRectMeasuresWithoutDrawing) {
  TextCanvas canvas(16);
  HDC dc = canvas.dib.dc;
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  const int lh = tm.tmHeight;
  SIZE one;
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"one two", 7, &one));
  EXPECT_EQ(one.cy, lh);

  RECT rc = {5, 7, 500, 8};
  EXPECT_EQ(DrawTextW(dc, u"one two", -1, &rc, DT_CALCRECT | DT_SINGLELINE), lh);
  EXPECT_EQ(rc.right, 5 + one.cx);
  EXPECT_EQ(rc.bottom, 7 + lh);

  // Line feeds break lines, except on a single line.
  rc = {0, 0, 500, 0};
  EXPECT_EQ(DrawTextW(dc, u"one\r\ntwo\nthree", -1, &rc, DT_CALCRECT), 3 * lh);
  rc = {0, 0, 500, 0};
  EXPECT_EQ(DrawTextW(dc, u"one\ntwo", -1, &rc, DT_CALCRECT | DT_SINGLELINE), lh);

  // Word breaks: every line fits; a word wider than the rectangle widens it.
  rc = {0, 0, one.cx + 3, 0};
  EXPECT_EQ(DrawTextW(dc, u"one two one two  one", -1, &rc, DT_CALCRECT | DT_WORDBREAK), 3 * lh);
  EXPECT_EQ(rc.right, one.cx);
  rc = {0, 0, 10, 0};
  EXPECT_EQ(DrawTextW(dc, u"extraordinary", -1, &rc, DT_CALCRECT | DT_WORDBREAK), lh);
  EXPECT_GT(rc.right, 10);
  // Words that fill the rectangle's width exactly stay on one line.
  rc = {0, 0, one.cx, 0};
  EXPECT_EQ(DrawTextW(dc, u"one two", -1, &rc, DT_CALCRECT | DT_WORDBREAK), lh);
  EXPECT_EQ(rc.right, one.cx);

  // Nothing was drawn.
  RECT ink = canvas.Ink();
  EXPECT_TRUE(IsRectEmpty(&ink));
}

TEST(TextLayout, EllipsisCutsToTheRectangleAndLeavesTheStringAlone) {
  TextCanvas canvas(16);
  HDC dc = canvas.dib.dc;
  char16_t text[] = u"A rather long line of text for a small box";
  char16_t copy[sizeof text / 2];
  memcpy(copy, text, sizeof text);
  SIZE dots, full;
  GetTextExtentPoint32W(dc, u"...", 3, &dots);
  GetTextExtentPoint32W(dc, text, int(sizeof text / 2 - 1), &full);
  for (UINT flag : {UINT(DT_END_ELLIPSIS), UINT(DT_WORD_ELLIPSIS)}) {
    RECT rc = {0, 0, 100, 0};
    DrawTextW(dc, text, -1, &rc, DT_CALCRECT | DT_SINGLELINE | flag);
    EXPECT_LE(rc.right, 100);
    EXPECT_GE(rc.right, dots.cx);
    rc = {0, 0, 100, 30};
    SetBkMode(dc, TRANSPARENT);
    EXPECT_GT(DrawTextW(dc, text, -1, &rc, DT_SINGLELINE | flag), 0);
    EXPECT_EQ(memcmp(text, copy, sizeof text), 0);
  }
  // Text that fits is not cut.
  RECT rc = {0, 0, full.cx, 0};
  DrawTextW(dc, text, -1, &rc, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(rc.right, full.cx);
  // A start that fills the rectangle exactly with the dots is kept whole.
  SIZE start;
  GetTextExtentPoint32W(dc, u"A rather", 8, &start);
  rc = {0, 0, start.cx + dots.cx, 0};
  DrawTextW(dc, text, -1, &rc, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(rc.right, start.cx + dots.cx);
}

// A line of 100,000 characters (a text of a damaged language file) is cut as one of
// 300 with the same start: the start that fits, then the dots; also with tabs.
TEST(TextLayout, EllipsisOfAVeryLongLineKeepsTheStartThatFits) {
  std::u16string text;
  while (text.size() < 100000) text += u"Brightness\tЯркость ";
  for (UINT tabs : {0u, UINT(DT_EXPANDTABS)}) {
    const UINT format = DT_SINGLELINE | DT_END_ELLIPSIS | tabs;
    TextCanvas whole(16), cut(16);
    RECT rcWhole = {0, 0, 180, 0}, rcCut = rcWhole;
    DrawTextW(whole.dib.dc, text.c_str(), int(text.size()), &rcWhole, DT_CALCRECT | format);
    DrawTextW(cut.dib.dc, text.c_str(), 300, &rcCut, DT_CALCRECT | format);
    EXPECT_EQ(rcWhole.right, rcCut.right) << tabs;
    EXPECT_LE(rcWhole.right, 180) << tabs;
    RECT rc = {0, 0, 180, 40};
    SetBkMode(whole.dib.dc, TRANSPARENT);
    SetBkMode(cut.dib.dc, TRANSPARENT);
    DrawTextW(whole.dib.dc, text.c_str(), int(text.size()), &rc, format);
    DrawTextW(cut.dib.dc, text.c_str(), 300, &rc, format);
    RECT ink = whole.Ink();
    EXPECT_FALSE(IsRectEmpty(&ink)) << tabs;
    for (int y = 0; y < whole.dib.height; ++y)
      ASSERT_EQ(memcmp(whole.dib.Row(y), cut.dib.Row(y), size_t(whole.dib.stride)), 0) << tabs << " row " << y;
  }
}

// A line drawn to the right, centred, in the middle or at the bottom lands where its
// size says: as the same line drawn at the top left of the part of the rectangle
// that its place leaves.
TEST(TextLayout, PlacedLinesLandWhereTheirSizeSays) {
  const char16_t text[] = u"Volume 12";
  TextCanvas probe(16);
  SIZE size;
  GetTextExtentPoint32W(probe.dib.dc, text, 9, &size);
  const RECT rc = {10, 5, 190, 40};
  const LONG middle = 5 + (35 - size.cy) / 2;
  struct Case {
    UINT format;
    RECT plain;  // where the line drawn at the top left looks the same
  } cases[] = {
      {DT_RIGHT, {190 - size.cx, 5, 190, 40}},
      {DT_CENTER, {10 + (180 - size.cx) / 2, 5, 190, 40}},
      {DT_VCENTER, {10, middle, 190, 40}},
      {DT_BOTTOM, {10, 40 - size.cy, 190, 40}},
      {DT_CENTER | DT_VCENTER, {10 + (180 - size.cx) / 2, middle, 190, 40}},
  };
  for (const Case& c : cases) {
    TextCanvas placed(16), plain(16);
    RECT rcPlaced = rc, rcPlain = c.plain;
    SetBkMode(placed.dib.dc, TRANSPARENT);
    SetBkMode(plain.dib.dc, TRANSPARENT);
    DrawTextW(placed.dib.dc, text, -1, &rcPlaced, DT_SINGLELINE | c.format);
    DrawTextW(plain.dib.dc, text, -1, &rcPlain, DT_SINGLELINE);
    RECT ink = plain.Ink();
    ASSERT_FALSE(IsRectEmpty(&ink)) << c.format;
    for (int y = 0; y < placed.dib.height; ++y)
      ASSERT_EQ(memcmp(placed.dib.Row(y), plain.dib.Row(y), size_t(placed.dib.stride)), 0) << c.format << " row " << y;
  }
}

TEST(TextLayout, VerticalPlacementReturnsTheOffsetToTheTextBottom) {
  TextCanvas canvas(16);
  TEXTMETRICW tm;
  GetTextMetricsW(canvas.dib.dc, &tm);
  RECT rc = {0, 0, 200, 60};
  EXPECT_EQ(DrawTextW(canvas.dib.dc, u"x", 1, &rc, DT_SINGLELINE | DT_VCENTER), (60 - tm.tmHeight) / 2 + tm.tmHeight);
  EXPECT_EQ(DrawTextW(canvas.dib.dc, u"x", 1, &rc, DT_SINGLELINE | DT_BOTTOM), 60);
  EXPECT_EQ(DrawTextW(canvas.dib.dc, u"x", 1, &rc, DT_SINGLELINE), tm.tmHeight);
  EXPECT_EQ(DrawTextW(canvas.dib.dc, u"", 0, &rc, DT_SINGLELINE), tm.tmHeight);
  EXPECT_EQ(DrawTextW(canvas.dib.dc, nullptr, 3, &rc, 0), 0);
  EXPECT_EQ(DrawTextW(canvas.dib.dc, u"x", 1, nullptr, 0), 0);
}

TEST(TextLayout, PrefixCharacters) {
  TextCanvas canvas(16);
  RECT a = {0, 0, 500, 0}, b = a, c = a;
  DrawTextW(canvas.dib.dc, u"&File", -1, &a, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(canvas.dib.dc, u"File", -1, &b, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(canvas.dib.dc, u"&File", -1, &c, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(a.right, b.right);
  EXPECT_GT(c.right, b.right);
}

TEST(Fonts, HeightsWeightsAndFallback) {
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRICW tm;
  struct {
    LONG height;
    LONG weight;
    const char16_t* face;
  } cases[] = {{-20, FW_NORMAL, u"DejaVu Sans"}, {20, FW_NORMAL, u"DejaVu Sans"}, {20, FW_BOLD, u"dejavu sans"},
               {-13, FW_NORMAL, u"No Such Face"}, {24, FW_NORMAL, u""}};
  for (const auto& c : cases) {
    HFONT f = MakeFont(c.height, c.weight, c.face);
    HGDIOBJ old = SelectObject(dc, f);
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    // Negative: the character height; positive: the cell height.
    if (c.height < 0)
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height);
    else
      EXPECT_EQ(tm.tmHeight, c.height);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    LOGFONTW lf;
    ASSERT_EQ(GetObjectW(f, sizeof lf, &lf), int(sizeof lf));
    EXPECT_EQ(lf.lfHeight, c.height);
    SelectObject(dc, old);
    DeleteObject(f);
  }
  // Bold is wider; an unknown face measures as the default face.
  auto width = [&](HFONT f) {
    HGDIOBJ old = SelectObject(dc, f);
    SIZE sz;
    GetTextExtentPoint32W(dc, u"Brightness", 10, &sz);
    SelectObject(dc, old);
    DeleteObject(f);
    return sz.cx;
  };
  LONG normal = width(MakeFont(-20));
  EXPECT_GT(width(MakeFont(-20, FW_BOLD)), normal);
  EXPECT_EQ(width(MakeFont(-20, FW_NORMAL, u"Tahoma")), normal);
  EXPECT_GT(width(MakeFont(-40)), normal);
  DeleteDC(dc);
}

TEST(Fonts, ItalicAndBoldDrawInBothDepths) {
  for (int bpp : {16, 32}) {
    TestDib dib(120, 40, bpp);
    HFONT f = MakeFont(-18, FW_BOLD, u"DejaVu Sans", 1);
    HGDIOBJ old = SelectObject(dib.dc, f);
    SetTextColor(dib.dc, RGB(255, 255, 255));
    SetBkMode(dib.dc, TRANSPARENT);
    EXPECT_TRUE(TextOutW(dib.dc, 2, 2, u"Øresund Юг", 10));
    int lit = 0;
    for (uint32_t p : dib.Pixels()) lit += p != 0;
    EXPECT_GT(lit, 50) << bpp;
    SelectObject(dib.dc, old);
    DeleteObject(f);
  }
}

// A random row of n pixels (one more after them, which no blend may touch), coverage in
// runs of none, of full and of partial coverage, and a colour (often black or white).
template <typename Pixel>
struct GlyphRowCase {
  std::vector<Pixel> row;
  std::vector<uint8_t> cov;
  uint32_t argb;
  GlyphRowCase(std::mt19937& rng, int n) : row(size_t(n) + 1), cov(size_t(n) + 1) {
    for (Pixel& p : row) p = Pixel(rng());
    for (int i = 0; i < n;) {
      const int run = 1 + int(rng() % 20), kind = int(rng() % 4);
      for (int k = 0; k < run && i < n; ++k, ++i) cov[size_t(i)] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(rng());
    }
    argb = rng() % 3 == 0 ? (rng() % 2 ? 0xFFFFFF : 0) : uint32_t(rng());
  }
};

}  // namespace

// A glyph's coverage blended into a 16-bit row: the fast path equals the plain one
// on random rows, colours and coverage (runs of none, of full and of partial
// coverage, lengths around the 16-pixel steps).
TEST(GdiTextKernel, GlyphBlend565MatchesThePlainPath) {
  std::mt19937 rng(565);
  for (int round = 0; round < 3000; ++round) {
    const int n = int(rng() % 70);
    GlyphRowCase<uint16_t> c(rng, n);
    const uint32_t argb = c.argb & 0xFFFFFF;
    const uint16_t raw = gdi::To565(argb);
    std::vector<uint16_t> plain = c.row;
    gdi::BlendGlyphRow565(c.row.data(), c.cov.data(), n, argb, raw);
    gdi::BlendGlyphRow565Plain(plain.data(), c.cov.data(), n, argb, raw);
    ASSERT_EQ(c.row, plain) << "round " << round << ", " << n << " pixels, colour " << std::hex << argb;
  }
}

// The channels are blended apart, so every value of each channel under every
// coverage in every text colour covers all cases: 64 pixels a coverage (red and
// blue running through their 32 values twice, green through its 64), all 256
// coverages in one row, the row drawn in the colours of grey (t, t, t) for every t.
TEST(GdiTextKernel, GlyphBlend565MatchesThePlainPathForEveryChannelCoverageAndColour) {
  std::vector<uint16_t> pixels;
  std::vector<uint8_t> cov;
  for (int c = 0; c < 256; ++c) {
    for (int i = 0; i < 64; ++i) {
      pixels.push_back(uint16_t((i % 32) << 11 | i << 5 | (31 - i % 32)));
      cov.push_back(uint8_t(c));
    }
  }
  for (uint32_t t = 0; t < 256; ++t) {
    const uint32_t argb = t * 0x010101u;
    const uint16_t raw = gdi::To565(argb);
    std::vector<uint16_t> fast = pixels, plain = pixels;
    gdi::BlendGlyphRow565(fast.data(), cov.data(), int(cov.size()), argb, raw);
    gdi::BlendGlyphRow565Plain(plain.data(), cov.data(), int(cov.size()), argb, raw);
    ASSERT_EQ(fast, plain) << "colour " << std::hex << argb;
  }
}

// A glyph's block of rows, as text draws it: rows of a surface (pitch up or down,
// wider than the glyph) under coverage rows of a glyph wider than the part drawn,
// each row as the plain path blends it, nothing outside the block touched.
TEST(GdiTextKernel, GlyphBlock565MatchesThePlainPathRowByRow) {
  std::mt19937 rng(5650);
  for (int round = 0; round < 400; ++round) {
    const int n = 1 + int(rng() % 40), rows = 1 + int(rng() % 24), pitchPx = n + int(rng() % 9);
    const size_t covPitch = size_t(n) + rng() % 5;
    const bool bottomUp = rng() % 2 != 0;
    std::vector<uint16_t> fast(size_t(pitchPx) * size_t(rows));
    for (uint16_t& p : fast) p = uint16_t(rng());
    std::vector<uint8_t> cov(covPitch * size_t(rows));
    for (uint8_t& c : cov) {
      const unsigned kind = rng() % 4;
      c = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(rng());
    }
    const uint32_t argb = rng() & 0xFFFFFF;
    const uint16_t raw = gdi::To565(argb);
    std::vector<uint16_t> plain = fast;
    const ptrdiff_t pitch = (bottomUp ? -1 : 1) * ptrdiff_t(pitchPx) * 2;
    uint8_t* first = reinterpret_cast<uint8_t*>(fast.data()) + (bottomUp ? size_t(rows - 1) * size_t(pitchPx) * 2 : 0);
    gdi::BlendGlyph565(first, pitch, cov.data(), covPitch, n, rows, argb, raw);
    for (int y = 0; y < rows; ++y) {
      const int row = bottomUp ? rows - 1 - y : y;
      gdi::BlendGlyphRow565Plain(&plain[size_t(row) * size_t(pitchPx)], &cov[size_t(y) * covPitch], n, argb, raw);
    }
    ASSERT_EQ(fast, plain) << "round " << round << ": " << n << " x " << rows << ", pitch " << pitch;
  }
}

// The same for a 32-bit row: the fast path equals the pixel-by-pixel one through the
// surface's raw pixels (the top byte kept) on random rows, colours and coverage.
TEST(GdiTextKernel, GlyphBlend32MatchesThePlainPath) {
  std::mt19937 rng(32);
  for (int round = 0; round < 3000; ++round) {
    const int n = int(rng() % 70);
    GlyphRowCase<uint32_t> c(rng, n);
    std::vector<uint32_t> plain = c.row;
    gdi::Surface s;
    s.width = n + 1, s.height = 1, s.bpp = 32, s.fmt = gdi::Fmt::Bgrx32;
    s.top = reinterpret_cast<uint8_t*>(plain.data()), s.pitch = ptrdiff_t(plain.size() * 4);
    gdi::BlendGlyphRow32(c.row.data(), c.cov.data(), n, c.argb);
    gdi::BlendGlyphRowPlain(s, 0, 0, c.cov.data(), n, c.argb);
    ASSERT_EQ(c.row, plain) << "round " << round << ", " << n << " pixels, colour " << std::hex << c.argb;
  }
}

// Every size of a font file is drawn from the one face the catalogue opened. Glyphs
// of random characters at random sizes, weights and slants, in a random order (so
// that the face goes from size to size between glyphs), are drawn exactly as a face
// opened for that size alone draws them: each glyph of FreeType's light hinting,
// black on white, at the pen position and baseline the GDI gives.
TEST(Fonts, SizesOfOneFaceDrawAsAFaceOfTheirOwn) {
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  const char16_t pool[] = u"AaBbgjQxyz0123456789&@%?WMil.,;ÄéßñøДжЫяЮΩβλπΣ";
  std::mt19937 rng(2026);
  for (int round = 0; round < 60; ++round) {
    const LONG em = 8 + LONG(rng() % 33);
    const bool bold = rng() % 2 == 0, italic = rng() % 4 == 0;
    const char16_t ch = pool[rng() % (std::size(pool) - 1)];
    SCOPED_TRACE(testing::Message() << "round " << round << ": U+" << std::hex << int(ch) << std::dec << " at " << em
                                    << (bold ? " bold" : "") << (italic ? " italic" : ""));
    const int w = 120, h = 100, penX = 30;
    TestDib dib(w, h, 32);
    dib.Fill(0xFFFFFF);
    HFONT font = MakeFont(-em, bold ? FW_BOLD : FW_NORMAL, u"DejaVu Sans", italic ? 1 : 0);
    HGDIOBJ old = SelectObject(dib.dc, font);
    SetTextColor(dib.dc, RGB(0, 0, 0));
    SetBkMode(dib.dc, TRANSPARENT);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(dib.dc, &tm));
    ASSERT_TRUE(ExtTextOutW(dib.dc, penX, 0, 0, nullptr, &ch, 1, nullptr));
    SelectObject(dib.dc, old);
    DeleteObject(font);

    // The same glyph from a face of its own, as the coverage blended over white.
    const std::string path = wcesim::UnitRoot() + (bold ? "/Windows/DejaVuSans-Bold.ttf" : "/Windows/DejaVuSans.ttf");
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
    ASSERT_EQ(FT_Set_Char_Size(face, 0, em * 64, 72, 72), 0);
    ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT), 0);
    if (italic) FT_GlyphSlot_Oblique(face->glyph);
    ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
    std::vector<uint32_t> expected(size_t(w) * size_t(h), 0xFFFFFF);
    const FT_Bitmap& b = face->glyph->bitmap;
    for (int y = 0; y < int(b.rows); ++y)
      for (int x = 0; x < int(b.width); ++x) {
        const int px = penX + face->glyph->bitmap_left + x, py = tm.tmAscent - face->glyph->bitmap_top + y;
        const uint32_t c = b.buffer[y * b.pitch + x];
        if (c == 0 || px < 0 || py < 0 || px >= w || py >= h) continue;
        const uint32_t v = (255 * (255 - c) + 127) / 255;
        expected[size_t(py) * size_t(w) + size_t(px)] = (v << 16) | (v << 8) | v;
      }
    FT_Done_Face(face);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(dib.Raw(x, y) & 0xFFFFFF, expected[size_t(y) * size_t(w) + size_t(x)]) << "at " << x << "," << y;
  }
  FT_Done_FreeType(lib);
}

namespace {

class FontFiles : public ForkedUnitTest {};

// A font file written over while a program draws text (a copy of another font put
// in its place, shorter than it) changes nothing of the program's text: sizes and
// glyphs drawn for the first time afterwards are those of the font as the program
// found it, as in a run that never saw the change (a face read from the file as it
// is now would take the new bytes, or fault on those cut off).
TEST_F(FontFiles, AFontFileWrittenOverWhileAProgramDrawsChangesNoneOfItsText) {
  MakeUnit("");
  const std::string regular = m_unit + "/Windows/DejaVuSans.ttf", bold = m_unit + "/Windows/DejaVuSans-Bold.ttf";
  if (!InRunAnew()) {
    std::filesystem::create_directories(m_unit + "/Windows");
    std::filesystem::copy_file(HostTestUnit() + "/Windows/DejaVuSans.ttf", regular);
    std::filesystem::copy_file(HostTestUnit() + "/Windows/DejaVuSans-Bold.ttf", bold);
  }
  // Draws a text at a size of its own into a 32-bit picture kept in the unit as NAME,
  // after a first text that opens the fonts and, with overwrite, the regular font's
  // file written over in place with the bold one's bytes.
  auto draw = [&](const char* name, bool overwrite) {
    Enter();
    TextCanvas first(32);
    if (!ExtTextOutW(first.dib.dc, 0, 0, 0, nullptr, u"Ag", 2, nullptr)) return false;
    if (overwrite) {
      const std::string other = ReadHostFile(bold);
      std::ofstream(regular, std::ios::binary | std::ios::trunc) << other;
    }
    TextCanvas later(32, -37, 400, 60);
    const char16_t text[] = u"Wxyz {Quick} 7\u00e9\u0416\u03a9";
    if (!ExtTextOutW(later.dib.dc, 2, 2, 0, nullptr, text, UINT(std::size(text) - 1), nullptr)) return false;
    std::string pixels;
    for (uint32_t p : later.dib.Pixels()) pixels.append(reinterpret_cast<const char*>(&p), sizeof p);
    WriteHostFile(m_unit + "/" + name, pixels);
    const RECT ink = later.Ink();
    return ink.right > ink.left;
  };
  EXPECT_EXIT(exit(draw("fresh.raw", false) ? 0 : 1), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(exit(draw("overwritten.raw", true) ? 0 : 1), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(ReadHostFile(m_unit + "/fresh.raw") == ReadHostFile(m_unit + "/overwritten.raw"));
}

}  // namespace
