// Library start-up, the global settings and the path helpers.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "QZCommon.h"
#include "QZGVar.h"
#include "QZGlobalData.h"
#include "QZPlex.h"
#include "WceUiCommon.h"
#include "log_capture.h"

using namespace wceui_test;

namespace {
// The tests just compare the handle they get back, so a plain number will do. Different numbers
// tell which WceUiInit call stored its value.
HINSTANCE FakeInstance(UINT_PTR n) { return (HINSTANCE)n; }
}  // namespace

// WceUiInit is expected to succeed here even though the language file is not there.
TEST(WceUiInit, FoldersResolveAgainstTheExecutablesFolder) {
  LogCapture log;
  EXPECT_TRUE(WceUiInit(FakeInstance(0x10), u"dataset_800X480.pack\\wnd", u"dataset_800X480.pack\\res",
                        u"dataset_800X480.pack\\language\\missing.ini", FALSE));
  EXPECT_EQ(WceUiGetInstanceHandle(), FakeInstance(0x10));
  EXPECT_EQ(std::u16string(WceUiGetWndDir()), u"\\bin\\dataset_800X480.pack\\wnd\\");
  EXPECT_EQ(std::u16string(QzGetGVar()->GetGlobalData()->GetResDir()), u"\\bin\\dataset_800X480.pack\\res\\");

  // An absolute folder stays as it is; a trailing separator, also '/', gets no backslash.
  // A relative folder is rebuilt segment by segment with backslashes.
  EXPECT_TRUE(WceUiInit(FakeInstance(0x20), u"\\Storage\\skin/", u"\\Storage\\res\\", u"x.ini", FALSE));
  EXPECT_EQ(std::u16string(WceUiGetWndDir()), u"\\Storage\\skin/");
  // The '/' after skin turns into a backslash here, because a relative folder is rebuilt, while
  // the absolute one above kept its '/'. The ".." in the second folder takes "bin" off "\bin\",
  // which leaves "\res\".
  EXPECT_TRUE(WceUiInit(FakeInstance(0x20), u"skin/", u"..\\res", u"x.ini", FALSE));
  EXPECT_EQ(std::u16string(WceUiGetWndDir()), u"\\bin\\skin\\");
  EXPECT_EQ(std::u16string(QzGetGVar()->GetGlobalData()->GetResDir()), u"\\res\\");
}

TEST(WceUiInit, NullArgumentIsCheckedInOrderAndStoresNothing) {
  // The missing language file logs its own lines; only the checks are captured.
  ASSERT_TRUE(WceUiInit(FakeInstance(0x30), u"wnd0", u"res0", u"l.ini", FALSE));
  LogCapture log;
  // A row has one more valid argument than the row before it, so the condition named moves from
  // hInstance to pLangFilePath. The values differ from those of the first call, 0x40 against 0x30
  // and wnd1 against wnd0, so a partial store would show up below.
  const struct {
    HINSTANCE h;
    LPCWSTR pWnd, pRes, pLang;
    const char16_t* pLine;
  } cases[] = {
      {NULL, NULL, NULL, NULL, u"WceUiInit,check(NULL != hInstance)fail"},
      {FakeInstance(0x40), NULL, NULL, NULL, u"WceUiInit,check(NULL != pWndDir)fail"},
      {FakeInstance(0x40), u"wnd1", NULL, NULL, u"WceUiInit,check(NULL != pResDir)fail"},
      {FakeInstance(0x40), u"wnd1", u"res1", NULL, u"WceUiInit,check(NULL != pLangFilePath)fail"},
  };
  std::u16string expected;
  for (const auto& c : cases) {
    EXPECT_FALSE(WceUiInit(c.h, c.pWnd, c.pRes, c.pLang, FALSE));
    // The text is gathered over the four calls and compared as a whole, so a second line from one
    // call would fail the test too.
    expected += Stamp() + u"error: " + c.pLine + u"\r\n";
  }
  // One check line per call, the first NULL argument's.
  EXPECT_EQ(log.Text(), expected);
  EXPECT_EQ(WceUiGetInstanceHandle(), FakeInstance(0x30));
  EXPECT_EQ(std::u16string(WceUiGetWndDir()), u"\\bin\\wnd0\\");
  EXPECT_EQ(std::u16string(QzGetGVar()->GetGlobalData()->GetResDir()), u"\\bin\\res0\\");
}

