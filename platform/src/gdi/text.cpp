// Fonts and text: the TrueType files of the unit's \Windows folder rendered by
// FreeType, anti-aliased, with faces and glyphs cached; DrawTextW, ExtTextOutW,
// text extents and metrics.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_IDS_H

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "gdi_internal.h"
#include "wcesim/unit.h"

namespace gdi {

namespace {

// The unit's default face: an unknown face name falls back to it.
const char16_t kDefaultFamily[] = u"dejavu sans";

std::u16string Fold(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return s;
}

struct CatalogEntry {
  std::string path;
  long index = 0;
  // The face as the catalogue opened it, kept open for the process: every size of
  // it is a size object of this one face, so the face's tables, character map and
  // the hinter's analysis of its glyphs are made once, not once a size.
  FT_Face face = nullptr;
  std::vector<std::u16string> families;  // folded
  bool bold = false;
  bool italic = false;
};

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l)) {
      fprintf(stderr, "gdi: FreeType cannot start; text is not drawn\n");
      l = nullptr;
    }
    return l;
  }();
  return lib;
}

// The family names a face answers to: FreeType's, and the name table's family and
// typographic family in the Windows (UTF-16) records.
void FamiliesOf(FT_Face face, std::vector<std::u16string>* out) {
  if (face->family_name) {
    std::u16string name;
    for (const char* p = face->family_name; *p; ++p) name += char16_t(uint8_t(*p));
    out->push_back(Fold(name));
  }
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName n;
    if (FT_Get_Sfnt_Name(face, i, &n) || n.platform_id != TT_PLATFORM_MICROSOFT) continue;
    if (n.name_id != TT_NAME_ID_FONT_FAMILY && n.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY) continue;
    std::u16string name;
    for (FT_UInt k = 0; k + 1 < n.string_len; k += 2) name += char16_t((n.string[k] << 8) | n.string[k + 1]);
    name = Fold(name);
    bool known = false;
    for (const auto& f : *out) known = known || f == name;
    if (!known && !name.empty()) out->push_back(name);
  }
}

struct Catalog {
  std::vector<CatalogEntry> entries;
};

// The bytes of a font file, read whole into memory that the catalogue keeps to the
// end of the run (its faces are opened from them, so a font file written over later,
// say by a copy of another font put in its place, changes no text of the run, where a
// face mapped from the file would read the new bytes, or fault on those cut off). The
// memory comes from the surfaces' regions (a file of some hundred kilobytes lands in
// huge pages already present, instead of taking a fault a page); false when the file
// cannot be read whole.
bool ReadFontFile(const std::string& path, const FT_Byte** bytes, FT_Long* size) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  uint8_t* p = nullptr;
  size_t done = 0;
  if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < (off_t(1) << 30) &&
      (p = AllocPixels(size_t(st.st_size))) != nullptr) {
    while (done < size_t(st.st_size)) {
      ssize_t n = read(fd, p + done, size_t(st.st_size) - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
  }
  close(fd);
  if (!p) return false;
  if (done != size_t(st.st_size)) {
    FreePixels(p, size_t(st.st_size));
    return false;
  }
  *bytes = p;
  *size = FT_Long(done);
  return true;
}

bool EndsWithFontExt(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = char(tolower(uint8_t(c)));
  return ext == ".ttf" || ext == ".ttc" || ext == ".otf";
}

const Catalog& TheCatalog() {
  static Catalog* cat = [] {
    Catalog* c = new Catalog;
    FT_Library lib = Library();
    if (!lib) return c;  // FreeType has said why
    const std::string& root = wcesim::UnitRoot();
    std::string folder;
    if (DIR* d = opendir(root.c_str())) {
      while (dirent* e = readdir(d))
        if (strcasecmp(e->d_name, "windows") == 0) folder = root + "/" + e->d_name;
      closedir(d);
    }
    std::vector<std::string> files;
    if (DIR* d = folder.empty() ? nullptr : opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (EndsWithFontExt(e->d_name)) files.push_back(folder + "/" + e->d_name);
      closedir(d);
    }
    if (files.empty()) {
      fprintf(stderr, "gdi: no font files (.ttf, .ttc or .otf) in %s; text is not drawn\n",
              folder.empty() ? "the unit's \\Windows folder" : folder.c_str());
      return c;
    }
    std::sort(files.begin(), files.end());
    for (const std::string& path : files) {
      const FT_Byte* bytes = nullptr;
      FT_Long size = 0;
      if (!ReadFontFile(path, &bytes, &size)) continue;
      long faces = 1, opened = 0;
      for (long i = 0; i < faces; ++i) {
        FT_Face face;
        if (FT_New_Memory_Face(lib, bytes, size, i, &face)) break;
        ++opened;
        faces = face->num_faces;
        CatalogEntry entry;
        entry.path = path;
        entry.index = i;
        entry.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        entry.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        FamiliesOf(face, &entry.families);
        entry.face = face;
        c->entries.push_back(std::move(entry));
      }
      // Bytes that no face was opened from (no font after all) are not kept.
      if (!opened) FreePixels(const_cast<FT_Byte*>(bytes), size_t(size));
    }
    if (c->entries.empty()) fprintf(stderr, "gdi: no usable fonts in %s; text is not drawn\n", folder.c_str());
    return c;
  }();
  return *cat;
}

// The best entry of a family for the wanted weight and slant, or null.
const CatalogEntry* Pick(const std::u16string& family, bool bold, bool italic) {
  const CatalogEntry* best = nullptr;
  int bestScore = 99;
  for (const CatalogEntry& e : TheCatalog().entries) {
    bool member = false;
    for (const auto& f : e.families) member = member || f == family;
    if (!member) continue;
    int score = (e.bold != bold ? 2 : 0) + (e.italic != italic ? 1 : 0);
    if (score < bestScore) bestScore = score, best = &e;
  }
  return best;
}

}  // namespace

