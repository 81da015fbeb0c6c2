// GDI objects and device contexts: the handle table, stock objects, bitmaps and
// DIB sections, brushes, pens, selection and deletion.
#include "gdi_internal.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "wcesim/screen.h"
#include "wcesim/script.h"
#include "wcesim/unit.h"

namespace gdi {

namespace {

// Handles are (generation << 24 | slot + 1): a stale or made-up handle never
// reaches an object, and is never dereferenced.
constexpr uintptr_t kSlotBits = 24;
// Zero in the slot bits means no object, which is why slots are stored plus one. Slot 0 at
// generation 1 is handle 0x1000001.
constexpr uintptr_t kSlotMask = (uintptr_t(1) << kSlotBits) - 1;

// The generation outlives the object: it stays with the slot while obj is empty, so the next
// object placed there gets a different handle value.
struct Slot {
  std::unique_ptr<Object> obj;
  uint32_t gen = 1;
};

// Slots are not erased, only emptied and listed in free, so an index stays valid for good. Objects
// sit behind unique_ptr, so their addresses survive growth of the vector, but a reference to a
// Slot does not.
struct Table {
  std::vector<Slot> slots;
  std::vector<uint32_t> free;
};

// Takes no lock itself. The public calls hold Mutex() while they use the table or an object found
// through it.
Table& TheTable() {
  static Table* t = new Table;  // lives until exit: objects may be used by late destructors
  return *t;
}

HGDIOBJ HandleOf(uint32_t slot, uint32_t gen) {
  return reinterpret_cast<HGDIOBJ>((uintptr_t(gen) << kSlotBits) | (slot + 1));
}

// Checks a handle in three steps: a non-zero slot part, a slot inside the table, and a live object
// whose generation equals the handle's upper bits. Output is written only on success.
bool SlotOf(const void* handle, uint32_t* slot) {
  uintptr_t v = reinterpret_cast<uintptr_t>(handle);
  uintptr_t s = v & kSlotMask;
  if (s == 0) return false;
  Table& t = TheTable();
  if (s - 1 >= t.slots.size()) return false;
  const Slot& sl = t.slots[s - 1];
  if (!sl.obj || uintptr_t(sl.gen) != (v >> kSlotBits)) return false;
  *slot = uint32_t(s - 1);
  return true;
}

// Destroys the object and retires its handle by raising the slot's generation: after 0x1000001 is
// removed, the same slot next yields 0x2000001. An unknown handle is ignored.
void RemoveObject(const void* handle) {
  uint32_t s;
  if (!SlotOf(handle, &s)) return;
  Table& t = TheTable();
  t.slots[s].obj.reset();
  // The generation wraps from 0xFFFFFF to 1, skipping 0, so a small integer such as 5 cannot match
  // a live object.
  if (++t.slots[s].gen > 0xFFFFFF) t.slots[s].gen = 1;
  t.free.push_back(s);
}

// A 3-3-2 palette for 8-bit device bitmaps and the 16 VGA colours for 4-bit ones.
void DefaultPalette(Surface& s) {
  // Depths above 8 match no branch here, which leaves paletteSize at 0.
  if (s.bpp == 1) {
    s.paletteSize = 2;
    s.palette[0] = 0;
    s.palette[1] = 0xFFFFFF;
  } else if (s.bpp == 4) {
    static const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    s.paletteSize = 16;
    memcpy(s.palette, vga, sizeof vga);
  } else if (s.bpp == 8) {
    s.paletteSize = 256;
    for (uint32_t i = 0; i < 256; ++i) {
      // The index holds red in its top three bits, green in the next three and blue in the low
      // two, each scaled to 0..255 with truncation. Index 0x49 gives 2, 2, 1, hence 72, 72, 85, or
      // 0x484855.
      uint32_t r = (i >> 5) & 7, g = (i >> 2) & 7, b = i & 3;
      s.palette[i] = ((r * 255 / 7) << 16) | ((g * 255 / 7) << 8) | (b * 255 / 3);
    }
  }
}

// The rgb555 flag matters only at 16 bits. The default branch stands for 32, since callers check
// the depth beforehand.
Fmt FormatFor(int bpp, bool rgb555) {
  switch (bpp) {
    case 1: return Fmt::Pal1;
    case 4: return Fmt::Pal4;
    case 8: return Fmt::Pal8;
    case 16: return rgb555 ? Fmt::Rgb555 : Fmt::Rgb565;
    case 24: return Fmt::Bgr24;
    default: return Fmt::Bgrx32;
  }
}

// Surfaces larger than these are refused (no screen needs them).
constexpr int kMaxSide = 32767;
// The side limit alone is not enough: 32767 by 32767 at 32 bits would need almost 4 GiB, so the
// total is capped at 256 MiB as well.
constexpr uint64_t kMaxBytes = uint64_t(256) << 20;

// Allocates zeroed pixels for a bitmap of the given size and depth.
std::unique_ptr<Bitmap> NewBitmap(int width, int height, int bpp, bool rgb555, bool topDown) {
  // Rejecting non-positive sizes first keeps the unsigned arithmetic below from turning a negative
  // number into a huge one.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bmp = std::make_unique<Bitmap>();
  // Rows are padded to 4 bytes, as DIBs require. Five pixels at 8 bits are 40 bits, which round up
  // to two DWORDs, or 8 bytes. The 64-bit type keeps the products from overflowing.
  uint64_t stride = ((uint64_t(width) * bpp + 31) / 32) * 4;
  if (stride * uint64_t(height) > kMaxBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The size is kept with the pointer because the destructor hands both to FreePixels.
  bmp->bytes = size_t(stride * uint64_t(height));
  bmp->memory = AllocPixels(bmp->bytes);
  if (!bmp->memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Surface& s = bmp->s;
  s.width = width;
  s.height = height;
  s.bpp = bpp;
  s.fmt = FormatFor(bpp, rgb555);
  s.pitch = ptrdiff_t(stride);
  s.top = bmp->memory;
  // A bottom-up bitmap stores its lowest row first, so top points at the last stored row and the
  // pitch is negative. With 3 rows of 8 bytes, top is memory + 16 and Row(2) is memory itself.
  // Drawing code can then count y downwards in both layouts.
  if (!topDown) {
    s.top = bmp->memory + (height - 1) * stride;
    s.pitch = -s.pitch;
  }
  bmp->topDown = topDown;
  DefaultPalette(s);
  return bmp;
}

HGDIOBJ StockObject(int index);

// Entries that are not filled in stay null, and GetStockObject reports those as an invalid index.
struct Stock {
  HGDIOBJ objects[DEFAULT_PALETTE + 1] = {};
  HGDIOBJ monoBitmap = nullptr;  // the 1x1 bitmap of a new memory DC
};

// Built once, on first use, and kept until exit. Its objects live in the same handle table as
// others; the stock flag is what makes DeleteObject leave them in place.
Stock& TheStock() {
  static Stock* stock = [] {
    Stock* st = new Stock;
    auto brush = [](COLORREF c, bool null) {
      auto b = std::make_unique<Brush>();
      b->color = c;
      b->null = null;
      b->stock = true;
      return AddObject(std::move(b));
    };
    auto pen = [](COLORREF c, int style) {
      auto p = std::make_unique<Pen>();
      p->color = c;
      p->style = style;
      p->stock = true;
      return AddObject(std::move(p));
    };
    st->objects[WHITE_BRUSH] = brush(0xFFFFFF, false);
    st->objects[LTGRAY_BRUSH] = brush(0xC0C0C0, false);
    st->objects[GRAY_BRUSH] = brush(0x808080, false);
    st->objects[DKGRAY_BRUSH] = brush(0x404040, false);
    st->objects[BLACK_BRUSH] = brush(0x000000, false);
    st->objects[NULL_BRUSH] = brush(0, true);
    st->objects[WHITE_PEN] = pen(0xFFFFFF, PS_SOLID);
    st->objects[BLACK_PEN] = pen(0x000000, PS_SOLID);
    st->objects[NULL_PEN] = pen(0, PS_NULL);
    auto font = std::make_unique<Font>();
    // The system font: the unit's default face at a cell height of 16 pixels.
    font->lf.lfHeight = 16;
    font->lf.lfWeight = FW_NORMAL;
    font->lf.lfCharSet = DEFAULT_CHARSET;
    font->lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    const char16_t face[] = u"DejaVu Sans";
    // The copy includes the terminating zero: 12 UTF-16 units, well within the 32 of lfFaceName.
    memcpy(font->lf.lfFaceName, face, sizeof face);
    font->stock = true;
    st->objects[SYSTEM_FONT] = AddObject(std::move(font));
    auto mono = NewBitmap(1, 1, 1, false, false);
    mono->stock = true;
    st->monoBitmap = AddObject(std::move(mono));
    return st;
  }();
  return *stock;
}

HGDIOBJ StockObject(int index) {
  if (index < 0 || index > DEFAULT_PALETTE) return nullptr;
  return TheStock().objects[index];
}

// Gives back one selection count. A null handle is fine, as Find returns null for it; a screen DC
// has such a null bitmap.
void Unselect(HGDIOBJ h) {
  if (Object* o = Find(h)) --o->selected;
}

// Builds a DC with the default objects selected and counted, but does not put it in the table;
// callers pass the result to AddObject. A screen DC gets no bitmap because DcSurface sends it to
// the framebuffer.
std::unique_ptr<Dc> NewDc(bool screen) {
  Stock& st = TheStock();
  auto dc = std::make_unique<Dc>();
  dc->screen = screen;
  dc->bitmap = screen ? nullptr : st.monoBitmap;
  dc->brush = st.objects[WHITE_BRUSH];
  dc->pen = st.objects[BLACK_PEN];
  dc->font = st.objects[SYSTEM_FONT];
  for (HGDIOBJ h : {dc->bitmap, dc->brush, dc->pen, dc->font})
    if (Object* o = Find(h)) ++o->selected;
  return dc;
}

// The selections must be given back first: RemoveObject destroys the Dc, and dc dangles
// afterwards. Skipping this would leave the counts raised, and DeleteObject would go on refusing
// those objects.
void FreeDc(HDC h, Dc* dc) {
  for (HGDIOBJ o : {dc->bitmap, dc->brush, dc->pen, dc->font}) Unselect(o);
  RemoveObject(h);
}

}  // namespace

Bitmap::~Bitmap() { FreePixels(memory, bytes); }

// Recursive because public calls nest: SelectObject calls SelectClipRgn while it holds the lock.
// It is allocated and not freed, so late destructors can still lock it.
std::recursive_mutex& Mutex() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

// Takes ownership and returns the new handle, reusing the most recently freed slot before growing
// the table. When the table is full the object is destroyed and null comes back with
// ERROR_NOT_ENOUGH_MEMORY.
HGDIOBJ AddObject(std::unique_ptr<Object> obj) {
  Table& t = TheTable();
  uint32_t s;
  if (!t.free.empty()) {
    s = t.free.back();
    t.free.pop_back();
  } else {
    // The highest slot plus one must still fit in 24 bits and not spill into the generation.
    if (t.slots.size() >= kSlotMask) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    s = uint32_t(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[s].obj = std::move(obj);
  return HandleOf(s, t.slots[s].gen);
}

// The pointer is borrowed: it is good only until the object is removed, so it should not be kept
// after the lock is let go.
Object* Find(const void* handle) {
  uint32_t s;
  return SlotOf(handle, &s) ? TheTable().slots[s].obj.get() : nullptr;
}

// Null only when a memory DC's bitmap handle no longer resolves. The selection count prevents this
// in normal use, since DeleteObject refuses a selected bitmap.
Surface* DcSurface(Dc* dc) {
  if (dc->screen) return &ScreenSurface();
  Bitmap* b = FindBitmap(dc->bitmap);
  return b ? &b->s : nullptr;
}

// Starts from the surface bounds and narrows them by the program's clip, then by the window's
// visible box. No surface or no overlap gives an empty rectangle, which ForEachClip takes as
// nothing to draw.
RECT DcClipBounds(Dc* dc) {
  RECT r = {0, 0, 0, 0};
  if (Surface* s = DcSurface(dc)) r = {0, 0, s->width, s->height};
  if (dc->hasClip && !RectIntersect(&r, r, dc->clip)) r = {0, 0, 0, 0};
  if (dc->windowDc && !RectIntersect(&r, r, dc->visibleBox)) r = {0, 0, 0, 0};
  return r;
}

// Tests the separate visible pieces and not just their bounding box, so a point in a gap between
// two pieces is outside. Right and bottom edges are exclusive.
bool ClipHas(Dc* dc, int x, int y) {
  bool in = false;
  ForEachClip(dc, [&](const RECT& r) { in = in || (x >= r.left && x < r.right && y >= r.top && y < r.bottom); });
  return in;
}

}  // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------------------
// Bitmaps

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  Lock lock(Mutex());
  // Cleared before the checks, so a caller sees a null pixel pointer on each failure path.
  if (bits) *bits = nullptr;
  (void)offset;
  if (dc && !FindDc(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Colour tables of palette indices (DIB_PAL_COLORS) and file mappings are not supported.
  if (!info || section || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int bpp = h.biBitCount;
  bool bppOk = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
  bool compressionOk = h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32));
  // INT32_MIN is refused because its negation, needed below for the height of a top-down picture,
  // does not fit in an int.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || !bppOk || !compressionOk || h.biWidth <= 0 ||
      h.biHeight == 0 || h.biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Colour masks follow a plain header, or sit inside a larger (V4/V5) one.
  const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
  DWORD masks[3] = {0, 0, 0};
  bool rgb555 = false;
  if (h.biCompression == BI_BITFIELDS) {
    // From 52 bytes on, the header has room for three masks at offset 40. A plain 40-byte header
    // has them directly behind it, which is also offset 40.
    const uint8_t* m = h.biSize >= 52 ? reinterpret_cast<const uint8_t*>(info) + 40 : after;
    memcpy(masks, m, sizeof masks);
    bool is565 = masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F;
    bool is555 = masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F;
    bool is888 = masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
    // Only layouts that a Fmt value can express are accepted: 565 or 555 at 16 bits, and 888 at 32
    // bits.
    if ((bpp == 16 && !is565 && !is555) || (bpp == 32 && !is888)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    rgb555 = is555;
  } else if (bpp == 16) {
    // By DIB convention an uncompressed 16-bit picture is 5-5-5. The masks are filled in so that
    // GetObjectW can report them.
    rgb555 = true;
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  }
  bool topDown = h.biHeight < 0;
  int height = topDown ? -h.biHeight : h.biHeight;
  auto bmp = NewBitmap(h.biWidth, height, bpp, rgb555, topDown);
  if (!bmp) return nullptr;
  bmp->dib = true;
  bmp->compression = h.biCompression;
  memcpy(bmp->masks, masks, sizeof masks);
  if (bpp <= 8) {
    // Zero means a full table, and larger counts are cut to what the depth can index. With 4 bits
    // and biClrUsed 5, five entries are read and entries 5 to 15 stay black.
    DWORD entries = h.biClrUsed ? h.biClrUsed : (1u << bpp);
    if (entries > (1u << bpp)) entries = 1u << bpp;
    bmp->s.paletteSize = int(1u << bpp);
    // Wipes the default palette that NewBitmap put in, so that entries the caller left out do not
    // show its colours.
    for (DWORD i = 0; i < 256; ++i) bmp->s.palette[i] = 0;
    for (DWORD i = 0; i < entries; ++i) {
      RGBQUAD q;
      memcpy(&q, after + i * sizeof(RGBQUAD), sizeof q);
      bmp->s.palette[i] = (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
    }
  }
  // Fetched before the move, after which bmp is null. The pixels belong to the bitmap object, so
  // the caller's pointer is valid until the bitmap is deleted.
  void* mem = bmp->memory;
  HGDIOBJ handle = AddObject(std::move(bmp));
  if (handle && bits) *bits = mem;
  return static_cast<HBITMAP>(handle);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  Lock lock(Mutex());
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 &&
                      bitsPerPixel != 24 && bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Top-down, so that row y of the caller's data lands in Row(y). A 16-bit bitmap made here is
  // 5-6-5, unlike an uncompressed 16-bit DIB section.
  auto bmp = NewBitmap(width, height, int(bitsPerPixel), false, true);
  if (!bmp) return nullptr;
  if (bits) {
    // The caller's rows are WORD aligned.
    size_t rowBytes = ((size_t(width) * bitsPerPixel + 15) / 16) * 2;
    // Only the bytes holding pixels are copied, not the padding, since the two row sizes differ.
    // Three pixels at 24 bits take 9 bytes, in source rows of 10 and surface rows of 12.
    size_t copy = (size_t(width) * bitsPerPixel + 7) / 8;
    for (int y = 0; y < height; ++y)
      memcpy(bmp->s.Row(y), static_cast<const uint8_t*>(bits) + y * rowBytes, copy);
  }
  return static_cast<HBITMAP>(AddObject(std::move(bmp)));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // An empty size yields the shared stock bitmap, not a new one. Callers may still pass it to
  // DeleteObject, which reports success and keeps it.
  if (width == 0 || height == 0) return static_cast<HBITMAP>(TheStock().monoBitmap);
  // As on the device: a memory DC gives bitmaps like the one selected into it.
  Surface* s = DcSurface(dc);
  // A fresh memory DC holds the 1x1 monochrome bitmap, so asking with it gives a 1-bit bitmap.
  // Pass a screen DC to get the screen's depth.
  int bpp = s ? s->bpp : 16;
  auto bmp = NewBitmap(width, height, bpp, s && s->fmt == Fmt::Rgb555, true);
  if (!bmp) return nullptr;
  // Palette indices must mean the same colours in both bitmaps, so the source's palette replaces
  // the default one.
  if (s && bpp <= 8) {
    bmp->s.paletteSize = s->paletteSize;
    memcpy(bmp->s.palette, s->palette, sizeof s->palette);
  }
  return static_cast<HBITMAP>(AddObject(std::move(bmp)));
}

// ---------------------------------------------------------------------------
// Objects

HGDIOBJ GetStockObject(int index) {
  Lock lock(Mutex());
  HGDIOBJ h = StockObject(index);
  if (!h) SetLastError(ERROR_INVALID_PARAMETER);
  return h;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Lock lock(Mutex());
  auto b = std::make_unique<Brush>();
  // The top byte of a COLORREF is dropped, here and in the other setters, so stored colours are
  // plain 0x00BBGGRR values.
  b->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(AddObject(std::move(b)));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  Lock lock(Mutex());
  auto p = std::make_unique<Pen>();
  p->style = style;
  // A width of 0 or less becomes 1, so GetObjectW reports 1 for such a pen.
  p->width = width < 1 ? 1 : width;
  p->color = color & 0xFFFFFF;
  return static_cast<HPEN>(AddObject(std::move(p)));
}

DWORD GetObjectType(HGDIOBJ h) {
  Lock lock(Mutex());
  Object* o = Find(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Pen: return OBJ_PEN;
    case Kind::Font: return OBJ_FONT;
    case Kind::Region: return OBJ_REGION;
    case Kind::Dc: return static_cast<Dc*>(o)->screen ? OBJ_DC : OBJ_MEMDC;
  }
  return 0;
}

int GetObjectW(HGDIOBJ h, int size, LPVOID out) {
  Lock lock(Mutex());
  Object* o = Find(h);
  if (!o || o->kind == Kind::Dc || o->kind == Kind::Region) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Shared ending for the object kinds: a null buffer asks for the full size, and a short buffer
  // gets the first size bytes. The return value is the number of bytes copied.
  auto give = [&](const void* data, int full) -> int {
    if (!out) return full;
    if (size <= 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    int n = size < full ? size : full;
    memcpy(out, data, size_t(n));
    return n;
  };
  switch (o->kind) {
    case Kind::Bitmap: {
      Bitmap* b = static_cast<Bitmap*>(o);
      DIBSECTION ds = {};
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = b->s.width;
      ds.dsBm.bmHeight = b->s.height;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = WORD(b->s.bpp);
      if (b->dib) {
        ds.dsBm.bmWidthBytes = LONG(b->s.Stride());
        // The start of the memory block, not the top row: for a bottom-up section these are the
        // bytes of the lowest row.
        ds.dsBm.bmBits = b->memory;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = b->s.width;
        ds.dsBmih.biHeight = b->topDown ? -b->s.height : b->s.height;
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = WORD(b->s.bpp);
        ds.dsBmih.biCompression = b->compression;
        ds.dsBmih.biSizeImage = DWORD(b->bytes);
        if (b->s.bpp <= 8) ds.dsBmih.biClrUsed = DWORD(b->s.paletteSize);
        memcpy(ds.dsBitfields, b->masks, sizeof ds.dsBitfields);
        // A DIBSECTION for a DIB section when the buffer holds one; else its BITMAP.
        if (!out || size >= int(sizeof(DIBSECTION))) return give(&ds, int(sizeof(DIBSECTION)));
      } else {
        // Device bitmaps report WORD-aligned rows, matching the data CreateBitmap takes and not
        // the DWORD-aligned storage. Five pixels at 8 bits report 6, while the surface uses 8.
        // bmBits stays null.
        ds.dsBm.bmWidthBytes = LONG(((b->s.width * b->s.bpp + 15) / 16) * 2);
      }
      return give(&ds.dsBm, int(sizeof(BITMAP)));
    }
    case Kind::Brush: {
      Brush* b = static_cast<Brush*>(o);
      LOGBRUSH lb = {UINT(b->null ? BS_NULL : BS_SOLID), b->color, 0};
      return give(&lb, int(sizeof lb));
    }
    case Kind::Pen: {
      Pen* p = static_cast<Pen*>(o);
      LOGPEN lp = {UINT(p->style), {p->width, 0}, p->color};
      return give(&lp, int(sizeof lp));
    }
    case Kind::Font: return give(&static_cast<Font*>(o)->lf, int(sizeof(LOGFONTW)));
    default: break;
  }
  return 0;
}

// Swaps an object into the DC field for its kind and returns the previous handle, which callers
// normally select back before deleting their own object. Regions go a separate way.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  Object* o = Find(h);
  if (!dc || !o || o->kind == Kind::Dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ* slot = nullptr;
  switch (o->kind) {
    // A region is not held by the DC, so no count changes. The result is SelectClipRgn's integer
    // code cast to a handle, not a previous object.
    case Kind::Region: return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClipRgn(hdc, static_cast<HRGN>(h))));
    case Kind::Bitmap: {
      // Only memory DCs hold bitmaps, and a bitmap sits in one DC at a time.
      if (dc->screen || (o->selected > 0 && dc->bitmap != h && !o->stock)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      slot = &dc->bitmap;
      break;
    }
    case Kind::Brush: slot = &dc->brush; break;
    case Kind::Pen: slot = &dc->pen; break;
    case Kind::Font: slot = &dc->font; break;
    default: break;
  }
  HGDIOBJ old = *slot;
  // Selecting the current object again changes nothing, so its count stays at one for this DC.
  if (old != h) {
    ++o->selected;
    Unselect(old);
    *slot = h;
  }
  return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  switch (type) {
    case OBJ_BITMAP: return dc->bitmap;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_PEN: return dc->pen;
    case OBJ_FONT: return dc->font;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// DCs are refused here and go through DeleteDC or ReleaseDC, which also give back their
// selections. Stock objects report success but remain.
BOOL DeleteObject(HGDIOBJ h) {
  Lock lock(Mutex());
  Object* o = Find(h);
  if (!o || o->kind == Kind::Dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;
  if (o->selected > 0) {
    // Still selected into a device context: the object stays.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RemoveObject(h);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Device contexts

HDC CreateCompatibleDC(HDC hdc) {
  Lock lock(Mutex());
  if (hdc && !FindDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<HDC>(AddObject(NewDc(false)));
}

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData) {
  (void)device, (void)output, (void)initData;
  Lock lock(Mutex());
  static const char16_t kDisplay[] = u"DISPLAY";
  bool display = driver != nullptr;
  // Eight units are compared, the seven letters and the terminating zero, ignoring ASCII case.
  // "display" passes and "DISPLAY2" fails at the last step. A shorter name stops at its own zero,
  // so nothing beyond it is read.
  for (int i = 0; display && i < 8; ++i) {
    char16_t c = driver[i];
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    display = c == kDisplay[i];
  }
  if (!display) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HDC>(AddObject(NewDc(true)));
}

BOOL DeleteDC(HDC hdc) {
  bool screen;
  {
    Lock lock(Mutex());
    Dc* dc = FindDc(hdc);
    if (!dc) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Copied out because FreeDc destroys the Dc, and the screen notice is sent after this block's
    // lock is released.
    screen = dc->screen;
    FreeDc(hdc, dc);
  }
  if (screen) wcesim::ScreenDrawn();
  return TRUE;
}

namespace {

// A DC of the screen. For a window: its origin is the window's corner and it draws
// only where the window shows (the window manager says where: WindowDcArea), within
// area (client coordinates) when one is given.
HDC ScreenDc(HWND hwnd, const RECT* area) {
  Lock lock(Mutex());
  POINT origin = {0, 0};
  std::vector<RECT> visible;
  // A null window skips this and yields a DC for the whole screen, with windowDc left false and
  // area ignored.
  if (hwnd && !wcesim::WindowDcArea(hwnd, origin, visible)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto dc = NewDc(true);
  // Marks the DC as one ReleaseDC accepts. It is set at creation and does not mean the DC has
  // already been given back.
  dc->released = true;
  if (hwnd) {
    dc->origin = origin;
    dc->windowDc = true;
    RECT within = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    if (area) {
      within = *area;
      // Moves area from client to device coordinates, the space of the visible rectangles. With
      // origin (10, 20), {0, 0, 50, 30} becomes {10, 20, 60, 50}.
      OffsetRect(&within, origin.x, origin.y);
    }
    for (const RECT& v : visible) {
      RECT r;
      if (!RectIntersect(&r, v, within)) continue;
      dc->visible.push_back(r);
      // UnionRect ignores an empty rectangle, so the first piece sets the box and later ones widen
      // it. If no piece is left, the box stays empty and DcClipBounds lets nothing be drawn.
      UnionRect(&dc->visibleBox, &dc->visibleBox, &r);
    }
  }
  return static_cast<HDC>(AddObject(std::move(dc)));
}

}  // namespace

namespace wcesim {
HDC PaintDc(HWND hwnd, const RECT& area) { return ScreenDc(hwnd, &area); }
}  // namespace wcesim

HDC GetDC(HWND hwnd) { return ScreenDc(hwnd, nullptr); }

int ReleaseDC(HWND hwnd, HDC hdc) {
  (void)hwnd;
  {
    Lock lock(Mutex());
    Dc* dc = FindDc(hdc);
    // DCs from CreateDCW and CreateCompatibleDC lack the flag and are refused; they belong to
    // DeleteDC.
    if (!dc || !dc->released) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    FreeDc(hdc, dc);
  }
  wcesim::ScreenDrawn();  // a released DC is the screen's
  return 1;
}

// The handle is only checked. The figures describe the screen even when hdc is a memory DC holding
// a bitmap of another depth.
int GetDeviceCaps(HDC hdc, int index) {
  Lock lock(Mutex());
  if (!FindDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const Surface& screen = ScreenSurface();
  switch (index) {
    case DRIVERVERSION: return 0x0500;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return screen.width;
    case VERTRES: return screen.height;
    // An inch is 25.4 mm, so pixels * 25.4 / 96 is written in integers as * 254 / 960. A width of
    // 800 gives 211, rounded down.
    case HORZSIZE: return screen.width * 254 / 960;  // millimetres at 96 dpi
    case VERTSIZE: return screen.height * 254 / 960;
    case BITSPIXEL: return screen.bpp;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    // Gives 256 for an 8-bit screen, and -1 for depths above 8, where there is no palette to
    // count.
    case NUMCOLORS: return screen.bpp <= 8 ? (1 << screen.bpp) : -1;
    case NUMFONTS: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return screen.bpp <= 8 ? (1 << screen.bpp) : 0;
    case COLORRES: return screen.bpp == 16 ? 16 : 24;
    default: return 0;
  }
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    // CLR_INVALID has its top byte set, so it cannot be confused with a stored colour, which is
    // masked to 24 bits.
    return CLR_INVALID;
  }
  COLORREF old = dc->textColor;
  dc->textColor = color & 0xFFFFFF;
  return old;
}

COLORREF GetTextColor(HDC hdc) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  return dc->textColor;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  COLORREF old = dc->bkColor;
  dc->bkColor = color & 0xFFFFFF;
  return old;
}

COLORREF GetBkColor(HDC hdc) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  return dc->bkColor;
}

int SetBkMode(HDC hdc, int mode) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Neither mode is 0, so a return of 0 means failure and not an old mode. A refused mode leaves
  // the DC as it was.
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}

int GetBkMode(HDC hdc) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return dc->bkMode;
}

int SetStretchBltMode(HDC hdc, int mode) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The stretch modes are consecutive numbers, from BLACKONWHITE (1) to HALFTONE (4), so a range
  // check covers them and 0 stays free to signal failure.
  if (mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int old = dc->stretchMode;
  dc->stretchMode = mode;
  return old;
}

int GetStretchBltMode(HDC hdc) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return dc->stretchMode;
}
