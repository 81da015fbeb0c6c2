// The text form of the registry: reading, writing back, and lines it cannot read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "../../platform/src/registry/reg_document.h"

#include <wcesim/unit.h>

using wcesim::RegDocument;
using wcesim::RegValue;

namespace {

// Gives nullptr both when the key is missing and when the value is, so a test needs one check. The
// pointer is to the value held in doc and lasts no longer than doc does.
const RegValue* Value(const RegDocument& doc, std::vector<std::u16string> path, const std::u16string& name) {
  wcesim::RegKeyNode* key = doc.Find(path);
  return key ? key->Value(name) : nullptr;
}

std::vector<BYTE> Bytes(std::initializer_list<int> b) {
  std::vector<BYTE> v;
  for (int x : b) v.push_back((BYTE)x);
  return v;
}

TEST(RegDocument, ReadsEveryValueForm) {
  std::vector<std::string> problems;
  // A byte order mark, both line ends and many ways to write a value stand in one document. The
  // last key line is the first one in another case, so "fm" has to land in the same key. In "Path"
  // each doubled backslash stands for one and \" for a quote, which gives C:\dir\"q".
  RegDocument doc(
      "\xEF\xBB\xBFREGEDIT4\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\OEM\\ShellEx]\r\n"
      "\"Language\"=\"English.xml\"\r\n"
      "\"Path\"=\"C:\\\\dir\\\\\\\"q\\\"\"\n"
      "; a note that ends in a backslash \\\n"  // goes on in no other line
      "\"FunExOne\"=dword:00000010\n"
      "\"Blob\"=hex:01,02,\\\n"
      "  ff\n"
      "\"Multi\"=hex(7):41,00,00,00,00,00\n"
      "\"Trail\"=hex:01,02,\n"  // a list may end in a comma
      "\"Wide\"=hex(ffffffff):05\n"
      "@=\"default\"\n"
      "\"Gr\xC3\xBC\xC3\x9F\"=\"\xD0\x9C\xD0\xB8\xD1\x80\"\n"
      "[hkey_current_user\\oem\\SHELLEX]\n"
      "\"fm\"=dword:314\n",
      &problems);
  EXPECT_TRUE(problems.empty()) << problems[0];
  std::vector<std::u16string> key = {u"HKEY_CURRENT_USER", u"OEM", u"ShellEx"};
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  } cases[] = {
      {u"language", REG_SZ, Bytes({'E', 0, 'n', 0, 'g', 0, 'l', 0, 'i', 0, 's', 0, 'h', 0, '.', 0, 'x', 0, 'm', 0, 'l', 0, 0, 0})},
      {u"Path", REG_SZ, Bytes({'C', 0, ':', 0, '\\', 0, 'd', 0, 'i', 0, 'r', 0, '\\', 0, '"', 0, 'q', 0, '"', 0, 0, 0})},
      {u"FUNEXONE", REG_DWORD, Bytes({0x10, 0, 0, 0})},
      {u"Blob", REG_BINARY, Bytes({1, 2, 0xff})},
      {u"Multi", REG_MULTI_SZ, Bytes({0x41, 0, 0, 0, 0, 0})},
      {u"Trail", REG_BINARY, Bytes({1, 2})},
      {u"Wide", 0xFFFFFFFF, Bytes({5})},
      {u"", REG_SZ, Bytes({'d', 0, 'e', 0, 'f', 0, 'a', 0, 'u', 0, 'l', 0, 't', 0, 0, 0})},
      {u"GR\u00dc\u00df", REG_SZ, Bytes({0x1C, 4, 0x38, 4, 0x40, 4, 0, 0})},
      {u"FM", REG_DWORD, Bytes({0x14, 3, 0, 0})},
  };
  // Several names are looked up in other case than the file has, also outside ASCII. Numbers are
  // stored low byte first: dword:314 becomes 14 03 00 00, and the first Cyrillic letter, U+041C,
  // becomes 1C 04.
  for (const Case& c : cases) {
    const RegValue* v = Value(doc, key, c.name);
    ASSERT_NE(v, nullptr) << wcesim::ToUtf8(c.name);
    EXPECT_EQ(v->type, c.type) << wcesim::ToUtf8(c.name);
    EXPECT_EQ(v->data, c.data) << wcesim::ToUtf8(c.name);
  }
  // Written back and read again, every value is the same.
  RegDocument again(doc.Text(), &problems);
  EXPECT_TRUE(problems.empty());
  // Types and bytes are compared, not the text, because the writing may differ: dword:314 is
  // written back with eight digits.
  for (const Case& c : cases) {
    const RegValue* v = Value(again, key, c.name);
    ASSERT_NE(v, nullptr) << doc.Text();
    EXPECT_EQ(v->type, c.type);
    EXPECT_EQ(v->data, c.data);
  }
}

