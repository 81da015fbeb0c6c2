// UTF-8 and Windows-1252 helpers shared by the code page conversions and the
// formatters.
#pragma once
#include <wce/types.h>

namespace wcetext {

const uint32_t kInvalid = 0xFFFFFFFFu;
const WCHAR kReplacement = 0xFFFD;

// Decodes one character of UTF-8 from p (n > 0 bytes available). Returns the
// bytes used; *cp is the code point, or kInvalid for a malformed sequence, in
// which case the bytes used are its longest valid beginning (at least one), so
// each malformed piece becomes one replacement character.
inline size_t decodeUtf8(const unsigned char* p, size_t n, uint32_t* cp) {
  unsigned b = p[0];
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  size_t need;
  unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
  uint32_t v;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1, v = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2, v = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no encoded surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3, v = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    *cp = kInvalid;
    return 1;
  }
  size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= n) break;
    unsigned c = p[i];
    if (c < (i == 1 ? lo : 0x80u) || c > (i == 1 ? hi : 0xBFu)) break;
    v = (v << 6) | (c & 0x3F);
  }
  if (i <= need) {
    *cp = kInvalid;
    return i;
  }
  *cp = v;
  return need + 1;
}

// Writes the UTF-8 form of cp (at most 4 bytes) to out; returns its length.
inline size_t encodeUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = (char)cp;
    return 1;
  }
  if (cp < 0x800) {
    out[0] = (char)(0xC0 | (cp >> 6));
    out[1] = (char)(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = (char)(0xE0 | (cp >> 12));
    out[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
    out[2] = (char)(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = (char)(0xF0 | (cp >> 18));
  out[1] = (char)(0x80 | ((cp >> 12) & 0x3F));
  out[2] = (char)(0x80 | ((cp >> 6) & 0x3F));
  out[3] = (char)(0x80 | (cp & 0x3F));
  return 4;
}

inline bool isHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Reads one code point of UTF-16 from p (n > 0 units available); a lone
// surrogate gives kInvalid. Returns the units used.
inline size_t decodeUtf16(const WCHAR* p, size_t n, uint32_t* cp) {
  uint32_t c = p[0];
  if (isHighSurrogate(c) && n > 1 && isLowSurrogate(p[1])) {
    *cp = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00u);
    return 2;
  }
  *cp = (isHighSurrogate(c) || isLowSurrogate(c)) ? kInvalid : c;
  return 1;
}

// Windows-1252, the device's ANSI code page. Its five unassigned bytes map to
// the C1 controls of the same value, so every byte round-trips.
inline WCHAR cp1252ToWide(unsigned char b) {
  static const WCHAR kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : (WCHAR)b;
}

// The Windows-1252 byte of a character, or -1 when it has none.
inline int wideToCp1252(uint32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return (int)c;
  for (unsigned b = 0x80; b < 0xA0; ++b)
    if (cp1252ToWide((unsigned char)b) == c) return (int)b;
  return -1;
}

}  // namespace wcetext
