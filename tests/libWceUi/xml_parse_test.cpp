// The XML document's parser on texts in memory: the syntax error codes, the
// accepted subset and the tree it builds.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "WceUiXml.h"
#include "log_capture.h"

using namespace wceui_test;

namespace {

// Small texts go through LoadXmlStr, and the tests check either the chain of error codes and the
// log line of a refusal, or the tree that a good text gives. Tables hold the texts, and a new
// document is made for each row because a loaded one refuses a second load until Clean. Nested
// wraps a text in nDepth <e> elements, which lets the tables try the depth limit from both sides.
// The later tests cover lookups without regard to case, kept comments and the state of a document
// after refused loads.
std::u16string Nested(int nDepth, const std::u16string& inner) {
  std::u16string s;
  for (int i = 0; i < nDepth; ++i) s += u"<e>";
  s += inner;
  for (int i = 0; i < nDepth; ++i) s += u"</e>";
  return s;
}

// NULL becomes a visible text, so a missing value shows up as a failed comparison; building a
// string from a null pointer would be undefined.
std::u16string Str(LPCWSTR p) { return p ? std::u16string(p) : std::u16string(u"(null)"); }

}  // namespace

// Each code is shown by one small text; the chain lists every code the failure
// logs, innermost first, and the first one is checked in the log line.
TEST(XmlParse, SyntaxErrorCodes) {
  LogCapture log;
  // pFunction and pCode describe the first code of pChain. For <a x='1' y=></a>
  // HandleXmlTagContent logs 027, and 015 and 009 follow as the failure passes outwards. pCode may
  // carry more text than the number, as the row for 010 does, because the log line is matched up
  // to its line break.
  const struct {
    std::u16string text;
    const char16_t* pChain;
    const char16_t* pFunction;
    const char16_t* pCode;
  } cases[] = {
      {u"<a>", u"001", u"ParseXml", u"001"},
      {u"<!-x", u"002", u"ParseXml", u"002"},
      {u"<!DOCTYPE a>", u"003", u"ParseXml", u"003"},
      {u"<!-- never closed <a/>", u"004", u"ParseXml", u"004"},
      {u"<?xm>", u"006", u"ParseXml", u"006"},
      {u"<?XML version='1'?><a/>", u"007", u"ParseXml", u"007"},
      {u"<?xml version='1'<a/>", u"008", u"ParseXml", u"008"},
      {u"<a><b>text</b>x</a>", u"010", u"ParseXml", u"010,attention:<a><x></x>err</a> is not supported"},
      {u"<a><b/>", u"011", u"ParseXml", u"011"},
      {u"<a x='1'", u"012 009", u"ParseXmlTag", u"012"},
      {u"< x='1'></x>", u"013 009", u"ParseXmlTag", u"013"},
      {u"<a=b></a>", u"014 009", u"ParseXmlTag", u"014"},
      {u"<a x></a>", u"015 009", u"ParseXmlTag", u"015"},
      {u"<a></a><b></b>", u"016 009", u"ParseXmlTag", u"016"},
      {Nested(33, u""), u"017 009", u"ParseXmlTag", u"017"},
      {u"<ab>text", u"018 009", u"ParseXmlTag", u"018"},
      {u"< />", u"019 009", u"ParseXmlTag", u"019"},
      {u"<a=1/>", u"020 009", u"ParseXmlTag", u"020"},
      {u"<a x/>", u"021 009", u"ParseXmlTag", u"021"},
      {u"<a/><b/>", u"022 009", u"ParseXmlTag", u"022"},
      {u"<a></ >", u"023 009", u"ParseXmlTag", u"023"},
      {u"</a><a/>", u"024 009", u"ParseXmlTag", u"024"},
      {u"<a></b>", u"025 009", u"ParseXmlTag", u"025"},
      {u"<a></a/>", u"026 009", u"ParseXmlTag", u"026"},
      {u"<a x='1' y=></a>", u"027 015 009", u"HandleXmlTagContent", u"027"},
      {u"<a x=\"1></a>", u"028 015 009", u"HandleXmlTagContent", u"028"},
      {u"<a X='1' x='2'/>", u"029 021 009", u"HandleXmlTagContent", u"029"},
      // Failures of the attribute syntax that have no code of their own.
      {u"<a x 'y'></a>", u"015 009", u"ParseXmlTag", u"015"},
      {u"<a x=y></a>", u"015 009", u"ParseXmlTag", u"015"},
      // A '>' inside a value ends the tag there.
      {u"<a x='1>2'></a>", u"028 015 009", u"HandleXmlTagContent", u"028"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    CWceUiXmlDoc doc;
    EXPECT_FALSE(doc.LoadXmlStr(c.text.c_str(), FALSE));
    EXPECT_EQ(Str(doc.GetLastSyntaxError()), c.pChain);
    EXPECT_FALSE(doc.IsLoaded());
    // A refused text must leave no partial tree behind, even when elements were parsed before the
    // error, as in <a></a><b></b>.
    EXPECT_EQ(doc.GetRootElem(), nullptr);
    // The parentheses are empty because a text from memory has no path; a document loaded from a
    // file shows its path there.
    EXPECT_TRUE(log.Contains(std::u16string(u"CWceUiXmlDoc::") + c.pFunction + u", () syntax error " + c.pCode +
                             u"\r\n"));
  }
}

// A text without elements still loads: IsLoaded gives TRUE while GetRootElem gives NULL, so a
// caller has to test the root as well. The last row shows what the depth limit counts: inside 32
// open <e> elements the two <s/> on the next level are accepted, whereas a 33rd opening <e> is
// refused with 017. Its root has one child, as only the next <e> lies directly below it.
TEST(XmlParse, AcceptedTexts) {
  const struct {
    std::u16string text;
    const char16_t* pRootTag;  // NULL: loads without a root
    int nChildren;
  } cases[] = {
      {u"<a/>", u"a", 0},
      {u"<a>text<b/></a>", u"a", 1},  // text right after an opening tag is dropped
      {u"<A></a>", u"A", 0},
      {u"<!-- c --><?xml version='1'?>\r\n<a>\r\n\t<b/>\t<c></c>\r\n</a>\r\n", u"a", 2},
      {u" \t\r\n", NULL, 0},
      {u"<!-- only -->", NULL, 0},
      {u"<a x = '1'\ty=\"it's\" z='say \"hi\"'/>", u"a", 0},
      {Nested(32, u"<s/><s/>"), u"e", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    CWceUiXmlDoc doc;
    ASSERT_TRUE(doc.LoadXmlStr(c.text.c_str(), FALSE));
    EXPECT_TRUE(doc.IsLoaded());
    EXPECT_EQ(Str(doc.GetLastSyntaxError()), u"");
    CWceUiXmlElem* pRoot = doc.GetRootElem();
    if (c.pRootTag == NULL) {
      EXPECT_EQ(pRoot, nullptr);
      continue;
    }
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(Str(pRoot->GetTagName()), c.pRootTag);
    EXPECT_EQ(pRoot->GetChildCount(), c.nChildren);
  }
}

// A tag of many attributes keeps them in their order, and a name given twice is
// refused wherever the two stand, also in another case (beyond ASCII too).
TEST(XmlParse, ManyAttributesAndARepeatedName) {
  // Gives each numbered attribute its own number as value, so the order can be checked by
  // counting: Tag(3, u"") is <a n0='0' n1='1' n2='2'/>. The extra text goes in behind them, just
  // before the tag closes.
  auto Tag = [](int nAttrs, const std::u16string& extra) {
    std::u16string s = u"<a";
    for (int i = 0; i < nAttrs; ++i) {
      std::string n = std::to_string(i);
      s += u" n" + std::u16string(n.begin(), n.end()) + u"='" + std::u16string(n.begin(), n.end()) + u"'";
    }
    return s + extra + u"/>";
  };
  // The accepted row with extra attributes expects 42, the 40 numbered ones plus two whose names
  // differ in their last letter. The rows with 3 and with 40 attributes hold the check for repeats
  // to the same result in short and long tags.
  const struct {
    std::u16string text;
    int nAttrs;  // -1: refused with 029
  } cases[] = {
      {Tag(40, u""), 40},
      {Tag(40, u" N3='x'"), -1},                       // a repeat of one of the first few
      {Tag(40, u" n39='x'"), -1},                      // of one of the many
      {Tag(40, u" ÉtÉ='1' été='2'"), -1},  // beyond ASCII, two cases
      {Tag(40, u" ÉtÉ='1' éta='2'"), 42},
      {Tag(3, u" ÉtÉ='1' été='2'"), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    CWceUiXmlDoc doc;
    if (c.nAttrs < 0) {
      EXPECT_FALSE(doc.LoadXmlStr(c.text.c_str(), FALSE));
      // 021 is the middle code because the tag closes itself; in an opening tag such as <a x='1'
      // y=></a> an attribute failure passes through 015 instead.
      EXPECT_EQ(Str(doc.GetLastSyntaxError()), u"029 021 009");
      continue;
    }
    ASSERT_TRUE(doc.LoadXmlStr(c.text.c_str(), FALSE));
    CWceUiXmlElem* pRoot = doc.GetRootElem();
    ASSERT_EQ(pRoot->GetAttributeCount(), c.nAttrs);
    int i = 0;
    // The loop stops by count and not at the end of the list, because the row with 42 attributes
    // ends in two whose values are not their positions. The count asserted above makes sure that
    // 40 can be reached.
    for (CWceUiXmlAttr* pAttr = pRoot->GetFirstAttribute(); i < 40; pAttr = pRoot->GetNextAttribute(pAttr), ++i) {
      std::string n = std::to_string(i);
      EXPECT_EQ(Str(pAttr->pValue), std::u16string(n.begin(), n.end()));
    }
    EXPECT_EQ(Str(pRoot->GetAttribute(u"N39")), u"39");
  }
}

TEST(XmlParse, TreeAndLookupsIgnoreCase) {
  CWceUiXmlDoc doc;
  ASSERT_TRUE(doc.LoadXmlStr(u"<?xml version=\"1.0\"?>\r\n<Dlg Name=\"main\" rect='0,0,800,480'>\r\n"
                             u"  <layer name=\"a\"><Item id='1'/><item id='2'/></layer>\r\n"
                             u"  <!-- spacer -->\r\n"
                             u"  <LAYER name='b' text=\"it's\"/>\r\n</dlg>\r\n",
                             FALSE));
  CWceUiXmlElem* pRoot = doc.GetRootElem();
  ASSERT_NE(pRoot, nullptr);
  EXPECT_EQ(Str(pRoot->GetTagName()), u"Dlg");
  EXPECT_EQ(pRoot->GetParent(), nullptr);
  // Depth counts from 0 at the root and grows by one for each level, so the items below are at 2.
  EXPECT_EQ(pRoot->GetDepth(), 0);
  EXPECT_EQ(Str(pRoot->GetAttribute(u"NAME")), u"main");
  EXPECT_EQ(Str(pRoot->GetAttribute(u"rect")), u"0,0,800,480");
  EXPECT_EQ(pRoot->GetAttribute(u"missing"), nullptr);
  EXPECT_EQ(pRoot->GetAttributeCount(), 2);
  CWceUiXmlAttr* pAttr = pRoot->GetFirstAttribute();
  ASSERT_NE(pAttr, nullptr);
  EXPECT_EQ(Str(pAttr->GetName()), u"Name");
  pAttr = pRoot->GetNextAttribute(pAttr);
  ASSERT_NE(pAttr, nullptr);
  EXPECT_EQ(Str(pAttr->GetName()), u"rect");
  EXPECT_EQ(pRoot->GetNextAttribute(pAttr), nullptr);

  // The comment between the two layers is not counted, and it does not come between them as
  // siblings either.
  ASSERT_EQ(pRoot->GetChildCount(), 2);
  CWceUiXmlElem* pA = pRoot->GetFirstChild();
  CWceUiXmlElem* pB = pRoot->GetLastChild();
  // Both children match this name when case is ignored; the first in document order is returned.
  EXPECT_EQ(pRoot->GetChildByName(u"Layer"), pA);
  EXPECT_EQ(pRoot->NextChild(pA), pB);
  EXPECT_EQ(pRoot->PreChild(pB), pA);
  EXPECT_EQ(pA->GetNextSibling(), pB);
  EXPECT_EQ(pB->GetPreSibling(), pA);
  EXPECT_EQ(pB->GetNextSibling(), nullptr);
  EXPECT_EQ(pA->GetParent(), pRoot);
  EXPECT_EQ(pA->GetDepth(), 1);
  EXPECT_EQ(Str(pB->GetAttribute(u"text")), u"it's");

  // The path starts below the element it is called on and leaves out that element's own tag. Where
  // several elements match, the first is taken, so this gives the item with id 1.
  CWceUiXmlElem* pItem2 = pRoot->GetElemByPath(u"layer/ITEM");
  ASSERT_NE(pItem2, nullptr);
  EXPECT_EQ(Str(pItem2->GetAttribute(u"id")), u"1");
  EXPECT_EQ(pItem2->GetDepth(), 2);
  EXPECT_EQ(pRoot->GetElemByPath(u"layer"), pA);
  // Each part between slashes must be a whole tag name: an empty part, a slash at either end or a
  // mere beginning such as "lay" finds nothing.
  for (LPCWSTR pBad : {u"layer/", u"/layer", u"layer//item", u"", u"layer/x", u"lay"})
    EXPECT_EQ(pRoot->GetElemByPath(pBad), nullptr) << std::string(pBad, pBad + std::u16string(pBad).size());
}

TEST(XmlParse, CommentsBecomeRecordsOnlyWhenKept) {
  const std::u16string text = u"<!-- head --><a><!-- in --><b/></a>";
  // The same text is loaded both ways, so the flag alone decides whether the two comments come out
  // again on saving.
  for (BOOL bKeep : {FALSE, TRUE}) {
    CWceUiXmlDoc doc;
    ASSERT_TRUE(doc.LoadXmlStr(text.c_str(), bKeep));
    LPWSTR pOut = NULL;
    ASSERT_TRUE(doc.SaveToString(&pOut));
    std::u16string out(pOut);
    // SaveToString hands its buffer over to the caller, who must release it with delete[].
    delete[] pOut;
    EXPECT_EQ(out.find(u"<!-- head -->") != std::u16string::npos, bKeep != FALSE);
    EXPECT_EQ(out.find(u"<!-- in -->") != std::u16string::npos, bKeep != FALSE);
    // Comments are nobody's children.
    EXPECT_EQ(doc.GetRootElem()->GetChildCount(), 1);
  }
}

TEST(XmlParse, LoadedDocumentRefusesAnotherLoadUntilClean) {
  LogCapture log;
  CWceUiXmlDoc doc;
  ASSERT_TRUE(doc.LoadXmlStr(u"<a/>", FALSE));
  // The refusal must not touch the tree already there, which is why the root is still checked to
  // be "a" afterwards.
  EXPECT_FALSE(doc.LoadXmlStr(u"<b/>", FALSE));
  EXPECT_TRUE(log.Contains(u"CWceUiXmlDoc::LoadXmlStr fail, please call Clean first"));
  EXPECT_EQ(Str(doc.GetRootElem()->GetTagName()), u"a");
  doc.Clean();
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_EQ(doc.GetRootElem(), nullptr);
  ASSERT_TRUE(doc.LoadXmlStr(u"<b/>", FALSE));
  EXPECT_EQ(Str(doc.GetRootElem()->GetTagName()), u"b");

  // A failed parse leaves the document empty and ready for the next load.
  doc.Clean();
  // The closing </a> meets the open <b>, so the parse fails after two elements were begun. The
  // load of <c/> below then works without a call of Clean in between.
  EXPECT_FALSE(doc.LoadXmlStr(u"<a><b></a>", FALSE));
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_EQ(doc.GetRootElem(), nullptr);
  EXPECT_TRUE(doc.LoadXmlStr(u"<c/>", FALSE));
  EXPECT_EQ(Str(doc.GetRootElem()->GetTagName()), u"c");
}

// Only a text of no length counts as empty here; one made of blanks and line breaks loads as a
// document without a root.
TEST(XmlParse, EmptyOrNullStringIsRefused) {
  CWceUiXmlDoc doc;
  EXPECT_FALSE(doc.LoadXmlStr(NULL, FALSE));
  EXPECT_FALSE(doc.LoadXmlStr(u"", FALSE));
  EXPECT_FALSE(doc.IsLoaded());
}
