/*
 * Exercises MultiByteToWideChar and WideCharToMultiByte for UTF-8 and the ANSI code page. Two
 * helpers convert a whole string with the usual pair of calls, one to measure and one to fill, and
 * the tests feed them text whose exact result is known. Length, buffer and argument rules are
 * tested on the raw calls instead, because the helpers hide them. Where a failure's reason
 * matters, the thread's last error is cleared first, so that a stale value cannot pass the check.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

// The explicit length keeps embedded NULs and leaves the terminator out of the count. A count of 0
// skips the second call, so an empty source and a failed conversion both return an empty string.
std::u16string FromUtf8(const std::string& s, UINT cp = CP_UTF8, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, s.data(), (int)s.size(), nullptr, 0);
  std::u16string out((size_t)n, u'\0');
  if (n) {
    EXPECT_EQ(n, MultiByteToWideChar(cp, flags, s.data(), (int)s.size(), &out[0], n));
  }
  return out;
}

// The mirror of FromUtf8, with the same rule: no terminator is counted, and an empty or failed
// conversion gives an empty string.
std::string ToUtf8(const std::u16string& s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0, nullptr, nullptr);
  std::string out((size_t)n, '\0');
  if (n) {
    EXPECT_EQ(n, WideCharToMultiByte(CP_UTF8, 0, s.data(), (int)s.size(), &out[0], n, nullptr, nullptr));
  }
  return out;
}

}  // namespace

TEST(CrtCodePage, Utf8RoundTrips) {
  // The last text needs its length of 3, since a string built from the bare literal would stop at
  // the embedded NUL.
  const std::u16string texts[] = {u"plain", u"Grüße", u"Привет, Ёж", u"ΣΟΦΙΑ", u"日本語",
                                  u"😀 x \U0010FFFF", std::u16string(u"a\0b", 3)};
  for (const std::u16string& t : texts) EXPECT_EQ(t, FromUtf8(ToUtf8(t)));
  EXPECT_EQ("\xF0\x9F\x98\x80", ToUtf8(u"😀"));
  // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D and its low ten, 0x200, give
  // DE00.
  EXPECT_EQ(u"\xD83D\xDE00", FromUtf8("\xF0\x9F\x98\x80"));
}

TEST(CrtCodePage, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* in;
    const char16_t* out;
  } cases[] = {
      {"\x80", u"\xFFFD"},
      {"a\xC3", u"a\xFFFD"},
      {"\xE2\x82" "x", u"\xFFFD" "x"},  // a cut sequence is one replacement
      {"\xC0\xAF", u"\xFFFD\xFFFD"},  // over-long
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // beyond U+10FFFF
      {"\xF0\x9F\x98" "x", u"\xFFFD" "x"},
      {"\xFF\xFE", u"\xFFFD\xFFFD"},
  };
  // The number of replacements depends on how far a sequence was still valid. E2 82 could begin a
  // character, so the two bytes yield one U+FFFD. ED may not be followed by A0, nor F4 by 90, so
  // there each byte is replaced by itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(std::u16string(c.out), FromUtf8(c.in));
  }
  SetLastError(0);
  WCHAR buf[8];
  // With this flag the same kind of bad byte fails the whole call instead of being replaced.
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\x80", -1, buf, 8));
  EXPECT_EQ((DWORD)ERROR_NO_UNICODE_TRANSLATION, GetLastError());
  // A lone surrogate becomes U+FFFD in UTF-8.
  EXPECT_EQ("a\xEF\xBF\xBD" "b\xEF\xBF\xBD", ToUtf8(u"a\xDC00" "b\xD800"));
}

TEST(CrtCodePage, LengthsTerminatorsAndSmallBuffers) {
  // -1: NUL-terminated, and the count includes the terminator.
  EXPECT_EQ(3, MultiByteToWideChar(CP_UTF8, 0, "Ж\x41", -1, nullptr, 0));
  WCHAR wbuf[8];
  // The fill is non-zero, so the string read back below ends only where the call wrote its
  // terminator.
  std::fill(std::begin(wbuf), std::end(wbuf), (WCHAR)0xCCCC);
  EXPECT_EQ(4, MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wbuf, 8));
  EXPECT_EQ(u"abc", std::u16string(wbuf));
  // An explicit length of 2 converts just "ab" and adds no terminator, hence 2 and not 3.
  EXPECT_EQ(2, MultiByteToWideChar(CP_UTF8, 0, "abc", 2, wbuf, 8));
  // Ж takes 2 bytes, 日 takes 3, and the letter and the terminator 1 each.
  EXPECT_EQ(7, WideCharToMultiByte(CP_UTF8, 0, u"Ж日a", -1, nullptr, 0, nullptr, nullptr));

  SetLastError(0);
  // "abc" with its terminator needs four units and only three are offered.
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wbuf, 3));
  EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
  char nbuf[4];
  SetLastError(0);
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"ab日", 3, nbuf, 4, nullptr, nullptr));  // needs 5
  EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", 4, wbuf, 1));  // half a pair does not fit
}

TEST(CrtCodePage, BadArgumentsAreRejected) {
  WCHAR w[4];
  char n[4];
  BOOL used;
  // The calls run while this table is being built, so it holds return values only; the error code
  // is checked separately at the end. A null buffer is an error here because its size is 4; with
  // size 0 it would be a request to measure.
  struct Case {
    const char* what;
    int result;
  } cases[] = {
      {"null source", MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, w, 4)},
      {"zero length", MultiByteToWideChar(CP_UTF8, 0, "a", 0, w, 4)},
      {"length -2", MultiByteToWideChar(CP_UTF8, 0, "a", -2, w, 4)},
      {"negative size", MultiByteToWideChar(CP_UTF8, 0, "a", -1, w, -1)},
      {"null buffer", MultiByteToWideChar(CP_UTF8, 0, "a", -1, nullptr, 4)},
      {"unknown code page", MultiByteToWideChar(12345, 0, "a", -1, w, 4)},
      {"wide null source", WideCharToMultiByte(CP_UTF8, 0, nullptr, -1, n, 4, nullptr, nullptr)},
      {"wide null buffer", WideCharToMultiByte(CP_ACP, 0, u"a", -1, nullptr, 4, nullptr, nullptr)},
      {"UTF-8 with default", WideCharToMultiByte(CP_UTF8, 0, u"a", -1, n, 4, "?", nullptr)},
      {"UTF-8 with used flag", WideCharToMultiByte(CP_UTF8, 0, u"a", -1, n, 4, nullptr, &used)},
  };
  for (const Case& c : cases) EXPECT_EQ(0, c.result) << c.what;
  SetLastError(0);
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "a", 0, w, 4));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(CrtCodePage, AnsiIsWindows1252) {
  // Byte 0x81 has no character in this code page and comes through as U+0081, the same number.
  EXPECT_EQ(u"€Ÿé\x81 A", FromUtf8("\x80\x9F\xE9\x81\x20\x41", CP_ACP));
  char out[8];
  BOOL used = FALSE;
  // ☺ has no byte in the code page, so it becomes '?' and sets the flag; four characters and the
  // terminator make 5.
  EXPECT_EQ(5, WideCharToMultiByte(CP_ACP, 0, u"€é☺Ÿ", -1, out, 8, nullptr, &used));
  EXPECT_EQ("\x80\xE9?\x9F", std::string(out));
  EXPECT_TRUE(used);
  EXPECT_EQ(3, WideCharToMultiByte(CP_ACP, 0, u"aЖ", -1, out, 8, "#", &used));
  EXPECT_EQ("a#", std::string(out));
  // The flag is still TRUE from the call before, so this shows that a clean conversion resets it.
  EXPECT_EQ(3, WideCharToMultiByte(CP_ACP, 0, u"ab", -1, out, 8, nullptr, &used));
  EXPECT_FALSE(used);
}
