// Drawing into surfaces: pixel formats, raster operations, BitBlt, StretchBlt,
// PatBlt, TransparentImage, AlphaBlend, FillRect and single pixels.
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "gdi_internal.h"

namespace gdi {

// ---------------------------------------------------------------------------
// Pixels

uint32_t RawMask(Fmt f) {
  // The mask covers the bits a raw value occupies in a pixel. ApplyRopRow cuts its results with
  // it, because Rop3 works on 32 bits and a ~ sets bits above the pixel's own.
  switch (f) {
    case Fmt::Pal1: return 0x1;
    case Fmt::Pal4: return 0xF;
    case Fmt::Pal8: return 0xFF;
    case Fmt::Rgb555: return 0x7FFF;
    case Fmt::Rgb565: return 0xFFFF;
    case Fmt::Bgr24: return 0xFFFFFF;
    case Fmt::Bgrx32: return 0xFFFFFFFF;
  }
  return 0;
}

uint32_t ReadRaw(const Surface& s, int x, int y) {
  const uint8_t* r = s.Row(y);
  switch (s.fmt) {
    // The leftmost pixel sits in the highest bit of its byte: x = 10 reads byte 1 shifted right by
    // 5.
    case Fmt::Pal1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    // An even x takes the high four bits of the byte, an odd x the low four.
    case Fmt::Pal4: return (r[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case Fmt::Pal8: return r[x];
    case Fmt::Rgb555:
    case Fmt::Rgb565: return reinterpret_cast<const uint16_t*>(r)[x];
    // The bytes lie blue, green, red in memory, so the result reads 0xRRGGBB with a top byte of 0.
    case Fmt::Bgr24: return r[3 * x] | (r[3 * x + 1] << 8) | (uint32_t(r[3 * x + 2]) << 16);
    case Fmt::Bgrx32: return reinterpret_cast<const uint32_t*>(r)[x];
  }
  return 0;
}

// The const covers the surface's description, not its pixels, which are changed here. There is no
// bounds check: x and y must already be clipped, and bits of v above the pixel's size are dropped.
void WriteRaw(const Surface& s, int x, int y, uint32_t v) {
  uint8_t* r = s.Row(y);
  switch (s.fmt) {
    case Fmt::Pal1: {
      // Eight pixels share the byte, so one bit is set or cleared and the other seven stay. For x
      // = 10 the bit is 0x80 >> 2 = 0x20 in byte 1.
      uint8_t bit = uint8_t(0x80 >> (x & 7));
      r[x >> 3] = uint8_t((v & 1) ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit));
      break;
    }
    case Fmt::Pal4: {
      // The neighbour pixel in the other half of the byte must survive, so its four bits are
      // masked in before the new ones are added.
      int shift = (x & 1) ? 0 : 4;
      r[x >> 1] = uint8_t((r[x >> 1] & ~(0xF << shift)) | ((v & 0xF) << shift));
      break;
    }
    case Fmt::Pal8: r[x] = uint8_t(v); break;
    case Fmt::Rgb555:
    case Fmt::Rgb565: reinterpret_cast<uint16_t*>(r)[x] = uint16_t(v); break;
    case Fmt::Bgr24:
      r[3 * x] = uint8_t(v);
      r[3 * x + 1] = uint8_t(v >> 8);
      r[3 * x + 2] = uint8_t(v >> 16);
      break;
    case Fmt::Bgrx32: reinterpret_cast<uint32_t*>(r)[x] = v; break;
  }
}

uint32_t RawToArgb(const Surface& s, uint32_t raw) {
  switch (s.fmt) {
    case Fmt::Pal1:
    case Fmt::Pal4:
    // The & 0xFF keeps a stray high bit in raw from indexing past the 256 palette entries.
    case Fmt::Pal8: return s.palette[raw & 0xFF];
    case Fmt::Rgb555: return Argb555(raw);
    case Fmt::Rgb565: return Argb565(raw);
    case Fmt::Bgr24: return raw & 0xFFFFFF;
    // The top byte passes through unchanged; AlphaBlend reads a source's per-pixel alpha from
    // there.
    case Fmt::Bgrx32: return raw;
  }
  return 0;
}

namespace {

// A linear search by squared distance over red, green and blue; the top byte of argb plays no
// part. On a tie the lower index wins. With a palette size of 0 entry 0 is still compared, so the
// result is 0.
uint32_t NearestIndex(const Surface& s, uint32_t argb) {
  int best = 0;
  // Above any possible distance (3 * 255 * 255 = 195075), so the first entry is taken as the first
  // best.
  int bestDist = 1 << 30;
  int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  int n = s.paletteSize > 0 ? s.paletteSize : 1;
  for (int i = 0; i < n; ++i) {
    uint32_t p = s.palette[i];
    int dr = int((p >> 16) & 0xFF) - r, dg = int((p >> 8) & 0xFF) - g, db = int(p & 0xFF) - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  return uint32_t(best);
}

}  // namespace

uint32_t ArgbToRaw(const Surface& s, uint32_t argb) {
  switch (s.fmt) {
    case Fmt::Pal1:
    case Fmt::Pal4:
    // This searches the palette on each call. Callers with many pixels avoid repeating it: fills
    // convert their colour once and ReadRowAs remembers the last one.
    case Fmt::Pal8: return NearestIndex(s, argb);
    case Fmt::Rgb555: return To555(argb);
    case Fmt::Rgb565: return To565(argb);
    case Fmt::Bgr24: return argb & 0xFFFFFF;
    case Fmt::Bgrx32: return argb;
  }
  return 0;
}

BOOL RectIntersect(RECT* out, const RECT& a, const RECT& b) {
  // The result is built in a local before *out is written, so out may be one of the inputs; BitBlt
  // clips its rectangle in place this way.
  RECT r = {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
            a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  // Rectangles leave out their right and bottom edges, so two that merely touch (one ends at 10,
  // the other starts at 10) have nothing in common.
  if (r.left >= r.right || r.top >= r.bottom) {
    *out = {0, 0, 0, 0};
    return FALSE;
  }
  *out = r;
  return TRUE;
}

// rc must already lie inside the surface, and raw must be in the surface's own format (see
// ArgbToRaw).
void FillRaw(const Surface& s, const RECT& rc, uint32_t raw) {
  int n = rc.right - rc.left;
  if (n <= 0) return;
  // The first row pixel by pixel; every other row is a copy of it.
  size_t bytes = 0;
  // Points at the filled pixels of the top row once they are written; while it is null the row is
  // filled by the loop.
  const uint8_t* first = nullptr;
  for (int y = rc.top; y < rc.bottom; ++y) {
    uint8_t* row = s.Row(y);
    switch (s.fmt) {
      case Fmt::Rgb555:
      case Fmt::Rgb565: {
        uint16_t* p = reinterpret_cast<uint16_t*>(row) + rc.left;
        if (first) {
          memcpy(p, first, bytes);
        } else {
          for (int i = 0; i < n; ++i) p[i] = uint16_t(raw);
          first = reinterpret_cast<const uint8_t*>(p), bytes = size_t(n) * 2;
        }
        break;
      }
      case Fmt::Bgrx32: {
        uint32_t* p = reinterpret_cast<uint32_t*>(row) + rc.left;
        if (first) {
          memcpy(p, first, bytes);
        } else {
          for (int i = 0; i < n; ++i) p[i] = raw;
          first = reinterpret_cast<const uint8_t*>(p), bytes = size_t(n) * 4;
        }
        break;
      }
      case Fmt::Pal8: memset(row + rc.left, int(raw & 0xFF), size_t(n)); break;
      default:
        for (int x = rc.left; x < rc.right; ++x) WriteRaw(s, x, y, raw);
        break;
    }
  }
}

namespace {

// ---------------------------------------------------------------------------
// Rows

// Reads n source pixels (columns xs[i], or x0 + i when xs is null) of row y as argb.
void ReadArgbRow(const Surface& s, int y, int x0, const int* xs, int n, uint32_t* out) {
  // With xs set, x0 is ignored and the columns may repeat, skip or run backwards, as a scaled or
  // mirrored copy needs. out must have room for n values.
  const uint8_t* row = s.Row(y);
  switch (s.fmt) {
    case Fmt::Rgb565: {
      const uint16_t* p = reinterpret_cast<const uint16_t*>(row);
      for (int i = 0; i < n; ++i) out[i] = Argb565(p[xs ? xs[i] : x0 + i]);
      return;
    }
    case Fmt::Bgrx32: {
      const uint32_t* p = reinterpret_cast<const uint32_t*>(row);
      for (int i = 0; i < n; ++i) out[i] = p[xs ? xs[i] : x0 + i];
      return;
    }
    default:
      for (int i = 0; i < n; ++i) out[i] = RawToArgb(s, ReadRaw(s, xs ? xs[i] : x0 + i, y));
      return;
  }
}

// Reads n source pixels of row y converted to the destination's raw format.
void ReadRowAs(const Surface& src, int y, int x0, const int* xs, int n, const Surface& dst, uint32_t* out) {
  // With equal formats and equal palettes the raw values are passed on without going through
  // colours. That keeps an index exactly: if entries 2 and 5 hold the same colour, a trip through
  // NearestIndex would turn 5 into 2.
  if (src.fmt == dst.fmt && (src.bpp > 8 || memcmp(src.palette, dst.palette, sizeof src.palette) == 0)) {
    if (src.fmt == Fmt::Rgb565 || src.fmt == Fmt::Rgb555) {
      const uint16_t* p = reinterpret_cast<const uint16_t*>(src.Row(y));
      for (int i = 0; i < n; ++i) out[i] = p[xs ? xs[i] : x0 + i];
    } else {
      for (int i = 0; i < n; ++i) out[i] = ReadRaw(src, xs ? xs[i] : x0 + i, y);
    }
    return;
  }
  // out is used twice: it first receives argb values, which the switch below then converts in
  // place to the destination's raw format.
  ReadArgbRow(src, y, x0, xs, n, out);
  switch (dst.fmt) {
    case Fmt::Rgb565:
      for (int i = 0; i < n; ++i) out[i] = To565(out[i]);
      break;
    case Fmt::Bgrx32: break;
    case Fmt::Pal1:
    case Fmt::Pal4:
    case Fmt::Pal8: {
      // Remembers the last colour and its index, so a run of equal pixels costs one palette
      // search. The pair starts out valid, as colour 0 is looked up beforehand.
      uint32_t lastIn = 0, lastOut = NearestIndex(dst, 0);
      for (int i = 0; i < n; ++i) {
        if (out[i] != lastIn) lastIn = out[i], lastOut = NearestIndex(dst, out[i]);
        out[i] = lastOut;
      }
      break;
    }
    default:
      for (int i = 0; i < n; ++i) out[i] = ArgbToRaw(dst, out[i]);
      break;
  }
}

// The values in v must already be in d's raw format, and x0 to x0 + n - 1 must lie inside the
// surface.
void WriteRawRow(const Surface& d, int y, int x0, int n, const uint32_t* v) {
  uint8_t* row = d.Row(y);
  switch (d.fmt) {
    case Fmt::Rgb555:
    case Fmt::Rgb565: {
      uint16_t* p = reinterpret_cast<uint16_t*>(row) + x0;
      for (int i = 0; i < n; ++i) p[i] = uint16_t(v[i]);
      return;
    }
    case Fmt::Bgrx32: memcpy(reinterpret_cast<uint32_t*>(row) + x0, v, size_t(n) * 4); return;
    default:
      for (int i = 0; i < n; ++i) WriteRaw(d, x0 + i, y, v[i]);
      return;
  }
}

void ReadRawRow(const Surface& d, int y, int x0, int n, uint32_t* v) {
  for (int i = 0; i < n; ++i) v[i] = ReadRaw(d, x0 + i, y);
}

// ---------------------------------------------------------------------------
// Raster operations (the third byte of the code; bit P*4 + S*2 + D of it gives
// the result for pattern P, source S and destination D).

uint32_t Rop3(uint8_t r, uint32_t p, uint32_t s, uint32_t d) {
  // The operation works on raw pixel values bit by bit, not on colours; on a palette surface it
  // therefore combines indexes. The cases listed are shortcuts for what the loop below would
  // compute.
  switch (r) {
    case 0x00: return 0;
    case 0xFF: return ~0u;
    case 0xCC: return s;
    case 0x33: return ~s;
    case 0x55: return ~d;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0xF0: return p;
    case 0x5A: return p ^ d;
    default: break;
  }
  uint32_t res = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(r & (1 << i))) continue;
    // t has a 1 where the three inputs match combination i. For r = 0xB8 (bits 3, 4, 5 and 7) a
    // position with p = 0, s = 1, d = 1 is i = 3 and gives 1, while p = 1, s = 1, d = 0 is i = 6
    // and gives 0.
    uint32_t t = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    res |= t;
  }
  return res;
}

// Results that differ just in S lie two bits apart, so the shift lays S = 1 over S = 0, and 0x33
// keeps one of each pair. Any difference means S matters: 0xCC gives 0x33, 0xF0 gives 0.
bool RopUsesSource(uint8_t r) { return ((r >> 2) ^ r) & 0x33; }
// The same test for D, whose pairs lie one bit apart: 0x66 gives 0x55 and needs the destination,
// 0xCC gives 0 and does not.
bool RopUsesDest(uint8_t r) { return ((r >> 1) ^ r) & 0x55; }

// Applies rop to one destination row from converted source values.
void ApplyRopRow(const Surface& d, int y, int x0, int n, uint8_t rop, uint32_t pat, const uint32_t* src,
                 uint32_t* tmp) {
  uint32_t mask = RawMask(d.fmt);
  if (RopUsesDest(rop)) {
    // tmp first holds the old destination pixels, so it must not be the buffer that src points to.
    // Callers pass the two separate halves of a Temp.
    ReadRawRow(d, y, x0, n, tmp);
    for (int i = 0; i < n; ++i) tmp[i] = Rop3(rop, pat, src ? src[i] : 0, tmp[i]) & mask;
  } else {
    // The result does not depend on D, so the read of the destination is saved and 0 stands in for
    // it. A null src is likewise read as 0, for operations without a source.
    for (int i = 0; i < n; ++i) tmp[i] = Rop3(rop, pat, src ? src[i] : 0, 0) & mask;
  }
  WriteRawRow(d, y, x0, n, tmp);
}

// Two row buffers, one for converted source values and one for ApplyRopRow's results. Their users
// keep one per thread, so memory is allocated again just when a wider row comes.
struct Temp {
  std::vector<uint32_t> a, b;
  void Fit(int n) {
    // a and b are resized together, so the size of a speaks for both. Pointers from data() must be
    // taken after this call, since growing may move the buffers.
    if (int(a.size()) < n) a.resize(size_t(n)), b.resize(size_t(n));
  }
};

// A private copy of part of a surface, for blits whose source and destination overlap.
struct Snapshot {
  // s points into this memory, so the snapshot has to outlive each use of s, and a copied Snapshot
  // would still point at the first one's pixels.
  std::vector<uint8_t> mem;
  Surface s;
};

// All rows are copied at full width, whatever part the blit needs, so source coordinates stay
// valid for the copy without adjustment.
void TakeSnapshot(const Surface& src, Snapshot* snap) {
  snap->s = src;
  size_t stride = size_t(src.Stride());
  snap->mem.resize(stride * size_t(src.height));
  // The copy runs top-down with a positive pitch even when src has its rows in the other order.
  // Its new top also makes it differ from the destination in the tests that compare top.
  snap->s.top = snap->mem.data();
  snap->s.pitch = ptrdiff_t(stride);
  for (int y = 0; y < src.height; ++y) memcpy(snap->s.Row(y), src.Row(y), stride);
}

// ---------------------------------------------------------------------------
// Blits. dr: the clipped destination; (sx, sy): the source pixel for dr's top-left.

// A copy between two formats, pixel by pixel through convert: Src pixels of s
// from (sx, sy) into the Dst pixels of dr.
template <class Src, class Dst, class Convert>
void ConvertRows(const Surface& d, const RECT& dr, const Surface& s, int sx, int sy, Convert convert) {
  // Nothing is clipped here: dr and the source area of the same size must lie inside their
  // surfaces.
  const int n = dr.right - dr.left;
  for (int r = 0; r < dr.bottom - dr.top; ++r) {
    const Src* sp = reinterpret_cast<const Src*>(s.Row(sy + r)) + sx;
    Dst* dp = reinterpret_cast<Dst*>(d.Row(dr.top + r)) + dr.left;
    for (int i = 0; i < n; ++i) dp[i] = convert(sp[i]);
  }
}

// Tries the quick ways of a plain copy (0xCC) first: equal formats, then direct conversions, then
// a palette table. What remains goes row by row through a buffer. s may be null if rop does not
// use a source; 0xCC does, so there it must be set.
void BlitRect(const Surface& d, const RECT& dr, const Surface* s, int sx, int sy, uint8_t rop, uint32_t pat) {
  int n = dr.right - dr.left;
  int rows = dr.bottom - dr.top;
  if (n <= 0 || rows <= 0) return;
  // Rows run upwards when the copy moves down within one surface.
  bool upward = s && s->top == d.top && sy < dr.top;
  // Formats below 8 bits per pixel are kept out, because their pixels may start in the middle of a
  // byte and cannot be moved as whole bytes.
  if (rop == 0xCC && s->fmt == d.fmt && (s->bpp > 8 || memcmp(s->palette, d.palette, sizeof d.palette) == 0) &&
      s->bpp >= 8) {
    size_t bytes = size_t(n) * size_t(d.bpp / 8);
    if (s->pitch == d.pitch && size_t(d.Stride()) == bytes && dr.left == 0 && sx == 0) {
      // Whole rows of equal layout: one block (the lowest row address first).
      int first = d.pitch > 0 ? 0 : rows - 1;
      memmove(d.Row(dr.top + first), s->Row(sy + first), bytes * size_t(rows));
      return;
    }
    for (int i = 0; i < rows; ++i) {
      // Moving rows 0 to 9 down by one must begin with row 9; starting at row 0 would overwrite
      // row 1 before it is read. Overlap within one row is left to memmove.
      int r = upward ? rows - 1 - i : i;
      memmove(d.Row(dr.top + r) + size_t(dr.left) * (d.bpp / 8), s->Row(sy + r) + size_t(sx) * (s->bpp / 8), bytes);
    }
    return;
  }
  if (rop == 0xCC && s->fmt == Fmt::Bgrx32 && d.fmt == Fmt::Rgb565) {
    ConvertRows<uint32_t, uint16_t>(d, dr, *s, sx, sy, [](uint32_t p) { return To565(p); });
    return;
  }
  if (rop == 0xCC && s->fmt == Fmt::Rgb565 && d.fmt == Fmt::Bgrx32) {
    ConvertRows<uint16_t, uint32_t>(d, dr, *s, sx, sy, [](uint16_t p) { return Argb565(p); });
    return;
  }
  if (rop == 0xCC && s->fmt == Fmt::Pal8 && (d.fmt == Fmt::Rgb565 || d.fmt == Fmt::Bgrx32)) {
    // Each palette entry converted once, then one look-up a pixel.
    uint32_t table[256];
    // All 256 entries are converted, so no pixel value can fall outside the table, whatever the
    // palette's size.
    for (int i = 0; i < 256; ++i) table[i] = ArgbToRaw(d, s->palette[i]);
    for (int r = 0; r < rows; ++r) {
      const uint8_t* sp = s->Row(sy + r) + sx;
      if (d.fmt == Fmt::Rgb565) {
        uint16_t* dp = reinterpret_cast<uint16_t*>(d.Row(dr.top + r)) + dr.left;
        int i = 0;
        for (; i + 4 <= n; i += 4) {  // four pixels a store
          // The first pixel goes into the lowest 16 bits, which a little-endian processor stores
          // first. Each table value must fit in 16 bits, or it would spill into its neighbour.
          const uint64_t v = uint64_t(table[sp[i]]) | uint64_t(table[sp[i + 1]]) << 16 |
                             uint64_t(table[sp[i + 2]]) << 32 | uint64_t(table[sp[i + 3]]) << 48;
          // memcpy is used because dp + i need not be aligned for a 64-bit store.
          memcpy(dp + i, &v, sizeof v);
        }
        // The zero to three pixels left over: for n = 10 the loop above writes 8 and this one 2.
        for (; i < n; ++i) dp[i] = uint16_t(table[sp[i]]);
      } else {
        uint32_t* dp = reinterpret_cast<uint32_t*>(d.Row(dr.top + r)) + dr.left;
        for (int i = 0; i < n; ++i) dp[i] = table[sp[i]];
      }
    }
    return;
  }
  static thread_local Temp temp;
  temp.Fit(n);
  for (int i = 0; i < rows; ++i) {
    int r = upward ? rows - 1 - i : i;
    // The whole row is read into the buffer before any of it is written, so a sideways overlap
    // within one surface does no harm here either.
    if (s) ReadRowAs(*s, sy + r, sx, nullptr, n, d, temp.a.data());
    if (rop == 0xCC)
      WriteRawRow(d, dr.top + r, dr.left, n, temp.a.data());
    else
      ApplyRopRow(d, dr.top + r, dr.left, n, rop, pat, s ? temp.a.data() : nullptr, temp.b.data());
  }
}

// Nearest-neighbour map of n destination positions onto m source positions from
// src0 (mirrored when flip), sampled at the centre of each destination pixel.
void NearestMap(int n, int m, int src0, bool flip, int first, int count, std::vector<int>& out) {
  // first and count pick a part of the n positions, so a clipped piece gets the same source pixels
  // as the full picture would give it. n must not be 0.
  out.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    // This is the floor of (i + 0.5) * m / n in whole numbers. For n = 3 and m = 2 it gives 0, 1,
    // 1, and for n = 2 and m = 4 it gives 1, 3. The largest result is m - 1. The 64-bit product
    // keeps large sizes from overflowing.
    int k = int(((2 * int64_t(first + i) + 1) * m) / (2 * int64_t(n)));
    out[size_t(i)] = src0 + (flip ? m - 1 - k : k);
  }
}

// Scaled blit: columns xs and rows ys of the source for each destination pixel of dr.
void StretchRect(const Surface& d, const RECT& dr, const Surface& s, const std::vector<int>& xs,
                 const std::vector<int>& ys, uint8_t rop, uint32_t pat) {
  int n = dr.right - dr.left;
  int rows = dr.bottom - dr.top;
  static thread_local Temp temp;
  temp.Fit(n);
  // With equal 16- or 32-bit formats and a plain copy, raw pixels can be picked straight from the
  // source row without a buffer.
  bool same16 = rop == 0xCC && s.fmt == d.fmt && (d.fmt == Fmt::Rgb565 || d.fmt == Fmt::Rgb555);
  bool same32 = rop == 0xCC && s.fmt == d.fmt && d.fmt == Fmt::Bgrx32;
  // No row in ys is negative, since TrimMap has removed those, so the first row is not mistaken
  // for a repeat.
  int lastSy = -1;
  for (int r = 0; r < rows; ++r) {
    int sy = ys[size_t(r)];
    uint8_t* drow = d.Row(dr.top + r);
    // When enlarging, several rows share one source row. Repeating the written row is right for a
    // plain copy alone: other operations mix in the old destination, which differs from row to
    // row. Pixels under 8 bits cannot be copied as bytes.
    if (sy == lastSy && rop == 0xCC && d.bpp >= 8) {
      // The same source row again: repeat the row just written.
      size_t bpp = size_t(d.bpp) / 8;
      memcpy(drow + size_t(dr.left) * bpp, d.Row(dr.top + r - 1) + size_t(dr.left) * bpp, size_t(n) * bpp);
      continue;
    }
    lastSy = sy;
    if (same16) {
      const uint16_t* sp = reinterpret_cast<const uint16_t*>(s.Row(sy));
      uint16_t* dp = reinterpret_cast<uint16_t*>(drow) + dr.left;
      const int* x = xs.data();
      for (int i = 0; i < n; ++i) dp[i] = sp[x[i]];
      continue;
    }
    if (same32) {
      const uint32_t* sp = reinterpret_cast<const uint32_t*>(s.Row(sy));
      uint32_t* dp = reinterpret_cast<uint32_t*>(drow) + dr.left;
      const int* x = xs.data();
      for (int i = 0; i < n; ++i) dp[i] = sp[x[i]];
      continue;
    }
    ReadRowAs(s, sy, 0, xs.data(), n, d, temp.a.data());
    if (rop == 0xCC)
      WriteRawRow(d, dr.top + r, dr.left, n, temp.a.data());
    else
      ApplyRopRow(d, dr.top + r, dr.left, n, rop, pat, temp.a.data(), temp.b.data());
  }
}

// Keeps the part of a destination range [*lo, *hi) whose source positions lie in
// [0, limit); the map is monotonic, so the valid part is one run.
void TrimMap(std::vector<int>& map, int* lo, int limit) {
  // For a source 4 wide, the map -1, 0, 1, 2, 3, 4 with *lo = 10 gives a = 1 and b = 5: 0 to 3
  // remain and *lo becomes 11. If nothing is valid the map ends up empty.
  size_t a = 0, b = map.size();
  while (a < b && (map[a] < 0 || map[a] >= limit)) ++a;
  while (b > a && (map[b - 1] < 0 || map[b - 1] >= limit)) --b;
  // The tail goes first; removing the front first would shift the entries and make b wrong.
  map.erase(map.begin() + ptrdiff_t(b), map.end());
  map.erase(map.begin(), map.begin() + ptrdiff_t(a));
  *lo += int(a);
}

struct StretchPlan {
  RECT dr;  // clipped destination
  // xs[i] is the source column for destination column dr.left + i, and ys likewise for rows. Their
  // sizes equal dr's width and height, which the drawing loops rely on.
  std::vector<int> xs, ys;
};

// Plans a scaled copy of source rect (xs0, ys0, cxs, cys) onto destination rect
// (x, y, cx, cy), either width possibly negative (mirroring); false when nothing shows.
bool PlanStretch(const RECT& clip, int x, int y, int cx, int cy, const Surface& s, int xs0, int ys0, int cxs,
                 int cys, StretchPlan* plan) {
  // A negative extent runs from its start pixel backwards: (w - 1, -w) covers 0..w-1.
  bool flipX = false, flipY = false;
  // x = 9 with cx = -10 becomes x = 0, cx = 10, mirrored. The source extent toggles the same flag,
  // so a picture negative on both sides is not mirrored.
  if (cx < 0) x += cx + 1, cx = -cx, flipX = !flipX;
  if (cy < 0) y += cy + 1, cy = -cy, flipY = !flipY;
  if (cxs < 0) xs0 += cxs + 1, cxs = -cxs, flipX = !flipX;
  if (cys < 0) ys0 += cys + 1, cys = -cys, flipY = !flipY;
  // Zero sizes must stop here, because NearestMap divides by the destination size and needs at
  // least one source pixel.
  if (cx == 0 || cy == 0 || cxs == 0 || cys == 0) return false;
  RECT full = {x, y, x + cx, y + cy};
  if (!RectIntersect(&plan->dr, full, clip)) return false;
  // The map is computed from the unclipped position x and size cx, so pieces of one picture drawn
  // through several clip rectangles fit together without a seam.
  NearestMap(cx, cxs, xs0, flipX, plan->dr.left - x, plan->dr.right - plan->dr.left, plan->xs);
  NearestMap(cy, cys, ys0, flipY, plan->dr.top - y, plan->dr.bottom - plan->dr.top, plan->ys);
  LONG left = plan->dr.left, top = plan->dr.top;
  int lo = left;
  // Destination pixels whose source column lies outside the source are dropped from the plan and
  // keep their old contents; dr is narrowed to match.
  TrimMap(plan->xs, &lo, s.width);
  plan->dr.left = lo;
  plan->dr.right = lo + LONG(plan->xs.size());
  lo = top;
  TrimMap(plan->ys, &lo, s.height);
  plan->dr.top = lo;
  plan->dr.bottom = lo + LONG(plan->ys.size());
  // True promises at least one column and one row; BlendPlan reads xs[0] on the strength of that.
  return !plan->xs.empty() && !plan->ys.empty();
}

// The pattern is a single raw value in d's format, found once per blit. A missing or null brush
// gives 0.
uint32_t BrushRaw(Dc* dc, const Surface& d) {
  Brush* b = FindAs<Brush>(dc->brush, Kind::Brush);
  return b && !b->null ? ArgbToRaw(d, ArgbFromColorref(b->color)) : 0;
}

// A blit with raster operation rop onto the destination rectangle full (device
// coordinates) in each piece of the DC's clip; the source pixel of a destination
// pixel lies (sx0, sy0) from it.
void BlitClipped(Dc* dc, const Surface& d, const RECT& full, const Surface* s, int sx0, int sy0, uint8_t rop) {
  uint32_t pat = BrushRaw(dc, d);
  ForEachClip(dc, [&](const RECT& clip) {
    RECT dr;
    if (!RectIntersect(&dr, full, clip)) return;
    // Black and white are converted as colours. A raw 0 or all ones would be a palette index on a
    // palette surface and could show any colour.
    if (rop == 0x00 || rop == 0xFF)
      FillRaw(d, dr, ArgbToRaw(d, rop ? 0xFFFFFF : 0));
    else
      BlitRect(d, dr, s, dr.left + sx0, dr.top + sy0, rop, pat);
  });
}

// Whether a DC may draw anywhere.
bool CanDraw(Dc* dc) {
  // Lets SourceApart skip the copy of a whole surface when the clip is empty and nothing would be
  // drawn.
  RECT b = DcClipBounds(dc);
  return b.left < b.right && b.top < b.bottom;
}

// The source of a stretched, keyed or blended copy: s itself or, when it shares
// its pixels with the destination d, a private copy in snap to read from.
const Surface* SourceApart(const Surface* s, const Surface& d, Dc* dc, Snapshot* snap) {
  // Surfaces count as sharing pixels when their top pointers are equal. A scaled copy reads source
  // rows in no order that would keep them ahead of the writes, so it needs the copy.
  if (s->top != d.top || !CanDraw(dc)) return s;
  TakeSnapshot(*s, snap);
  // The result points into snap, so the caller must keep snap alive until the last clip piece is
  // drawn.
  return &snap->s;
}

// Destination of a blit: the DC, its surface and its clip bounds; sets the error.
bool Target(HDC hdc, Dc** dc, Surface** s) {
  *dc = FindDc(hdc);
  *s = *dc ? DcSurface(*dc) : nullptr;
  // An unknown handle and a DC without a surface end in the same error, and the caller just
  // returns its failure value.
  if (!*s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

// Source of a blit: the DC and its surface; sets the error.
bool Source(HDC hdc, Dc** dc, const Surface** s) {
  *dc = FindDc(hdc);
  *s = *dc ? DcSurface(*dc) : nullptr;
  if (!*s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

// A source surface from a device context or, for TransparentImage, a bitmap.
const Surface* SourceOf(HANDLE h, POINT* origin) {
  *origin = {0, 0};
  // A DC is tried first and brings its own origin; a bitmap starts at (0, 0). A null result sets
  // no error here; that is left to the caller.
  if (Dc* dc = FindDc(static_cast<HDC>(h))) {
    *origin = dc->origin;
    return DcSurface(dc);
  }
  if (Bitmap* b = FindBitmap(h)) return &b->s;
  return nullptr;
}

// Colour-keyed scaled copy.
void KeyedStretch(const Surface& d, const StretchPlan& p, const Surface& s, uint32_t key) {
  // The top byte of a 32-bit pixel is left out of the comparison, so a pixel with the key's colour
  // is transparent whatever that byte holds.
  uint32_t keyMask = s.fmt == Fmt::Bgrx32 ? 0xFFFFFF : RawMask(s.fmt);
  key &= keyMask;
  int n = p.dr.right - p.dr.left;
  for (int r = 0; r < p.dr.bottom - p.dr.top; ++r) {
    int sy = p.ys[size_t(r)];
    int y = p.dr.top + r;
    if (s.fmt == Fmt::Rgb565 && d.fmt == Fmt::Rgb565) {
      const uint16_t* sp = reinterpret_cast<const uint16_t*>(s.Row(sy));
      uint16_t* dp = reinterpret_cast<uint16_t*>(d.Row(y)) + p.dr.left;
      for (int i = 0; i < n; ++i) {
        uint16_t v = sp[p.xs[size_t(i)]];
        // Pixels equal to the key are skipped, which leaves the destination showing through.
        if (v != key) dp[i] = v;
      }
      continue;
    }
    for (int i = 0; i < n; ++i) {
      uint32_t raw = ReadRaw(s, p.xs[size_t(i)], sy);
      if ((raw & keyMask) == key) continue;
      // Equal formats above 8 bits keep the raw value. Palette surfaces go through colours even
      // when the formats match, since their palettes may differ.
      uint32_t out = s.fmt == d.fmt && s.bpp > 8 ? raw : ArgbToRaw(d, RawToArgb(s, raw));
      WriteRaw(d, p.dr.left + i, y, out);
    }
  }
}

// ---------------------------------------------------------------------------
// Alpha blending

inline uint32_t Div255(uint32_t x) {
  // Division by 255, rounded, without a divide, for x up to 255 * 255. For 128 * 255 = 32640 it
  // adds up to 32768, then (32768 + 128) >> 8 = 128.
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// One pixel: s over d (argb), with constant alpha k and, when perPixel, the
// source's premultiplied alpha.
inline uint32_t BlendPixel(uint32_t s, uint32_t d, uint32_t k, bool perPixel) {
  uint32_t out = 0;
  if (perPixel) {
    uint32_t a = s >> 24;
    if (k != 255) {
      // The constant alpha scales the pixel's alpha here and its colours below, so the source
      // stays premultiplied. With a = 128 and k = 128 the alpha becomes 64 and the destination
      // keeps a share of 191.
      a = Div255(a * k);
    }
    uint32_t inv = 255 - a;
    for (int shift = 0; shift <= 24; shift += 8) {
      uint32_t sc = (s >> shift) & 0xFF;
      if (k != 255) sc = Div255(sc * k);
      uint32_t c = sc + Div255(((d >> shift) & 0xFF) * inv);
      // A source channel may be larger than its alpha allows: 200 with alpha 0 over 100 makes 300.
      // Without the limit the sum would carry into the next channel.
      out |= (c > 255 ? 255 : c) << shift;
    }
  } else {
    // Here the weights k and inv add up to 255, so the sum is at most 255 * 255 and no limit is
    // needed. The top byte is mixed like a colour channel.
    uint32_t inv = 255 - k;
    for (int shift = 0; shift <= 24; shift += 8)
      out |= Div255(((s >> shift) & 0xFF) * k + ((d >> shift) & 0xFF) * inv) << shift;
  }
  return out;
}

// Premultiplied source over RGB565 at full constant alpha: c = s + d * (255 - a) / 255
// per channel. Without branches: a = 0 keeps d and a = 255 gives s exactly.
void BlendRow565Premultiplied(uint16_t* dp, const uint32_t* sp, int n) {
  int i = 0;
#ifdef __SSE2__
  // Eight pixels at a time in 16-bit lanes; the same arithmetic as below.
  const __m128i ff = _mm_set1_epi16(255), round = _mm_set1_epi16(128), low8 = _mm_set1_epi32(0xFF);
  for (; i + 8 <= n; i += 8) {
    __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + i));
    __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + i + 4));
    // Each colour's eight values are gathered into one register of 16-bit lanes. The signed
    // packing cannot saturate, since masking leaves at most 255.
    __m128i sb = _mm_packs_epi32(_mm_and_si128(s0, low8), _mm_and_si128(s1, low8));
    __m128i sg = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(s0, 8), low8), _mm_and_si128(_mm_srli_epi32(s1, 8), low8));
    __m128i sr =
        _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(s0, 16), low8), _mm_and_si128(_mm_srli_epi32(s1, 16), low8));
    __m128i inv = _mm_sub_epi16(ff, _mm_packs_epi32(_mm_srli_epi32(s0, 24), _mm_srli_epi32(s1, 24)));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + i));
    __m128i r5 = _mm_srli_epi16(d, 11);
    __m128i g6 = _mm_and_si128(_mm_srli_epi16(d, 5), _mm_set1_epi16(63));
    __m128i b5 = _mm_and_si128(d, _mm_set1_epi16(31));
    // Widens 5 bits to 8 by repeating the top bits below, so that 0 stays 0 and 31 becomes 248 + 7
    // = 255; a plain shift would stop at 248 and darken white.
    __m128i dr = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
    __m128i dg = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
    __m128i db = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
    auto div255 = [&](__m128i x) {
      // The sums stay within an unsigned 16-bit lane: 65025 + 128 + 254 = 65407. The shifts must
      // be the logical ones, as values above 32767 would look negative to arithmetic shifts.
      x = _mm_add_epi16(x, round);
      return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    __m128i r = _mm_min_epi16(_mm_add_epi16(sr, div255(_mm_mullo_epi16(dr, inv))), ff);
    __m128i g = _mm_min_epi16(_mm_add_epi16(sg, div255(_mm_mullo_epi16(dg, inv))), ff);
    __m128i b = _mm_min_epi16(_mm_add_epi16(sb, div255(_mm_mullo_epi16(db, inv))), ff);
    // The low bits of red and green are masked off before shifting, or they would land in the bits
    // of the channel below.
    __m128i out = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, _mm_set1_epi16(0xF8)), 8),
                               _mm_or_si128(_mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(0xFC)), 3),
                                            _mm_srli_epi16(b, 3)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i), out);
  }