TEST(WceUiInit, MissingInstanceHandleIsReported) {
  LogCapture log;
  // This clears the handle in the shared global data, and it stays cleared afterwards. A test that
  // needs a handle has to call WceUiInit itself.
  QzGetGVar()->GetGlobalData()->SetInstance(NULL);
  EXPECT_EQ(WceUiGetInstanceHandle(), (HINSTANCE)NULL);
  EXPECT_TRUE(log.Contains(u"error: WceUiGetInstanceHandle,check(NULL != hInstance)fail\r\n"));
}

TEST(WceUiInit, FolderTooLongIsRefusedAndTheOldOneStays) {
  LogCapture log;
  ASSERT_TRUE(WceUiInit(FakeInstance(0x50), u"wndA", u"resA", u"l.ini", FALSE));
  std::u16string longDir(256, u'w');  // "\bin\" + 256 units does not fit
  // The refused folder does not make WceUiInit fail. The old folder and the log line are what give
  // it away: 5 + 256 = 261 units, where MAX_PATH leaves 259 beside the terminator.
  EXPECT_TRUE(WceUiInit(FakeInstance(0x50), longDir.c_str(), u"resA", u"l.ini", FALSE));
  EXPECT_EQ(std::u16string(WceUiGetWndDir()), u"\\bin\\wndA\\");
  EXPECT_TRUE(log.Contains(u"QzGetRealPath,check(bFits)fail"));
  // A folder that just fits but leaves no room for the backslash is refused too.
  std::u16string fits(259 - 5, u'v');
  // The path itself takes 5 + 254 = 259 units, and the closing backslash would be the 260th, in
  // the terminator's place. The setter returns FALSE here, which WceUiInit did not pass on above.
  EXPECT_FALSE(QzGetGVar()->GetGlobalData()->SetWndDir(fits.c_str()));
  EXPECT_EQ(std::u16string(WceUiGetWndDir()), u"\\bin\\wndA\\");
  // A folder beyond the inline 32 units that finds no memory is refused as well.
  QzInnerAllocFailAfter(0);
  // The name alone has 41 units, so it outgrows the inline room even before "\bin\" is put in
  // front.
  EXPECT_FALSE(QzGetGVar()->GetGlobalData()->SetResDir(u"a_resource_folder_beyond_thirty_two_units"));
  // Ends the forced allocation failure. The setting outlasts the call it was made for, so it has
  // to be undone before other code allocates.
  QzInnerAllocFailAfter(-1);
  EXPECT_EQ(std::u16string(QzGetGVar()->GetGlobalData()->GetResDir()), u"\\bin\\resA\\");
}

// Nothing in this test calls WceUiInit, and the expected values are fixed numbers, so it holds
// where the test platform reports a screen of 800 by 480 with 16 bits.
TEST(WceUiInit, ScreenValuesComeFromTheScreenWithoutInit) {
  EXPECT_EQ(WceUiGetScreenWidth(), 800);
  EXPECT_EQ(WceUiGetScreenHeight(), 480);
  EXPECT_EQ(WceUiGetBitsPixel(), 16);
}