TEST(RegDocument, UnreadableLinesAreReportedAndKeptOnWriteBack) {
  const std::string text =
      "REGEDIT4\n"
      "stray words\n"
      "\n"
      "[HKEY_CURRENT_USER\\A]\n"
      "\"Good\"=dword:00000001\n"
      "\"NoEnd=\"x\"\n"
      "\"Big\"=dword:123456789\n"
      "\"Hex\"=hex:0g\n"
      "; a comment\n"
      "[HKEY_CURRENT_USER\\B\n"
      "\"Orphan\"=\"o\"\n"
      "[HKEY_CURRENT_USER\\C]\n"
      "\"Fine\"=\"f\"\n";
  std::vector<std::string> problems;
  RegDocument doc(text, &problems);
  EXPECT_EQ(problems.size(), 6u);
  for (const char* n : {"line 2:", "line 6:", "line 7:", "line 8:", "line 10:", "line 11:"}) {
    bool found = false;
    for (const std::string& p : problems) found |= p.rfind(n, 0) == 0;
    EXPECT_TRUE(found) << n;
  }
  ASSERT_NE(Value(doc, {u"HKEY_CURRENT_USER", u"A"}, u"Good"), nullptr);
  ASSERT_NE(Value(doc, {u"HKEY_CURRENT_USER", u"C"}, u"Fine"), nullptr);
  EXPECT_EQ(doc.Find({u"HKEY_CURRENT_USER", u"B"}), nullptr);

  // A change elsewhere keeps every line that could not be read, in its place.
  doc.Create({u"HKEY_CURRENT_USER", u"A"})->SetValue(RegValue{u"New", REG_DWORD, Bytes({2, 0, 0, 0})});
  std::string out = doc.Text();
  for (const char* line : {"stray words\n", "\"NoEnd=\"x\"\n", "\"Big\"=dword:123456789\n", "\"Hex\"=hex:0g\n",
                           "; a comment\n", "[HKEY_CURRENT_USER\\B\n", "\"Orphan\"=\"o\"\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_NE(out.find("\"New\"=dword:00000002"), std::string::npos);
  problems.clear();
  RegDocument again(out, &problems);
  // The same six again: the added value must neither run into a kept line nor turn one into
  // something readable.
  EXPECT_EQ(problems.size(), 6u) << out;
}

// A key is at most 512 levels deep (the root the first): a deeper key line, and the
// values after it, are reported and kept as they are, and written back so.
TEST(RegDocument, AKeyDeeperThan512LevelsIsKeptNotRead) {
  // Counts the root as the first level, so 512 levels are the root and 511 times "\k".
  auto KeyLine = [](size_t levels) {
    std::string line = "[HKEY_CURRENT_USER";
    for (size_t i = 1; i < levels; ++i) line += "\\k";
    return line + "]";
  };
  // 512 is the last depth that is read and 513 the first that is not. 40000 makes the line so long
  // that writing a path for each level would show in the size.
  for (size_t levels : {512, 513, 40000}) {
    SCOPED_TRACE(levels);
    std::vector<std::string> problems;
    RegDocument doc("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n" + KeyLine(levels) + "\n\"v\"=dword:1\n", &problems);
    std::vector<std::u16string> path = {u"HKEY_CURRENT_USER"};
    path.resize(std::min<size_t>(levels, 512), u"K");
    if (levels <= 512) {
      EXPECT_TRUE(problems.empty());
      EXPECT_NE(Value(doc, path, u"v"), nullptr);
      continue;
    }
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].rfind("line 3: key deeper than 512 levels: [HKEY_CURRENT_USER\\k\\k", 0), 0u) << problems[0];
    EXPECT_EQ(problems[1], "line 4: line after an unreadable key line: \"v\"=dword:1 (kept, not read)");
    // Not even the first level of the refused line exists: the line is refused as a whole, not cut
    // at level 512.
    EXPECT_EQ(doc.Find({u"HKEY_CURRENT_USER", u"K"}), nullptr);
    const std::string out = doc.Text();
    EXPECT_NE(out.find("\n" + KeyLine(levels) + "\n\"v\"=dword:1\n"), std::string::npos);
    // Leaves room for the kept line once. For 513 levels it has 1,043 characters, and the whole
    // text must stay under 2,086.
    EXPECT_LT(out.size(), 2 * KeyLine(levels).size());
  }
}

