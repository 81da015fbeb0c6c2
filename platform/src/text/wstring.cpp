// The wide string functions of the runtime on 16-bit text: copying, comparing,
// searching, case folding, character classes and number parsing.
#include <windows.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Device longs are 32 bits.
const long kLongMax = 2147483647L;
const long kLongMin = -2147483647L - 1;
const unsigned long kULongMax = 0xFFFFFFFFul;

// Case pairs laid out as alternating upper/lower code points: the upper case
// letter is even (or odd, in the odd ranges) and its lower case follows it.
struct PairRange {
  WCHAR first, last;  // inclusive; first is an upper case letter
};
const PairRange kPairRanges[] = {
    {0x0100, 0x012F}, {0x0132, 0x0137}, {0x0139, 0x0148}, {0x014A, 0x0177}, {0x0179, 0x017E},
    {0x0460, 0x0481}, {0x048A, 0x04BF}, {0x04C1, 0x04CE}, {0x04D0, 0x052F},
};

const PairRange* findPairRange(WCHAR c) {
  for (const PairRange& r : kPairRanges)
    if (c >= r.first && c <= r.last) return &r;
  return nullptr;
}

inline int digitValue(WCHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// The common part of wcstol and wcstoul: parses the magnitude and sign.
// Returns false when no digits were found (then *end is s).
bool parseInteger(const WCHAR* s, WCHAR** end, int base, unsigned long long limit, unsigned long long* value,
                  bool* negative, bool* overflow) {
  *value = 0;
  *negative = false;
  *overflow = false;
  if (end) *end = const_cast<WCHAR*>(s);
  if (!s || base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    return false;
  }
  const WCHAR* p = s;
  while (iswspace(*p)) ++p;
  if (*p == '+' || *p == '-') *negative = (*p++ == '-');
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = (p[0] == '0') ? 8 : 10;
  }
  const WCHAR* digits = p;
  unsigned long long v = 0;
  for (int d; (d = digitValue(*p)) < base; ++p) {
    if (!*overflow) {
      v = v * (unsigned)base + (unsigned)d;
      if (v > limit) *overflow = true;
    }
  }
  if (p == digits) return false;
  if (end) *end = const_cast<WCHAR*>(p);
  *value = v;
  return true;
}

}  // namespace

// Unit by unit up to an 8-byte boundary, then four units a word until a word holds a
// 0 unit. An aligned word never reaches into the next page, so the units read past
// the terminator within it cannot fault (the address sanitizer would count them).
__attribute__((no_sanitize("address"))) size_t wcslen(const WCHAR* s) {
  typedef uint64_t __attribute__((may_alias)) Word;
  const WCHAR* p = s;
  while (((uintptr_t)p & 7) != 0) {
    if (!*p) return (size_t)(p - s);
    ++p;
  }
  for (;;) {
    const uint64_t w = *(const Word*)p;
    if ((w - 0x0001000100010001ull) & ~w & 0x8000800080008000ull) break;  // a 0 unit in w
    p += 4;
  }
  while (*p) ++p;
  return (size_t)(p - s);
}

size_t wcsnlen(const WCHAR* s, size_t n) {
  size_t i = 0;
  while (i < n && s[i]) ++i;
  return i;
}

WCHAR* wcscpy(WCHAR* d, const WCHAR* s) {
  WCHAR* p = d;
  while ((*p++ = *s++) != 0) {
  }
  return d;
}

WCHAR* wcsncpy(WCHAR* d, const WCHAR* s, size_t n) {
  size_t i = 0;
  for (; i < n && s[i]; ++i) d[i] = s[i];
  for (; i < n; ++i) d[i] = 0;
  return d;
}

WCHAR* wcscat(WCHAR* d, const WCHAR* s) {
  wcscpy(d + wcslen(d), s);
  return d;
}

