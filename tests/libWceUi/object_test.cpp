// The object model: class names, kind tests, creation by name and the registry.
#include <gtest/gtest.h>
#include <windows.h>
#include <list>
#include <memory>
#include <string>
#include "QZDyc.h"
#include "QZGVar.h"
#include "WceUiObject.h"
#include "log_capture.h"

using namespace wceui_test;

namespace {

// Declared with the DYNAMIC macros because its pure virtual makes it abstract: kind tests know the
// class, but creating it by name is refused.
class CTestShape : public CWceUiObject {
  WCEUI_DYNAMIC_BEGIN(CTestShape, CWceUiObject)
 public:
  virtual int Sides() const = 0;
};

class CTestSquare : public CTestShape {
  WCEUI_DYNCREATE_BEGIN(CTestSquare, CTestShape)
 public:
  int Sides() const override { return 4; }
};

class CTestBigSquare : public CTestSquare {
  WCEUI_DYNCREATE_BEGIN(CTestBigSquare, CTestSquare)
 public:
  // Reading 100 back from an object created by name shows that its real constructor ran.
  int m_nSize = 100;
};

// Derived without the macros: it answers with its nearest declared base.
class CTestPlainSquare : public CTestBigSquare {};

// Stands outside the CTestShape branch, so it shares only the root with the squares and gives the
// kind tests their negative cases.
class CTestOther : public CWceUiObject {
  WCEUI_DYNCREATE_BEGIN(CTestOther, CWceUiObject)
};

}  // namespace

// The END macro has to be of the same sort as the BEGIN macro inside the class, DYNAMIC or
// DYNCREATE.
WCEUI_DYNAMIC_END(CTestShape)
WCEUI_DYNCREATE_END(CTestSquare)
WCEUI_DYNCREATE_END(CTestBigSquare)
WCEUI_DYNCREATE_END(CTestOther)

namespace {

// The registry shared by the whole process. What one test enters is still there for the next, so
// the tests use class names of their own.
CQzHandleDycInfo* Registry() { return QzGetGVar()->GetHandleDycInfo(); }

// The two markers create nothing. Their addresses tell which of two registrations a record holds.
CWceUiObject* CreateMarkerA() { return NULL; }
CWceUiObject* CreateMarkerB() { return NULL; }
CWceUiObject* CreateLateBase() { return new CTestOther; }

std::u16string WideNumber(int n) {
  std::u16string text;
  for (char c : std::to_string(n)) text += (char16_t)c;
  return text;
}

}  // namespace

TEST(WceUiObject, ClassNameIsTheMostDerivedDeclaredClass) {
  CWceUiObject object;
  CTestSquare square;
  CTestBigSquare big;
  CTestPlainSquare plain;
  EXPECT_EQ(std::u16string(object.GetClassName()), u"CWceUiObject");
  EXPECT_EQ(std::u16string(square.GetClassName()), u"CTestSquare");
  EXPECT_EQ(std::u16string(big.GetClassName()), u"CTestBigSquare");
  EXPECT_EQ(std::u16string(plain.GetClassName()), u"CTestBigSquare");
  EXPECT_EQ(std::u16string(WCEUI_CLASS_NAME(CTestBigSquare)), u"CTestBigSquare");
  // The name is the class's own text, not a copy.
  EXPECT_EQ(big.GetClassName(), CTestBigSquare::s_szWceUiClassName);
}

