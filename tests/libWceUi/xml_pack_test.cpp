// XML files and their includes read from inside a pack file.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "WceUiXml.h"
#include "packtest_util.h"
#include "xml_test_files.h"

namespace {
// Each test writes a dataset.pack into its own folder and loads documents by paths that run on
// through the pack's name, such as dataset.pack\wnd\main.xml. The XML texts are stored with a
// byte-order mark in front, since the loader refuses a text without it. The tags of the root's
// children then show what the include line brought in. The second test rewrites and deletes the
// pack between loads, so content kept from an earlier read would show up as a wrong list.
std::string Utf16File(const std::u16string& text) { return wceui_test::Bom() + wceui_test::Bytes(text); }
}  // namespace

TEST(XmlPack, IncludesInsideAPack) {
  wceui_test::LogCapture log;
  std::u16string dir = packtest::TestDir();
  packtest::WriteUnitFile(
      dir + u"dataset.pack",
      packtest::MakePack({
          {"wnd/main.xml", Utf16File(u"<root><a/>\r\n#include_xml \"part.xml\"\r\n<z/></root>")},
          {"wnd/part.xml", Utf16File(u"<p1/><p2/>")},
          {"wnd/empty.xml", ""},
          {"wnd/main2.xml", Utf16File(u"<root><a/>\r\n#include_xml \"empty.xml\"\r\n<z/></root>")},
          {"wnd/main3.xml", Utf16File(u"<root><a/>\r\n#include_xml \"missing.xml\"\r\n<z/></root>")},
      }));
  // An include of zero bytes only removes its line, while a missing one fails the whole load.
  const struct {
    const char16_t* pName;
    BOOL bLoads;
    const char16_t* pChildren;
  } cases[] = {
      {u"main.xml", TRUE, u"a p1 p2 z"},
      {u"main2.xml", TRUE, u"a z"},
      {u"main3.xml", FALSE, u""},
  };
  for (const auto& c : cases) {
    std::u16string path = dir + u"dataset.pack\\wnd\\" + c.pName;
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    CWceUiXmlDoc doc;
    ASSERT_EQ(doc.LoadXmlFile(path.c_str(), FALSE), c.bLoads);
    // A failed load leaves no root whose children could be walked.
    if (!c.bLoads) continue;
    std::u16string children;
    for (CWceUiXmlElem* p = doc.GetRootElem()->GetFirstChild(); p; p = p->GetNextSibling())
      children += (children.empty() ? u"" : u" ") + std::u16string(p->GetTagName());
    EXPECT_EQ(children, c.pChildren);
  }
  // The logged path shows that the include name was resolved against the folder of the including
  // document inside the pack.
  EXPECT_TRUE(log.Contains(u"CWceUiXmlDoc::ReadIncludeFile, WceUiReadFile " + dir + u"dataset.pack\\wnd\\missing.xml fail"));
}

// A document read again and again from a pack shows the pack as it is at each read:
// rewritten with another included item of the same size, then removed.
TEST(XmlPack, EachReadShowsThePackAsItIsThen) {
  wceui_test::LogCapture log;
  std::u16string dir = packtest::TestDir();
  // The parts <p1/> and <p9/> are equally long, so a change can't be told from the item's size.
  auto pack = [&](const char16_t* pPart) {
    packtest::WriteUnitFile(dir + u"dataset.pack",
                            packtest::MakePack({
                                {"wnd/main.xml", Utf16File(u"<root><a/>\r\n#include_xml \"part.xml\"\r\n<z/></root>")},
                                {"wnd/part.xml", Utf16File(pPart)},
                            }));
  };
  const std::u16string path = dir + u"dataset.pack\\wnd\\main.xml";
  // "-" stands for a failed load and can't be mistaken for a list of tags.
  auto children = [&]() -> std::u16string {
    CWceUiXmlDoc doc;
    if (!doc.LoadXmlFile(path.c_str(), FALSE)) return u"-";
    std::u16string s;
    for (CWceUiXmlElem* p = doc.GetRootElem()->GetFirstChild(); p; p = p->GetNextSibling())
      s += (s.empty() ? u"" : u" ") + std::u16string(p->GetTagName());
    return s;
  };
  pack(u"<p1/>");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(children(), u"a p1 z");
  pack(u"<p9/>");
  EXPECT_EQ(children(), u"a p9 z");
  EXPECT_EQ(children(), u"a p9 z");
  ASSERT_TRUE(DeleteFileW((dir + u"dataset.pack").c_str()));
  EXPECT_EQ(children(), u"-");
  EXPECT_TRUE(log.Contains(u"CWceUiXmlDoc::LoadXmlFile, WceUiReadFile " + path + u" fail"));
}