WCHAR* wcsncat(WCHAR* d, const WCHAR* s, size_t n) {
  WCHAR* p = d + wcslen(d);
  for (size_t i = 0; i < n && s[i]; ++i) *p++ = s[i];
  *p = 0;
  return d;
}

int wcscmp(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return (int)*a - (int)*b;
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    if (*a != *b) return (int)*a - (int)*b;
    if (!*a) break;
  }
  return 0;
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) {
  // Equal units need no folding, and ASCII folds without the case table (names and
  // attributes of the XML documents are compared here many times a page).
  auto lower = [](WCHAR c) -> WCHAR {
    if (c >= 0x80) return towlower(c);
    return (c >= 'A' && c <= 'Z') ? (WCHAR)(c + 32) : c;
  };
  for (;; ++a, ++b) {
    if (*a == *b) {
      if (!*a) return 0;
      continue;
    }
    WCHAR la = lower(*a), lb = lower(*b);
    if (la != lb) return (int)la - (int)lb;
  }
}

int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    WCHAR la = towlower(*a), lb = towlower(*b);
    if (la != lb) return (int)la - (int)lb;
    if (!la) break;
  }
  return 0;
}

const WCHAR* wcsstr(const WCHAR* s, const WCHAR* sub) {
  if (!*sub) return s;
  for (; (s = wcschr(s, *sub)) != nullptr; ++s) {
    size_t i = 1;
    while (sub[i] && s[i] == sub[i]) ++i;
    if (!sub[i]) return s;
  }
  return nullptr;
}
WCHAR* wcsstr(WCHAR* s, const WCHAR* sub) { return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), sub)); }

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
  for (;; ++s) {
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
WCHAR* wcschr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c)); }

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
  const WCHAR* found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (!*s) return found;
  }
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c)); }

WCHAR* _wcslwr(WCHAR* s) {
  if (!s) return s;
  for (WCHAR* p = s; *p; ++p) *p = towlower(*p);
  return s;
}

WCHAR* _wcsupr(WCHAR* s) {
  if (!s) return s;
  for (WCHAR* p = s; *p; ++p) *p = towupper(*p);
  return s;
}

WCHAR* _wcsdup(const WCHAR* s) {
  if (!s) return nullptr;
  size_t bytes = (wcslen(s) + 1) * sizeof(WCHAR);
  WCHAR* d = static_cast<WCHAR*>(malloc(bytes));
  if (d) memcpy(d, s, bytes);
  return d;
}

WCHAR towlower(WCHAR c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? (WCHAR)(c + 32) : c;
  if (c < 0x100) return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? (WCHAR)(c + 32) : c;
  if (c == 0x178) return 0xFF;  // Y with diaeresis
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return (WCHAR)(c + 32);  // Greek capitals
  if (c >= 0x388 && c <= 0x38A) return (WCHAR)(c + 37);
  if (c == 0x386) return 0x3AC;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return (WCHAR)(c + 63);
  if (c >= 0x410 && c <= 0x42F) return (WCHAR)(c + 32);  // Cyrillic А..Я
  if (c >= 0x400 && c <= 0x40F) return (WCHAR)(c + 80);  // Ѐ..Џ, Ё
  if (c == 0x4C0) return 0x4CF;
  if (const PairRange* r = findPairRange(c)) return ((c - r->first) & 1) ? c : (WCHAR)(c + 1);
  return c;
}

WCHAR towupper(WCHAR c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? (WCHAR)(c - 32) : c;
  if (c < 0x100) {
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (WCHAR)(c - 32);
    return c == 0xFF ? 0x178 : c;
  }
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (c >= 0x3B1 && c <= 0x3CB) return (WCHAR)(c - 32);
  if (c >= 0x3AD && c <= 0x3AF) return (WCHAR)(c - 37);
  if (c == 0x3AC) return 0x386;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return (WCHAR)(c - 63);
  if (c >= 0x430 && c <= 0x44F) return (WCHAR)(c - 32);
  if (c >= 0x450 && c <= 0x45F) return (WCHAR)(c - 80);
  if (c == 0x4CF) return 0x4C0;
  if (c > 0x100) {
    if (const PairRange* r = findPairRange((WCHAR)(c - 1))) return ((c - 1 - r->first) & 1) ? c : (WCHAR)(c - 1);
  }
  return c;
}