// The screen values from "wceui.xml" beside the executable. One test, since the
// file's place is shared by every case.
TEST(WceUiInit, InitWinReadsTheScreenFromWceUiXml) {
  const char16_t kFile[] = u"\\bin\\wceui.xml";
  const char16_t kDefaults[] = u"use m_nScreenWidth = 480, m_nScreenHeight = 272";
  // Width and height stand or fall together. In the third row the height is missing, so the given
  // width of 800 is dropped for 480 and the bitspixel of 32 for 16. A missing bitspixel alone
  // costs nothing else: the second row keeps 800 by 480 and falls back to 16 bits. That row also
  // shows that a leading '+' and trailing letters do not spoil a number, as "+800px" is read as
  // 800.
  const struct {
    const char16_t* pXml;  // NULL: no file
    int nWidth, nHeight, nBits;
    const char16_t* pLine;  // a log line the case writes, or NULL
  } cases[] = {
      {u"<wceui width=\"800\" height=\"480\" bitspixel=\"32\"/>", 800, 480, 32, NULL},
      {u"<wceui width=\"+800px\" height=\"480\"><x/></wceui>", 800, 480, 16,
       u"the bitspixel item can't be found, use m_nBitsPixel = 16"},
      {u"<wceui width=\"800\" bitspixel=\"32\"/>", 480, 272, 16, kDefaults},
      {u"<wceui", 480, 272, 16, u"Load xml file c:\\wceui.xml failed."},
      {NULL, 480, 272, 16, u"Load xml file c:\\wceui.xml failed."},
  };
  for (const auto& c : cases) {
    // Copying each UTF-16 unit into one char is enough because the XML texts are plain ASCII.
    SCOPED_TRACE(c.pXml ? std::string(c.pXml, c.pXml + std::char_traits<char16_t>::length(c.pXml)) : "no file");
    // Removes what the previous row wrote. Without this the row with no file would read an older
    // one.
    DeleteFileW(kFile);
    if (c.pXml) {
      HANDLE h = CreateFileW(kFile, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      // The file starts with the UTF-16 little-endian mark FF FE.
      std::string bytes = "\xFF\xFE" + Bytes(c.pXml);
      DWORD n = 0;
      WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, NULL);
      // The file was opened with share mode 0, so it must be closed before InitWin can open it for
      // reading.
      CloseHandle(h);
    }
    LogCapture log;
    // A new object for each row, since values that an object already has survive InitWin, as the
    // end of this test shows.
    CQzGlobalData data;
    data.InitWin();
    EXPECT_EQ(data.GetScreenWidth(), c.nWidth);
    EXPECT_EQ(data.GetScreenHeight(), c.nHeight);
    EXPECT_EQ(data.GetBitsPixel(), c.nBits);
    if (c.pLine) {
      EXPECT_TRUE(log.Contains(c.pLine));
    }
  }
  DeleteFileW(kFile);

  // Values already read from the screen stay.
  CQzGlobalData data;
  // Asking for the width before InitWin makes the object read the screen. The loop above did it
  // the other way round, so there the file or the fallback decided.
  int nWidth = data.GetScreenWidth();
  // The file is gone by now, so an InitWin that overwrote the width would leave the fallback of
  // 480 instead of the screen's width.
  data.InitWin();
  EXPECT_EQ(data.GetScreenWidth(), nWidth);
  EXPECT_EQ(nWidth, GetSystemMetrics(SM_CXSCREEN));
}

TEST(WceUiCommon, PackPasswordIsCopiedAndCleared) {
  WCHAR szPassword[] = u"secret";
  WceUiSetPackPassword(szPassword);
  // Changing the caller's buffer after the call shows whether the library kept a copy or just the
  // pointer.
  szPassword[0] = u'S';
  EXPECT_EQ(std::u16string(WceUiGetPackPassword()), u"secret");
  // NULL clears the password, and the getter then returns NULL, not an empty string. It also
  // leaves no password behind for later tests.
  WceUiSetPackPassword(NULL);
  EXPECT_EQ(WceUiGetPackPassword(), (LPCWSTR)NULL);
}