TEST(WceUiObject, KindTestsFollowTheBaseLinks) {
  CTestBigSquare big;
  CTestPlainSquare plain;
  CTestOther other;
  // The last case differs from a real base in letter case alone, which shows that names are
  // compared exactly.
  const struct {
    const CWceUiObject* pObject;
    LPCWSTR pKind;
    BOOL bResult;
  } cases[] = {
      {&big, u"CTestBigSquare", TRUE}, {&big, u"CTestSquare", TRUE},   {&big, u"CTestShape", TRUE},
      {&big, u"CWceUiObject", TRUE},   {&big, u"CTestOther", FALSE},   {&plain, u"CTestSquare", TRUE},
      {&other, u"CTestShape", FALSE},  {&other, u"CWceUiObject", TRUE}, {&big, u"ctestsquare", FALSE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.pObject->IsKindOf(c.pKind), c.bResult) << testing::PrintToString(std::u16string(c.pKind));
}

TEST(WceUiObject, KindTestOfUnregisteredNames) {
  CWceUiObject object;
  object.SetClassName(u"CNeverRegistered");
  EXPECT_TRUE(object.IsKindOf(u"CNeverRegistered"));  // equal texts need no record
  // The walk starts at the record of the object's current name, not at its C++ type. With a name
  // that has no record there are no base links to follow, so even the true class is not found.
  EXPECT_FALSE(object.IsKindOf(u"CWceUiObject"));
  CTestSquare square;
  EXPECT_FALSE(square.IsKindOf(u"CNeverRegistered"));
}

TEST(WceUiObject, KindTestAndClassNameChecks) {
  LogCapture log;
  CTestSquare square;
  EXPECT_FALSE(square.IsKindOf(NULL));
  EXPECT_FALSE(square.IsKindOf(u""));
  square.SetClassName(NULL);
  EXPECT_EQ(std::u16string(square.GetClassName()), u"CTestSquare");
  // Unlike NULL, which leaves the old name in place, an empty name is logged as a failed check and
  // is still stored.
  square.SetClassName(u"");
  EXPECT_EQ(std::u16string(square.GetClassName()), u"");
  EXPECT_EQ(log.Text(), Stamp() + u"error: CWceUiObject::IsKindOf,check(NULL != pBaseClassName)fail\r\n" +
                            Stamp() + u"error: CWceUiObject::IsKindOf,check(*pBaseClassName)fail\r\n" +
                            Stamp() + u"error: CWceUiObject::SetClassName,check(NULL != pClassName)fail\r\n" +
                            Stamp() + u"error: CWceUiObject::SetClassName,check(*pClassName)fail\r\n");
}

TEST(WceUiCreateObject, CreatesRegisteredClassesByName) {
  // The caller owns the object it gets back, hence the unique_ptr.
  std::unique_ptr<CWceUiObject> p(WceUiCreateObject(u"CTestBigSquare"));
  ASSERT_NE(p, nullptr);
  // An ASSERT, because the static_casts below are valid only if the object really is of this kind.
  ASSERT_TRUE(p->IsKindOf(WCEUI_CLASS_NAME(CTestShape)));
  EXPECT_EQ(static_cast<CTestShape*>(p.get())->Sides(), 4);
  EXPECT_EQ(static_cast<CTestBigSquare*>(p.get())->m_nSize, 100);
  std::unique_ptr<CWceUiObject> root(WceUiCreateObject(u"CWceUiObject"));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(std::u16string(root->GetClassName()), u"CWceUiObject");
}

TEST(WceUiCreateObject, RefusalsAreLogged) {
  LogCapture log;
  // The first two refusals have different causes and messages: this class is registered but cannot
  // be created, while the next name has no record at all.
  EXPECT_EQ(WceUiCreateObject(u"CTestShape"), nullptr);
  EXPECT_EQ(WceUiCreateObject(u"CNoSuchClass"), nullptr);
  EXPECT_EQ(WceUiCreateObject(u""), nullptr);
  EXPECT_EQ(WceUiCreateObject(NULL), nullptr);
  EXPECT_EQ(log.Text(),
            Stamp() +
                u"error: you must use WCEUI_DYNCREATE_BEGIN/WCEUI_DYNCREATE_END for dynamic create object,"
                u"not WCEUI_DYNAMIC_BEGIN/WCEUI_DYNAMIC_END.\r\n" +
                Stamp() + u"error: can not create class:CNoSuchClass, check WCEUI_DYNCREATE_BEGIN/ WCEUI_DYNCREATE_END\r\n" +
                Stamp() + u"error: WceUiCreateObject,check(*pClassName)fail\r\n" + Stamp() +
                u"error: WceUiCreateObject,check(NULL != pClassName)fail\r\n");
}

TEST(ClassRegistry, BaseNamedBeforeItRegisters) {
  // The registry keeps its records (and the name pointers) for the whole process: the
  // names are new in each run of the case (--gtest_repeat).
  static int runs = 0;
  // The registry keeps the pointers to these texts, so they must never move. A list leaves its
  // elements in place as it grows, while a growing vector would relocate short strings together
  // with their characters.
  static std::list<std::u16string> names;
  const std::u16string run = WideNumber(++runs);
  const WCHAR* base = names.emplace_back(u"CTestLateBase" + run).c_str();
  const WCHAR* derived = names.emplace_back(u"CTestLateDerived" + run).c_str();
  LogCapture log;
  // The derived class comes first, which happens when static registrations in different source
  // files run in an unlucky order. Its base gets a placeholder record to link to.
  WceUiRegisterDycClass(&CreateMarkerA, derived, base);
  // The base is known only by name: no creation function yet, nothing logged.
  CQzDycInfo* pBase = Registry()->GetDycInfo(base);
  ASSERT_NE(pBase, nullptr);
  EXPECT_EQ(pBase->m_pfnCreateObject, nullptr);
  // Silent, unlike the refusal for CTestShape, which is logged.
  EXPECT_EQ(WceUiCreateObject(base), nullptr);
  EXPECT_EQ(log.Text(), u"");

  WceUiRegisterDycClass(&CreateLateBase, base, u"CWceUiObject");
  std::unique_ptr<CWceUiObject> p(WceUiCreateObject(base));
  EXPECT_NE(p, nullptr);
  // The late registration fills the placeholder in place instead of adding a second record. The
  // link already stored in the derived class therefore stays good, and the walk now runs from
  // derived through base to CWceUiObject.
  EXPECT_EQ(Registry()->GetDycInfo(base), pBase);
  EXPECT_EQ(Registry()->GetDycInfo(derived)->m_pBaseDycInfo, pBase);
  EXPECT_TRUE(Registry()->IsKindOf(derived, u"CWceUiObject"));
}

TEST(ClassRegistry, RepeatedNamePointerIsDroppedEqualTextIsNot) {
  static const WCHAR kName[] = u"CTestRepeated";
  CWceUiDycRegister first(&CreateMarkerA, kName, u"CWceUiObject");
  CWceUiDycRegister again(&CreateMarkerB, kName, u"0");  // same pointer: dropped
  CQzDycInfo* pInfo = Registry()->GetDycInfo(u"CTestRepeated");
  ASSERT_NE(pInfo, nullptr);
  // The dropped registration differed in both function and base, so finding both old values shows
  // that none of it got through.
  EXPECT_EQ(pInfo->m_pfnCreateObject, &CreateMarkerA);
  EXPECT_EQ(pInfo->m_pBaseDycInfo, Registry()->GetDycInfo(u"CWceUiObject"));

  WCHAR szCopy[] = u"CTestRepeated";  // equal text, another pointer: reaches the registry
  CWceUiDycRegister copy(&CreateMarkerB, szCopy, u"0");
  EXPECT_EQ(Registry()->GetDycInfo(u"CTestRepeated"), pInfo);
  // A registration that reaches an existing record overwrites it: the function is replaced, and
  // the base "0" clears the link to CWceUiObject.
  EXPECT_EQ(pInfo->m_pfnCreateObject, &CreateMarkerB);
  EXPECT_EQ(pInfo->m_pBaseDycInfo, nullptr);
}

TEST(ClassRegistry, BaseNameStartingWithZeroMeansNoBase) {
  // Only the first character decides. Even "0CWceUiObject", which contains a registered name, is
  // not looked up.
  const LPCWSTR bases[] = {u"0", u"0abc", u"0CWceUiObject"};
  for (LPCWSTR pBase : bases) {
    // Each round first sets a real base, so the null link afterwards comes from this round's
    // clearing and not from the one before.
    WceUiRegisterDycClass(&CreateMarkerA, u"CTestZeroBase", u"CWceUiObject");
    ASSERT_NE(Registry()->GetDycInfo(u"CTestZeroBase")->m_pBaseDycInfo, nullptr);
    WceUiRegisterDycClass(&CreateMarkerA, u"CTestZeroBase", pBase);
    EXPECT_EQ(Registry()->GetDycInfo(u"CTestZeroBase")->m_pBaseDycInfo, nullptr);
  }
  // The root has no base itself, which is where a walk up the links ends.
  EXPECT_EQ(Registry()->GetDycInfo(u"CWceUiObject")->m_pBaseDycInfo, nullptr);
}

TEST(ClassRegistry, MissingRecordsAndNullNamesGiveFalse) {
  EXPECT_FALSE(Registry()->IsKindOf(u"CTestSquare", u"CNoSuchBase"));
  EXPECT_FALSE(Registry()->IsKindOf(u"CNoSuchClass", u"CWceUiObject"));
  EXPECT_FALSE(Registry()->IsKindOf(NULL, u"CWceUiObject"));
  EXPECT_FALSE(Registry()->IsKindOf(u"CTestSquare", NULL));
  EXPECT_EQ(Registry()->GetDycInfo(u"CNoSuchClass"), nullptr);
}

TEST(ClassRegistry, RegistrationWithoutMemoryLeavesTheRecordsAsTheyWere) {
  // A registry of its own, because the number of records in the shared one is not known here and
  // the failure must fall exactly at a block's end.
  CQzHandleDycInfo registry;  // records in blocks of 10: the eleventh name needs a new block
  static const LPCWSTR kNames[] = {u"C0", u"C1", u"C2", u"C3", u"C4", u"C5", u"C6", u"C7", u"C8", u"C9"};
  for (LPCWSTR pName : kNames) registry.RegisterDycClass(&CreateMarkerA, pName, u"0");

  // From here the next allocation fails. The ten names above have filled the first block, so
  // another record cannot be had.
  QzInnerAllocFailAfter(0);
  registry.RegisterDycClass(&CreateMarkerA, u"CNewClass", u"0");
  // C9 already has a record, but its new base would be the eleventh.
  registry.RegisterDycClass(&CreateMarkerB, u"C9", u"CNewBase");
  // Turns the failure off again before anything else needs memory, since the switch is not tied to
  // this registry.
  QzInnerAllocFailAfter(-1);
  EXPECT_EQ(registry.GetDycInfo(u"CNewClass"), nullptr);
  EXPECT_EQ(registry.GetDycInfo(u"CNewBase"), nullptr);
  // The base that could not be entered leaves the old link, not a record nobody owns.
  EXPECT_EQ(registry.GetDycInfo(u"C9")->m_pBaseDycInfo, nullptr);

  // The same base goes in once memory is back, so the failed attempt left the registry usable.
  registry.RegisterDycClass(&CreateMarkerA, u"C9", u"CNewBase");
  EXPECT_TRUE(registry.IsKindOf(u"C9", u"CNewBase"));
}
