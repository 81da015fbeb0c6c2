// GDI objects: DIB section layouts, selection, deletion, stock objects, handle
// misuse, rectangles and clip regions.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gdi_test_util.h"

namespace {

// One header format with a colour to set and the value expected in memory. The values follow from
// the channel widths: RGB(8, 4, 8) in RGB565 is 1, 1, 1, so 1 << 11 | 1 << 5 | 1 gives 0x0821, and
// it reads back unchanged.
struct LayoutCase {
  int bpp;
  bool topDown;
  bool rgb555;
  COLORREF color;     // set at (1, 0)
  uint32_t raw;       // what lands in memory
  COLORREF readBack;  // what GetPixel gives
};

// The case in test names and failure messages, as its fields.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.bpp << (c.topDown ? " top-down" : " bottom-up") << (c.rgb555 ? " 555" : "");
}

class DibLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(DibLayout, PixelsLandWhereTheHeaderSays) {
  const LayoutCase& c = GetParam();
  // At a width of 5, rows need padding in the 8, 16 and 24-bit formats. At 16 bits the pixels take
  // 10 bytes and the stride is 12, so a wrong stride shows up as a misplaced row.
  TestDib dib(5, 3, c.bpp, c.topDown, c.rgb555);
  ASSERT_NE(dib.bmp, nullptr);
  // SetPixel returns the colour actually stored, which is why it is compared with the read-back
  // value and not with the colour asked for.
  EXPECT_EQ(SetPixel(dib.dc, 1, 0, c.color), c.readBack);
  // Row 0 is the first row in memory when top-down, the last when bottom-up.
  EXPECT_EQ(dib.Raw(1, 0), c.raw);
  EXPECT_EQ(GetPixel(dib.dc, 1, 0), c.readBack);
  // x = 5 is the first column past the right edge, since valid columns are 0 to 4.
  EXPECT_EQ(GetPixel(dib.dc, 5, 0), CLR_INVALID);

  DIBSECTION ds;
  // The size passed selects the answer: a DIBSECTION here, with the header included, and just the
  // BITMAP part below. Both have to give the same pixel pointer.
  ASSERT_EQ(GetObjectW(dib.bmp, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 5);
  EXPECT_EQ(ds.dsBm.bmHeight, 3);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, dib.stride);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
  EXPECT_EQ(ds.dsBm.bmBits, dib.bits);
  // The header keeps the sign that marks the row order, while bmHeight above is 3 for either
  // order.
  EXPECT_EQ(ds.dsBmih.biHeight, c.topDown ? -3 : 3);
  BITMAP bm;
  ASSERT_EQ(GetObjectW(dib.bmp, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmBits, dib.bits);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DibLayout,
    testing::Values(LayoutCase{16, false, false, RGB(255, 0, 255), 0xF81F, RGB(255, 0, 255)},
                    LayoutCase{16, true, false, RGB(8, 4, 8), 0x0821, RGB(8, 4, 8)},
                    LayoutCase{16, false, true, RGB(255, 255, 255), 0x7FFF, RGB(255, 255, 255)},
                    LayoutCase{16, true, true, RGB(0, 255, 0), 0x03E0, RGB(0, 255, 0)},
                    LayoutCase{24, false, false, RGB(1, 2, 3), 0x010203, RGB(1, 2, 3)},
                    LayoutCase{32, true, false, RGB(0x12, 0x34, 0x56), 0x123456, RGB(0x12, 0x34, 0x56)},
                    // 8 bits: the nearest entry of the grey palette.
                    LayoutCase{8, false, false, RGB(100, 102, 98), 100, RGB(100, 100, 100)}),
    [](const testing::TestParamInfo<LayoutCase>& info) {
      // Test names have to be unique and made of letters, digits and underscores, so the name is
      // built from the three fields that tell the cases apart, as in Bpp16Rgb555BottomUp.
      const LayoutCase& c = info.param;
      return "Bpp" + std::to_string(c.bpp) + (c.rgb555 ? "Rgb555" : "") + (c.topDown ? "TopDown" : "BottomUp");
    });

// Each case breaks one rule of an otherwise plausible header: an empty side, two planes, an odd
// depth, masks at 24 bits, masks that are neither 565 nor 555, run-length compression at 16 bits,
// about 40 GB of pixels, and a negative width. Only the height may be negative.
TEST(DibSection, RefusesBadHeaders) {
  struct Case {
    LONG width, height;
    WORD planes, bpp;
    DWORD compression;
    DWORD masks[3];
  } cases[] = {
      {0, 4, 1, 16, BI_RGB, {}},
      {4, 0, 1, 16, BI_RGB, {}},
      {4, 4, 2, 16, BI_RGB, {}},
      {4, 4, 1, 7, BI_RGB, {}},
      {4, 4, 1, 24, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}},
      {4, 4, 1, 16, BI_BITFIELDS, {0xF000, 0x0F00, 0x00F0}},
      {4, 4, 1, 16, BI_RLE8, {}},
      {100000, 100000, 1, 32, BI_RGB, {}},
      {-4, 4, 1, 16, BI_RGB, {}},
  };
  for (const Case& c : cases) {
    // With BI_BITFIELDS the three colour masks are read from directly behind the header, so the
    // two are laid out as one block.
    struct {
      BITMAPINFOHEADER h;
      DWORD masks[3];
    } info = {};
    info.h = {sizeof(BITMAPINFOHEADER), c.width, c.height, c.planes, c.bpp, c.compression, 0, 0, 0, 0, 0};
    memcpy(info.masks, c.masks, sizeof info.masks);
    // Starts as a non-null pointer, so the check for null below proves that the failing call
    // cleared it.
    void* bits = &info;
    // Cleared in every round; otherwise the error of the previous case could satisfy the check.
    SetLastError(0);
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0),
              nullptr)
        << c.width << "x" << c.height << " bpp " << c.bpp;
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  // Neither a header nor a place for the pixel pointer is given; the call has to fail without
  // writing through either.
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

