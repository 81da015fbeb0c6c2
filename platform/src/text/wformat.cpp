// The formatters of the runtime, wide (UTF-16) and 8-bit, with the device's
// conventions: %s follows the width of the format, %S the other width, "l" is
// 32 bits, and the counted forms return -1 when the text does not fit.
//
// The text is written straight into the caller's buffer; only floating point
// goes through the C library (into a small stack buffer).
#include <windows.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include "text/utf.h"

using namespace wcetext;

namespace {

// Implements the printf family for both text widths with one set of templates. Each public
// function wraps the caller's buffer in a Sink and calls format, which copies literal runs, parses
// every conversion into a Spec, takes its argument and hands both to a formatter for integers,
// floats, characters or strings. The formatters write only through the Sink, which drops what does
// not fit but keeps counting. The public functions differ mainly in what they make of that count:
// how they terminate, truncate and report failure.
const size_t kWsprintfLimit = 1024;  // units, terminator included
const int kMaxWidth = 1 << 24;       // widths and precisions beyond this are clamped

// Stores units up to the capacity and counts all of them, so the caller learns
// the full length of the text.
template <class Ch>
struct Sink {
  // len may run past cap; the units really stored are the smaller of the two, so anything that
  // indexes buf by len must compare them first.
  Ch* buf;
  size_t cap;
  size_t len = 0;

  void put(Ch c) {
    if (len < cap) buf[len] = c;
    ++len;
  }
  void fill(Ch c, size_t n) {
    for (size_t i = len; i < cap && i < len + n; ++i) buf[i] = c;
    len += n;
  }
  template <class Src>
  void write(const Src* s, size_t n) {  // s is ASCII or already of the sink's width
    // Once len has passed cap, cap - len would wrap to a huge value, so the room is set to 0
    // instead.
    size_t room = len < cap ? cap - len : 0;
    size_t k = n < room ? n : room;
    for (size_t i = 0; i < k; ++i) buf[len + i] = (Ch)s[i];
    len += n;
  }
};

// Long and LongLong are kept apart because "l" reads a 32-bit argument and "ll" a 64-bit one; Ptr
// follows the size of a pointer.
enum class Size { None, Char, Short, Long, LongLong, Ptr, LongDouble, Wide };

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  // -1 means no precision was given, which differs from 0: "%.0d" prints no digits for the value
  // 0, while "%d" prints "0".
  int prec = -1;
  Size size = Size::None;
};

// Pads with spaces only. Callers run it before the text when right-aligned and after it when
// spec.left is set; zero padding is done by formatInteger itself.
template <class Ch>
void pad(Sink<Ch>& out, const Spec& spec, size_t len) {
  if ((size_t)spec.width > len) out.fill(' ', (size_t)spec.width - len);
}

template <class Ch>
void formatInteger(Sink<Ch>& out, const Spec& spec, unsigned long long mag, bool negative, bool isSigned,
                   unsigned base, bool upper) {
  // The longest case is a 64-bit value in octal, 22 digits.
  char digits[24];  // reversed
  size_t nd = 0;
  const bool nonzero = mag != 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  if (mag != 0 || spec.prec != 0) {
    if (base == 10 && mag <= 0xFFFFFFFFu) {
      uint32_t v = (uint32_t)mag;
      do digits[nd++] = (char)('0' + v % 10); while (v /= 10);
    } else {
      do digits[nd++] = set[mag % base]; while (mag /= base);
    }
  }
  char prefix[2];
  size_t np = 0;
  if (isSigned) {
    if (negative) prefix[np++] = '-';
    else if (spec.plus) prefix[np++] = '+';
    else if (spec.space) prefix[np++] = ' ';
  }
  // The comparison must stay signed: as an unsigned value, a precision of -1 would ask for a huge
  // run of zeros.
  size_t zeros = spec.prec > (int)nd ? (size_t)spec.prec - nd : 0;
  if (spec.alt && base == 16 && nonzero) {
    prefix[np++] = '0';
    prefix[np++] = upper ? 'X' : 'x';
  }
  // The octal "#" form only guarantees a leading 0, so nothing is added when the precision or the
  // value 0 already supplies one.
  if (spec.alt && base == 8 && zeros == 0 && (nd == 0 || digits[nd - 1] != '0')) zeros = 1;
  size_t len = np + zeros + nd;
  // Zero padding goes between the sign and the digits, and a given precision or left alignment
  // turns it off. For -42 with "%06d", len is 3, so three zeros are added and the text is
  // "-00042".
  if (spec.zero && !spec.left && spec.prec < 0 && (size_t)spec.width > len) {
    zeros += (size_t)spec.width - len;
    len = (size_t)spec.width;
  }
  if (!spec.left) pad(out, spec, len);
  out.write(prefix, np);
  out.fill('0', zeros);
  while (nd) out.put((Ch)digits[--nd]);
  if (spec.left) pad(out, spec, len);
}

