// The screen: DCs on the framebuffer, reading it back, PNG screenshots.
#include <gtest/gtest.h>
#include <png.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gdi_test_util.h"
#include "wcesim/screen.h"
#include "wcesim/unit.h"

namespace {

TEST(Screen, DisplayDcsShowTheFramebuffer) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 800);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 480);
  EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
  // The corner starts black, whatever earlier cases of this process left on the screen.
  RECT corner = {780, 460, 800, 480};
  EXPECT_TRUE(FillRect(screen, &corner, (HBRUSH)GetStockObject(BLACK_BRUSH)));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Runs past the 800 x 480 screen on purpose; the fill must stop at its edges.
  RECT rc = {790, 470, 900, 900};
  EXPECT_TRUE(FillRect(screen, &rc, red));
  DeleteObject(red);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);

  const wcesim::Framebuffer& fb = wcesim::Screen();
  ASSERT_EQ(fb.width, 800);
  ASSERT_EQ(fb.bitsPerPixel, 16);
  // The last pixel of the last row, with the stride counted in bytes. Pure red in RGB565 is
  // 0xF800.
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(fb.pixels + 479 * fb.stride)[799], 0xF800);

  // A BitBlt from the display reads what is shown.
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(display, nullptr);
  TestDib copy(20, 20, 32);
  // Copy pixel (x, y) is screen pixel (785 + x, 465 + y). Red starts at (790, 470), so at (5, 5)
  // in the copy, and ends with the screen at (799, 479), so at (14, 14).
  ASSERT_TRUE(BitBlt(copy.dc, 0, 0, 20, 20, display, 785, 465, SRCCOPY));
  EXPECT_EQ(copy.Raw(4, 4), 0u);
  EXPECT_EQ(copy.Raw(5, 5), 0xFF0000u);
  EXPECT_EQ(copy.Raw(14, 14), 0xFF0000u);
  EXPECT_EQ(copy.Raw(15, 15), 0u);  // past the screen: untouched
  EXPECT_TRUE(DeleteDC(display));
  EXPECT_EQ(CreateDCW(u"PRINTER", nullptr, nullptr, nullptr), nullptr);
}

// Returns three bytes a pixel, top row first, or an empty vector if the file can't be opened,
// can't be read or has another format. The size is written once the header has been read.
std::vector<uint8_t> ReadPng(const std::string& path, int* w, int* h) {
  std::vector<uint8_t> rgb;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return rgb;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this point, so it has to be set before the first
  // read. The branch frees what was opened and returns nothing.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return {};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  *w = int(png_get_image_width(png, info));
  *h = int(png_get_image_height(png, info));
  // No conversion is asked of libpng, so any other format would not fit the buffer of three bytes
  // a pixel.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return {};
  }
  rgb.resize(size_t(*w) * size_t(*h) * 3);
  std::vector<png_bytep> rows(static_cast<size_t>(*h));
  // The row pointers lead into the one buffer, which therefore must not be resized until the image
  // has been read.
  for (int y = 0; y < *h; ++y) rows[size_t(y)] = &rgb[size_t(y) * size_t(*w) * 3];
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(f);
  return rgb;
}

TEST(Screen, PngScreenshotOfDrawnSurface) {
  // Draw a surface with known colours and text, then show it on the screen.
  TestDib surface(800, 480, 16);
  surface.Fill(0x0841);  // (1, 2, 1) in RGB565: 8, 8, 8 in 8 bits
  RECT white = {10, 20, 30, 40};
  FillRect(surface.dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(surface.dc, TRANSPARENT);
  SetTextColor(surface.dc, RGB(255, 255, 0));
  RECT text = {100, 100, 400, 140};
  DrawTextW(surface.dc, u"Screenshot Снимок", -1, &text, DT_SINGLELINE | DT_VCENTER);
  HDC screen = GetDC(nullptr);
  ASSERT_TRUE(BitBlt(screen, 0, 0, 800, 480, surface.dc, 0, 0, SRCCOPY));
  ReleaseDC(nullptr, screen);

  std::string path = wcesim::UnitRoot() + "/screen_test_png_shot.png";
  ASSERT_TRUE(wcesim::WriteScreenPng(path));
  int w = 0, h = 0;
  std::vector<uint8_t> rgb = ReadPng(path, &w, &h);
  // Removed before the checks, so a failed assertion leaves no file behind.
  remove(path.c_str());
  ASSERT_EQ(w, 800);
  ASSERT_EQ(h, 480);
  ASSERT_EQ(rgb.size(), size_t(800 * 480 * 3));
  // Packs a pixel as 0xRRGGBB, the form the expected values are written in.
  auto at = [&](int x, int y) {
    const uint8_t* p = &rgb[(size_t(y) * 800 + size_t(x)) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  };
  EXPECT_EQ(at(0, 0), 0x080808u);
  EXPECT_EQ(at(10, 20), 0xFFFFFFu);
  EXPECT_EQ(at(29, 39), 0xFFFFFFu);
  EXPECT_EQ(at(30, 40), 0x080808u);
  int yellow = 0, outside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 800; ++x) {
      // Right and bottom edges are excluded, as in a RECT; this is why (29, 39) is white above and
      // (30, 40) is background.
      bool inText = x >= 100 && x < 400 && y >= 100 && y < 140;
      bool inWhite = x >= 10 && x < 30 && y >= 20 && y < 40;
      // Exact yellow appears where a glyph covers a pixel fully. Edge pixels are mixed with the
      // background and are not counted.
      if (at(x, y) == 0xFFFF00u) ++yellow;
      if (!inText && !inWhite && at(x, y) != 0x080808u) ++outside;
    }
  EXPECT_GT(yellow, 20);
  EXPECT_EQ(outside, 0);
  std::string why;
  // The folder doesn't exist, so writing must fail and pass on the system's reason.
  EXPECT_FALSE(wcesim::WriteScreenPng(wcesim::UnitRoot() + "/no/such/folder/x.png", &why));
  EXPECT_EQ(why, "No such file or directory");
}

}  // namespace