// Quoted text and dword: are short forms for data that fits them exactly. Data that does not is
// written as hex with its type number, so no byte is lost or added on the way back.
TEST(RegDocument, TextThatIsNoPlainStringIsWrittenAsItsBytes) {
  RegDocument doc;
  wcesim::RegKeyNode* key = doc.Create({u"HKEY_LOCAL_MACHINE", u"K"});
  const std::vector<BYTE> odd = Bytes({'a', 0, 'b'});                  // odd size, no terminator
  const std::vector<BYTE> lines = Bytes({'a', 0, '\n', 0, 'b', 0, 0, 0});  // a line break
  key->SetValue(RegValue{u"Odd", REG_SZ, odd});
  key->SetValue(RegValue{u"Lines", REG_SZ, lines});
  key->SetValue(RegValue{u"Short", REG_DWORD, Bytes({1, 2})});
  key->SetValue(RegValue{u"Long", REG_DWORD, Bytes({1, 2, 3, 4, 5, 6, 7, 8})});
  // A pair of surrogates is text: U+1F7FF, the last of its block (D83D DFFF).
  key->SetValue(RegValue{u"Pair", REG_SZ, Bytes({0x3D, 0xD8, 0xFF, 0xDF, 0, 0})});
  key->SetValue(RegValue{u"Q", 11, Bytes({1, 2, 3, 4, 5, 6, 7, 8})});
  std::string text = doc.Text();
  EXPECT_NE(text.find("\"Odd\"=hex(1):61,00,62\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Short\"=hex(4):01,02\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Long\"=hex(4):01,02,03,04,05,06,07,08\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Pair\"=\"\xF0\x9F\x9F\xBF\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Q\"=hex(b):01,02,03,04,05,06,07,08\n"), std::string::npos) << text;
  RegDocument again(text);
  EXPECT_EQ(Value(again, {u"HKEY_LOCAL_MACHINE", u"K"}, u"Odd")->data, odd);
  EXPECT_EQ(Value(again, {u"HKEY_LOCAL_MACHINE", u"K"}, u"Lines")->data, lines);
  EXPECT_EQ(Value(again, {u"HKEY_LOCAL_MACHINE", u"K"}, u"Long")->data, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
}

// Values of random types and bytes are written as the formatted print writes them:
// a dword as eight lower-case digits, other data as "hex:" or "hex(TYPE):" and two
// digits a byte (any type number, a dword of any size, data of any length, none too).
TEST(RegDocument, RandomValuesAreWrittenAsTheirFormattedDigits) {
  std::mt19937 rng(1218);
  RegDocument doc;
  wcesim::RegKeyNode* key = doc.Create({u"HKEY_LOCAL_MACHINE", u"Digits"});
  std::string expected;
  char buf[32];
  for (int i = 0; i < 1000; ++i) {
    RegValue v;
    v.name = wcesim::FromUtf8("v" + std::to_string(i));
    // Five types by name, one of any 32 bits and one below 256. The last two can hit REG_DWORD or
    // REG_SZ by chance, so the code below goes by v.type and not by the place in this list.
    const DWORD types[] = {REG_DWORD, REG_BINARY, REG_NONE, REG_MULTI_SZ, REG_SZ, DWORD(rng()), DWORD(rng() & 0xFF)};
    v.type = types[rng() % 7];
    // About half of the dwords get their proper 4 bytes on purpose; the others, like the other
    // types, get 0 to 59.
    const size_t size = v.type == REG_DWORD && rng() % 2 ? 4 : rng() % 60;
    for (size_t b = 0; b < size; ++b) v.data.push_back(BYTE(rng()));
    if (v.type == REG_SZ && size % 2 == 0) v.data.push_back(1);  // an odd size: never plain text
    std::string line = "\"" + wcesim::ToUtf8(v.name) + "\"=";
    // The first byte is the lowest: 14 03 00 00 gives dword:00000314. The top byte is widened to
    // DWORD before the shift, as shifting it by 24 in an int could reach the sign bit.
    if (v.type == REG_DWORD && v.data.size() == 4) {
      snprintf(buf, sizeof buf, "dword:%08x", DWORD(v.data[0] | v.data[1] << 8 | v.data[2] << 16 | DWORD(v.data[3]) << 24));
      line += buf;
    } else {
      snprintf(buf, sizeof buf, "hex(%x):", v.type);
      line += v.type == REG_BINARY ? "hex:" : buf;
      for (size_t b = 0; b < v.data.size(); ++b) {
        snprintf(buf, sizeof buf, b ? ",%02x" : "%02x", v.data[b]);
        line += buf;
      }
    }
    expected += line + "\n";
    key->SetValue(std::move(v));
  }
  const std::string text = doc.Text();
  const std::string head = "[HKEY_LOCAL_MACHINE\\Digits]\n";
  const size_t at = text.find(head);
  ASSERT_NE(at, std::string::npos) << text.substr(0, 200);
  EXPECT_EQ(text.substr(at + head.size(), expected.size()), expected);
}

// Removals take effect where they stand in the file, so the second [HKEY_CURRENT_USER\X] goes back
// to the existing key and its "a"=- takes out the value read before. "b" is not named and stays.
TEST(RegDocument, RemovalLinesDeleteKeysAndValues) {
  RegDocument doc(
      "REGEDIT4\n[HKEY_CURRENT_USER\\X]\n\"a\"=\"1\"\n\"b\"=\"2\"\n[HKEY_CURRENT_USER\\X\\Y]\n"
      "[HKEY_CURRENT_USER\\X]\n\"a\"=-\n[-HKEY_CURRENT_USER\\X\\Y]\n");
  EXPECT_EQ(Value(doc, {u"HKEY_CURRENT_USER", u"X"}, u"a"), nullptr);
  EXPECT_NE(Value(doc, {u"HKEY_CURRENT_USER", u"X"}, u"b"), nullptr);
  EXPECT_EQ(doc.Find({u"HKEY_CURRENT_USER", u"X", u"Y"}), nullptr);
}

}  // namespace