// Floating point through the C library; the result is ASCII.
template <class Ch>
void formatFloat(Sink<Ch>& out, const Spec& spec, Ch conv, long double value) {
  // Rebuilds the conversion as 8-bit text. Width and precision are passed through "*", and "L" is
  // constant because the value is already a long double, so 16 bytes hold the longest form.
  char fmt[16];
  size_t n = 0;
  fmt[n++] = '%';
  if (spec.left) fmt[n++] = '-';
  if (spec.plus) fmt[n++] = '+';
  if (spec.space) fmt[n++] = ' ';
  if (spec.alt) fmt[n++] = '#';
  if (spec.zero) fmt[n++] = '0';
  fmt[n++] = '*';
  fmt[n++] = '.';
  fmt[n++] = '*';
  fmt[n++] = 'L';
  fmt[n++] = (char)conv;
  fmt[n] = 0;
  int prec = spec.prec < 0 ? 6 : spec.prec;
  // The C library treats a negative "*" precision as absent, which for hexadecimal floats means as
  // many digits as the value needs.
  if (conv == 'a' || conv == 'A') prec = spec.prec;  // -1: exact
  char small[128];
  int len = snprintf(small, sizeof small, fmt, spec.width, prec, value);
  if (len < 0) return;
  // snprintf returns the full length even when it had to cut the text, so a long result is
  // formatted again into a block of exactly that size. The width is part of this length, so no
  // call to pad is needed.
  if ((size_t)len < sizeof small) {
    out.write(small, (size_t)len);
    return;
  }
  char* large = static_cast<char*>(malloc((size_t)len + 1));
  if (!large) return;
  snprintf(large, (size_t)len + 1, fmt, spec.width, prec, value);
  out.write(large, (size_t)len);
  free(large);
}

