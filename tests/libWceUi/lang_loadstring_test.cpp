// Text handles: ids, the dirty rules, copies, and re-texting on a language change.
#include "QZLanguage.h"
#include "WceUiCommon.h"
#include "WceUiLoadString.h"
#include "lang_util.h"

using namespace packtest;
using namespace langtest;

namespace {

// Two languages in the test's folder; the first is loaded.
class LoadStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = TestDir();
    m_log = std::make_unique<LogCapture>(m_dir);
    m_en = WriteLangFile(m_dir, u"en.ini",
                         u"OK=Ok\r\nok=lower ok\r\n7=Seven\r\nVERY_LONG_TEXT_IDENTIFIER=A text well over sixteen units\r\n");
    m_de = WriteLangFile(m_dir, u"de.ini", u"OK=Gut\r\nNEW=Neu\r\n7=Sieben\r\n");
    ASSERT_TRUE(WceUIChangeLanguage(m_en.c_str(), FALSE));
  }
  int Failed(const std::u16string& id) const { return m_log->Count(u"LoadString " + id + u" failed"); }

  std::u16string m_dir, m_en, m_de;
  std::unique_ptr<LogCapture> m_log;
};

}  // namespace

TEST_F(LoadStringTest, EmptyIdGivesEmptyTextWithoutLookup) {
  CWceUiLoadString none;
  CWceUiLoadString refused((LPCTSTR)u"");
  CWceUiLoadString nullId((LPCTSTR)NULL);
  for (CWceUiLoadString* p : {&none, &refused, &nullId}) {
    EXPECT_EQ(Str(p->GetTextResID()), u"");
    EXPECT_EQ(Str(p->GetString()), u"");
    EXPECT_TRUE(p->GetData()->m_bDirty);  // untouched by the empty lookup
  }
  EXPECT_TRUE(m_log->Has(u"check(*pTextResID)fail"));
  EXPECT_TRUE(m_log->Has(u"check(NULL != pTextResID)fail"));
  EXPECT_FALSE(m_log->Has(u"failed"));  // no "LoadString ... failed"
}

// A missing text logs once per dirty period; only a real change of the id (exact
// comparison) or a language change starts a new one.
TEST_F(LoadStringTest, DirtyRules) {
  CWceUiLoadString h(u"NEW");
  EXPECT_EQ(Str(h.GetString()), u"");
  EXPECT_EQ(Str(h.GetString()), u"");
  EXPECT_EQ(Failed(u"NEW"), 1);

  h.SetTextResID(u"NEW");  // the same id: still clean
  EXPECT_FALSE(h.GetData()->m_bDirty);
  h.GetString();
  EXPECT_EQ(Failed(u"NEW"), 1);

  h.SetTextResID(u"new");  // differs in case only: a new id
  EXPECT_TRUE(h.GetData()->m_bDirty);
  EXPECT_EQ(Str(h.GetString()), u"");
  EXPECT_EQ(Failed(u"new"), 1);

  h.SetTextResID(u"ok");
  EXPECT_EQ(Str(h.GetString()), u"lower ok");
  h.SetTextResID(u"OK");
  EXPECT_EQ(Str(h.GetString()), u"Ok");

  h.SetTextResID(u"NEW");
  EXPECT_EQ(Str(h.GetString()), u"");
  EXPECT_EQ(Failed(u"NEW"), 2);
  ASSERT_TRUE(WceUIChangeLanguage(m_de.c_str(), FALSE));
  EXPECT_TRUE(h.GetData()->m_bDirty);
  EXPECT_EQ(Str(h.GetString()), u"Neu");
  EXPECT_EQ(Failed(u"NEW"), 2);

  h.SetTextResID((LPCTSTR)NULL);
  EXPECT_TRUE(m_log->Has(u"CWceUiLoadString::SetTextResID,check(NULL != pTextResID)fail"));
  EXPECT_EQ(Str(h.GetTextResID()), u"NEW");
  EXPECT_FALSE(h.GetData()->m_bDirty);
}