namespace {

// Parsing, writing and parsing again gives the same keys, values and unreadable
// lines; a line kept because it could not be read never turns into a value.
TEST(RegDocument, WritingBackKeepsValuesAndUnreadableLinesAsTheyWere) {
  // The cases have lines that could change their meaning when written back. A kept line ending in
  // '\' could draw in the line written after it, such as the new value. [\-R\K] written without
  // its first backslash would become the removal line [-R\K]. Values after an unreadable or
  // removed key must not slip into K.
  struct Case {
    const char* what;
    std::string text;
    std::vector<const char16_t*> values;  // the values of HKEY_CURRENT_USER\K, in order
    bool addNew = false;                  // a value "New" is set before the first write
  } cases[] = {
      {"hex cut after its '\\' at the end of the file", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"A\"=hex:01,\\", {}},
      {"the same, then a new value added after it", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"A\"=hex:01,\\\n\n", {u"New"}, true},
      {"a stray line ending in '\\' before the first key", "REGEDIT4\nstray \\\n\n[HKEY_CURRENT_USER\\K]\n\"B\"=\"b\"\n",
       {u"B"}},
      {"lines after a removal ending in '\\'", "REGEDIT4\n[-HKEY_CURRENT_USER\\X]\n\"A\"=hex:01,\\\n\n\"C\"=dword:1\n",
       {}},
      {"a second header after a removal", "[-HKEY_CURRENT_USER\\X]\nREGEDIT4\n[HKEY_CURRENT_USER\\K]\n", {}},
      {"CRs at the end of an unreadable line", "REGEDIT4\r\n[HKEY_CURRENT_USER\\K]\r\n\"A\"=dword:zz\r\r\n", {}},
      {"a cut hex line before a key line",
       "REGEDIT4\n[HKEY_CURRENT_USER\\J]\n\"A\"=hex:01,\\\n[HKEY_CURRENT_USER\\K]\n\"B\"=dword:2\n", {u"B"}},
      {"a root named with a leading '-'", "REGEDIT4\n[\\-R\\K]\n\"A\"=dword:1\n", {}},
      {"an unreadable key line with lines after it",
       "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"A\"=dword:1\n[HKEY_CURRENT_USER\\L\n\"B\"=hex:02,\\\n", {u"A"}},
  };
  // doc is read from the case, first from what doc writes, and again from what first writes. The
  // text has to stay the same from the first writing on, and the reports of the last two readings
  // must agree, line numbers included.
  for (const Case& c : cases) {
    RegDocument doc(c.text);
    if (c.addNew) doc.Create({u"HKEY_CURRENT_USER", u"K"})->SetValue(RegValue{u"New", REG_DWORD, Bytes({1, 0, 0, 0})});
    std::vector<std::string> problems, problemsAgain;
    RegDocument first(doc.Text(), &problems);
    RegDocument again(first.Text(), &problemsAgain);
    EXPECT_EQ(first.Text(), doc.Text()) << c.what;
    EXPECT_EQ(again.Text(), doc.Text()) << c.what;
    EXPECT_EQ(problemsAgain, problems) << c.what;
    std::vector<std::u16string> names;
    if (wcesim::RegKeyNode* key = again.Find({u"HKEY_CURRENT_USER", u"K"}))
      for (const RegValue* v : key->Values()) names.push_back(v->name);
    EXPECT_EQ(names, std::vector<std::u16string>(c.values.begin(), c.values.end())) << c.what << "\n" << again.Text();
  }
}

TEST(RegDocument, ALastLineWithoutItsLineEndIsReportedAndRead) {
  std::vector<std::string> problems;
  // The text stops right after its digits, with no line end. dword:0000 is a valid dword as it
  // stands, so the line is read, but it is also reported, since more digits may have followed.
  RegDocument doc("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"Volume\"=dword:0000", &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "line 3: no line end, the file may be cut off: \"Volume\"=dword:0000");
  EXPECT_NE(Value(doc, {u"HKEY_CURRENT_USER", u"K"}, u"Volume"), nullptr);
  problems.clear();
  RegDocument whole(doc.Text(), &problems);
  EXPECT_TRUE(problems.empty());
}

}  // namespace