// Strings of the other width: narrow into wide (UTF-8, with bytes that are not
// UTF-8 read as Windows-1252) and wide into narrow (UTF-8). `emit` is called
// per unit; at most `limit` units are produced and a character is never split.
template <class Emit>
size_t transcode(const char* s, size_t limit, Emit emit) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  size_t n = 0;
  while (*p) {
    size_t avail = 4;  // the terminator stops any sequence early
    uint32_t c;
    size_t used = decodeUtf8(p, avail, &c);
    // Only the first byte is taken as Windows-1252 and decoding resumes at the next one, whatever
    // length decodeUtf8 reported. The bytes E2 82 41 therefore give U+00E2, U+201A and "A".
    if (c == kInvalid) c = cp1252ToWide(*p), used = 1;
    size_t units = c >= 0x10000 ? 2 : 1;
    // Checked before anything is emitted, so a surrogate pair that would cross the limit is left
    // out as a whole.
    if (n + units > limit) break;
    if (units == 2) {
      emit((WCHAR)(0xD800 + ((c - 0x10000) >> 10)));
      emit((WCHAR)(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      emit((WCHAR)c);
    }
    n += units;
    p += used;
  }
  return n;
}

template <class Emit>
size_t transcode(const WCHAR* s, size_t limit, Emit emit) {
  size_t n = 0;
  for (size_t i = 0; s[i];) {
    uint32_t c;
    // Offers the second unit only when it is not the terminator, so a high surrogate at the end of
    // the string is read as a lone one.
    i += decodeUtf16(s + i, s[i + 1] ? 2 : 1, &c);
    if (c == kInvalid) c = kReplacement;
    char bytes[4];
    size_t len = encodeUtf8(c, bytes);
    if (n + len > limit) break;
    for (size_t k = 0; k < len; ++k) emit(bytes[k]);
    n += len;
  }
  return n;
}

// With a precision, the count is tested before the unit is read, so a string of at least prec
// units needs no terminator.
template <class Ch>
size_t stringLength(const Ch* s, int prec) {
  size_t n = 0;
  if (prec < 0) {
    while (s[n]) ++n;
  } else {
    while (n < (size_t)prec && s[n]) ++n;
  }
  return n;
}

template <class Ch>
void formatString(Sink<Ch>& out, const Spec& spec, const Ch* s) {
  static const Ch kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
  if (!s) s = kNull;
  // The precision also cuts the null text: "%.3s" prints "(nu".
  size_t len = stringLength(s, spec.prec);
  if (!spec.left) pad(out, spec, len);
  out.write(s, len);
  if (spec.left) pad(out, spec, len);
}

template <class Ch, class Other>
void formatOtherString(Sink<Ch>& out, const Spec& spec, const Other* s) {
  if (!s) {
    static const Ch kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    formatString(out, spec, kNull);
    return;
  }
  // The precision counts units of the output, not of the source: in 8-bit text a limit of 4 admits
  // one 3-byte character but not a second.
  size_t limit = spec.prec < 0 ? SIZE_MAX : (size_t)spec.prec;
  auto emit = [&out](auto u) { out.put((Ch)u); };
  if (spec.left || spec.width == 0) {
    size_t len = transcode(s, limit, emit);
    if (spec.left) pad(out, spec, len);
  } else {
    // Right alignment needs the converted length before the text, so the first pass emits nothing
    // and only counts. Both passes must use the same limit, or the padding would not match. One
    // wide U+00E9 under "%5S" in an 8-bit format takes 2 bytes and gets 3 spaces.
    pad(out, spec, transcode(s, limit, [](auto) {}));
    transcode(s, limit, emit);
  }
}

// A character given as `c`: a unit of the format's own width (wide == the
// format is wide), a narrow (Windows-1252) character into wide text, or a wide
// character into 8-bit text (as UTF-8).
template <class Ch>
void formatChar(Sink<Ch>& out, const Spec& spec, int value, bool wide) {
  Ch units[4];
  size_t n = 1;
  if (wide == (sizeof(Ch) == 2)) {
    units[0] = (Ch)value;
  } else if (!wide) {
    units[0] = (Ch)cp1252ToWide((unsigned char)value);
  } else {
    // A single unit cannot carry a surrogate pair, so either half of one is written as the
    // replacement character.
    uint32_t c = (WCHAR)value;
    char bytes[4];
    n = encodeUtf8(isHighSurrogate(c) || isLowSurrogate(c) ? kReplacement : c, bytes);
    for (size_t i = 0; i < n; ++i) units[i] = (Ch)bytes[i];
  }
  if (!spec.left) pad(out, spec, n);
  out.write(units, n);
  if (spec.left) pad(out, spec, n);
}

template <class Ch>
int parseNumber(const Ch*& p) {
  // Stops accumulating once v reaches kMaxWidth, which keeps v * 10 within an int, but still
  // consumes the remaining digits. With no digits the result is 0, so "%.f" means precision 0.
  int v = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v < kMaxWidth) v = v * 10 + (*p - '0');
  return v < kMaxWidth ? v : kMaxWidth;
}

