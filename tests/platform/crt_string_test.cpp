/*
 * Tests the runtime's wide string functions on 16-bit units: copying, searching, case folding,
 * character classes and number parsing. Fixed tables cover the known edge cases. Case-insensitive
 * comparison and wcslen are also run on seeded random texts against simple reference loops written
 * in the tests, so a faster implementation must agree with the obvious one. The number parsers are
 * held to 32-bit limits, and the tests of wcstol, wcstoul and wcstod also check the end pointer.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <cerrno>
#include <random>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>
#include <string>

TEST(CrtString, CopyConcatenateSearch) {
  WCHAR buf[16];
  wcscpy(buf, u"abc");
  wcscat(buf, u"def");
  EXPECT_EQ(u"abcdef", std::u16string(buf));
  // The count limits the units appended, not the total, and a terminator is added after them: 6 +
  // 2 units and a NUL.
  wcsncat(buf, u"ghijk", 2);
  EXPECT_EQ(u"abcdefgh", std::u16string(buf));
  EXPECT_EQ(8u, wcslen(buf));
  EXPECT_EQ(3u, wcsnlen(buf, 3));

  WCHAR padded[6];
  std::fill(std::begin(padded), std::end(padded), u'x');
  wcsncpy(padded, u"ab", 5);
  EXPECT_EQ(0, wcsncmp(padded, u"ab\0\0\0x", 6));

  const WCHAR* s = u"a/b/c";
  EXPECT_EQ(s + 1, wcschr(s, u'/'));
  EXPECT_EQ(s + 3, wcsrchr(s, u'/'));
  // The terminator counts as part of the string for this search, so it is found at index 5 and is
  // not reported as missing.
  EXPECT_EQ(s + 5, wcschr(s, u'\0'));
  EXPECT_EQ(nullptr, wcschr(s, u'x'));
  EXPECT_EQ(s + 2, wcsstr(s, u"b/c"));
  EXPECT_EQ(s, wcsstr(s, u""));
  EXPECT_EQ(nullptr, wcsstr(s, u"c/"));
  EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
  EXPECT_GT(wcscmp(u"ab", u"a"), 0);
  EXPECT_EQ(0, wcsncmp(u"abcx", u"abcy", 3));

  WCHAR* dup = _wcsdup(u"Дом");
  ASSERT_NE(nullptr, dup);
  EXPECT_EQ(u"Дом", std::u16string(dup));
  // The copy comes from the C heap and belongs to the caller.
  free(dup);
}

TEST(CrtString, CaseInsensitiveCompareFoldsLatinGreekAndCyrillic) {
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    int sign;
  } cases[] = {
      {u"Hello", u"hELLO", 0},
      {u"ПРИВЕТ", u"привет", 0},
      {u"Ёлка", u"ёЛКА", 0},
      {u"ΣΟΦΊΑ", u"σοφία", 0},
      {u"ÄÖÜÉ", u"äöüé", 0},
      {u"Ÿ", u"ÿ", 0},
      {u"a", u"B", -1},
      {u"Б", u"а", 1},
      {u"abc", u"ABCD", -1},
      {u"_", u"a", -1},  // compared lower-cased: '_' < 'a' (upper-cased it would be '_' > 'A')
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.a) + u" / " + c.b));
    int r = _wcsicmp(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since this table fixes only the direction of a difference.
    EXPECT_EQ(c.sign, (r > 0) - (r < 0));
  }
  // The first seven units are six letters and the dot; the eighth compares 'l' with 't'.
  EXPECT_EQ(0, _wcsnicmp(u"ЖУРНАЛ.log", u"журнал.TXT", 7));
  EXPECT_NE(0, _wcsnicmp(u"ЖУРНАЛ.log", u"журнал.TXT", 8));
}

// The compare folds each unit as towlower does: random strings of letters of several
// scripts, often equal up to case, give the result of a plain towlower loop.
TEST(CrtString, CaseInsensitiveCompareEqualsThePlainFoldOnRandomStrings) {
  // The reference returns the difference of the first folded units that differ, or 0 at a shared
  // terminator. A shorter string loses because its terminator is 0. The assertion below compares
  // this exact value, not just its sign.
  auto plain = [](const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
      WCHAR la = towlower(*a), lb = towlower(*b);
      if (la != lb || !la) return (int)la - (int)lb;
    }
  };
  // Includes the neighbours of the ASCII letter ranges (@ [ ` {), which a sloppy range test would
  // fold, ÿ, whose capital Ÿ lies far away from it, and a character without case.
  const std::u16string alphabet = u"aAzZ_@[`{09 \xE4\xC4\xFF\u0178\u03C3\u03A3\u0436\u0416\u0451\u0401\u4E2D";
  // The fixed seed makes a failing string come up again on the next run.
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::u16string a, b;
    const size_t n = rng() % 8;
    for (size_t k = 0; k < n; ++k) a += alphabet[rng() % alphabet.size()];
    // b: a with some units swapped for their other case or for any unit, or cut short.
    for (char16_t c : a) {
      const unsigned r = rng() % 8;
      // One unit in eight is replaced by a random one, three become upper case and four lower
      // case, so many pairs stay equal up to case for a long way.
      b += r == 0 ? alphabet[rng() % alphabet.size()] : r < 4 ? (char16_t)towupper(c) : (char16_t)towlower(c);
    }
    // The + 1 allows the full length and also avoids a remainder by zero when b is empty.
    if (rng() % 4 == 0) b.resize(rng() % (b.size() + 1));
    if (rng() % 4 == 0) b += alphabet[rng() % alphabet.size()];
    ASSERT_EQ(_wcsicmp(a.c_str(), b.c_str()), plain(a.c_str(), b.c_str()))
        << testing::PrintToString(a) << " / " << testing::PrintToString(b);
  }
}

// The length of random texts at every alignment is that of a plain count, also for
// a text that ends with the last unit of a page followed by an unreadable page.
TEST(CrtString, WcslenOfRandomTextsAtEveryAlignment) {
  std::mt19937 rng(11);
  std::vector<WCHAR> buf(80);
  for (int i = 0; i < 5000; ++i) {
    // A quarter of the units are 0, 1 or 2, so texts end early and often have values next to zero
    // around the terminator.
    for (WCHAR& c : buf) c = (WCHAR)(rng() % 4 == 0 ? rng() % 3 : rng());  // 0, 1, 2 often
    // Guarantees that both the reference loop and wcslen end inside the buffer, whichever of the
    // eight starting offsets is drawn.
    buf.back() = 0;
    const WCHAR* s = buf.data() + rng() % 8;
    size_t plain = 0;
    while (s[plain]) ++plain;
    ASSERT_EQ(wcslen(s), plain);
  }
  const long page = sysconf(_SC_PAGESIZE);
  char* two = (char*)mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(two, MAP_FAILED);
  // With the second page unreadable, a read that crosses the page boundary stops the test with a
  // fault.
  ASSERT_EQ(mprotect(two + page, page, PROT_NONE), 0);
  WCHAR* end = (WCHAR*)(two + page);
  for (size_t n = 0; n < 12; ++n) {
    // Fills backwards from the boundary. For n = 3, end[-1] is the terminator and end[-2] to
    // end[-4] are letters, so the text starts at end - 4.
    for (size_t k = 1; k <= n + 1; ++k) end[-(long)k] = (k == 1) ? 0 : u'x';
    EXPECT_EQ(wcslen(end - (n + 1)), n);
  }
  munmap(two, 2 * page);
}

TEST(CrtString, CaseMappingIsConsistent) {
  EXPECT_EQ(u'ё', towlower(u'Ё'));
  EXPECT_EQ(u'Ё', towupper(u'ё'));
  EXPECT_EQ(u'Σ', towupper(u'ς'));
  EXPECT_EQ(u'×', towlower(u'×'));
  EXPECT_EQ(u'Ÿ', towupper(u'ÿ'));
  EXPECT_EQ(u'ą', towlower(u'Ą'));
  for (unsigned c = 0; c < 0x600; ++c) {
    WCHAR w = (WCHAR)c, lo = towlower(w), up = towupper(w);
    if (lo != w) {
      EXPECT_EQ(w, towupper(lo)) << std::hex << c;
    }
    // Final sigma (0x3C2) is left out because it shares its capital Σ with the ordinary σ, so
    // going up and down again does not return to it.
    if (up != w && c != 0x3C2) {
      EXPECT_EQ(w, towlower(up)) << std::hex << c;
    }
  }
  WCHAR text[] = u"Straße Ёж";
  // ß has no capital in a single unit and stays. Both calls change the buffer in place, so the
  // second starts from the upper-cased text.
  EXPECT_EQ(u"STRAßE ЁЖ", std::u16string(_wcsupr(text)));
  EXPECT_EQ(u"straße ёж", std::u16string(_wcslwr(text)));
}

TEST(CrtString, CharacterClasses) {
  EXPECT_TRUE(iswspace(u' ') && iswspace(u'\t') && iswspace(0x3000));
  EXPECT_FALSE(iswspace(u'x'));
  EXPECT_TRUE(iswdigit(u'7') && !iswdigit(u'a'));
  EXPECT_TRUE(iswxdigit(u'F') && iswxdigit(u'a') && !iswxdigit(u'g'));
  EXPECT_TRUE(iswalpha(u'z') && iswalpha(u'Ж') && iswalpha(u'é') && iswalpha(0x4E2D));
  EXPECT_FALSE(iswalpha(u'1') || iswalpha(u'×') || iswalpha(u' '));
}

TEST(CrtString, WcstoulBasesAndEndPointers) {
  // The used field is the distance from the start to the end pointer, 0 if no number was found.
  // "0x" without a hex digit parses as the 0 alone and leaves the x. "019" in base 8 stops before
  // the 9. "-1" wraps to the largest 32-bit value, and base 1 is refused.
  struct Case {
    const WCHAR* s;
    int base;
    unsigned long value;
    size_t used;
  } cases[] = {
      {u"0x1A", 16, 26, 4},   {u"0x1A", 0, 26, 4},  {u"0x1A", 10, 0, 1},   {u"1A", 16, 26, 2},
      {u"017", 0, 15, 3},     {u"017", 10, 17, 3},  {u"019", 8, 1, 2},     {u"  42abc", 10, 42, 4},
      {u"+7", 8, 7, 2},       {u"-1", 10, 0xFFFFFFFFul, 2},                {u"4294967295", 0, 0xFFFFFFFFul, 10},
      {u"0x", 16, 0, 1},      {u"0xg", 0, 0, 1},    {u"z", 36, 35, 1},     {u"xyz", 10, 0, 0},
      {u"-", 10, 0, 0},       {u"", 10, 0, 0},      {u"9", 8, 0, 0},       {u"12", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.s) + " base " + std::to_string(c.base));
    WCHAR* end = nullptr;
    EXPECT_EQ(c.value, wcstoul(c.s, &end, c.base));
    EXPECT_EQ(c.s + c.used, end);
  }
  errno = 0;
  // One more than the largest 32-bit value is clamped, even where unsigned long is wider.
  EXPECT_EQ(0xFFFFFFFFul, wcstoul(u"4294967296", nullptr, 10));
  EXPECT_EQ(ERANGE, errno);
}

TEST(CrtString, WcstolClampsToThirtyTwoBits) {
  struct Case {
    const WCHAR* s;
    long value;
    bool range;
  } cases[] = {
      {u"-2147483648", -2147483647L - 1, false}, {u"2147483647", 2147483647L, false},
      {u"2147483648", 2147483647L, true},       {u"-2147483649", -2147483647L - 1, true},
      {u"-0x10", -16, false},                   {u"99999999999999999999999", 2147483647L, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.s));
    // A successful call leaves errno alone, so it must be cleared for each case.
    errno = 0;
    WCHAR* end = nullptr;
    EXPECT_EQ(c.value, wcstol(c.s, &end, 0));
    // The digits are consumed to the end even when the value is clamped.
    EXPECT_EQ(c.s + wcslen(c.s), end);
    EXPECT_EQ(c.range ? ERANGE : 0, errno);
  }
}

// Only decimal digits directly after an optional sign count: "- 5" and "--1" give 0, and "0x10"
// stops at the x. Values out of range are clamped to the 32-bit limits, and a null pointer gives
// 0.
TEST(CrtString, WtolEdgeCases) {
  struct Case {
    const WCHAR* s;
    long value;
  } cases[] = {
      {u"  -12ab", -12}, {u"+5", 5},      {u"\t\n 7", 7},     {u"- 5", 0},
      {u"abc", 0},       {u"", 0},        {u"12 34", 12},     {u"--1", 0},
      {u"0x10", 0},      {u"007", 7},     {u"99999999999", 2147483647L},
      {u"-99999999999", -2147483647L - 1}, {u"-2147483648", -2147483647L - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.s));
    EXPECT_EQ(c.value, _wtol(c.s));
    EXPECT_EQ((int)c.value, _wtoi(c.s));
  }
  EXPECT_EQ(0, _wtol(nullptr));
}

// An exponent without digits is not consumed, so "1e" uses one unit. Leading blanks do count as
// used: two blanks and "3.25" make 6.
TEST(CrtString, Wcstod) {
  struct Case {
    const WCHAR* s;
    double value;
    size_t used;
  } cases[] = {
      {u"  3.25xyz", 3.25, 6}, {u"-1e3", -1000.0, 4}, {u".5", 0.5, 2},
      {u"2.5€", 2.5, 3},       {u"1e", 1.0, 1},       {u"abc", 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.s));
    WCHAR* end = nullptr;
    EXPECT_DOUBLE_EQ(c.value, wcstod(c.s, &end));
    EXPECT_EQ(c.s + c.used, end);
  }
  EXPECT_DOUBLE_EQ(12.5, _wtof(u" 12.5"));
}