// A new section is all zero, at every size (screen-sized pixels are mapped apart from
// the heap), also where the pixels of a deleted one were.
TEST(DibSection, NewSectionsAreZeroAtEverySize) {
  // The sizes run from 32 bytes up to 1,536,000, with a close pair in between: 255 x 255 takes
  // 260,100 bytes and 256 x 256 takes 262,144.
  const struct {
    LONG width, height;
    WORD bpp;
  } cases[] = {{4, 4, 16}, {255, 255, 32}, {256, 256, 32}, {800, 480, 16}, {800, 480, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " bpp " << c.bpp);
    BITMAPINFOHEADER info = {sizeof(BITMAPINFOHEADER), c.width, c.height, 1, c.bpp, BI_RGB, 0, 0, 0, 0, 0};
    // Rows are rounded up to whole 32-bit words. For 4 pixels of 16 bits that is (64 + 31) / 32 =
    // 2 words, or 8 bytes a row.
    const size_t bytes = size_t(((c.width * c.bpp + 31) / 32) * 4) * size_t(c.height);
    // The second round asks for the same size right after the first one was filled with 0xA5 and
    // deleted, so memory reused without clearing would be noticed.
    for (int round = 0; round < 2; ++round) {
      void* bits = nullptr;
      HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
      ASSERT_NE(bmp, nullptr);
      const uint8_t* p = static_cast<const uint8_t*>(bits);
      EXPECT_EQ(std::count(p, p + bytes, 0), (long)bytes);
      memset(bits, 0xA5, bytes);
      EXPECT_TRUE(DeleteObject(bmp));
    }
  }
}