struct Glyph {
  int left = 0, top = 0, width = 0, height = 0;
  int advance = 0;
  std::vector<uint8_t> coverage;  // width x height, 0..255
};

// One face at one size, with its glyphs. The face belongs to the catalogue; the size
// is this object's own and is made the face's active size before each use.
struct FontFace {
  FT_Face face = nullptr;
  FT_Size size = nullptr;
  bool synthBold = false, synthItalic = false;
  int ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
  int aveCharWidth = 0, maxCharWidth = 0;
  std::unique_ptr<Glyph> low[0x500];  // Latin, Greek and Cyrillic
  std::unordered_map<uint32_t, std::unique_ptr<Glyph>> high;

  ~FontFace() {
    if (size) FT_Done_Size(size);
  }
  int Height() const { return ascent + descent; }

  const Glyph& Get(uint32_t cp) {
    std::unique_ptr<Glyph>* slot;
    if (cp < 0x500) {
      slot = &low[cp];
    } else {
      slot = &high[cp];
    }
    if (!*slot) *slot = Load(cp);
    return **slot;
  }

  std::unique_ptr<Glyph> Load(uint32_t cp) {
    auto g = std::make_unique<Glyph>();
    if (!face || cp < 0x20) return g;  // control characters take no room
    FT_Activate_Size(size);
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT)) return g;
    FT_GlyphSlot slot = face->glyph;
    if (synthBold) FT_GlyphSlot_Embolden(slot);
    if (synthItalic) FT_GlyphSlot_Oblique(slot);
    g->advance = int((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) || slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
    const FT_Bitmap& b = slot->bitmap;
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    g->width = int(b.width);
    g->height = int(b.rows);
    g->coverage.resize(size_t(g->width) * size_t(g->height));
    for (int y = 0; y < g->height; ++y)
      memcpy(&g->coverage[size_t(y) * size_t(g->width)], b.buffer + ptrdiff_t(y) * b.pitch, size_t(g->width));
    return g;
  }
};