TEST_F(LoadStringTest, NumberIdsAndLongIds) {
  CWceUiLoadString seven(7u);
  EXPECT_EQ(Str(seven.GetTextResID()), u"7");
  EXPECT_EQ(Str(seven), u"Seven");  // through the conversion

  CWceUiLoadString h;
  h.SetTextResID(4294967295u);
  EXPECT_EQ(Str(h.GetTextResID()), u"4294967295");
  h.SetTextResID(7u);
  EXPECT_EQ(Str(h.GetString()), u"Seven");

  CWceUiLoadString longer(u"VERY_LONG_TEXT_IDENTIFIER");
  EXPECT_EQ(Str(longer.GetString()), u"A text well over sixteen units");
  longer.SetTextResID(u"OK");  // back from the heap into the record
  EXPECT_EQ(Str(longer.GetString()), u"Ok");
  longer.SetTextResID(u"VERY_LONG_TEXT_IDENTIFIER");
  EXPECT_EQ(Str(longer.GetString()), u"A text well over sixteen units");
}

TEST_F(LoadStringTest, CopiesTakeTheIdAndStartDirty) {
  CWceUiLoadString a(u"OK");
  EXPECT_EQ(Str(a.GetString()), u"Ok");

  CWceUiLoadString copy(a);
  EXPECT_EQ(Str(copy.GetTextResID()), u"OK");
  EXPECT_TRUE(copy.GetData()->m_bDirty);
  EXPECT_NE(copy.GetData(), a.GetData());

  CWceUiLoadString b(u"7");
  EXPECT_EQ(Str(b.GetString()), u"Seven");
  b = a;
  EXPECT_EQ(Str(b.GetTextResID()), u"OK");
  EXPECT_TRUE(b.GetData()->m_bDirty);
  EXPECT_EQ(Str(b.GetString()), u"Ok");

  CWceUiLoadString& self = b;
  b = self;
  EXPECT_FALSE(b.GetData()->m_bDirty);

  // The copies are registered handles of their own.
  ASSERT_TRUE(WceUIChangeLanguage(m_de.c_str(), FALSE));
  EXPECT_EQ(Str(copy.GetString()), u"Gut");
  EXPECT_EQ(Str(b.GetString()), u"Gut");
}

// Every live handle, wherever it was created, takes the new language's text; a
// destroyed handle is out of the list.
TEST_F(LoadStringTest, LanguageChangeReTextsEveryRegisteredHandle) {
  CQzLanguage* pLang = QzGetGVar()->GetLanguage();
  std::vector<std::unique_ptr<CWceUiLoadString>> handles;
  const LPCWSTR ids[] = {u"OK", u"7", u"NEW", u"OK", u"7"};
  for (LPCWSTR id : ids) handles.push_back(std::make_unique<CWceUiLoadString>(id));
  for (auto& h : handles) h->GetString();
  EXPECT_EQ(Failed(u"NEW"), 1);

  handles.erase(handles.begin() + 1);  // from the middle of the list
  handles.erase(handles.begin());      // the oldest: the list's tail
  handles.pop_back();                  // the newest: the list's head

  ASSERT_TRUE(WceUIChangeLanguage(m_de.c_str(), FALSE));
  EXPECT_EQ(Str(pLang->GetLanguagePath()), m_de);
  EXPECT_EQ(Str(handles[0]->GetString()), u"Neu");
  EXPECT_EQ(Str(handles[1]->GetString()), u"Gut");

  ASSERT_TRUE(WceUIChangeLanguage(m_en.c_str(), FALSE));
  EXPECT_EQ(Str(handles[0]->GetString()), u"");
  EXPECT_EQ(Str(handles[1]->GetString()), u"Ok");
  EXPECT_EQ(Failed(u"NEW"), 2);

  // SetAllDirty alone makes each fetch again.
  handles[0]->GetString();
  pLang->SetAllDirty();
  handles[0]->GetString();
  EXPECT_EQ(Failed(u"NEW"), 3);

  pLang->AddLoadStringItem(NULL);
  pLang->DelLoadStringItem(NULL);
  EXPECT_TRUE(m_log->Has(u"CQzLanguage::AddLoadStringItem,check(NULL != pLoadStringItem)fail"));
  EXPECT_TRUE(m_log->Has(u"CQzLanguage::DelLoadStringItem,check(NULL != pLoadStringItem)fail"));
}