// Screen-sized sections made and deleted in a random order share the pages they are
// cut from: each new one is all zero, also where deleted ones were, and each keeps its
// own pixels however its neighbours are written, until it is deleted.
TEST(DibSection, ScreenSizedSectionsMadeAndDeletedInAnyOrderKeepApart) {
  struct Live {
    HBITMAP bmp;
    uint8_t* bits;
    size_t bytes;
    // The byte that fills the whole section. It is never 0, so a marked section can't be mistaken
    // for a new one.
    uint8_t mark;
  };
  const struct {
    LONG width, height;
    WORD bpp;
  } sizes[] = {{800, 480, 16}, {800, 480, 32}, {480, 272, 16}, {480, 272, 32}, {256, 256, 32}, {1024, 600, 32}, {3000, 3000, 32}};
  // A fixed seed repeats the same order of sizes and deletions on every run, so a failing step can
  // be reproduced.
  std::mt19937 rng(480);
  std::vector<Live> live;
  uint8_t nextMark = 1;
  for (int step = 0; step < 120; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    // A step either deletes or creates. With eight sections alive it has to delete, which bounds
    // the memory: the largest size alone takes 36,000,000 bytes. Below that, about one step in
    // three deletes.
    if (!live.empty() && (live.size() >= 8 || rng() % 3 == 0)) {
      const size_t i = rng() % live.size();
      const Live gone = live[i];
      // Checked before the deletion, because the pixels may not be read afterwards.
      EXPECT_EQ(std::count(gone.bits, gone.bits + gone.bytes, gone.mark), (long)gone.bytes) << "its pixels were overwritten";
      EXPECT_TRUE(DeleteObject(gone.bmp));
      live.erase(live.begin() + long(i));
      continue;
    }
    const auto& c = sizes[rng() % (sizeof sizes / sizeof sizes[0])];
    BITMAPINFOHEADER info = {sizeof(BITMAPINFOHEADER), c.width, c.height, 1, c.bpp, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    Live l = {bmp, static_cast<uint8_t*>(bits), size_t(((c.width * c.bpp + 31) / 32) * 4) * size_t(c.height), nextMark};
    // Runs from 1 to 250 and then back to 1, skipping 0. At most 120 sections are made, so no two
    // share a mark and a write into a neighbour can't go unseen.
    nextMark = uint8_t(nextMark % 250 + 1);
    EXPECT_EQ(std::count(l.bits, l.bits + l.bytes, 0), (long)l.bytes) << c.width << "x" << c.height << " is not all zero";
    memset(l.bits, l.mark, l.bytes);
    live.push_back(l);
  }
  // The sections still alive after the last step get the same check, and are deleted so that
  // nothing is left for later tests.
  for (const Live& l : live) {
    EXPECT_EQ(std::count(l.bits, l.bits + l.bytes, l.mark), (long)l.bytes);
    EXPECT_TRUE(DeleteObject(l.bmp));
  }
}

TEST(DibSection, PalettisedSourceKeepsItsColourTable) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } info = {};
  // The 2 near the end is biClrUsed: just two palette entries follow the header, not the 256 that
  // 8 bits would otherwise imply.
  info.h = {sizeof(BITMAPINFOHEADER), 8, 2, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
  // An RGBQUAD holds blue, green, red, so this entry is red 0x10, green 0x20, blue 0x30, which the
  // 32-bit copy shows as 0x102030. Entry 0 stays black.
  info.colors[1] = {0x30, 0x20, 0x10, 0};
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  // The height is positive, so the first row in memory is the bottom one, y = 1 in the checks
  // below.
  static_cast<uint8_t*>(bits)[3] = 1;  // bottom row, x = 3
  TestDib dst(8, 2, 32);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, bmp);
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 8, 2, src, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.Raw(3, 1), 0x102030u);
  EXPECT_EQ(dst.Raw(2, 1), 0u);
  // The bitmap has to leave the DC first, since a selected one is not deleted.
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(bmp);
}

TEST(GdiObjects, SelectionReturnsThePreviousObjectAndGuardsDeletion) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP a = CreateBitmap(4, 4, 1, 16, nullptr);
  HBITMAP b = CreateBitmap(4, 4, 1, 16, nullptr);
  // Keeps the DC's own bitmap; selecting it again later is the way to free b for deletion.
  HGDIOBJ initial = SelectObject(dc, a);
  ASSERT_NE(initial, nullptr);
  BITMAP bm;
  ASSERT_EQ(GetObjectW(initial, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);  // a new memory DC holds a 1x1 monochrome bitmap
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // Selecting b also releases a, which is why a can be deleted further down without another step.
  EXPECT_EQ(SelectObject(dc, b), a);

  // A bitmap sits in one DC at a time.
  HDC other = CreateCompatibleDC(nullptr);
  SetLastError(0);
  EXPECT_EQ(SelectObject(other, b), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  // A selected object is not deleted; once deselected it is.
  EXPECT_FALSE(DeleteObject(b));
  EXPECT_EQ(GetObjectType(b), DWORD(OBJ_BITMAP));
  EXPECT_EQ(SelectObject(dc, initial), b);
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_TRUE(DeleteObject(a));

  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  // The return value shows that a new DC starts with the stock white brush.
  EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
  EXPECT_TRUE(DeleteDC(dc));  // deleting the DC lets go of what it held
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteDC(other));
}

