// Draws the soft keyboard's two legend pictures from its key table: English and
// Russian, 364 x 240 pixels, 8 bits with a palette. The plain legends fill the top
// 121 rows, the shifted ones the rows below; each key has a grid line at its left
// and top edge. Run by the build:
//   keylegend FONT.ttf ENGLISH.bmp RUSSIAN.bmp
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "padkeys.h"

namespace {

const int kWidth = kKeyboardWidth;
const int kHeight = 240;

// Palette: 0..15 a ramp from the key face to the legend colour, then the grid.
const int kRampSize = 16;
// The grid index lies above every ramp level, which is how DrawText's "stronger level wins" test
// keeps text from covering grid lines.
const int kGrid = 16;
const unsigned kFace = 0xE8E8E8, kInk = 0x101010, kGridColour = 0x707070;

// One palette index per pixel, top row first, starting as 0, the key face. Set ignores points
// outside the picture; Get expects coordinates already inside it.
struct Picture {
  std::vector<unsigned char> px = std::vector<unsigned char>(size_t(kWidth) * kHeight, 0);
  void Set(int x, int y, unsigned char v) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) px[size_t(y) * kWidth + x] = v;
  }
  unsigned char Get(int x, int y) const { return px[size_t(y) * kWidth + x]; }
};

// The label of a key that types no character of its own.
std::u16string SpecialLabel(const KeyRecord& k, bool russian) {
  switch (k.vk) {
    case VK_BACK: return u"\u2190";
    case VK_TAB: return u"Tab";
    case VK_CAPITAL: return u"Caps";
    case VK_RETURN: return u"Enter";
    case VK_SHIFT: return u"Shft";
    case VK_UP: return u"\u2191";
    case VK_PRIOR: return u"PgU";
    case VK_CONTROL: return u"Ctl";
    case 0: return russian ? u"RU" : u"EN";
    case VK_LMENU: return u"Alt";
    case VK_SPACE: return u"";
    case VK_INSERT: return u"Ins";
    case VK_DELETE: return u"Del";
    case VK_LEFT: return u"\u2190";
    case VK_DOWN: return u"\u2193";
    case VK_RIGHT: return u"\u2192";
    case VK_NEXT: return u"PgD";
    default: return u"";
  }
}

// Chooses between a fixed label and a character. In Russian the first four rows take their letters
// from g_RussianStrings, where entries 0 to 3 are plain and 4 to 7 shifted: row 2 shifted reads
// entry 6. Rows 1 to 3 have one key before their letters, so index 1 reads character 0, and the
// key at index 0 there must not type a character. Later rows use the key's own characters in both
// languages.
std::u16string Label(int row, int index, bool russian, bool shifted) {
  const KeyRecord& k = g_Keys[row][index];
  bool typesCharacter = k.shifted != 0 && k.vk != VK_SPACE && k.vk != VK_BACK && k.vk != VK_RETURN && k.vk != VK_TAB;
  if (!typesCharacter) return SpecialLabel(k, russian);
  if (russian && row < 4) {
    int n = row == 0 ? index : index - 1;
    return std::u16string(1, g_RussianStrings[row + (shifted ? 4 : 0)][n]);
  }
  return std::u16string(1, char16_t(shifted ? k.shifted : k.ch));
}

// Draws text centred in the box with the face at pixel size px.
void DrawText(FT_Face face, Picture& pic, const std::u16string& text, int left, int top, int right, int bottom) {
  if (text.empty()) return;
  // Words get a smaller size than single characters. The size must be set before measuring, since
  // both passes and the font metrics depend on it.
  FT_Set_Pixel_Sizes(face, 0, text.size() > 1 ? 10 : 14);
  int width = 0;
  // The first pass only adds up advances, so the text can be centred before anything is drawn.
  // Glyphs that fail to load are skipped in both passes, keeping the width consistent. FreeType
  // gives advances in 1/64 pixel, hence the shift by 6.
  for (char16_t c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT)) continue;
    width += int(face->glyph->advance.x >> 6);
  }
  int ascender = int(face->size->metrics.ascender >> 6), descender = int(face->size->metrics.descender >> 6);
  int x = left + (right - left - width) / 2;
  // The descender is negative below the baseline, so the difference is the full line height. In a
  // box from 0 to 24 with ascender 13 and descender -3, the baseline is (24 - 16) / 2 + 13 = 17.
  int baseline = top + (bottom - top - (ascender - descender)) / 2 + ascender;
  for (char16_t c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    for (unsigned gy = 0; gy < bm.rows; ++gy)
      for (unsigned gx = 0; gx < bm.width; ++gx) {
        // Coverage 0..255 becomes ramp level 0..15, rounded down: 128 gives 7, and anything below
        // 17 gives 0 and is not drawn.
        int level = bm.buffer[gy * bm.pitch + gx] * (kRampSize - 1) / 255;
        int px = x + face->glyph->bitmap_left + int(gx), py = baseline - face->glyph->bitmap_top + int(gy);
        // The strict bounds keep text off the box edges, and where glyphs overlap the darker level
        // stays.
        if (level > 0 && px > left && px < right && py > top && py < bottom && level > pic.Get(px, py))
          pic.Set(px, py, (unsigned char)level);
      }
    x += int(face->glyph->advance.x >> 6);
  }
}