// Formats into out; returns nothing, out.len is the full length of the text.
template <class Ch>
void format(Sink<Ch>& out, const Ch* fmt, va_list args) {
  const bool wideFormat = sizeof(Ch) == 2;
  va_list ap;
  // Arguments are taken from a copy, so the caller's va_list is not advanced.
  va_copy(ap, args);
  const Ch* p = fmt;
  for (;;) {
    const Ch* text = p;
    while (*p && *p != '%') ++p;
    if (p != text) out.write(text, (size_t)(p - text));
    if (!*p) break;
    ++p;  // '%'

    Spec spec;
    // Flags may come in any order and repeat. A 0 here is a flag, so "%08d" sets zero and leaves 8
    // for the width.
    for (;; ++p) {
      if (*p == '-') spec.left = true;
      else if (*p == '+') spec.plus = true;
      else if (*p == ' ') spec.space = true;
      else if (*p == '#') spec.alt = true;
      else if (*p == '0') spec.zero = true;
      else break;
    }
    if (*p == '*') {
      ++p;
      int w = va_arg(ap, int);
      // A negative "*" width means left alignment with its absolute value; INT_MIN has no positive
      // counterpart in an int and goes straight to the clamp.
      if (w < 0) {
        spec.left = true;
        w = w == INT_MIN ? kMaxWidth : -w;
      }
      spec.width = w < kMaxWidth ? w : kMaxWidth;
    } else {
      spec.width = parseNumber(p);
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        int v = va_arg(ap, int);
        // A negative "*" precision counts as none given.
        spec.prec = v < 0 ? -1 : (v < kMaxWidth ? v : kMaxWidth);
      } else {
        spec.prec = parseNumber(p);
      }
    }
    switch (*p) {
      case 'h':
        ++p;
        spec.size = Size::Short;
        if (*p == 'h') ++p, spec.size = Size::Char;
        break;
      case 'l':
        ++p;
        spec.size = Size::Long;
        if (*p == 'l') ++p, spec.size = Size::LongLong;
        break;
      case 'w': ++p, spec.size = Size::Wide; break;
      case 'L': ++p, spec.size = Size::LongDouble; break;
      case 'q':
      case 'j': ++p, spec.size = Size::LongLong; break;
      case 'z':
      case 't': ++p, spec.size = Size::Ptr; break;
      // "I64" and "I32" name the size, and a plain "I" means pointer size. Testing p[0] first
      // keeps p[1] from being read past the terminator.
      case 'I':
        ++p;
        if (p[0] == '6' && p[1] == '4') p += 2, spec.size = Size::LongLong;
        else if (p[0] == '3' && p[1] == '2') p += 2, spec.size = Size::Long;
        else spec.size = Size::Ptr;
        break;
      default: break;
    }

    Ch conv = *p;
    // A format that ends inside a conversion stops here, so "50%" prints "50".
    if (!conv) break;
    ++p;
    switch (conv) {
      case 'd':
      case 'i': {
        long long v;
        // Small types arrive promoted to int and are cut back here, so "%hd" of 65537 prints 1.
        // Long falls to the default and is read as a 32-bit int.
        switch (spec.size) {
          case Size::Char: v = (signed char)va_arg(ap, int); break;
          case Size::Short: v = (short)va_arg(ap, int); break;
          case Size::LongLong:
          case Size::LongDouble: v = va_arg(ap, long long); break;
          case Size::Ptr: v = (long long)va_arg(ap, intptr_t); break;
          default: v = va_arg(ap, int); break;
        }
        // Negating in unsigned arithmetic keeps the most negative long long from overflowing.
        unsigned long long mag = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
        formatInteger(out, spec, mag, v < 0, true, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        unsigned long long v;
        switch (spec.size) {
          case Size::Char: v = (unsigned char)va_arg(ap, unsigned); break;
          case Size::Short: v = (unsigned short)va_arg(ap, unsigned); break;
          case Size::LongLong:
          case Size::LongDouble: v = va_arg(ap, unsigned long long); break;
          case Size::Ptr: v = (unsigned long long)va_arg(ap, uintptr_t); break;
          default: v = va_arg(ap, unsigned); break;
        }
        unsigned base = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
        formatInteger(out, spec, v, false, false, base, conv == 'X');
        break;
      }
      case 'p': {
        Spec ps = spec;
        // A fixed precision gives every pointer the same number of digits, for instance 00001234
        // when pointers are 4 bytes, and also makes formatInteger ignore the 0 flag.
        ps.prec = (int)(2 * sizeof(void*));
        ps.alt = false;
        formatInteger(out, ps, (uintptr_t)va_arg(ap, void*), false, false, 16, true);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        long double v = spec.size == Size::LongDouble ? va_arg(ap, long double) : va_arg(ap, double);
        formatFloat(out, spec, conv, v);
        break;
      }
      case 'c':
      case 'C': {
        // The character of the format's own width unless the size or the
        // capital letter says otherwise.
        bool wide = spec.size == Size::Wide || spec.size == Size::Long ? true
                    : spec.size == Size::Short                         ? false
                                                                       : (conv == 'c') == wideFormat;
        formatChar(out, spec, va_arg(ap, int), wide);
        break;
      }
      case 's':
      case 'S': {
        // The last case compares two truths: "%s" in a wide format and "%S" in an 8-bit one both
        // give wide, while the other two pairings give narrow.
        bool wide = spec.size == Size::Wide || spec.size == Size::Long ? true
                    : spec.size == Size::Short                         ? false
                                                                       : (conv == 's') == wideFormat;
        if (wide == wideFormat) {
          formatString(out, spec, va_arg(ap, const Ch*));
        } else if (wide) {
          formatOtherString(out, spec, va_arg(ap, const WCHAR*));
        } else {
          formatOtherString(out, spec, va_arg(ap, const char*));
        }
        break;
      }
      // The argument is still taken, so the conversions after it read the right ones.
      case 'n': (void)va_arg(ap, void*); break;  // not supported: nothing is stored
      default: out.put(conv); break;              // "%%" and unknown conversions print the character
    }
  }
  va_end(ap);
}

