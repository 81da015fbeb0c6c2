// MultiByteToWideChar / WideCharToMultiByte for UTF-8 and the device's ANSI
// code page (Windows-1252), with the platform's rules for lengths, terminators
// and errors.
#include <windows.h>
#include "text/utf.h"

using namespace wcetext;

namespace {

// Converts text between UTF-16 and either UTF-8 or Windows-1252. Both conversions check their
// arguments, decode one character at a time and pass the units to an Output, which stores them or,
// with no destination, only counts them. finish turns that count into the return value, where 0
// means failure and the last error holds the reason.
enum class CodePage { Utf8, Ansi, Unknown };

CodePage codePageOf(UINT cp) {
  switch (cp) {
    case CP_UTF8: return CodePage::Utf8;
    case CP_ACP:
    case CP_OEMCP:
    case 3:  // CP_THREAD_ACP
    case 1252: return CodePage::Ansi;
    default: return CodePage::Unknown;
  }
}

// Counts or stores the output units: past the capacity it only counts.
template <class Unit>
struct Output {
  Unit* dst;
  size_t cap;
  size_t len = 0;
  bool full = false;
  // With a null dst there is no limit and len just grows; with a buffer, the first unit that does
  // not fit sets full, which ends the callers' loops.
  void put(Unit u) {
    if (dst) {
      if (len >= cap) {
        full = true;
        return;
      }
      dst[len] = u;
    }
    ++len;
  }
};

int finish(size_t len, bool full) {
  if (full) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Only a counting call can get here, since a stored length is bounded by an int capacity.
  if (len > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return (int)len;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, WCHAR* dst, int dstLen) {
  CodePage cp = codePageOf(codePage);
  if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst) || cp == CodePage::Unknown ||
      (const void*)src == (const void*)dst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // -1 means a terminated string, and the + 1 converts its terminator too; with an explicit length
  // no terminator is added.
  size_t n = srcLen == -1 ? strlen(src) + 1 : (size_t)srcLen;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  // A dstLen of 0 drops dst, so the call only measures.
  Output<WCHAR> out{dstLen > 0 ? dst : nullptr, (size_t)dstLen};
  if (cp == CodePage::Ansi) {
    for (size_t i = 0; i < n && !out.full; ++i) out.put(cp1252ToWide(p[i]));
    return finish(out.len, out.full);
  }
  for (size_t i = 0; i < n && !out.full;) {
    uint32_t c;
    i += decodeUtf8(p + i, n - i, &c);
    if (c == kInvalid) {
      if (flags & MB_ERR_INVALID_CHARS) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
      out.put(kReplacement);
    } else if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction, giving the pair D83D DE00.
      out.put((WCHAR)(0xD800 + ((c - 0x10000) >> 10)));
      out.put((WCHAR)(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.put((WCHAR)c);
    }
  }
  return finish(out.len, out.full);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefault) {
  CodePage cp = codePageOf(codePage);
  if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst) || cp == CodePage::Unknown ||
      (const void*)src == (const void*)dst || (cp == CodePage::Utf8 && (defaultChar || usedDefault))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (usedDefault) *usedDefault = FALSE;
  size_t n = srcLen == -1 ? wcslen(src) + 1 : (size_t)srcLen;
  Output<char> out{dstLen > 0 ? dst : nullptr, (size_t)dstLen};
  for (size_t i = 0; i < n && !out.full;) {
    uint32_t c;
    i += decodeUtf16(src + i, n - i, &c);
    if (cp == CodePage::Utf8) {
      if (c == kInvalid) {
        if (flags & WC_ERR_INVALID_CHARS) {
          SetLastError(ERROR_NO_UNICODE_TRANSLATION);
          return 0;
        }
        c = kReplacement;
      }
      char bytes[4];
      size_t len = encodeUtf8(c, bytes);
      // A character is stored whole or not at all.
      if (out.dst && out.len + len > out.cap) {
        // With cap 4, a second 3-byte character fails here because 3 + 3 > 4.
        out.full = true;
        break;
      }
      for (size_t k = 0; k < len; ++k) out.put(bytes[k]);
    } else {
      // A surrogate pair arrives as one code point, so it costs one default character, not two.
      int b = c == kInvalid ? -1 : wideToCp1252(c);
      if (b < 0) {
        b = (unsigned char)(defaultChar ? *defaultChar : '?');
        if (usedDefault) *usedDefault = TRUE;
      }
      out.put((char)b);
    }
  }
  return finish(out.len, out.full);
}
