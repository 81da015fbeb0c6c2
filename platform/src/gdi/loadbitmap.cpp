// LoadBitmapW: a BITMAP resource of a module (a DIB without its file header) made
// into a DIB section of the picture's own depth, with its palette.
#include <cstring>
#include <vector>

#include <windows.h>

#include <wcesim/resources.h>

namespace {

uint32_t Le32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const BYTE* p) { return uint16_t(p[0] | p[1] << 8); }

// The DIB section of a packed DIB (header, colour table, pixels), read field by
// field; NULL for anything that is not a whole, plain picture.
HBITMAP DibFromPacked(const BYTE* data, DWORD size) {
  if (size < 40) return NULL;
  BITMAPINFOHEADER h = {};
  h.biSize = Le32(data);
  h.biWidth = LONG(Le32(data + 4));
  h.biHeight = LONG(Le32(data + 8));
  h.biPlanes = Le16(data + 12);
  h.biBitCount = Le16(data + 14);
  h.biCompression = Le32(data + 16);
  h.biClrUsed = Le32(data + 32);
  int bpp = h.biBitCount;
  bool bppOk = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
  if (h.biSize < 40 || h.biSize > size || !bppOk || h.biWidth <= 0 || h.biWidth > 0x8000 || h.biHeight == 0 ||
      h.biHeight < -0x8000 || h.biHeight > 0x8000)
    return NULL;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return NULL;
  uint64_t colours = bpp <= 8 ? (h.biClrUsed && h.biClrUsed < (1u << bpp) ? h.biClrUsed : (1u << bpp)) : 0;
  uint64_t tableBytes = h.biCompression == BI_BITFIELDS ? 12 : colours * 4;
  uint64_t rows = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
  uint64_t stride = ((uint64_t(h.biWidth) * bpp + 31) / 32) * 4;
  if (uint64_t(h.biSize) + tableBytes + stride * rows > size) return NULL;

  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biClrUsed = DWORD(colours);
  memcpy(info.data(), &h, sizeof h);
  memcpy(info.data() + sizeof h, data + Le32(data), size_t(tableBytes));
  void* bits = NULL;
  HBITMAP bmp = CreateDIBSection(NULL, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, NULL, 0);
  if (!bmp || !bits) return bmp;
  memcpy(bits, data + Le32(data) + tableBytes, size_t(stride * rows));
  return bmp;
}

}  // namespace

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  const BYTE* data = NULL;
  DWORD size = 0;
  if (!wcesim::FindModuleResource(instance, RT_BITMAP, name, data, size)) return NULL;
  HBITMAP bmp = DibFromPacked(data, size);
  if (!bmp) SetLastError(ERROR_INVALID_DATA);
  return bmp;
}