TEST(WceUiCommon, IsRectLarge) {
  // The test is for one exact rectangle, not for a minimum size. The fourth row has its top at
  // -65536, which makes it larger than the first, and still gives FALSE.
  const struct {
    RECT rc;
    BOOL bLarge;
  } cases[] = {
      {{-65535, -65535, 65535, 65535}, TRUE},  {{-65535, -65535, 65535, 65534}, FALSE},
      {{-65534, -65535, 65535, 65535}, FALSE}, {{-65535, -65536, 65535, 65535}, FALSE},
      {{0, 0, 800, 480}, FALSE},
  };
  for (const auto& c : cases) EXPECT_EQ(WceUiIsRectLarge(&c.rc), c.bLarge) << c.rc.right << "," << c.rc.bottom;
  LogCapture log;
  EXPECT_FALSE(WceUiIsRectLarge(NULL));
  EXPECT_EQ(log.Text(), Stamp() + u"error: WceUiIsRectLarge,check(NULL != lpRect)fail\r\n");
}

TEST(WceUiCommon, VersionString) {
  WCHAR sz[16];
  EXPECT_EQ(WceUiGetVerString(sz), 7);
  EXPECT_EQ(std::u16string(sz), u"1.3.0.0");
  LogCapture log;
  EXPECT_EQ(WceUiGetVerString(NULL), 0);
  EXPECT_EQ(log.Text(), Stamp() + u"error: WceUiGetVerString,check(NULL != pVersionStr)fail\r\n");
}

TEST(QzGetRealPath, ResolvesAgainstTheBase) {
  // A ".." removes the segment before it, so "a\..\b\" becomes "b\" under the base, and it stops
  // at the root: three of them against "\App\Sub\" still give "\x". A last ".." with no separator
  // behind it is kept as text, as in "a\..", while a lone "." disappears. Doubled separators are
  // not merged, so "a//b" keeps two backslashes. A base without a leading separator keeps its
  // first folder, as "..\x" on "App\" shows.
  const struct {
    LPCWSTR pInput, pBase, pResult;
  } cases[] = {
      {u"wnd", u"\\App\\", u"\\App\\wnd"},
      {u"a\\..\\b\\", u"\\App\\", u"\\App\\b\\"},
      {u"..\\x.ini", u"\\App\\", u"\\x.ini"},
      {u"\\Storage\\x", u"\\App\\", u"\\Storage\\x"},
      {u"c:\\x", u"\\App\\", u"c:\\x"},
      {u"", u"\\App\\", u"\\App\\"},
      {u".", u"\\App\\", u"\\App\\"},
      {u"\\", u"\\App\\", u"\\"},
      {u"/", u"\\App\\", u"/"},
      {u"q", u"\\App\\", u"\\App\\q"},
      {u"./a/./b", u"\\App\\", u"\\App\\a\\b"},
      {u"a//b", u"\\App\\", u"\\App\\a\\\\b"},
      {u"..\\..\\..\\x", u"\\App\\Sub\\", u"\\x"},
      {u"a\\..", u"\\App\\", u"\\App\\a\\.."},
      {u"..\\x", u"App\\", u"App\\x"},
      {u"dataset_800X480.pack\\wnd", u"\\App\\", u"\\App\\dataset_800X480.pack\\wnd"},
      {u"wnd", NULL, u"\\bin\\wnd"},
      {u"..\\up", NULL, u"\\up"},
  };
  for (const auto& c : cases) {
    WCHAR sz[MAX_PATH];
    // A NULL base stands for the executable's folder, which is "\bin\" here.
    EXPECT_TRUE(QzGetRealPath(sz, c.pInput, c.pBase));
    EXPECT_EQ(std::u16string(sz), std::u16string(c.pResult)) << testing::PrintToString(std::u16string(c.pInput));
  }
}

