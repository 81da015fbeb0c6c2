// The screen: the unit's framebuffer and PNG screenshots of it.
#include "wcesim/screen.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "gdi_internal.h"
#include "wcesim/unit.h"

namespace gdi {

Surface& ScreenSurface() {
  // Built at the first call and never freed, so the size and depth are read once and references to
  // the surface stay valid until the program ends.
  static Surface* screen = [] {
    int w = wcesim::ScreenWidth(), h = wcesim::ScreenHeight(), bpp = wcesim::ScreenBitsPerPixel();
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) {
      fprintf(stderr, "screen: unusable size %dx%d, using 800x480\n", w, h);
      w = 800, h = 480;
    }
    if (bpp != 16 && bpp != 32) {
      fprintf(stderr, "screen: unsupported depth %d, using 16\n", bpp);
      bpp = 16;
    }
    Surface* s = new Surface;
    s->width = w;
    s->height = h;
    s->bpp = bpp;
    s->fmt = bpp == 16 ? Fmt::Rgb565 : Fmt::Bgrx32;
    // Rows are padded to whole 32-bit units: 801 pixels at 16 bits take 1602 bytes, and the pitch
    // is 1604. Step between rows by the pitch, not by width times pixel size.
    s->pitch = ((ptrdiff_t(w) * bpp + 31) / 32) * 4;
    s->top = AllocPixels(size_t(s->pitch) * size_t(h));
    if (!s->top) {
      fprintf(stderr, "screen: out of memory\n");
      abort();
    }
    return s;
  }();
  return *screen;
}

}  // namespace gdi

namespace wcesim {

const Framebuffer& Screen() {
  static Framebuffer fb = [] {
    gdi::Lock lock(gdi::Mutex());
    const gdi::Surface& s = gdi::ScreenSurface();
    return Framebuffer{s.top, s.width, s.height, s.bpp, int(s.pitch)};
  }();
  return fb;
}

// The same mutex the drawing calls take. It is recursive, so a thread already holding it can still
// call WriteScreenPng.
std::recursive_mutex& GdiLock() { return gdi::Mutex(); }

namespace {

bool WritePng(FILE* f, const gdi::Surface& s, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to here, which skips destructors in between. The row
  // vector therefore belongs to the caller, and this function holds no object that needs cleaning
  // up.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteScreenPng(const std::string& hostPath, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    else fprintf(stderr, "screen: cannot write %s: %s\n", hostPath.c_str(), why);
    return false;
  };
  std::vector<uint8_t> rgb;
  std::vector<png_bytep> rows;
  gdi::Surface s;
  {
    // The lock covers only the conversion into rgb; compression and file writing work on that
    // copy, so drawing need not wait for the disk.
    gdi::Lock lock(gdi::Mutex());
    s = gdi::ScreenSurface();
    rgb.resize(size_t(s.width) * size_t(s.height) * 3);
    for (int y = 0; y < s.height; ++y) {
      uint8_t* out = &rgb[size_t(y) * size_t(s.width) * 3];
      for (int x = 0; x < s.width; ++x) {
        uint32_t p = gdi::RawToArgb(s, gdi::ReadRaw(s, x, y));
        // PNG wants red, green, blue in byte order: 0xFFFF8000 is written as FF, 80, 00, and the
        // top byte is dropped.
        out[3 * x] = uint8_t(p >> 16);
        out[3 * x + 1] = uint8_t(p >> 8);
        out[3 * x + 2] = uint8_t(p);
      }
    }
  }
  rows.resize(size_t(s.height));
  for (int y = 0; y < s.height; ++y) rows[size_t(y)] = &rgb[size_t(y) * size_t(s.width) * 3];
  FILE* f = fopen(hostPath.c_str(), "wb");
  if (!f) return fail(strerror(errno));
  bool ok = WritePng(f, s, rows);
  // Saved before fclose, which may change errno.
  int err = ok ? 0 : errno;
  // Buffered data may reach the disk only at fclose, so a full disk can show up here after
  // WritePng has succeeded.
  if (fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) return fail(err ? strerror(err) : "the picture could not be written");
  return true;
}

}  // namespace wcesim