#endif
  // Finishes the last pixels, at most seven with SSE2 (n = 19 leaves 3), or does the whole row
  // without it. A change to the rounding here must be made above too, or the end of a row would
  // differ visibly.
  for (; i < n; ++i) {
    uint32_t s = sp[i], d = dp[i];
    uint32_t inv = 255 - (s >> 24);
    uint32_t r5 = d >> 11, g6 = (d >> 5) & 63, b5 = d & 31;
    uint32_t r = ((s >> 16) & 0xFF) + Div255(((r5 << 3) | (r5 >> 2)) * inv);
    uint32_t g = ((s >> 8) & 0xFF) + Div255(((g6 << 2) | (g6 >> 4)) * inv);
    uint32_t b = (s & 0xFF) + Div255(((b5 << 3) | (b5 >> 2)) * inv);
    r = r > 255 ? 255 : r;
    g = g > 255 ? 255 : g;
    b = b > 255 ? 255 : b;
    dp[i] = uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
  }
}

void BlendRow565(uint16_t* dp, const uint32_t* sp, int n, uint32_t k, bool perPixel) {
  // Per-pixel alpha without a constant alpha has its own quicker row. Other cases widen each
  // destination pixel to argb, blend it with BlendPixel and pack it again.
  if (perPixel && k == 255) return BlendRow565Premultiplied(dp, sp, n);
  for (int i = 0; i < n; ++i) {
    uint32_t s = sp[i];
    if (perPixel && k == 255) {
      uint32_t a = s >> 24;
      if (a == 0) continue;
      if (a == 255) {
        dp[i] = To565(s);
        continue;
      }
    }
    dp[i] = To565(BlendPixel(s, Argb565(dp[i]), k, perPixel));
  }
}