// Random documents of every line form, in either line end, with blanks around the
// lines and hex data going on over several lines: each value reads as it was written,
// a later line of the same value wins, and every line that cannot be read is reported
// once and kept as it was.
TEST(RegDocument, RandomDocumentsReadAsTheyWereWritten) {
  std::mt19937 rng(2026);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const std::string eol = pick(4) == 0 ? "\r\n" : "\n";
    const std::vector<std::u16string> keys[] = {{u"HKEY_CURRENT_USER", u"OEM"}, {u"HKEY_LOCAL_MACHINE", u"A", u"B"}};
    std::map<std::pair<int, std::u16string>, RegValue> expected;  // (key, folded name) -> value
    std::vector<std::string> bad;
    std::string text = (pick(8) == 0 ? "\xEF\xBB\xBF" : "") + std::string("REGEDIT4") + eol;
    for (int line = 0; line < 30; ++line) {
      // Each line gets a key line of its own, so a value's key does not depend on what came before
      // it.
      const int key = pick(2);
      text += (key ? "[HKEY_LOCAL_MACHINE\\A\\B]" : "[hkey_current_user\\oem]") + eol;
      const std::string pad = pick(3) == 0 ? " \t" : "";
      RegValue v;
      // Four letters, each with a small or capital second one, make four names per key, so later
      // lines often set a value again in another case.
      const std::string name = std::string(1, char('a' + pick(4))) + (pick(2) ? "N" : "n");
      v.name = wcesim::FromUtf8(name);
      switch (pick(5)) {
        case 0: {
          v.type = REG_DWORD;
          const DWORD d = DWORD(rng());
          v.data = {BYTE(d), BYTE(d >> 8), BYTE(d >> 16), BYTE(d >> 24)};
          char buf[16];
          snprintf(buf, sizeof buf, pick(2) ? "%08x" : "%X", d);
          text += pad + "\"" + name + "\"=" + (pick(2) ? "dword:" : "DWORD:") + buf + pad + eol;
          break;
        }
        case 1: {
          v.type = REG_SZ;
          std::string s;
          // Draws single bytes, not characters: the two bytes of é may come apart, so the text
          // need not be valid UTF-8. The expected data is what FromUtf8 makes of such bytes.
          for (int i = pick(6); i > 0; --i) s += "ab\\\"\xC3\xA9 "[pick(7)];
          std::string quoted;
          for (char c : s) quoted += (c == '\\' || c == '"') ? std::string("\\") + c : std::string(1, c);
          std::u16string u = wcesim::FromUtf8(s);
          for (char16_t c : u) v.data.push_back(BYTE(c)), v.data.push_back(BYTE(c >> 8));
          v.data.push_back(0), v.data.push_back(0);
          text += pad + "\"" + name + "\"=\"" + quoted + "\"" + pad + eol;
          break;
        }
        case 2: {
          // Bytes in hex are taken as they stand: a hex(7) list with an odd size or without its
          // terminators must come back unchanged, while RegSetValueExW would complete it.
          v.type = pick(2) ? REG_BINARY : 7;
          text += pad + "\"" + name + "\"=" + (v.type == REG_BINARY ? "hex:" : "hex(7):");
          for (int i = pick(9); i > 0; --i) {
            v.data.push_back(BYTE(rng()));
            char buf[8];
            snprintf(buf, sizeof buf, "%02x", v.data.back());
            text += buf;
            // Between two bytes stands a comma, and one time in three the list breaks there, with
            // a backslash, the line end and two blanks. 01,02 may thus go on in a new line after
            // its comma. No bytes at all gives a bare "hex:" and empty data.
            if (i > 1) text += pick(3) == 0 ? ",\\" + eol + "  " : ",";
          }
          text += eol;
          break;
        }
        case 3:
          text += "; note " + std::to_string(line) + eol;
          continue;
        default: {
          const char* const kBad[] = {"\"x\"=dword:123456789", "\"x\"=hex:zz", "\"x\"=\"open", "\"x\"", "value", "\"x\"=what"};
          // These lines use the name x or no name, so they cannot meet the values a to d. Nothing
          // goes into expected for them; bad keeps their order, in which the reports must come.
          bad.push_back(kBad[pick(6)]);
          text += bad.back() + eol;
          continue;
        }
      }
      std::string folded = name;
      folded[1] = 'n';  // names match without case: a later line of the same name wins
      // Overwrites an earlier entry, so what stays is the last line of that name in the key: "aN"
      // after "an" in the same key replaces it.
      expected[{key, wcesim::FromUtf8(folded)}] = v;
    }
    std::vector<std::string> problems;
    RegDocument doc(text, &problems);
    ASSERT_EQ(problems.size(), bad.size());
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_NE(problems[i].find(": " + bad[i] + " (kept, not read)"), std::string::npos) << problems[i];
    for (const auto& e : expected) {
      const RegValue* got = Value(doc, keys[e.first.first], e.first.second);
      ASSERT_NE(got, nullptr) << wcesim::ToUtf8(e.first.second);
      EXPECT_EQ(got->type, e.second.type);
      EXPECT_EQ(got->data, e.second.data) << wcesim::ToUtf8(e.first.second);
    }
    RegDocument again(doc.Text());
    EXPECT_EQ(again.Text(), doc.Text());
  }
}


