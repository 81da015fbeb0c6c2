// Key-and-value documents: syntax, escapes, failures and look-ups.
#include "QzConfDoc.h"
#include "packtest_util.h"

using namespace packtest;

namespace {

// A UTF-16 file image: the mark, then the text.
std::vector<uint8_t> Utf16File(const std::u16string& text) {
  std::vector<uint8_t> out = {0xFF, 0xFE};
  for (char16_t c : text) {
    // The low byte goes first to match the mark FF FE, so 'a' is written as 61 00.
    out.push_back((uint8_t)c);
    out.push_back((uint8_t)(c >> 8));
  }
  return out;
}

BOOL Load(CQzConfDoc& doc, const std::u16string& text, BOOL escape) {
  // The data comes from memory, and "test.ini" is just the name that the expected log lines quote.
  std::vector<uint8_t> data = Utf16File(text);
  return doc.LoadData(u"test.ini", data.data(), (DWORD)data.size(), escape);
}

}  // namespace

TEST(ConfDoc, SyntaxTable) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  // Blanks are dropped before the key and on both sides of '=', but not after the value, so " k =
  // v " gives "v " with its space. Just the CR next to the LF belongs to the line end: "a=1\r\r\n"
  // keeps one CR in the value. Section lines, lines that start with ';' and blank lines are
  // skipped. For a repeated key the last value wins, and keys are case-sensitive, so k ends as 3
  // beside K with 2.
  struct Case {
    std::u16string text;
    BOOL escape;
    std::vector<std::pair<std::u16string, std::u16string>> pairs;  // expected keys and values; empty with a log line: fails
    std::u16string logged;
  } cases[] = {
      {u"", FALSE, {}, u""},
      {u" k = v \r\n", FALSE, {{u"k", u"v "}}, u""},
      {u"\t\r k\t\r=\t \tv=w", FALSE, {{u"k", u"v=w"}}, u""},
      {u"a=1\nb=2", FALSE, {{u"a", u"1"}, {u"b", u"2"}}, u""},
      {u"a=1\r\r\nb=\r\n", FALSE, {{u"a", u"1\r"}, {u"b", u""}}, u""},
      {u"[General]\n;x = y\n  ; no equals\n\n   \r\nk=1", FALSE, {{u"k", u"1"}}, u""},
      {u"k=1\nK=2\nk=3", FALSE, {{u"k", u"3"}, {u"K", u"2"}}, u""},
      {u"a\\b=c\\d", FALSE, {{u"a\\b", u"c\\d"}}, u""},
      {u"k=a\\tb", FALSE, {{u"k", u"a\\tb"}}, u""},
      {u"k=a\\qb", FALSE, {{u"k", u"a\\qb"}}, u""},
      {u"k=a\\tb", TRUE, {{u"k", u"a\tb"}}, u""},
      {u"k=x\\\\y\\n\\r|", TRUE, {{u"k", u"x\\y\n\r|"}}, u""},
      {u"a\\b=c", TRUE, {{u"a\\b", u"c"}}, u""},
      {u"k=a\\qb", TRUE, {}, u"CQzConfDoc::ParseLineWithSlash, Parse test.ini fail, \\q is not valid"},
      {u"k=a\\", TRUE, {}, u"CQzConfDoc::ParseStr, ParseLineWithSlash(test.ini) fail"},
      {u"k=a\\\r\nb=1", TRUE, {}, u"CQzConfDoc::ParseStr, ParseLineWithSlash(test.ini) fail"},
      {u"two words = v", FALSE, {}, u"CQzConfDoc::ParseLineNoSlash, Parse test.ini fail 2"},
      {u"k\tx=1", FALSE, {}, u"CQzConfDoc::ParseLineNoSlash, Parse test.ini fail 2"},
      {u"two words = \\t", TRUE, {}, u"CQzConfDoc::ParseLineWithSlash, Parse test.ini fail 2"},
      {u"=v", FALSE, {}, u"CQzConfDoc::ParseLineNoSlash, Parse test.ini fail 3"},
      {u" \t= v", FALSE, {}, u"CQzConfDoc::ParseStr, ParseLineNoSlash(test.ini) fail"},
      {u"a=1\nnovalue\nb=2", FALSE, {}, u"CQzConfDoc::ParseStr, PrePareLine(test.ini) fail"},
      {u"a=1\nb\n=2", FALSE, {}, u"CQzConfDoc::ParseStr, PrePareLine(test.ini) fail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text) + (c.escape ? " (escapes)" : ""));
    CQzConfDoc doc;
    const bool ok = c.logged.empty();
    EXPECT_EQ(Load(doc, c.text, c.escape), ok ? TRUE : FALSE);
    EXPECT_EQ(doc.IsLoaded(), ok ? TRUE : FALSE);
    if (!ok) {
      EXPECT_TRUE(log.Has(c.logged)) << Narrow(c.logged);
      // A failed load keeps nothing, not even the good lines before the bad one, such as "a=1"
      // ahead of "novalue".
      EXPECT_EQ(doc.GetCount(), 0);
      continue;
    }
    int expectedCount = 0;
    for (const auto& [key, value] : c.pairs) {
      LPCWSTR got = doc.GetValue(key.c_str());
      ++expectedCount;
      ASSERT_NE(got, nullptr) << Narrow(key);
      EXPECT_EQ(std::u16string(got), value) << Narrow(key);
    }
    // The look-ups find missing keys, and the count finds surplus ones. A repeated key counts
    // once, so "k=1\nK=2\nk=3" gives 2.
    EXPECT_EQ(doc.GetCount(), expectedCount);
  }
  // Ten rows of the table fail, and a failing row writes this line once. A new failing row raises
  // the number.
  EXPECT_EQ(log.Count(u"CQzConfDoc::LoadFile, Parse test.ini fail"), 10);
}