namespace {

// Faces by file, index, size and synthesis; they live as long as the process.
std::map<std::string, std::unique_ptr<FontFace>>& FaceCache() {
  static auto* cache = new std::map<std::string, std::unique_ptr<FontFace>>;
  return *cache;
}

// A face with no font file: text takes no room and draws nothing.
FontFace* EmptyFace(int height) {
  auto& cache = FaceCache();
  std::string key = "-:" + std::to_string(height);
  auto& f = cache[key];
  if (!f) {
    f = std::make_unique<FontFace>();
    f->ascent = height * 4 / 5;
    f->descent = height - f->ascent;
  }
  return f.get();
}

FontFace* Resolve(const LOGFONTW& lf) {
  size_t n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
  std::u16string family = Fold(std::u16string(lf.lfFaceName, n));
  bool bold = lf.lfWeight >= FW_SEMIBOLD;
  bool italic = lf.lfItalic != 0;
  const CatalogEntry* e = family.empty() ? nullptr : Pick(family, bold, italic);
  if (!e) e = Pick(kDefaultFamily, bold, italic);
  if (!e && !TheCatalog().entries.empty()) e = &TheCatalog().entries.front();
  // lfHeight < 0: character (em) height; > 0: cell height; 0: the default cell.
  LONG h = lf.lfHeight == 0 ? 16 : lf.lfHeight;
  if (h == INT32_MIN) h = -16;
  if (h > 2048) h = 2048;
  if (h < -2048) h = -2048;
  if (!e) return EmptyFace(h < 0 ? -h : h);
  bool synthBold = bold && !e->bold, synthItalic = italic && !e->italic;
  std::string key = e->path + ":" + std::to_string(e->index) + ":" + std::to_string(h) + ":" +
                    (synthBold ? "b" : "") + (synthItalic ? "i" : "");
  auto& slot = FaceCache()[key];
  if (slot) return slot.get();
  FT_Face face = e->face;
  FT_Size size = nullptr;
  if (FT_New_Size(face, &size)) {
    fprintf(stderr, "gdi: cannot open font %s\n", e->path.c_str());
    FaceCache().erase(key);
    return EmptyFace(h < 0 ? -h : h);
  }
  FT_Activate_Size(size);
  auto f = std::make_unique<FontFace>();
  f->face = face;
  f->size = size;
  f->synthBold = synthBold;
  f->synthItalic = synthItalic;
  double upem = face->units_per_EM ? face->units_per_EM : 2048;
  double winAscent = face->ascender, winDescent = -face->descender, avg = 0;
  if (TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->usWinAscent + os2->usWinDescent > 0) winAscent = os2->usWinAscent, winDescent = os2->usWinDescent;
    avg = os2->xAvgCharWidth;
  }
  if (winAscent + winDescent <= 0) winAscent = upem * 0.8, winDescent = upem * 0.2;
  double em;
  if (h > 0) {
    em = h * upem / (winAscent + winDescent);
    f->ascent = int(h * winAscent / (winAscent + winDescent) + 0.5);
    f->descent = h - f->ascent;
  } else {
    em = -h;
    f->ascent = int(winAscent * em / upem + 0.5);
    f->descent = int(winDescent * em / upem + 0.5);
  }
  FT_Set_Char_Size(face, 0, FT_F26Dot6(em * 64 + 0.5), 72, 72);
  f->internalLeading = f->Height() - int(em + 0.5);
  if (f->internalLeading < 0) f->internalLeading = 0;
  if (TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
    double gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
    f->externalLeading = gap > 0 ? int(gap * em / upem + 0.5) : 0;
  }
  f->aveCharWidth = avg > 0 ? int(avg * em / upem + 0.5) : f->Get('x').advance;
  f->maxCharWidth = int(face->max_advance_width * em / upem + 0.5);
  slot = std::move(f);
  return slot.get();
}

FontFace* DcFace(Dc* dc) {
  Font* font = FindAs<Font>(dc->font, Kind::Font);
  if (!font) return EmptyFace(16);
  if (!font->face) font->face = Resolve(font->lf);
  return font->face;
}

