// The class library subset: CString, CArray / CStringArray, the application start-up, COM.
#include <gtest/gtest.h>

#include <afxtempl.h>
#include <afxwin.h>
#include <wcesim/unit.h>

namespace {

// Copies the text up to its terminator, so that EXPECT_EQ compares contents and not pointers.
std::u16string S(const CString& s) { return std::u16string((LPCTSTR)s); }

TEST(MfcCString, FormatAndCompare) {
  CString s;
  s.Format(u"%.1f MHz", 981 * 0.1);
  EXPECT_EQ(S(s), u"98.1 MHz");
  // The doubled dash is one from the format and one from the sign of -5.
  s.Format(u"%s-%d-%04X", u"page", -5, 0xBEEF);
  EXPECT_EQ(S(s), u"page--5-BEEF");
  // The argument points into the buffer being replaced, so Format has to build the new text before
  // it lets go of the old.
  s.Format(u"%s", (LPCTSTR)s);  // formatting from its own text
  EXPECT_EQ(S(s), u"page--5-BEEF");
  s.AppendFormat(u"+%d", 7);
  EXPECT_EQ(S(s), u"page--5-BEEF+7");

  struct Case {
    const char16_t* a;
    const char16_t* b;
    // Only the sign counts, not the size of the result. "Volume" sorts before "volume" because V
    // (0x56) is below v (0x76); the Cyrillic pair shows that ignoring case reaches beyond ASCII.
    int cmp;    // sign of Compare
    int nocase;  // sign of CompareNoCase
  } cases[] = {
      {u"volume", u"volume", 0, 0}, {u"Volume", u"volume", -1, 0}, {u"abc", u"abd", -1, -1},
      {u"", u"", 0, 0},             {u"b", u"", 1, 1},              {u"\u0416", u"\u0436", -1, 0},
  };
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const Case& c : cases) {
    CString a(c.a);
    EXPECT_EQ(sign(a.Compare(c.b)), c.cmp) << wcesim::ToUtf8(c.a);
    EXPECT_EQ(sign(a.CompareNoCase(c.b)), c.nocase) << wcesim::ToUtf8(c.a);
    EXPECT_EQ(a == c.b, c.cmp == 0);
    EXPECT_EQ(c.b == a, c.cmp == 0);
    EXPECT_EQ(a != CString(c.b), c.cmp != 0);
    EXPECT_EQ(a < c.b, c.cmp < 0);
  }
  EXPECT_EQ(CString().Compare(NULL), 0);
}

TEST(MfcCString, PartsAndSearches) {
  // Offsets used below: X at 11, the dot at 15, backslashes at 20 and 29, "english" from 30, "ini"
  // from 38, length 41. Ranges are clamped: Mid(-3, 7) starts at 0 and still takes 7, Mid(38, 100)
  // takes the 3 characters left.
  const CString s(u"dataset_480X272.pack\\language\\english.ini");
  struct Case {
    CString got;
    const char16_t* want;
  } parts[] = {
      {s.Mid(30), u"english.ini"},       {s.Mid(30, 7), u"english"},   {s.Mid(-3, 7), u"dataset"},
      {s.Mid(41), u""},                   {s.Mid(100, 2), u""},        {s.Mid(38, 100), u"ini"},
      {s.Mid(5, -1), u""},                {s.Left(7), u"dataset"},     {s.Left(-1), u""},
      {s.Right(3), u"ini"},               {s.Right(99), (LPCTSTR)s},   {s.Mid(s.ReverseFind(u'\\') + 1), u"english.ini"},
  };
  for (const Case& c : parts) EXPECT_EQ(S(c.got), c.want);
  EXPECT_EQ(s.ReverseFind(u'\\'), 29);
  EXPECT_EQ(s.ReverseFind(u'/'), -1);
  EXPECT_EQ(s.Find(u'\\'), 20);
  // The search starts at 21, just past the first backslash, and so finds the next.
  EXPECT_EQ(s.Find(u'\\', 21), 29);
  EXPECT_EQ(s.Find(u"language"), 21);
  EXPECT_EQ(s.Find(u"pack", 50), -1);
  EXPECT_EQ(s.Find(u'x', -4), -1);
  EXPECT_EQ(s.FindOneOf(u"X."), 11);
  EXPECT_EQ(s.GetAt(99), 0);
}

