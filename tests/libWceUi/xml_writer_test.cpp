// The XML writer and the editing interface: a saved document parses back to the
// same tree.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "WceUiXml.h"
#include "log_capture.h"
#include "xml_test_files.h"

using namespace wceui_test;

namespace {

// Documents are made by parsing or by the editing calls, then saved to a string or a file and
// compared with exact text or loaded again. Save gives the written form, with "(failed)" for a
// refusal, and Dump gives the bare tree, so two documents can be compared without regard to quotes
// and layout. Str turns NULL into text for both comparisons and dumps. Names and values that can't
// be written are accepted while editing and refused on saving, so the tests check the two steps
// apart.
std::u16string Str(LPCWSTR p) { return p ? std::u16string(p) : std::u16string(u"(null)"); }

std::u16string Save(CWceUiXmlDoc& doc) {
  LPWSTR p = NULL;
  if (!doc.SaveToString(&p)) return u"(failed)";
  std::u16string s(p);
  // The buffer comes from SaveToString and belongs to the caller, so it is copied and then
  // released with delete[].
  delete[] p;
  return s;
}

// The tree as one line of text: tags, attributes in order, children in braces.
std::u16string Dump(CWceUiXmlElem* pElem) {
  // For <a x='2'><b/></a> this gives "a x=[2] {b;}". Comments and the declaration do not appear,
  // so a test that cares about them has to compare saved texts.
  std::u16string s = Str(pElem->GetTagName());
  for (CWceUiXmlAttr* a = pElem->GetFirstAttribute(); a; a = pElem->GetNextAttribute(a))
    s += u" " + Str(a->GetName()) + u"=[" + Str(a->GetValue()) + u"]";
  if (pElem->GetChildCount()) {
    s += u" {";
    for (CWceUiXmlElem* c = pElem->GetFirstChild(); c; c = c->GetNextSibling()) s += Dump(c) + u";";
    s += u"}";
  }
  return s;
}

}  // namespace

TEST(XmlWriter, FormatOfRecords) {
  CWceUiXmlDoc doc;
  // Loaded with TRUE, as the comment would otherwise be missing from the output.
  ASSERT_TRUE(doc.LoadXmlStr(u"<?xml version=\"1.0\"?><a x='1' y=\"2\"><!--c--><b><c/><d k='v'/></b><e/></a>", TRUE));
  // The layout comes from the writer and not from the source text: one tab for each level, a line
  // break after each record, double quotes where the value allows them, and childless elements
  // closed in their own tag.
  EXPECT_EQ(Save(doc),
            u"<?xml version=\"1.0\"?>\r\n"
            u"<a x=\"1\" y=\"2\">\r\n"
            u"\t<!--c-->\r\n"
            u"\t<b>\r\n"
            u"\t\t<c/>\r\n"
            u"\t\t<d k=\"v\"/>\r\n"
            u"\t</b>\r\n"
            u"\t<e/>\r\n"
            u"</a>\r\n");
  // The length counts UTF-16 units without the terminating zero, so a buffer for the text needs
  // one more.
  EXPECT_EQ(doc.GetSaveLength(), (int)Save(doc).size());

  // A subtree alone.
  LPWSTR p = NULL;
  ASSERT_TRUE(doc.SaveElemToString(&p, doc.GetRootElem()->GetChildByName(u"b")));
  // A subtree keeps the indent of its place in the document, so <b> at depth 1 starts with a tab
  // even when saved alone.
  EXPECT_EQ(std::u16string(p), u"\t<b>\r\n\t\t<c/>\r\n\t\t<d k=\"v\"/>\r\n\t</b>\r\n");
  delete[] p;
}

TEST(XmlWriter, RoundTripGivesTheSameTree) {
  const std::u16string texts[] = {
      u"<dlg name='main' rect=\"0,0,800,480\"><layer name='a' text='say \"hi\"'><item id=\"it's\"/></layer>"
      u"<layer name=\"b\"><x><y><z q='1'/></y></x></layer><last/></dlg>",
      u"<!-- first --><?xml version='1.0'?><r><!-- inner --><c/></r>",
      u"<solo/>",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    CWceUiXmlDoc doc;
    ASSERT_TRUE(doc.LoadXmlStr(text.c_str(), TRUE));
    std::u16string saved = Save(doc);
    CWceUiXmlDoc again;
    ASSERT_TRUE(again.LoadXmlStr(saved.c_str(), TRUE)) << std::string(saved.begin(), saved.end());
    EXPECT_EQ(Dump(again.GetRootElem()), Dump(doc.GetRootElem()));
    // Saving the reloaded document must give the same text once more. This also covers the
    // comments and the declaration, which Dump leaves out.
    EXPECT_EQ(Save(again), saved);
  }
}