int iswspace(WCHAR c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

int iswdigit(WCHAR c) { return c >= '0' && c <= '9'; }

int iswxdigit(WCHAR c) { return digitValue(c) < 16; }

int iswalpha(WCHAR c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  if (c < 0x100) return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
  if (towlower(c) != towupper(c)) return 1;
  struct Range { WCHAR first, last; };
  static const Range kLetters[] = {
      {0x0100, 0x02AF},  // Latin extended, IPA
      {0x0388, 0x03FF},  // Greek
      {0x0400, 0x0481}, {0x048A, 0x052F},  // Cyrillic letters
      {0x05D0, 0x05EA},  // Hebrew
      {0x0620, 0x064A},  // Arabic
      {0x0E01, 0x0E30},  // Thai
      {0x1E00, 0x1FFF},  // Latin and Greek extended
      {0x3041, 0x3096}, {0x30A1, 0x30FA},  // kana
      {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},  // CJK ideographs
      {0xAC00, 0xD7A3},  // Hangul syllables
      {0xF900, 0xFAFF},  // CJK compatibility ideographs
      {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},  // full-width Latin
  };
  for (const Range& r : kLetters)
    if (c >= r.first && c <= r.last) return 1;
  return 0;
}

long wcstol(const WCHAR* s, WCHAR** end, int base) {
  unsigned long long v;
  bool negative, overflow;
  if (!parseInteger(s, end, base, (unsigned long long)kLongMax + 1, &v, &negative, &overflow)) return 0;
  if (overflow || (!negative && v > (unsigned long long)kLongMax)) {
    errno = ERANGE;
    return negative ? kLongMin : kLongMax;
  }
  return negative ? (long)(0 - v) : (long)v;
}

unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base) {
  unsigned long long v;
  bool negative, overflow;
  if (!parseInteger(s, end, base, kULongMax, &v, &negative, &overflow)) return 0;
  if (overflow) {
    errno = ERANGE;
    return kULongMax;
  }
  return negative ? (unsigned long)((0 - v) & kULongMax) : (unsigned long)v;
}

long _wtol(const WCHAR* s) {
  if (!s) return 0;
  while (iswspace(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = (*s++ == '-');
  unsigned long long v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (unsigned)(*s - '0');
    if (v > (unsigned long long)kLongMax + 1) return negative ? kLongMin : kLongMax;
  }
  if (negative) return v > (unsigned long long)kLongMax ? kLongMin : -(long)v;
  return v > (unsigned long long)kLongMax ? kLongMax : (long)v;
}

int _wtoi(const WCHAR* s) { return (int)_wtol(s); }

double wcstod(const WCHAR* s, WCHAR** end) {
  if (end) *end = const_cast<WCHAR*>(s);
  if (!s) return 0.0;
  const WCHAR* p = s;
  while (iswspace(*p)) ++p;
  // A number is ASCII: hand the ASCII run to the C library's parser.
  size_t n = 0;
  auto numberChar = [](WCHAR c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '.' || c == '+' || c == '-';
  };
  while (numberChar(p[n])) ++n;
  char small[64];
  std::string large;
  char* text = small;
  if (n >= sizeof small) {
    large.resize(n + 1);
    text = &large[0];
  }
  for (size_t i = 0; i < n; ++i) text[i] = (char)p[i];
  text[n] = 0;
  char* stop = text;
  double v = strtod(text, &stop);
  if (stop != text && end) *end = const_cast<WCHAR*>(p + (stop - text));
  return v;
}

double _wtof(const WCHAR* s) { return wcstod(s, nullptr); }
