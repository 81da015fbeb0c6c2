/*
 * Pins down the runtime's printf family on wide and narrow formats, comparing whole output strings
 * with literals. Most tests go through two variadic helpers that format into a fixed buffer and
 * return a string. The counted and unbounded forms differ in return value and termination, so they
 * are called directly on buffers filled beforehand with a marker, which shows the units a call
 * left untouched.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <climits>
#include <string>

namespace {

// The string is built from the returned length, not up to a NUL, because a text of exactly 512
// units fills the buffer without a terminator. A negative result, as for longer text, becomes a
// marker string that fails the comparison visibly.
std::u16string W(const WCHAR* fmt, ...) {
  WCHAR buf[512];
  va_list ap;
  va_start(ap, fmt);
  int n = _vsnwprintf(buf, ARRAYSIZE(buf), fmt, ap);
  va_end(ap);
  return n < 0 ? u"<overflow>" : std::u16string(buf, (size_t)n);
}

// The narrow twin of W, with the same limit and the same marker.
std::string N(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  int n = _vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return n < 0 ? "<overflow>" : std::string(buf, (size_t)n);
}

const WCHAR kSentinel = 0xCCCC;

}  // namespace

TEST(CrtFormat, Integers) {
  // The sign counts towards the width, so -42 in four places has room for one zero only.
  EXPECT_EQ(u"07|0042|-042", W(u"%02d|%04d|%04d", 7, 42, -42));
  EXPECT_EQ(u"123|-7", W(u"%ld|%i", 123L, -7));
  // The # prefix is left out for zero, so the last field is a bare 0.
  EXPECT_EQ(u"ff|FF|0xff|0XFF|17|017|0", W(u"%x|%X|%#x|%#X|%o|%#o|%#x", 255, 255, 255, 255, 15, 15, 0));
  EXPECT_EQ(u"4294967295|-2147483648", W(u"%u|%d", 0xFFFFFFFFu, INT_MIN));
  // A precision sets the least number of digits and the width pads around them. Precision 0 with
  // the value 0 prints no digits, which leaves the last field empty.
  EXPECT_EQ(u"5    |    5|+5| 5|005|  005|", W(u"%-5d|%5d|%+d|% d|%.3d|%5.3d|%.0d", 5, 5, 5, 5, 5, 5, 0));
  EXPECT_EQ(u"  7|7  |  x", W(u"%*d|%-*d|%*s", 3, 7, 3, 7, 3, u"x"));
  // A negative width taken from the arguments means left-justified in its absolute value.
  EXPECT_EQ(u"7  ", W(u"%*d", -3, 7));
  EXPECT_EQ(u"ab", W(u"%.*s", 2, u"abc"));
  // Sizes: h and hh narrow the value, l is 32 bits, ll / I64 are 64.
  EXPECT_EQ(u"4464|-1|44", W(u"%hd|%hhd|%hhu", 70000, 255, 300));
  EXPECT_EQ(u"-9223372036854775808|18446744073709551615|1099511627776",
            W(u"%lld|%llu|%I64d", LLONG_MIN, ULLONG_MAX, 1ll << 40));
  EXPECT_EQ(u"4294967295|ffffffff", W(u"%lu|%lx", 0xFFFFFFFFul, (DWORD)-1));
  EXPECT_EQ(u"12345|7", W(u"%zu|%I32d", (size_t)12345, 7));
  // An unknown conversion letter is printed as it is, without its percent sign, and takes no
  // argument.
  EXPECT_EQ(u"100%|y", W(u"%d%%|%y", 100));
  EXPECT_EQ(u"00000000DEADBEEF", W(u"%p", (void*)(uintptr_t)0xDEADBEEF));
}

TEST(CrtFormat, FloatingPoint) {
  EXPECT_EQ(u"3.1|003.1|-2.50|1.500000", W(u"%.1f|%05.1f|%.2f|%f", 3.14159, 3.14159, -2.5, 1.5));
  // %g keeps plain notation down to an exponent of -4, so 0.0001 stays as it is, while 1e10
  // exceeds the default precision of 6 and gets an exponent.
  EXPECT_EQ(u"1.250000e+02|1.25E+02|0.0001|1E+10", W(u"%e|%.2E|%g|%G", 125.0, 125.0, 0.0001, 1e10));
  EXPECT_EQ(u"  1.5|1.5  |+1.5", W(u"%5.1f|%-5.1f|%+.1f", 1.5, 1.5, 1.5));
  EXPECT_EQ(std::u16string(300, u' ') + u"1.0", W(u"%303.1f", 1.0));
  EXPECT_EQ("2.50", N("%.2f", 2.5));
}

// In a wide format %s and %c are wide, %S / %hs / %C / %hc narrow; %ls is wide.
TEST(CrtFormat, StringsAndCharactersInWideFormats) {
  EXPECT_EQ(u"[abc][def][ghi][jkl]", W(u"[%s][%S][%hs][%ls]", u"abc", "def", "ghi", u"jkl"));
  EXPECT_EQ(u"[A][B][C][D][€]", W(u"[%c][%C][%hc][%lc][%C]", u'A', 'B', 'C', u'D', '\x80'));
  // The lone byte 0x80 is not valid UTF-8, so it is read as cp1252 and gives €. The literal is
  // split before "e" because that letter is a hex digit and would join the escape.
  EXPECT_EQ(u"Ж|Grüße|€", W(u"%c|%S|%S", u'Ж', "Gr\xC3\xBC\xC3\x9F" "e", "\x80"));  // UTF-8, else cp1252
  EXPECT_EQ(u"😀", W(u"%S", "\xF0\x9F\x98\x80"));
  // Width counts units after conversion: the three bytes of "Жx" become two units, so a width of 4
  // adds two blanks.
  EXPECT_EQ(u"  abc|abc  |ab|  Жx", W(u"%5s|%-5s|%.2s|%4S", u"abc", u"abc", u"abcdef", "\xD0\x96x"));
  EXPECT_EQ(u"(null)|(null)|(nu", W(u"%s|%S|%.3s", (const WCHAR*)nullptr, (const char*)nullptr,
                                      (const WCHAR*)nullptr));
}

// In narrow output the precision of %S counts bytes. "aЖ" needs 1 + 2 bytes, so a precision of 2
// keeps only "a", and a width of 3 then pads it with two blanks.
TEST(CrtFormat, StringsInNarrowFormats) {
  EXPECT_EQ("[abc][def][ghi]", N("[%s][%S][%ls]", "abc", u"def", u"ghi"));
  EXPECT_EQ("\xD0\x96|\xF0\x9F\x98\x80|\xEF\xBF\xBD", N("%S|%S|%S", u"Ж", u"😀", u"\xD800"));
  EXPECT_EQ("[A][\xD0\x96][\xE9]|(null)", N("[%c][%C][%c]|%S", 'A', u'Ж', '\xE9', (const WCHAR*)nullptr));
  // A precision never splits a character.
  EXPECT_EQ("a|  a", N("%.2S|%3.2S", u"aЖ", u"aЖ"));
}

// The counted forms at count - 1, count and count + 1 for a five-unit text.
TEST(CrtFormat, CountedFormsReturnMinusOneAndStoreTheLimit) {
  struct Case {
    size_t count;
    int result;
    bool terminated;
  } cases[] = {{4, -1, false}, {5, 5, false}, {6, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    WCHAR wbuf[8];
    std::fill(std::begin(wbuf), std::end(wbuf), kSentinel);
    EXPECT_EQ(c.result, _snwprintf(wbuf, c.count, u"%s", u"hello"));
    EXPECT_EQ(std::u16string(u"hello", std::min<size_t>(c.count, 5)), std::u16string(wbuf, std::min<size_t>(c.count, 5)));
    // Index min(count, 5) is the first unit after the stored text: the marker must survive there
    // for counts 4 and 5, and the terminator appears only at 6.
    EXPECT_EQ(c.terminated ? 0 : kSentinel, wbuf[std::min<size_t>(c.count, 5)]);

    char nbuf[8];
    memset(nbuf, 'x', sizeof nbuf);
    EXPECT_EQ(c.result, _snprintf(nbuf, c.count, "%d", 12345));
    EXPECT_EQ(c.terminated ? '\0' : 'x', nbuf[std::min<size_t>(c.count, 5)]);
  }
  EXPECT_EQ(7, _snwprintf(nullptr, 0, u"%d", 1234567));  // the length asked for
  // A null buffer is accepted only with count 0; any room claimed for it is an error.
  EXPECT_EQ(-1, _snwprintf(nullptr, 4, u"x"));
}

TEST(CrtFormat, CountedSwprintfAlwaysTerminates) {
  WCHAR buf[8];
  // Unlike _snwprintf, this count covers the terminator: five units hold "hell" and a NUL, and the
  // cut is reported as -1.
  EXPECT_EQ(-1, swprintf(buf, 5, u"%s", u"hello"));
  EXPECT_EQ(u"hell", std::u16string(buf));
  EXPECT_EQ(5, swprintf(buf, 6, u"%s", u"hello"));
  EXPECT_EQ(u"hello", std::u16string(buf));
  EXPECT_EQ(2, swprintf(buf, u"%d", 42));  // the unbounded form
  EXPECT_EQ(u"42", std::u16string(buf));
}

TEST(CrtFormat, WsprintfStopsAtTheDeviceLimit) {
  std::u16string longText(2000, u'a');
  WCHAR buf[1100];
  std::fill(std::begin(buf), std::end(buf), kSentinel);
  // The 2000 letters are cut to 1023 plus a terminator, 1024 units in all. The buffer is larger,
  // so the marker after them proves that nothing more was written.
  EXPECT_EQ(1023, wsprintfW(buf, u"%s", longText.c_str()));
  EXPECT_EQ(0, buf[1023]);
  EXPECT_EQ(kSentinel, buf[1024]);
  EXPECT_EQ(9, wsprintf(buf, u"%s=%lu", u"val", 12345ul));
  EXPECT_EQ(u"val=12345", std::u16string(buf));
}

TEST(CrtFormat, MeasuresWithoutWriting) {
  // "abcde-00007" is 5 + 1 + 5 units; the terminator is not counted.
  EXPECT_EQ(11, _scwprintf(u"%s-%05d", u"abcde", 7));
}
