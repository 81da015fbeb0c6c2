// UTF-16 <-> UTF-8 and the case folding used for file and key names.
#include <wcesim/unit.h>

namespace wcesim {
namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Expects a value up to U+10FFFF that is no surrogate; ToUtf8 sees to that. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += (char)c;
  } else if (c < 0x800) {
    out += (char)(0xC0 | (c >> 6));
    out += (char)(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += (char)(0xE0 | (c >> 12));
    out += (char)(0x80 | ((c >> 6) & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  } else {
    out += (char)(0xF0 | (c >> 18));
    out += (char)(0x80 | ((c >> 12) & 0x3F));
    out += (char)(0x80 | ((c >> 6) & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += (char16_t)c;
  } else {
    // The 20 bits left are split in halves: U+1F600 becomes 0xF600, giving D83D and DE00.
    c -= 0x10000;
    out += (char16_t)(0xD800 + (c >> 10));
    out += (char16_t)(0xDC00 + (c & 0x3FF));
  }
}
}  // namespace

// A surrogate without its partner becomes U+FFFD, and the unit after it is still converted by
// itself. The result is thus valid UTF-8 for any input.
std::string ToUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// Null gives an empty string; other input must end with a zero unit.
std::string ToUtf8(const char16_t* s) {
  if (!s) return std::string();
  size_t n = 0;
  while (s[n]) ++n;
  return ToUtf8(std::u16string(s, n));
}

std::u16string FromUtf8(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    // A run of ASCII bytes, a unit each, appended at once.
    size_t ascii = i;
    while (ascii < n && (unsigned char)s[ascii] < 0x80) ++ascii;
    if (ascii > i) {
      const size_t at = out.size();
      out.resize(at + (ascii - i));
      for (char16_t* d = &out[at]; i < ascii; ++i) *d++ = (char16_t)(unsigned char)s[i];
      continue;
    }
    unsigned char b = (unsigned char)s[i];
    // C0 and C1 could only start overlong forms, and F5 and up only values above U+10FFFF. These
    // and stray continuation bytes give -1.
    int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    // Also catches a sequence cut off by the end of the text, so the loop below never reads past
    // it.
    if (extra < 0 || i + (size_t)extra >= n) {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte: the mask is 1F, 0F or 07 for one, two or three
    // further bytes.
    char32_t c = b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char t = (unsigned char)s[i + k];
      if ((t & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values above U+10FFFF are not text.
    static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (!ok || c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      AppendUtf16(out, kReplacement);
      // Skips one byte only, so that text after a broken sequence is not lost: E2 82 41 gives
      // U+FFFD twice, then "A".
      ++i;
      continue;
    }
    AppendUtf16(out, c);
    i += extra + 1;
  }
  return out;
}

// Maps one unit to one unit, so folding never changes a length. Surrogates and letters outside the
// ranges below come back as they are.
char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? (char16_t)(c + 32) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return (char16_t)(c + 32);                 // Latin-1
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Latin Extended-A pairs: even/odd from U+0100 to U+0137, odd/even from U+0139 to U+0148,
    // even/odd again from U+014A to U+0177, then U+0179..U+017E odd/even.
    if ((c <= 0x137 || (c >= 0x14A && c <= 0x177)) && (c % 2 == 0)) return (char16_t)(c + 1);
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && (c % 2 == 1)) return (char16_t)(c + 1);
    if (c == 0x178) return 0xFF;
    return c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return (char16_t)(c + 32);  // Greek
  if (c >= 0x410 && c <= 0x42F) return (char16_t)(c + 32);                 // Cyrillic
  // These capitals lie 80 below their small letters, not 32: U+0401 gives U+0451.
  if (c >= 0x400 && c <= 0x40F) return (char16_t)(c + 80);
  if (c >= 0xFF21 && c <= 0xFF3A) return (char16_t)(c + 32);  // full-width Latin
  return c;
}

// Lengths can be compared first because FoldCase keeps them.
bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// Must fold exactly as FoldAscii does: IniText::Set finds keys with this, while Get looks them up
// by their folded names.
bool EqualNoCaseAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = (char)(x + 32);
    if (y >= 'A' && y <= 'Z') y = (char)(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace wcesim