// A '\' that ends a line (before its LF, or before the CR of a CR LF) is
// named in a record that ends as every record does, followed by the next one.
TEST(ConfDoc, BackslashAtTheEndOfALineIsLoggedAsAWholeRecord) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  // The three texts end the line in different ways: by the end of the data, by CR LF and by LF
  // alone.
  for (const std::u16string text : {u"k=a\\", u"k=a\\\r\nb=1", u"k=a\\\nb=1"}) {
    SCOPED_TRACE(Narrow(text));
    CQzConfDoc doc;
    EXPECT_FALSE(Load(doc, text, TRUE));
  }
  const std::u16string logged = log.Text();
  // If the terminator were printed as the character after the backslash, it would show up in the
  // log as a NUL.
  EXPECT_EQ(std::u16string::npos, logged.find(u'\0'));
  const std::u16string record =
      u"error: CQzConfDoc::ParseLineWithSlash, Parse test.ini fail, \\ at the end of the line is not valid\r\n";
  const std::u16string next = u"error: CQzConfDoc::ParseStr, ParseLineWithSlash(test.ini) fail\r\n";
  int found = 0;
  // Starting again one unit further on finds the following record, so the loop visits one match
  // for each text.
  for (size_t at = logged.find(record); at != std::u16string::npos; at = logged.find(record, at + 1)) {
    ++found;
    const size_t lineEnd = logged.find(u"\r\n", at + record.size());
    ASSERT_NE(std::u16string::npos, lineEnd);
    // The next record is the parse failure, on a line of its own.
    const std::u16string nextLine = logged.substr(at + record.size(), lineEnd + 2 - at - record.size());
    // Just the end of the line is compared, because a record may have other text before "error:".
    // The min keeps the start of the substring from wrapping below zero when the line is shorter
    // than expected.
    EXPECT_EQ(next, nextLine.substr(nextLine.size() - std::min(nextLine.size(), next.size()))) << Narrow(nextLine);
    EXPECT_EQ(std::u16string::npos, nextLine.find(u"ParseLineWithSlash, Parse")) << Narrow(nextLine);
  }
  EXPECT_EQ(3, found) << Narrow(logged);
}

TEST(ConfDoc, FileFormatTable) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  // A lone mark is a valid, empty document. Lengths of 0, 1 and 3 are refused because the mark is
  // incomplete or half a unit is left over. The last two rows have even lengths, 8 and 4, so they
  // get past that and fail on the mark itself: one is big-endian, the other has none.
  struct Case {
    std::vector<uint8_t> data;
    std::u16string logged;
  } cases[] = {
      {{0xFF, 0xFE}, u""},
      {{}, u"CQzConfDoc::LoadFile, test.ini is not a valid UNICODE file, the length is 0"},
      {{0xFF}, u"CQzConfDoc::LoadFile, test.ini is not a valid UNICODE file, the length is 1"},
      {{0xFF, 0xFE, 'a'}, u"CQzConfDoc::LoadFile, test.ini is not a valid UNICODE file, the length is 3"},
      {{0xFE, 0xFF, 0, 'a', 0, '=', 0, 'b'}, u"CQzConfDoc::LoadFile test.ini is not a valid UNICODE format file"},
      {{'a', '=', 'b', '\n'}, u"CQzConfDoc::LoadFile test.ini is not a valid UNICODE format file"},
  };
  for (const Case& c : cases) {
    CQzConfDoc doc;
    EXPECT_EQ(doc.LoadData(u"test.ini", c.data.data(), (DWORD)c.data.size(), FALSE), c.logged.empty() ? TRUE : FALSE);
    if (!c.logged.empty()) {
      EXPECT_TRUE(log.Has(c.logged)) << Narrow(c.logged);
    }
  }
}

