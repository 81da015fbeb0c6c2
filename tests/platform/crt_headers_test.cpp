// <windows.h> before the C and C++ library headers: the runtime's char16_t
// overloads sit beside the C library's wchar_t functions and std::.
#include <windows.h>
#include <cwchar>
#include <cwctype>
#include <string>
#include <type_traits>
#include <gtest/gtest.h>

static_assert(std::is_same<decltype(wcschr(u"a", u'a')), const WCHAR*>::value, "const search keeps const");
static_assert(std::is_same<decltype(wcsstr((WCHAR*)nullptr, u"a")), WCHAR*>::value, "mutable search");

TEST(CrtHeaders, OverloadsPickTheRightLibrary) {
  LPCTSTR text = TEXT("abcd");
  EXPECT_EQ(4u, wcslen(text));
  EXPECT_EQ(5u, wcslen(L"abcde"));  // the C library's, on wchar_t
  EXPECT_EQ(12L, std::stol(std::wstring(L"12")));
  EXPECT_EQ(u'ж', towlower(u'Ж'));
  int c = 'Q';
  EXPECT_EQ(u'q', towlower(c));
  EXPECT_EQ(u'a', towlower('A'));
  EXPECT_TRUE(iswspace(c == 'Q' ? ' ' : 'x'));
  WCHAR* end = nullptr;
  EXPECT_EQ(10L, wcstol(u"0xA", &end, 16));
  EXPECT_EQ(7, _tcslen(_T("seven!!")));
}
