// Program resources: the test executable carries res/res_test.rc; a small library
// (res/res_module.rc) carries strings of its own under the same ids.
#include <gtest/gtest.h>
#include <wcesim/resources.h>

#include <dlfcn.h>

#include <string>

#include <afxwin.h>
#include <windows.h>

#include "res/res_test_ids.h"

namespace {

TEST(Resources, LoadStringCopiesCutsAndFails) {
  struct Case {
    UINT id;
    int max;
    int result;
    const char16_t* text;
  } cases[] = {
      {IDS_FIRST, 100, 5, u"first"},        // the first string of the first block
      {IDS_TITLE, 100, 9, u"scopeview"},    // block 7, seventh string
      {IDS_CLASS, 100, 15, u"Grüße, \"quoted\""},  // UTF-8 script, doubled quotes
      {IDS_FAR, 100, 8, u"far away"},       // a block of its own
      {IDS_TITLE, 5, 4, u"scop"},           // cut to the buffer, terminated
      {IDS_TITLE, 1, 0, u""},
      {104, 100, 0, u""},                   // a gap in a block that exists
      {5000, 100, 0, u""},                  // a block that does not exist
  };
  for (const Case& c : cases) {
    WCHAR buf[100];
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(LoadStringW(NULL, c.id, buf, c.max), c.result) << c.id << " " << c.max;
    EXPECT_EQ(std::u16string(buf), c.text) << c.id << " " << c.max;
  }
  // The instance handle of the program names the same resources as NULL.
  WCHAR buf[20];
  EXPECT_EQ(LoadStringW(GetModuleHandleW(NULL), IDS_TITLE, buf, 20), 9);
}

TEST(Resources, LoadStringWithoutBufferGivesTheStringItself) {
  LPCWSTR text = nullptr;
  EXPECT_EQ(LoadStringW(NULL, IDS_FAR, reinterpret_cast<LPWSTR>(&text), 0), 8);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, 8), u"far away");
}

TEST(Resources, CStringLoadsFromTheProgram) {
  CString s;
  ASSERT_TRUE(s.LoadString(IDS_CLASS));
  EXPECT_EQ(std::u16string((LPCTSTR)s), u"Grüße, \"quoted\"");
  EXPECT_FALSE(s.LoadString(104));
}

TEST(Resources, FindLoadLockAndSize) {
  HRSRC r = FindResourceW(NULL, MAKEINTRESOURCEW(IDR_BLOB), RT_RCDATA);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(SizeofResource(NULL, r), 6u);
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(NULL, r)));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string((const char*)p, 6), std::string("\1\0\2\0\3\0", 6));
  // "#300" names the integer id; a named type and name match without case.
  EXPECT_EQ(FindResourceW(NULL, u"#300", RT_RCDATA), r);
  HRSRC named = FindResourceW(NULL, u"namedblob", u"Settings");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(std::string((const char*)LockResource(LoadResource(NULL, named))), "abc");
}

TEST(Resources, MissingResourcesSayWhatIsMissing) {
  struct Case {
    HMODULE module;
    LPCWSTR name, type;
    DWORD error;
  } cases[] = {
      {NULL, MAKEINTRESOURCEW(301), RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {NULL, MAKEINTRESOURCEW(IDR_BLOB), RT_DIALOG, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {reinterpret_cast<HMODULE>(0x5000), MAKEINTRESOURCEW(IDR_BLOB), RT_RCDATA, ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(FindResourceW(c.module, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(Resources, IconKeepsItsColoursAndMask) {
  HICON icon = LoadIconW(NULL, MAKEINTRESOURCEW(IDI_FOUR));
  ASSERT_NE(icon, nullptr);
  wcesim::IconImage img;
  ASSERT_TRUE(wcesim::GetIconImage(icon, img));
  ASSERT_EQ(img.width, 4);
  ASSERT_EQ(img.height, 2);
  // Top row first; the mask clears the bottom-left pixel.
  EXPECT_EQ(img.argb[0], 0xFFFF0000u);
  EXPECT_EQ(img.argb[1], 0xFF00FF00u);
  EXPECT_EQ(img.argb[2], 0xFF0000FFu);
  EXPECT_EQ(img.argb[3], 0xFFFFFFFFu);
  EXPECT_EQ(img.argb[4] >> 24, 0u);
  EXPECT_EQ(img.argb[5], 0xFF000000u);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(wcesim::GetIconImage(icon, img));
  EXPECT_EQ(LoadIconW(NULL, MAKEINTRESOURCEW(IDI_FOUR + 1)), nullptr);
}

// A library's resources are its own: found by its instance handle, not by the
// program's, and gone when it is unloaded.
TEST(Resources, EachModuleHasItsOwn) {
  void* lib = dlopen(RES_MODULE_PATH, RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  HMODULE module = reinterpret_cast<HMODULE>(0x7000);
  wcesim::SetModuleHostPathResolver(
      [module](HMODULE m) { return m == module ? std::string(RES_MODULE_PATH) : std::string(); });
  WCHAR buf[40];
  EXPECT_EQ(LoadStringW(module, 103, buf, 40), 15);
  EXPECT_EQ(std::u16string(buf), u"from the module");
  EXPECT_EQ(LoadStringW(NULL, 103, buf, 40), 9);
  EXPECT_EQ(std::u16string(buf), u"scopeview");
  dlclose(lib);
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(7), RT_STRING), nullptr);
  wcesim::SetModuleHostPathResolver(nullptr);
}

}  // namespace