// A capacity of 0 means the null buffer is never written, and only the count comes back.
template <class Ch>
size_t measure(const Ch* fmt, va_list args) {
  Sink<Ch> out{nullptr, 0};
  format(out, fmt, args);
  return out.len;
}

// The counted form: -1 and exactly count units (no terminator) when the text
// is longer; count and no terminator when it fits exactly.
template <class Ch>
int formatCounted(Ch* buf, size_t count, const Ch* fmt, va_list args) {
  if (!fmt || (!buf && count)) {
    errno = EINVAL;
    return -1;
  }
  if (!buf) {  // (NULL, 0) asks for the length
    size_t len = measure(fmt, args);
    return len > INT_MAX ? -1 : (int)len;
  }
  Sink<Ch> out{buf, count};
  format(out, fmt, args);
  if (out.len > count || out.len > INT_MAX) return -1;
  // There is room for a terminator only when the text is shorter than count; with count 3, "abc"
  // returns 3 and ends without one.
  if (out.len < count) buf[out.len] = 0;
  return (int)out.len;
}

}  // namespace

int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args) {
  return formatCounted(buf, count, fmt, args);
}

int _snwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = formatCounted(buf, count, fmt, ap);
  va_end(ap);
  return r;
}

int _vsnprintf(char* buf, size_t count, const char* fmt, va_list args) {
  return formatCounted(buf, count, fmt, args);
}

int _snprintf(char* buf, size_t count, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = formatCounted(buf, count, fmt, ap);
  va_end(ap);
  return r;
}

// No limit is known here, so buf must have room for the whole text and its terminator.
int vswprintf(WCHAR* buf, const WCHAR* fmt, va_list args) {
  if (!buf || !fmt) {
    errno = EINVAL;
    return -1;
  }
  Sink<WCHAR> out{buf, SIZE_MAX};
  format(out, fmt, args);
  buf[out.len] = 0;
  return out.len > INT_MAX ? -1 : (int)out.len;
}

int swprintf(WCHAR* buf, const WCHAR* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = vswprintf(buf, fmt, ap);
  va_end(ap);
  return r;
}

int swprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...) {
  if (!buf || !fmt || count == 0) {
    errno = EINVAL;
    return -1;
  }
  va_list ap;
  va_start(ap, fmt);
  // One unit is held back for the terminator, so unlike _snwprintf this form terminates the buffer
  // even when it cuts the text and returns -1.
  Sink<WCHAR> out{buf, count - 1};
  format(out, fmt, ap);
  va_end(ap);
  if (out.len >= count || out.len > INT_MAX) {
    buf[count - 1] = 0;
    return -1;
  }
  buf[out.len] = 0;
  return (int)out.len;
}

// The text is cut to 1023 units plus the terminator, and the return value is the length stored,
// not the full length. Bad arguments give 0 and a last error instead of -1 and errno.
int wvsprintfW(WCHAR* buf, const WCHAR* fmt, va_list args) {
  if (!buf || !fmt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Sink<WCHAR> out{buf, kWsprintfLimit - 1};
  format(out, fmt, args);
  size_t len = out.len < out.cap ? out.len : out.cap;
  buf[len] = 0;
  return (int)len;
}

int wsprintfW(WCHAR* buf, const WCHAR* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = wvsprintfW(buf, fmt, ap);
  va_end(ap);
  return r;
}

int _vscwprintf(const WCHAR* fmt, va_list args) {
  if (!fmt) {
    errno = EINVAL;
    return -1;
  }
  // The count leaves out the terminator, so a buffer for the text needs one unit more.
  size_t len = measure(fmt, args);
  return len > INT_MAX ? -1 : (int)len;
}

int _scwprintf(const WCHAR* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = _vscwprintf(fmt, ap);
  va_end(ap);
  return r;
}
