// The keyboard language: the user's language setting first, then the navigation
// software's option files in their encodings.
#include "padkeys_fixture.h"

namespace {

using namespace padtest;

// The mark decides first, then the size: both UTF-16 forms need an even byte count, so three bytes
// starting with FE FF are invalid rather than ANSI. Less than a whole mark, or no bytes, counts as
// ANSI.
TEST(TextEncoding, IsTakenFromTheByteOrderMark) {
  struct Case {
    // A std::string built with an explicit length keeps the NUL bytes of the big-endian cases.
    // Their literals are split before the letter because a hex escape takes in each hex digit that
    // follows: \x00a would be one character, a line feed.
    std::string bytes;
    int encoding;
  } cases[] = {
      {"", kEncodingAnsi},
      {"Language=4", kEncodingAnsi},
      {"\xEF\xBB\xBFLanguage", kEncodingUtf8},
      {"\xEF\xBB", kEncodingAnsi},  // too short for the UTF-8 mark
      {"\xFF\xFE", kEncodingUtf16Le},
      {"\xFF\xFE" "a", kEncodingInvalid},  // odd size
      {std::string("\xFE\xFF\x00" "a", 4), kEncodingUtf16Be},
      {std::string("\xFE\xFF\x00", 3), kEncodingInvalid},
      {"\xFF", kEncodingAnsi},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetectTextEncoding(c.bytes.data(), c.bytes.size()), c.encoding) << "bytes of size " << c.bytes.size();
}

// The text is changed in place, so it needs a writable array. The brace directly follows z in
// ASCII and checks the upper end of the letter range; the Cyrillic pair must keep its case.
TEST(UpperCase, ChangesOnlyAsciiLetters) {
  WCHAR text[] = u"russian.xml Ёё z{";
  UpperCaseAscii(text);
  EXPECT_EQ(std::u16string(text), u"RUSSIAN.XML Ёё Z{");
}

// The whole file name has to match, extension included: RUSSIAN alone is not enough.
TEST_F(LanguageTest, RegistryNamesTheRussianFileInAnyCase) {
  struct Case {
    std::u16string value;
    BOOL russian;
  } cases[] = {
      {u"Russian.xml", TRUE},
      {u"russian.xml", TRUE},
      {u"RUSSIAN.XML", TRUE},
      {u"RUSSIAN", FALSE},
      {u"English.xml", FALSE},
      {u"", FALSE},
      // Longer than the 50 characters the setting may have: unreadable.
      {std::u16string(60, u'x') + u"Russian.xml", FALSE},
      {std::u16string(50, u'a'), FALSE},
  };
  for (const Case& c : cases) {
    SetRegString(HKEY_CURRENT_USER, u"OEM\\ShellEx", u"Language", c.value);
    EXPECT_EQ(IsRussianByRegistry(), c.russian) << wcesim::ToUtf8(c.value);
  }
  // A missing value is a different case from the empty string in the table, and must give the same
  // answer.
  DeleteRegValue(HKEY_CURRENT_USER, u"OEM\\ShellEx", u"Language");
  EXPECT_FALSE(IsRussianByRegistry());
}

// A value that is no text, or longer than a setting may be, is no language, and the
// journal says why it was passed over.
TEST_F(LanguageTest, RegistryValueOfAnotherTypeOrSizeIsNotALanguageAndIsReported) {
  const std::string journalPath = wcesim::UnitRoot() + "/journal.log";
  const size_t before = wcesim::ReadHostFile(journalPath).size();  // the unit's journal goes on between runs
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"OEM\\ShellEx", 0, NULL, 0, 0, NULL, &key, NULL), ERROR_SUCCESS);
  // The same text stored as REG_SZ would select Russian, so the type alone makes this value fail.
  // Eleven letters and the terminator are 12 units, the 24 bytes in the journal line.
  const char16_t bytes[] = u"Russian.xml";
  RegSetValueExW(key, u"Language", 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes), sizeof bytes);
  RegCloseKey(key);
  EXPECT_FALSE(IsRussianByRegistry());
  // Here the type is right and the length is not: 60 + 11 letters and the terminator make 72
  // units, or 144 bytes.
  SetRegString(HKEY_CURRENT_USER, u"OEM\\ShellEx", u"Language", std::u16string(60, u'x') + u"Russian.xml");
  EXPECT_FALSE(IsRussianByRegistry());
  // Cutting at the earlier size keeps lines from previous runs from satisfying the search.
  const std::string journal = wcesim::ReadHostFile(journalPath).substr(before);
  for (const char* line : {"Registry value \"Language\" is type 3 of 24 bytes, not taken: treated as missing",
                           "Registry value \"Language\" is type 1 of 144 bytes, not taken: treated as missing"})
    EXPECT_NE(journal.find(line), std::string::npos) << line;
}

TEST_F(LanguageTest, RegistryWinsOverTheOptionFiles) {
  // Number 2 leads to sz_language3, which is ENGLISH, so a Russian answer here can come only from
  // the registry.
  WriteOptions("Language=2\r\n");
  WriteLanguages("sz_language3=ENGLISH\r\n");
  SetRegString(HKEY_CURRENT_USER, u"OEM\\ShellEx", u"Language", u"Russian.xml");
  EXPECT_TRUE(IsRussianLayout());
  // English in the settings: the option files decide.
  SetRegString(HKEY_CURRENT_USER, u"OEM\\ShellEx", u"Language", u"English.xml");
  // The answer changes with the registry value, and again when LANGUAGE.txt is rewritten, so each
  // call must read its sources afresh.
  EXPECT_FALSE(IsRussianLayout());
  WriteLanguages("sz_language3=RUSSIAN\r\n");
  EXPECT_TRUE(IsRussianLayout());
}

