// XML files: the file checks of the loader and the "#include_xml" lines.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "WceUiXml.h"
#include "log_capture.h"
#include "xml_test_files.h"

using namespace wceui_test;

namespace {
std::u16string Str(LPCWSTR p) { return p ? std::u16string(p) : std::u16string(u"(null)"); }

// The tag names of the root's children, separated by blanks.
std::u16string ChildTags(CWceUiXmlDoc& doc) {
  std::u16string s;
  if (doc.GetRootElem() == NULL) return u"(no root)";
  for (CWceUiXmlElem* p = doc.GetRootElem()->GetFirstChild(); p; p = p->GetNextSibling())
    s += (s.empty() ? u"" : u" ") + Str(p->GetTagName());
  return s;
}
}  // namespace

TEST(XmlFile, FileChecks) {
  LogCapture log;
  TestFiles files("xmltest");
  const struct {
    const char16_t* pName;
    std::string bytes;
    BOOL bLoads;
    const char16_t* pLine;  // after the path; NULL for a file that loads
  } cases[] = {
      {u"bom.xml", Bom(), FALSE, u" is less than 4"},
      {u"odd.xml", Bom() + Bytes(u"<a/>") + "x", FALSE, u" is odd number, not a UNICODE file"},
      {u"nobom.xml", Bytes(u"<a/>"), FALSE, u" is not a UNICODE file"},
      {u"bad.xml", Bom() + Bytes(u"<a>"), FALSE, u") syntax error 030"},
      {u"blank.xml", Bom() + Bytes(u" "), TRUE, NULL},
      {u"ok.xml", Bom() + Bytes(u"<a>\r\n<b/>\r\n</a>\r\n"), TRUE, NULL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pName, c.pName + std::u16string(c.pName).size()));
    std::u16string path = files.Raw(c.pName, c.bytes);
    CWceUiXmlDoc doc;
    EXPECT_EQ(doc.LoadXmlFile(path.c_str(), FALSE), c.bLoads);
    EXPECT_EQ(doc.IsLoaded(), c.bLoads);
    if (c.pLine) {
      EXPECT_TRUE(log.Contains(path + c.pLine + u"\r\n"));
    } else {
      EXPECT_EQ(Str(doc.GetPath()), path);
    }
  }
  // The parse failure of a file logs the parser's chain and then 030 with the path.
  EXPECT_TRUE(log.Contains(u"CWceUiXmlDoc::ParseXml, (" + files.Path(u"bad.xml") + u") syntax error 001\r\n"));
  EXPECT_TRUE(log.Contains(u"CWceUiXmlDoc::LoadXmlFile, (" + files.Path(u"bad.xml") + u") syntax error 030\r\n"));

  CWceUiXmlDoc doc;
  EXPECT_FALSE(doc.LoadXmlFile(files.Path(u"missing.xml").c_str(), FALSE));
  EXPECT_TRUE(log.Contains(u"CWceUiXmlDoc::LoadXmlFile, WceUiReadFile " + files.Path(u"missing.xml") + u" fail"));
  EXPECT_FALSE(doc.LoadXmlFile(NULL, FALSE));
  EXPECT_TRUE(log.Contains(u"CWceUiXmlDoc::LoadXmlFile,check(NULL != pFilePath)fail"));

  ASSERT_TRUE(doc.LoadXmlFile(files.Path(u"ok.xml").c_str(), FALSE));
  EXPECT_FALSE(doc.LoadXmlFile(files.Path(u"ok.xml").c_str(), FALSE));
  EXPECT_TRUE(log.Contains(u"CWceUiXmlDoc::LoadXmlFile, can not load " + files.Path(u"ok.xml") +
                           u", call clean first"));
  EXPECT_EQ(ChildTags(doc), u"b");
}