// UTF-16 to code points; a lone surrogate stands for itself.
std::vector<uint32_t> CodePoints(const char16_t* s, size_t n) {
  std::vector<uint32_t> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

size_t TextLength(const char16_t* s, int count) {
  if (count >= 0) return size_t(count);
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// The width of a line of width w with the character c after it.
int WidthAfter(FontFace* f, int w, uint32_t c, int tabWidth) {
  return c == '\t' && tabWidth > 0 ? (w / tabWidth + 1) * tabWidth : w + f->Get(c).advance;
}

int Width(FontFace* f, const uint32_t* cps, size_t n, int tabWidth) {
  int w = 0;
  for (size_t i = 0; i < n; ++i) w = WidthAfter(f, w, cps[i], tabWidth);
  return w;
}

}  // namespace

void BlendGlyphRow565Plain(uint16_t* row, const uint8_t* cov, int n, uint32_t argb, uint16_t raw) {
  uint32_t tr = (argb >> 16) & 0xFF, tg = (argb >> 8) & 0xFF, tb = argb & 0xFF;
  for (int x = 0; x < n; ++x) {
    uint32_t c = cov[x];
    if (c == 0) continue;
    if (c == 255) {
      row[x] = raw;
      continue;
    }
    uint32_t d = Argb565(row[x]);
    uint32_t r = (((d >> 16) & 0xFF) * (255 - c) + tr * c + 127) / 255;
    uint32_t gg = (((d >> 8) & 0xFF) * (255 - c) + tg * c + 127) / 255;
    uint32_t b = ((d & 0xFF) * (255 - c) + tb * c + 127) / 255;
    row[x] = To565((r << 16) | (gg << 8) | b);
  }
}

namespace {

// v / 255 for every v of 16 bits, without a division.
inline uint32_t Div255(uint32_t v) { return (v + 1 + ((v + 1) >> 8)) >> 8; }

#if defined(__x86_64__) || defined(__i386__)
#define GDI_HAVE_AVX2_CODE 1
// Blends 16 pixels (d) with 16 coverage values (c8) in 16-bit lanes: each channel
// widened, (d * (255 - c) + t * c + 127) / 255 (every sum stays below 65536),
// packed again. Coverage 0 gives d back, 255 the colour. The vector shifts run on
// one unit of the processor only, so the widening and the packing are done with as
// few of them as they can: a 5-bit channel widens to (v << 3 | v >> 2) = v * 33 / 4
// and a 6-bit one to (v << 2 | v >> 4) = v * 65 / 16 (the low bits of v * 8 or v * 4
// are clear, and the part added stays below them), which for red and green is the
// high half of one product of the field where it stands; the division
// ((x + 128) + ((x + 128) >> 8)) >> 8 leaves a channel's top bits where masking
// the sum before the last shift can place them.
struct Glyph565Avx2 {
  __m256i tr, tg, tb, k255, k128;
  __attribute__((target("avx2"))) explicit Glyph565Avx2(uint32_t argb)
      : tr(_mm256_set1_epi16(short((argb >> 16) & 0xFF))),
        tg(_mm256_set1_epi16(short((argb >> 8) & 0xFF))),
        tb(_mm256_set1_epi16(short(argb & 0xFF))),
        k255(_mm256_set1_epi16(255)),
        k128(_mm256_set1_epi16(128)) {}  // the 127 of the rounding and the 1 of the division
  // x + 128 + ((x + 128) >> 8) for x = d * (255 - c) + t * c: the channel is its top byte.
  __attribute__((target("avx2"))) __m256i Sum(__m256i d, __m256i t, __m256i c, __m256i ic) const {
    const __m256i v = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, ic), _mm256_mullo_epi16(t, c)), k128);
    return _mm256_add_epi16(v, _mm256_srli_epi16(v, 8));
  }
  __attribute__((target("avx2"))) __m256i Blend(__m256i d, __m128i c8) const {
    const __m256i c = _mm256_cvtepu8_epi16(c8), ic = _mm256_sub_epi16(k255, c);
    // (r5 << 11) * 264 >> 16 = r5 * 33 / 4; (g6 << 5) * 8320 >> 16 = g6 * 65 / 16.
    const __m256i r8 = _mm256_mulhi_epu16(_mm256_and_si256(d, _mm256_set1_epi16(short(0xF800))), _mm256_set1_epi16(264));
    const __m256i g8 = _mm256_mulhi_epu16(_mm256_and_si256(d, _mm256_set1_epi16(0x07E0)), _mm256_set1_epi16(8320));
    const __m256i b8 =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, _mm256_set1_epi16(0x1F)), _mm256_set1_epi16(33)), 2);
    // Red's top 5 bits end where they belong; green's top 6 move down 5, blue's top 5 down 11.
    const __m256i r = _mm256_and_si256(Sum(r8, tr, c, ic), _mm256_set1_epi16(short(0xF800)));
    const __m256i g = _mm256_srli_epi16(_mm256_and_si256(Sum(g8, tg, c, ic), _mm256_set1_epi16(short(0xFC00))), 5);
    const __m256i b = _mm256_srli_epi16(Sum(b8, tb, c, ic), 11);
    return _mm256_or_si256(_mm256_or_si256(r, g), b);
  }
};

#endif