// The number in the options file counts from 0 and the names from 1: Language=4 picks
// sz_language5. In the big-endian case POLISH stands at 4, so a lookup without the added one would
// fail.
TEST_F(LanguageTest, OptionFilesSelectRussian) {
  struct Case {
    const char* what;
    std::string options, languages;
    BOOL russian;
  } cases[] = {
      {"UTF-16 options, ANSI names", Utf16("Language=4\r\n"), "sz_language5=RUSSIAN\r\n", TRUE},
      {"big-endian names", "Language=4", Utf16("sz_language4=POLISH\r\nsz_language5=RUSSIAN\r\n", true), TRUE},
      {"UTF-8 with its mark", "\xEF\xBB\xBFLanguage=4\r\n", "\xEF\xBB\xBFsz_language5=RUSSIAN\r\n", TRUE},
      {"lower-case name", "Language=4", "sz_language5=russian\r\n", TRUE},
      {"another language", "Language=2", "sz_language3=ENGLISH\r\nsz_language5=RUSSIAN\r\n", FALSE},
      // The file format is CR LF: a bare LF costs the name its last letter.
      {"bare line feeds", "Language=4", "sz_language5=RUSSIAN\n", FALSE},
      {"no line end", "Language=4", "sz_language5=RUSSIAN", FALSE},
      {"empty name", "Language=4", "sz_language5=\n", FALSE},
      {"no Language= is language 0", "Colour=1", "sz_language1=RUSSIAN\r\n", TRUE},
      {"empty options are language 0", "", "sz_language1=RUSSIAN\r\n", TRUE},
      {"a name not in the table is index 0", "Language=0", "sz_language1=KLINGON\r\n", FALSE},
      {"name longer than 49 letters", "Language=4", "sz_language5=RUSSIAN" + std::string(60, 'N') + "\r\n", FALSE},
      {"odd-sized UTF-16 options", Utf16("Language=4") + "x", "sz_language5=RUSSIAN\r\n", FALSE},
      {"odd-sized UTF-16 names", "Language=4", Utf16("sz_language5=RUSSIAN\r\n") + "x", FALSE},
      // The largest number still has a line after it, and no overflow on the way.
      {"largest language number", "Language=2147483647", "sz_language2147483648=RUSSIAN\r\n", TRUE},
      // -1 is also the answer for an unreadable file.
      {"language number -1", "Language=-1", "sz_language0=RUSSIAN\r\n", FALSE},
      {"language number -2", "Language=-2", "sz_language-1=RUSSIAN\r\n", TRUE},
  };
  // Both files are rewritten for each case, and opening them for output truncates them, so nothing
  // of a longer previous text remains.
  for (const Case& c : cases) {
    WriteOptions(c.options);
    WriteLanguages(c.languages);
    EXPECT_EQ(IsRussianByOptionFiles(), c.russian) << c.what;
  }
}

TEST_F(LanguageTest, MissingFilesAreNotRussianAndSayWhy) {
  // A missing file gives -1, while a readable one without the entry gives 0.
  EXPECT_EQ(ReadOptionValue(u"\\APP\\Options.txt", NULL), -1);
  EXPECT_FALSE(IsRussianByOptionFiles());
  WriteOptions("Language=4");
  EXPECT_FALSE(IsRussianByOptionFiles());  // LANGUAGE.txt missing
  std::string journal = wcesim::ReadHostFile(wcesim::UnitRoot() + "/journal.log");
  EXPECT_NE(journal.find("-------CreateFile Fail!------------"), std::string::npos);
}

TEST_F(LanguageTest, WithoutADataFolderTheFilesAreReadFromTheRoot) {
  // SetUp stores this path again before the next test. The files need the unit's root passed
  // explicitly, since WriteData otherwise puts them below the data folder.
  DeleteRegValue(HKEY_LOCAL_MACHINE, u"OEM", u"PATH");
  WriteData("APP/Options.txt", "Language=4", wcesim::UnitRoot());
  WriteData("APP/LanguageTXT/LANGUAGE.txt", "sz_language5=RUSSIAN\r\n", wcesim::UnitRoot());
  EXPECT_EQ(ReadOptionValue(u"\\APP\\Options.txt", NULL), 4);
  EXPECT_TRUE(IsRussianByOptionFiles());
}

TEST_F(LanguageTest, AHugeOptionFileIsReadOnlyAsFarAsTheCap) {
  // The entry starts exactly at the cap, so none of it is read. The result is 0 and not -1,
  // because the file itself could be read.
  WriteOptions(std::string(kMaxOptionFileBytes, ' ') + "Language=4");
  EXPECT_EQ(ReadOptionValue(u"\\APP\\Options.txt", NULL), 0);
  // The 10-byte entry now starts 20 bytes before the cap and ends 10 bytes short of it, so it is
  // read whole.
  WriteOptions(std::string(kMaxOptionFileBytes - 20, ' ') + "Language=4");
  EXPECT_EQ(ReadOptionValue(u"\\APP\\Options.txt", NULL), 4);
}

}  // namespace
