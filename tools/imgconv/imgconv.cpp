/*
 * Carries a picture from a PNG file to bitmap files through memory. ConvertFile has ReadPng fill
 * an Image, passes it to the encoder for the chosen format, and gives each finished buffer to
 * WriteFile. The encoders check nothing themselves: they rely on the positive, bounded sides that
 * ReadPng guarantees. Failures travel back as false with a message in the caller's error string.
 */
#include "imgconv.h"

#include <png.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace imgconv {
namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The 14-byte file header and the start of the 40-byte info header.
void PutHeaders(std::vector<uint8_t>& b, const Image& image, uint32_t headerSize, uint16_t bits,
                uint32_t compression, uint32_t dataLen) {
  b[0] = 'B';
  b[1] = 'M';
  // The buffer must already have its final length, because the file size is taken from it. Header
  // fields not set here, such as resolution and colour counts, keep the zeros the buffer was
  // created with.
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, headerSize);
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(image.width));
  Put32(b, 22, uint32_t(image.height));  // positive: bottom-up rows
  Put16(b, 26, 1);
  Put16(b, 28, bits);
  Put32(b, 30, compression);
  Put32(b, 34, dataLen);
}

// Adding half the divisor rounds to the nearest step: 128 of 255 on a 63 scale is (8064 + 127) /
// 255 = 32. The largest product used here, 65025 * 255, still fits in 32 bits.
uint8_t Scale(uint32_t value, uint32_t fromMax, uint32_t toMax) {
  return uint8_t((value * toMax + fromMax / 2) / fromMax);
}

}  // namespace

// Both the premultiplied colour and the alpha plane go through this function, so they agree on
// each pixel's alpha.
uint8_t Alpha6(uint8_t alpha8) { return Scale(alpha8, 255, 63); }

bool ReadPng(const std::string& path, Image& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = path + ": " + png.message;
    return false;
  }
  // The limit is checked before the pixels are allocated. It caps them at 8192 * 8192 * 4 bytes
  // (256 MiB), which also keeps the 32-bit size fields of the BMP from overflowing.
  if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide) {
    error = path + ": size " + std::to_string(png.width) + "x" + std::to_string(png.height) + " is not supported";
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  // Decoding goes into a local picture, so the caller's image is unchanged if the read fails.
  Image out(int(png.width), int(png.height));
  if (!png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr)) {
    error = path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  image = std::move(out);
  return true;
}

bool WritePng(const std::string& path, const Image& image, std::string& error) {
  // libpng is given only a pointer and the sides, so a buffer shorter than they imply would be
  // read past its end.
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
    error = path + ": not a valid picture";
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
    error = path + ": " + png.message;
    return false;
  }
  return true;
}

std::vector<uint8_t> Encode565Bmp(const Image& image, bool premultiply) {
  // Rounds the row up to whole 32-bit words: 3 pixels are 48 bits, (48 + 31) >> 5 = 2 words, so 8
  // bytes with 2 of padding.
  const size_t rowBytes = ((size_t(image.width) * 16 + 31) >> 5) * 4;
  const size_t dataLen = rowBytes * size_t(image.height);
  std::vector<uint8_t> b(70 + dataLen, 0);
  PutHeaders(b, image, 70, 16, 3 /* BI_BITFIELDS */, uint32_t(dataLen));
  // The three channel masks follow the 54 header bytes; the four bytes after them stay zero, and
  // pixels start at 70.
  Put32(b, 54, 0xF800);
  Put32(b, 58, 0x07E0);
  Put32(b, 62, 0x001F);
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = &b[70 + rowBytes * size_t(image.height - 1 - y)];
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      uint32_t r = Scale(p[0], 255, 31), g = Scale(p[1], 255, 63), bl = Scale(p[2], 255, 31);
      if (premultiply) {
        // Truncating keeps every channel at or below its alpha's share, so the
        // blend "source + destination * (63 - a) / 63" never overflows.
        const uint32_t a = Alpha6(p[3]);
        // With alpha 128, a is 32 and full red becomes 31 * 32 / 63 = 15, where rounding would
        // give 16.
        r = r * a / 63;
        g = g * a / 63;
        bl = bl * a / 63;
      }
      const uint32_t v = (r << 11) | (g << 5) | bl;
      row[x * 2] = uint8_t(v);
      row[x * 2 + 1] = uint8_t(v >> 8);
    }
  }
  return b;
}

std::vector<uint8_t> EncodeAlphaPlane(const Image& image) {
  // An odd width gets one zero byte of padding, so 5 pixels take 6 bytes.
  const size_t rowBytes = size_t(image.width) + (size_t(image.width) & 1);
  std::vector<uint8_t> plane(rowBytes * size_t(image.height), 0);
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = &plane[rowBytes * size_t(image.height - 1 - y)];
    for (int x = 0; x < image.width; ++x) row[x] = Alpha6(image.At(x, y)[3]);
  }
  return plane;
}

std::vector<uint8_t> Encode32Bmp(const Image& image) {
  const size_t rowBytes = size_t(image.width) * 4;
  const size_t dataLen = rowBytes * size_t(image.height);
  std::vector<uint8_t> b(58 + dataLen, 0);
  PutHeaders(b, image, 58, 32, 0 /* BI_RGB */, uint32_t(dataLen));
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = &b[58 + rowBytes * size_t(image.height - 1 - y)];
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      const uint32_t a = p[3];
      // Colour times alpha is divided once by 255 * 255, avoiding a second rounding. 200 at alpha
      // 128 gives 100, and alpha 255 leaves a channel unchanged.
      row[x * 4 + 0] = Scale(p[2] * a, 255 * 255, 255);
      row[x * 4 + 1] = Scale(p[1] * a, 255 * 255, 255);
      row[x * 4 + 2] = Scale(p[0] * a, 255 * 255, 255);
      row[x * 4 + 3] = uint8_t(a);
    }
  }
  return b;
}

std::string AlphaPathFor(const std::string& bmpPath) {
  const size_t n = bmpPath.size();
  // A name that is just ".bmp" has no stem, so it gets ".alpha" appended instead.
  if (n > 4) {
    std::string ext = bmpPath.substr(n - 4);
    for (char& c : ext) c = char(std::tolower((unsigned char)c));
    if (ext == ".bmp") return bmpPath.substr(0, n - 4) + ".alpha";
  }
  return bmpPath + ".alpha";
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    // This one test also catches a failed open, since the stream then stays in its failed state.
    // The enclosing block closes the file before the rename.
    if (!out.flush()) {
      error = "cannot write " + temp;
      std::remove(temp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    error = "cannot write " + path + ": " + ec.message();
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool ConvertFile(const std::string& pngPath, const std::string& bmpPath, Format format, std::string& error) {
  Image image;
  if (!ReadPng(pngPath, image, error)) return false;
  switch (format) {
    case Format::Rgb565:
      // The plane is written only after the BMP has succeeded.
      return WriteFile(bmpPath, Encode565Bmp(image, true), error) &&
             WriteFile(AlphaPathFor(bmpPath), EncodeAlphaPlane(image), error);
    case Format::Rgb565NoAlpha:
      return WriteFile(bmpPath, Encode565Bmp(image, false), error);
    case Format::Argb32:
      return WriteFile(bmpPath, Encode32Bmp(image), error);
  }
  return false;
}

}  // namespace imgconv
