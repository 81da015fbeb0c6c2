// The inside of the software GDI: pixel surfaces, the object table and device
// contexts. Every public GDI call holds the GDI lock for its whole run.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gdi {

// Pixel formats of surfaces. Colours travel between formats as 0xAARRGGBB
// ("argb"); 16-bit channels are widened by repeating their high bits.
enum class Fmt : uint8_t { Pal1, Pal4, Pal8, Rgb555, Rgb565, Bgr24, Bgrx32 };

struct Surface {
  int width = 0;
  int height = 0;
  int bpp = 0;
  Fmt fmt = Fmt::Pal1;
  uint8_t* top = nullptr;  // first byte of the top row
  ptrdiff_t pitch = 0;     // bytes from a row to the one below it (negative when bottom-up)
  int paletteSize = 0;
  uint32_t palette[256] = {};  // 0x00RRGGBB

  uint8_t* Row(int y) const { return top + y * pitch; }
  ptrdiff_t Stride() const { return pitch < 0 ? -pitch : pitch; }
};

inline uint32_t ArgbFromColorref(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ColorrefFromArgb(uint32_t p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}
inline uint32_t Argb565(uint32_t p) {
  uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}
inline uint16_t To565(uint32_t p) {
  return (uint16_t)(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
}
// Blends n pixels of a 16-bit RGB565 row with a glyph's coverage (0..255) in colour
// argb; raw is argb as a 565 pixel. Each channel is (d * (255 - c) + t * c + 127) / 255
// of the widened pixel d and the text colour t. BlendGlyphRow565 is the fast path;
// BlendGlyphRow565Plain the pixel-by-pixel one it equals bit for bit.
void BlendGlyphRow565(uint16_t* row, const uint8_t* cov, int n, uint32_t argb, uint16_t raw);
// The same over a block of rows: n pixels of each row from dst, dst + pitch, ...
// with coverage from cov, cov + covPitch, ...
void BlendGlyph565(uint8_t* dst, ptrdiff_t pitch, const uint8_t* cov, size_t covPitch, int n, int rows, uint32_t argb,
                   uint16_t raw);
void BlendGlyphRow565Plain(uint16_t* row, const uint8_t* cov, int n, uint32_t argb, uint16_t raw);
// The same for a 32-bit row (0xXXRRGGBB pixels; the top byte is kept): the fast path
// of 32-bit surfaces, equal bit for bit to BlendGlyphRowPlain on them.
void BlendGlyphRow32(uint32_t* row, const uint8_t* cov, int n, uint32_t argb);
// Any surface, pixel by pixel through its raw pixels: n pixels from (x, y).
void BlendGlyphRowPlain(const Surface& s, int x, int y, const uint8_t* cov, int n, uint32_t argb);

inline uint32_t Argb555(uint32_t p) {
  uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
  return ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
}
inline uint16_t To555(uint32_t p) {
  return (uint16_t)(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
}

// Raw pixel access in the surface's own format.
uint32_t ReadRaw(const Surface& s, int x, int y);
void WriteRaw(const Surface& s, int x, int y, uint32_t raw);
uint32_t RawToArgb(const Surface& s, uint32_t raw);
uint32_t ArgbToRaw(const Surface& s, uint32_t argb);
// The bits a raw pixel of this format uses.
uint32_t RawMask(Fmt f);

// ---------------------------------------------------------------------------
// Objects

enum class Kind : uint8_t { Bitmap, Brush, Pen, Font, Region, Dc };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  int selected = 0;  // how many device contexts hold it
};

// Zeroed pixel memory of a surface, and its release (pixels.cpp). Blocks of
// kPopulatedPixels bytes and more are handed out with every page present.
constexpr size_t kPopulatedPixels = 256 * 1024;
uint8_t* AllocPixels(size_t bytes);
void FreePixels(uint8_t* pixels, size_t bytes);

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  ~Bitmap() override;
  Surface s;
  uint8_t* memory = nullptr;  // owned (AllocPixels)
  size_t bytes = 0;
  bool dib = false;
  bool topDown = false;
  DWORD compression = BI_RGB;
  DWORD masks[3] = {};
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  COLORREF color = 0;
  bool null = false;
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct FontFace;  // text.cpp
struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTW lf = {};
  FontFace* face = nullptr;  // resolved on first use; faces live in the font cache
};

struct Region : Object {
  Region() : Object(Kind::Region) {}
  RECT rc = {};
};

struct Dc : Object {
  Dc() : Object(Kind::Dc) {}
  bool screen = false;    // draws into the framebuffer
  bool released = false;  // from GetDC: ReleaseDC deletes it
  HGDIOBJ bitmap = nullptr, brush = nullptr, pen = nullptr, font = nullptr;
  // A window's DC draws only where the window shows on the screen (device
  // coordinates, disjoint rectangles; none: nowhere), and a paint's DC only within
  // its update area too. visibleBox bounds them.
  bool windowDc = false;
  std::vector<RECT> visible;
  RECT visibleBox = {};
  // The program's clip region (SelectClipRgn), in device coordinates.
  bool hasClip = false;
  RECT clip = {};
  POINT origin = {0, 0};
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
};

std::recursive_mutex& Mutex();
using Lock = std::lock_guard<std::recursive_mutex>;

HGDIOBJ AddObject(std::unique_ptr<Object> obj);
Object* Find(const void* handle);
template <class T>
T* FindAs(const void* handle, Kind kind) {
  Object* o = Find(handle);
  return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline Dc* FindDc(HDC dc) { return FindAs<Dc>(dc, Kind::Dc); }
inline Bitmap* FindBitmap(const void* h) { return FindAs<Bitmap>(h, Kind::Bitmap); }

// The DC's current surface (the framebuffer or the selected bitmap's pixels).
Surface* DcSurface(Dc* dc);
// Where the DC may draw, in device coordinates: surface bounds within the clip (and,
// for a window's DC, the bounds of the window's visible part).
RECT DcClipBounds(Dc* dc);
BOOL RectIntersect(RECT* out, const RECT& a, const RECT& b);
// Calls f(rect) for each rectangle the DC may draw in (device coordinates, disjoint,
// none empty): one for a bitmap's DC, the visible pieces of the window for a window's.
template <class F>
void ForEachClip(Dc* dc, F&& f) {
  RECT b = DcClipBounds(dc);
  if (b.left >= b.right || b.top >= b.bottom) return;
  if (!dc->windowDc || dc->visible.size() == 1) {
    f(b);
    return;
  }
  for (const RECT& v : dc->visible) {
    RECT r;
    if (RectIntersect(&r, b, v)) f(r);
  }
}
// Whether the DC may draw at a device point.
bool ClipHas(Dc* dc, int x, int y);
// The framebuffer, made on first use from the unit's screen settings.
Surface& ScreenSurface();

// Fills a rectangle (device coordinates, already clipped) with a raw value.
void FillRaw(const Surface& s, const RECT& rc, uint32_t raw);

}  // namespace gdi