TEST(MfcCString, Editing) {
  CString s(u"  Hello World \t");
  // Trim edits the string in place, so each check works on a copy of s.
  EXPECT_EQ(S(CString(s).Trim()), u"Hello World");
  EXPECT_EQ(S(CString(s).TrimLeft()), u"Hello World \t");
  EXPECT_EQ(S(CString(u"xxaxx").Trim(u'x')), u"a");
  EXPECT_EQ(S(CString(u"Ab\u0416").MakeLower()), u"ab\u0436");
  EXPECT_EQ(S(CString(u"ab").MakeUpper()), u"AB");
  CString r(u"a.b.c");
  // Replace and Remove return how many matches they changed; an empty search text matches nothing.
  // The two "::" give the 4 single colons replaced below.
  EXPECT_EQ(r.Replace(u".", u"::"), 2);
  EXPECT_EQ(S(r), u"a::b::c");
  EXPECT_EQ(r.Replace(u"", u"x"), 0);
  EXPECT_EQ(r.Replace(u':', u'-'), 4);
  EXPECT_EQ(r.Remove(u'-'), 4);
  EXPECT_EQ(S(r), u"abc");
  // Insert and Delete return the new length. Index 99 is clamped to the end, giving "abc!", and
  // Delete(1, 99) then leaves "a".
  EXPECT_EQ(r.Insert(99, u"!"), 4);
  EXPECT_EQ(r.Delete(1, 99), 1);
  EXPECT_EQ(S(r + u"z" + CString(u'q', 2) + u'!'), u"azqq!");
  EXPECT_TRUE(CString().IsEmpty());

  CString b;
  LPTSTR p = b.GetBuffer(10);
  wcscpy(p, u"abc");
  b.ReleaseBuffer();
  EXPECT_EQ(b.GetLength(), 3);
  p = b.GetBuffer(4);
  for (int i = 0; i < 4; ++i) p[i] = u'z';  // no terminator written
  // ReleaseBuffer without a length looks for the terminator. The old one, at index 3, is
  // overwritten, so the length must come from the 4 characters asked for.
  b.ReleaseBuffer();
  EXPECT_EQ(S(b), u"zzzz");
  // Narrow text is read as UTF-8. The literal is split because the hex escape would otherwise take
  // in the "e" as another digit.
  CString narrow("Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(S(narrow), u"Gr\u00fc\u00dfe");
  EXPECT_FALSE(narrow.LoadString(1));
  int pos = 0;
  CString words(u" one  two ");
  // Tokenize carries its place in pos and skips leading and repeated separators; -1 marks the end.
  EXPECT_EQ(S(words.Tokenize(u" ", pos)), u"one");
  EXPECT_EQ(S(words.Tokenize(u" ", pos)), u"two");
  EXPECT_EQ(S(words.Tokenize(u" ", pos)), u"");
  EXPECT_EQ(pos, -1);
}

TEST(MfcArray, AddInsertRemoveAndBadIndexes) {
  CStringArray a;
  EXPECT_EQ(a.Add(u"one"), 0);
  EXPECT_EQ(a.Add(CString(u"three")), 1);
  a.InsertAt(1, u"two");
  // The argument refers into storage that the insert moves, so its value must be secured first.
  // The array becomes three, one, two, three.
  a.InsertAt(0, a[2]);  // an element of the array itself
  ASSERT_EQ(a.GetSize(), 4);
  EXPECT_EQ(S(a[0]), u"three");
  EXPECT_EQ(S(a.GetAt(2)), u"two");
  a.RemoveAt(0);
  EXPECT_EQ(a.GetUpperBound(), 2);
  a.RemoveAt(2, 5);  // outside: reported, nothing removed
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(S(a.GetAt(7)), u"");
  CArray<int, int> n;
  // Growing an empty array to hold index 3 makes 4 elements, with those before it zero.
  n.SetAtGrow(3, 9);
  EXPECT_EQ(n.GetSize(), 4);
  EXPECT_EQ(n[3], 9);
  EXPECT_EQ(n[0], 0);
  CArray<int, int> m;
  m.Copy(n);
  m.Append(n);
  EXPECT_EQ(m.GetSize(), 8);
}

// The application object of the test program.
class CTestApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    CWinApp::InitInstance();
    // The marker keeps a null command line apart from the empty one expected when no argument is
    // given.
    seenCmdLine = m_lpCmdLine ? m_lpCmdLine : u"(null)";
    seenInstance = m_hInstance;
    ++runs;
    return keepRunning;
  }
  // The 7 tells the Run path apart from a start that InitInstance ends, where 0 is expected.
  int ExitInstance() override { return keepRunning ? 7 : CWinApp::ExitInstance(); }

  std::u16string seenCmdLine;
  HINSTANCE seenInstance = NULL;
  BOOL keepRunning = FALSE;
  int runs = 0;

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
END_MESSAGE_MAP()