// The plain arithmetic for one partly covered pixel (0 < c < 255), with the
// division by 255 done by shifts.
inline uint16_t BlendPixel565(uint32_t p, uint32_t c, uint32_t tr, uint32_t tg, uint32_t tb) {
  const uint32_t r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
  const uint32_t r = Div255((r5 << 3 | r5 >> 2) * (255 - c) + tr * c + 127);
  const uint32_t g = Div255((g6 << 2 | g6 >> 4) * (255 - c) + tg * c + 127);
  const uint32_t b = Div255((b5 << 3 | b5 >> 2) * (255 - c) + tb * c + 127);
  return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// A row pixel by pixel: no coverage is left, full coverage takes the colour.
inline void BlendRow565(uint16_t* row, const uint8_t* cov, int n, uint32_t argb, uint16_t raw) {
  const uint32_t tr = (argb >> 16) & 0xFF, tg = (argb >> 8) & 0xFF, tb = argb & 0xFF;
  for (int x = 0; x < n; ++x) {
    const uint32_t c = cov[x];
    if (c == 0) continue;
    row[x] = c == 255 ? raw : BlendPixel565(row[x], c, tr, tg, tb);
  }
}

#if GDI_HAVE_AVX2_CODE
// One row of n pixels, 16 a step: a run of no coverage is left, a run of full
// coverage takes the colour, any other is blended. The last pixels of a row of at
// least 8 take one more step of 16 or 8 ending at the row's end, worked out from
// the pixels as they were before the row was drawn (a pixel's result depends only
// on its own value and coverage, so the overlap is written twice with the same
// value); a row of fewer than 8 goes pixel by pixel.
__attribute__((target("avx2"), always_inline)) inline void BlendRow565Avx2(const Glyph565Avx2& k, __m256i vraw,
                                                                         uint16_t* row, const uint8_t* cov, int n,
                                                                         uint32_t argb, uint16_t raw) {
  if (n < 8) return BlendRow565(row, cov, n, argb, raw);
  if (n < 16) {
    // Two blocks of 8 in one register: the first 8 and the last 8 pixels.
    const __m128i c8 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cov)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cov + n - 8)));
    const __m256i d = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + n - 8)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
    const __m256i out = k.Blend(d, c8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm256_castsi256_si128(out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + n - 8), _mm256_extracti128_si256(out, 1));
    return;
  }
  const __m256i last = k.Blend(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + n - 16)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + n - 16)));
  for (int x = 0; x + 16 <= n; x += 16) {
    const __m128i c8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + x));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(c8, _mm_setzero_si128())) == 0xFFFF) continue;
    __m256i out;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(c8, _mm_set1_epi8(char(0xFF)))) == 0xFFFF)
      out = vraw;
    else
      out = k.Blend(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)), c8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), out);
  }
  if (n % 16 != 0) _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + n - 16), last);
}

// A glyph's rows, with the colour's registers set up once for all of them.
__attribute__((target("avx2"))) void BlendGlyph565Avx2(uint8_t* dst, ptrdiff_t pitch, const uint8_t* cov,
                                                       size_t covPitch, int n, int rows, uint32_t argb, uint16_t raw) {
  const Glyph565Avx2 k(argb);
  const __m256i vraw = _mm256_set1_epi16(short(raw));
  for (int y = 0; y < rows; ++y, dst += pitch, cov += covPitch)
    BlendRow565Avx2(k, vraw, reinterpret_cast<uint16_t*>(dst), cov, n, argb, raw);
}
#endif

}  // namespace

void BlendGlyph565(uint8_t* dst, ptrdiff_t pitch, const uint8_t* cov, size_t covPitch, int n, int rows, uint32_t argb,
                   uint16_t raw) {
  if (n <= 0) return;
#if GDI_HAVE_AVX2_CODE
  static const bool s_bAvx2 = __builtin_cpu_supports("avx2");
  if (s_bAvx2) return BlendGlyph565Avx2(dst, pitch, cov, covPitch, n, rows, argb, raw);
#endif
  for (int y = 0; y < rows; ++y, dst += pitch, cov += covPitch)
    BlendRow565(reinterpret_cast<uint16_t*>(dst), cov, n, argb, raw);
}

void BlendGlyphRow565(uint16_t* row, const uint8_t* cov, int n, uint32_t argb, uint16_t raw) {
  BlendGlyph565(reinterpret_cast<uint8_t*>(row), 0, cov, 0, n, 1, argb, raw);
}

