// The language: loading language files, plain and packed, with and without
// escapes, and what a failed change leaves in place.
#include "QZLanguage.h"
#include "WceUiCommon.h"
#include "WceUiLoadString.h"
#include "lang_util.h"

using namespace packtest;
using namespace langtest;

// Uses a CQzLanguage of its own instead of the shared one that WceUIChangeLanguage loads. The file
// starts with a comment and a section line, and the ids are found without naming that section.
TEST(Language, LoadsTextsByIdAndKeepsThePathAsGiven) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  WriteLangFile(dir, u"en.ini", u"; texts\r\n[Main]\r\nTITLE=Settings\r\n7=Seven\r\nlong=a text longer than sixteen\r\n");

  CQzLanguage lang;
  EXPECT_EQ(lang.GetText(u"TITLE"), nullptr);  // nothing loaded yet
  EXPECT_EQ(lang.GetText(7u), nullptr);
  // Before the first load the path is an empty string, not null; Str would show a null as
  // "<null>".
  EXPECT_EQ(Str(lang.GetLanguagePath()), u"");

  // Relative to the executable's folder (\bin\).
  const std::u16string relative = u"..\\packtest\\" + dir.substr(10) + u"en.ini";
  ASSERT_TRUE(lang.SetLanguage(relative.c_str(), FALSE));
  EXPECT_EQ(Str(lang.GetLanguagePath()), relative);
  EXPECT_EQ(Str(lang.GetText(u"TITLE")), u"Settings");
  EXPECT_EQ(Str(lang.GetText(u"title")), u"<null>");  // ids compare exactly
  // A number id finds the entry whose key is its decimal text.
  EXPECT_EQ(Str(lang.GetText(7u)), u"Seven");
  EXPECT_EQ(Str(lang.GetText(u"long")), u"a text longer than sixteen");
  EXPECT_EQ(lang.GetText((LPCWSTR)NULL), nullptr);

  EXPECT_FALSE(lang.SetLanguage(NULL, FALSE));
  EXPECT_TRUE(log.Has(u"CQzLanguage::SetLanguage,check(NULL != pLangeFilePath)fail"));
  // The refused null path must not clear or replace the stored one.
  EXPECT_EQ(Str(lang.GetLanguagePath()), relative);
}

// The file holds a backslash and a letter as two characters, since the C++ literals double each
// backslash. With escapes on, they become one character, and a doubled backslash becomes a single
// one. Loading the same path on, off and on again shows that the flag counts at each load, even
// when the path has not changed.
TEST(Language, EscapesOnlyWhenAsked) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  const std::u16string path = WriteLangFile(dir, u"esc.ini", u"two=line1\\nline2\r\ntab=a\\tb\\\\c\r\n");
  const struct {
    BOOL escape;
    std::u16string two, tab;
  } cases[] = {
      {TRUE, u"line1\nline2", u"a\tb\\c"},
      {FALSE, u"line1\\nline2", u"a\\tb\\\\c"},
      {TRUE, u"line1\nline2", u"a\tb\\c"},
  };
  // Made once for all three loads, so each load must also make these handles fetch their text
  // again.
  CWceUiLoadString two(u"two"), tab(u"tab");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escape ? "escapes on" : "escapes off");
    ASSERT_TRUE(WceUIChangeLanguage(path.c_str(), c.escape));
    EXPECT_EQ(Str(two.GetString()), c.two);
    EXPECT_EQ(Str(tab.GetString()), c.tab);
  }
}