TEST(ConfDoc, LooksUpNumbersAndHandsOutStableValues) {
  CQzConfDoc doc;
  // A number is looked up as decimal text without leading zeros. So 5 finds "5" and not "05", and
  // 7 finds nothing because the document has just "07".
  ASSERT_TRUE(Load(doc, u"05=zero five\n5=five\n4294967295=max\n07=x", FALSE));
  EXPECT_EQ(std::u16string(doc.GetValue(5u)), u"five");
  EXPECT_EQ(std::u16string(doc.GetValue(4294967295u)), u"max");
  EXPECT_EQ(doc.GetValue(7u), nullptr);
  EXPECT_EQ(doc.GetValue(u"missing"), nullptr);
  doc.Clean();
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_EQ(doc.GetValue(5u), nullptr);
  // The cast selects the string overload, since GetValue also takes a number.
  EXPECT_EQ(doc.GetValue((LPCWSTR)NULL), nullptr);
}

TEST(ConfDoc, LargeDocument) {
  std::u16string text;
  for (int i = 0; i < 9000; ++i) text += U16(std::to_string(i)) + u" = value " + U16(std::to_string(i * 3)) + u"\r\n";
  CQzConfDoc doc;
  ASSERT_TRUE(Load(doc, text, FALSE));
  EXPECT_EQ(doc.GetCount(), 9000);
  // The last key is 8999, and its value is 8999 * 3 = 26997.
  EXPECT_EQ(std::u16string(doc.GetValue(8999u)), u"value 26997");
  EXPECT_EQ(std::u16string(doc.GetValue(0u)), u"value 0");
}

TEST(ConfDoc, LoadsPlainAndPackedFiles) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  WriteUnitFile(dir + u"plain.ini", Utf16File(u"title=Plain\\n"));
  // The item is stored under a name with '/', while the path that opens it below uses backslashes.
  std::vector<packwriter::Item> items = {{u"language/English.ini", Utf16File(u"title=Packed\\tText\n")}};
  std::vector<uint8_t> pack;
  std::string error;
  ASSERT_TRUE(packwriter::BuildPack(items, {}, pack, error)) << error;
  WriteUnitFile(dir + u"ds.pack", pack);

  CQzConfDoc doc;
  ASSERT_TRUE(doc.LoadFile((dir + u"plain.ini").c_str(), FALSE));
  EXPECT_EQ(std::u16string(doc.GetValue(u"title")), u"Plain\\n");
  // A loaded document refuses a second load and keeps its values. Clean has to come first, as it
  // does further down.
  EXPECT_FALSE(doc.LoadFile((dir + u"ds.pack\\language\\English.ini").c_str(), TRUE));
  EXPECT_TRUE(log.Has(u"CQzConfDoc::LoadFile(" + dir + u"ds.pack\\language\\English.ini), already loaded"));
  EXPECT_EQ(std::u16string(doc.GetValue(u"title")), u"Plain\\n");

  doc.Clean();
  ASSERT_TRUE(doc.LoadFile((dir + u"ds.pack\\language\\English.ini").c_str(), TRUE));
  // The same kind of text as in the plain file, but loaded with escapes, so \t has become a tab.
  EXPECT_EQ(std::u16string(doc.GetValue(u"title")), u"Packed\tText");

  doc.Clean();
  EXPECT_FALSE(doc.LoadFile((dir + u"missing.ini").c_str(), FALSE));
  EXPECT_TRUE(log.Has(u"CQzConfDoc::LoadFile, Call WceUiReadFile " + dir + u"missing.ini fail"));
  EXPECT_FALSE(doc.LoadFile(NULL, FALSE));
  EXPECT_TRUE(log.Has(u"CQzConfDoc::LoadFile,check(NULL != pFilePath)fail"));
}

TEST(ConfDoc, PrimeHashSize) {
  // The size does not go below 17, not even for zero or a negative count. It does not grow
  // steadily either: 7977 gives 9967, but 7978 gives 9919. The table therefore pins exact sizes
  // and not just a lower bound.
  const std::pair<int, int> cases[] = {
      {0, 17},  {-5, 17},  {13, 17},  {14, 17},  {15, 17},   {16, 19},     {19, 19},    {20, 23},
      {100, 113}, {7977, 9967}, {7978, 9919}, {8000, 10019}, {100000, 125019},
  };
  for (const auto& [n, size] : cases) EXPECT_EQ(QzGetPrimeHashSize(n), size) << n;
}

TEST(ConfDoc, CharInSet) {
  EXPECT_TRUE(QzIsCharInStr(u',', u" \t,-"));
  EXPECT_TRUE(QzIsCharInStr(u'-', u" \t,-"));
  EXPECT_FALSE(QzIsCharInStr(u'x', u" \t,-"));
  // The terminator ends the set and is not a member of it, unlike with strchr, which would find
  // it.
  EXPECT_FALSE(QzIsCharInStr(0, u" \t,-"));
}