void BlendGlyphRow32(uint32_t* row, const uint8_t* cov, int n, uint32_t argb) {
  const uint32_t tr = (argb >> 16) & 0xFF, tg = (argb >> 8) & 0xFF, tb = argb & 0xFF, rgb = argb & 0xFFFFFF;
  for (int x = 0; x < n; ++x) {
    const uint32_t c = cov[x], d = row[x];
    if (c == 0) continue;
    if (c == 255) {
      row[x] = (d & 0xFF000000) | rgb;
      continue;
    }
    const uint32_t r = (((d >> 16) & 0xFF) * (255 - c) + tr * c + 127) / 255;
    const uint32_t g = (((d >> 8) & 0xFF) * (255 - c) + tg * c + 127) / 255;
    const uint32_t b = ((d & 0xFF) * (255 - c) + tb * c + 127) / 255;
    row[x] = (d & 0xFF000000) | (r << 16) | (g << 8) | b;
  }
}

void BlendGlyphRowPlain(const Surface& s, int x0, int y, const uint8_t* cov, int n, uint32_t argb) {
  uint32_t tr = (argb >> 16) & 0xFF, tg = (argb >> 8) & 0xFF, tb = argb & 0xFF;
  for (int x = x0; x < x0 + n; ++x) {
    uint32_t c = cov[x - x0];
    if (c == 0) continue;
    uint32_t d = RawToArgb(s, ReadRaw(s, x, y));
    uint32_t r = (((d >> 16) & 0xFF) * (255 - c) + tr * c + 127) / 255;
    uint32_t gg = (((d >> 8) & 0xFF) * (255 - c) + tg * c + 127) / 255;
    uint32_t b = ((d & 0xFF) * (255 - c) + tb * c + 127) / 255;
    // The alpha byte of 32-bit pixels is kept.
    WriteRaw(s, x, y, ArgbToRaw(s, (d & 0xFF000000) | (r << 16) | (gg << 8) | b));
  }
}

namespace {

// Blends one glyph's coverage in colour argb into the surface within clip.
void DrawGlyph(const Surface& s, const RECT& clip, const Glyph& g, int penX, int baseline, uint32_t argb,
               uint32_t raw) {
  int x0 = penX + g.left, y0 = baseline - g.top;
  RECT box = {x0, y0, x0 + g.width, y0 + g.height};
  if (!RectIntersect(&box, box, clip)) return;
  const int n = int(box.right - box.left);
  const uint8_t* top = &g.coverage[size_t(box.top - y0) * size_t(g.width) + size_t(box.left - x0)];
  if (s.fmt == Fmt::Rgb565)
    return BlendGlyph565(s.Row(int(box.top)) + box.left * 2, s.pitch, top, size_t(g.width), n,
                         int(box.bottom - box.top), argb, uint16_t(raw));
  for (int y = box.top; y < box.bottom; ++y) {
    const uint8_t* cov = top + size_t(y - box.top) * size_t(g.width);
    if (s.fmt == Fmt::Bgrx32)
      BlendGlyphRow32(reinterpret_cast<uint32_t*>(s.Row(y)) + box.left, cov, n, argb);
    else
      BlendGlyphRowPlain(s, int(box.left), y, cov, n, argb);
  }
}

// Draws a run of code points with its top-left at (x, y) in device coordinates.
void DrawRun(Dc* dc, const Surface& s, const RECT& clip, FontFace* f, const uint32_t* cps, size_t n, int x, int y,
             const int* dx, int tabWidth) {
  uint32_t argb = ArgbFromColorref(dc->textColor);
  uint32_t raw = ArgbToRaw(s, argb);
  int baseline = y + f->ascent;
  int pen = x;
  for (size_t i = 0; i < n; ++i) {
    const Glyph& g = f->Get(cps[i]);
    if (cps[i] == '\t' && tabWidth > 0 && !dx) {
      pen = x + ((pen - x) / tabWidth + 1) * tabWidth;
      continue;
    }
    if (!g.coverage.empty()) DrawGlyph(s, clip, g, pen, baseline, argb, raw);
    pen += dx ? dx[i] : g.advance;
  }
}

void FillOpaque(Dc* dc, const Surface& s, const RECT& clip, RECT r) {
  if (RectIntersect(&r, r, clip)) FillRaw(s, r, ArgbToRaw(s, ArgbFromColorref(dc->bkColor)));
}

bool IsSpace(uint32_t c) { return c == ' ' || c == '\t'; }

struct Line {
  std::vector<uint32_t> cps;
  int width = 0;
};

// Cuts a line to fit maxWidth with "..." at its end.
void Ellipsize(FontFace* f, Line& line, int maxWidth, int tabWidth) {
  if (line.width <= maxWidth) return;
  static const uint32_t dots[3] = {'.', '.', '.'};
  int dotsWidth = Width(f, dots, 3, 0);
  // The longest start of the line that fits with the dots, measured once from the
  // line's start (a start is never narrower than a shorter one).
  size_t keep = 0;
  int kept = 0;  // the width of the start kept
  for (; keep < line.cps.size(); ++keep) {
    const int w = WidthAfter(f, kept, line.cps[keep], tabWidth);
    if (w + dotsWidth > maxWidth) break;
    kept = w;
  }
  line.cps.resize(keep);
  line.cps.insert(line.cps.end(), dots, dots + 3);
  line.width = kept + dotsWidth;  // the dots hold no tab
}

}  // namespace
}  // namespace gdi