// Values holding '"' go in single quotes; a value that no quote can hold, or a name
// the parser would read differently, refuses the save instead of writing a
// document that reads back as another tree.
TEST(XmlWriter, QuotesInValues) {
  LogCapture log;
  CWceUiXmlDoc doc;
  CWceUiXmlElem* pRoot = doc.CreateRootElem(u"r");
  ASSERT_NE(pRoot, nullptr);
  ASSERT_TRUE(pRoot->SetAttribute(u"d", u"say \"hi\""));
  ASSERT_TRUE(pRoot->SetAttribute(u"s", u"it's"));
  std::u16string saved = Save(doc);
  // The quote is chosen for each value by what it holds: d contains double quotes and gets single
  // ones, s contains an apostrophe and gets double ones.
  EXPECT_EQ(saved, u"<r d='say \"hi\"' s=\"it's\"/>\r\n");
  CWceUiXmlDoc again;
  ASSERT_TRUE(again.LoadXmlStr(saved.c_str(), FALSE));
  EXPECT_EQ(Str(again.GetRootElem()->GetAttribute(u"d")), u"say \"hi\"");

  // In these rows the value holds both kinds of quote, or a '>' that would end the tag even inside
  // quotes, or the name holds a blank or '=' that would end it early. SetAttribute takes them, and
  // the refusal comes with the save, where GetSaveLength reports -1.
  const struct {
    const char16_t* pName;
    const char16_t* pValue;
  } bad[] = {{u"v", u"both ' and \""}, {u"v", u"a>b"}, {u"a b", u"1"}, {u"a=b", u"1"}};
  for (const auto& c : bad) {
    CWceUiXmlDoc d;
    CWceUiXmlElem* p = d.CreateRootElem(u"r");
    ASSERT_TRUE(p->SetAttribute(c.pName, c.pValue));
    EXPECT_EQ(Save(d), u"(failed)");
    EXPECT_EQ(d.GetSaveLength(), -1);
  }
  // A tag ending in '/' can be written self-closing only.
  CWceUiXmlDoc slashTag;
  CWceUiXmlElem* pSlash = slashTag.CreateRootElem(u"r/");
  pSlash->SetAttribute(u"a", u"1");
  EXPECT_EQ(Save(slashTag), u"<r/ a=\"1\"/>\r\n");
  CWceUiXmlDoc slashAgain;
  ASSERT_TRUE(slashAgain.LoadXmlStr(Save(slashTag).c_str(), FALSE));
  EXPECT_EQ(Dump(slashAgain.GetRootElem()), u"r/ a=[1]");
  // With a child the element would need the closing tag </r/>, a form the parser refuses with 026.
  pSlash->InsertChildAfter(NULL, u"c");
  EXPECT_EQ(Save(slashTag), u"(failed)");
  CWceUiXmlDoc badComment;
  // The "-->" inside the text would end the comment early and leave " b" behind as stray text.
  badComment.CreateRootElem(u"r")->AddComment(u"a --> b");
  EXPECT_EQ(Save(badComment), u"(failed)");
  EXPECT_TRUE(log.Contains(u"CWceUiXmlDoc::SaveElemToString, () a name, value or comment can not be written"));
}