TEST(GdiObjects, StockObjects) {
  LOGBRUSH lb;
  ASSERT_EQ(GetObjectW(GetStockObject(BLACK_BRUSH), sizeof lb, &lb), int(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(0, 0, 0));
  ASSERT_EQ(GetObjectW(GetStockObject(WHITE_BRUSH), sizeof lb, &lb), int(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));
  ASSERT_EQ(GetObjectW(GetStockObject(NULL_BRUSH), sizeof lb, &lb), int(sizeof lb));
  EXPECT_EQ(lb.lbStyle, UINT(BS_NULL));
  LOGFONTW lf;
  HGDIOBJ sysFont = GetStockObject(SYSTEM_FONT);
  ASSERT_EQ(GetObjectW(sysFont, sizeof lf, &lf), int(sizeof lf));
  EXPECT_NE(lf.lfHeight, 0);
  // With no buffer the call returns the size needed instead of copying anything.
  EXPECT_EQ(GetObjectW(sysFont, 0, nullptr), int(sizeof lf));
  // Stock objects survive deletion.
  EXPECT_TRUE(DeleteObject(sysFont));
  EXPECT_EQ(GetObjectType(sysFont), DWORD(OBJ_FONT));
  // 99 is not the index of a stock object.
  EXPECT_EQ(GetStockObject(99), nullptr);
}

TEST(GdiObjects, CompatibleBitmapsFollowTheirDc) {
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 10, 5);
  BITMAP bm;
  ASSERT_EQ(GetObjectW(colour, sizeof bm, &bm), int(sizeof bm));
  // Matches the 16-bit depth of the display the DC belongs to.
  EXPECT_EQ(bm.bmBitsPixel, 16);
  EXPECT_EQ(bm.bmBits, nullptr);  // a device bitmap shows no bits
  // A memory DC still holding its 1x1 bitmap makes monochrome bitmaps, as on the device.
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP mono = CreateCompatibleBitmap(mem, 10, 5);
  ASSERT_EQ(GetObjectW(mono, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  DeleteObject(mono);
  DeleteObject(colour);
  DeleteDC(mem);
  // A DC from GetDC is given back with ReleaseDC, unlike the memory DC above, which is deleted.
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

// Stale, made-up and NULL handles fail with ERROR_INVALID_HANDLE and change nothing.
TEST(GdiObjects, HandleMisuseFailsCleanly) {
  HDC deadDc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteDC(deadDc));
  HBRUSH deadBrush = CreateSolidBrush(0);
  ASSERT_TRUE(DeleteObject(deadBrush));
  HDC garbage = reinterpret_cast<HDC>(uintptr_t(0x12345678));
  // Its bitmap and DC are made after the two deletions. If their handle values were handed out
  // again at once, a stale handle would be valid here and the checks would fail.
  TestDib dib(4, 4, 16);
  RECT rc = {0, 0, 2, 2};
  BITMAP bm;
  for (HDC bad : {static_cast<HDC>(nullptr), deadDc, garbage}) {
    // The call under test runs while the arguments are evaluated, so its error is still in place
    // when the body reads it. Resetting it to 0 afterwards makes the next call set its own.
    auto expectInvalid = [](bool failed, const char* what) {
      EXPECT_TRUE(failed) << what;
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << what;
      SetLastError(0);
    };
    SetLastError(0);
    expectInvalid(!BitBlt(bad, 0, 0, 2, 2, dib.dc, 0, 0, SRCCOPY), "BitBlt to");
    // A valid destination doesn't help: a bad source has to be refused as well. The stretching and
    // transparent copies below check the same.
    expectInvalid(!BitBlt(dib.dc, 0, 0, 2, 2, bad, 0, 0, SRCCOPY), "BitBlt from");
    expectInvalid(!StretchBlt(dib.dc, 0, 0, 4, 4, bad, 0, 0, 2, 2, SRCCOPY), "StretchBlt");
    expectInvalid(SelectObject(bad, GetStockObject(BLACK_BRUSH)) == nullptr, "SelectObject");
    expectInvalid(!FillRect(bad, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), "FillRect");
    expectInvalid(DrawTextW(bad, u"x", 1, &rc, 0) == 0, "DrawTextW");
    expectInvalid(!DeleteDC(bad), "DeleteDC");
    expectInvalid(GetDeviceCaps(bad, BITSPIXEL) == 0, "GetDeviceCaps");
    expectInvalid(SetTextColor(bad, 0) == CLR_INVALID, "SetTextColor");
    expectInvalid(GetPixel(bad, 0, 0) == CLR_INVALID, "GetPixel");
    expectInvalid(!TransparentImage(dib.dc, 0, 0, 2, 2, bad, 0, 0, 2, 2, 0), "TransparentImage");
  }
  for (HGDIOBJ bad : {static_cast<HGDIOBJ>(nullptr), static_cast<HGDIOBJ>(deadBrush), static_cast<HGDIOBJ>(garbage)}) {
    SetLastError(0);
    EXPECT_EQ(GetObjectW(bad, sizeof bm, &bm), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(DeleteObject(bad));
    EXPECT_EQ(SelectObject(dib.dc, bad), nullptr);
    EXPECT_EQ(FillRect(dib.dc, &rc, static_cast<HBRUSH>(bad)), 0);
  }
  // A DC is not a GDI object for DeleteObject, and a brush is not a DC.
  EXPECT_FALSE(DeleteObject(dib.dc));
  EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(GetStockObject(BLACK_BRUSH))));
  // The handle is valid, but it came from CreateCompatibleDC.
  EXPECT_EQ(ReleaseDC(nullptr, dib.dc), 0);  // not from GetDC
  EXPECT_EQ(dib.Raw(0, 0), 0u);
}

TEST(Rects, Helpers) {
  RECT a, b, r;
  SetRect(&a, 0, 0, 10, 10);
  SetRect(&b, 5, -5, 20, 5);
  // The intersection takes the larger left and top and the smaller right and bottom: (5, 0, 10,
  // 5). The union takes the opposite: (0, -5, 20, 10).
  RECT inter = {5, 0, 10, 5}, uni = {0, -5, 20, 10};
  EXPECT_TRUE(IntersectRect(&r, &a, &b));
  EXPECT_TRUE(EqualRect(&r, &inter));
  EXPECT_TRUE(UnionRect(&r, &a, &b));
  EXPECT_TRUE(EqualRect(&r, &uni));
  SetRect(&b, 10, 0, 20, 10);  // touching edges do not intersect
  EXPECT_FALSE(IntersectRect(&r, &a, &b));
  EXPECT_TRUE(IsRectEmpty(&r));
  // Has a height but no width, so it counts as empty and adds nothing to the union, although its
  // corner lies inside a.
  RECT empty = {3, 3, 3, 8};
  EXPECT_TRUE(UnionRect(&r, &empty, &a));
  EXPECT_TRUE(EqualRect(&r, &a));
  // Left and top edges belong to the rectangle, right and bottom edges do not.
  EXPECT_TRUE(PtInRect(&a, POINT{0, 9}));
  EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
  EXPECT_FALSE(PtInRect(&a, POINT{5, 10}));
  CopyRect(&r, &a);
  OffsetRect(&r, 3, -2);
  InflateRect(&r, 1, 2);
  // The offset gives (3, -2, 13, 8); growing by 1 sideways and 2 up and down gives (2, -4, 14,
  // 10).
  RECT want = {2, -4, 14, 10};
  EXPECT_TRUE(EqualRect(&r, &want));
  SetRectEmpty(&r);
  EXPECT_TRUE(IsRectEmpty(&r));
  EXPECT_TRUE(IsRectEmpty(nullptr));
  EXPECT_FALSE(IntersectRect(&r, &a, nullptr));
}

TEST(ClipRegions, ClipBoxAndFillFollowTheRegion) {
  TestDib dib(20, 10, 16);
  RECT box;
  // With no region selected, the clip box is the whole bitmap.
  EXPECT_EQ(GetClipBox(dib.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(box.bottom, 10);
  // Reaches past the top and right edges, so the box must be cut to the bitmap: (15, 0, 20, 4).
  RECT rr = {15, -5, 30, 4};
  HRGN rgn = CreateRectRgnIndirect(&rr);
  EXPECT_EQ(SelectClipRgn(dib.dc, rgn), SIMPLEREGION);
  EXPECT_TRUE(DeleteObject(rgn));  // the DC keeps its own copy
  EXPECT_EQ(GetClipBox(dib.dc, &box), SIMPLEREGION);
  RECT want = {15, 0, 20, 4};
  EXPECT_TRUE(EqualRect(&box, &want));
  RECT all = {0, 0, 20, 10};
  ASSERT_TRUE(FillRect(dib.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  // Looks at all 200 pixels; just the 5 x 4 in the corner may be white, though the fill covered
  // everything.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(dib.Raw(x, y), (x >= 15 && y < 4) ? 0xFFFFu : 0u) << x << "," << y;
  HRGN outside = CreateRectRgn(50, 50, 60, 60);
  // The region isn't empty itself, but nothing of it lies on the 20 x 10 bitmap.
  EXPECT_EQ(SelectClipRgn(dib.dc, outside), NULLREGION);
  EXPECT_EQ(GetClipBox(dib.dc, &box), NULLREGION);
  // A null region removes the clipping, so the fills below are not held back by the region outside
  // the bitmap.
  EXPECT_EQ(SelectClipRgn(dib.dc, nullptr), SIMPLEREGION);
  DeleteObject(outside);
  // A NULL brush paints nothing; a missing rectangle is an error.
  EXPECT_EQ(FillRect(dib.dc, &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);
  EXPECT_EQ(FillRect(dib.dc, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  EXPECT_EQ(dib.Raw(0, 0), 0u);
}

}  // namespace
