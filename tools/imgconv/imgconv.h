// Image conversion for the unit's datasets: PNG pictures (RGBA, straight alpha)
// into the bitmap files the UI library loads:
//  - a 16-bit RGB565 BMP (BI_BITFIELDS, 70-byte header, bottom-up rows padded to
//    4 bytes) with its ".alpha" plane (one byte 0..63 per pixel, rows of an even
//    number of bytes, bottom row first); where the picture has alpha the colour
//    is stored premultiplied by the plane's alpha;
//  - a 32-bit BMP (BI_RGB, 58-byte header, rows of B, G, R, A bytes, bottom-up)
//    with premultiplied colour.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace imgconv {

// A picture in memory: top row first, four bytes R, G, B, A per pixel, straight alpha.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
  uint8_t* At(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Largest side accepted from a file (the unit's pictures are screen-sized at most).
constexpr int kMaxSide = 8192;

// PNG files of any colour type and depth are read as 8-bit RGBA.
bool ReadPng(const std::string& path, Image& image, std::string& error);
bool WritePng(const std::string& path, const Image& image, std::string& error);

// The alpha of the 16-bit bitmaps: 0 (transparent) .. 63 (opaque).
uint8_t Alpha6(uint8_t alpha8);

// The 16-bit BMP file. With premultiply the colour of every pixel is scaled by its
// 6-bit alpha (as the blend of a bitmap with an alpha plane expects); without it
// the colour is stored as it is (alpha ignored).
std::vector<uint8_t> Encode565Bmp(const Image& image, bool premultiply);
// The ".alpha" plane that goes with Encode565Bmp.
std::vector<uint8_t> EncodeAlphaPlane(const Image& image);
// The 32-bit BMP file, colour premultiplied by alpha.
std::vector<uint8_t> Encode32Bmp(const Image& image);

// "x.bmp" -> "x.alpha" (any case of ".bmp"); other names get ".alpha" appended.
std::string AlphaPathFor(const std::string& bmpPath);

// Writes the whole buffer through a temporary file and a rename.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data, std::string& error);

enum class Format { Rgb565, Rgb565NoAlpha, Argb32 };
// PNG file -> bitmap file(s): Rgb565 writes the BMP and its ".alpha" plane.
bool ConvertFile(const std::string& pngPath, const std::string& bmpPath, Format format, std::string& error);

}  // namespace imgconv