TEST(QzGetRealPath, ResultThatDoesNotFitIsRefused) {
  LogCapture log;
  std::u16string base = u"\\" + std::u16string(200, u'b') + u"\\";
  // The base has 202 units, and the first segment with its backslash brings the path to 233, which
  // still fits. The second segment takes it to 263, so the limit is crossed in the middle of the
  // work and not at the start.
  std::u16string input = std::u16string(30, u'i') + u"\\" + std::u16string(30, u'j');  // 233 + 61 units
  WCHAR sz[MAX_PATH + 8];
  // The buffer is 8 units longer than MAX_PATH and filled with '#', so a write past the limit
  // would change sz[MAX_PATH]. A refused call leaves an empty string and not a cut-off path.
  for (WCHAR& c : sz) c = u'#';
  EXPECT_FALSE(QzGetRealPath(sz, input.c_str(), base.c_str()));
  EXPECT_EQ(sz[0], 0);
  EXPECT_EQ(sz[MAX_PATH], u'#');
  EXPECT_TRUE(log.Contains(u"error: QzGetRealPath,check(bFits)fail\r\n"));
  // Exactly 259 units fit.
  std::u16string fit = std::u16string(259 - base.size(), u'f');
  // The input is 259 - 202 = 57 units long, so the path and its terminator fill MAX_PATH exactly.
  // One more unit is refused below.
  EXPECT_TRUE(QzGetRealPath(sz, fit.c_str(), base.c_str()));
  EXPECT_EQ(std::u16string(sz), base + fit);
  std::u16string over = fit + u"g";
  EXPECT_FALSE(QzGetRealPath(sz, over.c_str(), base.c_str()));
  // An absolute input that is too long is refused as well.
  std::u16string absolute = u"\\" + std::u16string(300, u'a');
  EXPECT_FALSE(QzGetRealPath(sz, absolute.c_str(), base.c_str()));
}

TEST(QzCommon, ExeDirAndDirPathFromFilePath) {
  WCHAR sz[MAX_PATH];
  int nLen = QzGetExeDir(sz);
  EXPECT_EQ(std::u16string(sz), u"\\bin\\");
  // The return value is the length of the full executable path, file name included, although the
  // buffer holds just the folder.
  EXPECT_EQ(nLen, (int)(5 + ExeName().size()));

  // The path is cut in place, so it must be a writable array. Both separators count, and the last
  // one, here the '/', stays at the end.
  WCHAR szFile[] = u"\\a\\b/c.txt";
  EXPECT_TRUE(QzGetDirPathFromFilePath(szFile));
  EXPECT_EQ(std::u16string(szFile), u"\\a\\b/");
  WCHAR szBare[] = u"c.txt";
  // Without a separator there is no folder to return, and the text is left as it was.
  EXPECT_FALSE(QzGetDirPathFromFilePath(szBare));
  EXPECT_EQ(std::u16string(szBare), u"c.txt");
}