void BlendRow32(uint32_t* dp, const uint32_t* sp, int n, uint32_t k, bool perPixel) {
  for (int i = 0; i < n; ++i) {
    uint32_t s = sp[i];
    // These shortcuts hold just for k = 255; a smaller constant alpha would still have to scale an
    // opaque pixel. The opaque case copies the source's top byte along with its colour.
    if (perPixel && k == 255) {
      uint32_t a = s >> 24;
      if (a == 0) continue;
      if (a == 255) {
        dp[i] = s;
        continue;
      }
    }
    dp[i] = BlendPixel(s, dp[i], k, perPixel);
  }
}

// Blends the source into the planned destination; identity: the sizes are equal.
void BlendPlan(const Surface* d, const StretchPlan& plan, const Surface* s, uint32_t k, bool perPixel,
               bool identity) {
  int n = plan.dr.right - plan.dr.left;
  static thread_local Temp temp;
  temp.Fit(n);
  for (int r = 0; r < plan.dr.bottom - plan.dr.top; ++r) {
    int yDst = plan.dr.top + r;
    int ySrcRow = plan.ys[size_t(r)];
    // row may point straight into the source surface instead of the buffer, so it is read-only;
    // changes to the pixels have to go through temp.a.
    const uint32_t* row = temp.a.data();
    if (identity && s->fmt == Fmt::Bgrx32)
      row = reinterpret_cast<const uint32_t*>(s->Row(ySrcRow)) + plan.xs[0];
    else if (identity)
      ReadArgbRow(*s, ySrcRow, plan.xs[0], nullptr, n, temp.a.data());
    else
      ReadArgbRow(*s, ySrcRow, 0, plan.xs.data(), n, temp.a.data());
    if (!perPixel && s->fmt != Fmt::Bgrx32)
      for (int i = 0; i < n; ++i) temp.a[size_t(i)] |= 0xFF000000;
    if (d->fmt == Fmt::Rgb565) {
      BlendRow565(reinterpret_cast<uint16_t*>(d->Row(yDst)) + plan.dr.left, row, n, k, perPixel);
    } else if (d->fmt == Fmt::Bgrx32) {
      BlendRow32(reinterpret_cast<uint32_t*>(d->Row(yDst)) + plan.dr.left, row, n, k, perPixel);
    } else {
      for (int i = 0; i < n; ++i) {
        int xd = plan.dr.left + i;
        // Other formats are blended pixel by pixel as colours; on a palette surface each result is
        // matched to the nearest entry again.
        uint32_t dv = RawToArgb(*d, ReadRaw(*d, xd, yDst));
        WriteRaw(*d, xd, yDst, ArgbToRaw(*d, BlendPixel(row[i], dv, k, perPixel)));
      }
    }
  }
}


}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL BitBlt(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int xSrc, int ySrc, DWORD rop) {
  Lock lock(Mutex());
  Dc* dc;
  Surface* d;
  if (!Target(hdst, &dc, &d)) return FALSE;
  uint8_t r = uint8_t(rop >> 16);
  const Surface* s = nullptr;
  POINT so = {0, 0};
  // hsrc is looked at only when the operation needs a source, so a pattern or fill operation works
  // with a null source handle.
  if (RopUsesSource(r)) {
    Dc* sdc;
    if (!Source(hsrc, &sdc, &s)) return FALSE;
    so = sdc->origin;
  }
  // Comes after the handle checks, so a bad handle fails even for an empty area. Unlike
  // StretchBlt, a negative size here draws nothing.
  if (cx <= 0 || cy <= 0) return TRUE;
  x += dc->origin.x, y += dc->origin.y;
  RECT full = {x, y, x + cx, y + cy};
  // With x = 10 and xSrc = 3 (both origins 0) sx0 is -7, so destination column 10 reads source
  // column 3.
  int sx0 = xSrc + so.x - x, sy0 = ySrc + so.y - y;  // source = destination + offset
  if (s) {
    // The source's bounds in destination coordinates: with sx0 = -7 and a width of 20 they run
    // from 7 to 27. Destination pixels outside them are left as they are.
    RECT sb = {-sx0, -sy0, s->width - sx0, s->height - sy0};
    if (!RectIntersect(&full, full, sb)) return TRUE;
  }
  Snapshot snap;
  if (s && s->top == d->top && dc->windowDc && dc->visible.size() > 1) {
    // A copy within one surface in several pieces: each piece reads the pixels as
    // they were before the copy.
    TakeSnapshot(*s, &snap);
    s = &snap.s;
  }
  BlitClipped(dc, *d, full, s, sx0, sy0, r);
  return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int cx, int cy, DWORD rop) {
  Lock lock(Mutex());
  Dc* dc;
  Surface* d;
  if (!Target(hdc, &dc, &d)) return FALSE;
  uint8_t r = uint8_t(rop >> 16);
  // There is no source DC here, so an operation that reads one is refused before anything is
  // drawn.
  if (RopUsesSource(r)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A negative width extends to the left of x: x = 10 with cx = -4 covers columns 6 to 9. A zero
  // size ends up as an empty rectangle, which the clipping drops.
  if (cx < 0) x += cx, cx = -cx;
  if (cy < 0) y += cy, cy = -cy;
  x += dc->origin.x, y += dc->origin.y;
  RECT full = {x, y, x + cx, y + cy};
  BlitClipped(dc, *d, full, nullptr, 0, 0, r);
  return TRUE;
}

BOOL StretchBlt(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int xSrc, int ySrc, int cxSrc, int cySrc,
                DWORD rop) {
  // BitBlt and PatBlt take the lock again while it is held here, so Mutex() must be one that its
  // owning thread can lock repeatedly.
  Lock lock(Mutex());
  // Equal sizes are a plain copy.
  if (cx == cxSrc && cy == cySrc && cx > 0 && cy > 0) return BitBlt(hdst, x, y, cx, cy, hsrc, xSrc, ySrc, rop);
  Dc* dc;
  Surface* d;
  if (!Target(hdst, &dc, &d)) return FALSE;
  uint8_t r = uint8_t(rop >> 16);
  // This has to come before the origin is added to x and y, because PatBlt adds it itself.
  if (!RopUsesSource(r)) return PatBlt(hdst, x, y, cx, cy, rop);
  Dc* sdc;
  const Surface* s;
  if (!Source(hsrc, &sdc, &s)) return FALSE;
  x += dc->origin.x, y += dc->origin.y;
  Snapshot snap;
  s = SourceApart(s, *d, dc, &snap);
  uint32_t pat = BrushRaw(dc, *d);
  ForEachClip(dc, [&](const RECT& clip) {
    StretchPlan plan;
    if (PlanStretch(clip, x, y, cx, cy, *s, xSrc + sdc->origin.x, ySrc + sdc->origin.y, cxSrc, cySrc, &plan))
      StretchRect(*d, plan.dr, *s, plan.xs, plan.ys, r, pat);
  });
  return TRUE;
}

BOOL TransparentImage(HDC hdst, int x, int y, int cx, int cy, HANDLE hsrc, int xSrc, int ySrc, int cxSrc, int cySrc,
                      COLORREF transparent) {
  Lock lock(Mutex());
  Dc* dc;
  Surface* d;
  if (!Target(hdst, &dc, &d)) return FALSE;
  POINT so;
  const Surface* s = SourceOf(hsrc, &so);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Mirroring is refused. Sizes of 0 pass this test, PlanStretch then finds nothing to draw, and
  // the call succeeds.
  if (cx < 0 || cy < 0 || cxSrc < 0 || cySrc < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  x += dc->origin.x, y += dc->origin.y;
  Snapshot snap;
  s = SourceApart(s, *d, dc, &snap);
  // The key is compared in the source's own format: on a 16-bit source, colours that reduce to the
  // same 16 bits are transparent too, and on a palette source the entry nearest to the colour is.
  uint32_t key = ArgbToRaw(*s, ArgbFromColorref(transparent));
  ForEachClip(dc, [&](const RECT& clip) {
    StretchPlan plan;
    if (PlanStretch(clip, x, y, cx, cy, *s, xSrc + so.x, ySrc + so.y, cxSrc, cySrc, &plan))
      KeyedStretch(*d, plan, *s, key);
  });
  return TRUE;
}

BOOL AlphaBlend(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int xSrc, int ySrc, int cxSrc, int cySrc,
                BLENDFUNCTION blend) {
  Lock lock(Mutex());
  Dc* dc;
  Surface* d;
  if (!Target(hdst, &dc, &d)) return FALSE;
  Dc* sdc;
  const Surface* s;
  if (!Source(hsrc, &sdc, &s)) return FALSE;
  // The origin is added first, so that the check below tests real surface coordinates.
  xSrc += sdc->origin.x, ySrc += sdc->origin.y;
  // The source rectangle must lie inside the source, and no size may be negative.
  if (cx < 0 || cy < 0 || cxSrc < 0 || cySrc < 0 || xSrc < 0 || ySrc < 0 || xSrc + cxSrc > s->width ||
      ySrc + cySrc > s->height) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  x += dc->origin.x, y += dc->origin.y;
  uint32_t k = blend.SourceConstantAlpha;
  // Per-pixel alpha needs a source that has it: 32 bits per pixel.
  bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) && s->fmt == Fmt::Bgrx32;
  // A constant alpha of 0 would leave each destination pixel as it is, so the source copy and the
  // blending are saved.
  if (!perPixel && k == 0) return TRUE;
  Snapshot snap;
  s = SourceApart(s, *d, dc, &snap);
  ForEachClip(dc, [&](const RECT& clip) {
    StretchPlan plan;
    if (PlanStretch(clip, x, y, cx, cy, *s, xSrc, ySrc, cxSrc, cySrc, &plan))
      BlendPlan(d, plan, s, k, perPixel, cx == cxSrc && cy == cySrc);
  });
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rc, HBRUSH hbrush) {
  Lock lock(Mutex());
  Dc* dc;
  Surface* d;
  if (!Target(hdc, &dc, &d)) return 0;
  Brush* b = FindAs<Brush>(hbrush, Kind::Brush);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A null brush counts as success and draws nothing, though a missing rectangle has already been
  // reported as an error.
  if (b->null) return 1;
  RECT r = *rc;
  OffsetRect(&r, dc->origin.x, dc->origin.y);
  // Converted once for all clip pieces, which saves a palette search for each of them.
  uint32_t raw = ArgbToRaw(*d, ArgbFromColorref(b->color));
  ForEachClip(dc, [&](const RECT& clip) {
    RECT piece;
    if (RectIntersect(&piece, r, clip)) FillRaw(*d, piece, raw);
  });
  return 1;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Lock lock(Mutex());
  Dc* dc;
  Surface* d;
  if (!Target(hdc, &dc, &d)) return CLR_INVALID;
  x += dc->origin.x, y += dc->origin.y;
  // A pixel outside the clip is not drawn, and the caller learns of it from CLR_INVALID; no error
  // code is set here.
  if (!ClipHas(dc, x, y)) return CLR_INVALID;
  uint32_t raw = ArgbToRaw(*d, ArgbFromColorref(color));
  WriteRaw(*d, x, y, raw);
  // Returns the colour the surface really holds, which may differ from the one asked for: a 16-bit
  // surface has dropped low bits and a palette surface has taken its nearest entry.
  return ColorrefFromArgb(RawToArgb(*d, raw));
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  Lock lock(Mutex());
  Dc* dc;
  Surface* d;
  if (!Target(hdc, &dc, &d)) return CLR_INVALID;
  x += dc->origin.x, y += dc->origin.y;
  // Reading obeys the clip as drawing does, so a pixel outside it gives CLR_INVALID even if the
  // surface has one there.
  if (!ClipHas(dc, x, y)) return CLR_INVALID;
  return ColorrefFromArgb(RawToArgb(*d, ReadRaw(*d, x, y)));
}
