// Small helpers of the GDI tests: a DIB section selected into its own memory DC.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Owns its bitmap and DC. Coordinates count from the top left in either row order, and raw values
// are the stored pixels, not COLORREFs.
struct TestDib {
  HBITMAP bmp = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* bits = nullptr;
  int width = 0, height = 0, bpp = 0, stride = 0;
  bool topDown = false;

  // 16 bits: RGB565 (BI_BITFIELDS) unless rgb555; 8 bits: a grey palette.
  TestDib(int w, int h, int depth, bool top = false, bool rgb555 = false)
      : width(w), height(h), bpp(depth), topDown(top) {
    // The space behind the header serves as three colour masks at 16 bits or as 256 palette
    // entries at 8.
    struct {
      BITMAPINFOHEADER h;
      DWORD extra[256];
    } info = {};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = w;
    info.h.biHeight = top ? -h : h;
    info.h.biPlanes = 1;
    info.h.biBitCount = WORD(depth);
    info.h.biCompression = BI_RGB;
    if (depth == 16 && !rgb555) {
      info.h.biCompression = BI_BITFIELDS;
      info.extra[0] = 0xF800, info.extra[1] = 0x07E0, info.extra[2] = 0x001F;
    }
    if (depth == 8)
      for (DWORD i = 0; i < 256; ++i) info.extra[i] = (i << 16) | (i << 8) | i;
    void* p = nullptr;
    // On failure bmp and bits are null, so pixels may be touched only once bmp is known to be
    // valid.
    bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint8_t*>(p);
    // Bytes in a row, padded to 32 bits: 5 pixels of 24 bits take 15 bytes and the stride is 16.
    stride = ((w * depth + 31) / 32) * 4;
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bmp);
  }
  ~TestDib() {
    // The order matters: a bitmap still selected would not be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  // A copy would delete the same handles twice.
  TestDib(const TestDib&) = delete;
  TestDib& operator=(const TestDib&) = delete;

  // Bottom-up rows are mirrored: with a height of 3, y = 0 is the third row in memory. Coordinates
  // are not checked.
  uint8_t* Row(int y) const { return bits + (topDown ? y : height - 1 - y) * stride; }
  uint32_t Raw(int x, int y) const {
    const uint8_t* r = Row(y);
    switch (bpp) {
      case 8: return r[x];
      case 16: return reinterpret_cast<const uint16_t*>(r)[x];
      // Blue is stored first, so the result reads 0xRRGGBB.
      case 24: return r[3 * x] | (r[3 * x + 1] << 8) | (uint32_t(r[3 * x + 2]) << 16);
      default: return reinterpret_cast<const uint32_t*>(r)[x];
    }
  }
  void SetRaw(int x, int y, uint32_t v) {
    uint8_t* r = Row(y);
    switch (bpp) {
      case 8: r[x] = uint8_t(v); break;
      case 16: reinterpret_cast<uint16_t*>(r)[x] = uint16_t(v); break;
      case 24: r[3 * x] = uint8_t(v), r[3 * x + 1] = uint8_t(v >> 8), r[3 * x + 2] = uint8_t(v >> 16); break;
      default: reinterpret_cast<uint32_t*>(r)[x] = v; break;
    }
  }
  // Deterministic noise in every pixel.
  void Noise(uint32_t seed) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        seed = seed * 1664525u + 1013904223u;
        // Drops the low 8 bits of the seed; SetRaw then keeps as many of the rest as the depth
        // holds.
        SetRaw(x, y, seed >> 8);
      }
  }
  void Fill(uint32_t raw) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) SetRaw(x, y, raw);
  }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> v;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) v.push_back(Raw(x, y));
    return v;
  }
};