// A change that fails keeps the language loaded before: texts already fetched,
// texts fetched afterwards and the path all stay those of the old language, and
// no handle is made dirty.
TEST(Language, FailedChangeKeepsTheOldLanguage) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  const std::u16string en = WriteLangFile(dir, u"en.ini", u"OK=Ok\r\nBACK=Back\r\n");
  WriteLangFile(dir, u"badescape.ini", u"OK=O\\qk\r\n");
  // The valid first line matters: if entries were taken over before the whole file had been
  // parsed, OK would read "Oui" after the failure.
  WriteLangFile(dir, u"syntax.ini", u"OK=Oui\r\nno value here\r\n");
  WriteUnitFile(dir + u"nomark.ini", Bytes("OK=Jaa\r\n"));
  // The mark and five characters take 12 bytes; the added one makes 13, which cannot be split into
  // 16-bit units.
  WriteUnitFile(dir + u"odd.ini", Bytes(Utf16File(u"OK=Si") + "x"));
  ASSERT_TRUE(WceUIChangeLanguage(en.c_str(), TRUE));
  // The shared object keeps its address through every change, so this pointer serves the whole
  // loop.
  CQzLanguage* pLang = QzGetGVar()->GetLanguage();

  CWceUiLoadString ok(u"OK"), missing(u"NOPE");
  // These first reads leave both handles clean, and the one for NOPE writes the single failure
  // line counted at the end.
  EXPECT_EQ(Str(ok.GetString()), u"Ok");
  EXPECT_EQ(Str(missing.GetString()), u"");

  const struct {
    std::u16string file;
    // Must be TRUE for the bad escape, because a backslash sequence is only examined when escapes
    // are asked for.
    BOOL escape;
    std::u16string logged;
  } cases[] = {
      {u"missing.ini", FALSE, u"Call WceUiReadFile"},
      {u"badescape.ini", TRUE, u"\\q is not valid"},
      {u"syntax.ini", FALSE, u"PrePareLine"},
      {u"nomark.ini", FALSE, u"is not a valid UNICODE format file"},
      {u"odd.ini", FALSE, u"is not a valid UNICODE file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.file));
    const std::u16string path = dir + c.file;
    EXPECT_FALSE(WceUIChangeLanguage(path.c_str(), c.escape));
    EXPECT_TRUE(log.Has(c.logged));
    // One log serves all cases, so the path in this line ties the failure to the current file.
    EXPECT_TRUE(log.Has(u"SetLanguage " + path + u" failed"));
    EXPECT_EQ(Str(pLang->GetLanguagePath()), en);

    EXPECT_EQ(Str(ok.GetString()), u"Ok");
    // A new handle has no text yet and must look it up, which shows that the old entries are still
    // there; ok could answer with the text it already holds.
    CWceUiLoadString back(u"BACK");
    EXPECT_EQ(Str(back.GetString()), u"Back");
    EXPECT_EQ(Str(missing.GetString()), u"");
  }
  // The missing text was looked up once only: no failed change made it dirty.
  EXPECT_EQ(log.Count(u"LoadString NOPE failed"), 1);
}

// The path runs on through the pack file: what follows data.pack names the item, and its
// backslashes match the slash in the packed name.
TEST(Language, FileInsideAPack) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  WriteUnitFile(dir + u"data.pack",
                MakePack({{"language/english.ini", Utf16File(u"OK=Ok\r\nMSG=one\\ntwo\r\n")},
                          {"language/German.ini", Utf16File(u"OK=Gut\r\n")}}));
  CWceUiLoadString ok(u"OK"), msg(u"MSG");

  ASSERT_TRUE(WceUIChangeLanguage((dir + u"data.pack\\language\\english.ini").c_str(), TRUE));
  EXPECT_EQ(Str(ok.GetString()), u"Ok");
  EXPECT_EQ(Str(msg.GetString()), u"one\ntwo");

  ASSERT_TRUE(WceUIChangeLanguage((dir + u"data.pack\\language\\German.ini").c_str(), TRUE));
  EXPECT_EQ(Str(ok.GetString()), u"Gut");
  // The German file has no MSG, so the text becomes empty. A new language replaces the old one as
  // a whole and does not fall back to its entries.
  EXPECT_EQ(Str(msg.GetString()), u"");
  EXPECT_EQ(log.Count(u"LoadString MSG failed"), 1);

  // An item the pack does not hold fails and keeps the German texts.
  EXPECT_FALSE(WceUIChangeLanguage((dir + u"data.pack\\language\\french.ini").c_str(), TRUE));
  // Looks up OK for the first time after the failure, so the German entries themselves must have
  // survived.
  CWceUiLoadString fresh(u"OK");
  EXPECT_EQ(Str(fresh.GetString()), u"Gut");
}

// WceUiInit may be called again, and each call that finds its file replaces the language and
// re-texts handles made earlier. Its result does not tell whether the language was loaded, so the
// test reads the text after each call.
TEST(Language, InitLoadsTheFirstLanguage) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  const std::u16string en = WriteLangFile(dir, u"en.ini", u"OK=Ok\r\n");
  const std::u16string de = WriteLangFile(dir, u"de.ini", u"OK=Gut\r\n");
  CWceUiLoadString ok(u"OK");

  ASSERT_TRUE(WceUiInit((HINSTANCE)0x10, u"wnd", u"res", en.c_str(), FALSE));
  EXPECT_EQ(Str(ok.GetString()), u"Ok");
  ASSERT_TRUE(WceUiInit((HINSTANCE)0x10, u"wnd", u"res", de.c_str(), FALSE));
  EXPECT_EQ(Str(ok.GetString()), u"Gut");
  // A missing file still gives TRUE and keeps what was loaded.
  EXPECT_TRUE(WceUiInit((HINSTANCE)0x10, u"wnd", u"res", (dir + u"none.ini").c_str(), FALSE));
  EXPECT_EQ(Str(ok.GetString()), u"Gut");
}