// The main text puts the include line after a closed element, where text that
// stays (a line that is no include line) fails the parse with 010.
TEST(XmlFile, IncludeLines) {
  LogCapture log;
  TestFiles files("xmltest");
  files.Text(u"part.xml", u"<p1/><p2/>");
  files.Text(u"nested.xml", u"<n/>\r\n#include_xml \"part.xml\"\r\n");
  files.Raw(u"empty.xml", "");
  files.Raw(u"bomonly.xml", Bom());
  ASSERT_TRUE(QzMakeDir(files.Path(u"sub").c_str()));
  files.Text(u"sub\\deep.xml", u"<d/>");
  const std::u16string longName(259, u'x');
  const struct {
    std::u16string line;
    BOOL bLoads;
    const char16_t* pChildren;
  } cases[] = {
      {u"#include_xml \"part.xml\"", TRUE, u"a p1 p2 z"},
      {u"\t \t#include_xml\t\"part.xml\"  ", TRUE, u"a p1 p2 z"},
      {u"#include_xml \"sub\\deep.xml\"", TRUE, u"a d z"},
      {u"#include_xml \"sub/../part.xml\"", TRUE, u"a p1 p2 z"},
      {u"#include_xml \"" + files.Path(u"part.xml") + u"\"", TRUE, u"a p1 p2 z"},
      // Empty includes remove their line: a file of 0 bytes like one with only the mark.
      {u"#include_xml \"empty.xml\"", TRUE, u"a z"},
      {u"#include_xml \"bomonly.xml\"", TRUE, u"a z"},
      // Includes do not nest: the included include line is text.
      {u"#include_xml \"nested.xml\"", FALSE, NULL},
      // Not include lines: they stay as text.
      {u"x #include_xml \"part.xml\"", FALSE, NULL},
      {u"<b v='#include_xml \"part.xml\"\n'/>", TRUE, u"a b z"},  // in a value that goes on
      {u"#include_xml part.xml", FALSE, NULL},
      {u"#include_xml \"part.xml\" x", FALSE, NULL},
      {u"#include_xml \"\"", FALSE, NULL},
      {u"#include_xml \"" + longName + u"\"", FALSE, NULL},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
    for (const char16_t* pBreak : {u"\r\n", u"\n"}) {
      std::u16string main = files.Text(u"main" + std::u16string(1, u'a' + n++ % 26) + u".xml",
                                        std::u16string(u"<root><a/>") + pBreak + c.line + pBreak + u"<z/></root>");
      CWceUiXmlDoc doc;
      EXPECT_EQ(doc.LoadXmlFile(main.c_str(), FALSE), c.bLoads);
      if (c.bLoads) {
        EXPECT_EQ(ChildTags(doc), c.pChildren);
      } else {
        EXPECT_EQ(Str(doc.GetLastSyntaxError()), u"010 030");
      }
    }
  }
  // An include line that ends the text.
  std::u16string last = files.Text(u"last.xml", u"<root>\r\n#include_xml \"part.xml\"");
  CWceUiXmlDoc doc;
  EXPECT_FALSE(doc.LoadXmlFile(last.c_str(), FALSE));
  EXPECT_EQ(Str(doc.GetLastSyntaxError()), u"011 030");
  std::u16string first = files.Text(u"first.xml", u"#include_xml \"part.xml\"\r\n");
  EXPECT_FALSE(doc.LoadXmlFile(first.c_str(), FALSE));  // two top-level elements
  EXPECT_EQ(Str(doc.GetLastSyntaxError()), u"022 009 030");
}

TEST(XmlFile, IncludeFailuresFailTheLoad) {
  LogCapture log;
  TestFiles files("xmltest");
  files.Raw(u"odd.xml", Bom() + "x");
  files.Raw(u"nobom.xml", Bytes(u"<p/>"));
  const struct {
    const char16_t* pName;
    const char16_t* pLine;
  } cases[] = {
      {u"missing.xml", u"CWceUiXmlDoc::ReadIncludeFile, WceUiReadFile %s fail"},
      {u"odd.xml", u"CWceUiXmlDoc::ReadIncludeFile, %s is not a UNICODE file 1"},
      {u"nobom.xml", u"CWceUiXmlDoc::ReadIncludeFile,%s is not a UNICODE file 2"},
  };
  for (const auto& c : cases) {
    std::u16string main = files.Text(u"main.xml", u"<root>\r\n#include_xml \"" + std::u16string(c.pName) + u"\"\r\n</root>");
    CWceUiXmlDoc doc;
    EXPECT_FALSE(doc.LoadXmlFile(main.c_str(), FALSE));
    EXPECT_FALSE(doc.IsLoaded());
    std::u16string line = c.pLine;
    line.replace(line.find(u"%s"), 2, files.Path(c.pName));
    EXPECT_TRUE(log.Contains(line + u"\r\n")) << std::string(line.begin(), line.end());
  }
}

// Path buffers hold 260 units: a document path or a resolved include path that
// does not fit is refused with a log line, never written past the buffer.
TEST(XmlFile, OverlongPathsAreRefused) {
  LogCapture log;
  const std::string text = Bom() + Bytes(u"<root>\r\n#include_xml \"" + std::u16string(200, u'i') + u"\"\r\n</root>");
  const std::u16string docPath = u"\\" + std::u16string(100, u'd') + u"\\main.xml";
  CWceUiXmlDoc doc;
  EXPECT_FALSE(doc.LoadXmlMem((const BYTE*)text.data(), (DWORD)text.size(), docPath.c_str(), FALSE));
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_TRUE(log.Contains(u"CWceUiXmlDoc::LoadXmlFile, the include path iiii"));

  const std::u16string longPath = u"\\" + std::u16string(300, u'p') + u".xml";
  const std::string ok = Bom() + Bytes(u"<a/>");
  EXPECT_FALSE(doc.LoadXmlMem((const BYTE*)ok.data(), (DWORD)ok.size(), longPath.c_str(), FALSE));
  EXPECT_FALSE(doc.LoadXmlFile(longPath.c_str(), FALSE));
  EXPECT_TRUE(log.Contains(u"units long, too long\r\n"));
  EXPECT_TRUE(doc.LoadXmlMem((const BYTE*)ok.data(), (DWORD)ok.size(), docPath.c_str(), FALSE));
}