using namespace gdi;

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  Lock lock(Mutex());
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_unique<Font>();
  font->lf = *lf;
  return static_cast<HFONT>(AddObject(std::move(font)));
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc || !tm) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  FontFace* f = DcFace(dc);
  Font* font = FindAs<Font>(dc->font, Kind::Font);
  *tm = TEXTMETRICW{};
  tm->tmHeight = f->Height();
  tm->tmAscent = f->ascent;
  tm->tmDescent = f->descent;
  tm->tmInternalLeading = f->internalLeading;
  tm->tmExternalLeading = f->externalLeading;
  tm->tmAveCharWidth = f->aveCharWidth;
  tm->tmMaxCharWidth = f->maxCharWidth;
  tm->tmWeight = font && font->lf.lfWeight ? font->lf.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = font ? font->lf.lfItalic : 0;
  tm->tmUnderlined = font ? font->lf.lfUnderline : 0;
  tm->tmStruckOut = font ? font->lf.lfStrikeOut : 0;
  tm->tmPitchAndFamily = TMPF_VECTOR | TMPF_TRUETYPE | TMPF_FIXED_PITCH | FF_SWISS;  // fixed bit set: variable
  tm->tmCharSet = font ? font->lf.lfCharSet : DEFAULT_CHARSET;
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc || !size || count < 0 || (!text && count > 0)) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  FontFace* f = DcFace(dc);
  std::vector<uint32_t> cps = CodePoints(text, size_t(count));
  size->cx = Width(f, cps.data(), cps.size(), 0);
  size->cy = f->Height();
  return TRUE;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const int* dx) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  Surface* s = dc ? DcSurface(dc) : nullptr;
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if ((!text && count > 0) || count > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FontFace* f = DcFace(dc);
  RECT box = {0, 0, 0, 0};
  if (rc) {
    box = *rc;
    OffsetRect(&box, dc->origin.x, dc->origin.y);
    if (options & ETO_OPAQUE) ForEachClip(dc, [&](const RECT& clip) { FillOpaque(dc, *s, clip, box); });
  }
  bool clipped = rc && (options & ETO_CLIPPED);
  std::vector<uint32_t> cps = CodePoints(text, count);
  // lpDx holds one advance per UTF-16 unit; keep those of the code points.
  std::vector<int> advances;
  if (dx) {
    for (UINT i = 0; i < count; ++i) {
      bool trail = i > 0 && text[i] >= 0xDC00 && text[i] < 0xE000 && text[i - 1] >= 0xD800 && text[i - 1] < 0xDC00;
      if (trail)
        advances.back() += dx[i];
      else
        advances.push_back(dx[i]);
    }
  }
  x += dc->origin.x, y += dc->origin.y;
  int w = 0;
  if (dc->bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
    if (dx)
      for (int a : advances) w += a;
    else
      w = Width(f, cps.data(), cps.size(), 0);
  }
  ForEachClip(dc, [&](RECT clip) {
    if (clipped && !RectIntersect(&clip, clip, box)) return;
    if (dc->bkMode == OPAQUE && !(options & ETO_OPAQUE)) FillOpaque(dc, *s, clip, RECT{x, y, x + w, y + f->Height()});
    DrawRun(dc, *s, clip, f, cps.data(), cps.size(), x, y, dx ? advances.data() : nullptr, 0);
  });
  return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  Surface* s = dc ? DcSurface(dc) : nullptr;
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!rc || (!text && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  FontFace* f = DcFace(dc);
  size_t n = text ? TextLength(text, count) : 0;

  // Prefix characters: "&x" shows x, "&&" shows "&".
  std::u16string str(text ? text : u"", n);
  if (!(format & DT_NOPREFIX)) {
    std::u16string out;
    for (size_t i = 0; i < str.size(); ++i) {
      if (str[i] == u'&') {
        if (i + 1 < str.size() && str[i + 1] == u'&') out += u'&';
        ++i;
        if (i < str.size() && str[i] != u'&') out += str[i];
      } else {
        out += str[i];
      }
    }
    str.swap(out);
  }
  std::vector<uint32_t> cps = CodePoints(str.data(), str.size());
  int tabWidth = (format & DT_EXPANDTABS) ? 8 * (f->aveCharWidth > 0 ? f->aveCharWidth : 1) : 0;
  int maxWidth = rc->right - rc->left;
  bool single = (format & DT_SINGLELINE) != 0;

  // Lines: at line feeds (CR, LF, CR LF), then at word ends where too wide.
  std::vector<Line> lines;
  auto addLine = [&](size_t from, size_t to) {
    Line line;
    for (size_t i = from; i < to; ++i)
      if (!(single && (cps[i] == '\r' || cps[i] == '\n'))) line.cps.push_back(cps[i]);
    line.width = Width(f, line.cps.data(), line.cps.size(), tabWidth);
    lines.push_back(std::move(line));
  };
  auto addWrapped = [&](size_t from, size_t to) {
    if (!(format & DT_WORDBREAK) || single) return addLine(from, to);
    size_t start = from;
    while (true) {
      // Take words while they fit; a word wider than the line stands alone.
      size_t end = start, i = start;
      while (i < to) {
        size_t wordEnd = i;
        while (wordEnd < to && IsSpace(cps[wordEnd])) ++wordEnd;
        while (wordEnd < to && !IsSpace(cps[wordEnd])) ++wordEnd;
        if (end > start && Width(f, &cps[start], wordEnd - start, tabWidth) > maxWidth) break;
        end = i = wordEnd;
      }
      size_t lineEnd = end;
      while (lineEnd > start && IsSpace(cps[lineEnd - 1])) --lineEnd;
      addLine(start, lineEnd);
      start = end;
      while (start < to && IsSpace(cps[start])) ++start;
      if (start >= to) return;
    }
  };
  if (single) {
    addLine(0, cps.size());
  } else {
    size_t from = 0;
    for (size_t i = 0; i <= cps.size(); ++i) {
      if (i == cps.size() || cps[i] == '\n' || cps[i] == '\r') {
        addWrapped(from, i);
        if (i + 1 < cps.size() && cps[i] == '\r' && cps[i + 1] == '\n') ++i;
        from = i + 1;
      }
    }
  }
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))
    for (Line& line : lines) Ellipsize(f, line, maxWidth, tabWidth);

  int lineHeight = f->Height() + ((format & DT_EXTERNALLEADING) ? f->externalLeading : 0);
  int total = lineHeight * int(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& line : lines) widest = line.width > widest ? line.width : widest;
    rc->right = rc->left + widest;
    rc->bottom = rc->top + total;
    return total;
  }

  RECT area = *rc;
  OffsetRect(&area, dc->origin.x, dc->origin.y);
  int y = area.top;
  int result = total;
  if (single && (format & DT_VCENTER)) {
    y = area.top + (area.bottom - area.top - lineHeight) / 2;
    result = y - area.top + lineHeight;
  } else if (single && (format & DT_BOTTOM)) {
    y = area.bottom - lineHeight;
    result = y - area.top + lineHeight;
  }
  ForEachClip(dc, [&](RECT clip) {
    if (!(format & DT_NOCLIP) && !RectIntersect(&clip, clip, area)) return;
    int lineY = y;
    for (const Line& line : lines) {
      int x = area.left;
      if (format & DT_CENTER)
        x = area.left + (maxWidth - line.width) / 2;
      else if (format & DT_RIGHT)
        x = area.right - line.width;
      if (dc->bkMode == OPAQUE) FillOpaque(dc, *s, clip, RECT{x, lineY, x + line.width, lineY + lineHeight});
      DrawRun(dc, *s, clip, f, line.cps.data(), line.cps.size(), x, lineY, nullptr, tabWidth);
      lineY += lineHeight;
    }
  });
  return result;
}