CTestApp theApp;

// Arguments after the first are joined by a single space, keep their own leading spaces and are
// decoded from UTF-8.
TEST(MfcApp, StartUpHandsTheCommandLineWithoutTheProgramName) {
  EXPECT_EQ(AfxGetApp(), &theApp);
  struct Case {
    std::vector<const char*> argv;
    const char16_t* cmdLine;
  } cases[] = {
      {{"vantor", "volume"}, u"volume"},
      {{"vantor"}, u""},
      {{"vantor", " volume"}, u" volume"},
      {{"vantor", "volume", "second"}, u"volume second"},
      {{"vantor", "\xD1\x8F"}, u"\u044f"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
    // theApp is global and the end of this test leaves the flag TRUE, so it is set back before
    // each start.
    theApp.keepRunning = FALSE;
    EXPECT_EQ(WceMfcMain((int)argv.size(), argv.data()), 0);
    EXPECT_EQ(theApp.seenCmdLine, c.cmdLine);
    EXPECT_EQ(theApp.seenInstance, GetModuleHandleW(NULL));
  }
  EXPECT_EQ(std::u16string(theApp.m_pszExeName), u"test_platform");
  char prog[] = "vantor";
  char* argv[] = {prog};
  theApp.keepRunning = TRUE;  // InitInstance TRUE: Run, which ends with ExitInstance
  EXPECT_EQ(WceMfcMain(1, argv), 7);
}

TEST(Com, InitialisationIsCountedPerThreadAndNoClassIsRegistered) {
  // Starts non-null so that the check below proves the failed create cleared it.
  void* obj = &obj;
  CLSID clsid{};
  EXPECT_EQ(CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IUnknown, &obj), CO_E_NOTINITIALIZED);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(CoInitializeEx(NULL, COINIT_MULTITHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(NULL, COINIT_MULTITHREADED), S_FALSE);
  EXPECT_EQ(CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IUnknown, &obj), REGDB_E_CLASSNOTREG);
  // Both successful initialisations, S_FALSE included, need their own release; the S_OK that
  // follows shows the count is back at zero.
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitializeEx(NULL, 0), S_OK);
  CoUninitialize();

  GUID g;
  ASSERT_EQ(CLSIDFromString(u"{E2BDC372-598F-4619-BC50-54B3F7848D35}", &g), S_OK);
  EXPECT_EQ(g.Data1, 0xE2BDC372u);
  EXPECT_EQ(g.Data4[7], 0x35);
  // Room for 38 characters and the terminator, which the returned count includes.
  WCHAR text[39];
  EXPECT_EQ(StringFromGUID2(g, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{E2BDC372-598F-4619-BC50-54B3F7848D35}");
  // In turn: empty, a digit short, no braces, a hyphen missing, and a character after the closing
  // brace.
  for (const char16_t* bad : {u"", u"{E2BDC372-598F-4619-BC50-54B3F7848D3}", u"E2BDC372-598F-4619-BC50-54B3F7848D35",
                              u"{E2BDC372-598F-4619-BC5054B3F7848D35}", u"{E2BDC372-598F-4619-BC50-54B3F7848D35}x"})
    EXPECT_EQ(CLSIDFromString(bad, &g), CO_E_CLASSSTRING) << wcesim::ToUtf8(bad);
}

}  // namespace