// A key of many subkeys and values (more than are looked for one by one): each name is
// found without case, set again in its place, removed, and set anew at the end, by the
// document's lines and by the node's functions, as a plain list of the names has it.
TEST(RegDocument, KeysOfManyNamesFindEachByName) {
  std::mt19937 rng(7);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  // The same number gives the same name apart from case: the first letter may change from call to
  // call, while É or é is fixed by i. A lookup below may therefore use another spelling than the
  // one stored.
  auto name = [&](int i) {
    std::string s = "n" + std::to_string(i) + (i % 3 ? "\xC3\x89" : "\xC3\xA9");  // É or é
    if (pick(2)) s[0] = 'N';
    return s;
  };
  std::string text = "REGEDIT4\n";
  // values and keys are the plain model the document is compared with. They hold numbers instead
  // of names, so case plays no part in them.
  std::vector<std::pair<int, int>> values;  // in order: (name, data)
  std::vector<int> keys;                    // subkeys of X, in order
  auto find = [](auto& list, int n) {
    return std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == n; });
  };
  for (int step = 0; step < 3000; ++step) {
    const int n = pick(60);
    switch (pick(5)) {
      case 0:
      case 1: {
        const int data = pick(1000);
        text += "[HKEY_CURRENT_USER\\X]\n\"" + name(n) + "\"=dword:" + std::to_string(data) + "\n";
        auto it = find(values, n);
        // A name already there keeps its place and a new one goes to the end, so a value removed
        // and set again moves to the end.
        if (it == values.end()) values.emplace_back(n, data); else it->second = data;
        break;
      }
      case 2:
        text += "[HKEY_CURRENT_USER\\X]\n\"" + name(n) + "\"=-\n";
        if (auto it = find(values, n); it != values.end()) values.erase(it);
        break;
      case 3:
        text += "[HKEY_CURRENT_USER\\X\\" + name(n) + "]\n";
        if (std::find(keys.begin(), keys.end(), n) == keys.end()) keys.push_back(n);
        break;
      default:
        text += "[-HKEY_CURRENT_USER\\X\\" + name(n) + "]\n";
        keys.erase(std::remove(keys.begin(), keys.end(), n), keys.end());
        break;
    }
  }
  RegDocument doc(text);
  // x stays valid through the steps below, as they change what is under X but not X itself.
  wcesim::RegKeyNode* x = doc.Find({u"HKEY_CURRENT_USER", u"X"});
  ASSERT_NE(x, nullptr);
  // Compares order, count and lookup with the model. An ASSERT in here leaves this function, not
  // the test.
  auto check = [&] {
    const std::vector<const RegValue*> got = x->Values();
    ASSERT_EQ(got.size(), values.size());
    for (size_t i = 0; i < got.size(); ++i) {
      const std::u16string u = wcesim::FromUtf8(name(values[i].first));
      EXPECT_TRUE(wcesim::EqualNoCase(got[i]->name, u)) << i;
      // The lookup by name must give the very object at that place in the list, so a lookup left
      // behind by a removal would show here.
      EXPECT_EQ(x->Value(u), got[i]) << i;
    }
    ASSERT_EQ(x->children.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(x->Child(wcesim::FromUtf8(name(keys[i]))), x->children[i].get()) << i;
    for (int n = 0; n < 60; ++n) {
      const std::u16string u = wcesim::FromUtf8(name(n));
      EXPECT_EQ(x->Value(u) != nullptr, find(values, n) != values.end()) << n;
      EXPECT_EQ(x->Child(u) != nullptr, std::find(keys.begin(), keys.end(), n) != keys.end()) << n;
    }
  };
  check();
  // The same through the node's functions.
  for (int step = 0; step < 2000; ++step) {
    const int n = pick(60);
    const std::u16string u = wcesim::FromUtf8(name(n));
    switch (pick(4)) {
      case 0: {
        RegValue v;
        v.name = u;
        v.type = REG_DWORD;
        x->SetValue(v);
        if (find(values, n) == values.end()) values.emplace_back(n, 0);
        break;
      }
      case 1:
        // The result tells whether the value was there, so it is compared before the model drops
        // the name in the next line.
        EXPECT_EQ(x->RemoveValue(u), find(values, n) != values.end());
        if (auto it = find(values, n); it != values.end()) values.erase(it);
        break;
      case 2:
        if (!x->Child(u)) x->AddChild(u), keys.push_back(n);
        break;
      default:
        EXPECT_EQ(x->RemoveChild(u), std::find(keys.begin(), keys.end(), n) != keys.end());
        keys.erase(std::remove(keys.begin(), keys.end(), n), keys.end());
        break;
    }
  }
  check();
}