TEST(XmlWriter, EditingKeepsDocumentOrder) {
  CWceUiXmlDoc doc;
  EXPECT_FALSE(doc.AddDeclaration());  // nothing loaded
  CWceUiXmlElem* pRoot = doc.CreateRootElem(u"root");
  ASSERT_NE(pRoot, nullptr);
  EXPECT_TRUE(doc.IsLoaded());
  // A document has a single root, so a second one is refused and the first stays.
  EXPECT_EQ(doc.CreateRootElem(u"other"), nullptr);
  CWceUiXmlElem* pB = pRoot->InsertChildAfter(NULL, u"b");
  CWceUiXmlElem* pD = pRoot->InsertChildAfter(pB, u"d");
  // With NULL as the reference InsertChildBefore puts the child in front of the others. The order
  // goes from b, d to a, b, d, and the next call makes it a, b, c, d.
  CWceUiXmlElem* pA = pRoot->InsertChildBefore(NULL, u"a");
  CWceUiXmlElem* pC = pRoot->InsertChildBefore(pD, u"c");
  ASSERT_TRUE(pA && pB && pC && pD);
  EXPECT_EQ(pRoot->InsertChildAfter(NULL, u""), nullptr);
  EXPECT_EQ(pB->InsertChildAfter(pA, u"x"), nullptr);  // not its child
  CWceUiXmlElem* pB1 = pB->InsertChildAfter(NULL, u"b1");
  pB1->InsertChildAfter(NULL, u"b11");
  pRoot->InsertChildAfter(pB, u"bb");  // after b's whole subtree
  ASSERT_TRUE(pC->SetAttribute(u"k", u"1"));
  ASSERT_TRUE(pC->SetAttribute(u"K", u"22"));  // same name without case: new value, same name and place
  ASSERT_TRUE(pC->SetAttribute(u"m", u"2"));
  EXPECT_TRUE(pC->RemoveAttribute(u"M"));
  // The first call already removed the attribute under its other case, so nothing is left to find.
  EXPECT_FALSE(pC->RemoveAttribute(u"m"));
  pC->AddComment(u" about c ");
  pC->AddComment(u" c ");  // replaces the comment
  pA->AddComment(u"gone");
  pA->RemoveComment();
  EXPECT_TRUE(doc.AddDeclaration());
  // The declaration was added last but stands first, and the comment of c is written on its own
  // line above c with the same indent.
  EXPECT_EQ(Save(doc),
            u"<?xml version=\"1.0\" encoding=\"unicode\" standalone=\"yes\" ?>\r\n"
            u"<root>\r\n"
            u"\t<a/>\r\n"
            u"\t<b>\r\n"
            u"\t\t<b1>\r\n"
            u"\t\t\t<b11/>\r\n"
            u"\t\t</b1>\r\n"
            u"\t</b>\r\n"
            u"\t<bb/>\r\n"
            u"\t<!-- c -->\r\n"
            u"\t<c k=\"22\"/>\r\n"
            u"\t<d/>\r\n"
            u"</root>\r\n");

  // Removing b takes b1 and b11 along. Of the five children a, b, bb, c and d four remain, and the
  // comment stays with c.
  EXPECT_TRUE(pRoot->RemoveChild(pB));
  EXPECT_FALSE(pRoot->RemoveChild(pRoot));  // not its child
  EXPECT_EQ(pRoot->GetChildCount(), 4);
  EXPECT_EQ(Dump(pRoot), u"root {a;bb;c k=[22];d;}");
  EXPECT_EQ(Save(doc),
            u"<?xml version=\"1.0\" encoding=\"unicode\" standalone=\"yes\" ?>\r\n<root>\r\n\t<a/>\r\n\t<bb/>\r\n"
            u"\t<!-- c -->\r\n\t<c k=\"22\"/>\r\n\t<d/>\r\n</root>\r\n");
}

// The new values are shorter than the parsed one, longer than it, and longer than one set before.
// The final dump also shows that changing b leaves its neighbour a as it was.
TEST(XmlWriter, SetAttributeOnParsedValues) {
  CWceUiXmlDoc doc;
  ASSERT_TRUE(doc.LoadXmlStr(u"<r a='long value' b='x'/>", FALSE));
  CWceUiXmlElem* pRoot = doc.GetRootElem();
  ASSERT_TRUE(pRoot->SetAttribute(u"a", u"short"));
  ASSERT_TRUE(pRoot->SetAttribute(u"b", u"a longer value"));
  ASSERT_TRUE(pRoot->SetAttribute(u"b", u"and again longer"));
  EXPECT_EQ(Dump(pRoot), u"r a=[short] b=[and again longer]");
}

TEST(XmlWriter, SaveFileAndSave) {
  LogCapture log;
  TestFiles files("xmltest");
  std::u16string path = files.Text(u"doc.xml", u"<a x='1'><b/></a>");
  CWceUiXmlDoc doc;
  ASSERT_TRUE(doc.LoadXmlFile(path.c_str(), FALSE));
  ASSERT_TRUE(doc.GetRootElem()->SetAttribute(u"x", u"2"));
  // Save takes no path and writes back to the file the document was loaded from.
  ASSERT_TRUE(doc.Save());
  std::string bytes;
  ASSERT_TRUE(ReadBytes(path, bytes));
  // The bytes are compared directly, since loading the file again would not show its exact layout.
  EXPECT_EQ(bytes, Bom() + Bytes(u"<a x=\"2\">\r\n\t<b/>\r\n</a>\r\n"));

  std::u16string copy = files.Path(u"copy.xml");
  ASSERT_TRUE(doc.SaveFile(copy.c_str()));
  CWceUiXmlDoc again;
  ASSERT_TRUE(again.LoadXmlFile(copy.c_str(), FALSE));
  EXPECT_EQ(Dump(again.GetRootElem()), u"a x=[2] {b;}");

  // A document that holds nothing refuses both ways of saving, even when a good path is given.
  CWceUiXmlDoc empty;
  EXPECT_FALSE(empty.Save());
  EXPECT_FALSE(empty.SaveFile(copy.c_str()));
  // Missing folders on the way are not created, so the write fails and is logged.
  EXPECT_FALSE(doc.SaveFile(files.Path(u"no\\such\\folder.xml").c_str()));
  EXPECT_TRUE(log.Contains(u"CWceUiXmlDoc::SaveFile, can not write "));
}