Picture DrawLegends(FT_Face face, bool russian) {
  Picture pic;
  for (int half = 0; half < 2; ++half) {
    int dy = half * kKeyboardHeight;
    for (int row = 0; row < kKeyRows; ++row) {
      int top = g_RowEdges[row] + dy, bottom = g_RowEdges[row + 1] + dy;
      for (int x = 0; x < kWidth; ++x) pic.Set(x, top, kGrid);
      // The entry with vk -1 ends a row, but its x is still read as the right edge of the last
      // key, so it must hold a valid position.
      for (int i = 0; g_Keys[row][i].vk != -1; ++i) {
        int left = g_Keys[row][i].x, right = g_Keys[row][i + 1].x;
        for (int y = top; y < bottom; ++y) pic.Set(left, y, kGrid);
        DrawText(face, pic, Label(row, i, russian, half == 1), left, top, right, bottom);
      }
    }
  }
  return pic;
}

void Put16(std::string& out, unsigned v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
void Put32(std::string& out, unsigned v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Blends each 8-bit channel separately; level 0 gives a and level 15 gives b. From 0xE8 to 0x10 at
// level 5: 232 + (16 - 232) * 5 / 15 = 160. The arithmetic is signed because the difference may be
// negative.
unsigned Mix(unsigned a, unsigned b, int level) {
  unsigned out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
    out |= unsigned(ca + (cb - ca) * level / (kRampSize - 1)) << shift;
  }
  return out;
}

bool WriteBmp(const Picture& pic, const char* path) {
  // BMP rows occupy a multiple of 4 bytes; a width of 364 already does, so it needs no padding.
  const int stride = (kWidth + 3) & ~3;
  // The pixels start after all 256 palette entries: 14 + 40 + 1024 = 1078.
  const unsigned paletteBytes = 256 * 4, headerBytes = 14 + 40 + paletteBytes;
  std::string out;
  out += "BM";
  Put32(out, headerBytes + unsigned(stride * kHeight));
  Put32(out, 0);
  Put32(out, headerBytes);
  Put32(out, 40);
  Put32(out, kWidth);
  Put32(out, kHeight);
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);
  Put32(out, unsigned(stride * kHeight));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 256);
  Put32(out, 0);
  for (int i = 0; i < 256; ++i) {
    // Indices above the grid are never drawn and are filled with black so that the palette has its
    // full length.
    unsigned c = i < kRampSize ? Mix(kFace, kInk, i) : i == kGrid ? kGridColour : 0;
    Put32(out, c);  // blue, green, red, reserved in little-endian order
  }
  // A positive height in the header means the bottom row comes first.
  for (int y = kHeight - 1; y >= 0; --y) {
    out.append(reinterpret_cast<const char*>(&pic.px[size_t(y) * kWidth]), size_t(kWidth));
    out.append(size_t(stride - kWidth), '\0');
  }
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose runs even after a short write, and its result counts because buffered bytes may reach
  // the disk only then.
  return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: keylegend FONT.ttf ENGLISH.bmp RUSSIAN.bmp\n");
    return 2;
  }
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face)) {
    fprintf(stderr, "keylegend: cannot open the font %s\n", argv[1]);
    return 1;
  }
  for (int i = 0; i < 2; ++i) {
    // The first pass draws the English picture to argv[2], the second the Russian one to argv[3].
    if (!WriteBmp(DrawLegends(face, i == 1), argv[2 + i])) {
      fprintf(stderr, "keylegend: cannot write %s\n", argv[2 + i]);
      return 1;
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return 0;
}