TEST(QzCommon, MakeDirCreatesEveryLevel) {
  std::u16string base = TestFolder("mkdir");
  // The two kinds of separator are mixed on purpose. The look-up below uses backslashes alone and
  // must find the same folders.
  std::u16string deep = base + u"\\a/b\\c";
  EXPECT_TRUE(QzMakeDir(deep.c_str()));
  DWORD nAttr = GetFileAttributesW((base + u"\\a\\b\\c").c_str());
  ASSERT_NE(nAttr, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(nAttr & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(QzMakeDir(deep.c_str()));  // exists already
  EXPECT_TRUE(QzMakeDir((base + u"\\t\\").c_str()));

  // A file in the way: the folder cannot be made.
  std::u16string file = base + u"\\file";
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // The parent is an ordinary file, so no folder can be made below it.
  EXPECT_FALSE(QzMakeDir((file + u"\\sub").c_str()));

  LogCapture log;
  std::u16string tooLong = base + u"\\" + std::u16string(300, u'z');
  EXPECT_FALSE(QzMakeDir(tooLong.c_str()));
  EXPECT_TRUE(log.Contains(u"error: QzMakeDir,check(nLen < MAX_PATH)fail\r\n"));
}

// Registry values of the type and size the reader wants are read; any other
// counts as missing and is named in the log with the type found.
TEST(WceUiRegistry, ValuesOfAnotherTypeOrSizeAreMissingAndLogged) {
  HKEY hKey = NULL;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\WceUiTest\\RegQuery", 0, NULL, 0,
                                           KEY_READ | KEY_WRITE, NULL, &hKey, NULL));
  const DWORD dwNumber = 0x01020304;
  const WORD wShort = 7;
  const WCHAR szText[] = u"text";
  const WCHAR szLong[] = u"a text longer than the room";
  RegSetValueExW(hKey, u"Number", 0, REG_DWORD, (const BYTE*)&dwNumber, sizeof dwNumber);
  // The type is right but the data has 2 bytes, which is the case that a check of the type alone
  // would let through.
  RegSetValueExW(hKey, u"Short", 0, REG_DWORD, (const BYTE*)&wShort, sizeof wShort);
  RegSetValueExW(hKey, u"Text", 0, REG_SZ, (const BYTE*)szText, sizeof szText);
  RegSetValueExW(hKey, u"Long", 0, REG_SZ, (const BYTE*)szLong, sizeof szLong);
  RegSetValueExW(hKey, u"Blob", 0, REG_BINARY, (const BYTE*)&dwNumber, sizeof dwNumber);
  // A cbExact of 4 asks for exactly 4 bytes, and 0 accepts a size that fits the buffer of 16.
  // "Text" takes 5 units with its terminator, so 10 bytes, and fits. "Long" takes 28 units, so 56
  // bytes, and is refused with ERROR_INVALID_DATA. A value that does not exist keeps
  // ERROR_FILE_NOT_FOUND and writes no warning.
  const struct {
    LPCWSTR pName;
    DWORD dwType, cbExact;
    LONG lResult;
    const char16_t* pLogged;  // the warning, or NULL for none
  } cases[] = {
      {u"Number", REG_DWORD, 4, ERROR_SUCCESS, NULL},
      {u"Text", REG_SZ, 0, ERROR_SUCCESS, NULL},
      {u"Missing", REG_DWORD, 4, ERROR_FILE_NOT_FOUND, NULL},
      {u"Text", REG_DWORD, 4, ERROR_INVALID_DATA, u"\"Text\" is REG_SZ of 10 bytes"},
      {u"Blob", REG_DWORD, 4, ERROR_INVALID_DATA, u"\"Blob\" is REG_BINARY of 4 bytes"},
      {u"Short", REG_DWORD, 4, ERROR_INVALID_DATA, u"\"Short\" is REG_DWORD of 2 bytes"},
      {u"Long", REG_SZ, 0, ERROR_INVALID_DATA, u"\"Long\" is REG_SZ of 56 bytes"},
      {u"Number", REG_SZ, 0, ERROR_INVALID_DATA, u"\"Number\" is REG_DWORD of 4 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pName, c.pName + wcslen(c.pName)));
    LogCapture log;
    BYTE data[16] = {0};
    // Passes the room in the buffer in and brings the number of bytes read back, so it has to be
    // set again for each call.
    DWORD cb = sizeof data;
    EXPECT_EQ(c.lResult, WceUiRegQueryValue(hKey, c.pName, c.dwType, data, &cb, c.cbExact));
    if (c.lResult == ERROR_SUCCESS) {
      EXPECT_EQ(c.dwType == REG_DWORD ? 4u : sizeof szText, cb);
    }
    if (c.pLogged) {
      EXPECT_EQ(log.Text(), Stamp() + u"warning: Registry value " + c.pLogged + u", not taken: treated as missing\r\n");
    } else {
      EXPECT_EQ(log.Text(), u"");
    }
  }
  RegCloseKey(hKey);
  // The key is deleted so that the next run starts without these values.
  RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\WceUiTest\\RegQuery");
}
