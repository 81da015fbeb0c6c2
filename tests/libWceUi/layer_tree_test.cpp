// Layer tree and layer controller: tree operations, ids, lookups, state
// setters, positions, the input list and creation from XML text.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "QZLayer.h"
#include "WceUiDlg.h"
#include "WceUiLayer.h"
#include "WceUiLayerCtrl.h"
#include "WceUiStyle.h"
#include "log_capture.h"

using wceui_test::LogCapture;

namespace {

// A controller with one dialog (the root's only child) to build trees under.
class LayerTree : public testing::Test {
 protected:
  void SetUp() override {
    m_pDlg = new CWceUiDlg;
    m_pDlg->SetLayerCtrl(&m_Ctrl);
    m_Ctrl.InitLayerInfo(m_pDlg, u"dlg");
    ASSERT_TRUE(m_Ctrl.RootLayer()->AppendChild(m_pDlg));
  }
  void TearDown() override { m_Ctrl.DeleteLayer(m_pDlg); }

  CWceUiLayer* Add(CWceUiLayer* pParent, LPCWSTR pName) { return m_Ctrl.CreateLayer(pParent, u"CWceUiLayer", pName); }
  static void Place(CWceUiLayer* p, int x, int y, int w, int h, int nWay = 0) {
    RECT rc = {x, y, x + w, y + h};
    p->SetLayerPosition(&rc, nWay, FALSE);
  }
  std::vector<CWceUiLayer*> Children(CWceUiLayer* p) {
    std::vector<CWceUiLayer*> v;
    for (CWceUiLayer* c = p->GetFirstChild(); c; c = p->NextChild(c)) v.push_back(c);
    return v;
  }
  std::vector<CWceUiLayer*> InputList() {
    std::vector<CWceUiLayer*> v;
    for (CWceUiLayer* c = m_Ctrl.GetInputHead(); c; c = m_Ctrl.GetInputNext(c)) v.push_back(c);
    return v;
  }
  std::vector<CWceUiLayer*> DrawList() {
    std::vector<CWceUiLayer*> v;
    for (CWceUiLayer* c = m_Ctrl.GetDrawHead(); c; c = m_Ctrl.GetDrawNext(c)) v.push_back(c);
    return v;
  }

  CWceUiLayerCtrl m_Ctrl;
  CWceUiDlg* m_pDlg = NULL;
};

TEST_F(LayerTree, ChildrenKeepTheirOrderAndTheRootRefusesOrderedInsertion) {
  LogCapture log;
  CWceUiLayer* a = Add(m_pDlg, u"a");
  CWceUiLayer* b = Add(m_pDlg, u"b");
  CWceUiLayer* c = Add(m_pDlg, u"c");
  EXPECT_EQ(Children(m_pDlg), (std::vector<CWceUiLayer*>{a, b, c}));
  EXPECT_EQ(m_pDlg->GetChildAt(2), c);
  EXPECT_EQ(m_pDlg->GetChildAt(3), nullptr);

  // A layer that still has a parent is refused and both trees stay as they are.
  EXPECT_FALSE(a->AppendChild(b));
  EXPECT_TRUE(log.Contains(u"CWceUiLayer::AppendChild failed, pNewChild->GetParent() must be NULL"));
  EXPECT_EQ(b->GetParent(), m_pDlg);
  EXPECT_EQ(a->GetChildCount(), 0);

  CWceUiLayer* pLoose = new CWceUiLayer;
  pLoose->SetLayerCtrl(&m_Ctrl);
  CWceUiLayer* pRoot = m_Ctrl.RootLayer();
  EXPECT_FALSE(pRoot->AddHeadChild(pLoose));
  EXPECT_FALSE(pRoot->InsertBefore(NULL, pLoose));
  EXPECT_FALSE(pRoot->InsertAfter(NULL, pLoose));
  EXPECT_TRUE(log.Contains(u"CWceUiLayer::AddHeadChild failed, RootLayer does not support AddHeadChild"));
  EXPECT_TRUE(log.Contains(u"CWceUiLayer::InsertBefore failed, root layer does not support insert before"));
  EXPECT_TRUE(log.Contains(u"CWceUiLayer::InsertAfter failed, root layer does not support insert after"));
  EXPECT_EQ(pRoot->GetChildCount(), 1);
  EXPECT_TRUE(m_pDlg->InsertAfter(a, pLoose));
  EXPECT_EQ(Children(m_pDlg), (std::vector<CWceUiLayer*>{a, pLoose, b, c}));
  EXPECT_TRUE(m_pDlg->RemoveChild(pLoose));
  EXPECT_EQ(pLoose->GetParent(), nullptr);
  // A layer never goes below itself or below one of its own descendants.
  CWceUiLayer* pLooseChild = new CWceUiLayer;
  pLooseChild->SetLayerCtrl(&m_Ctrl);
  EXPECT_FALSE(pLoose->AppendChild(pLoose));
  EXPECT_TRUE(pLoose->AppendChild(pLooseChild));
  EXPECT_FALSE(pLooseChild->AppendChild(pLoose));
  EXPECT_FALSE(pLooseChild->AddHeadChild(pLoose));
  EXPECT_EQ(pLoose->GetParent(), nullptr);
  // A layer deleted on its own leaves its children without a parent.
  delete pLoose;
  EXPECT_EQ(pLooseChild->GetParent(), nullptr);
  delete pLooseChild;

  // Moving among siblings; a dialog cannot move (its parent is the root).
  EXPECT_TRUE(c->MoveBefore(NULL));
  EXPECT_EQ(Children(m_pDlg), (std::vector<CWceUiLayer*>{c, a, b}));
  EXPECT_TRUE(c->MoveAfter(NULL));
  EXPECT_EQ(Children(m_pDlg), (std::vector<CWceUiLayer*>{a, b, c}));
  EXPECT_TRUE(a->MoveAfter(b));
  EXPECT_EQ(Children(m_pDlg), (std::vector<CWceUiLayer*>{b, a, c}));
  CWceUiLayer* pNephew = Add(c, u"n");
  EXPECT_FALSE(a->MoveBefore(pNephew));
  EXPECT_TRUE(log.Contains(u"CWceUiLayer::MoveBefore, pBeforeThis is not a brother"));
  EXPECT_FALSE(m_pDlg->MoveAfter(NULL));
  EXPECT_TRUE(log.Contains(u"CWceUiLayer::MoveAfter, the parent is root"));
  // The draw list follows the tree in pre-order.
  EXPECT_EQ(DrawList(), (std::vector<CWceUiLayer*>{pRoot, m_pDlg, b, a, c, pNephew}));

  // Created after a sibling, or first; a place that is no child of the parent
  // gives no layer at all (none is left outside the tree).
  CWceUiLayer* pHead = m_Ctrl.CreateLayerAfter(m_pDlg, NULL, u"CWceUiLayer", u"head");
  CWceUiLayer* pAfterB = m_Ctrl.CreateLayerAfter(m_pDlg, b, u"CWceUiLayer", u"afterB");
  EXPECT_EQ(Children(m_pDlg), (std::vector<CWceUiLayer*>{pHead, b, pAfterB, a, c}));
  EXPECT_EQ(m_Ctrl.CreateLayerAfter(m_pDlg, pNephew, u"CWceUiLayer", u"lost"), nullptr);
  EXPECT_EQ(m_pDlg->GetChildCount(), 5);
  EXPECT_EQ(m_pDlg->GetLayerByName(u"lost"), nullptr);
}

TEST_F(LayerTree, IdsRiseAreReleasedWithTheSubtreeAndFindTheirLayers) {
  EXPECT_EQ(m_Ctrl.RootLayer()->GetID(), 1u);
  EXPECT_EQ(m_pDlg->GetID(), 2u);
  CWceUiLayer* a = Add(m_pDlg, u"a");
  CWceUiLayer* b = Add(a, u"b");
  CWceUiLayer* c = Add(b, u"c");
  CWceUiLayer* d = Add(a, u"d");
  std::vector<UINT> ids = {a->GetID(), b->GetID(), c->GetID(), d->GetID()};
  EXPECT_EQ(ids, (std::vector<UINT>{3, 4, 5, 6}));
  EXPECT_EQ(m_Ctrl.GetLayerById(0x70000 | 5), c);  // the low 16 bits
  m_Ctrl.DeleteLayer(a);
  for (UINT id : ids) EXPECT_EQ(m_Ctrl.GetLayerById(id), nullptr) << id;
  EXPECT_EQ(m_pDlg->GetChildCount(), 0);
  CWceUiLayer* e = Add(m_pDlg, u"e");
  EXPECT_EQ(e->GetID(), 7u);  // no reuse before the counter runs out
  m_Ctrl.InitLayerInfo(e, u"e");  // a new id gives the old one back
  EXPECT_EQ(e->GetID(), 8u);
  EXPECT_EQ(m_Ctrl.GetLayerById(7), nullptr);
  EXPECT_EQ(m_Ctrl.GetLayerById(8), e);

  // A chain deeper than the walk's stack is deleted whole.
  CWceUiLayer* pDeep = Add(m_pDlg, u"chain");
  for (int i = 0; i < 150; ++i) pDeep = Add(pDeep, NULL);
  const UINT nDeepID = pDeep->GetID();
  m_Ctrl.DeleteLayer(m_pDlg->GetChildByName(u"chain"));
  EXPECT_EQ(m_Ctrl.GetLayerById(nDeepID), nullptr);
  EXPECT_EQ(m_pDlg->GetChildCount(), 1);

  LogCapture log;
  m_Ctrl.DeleteLayer(m_Ctrl.RootLayer());
  EXPECT_TRUE(log.Contains(u"In CWceUiLayerCtrl::DeleteLayer, dont call delete root layer directly"));
  EXPECT_NE(m_Ctrl.RootLayer(), nullptr);
}

TEST_F(LayerTree, SettersActOnlyOnChangeAndAncestorsDecide) {
  CWceUiLayer* pBox = Add(m_pDlg, u"box");
  CWceUiLayer* pIn = Add(pBox, u"in");
  CWceUiLayer* pTop = Add(m_pDlg, u"top");
  // Input list: the topmost dialog's input layers, topmost first.
  EXPECT_EQ(InputList(), (std::vector<CWceUiLayer*>{pTop, pIn, pBox, m_pDlg}));

  // A container never takes input, but its children do while it is visible and enabled.
  pBox->SetLayerContainer(TRUE);
  EXPECT_EQ(InputList(), (std::vector<CWceUiLayer*>{pTop, pIn, m_pDlg}));
  EXPECT_TRUE(pBox->IsLayerNoDraw());
  pBox->EnableLayer(FALSE, FALSE);
  EXPECT_FALSE(pIn->IsLayerEnabled());
  EXPECT_TRUE(pIn->GetStyle()->GetData()->m_bEnabled);
  EXPECT_EQ(InputList(), (std::vector<CWceUiLayer*>{pTop, m_pDlg}));
  pBox->EnableLayer(TRUE, FALSE);
  pBox->ShowLayer(FALSE, FALSE);
  EXPECT_FALSE(pIn->IsLayerVisible());
  EXPECT_EQ(InputList(), (std::vector<CWceUiLayer*>{pTop, m_pDlg}));
  pBox->ShowLayer(TRUE, FALSE);
  pTop->SetLayerNoInput(TRUE);
  EXPECT_EQ(InputList(), (std::vector<CWceUiLayer*>{pIn, m_pDlg}));

  // An unchanged value rebuilds nothing (a list emptied by hand stays empty)
  // but still records the common style's value.
  CWceUiStyleData* pCommon = pTop->GetCommonStyle()->GetData();
  pCommon->m_bVisible = FALSE;
  m_Ctrl.GetData()->m_InputList.RemoveAll();
  pTop->ShowLayer(TRUE, TRUE);
  pTop->EnableLayer(TRUE, FALSE);
  pTop->SetLayerNoInput(TRUE);
  pBox->SetLayerContainer(TRUE);
  EXPECT_TRUE(pCommon->m_bVisible);
  EXPECT_TRUE(pCommon->m_bVisibilitySet);
  EXPECT_TRUE(InputList().empty());
  pTop->SetLayerNoInput(FALSE);
  EXPECT_EQ(InputList(), (std::vector<CWceUiLayer*>{pTop, pIn, m_pDlg}));
  pTop->SetLayerNoInput(TRUE);

  // Only the topmost dialog takes input.
  CWceUiDlg* pSecond = new CWceUiDlg;
  pSecond->SetLayerCtrl(&m_Ctrl);
  m_Ctrl.InitLayerInfo(pSecond, u"second");
  m_Ctrl.RootLayer()->AppendChild(pSecond);
  EXPECT_EQ(InputList(), (std::vector<CWceUiLayer*>{pSecond}));
  m_Ctrl.DeleteLayer(pSecond);
  EXPECT_EQ(InputList(), (std::vector<CWceUiLayer*>{pIn, m_pDlg}));
}

TEST_F(LayerTree, PositionsFollowTheirWayAndAnUnchangedRectangleStillStoresTheWay) {
  LogCapture log;
  CWceUiLayer* pParent = Add(m_pDlg, u"p");
  CWceUiLayer* pChild = Add(pParent, u"c");
  Place(pParent, 100, 50, 200, 100);
  Place(pChild, 10, 10, 100, 50, WCEUI_POSWAY_RELATIVE);
  RECT rc;
  pChild->GetWindowRect(&rc);
  EXPECT_EQ(rc.left, 110);
  EXPECT_EQ(rc.top, 60);
  EXPECT_EQ(rc.right, 210);
  EXPECT_EQ(rc.bottom, 110);
  pChild->GetClientRect(&rc);
  EXPECT_EQ(rc.right, 100);
  EXPECT_EQ(rc.bottom, 50);

  // The same window rectangle in window coordinates: the layer stays, and the
  // new way is kept, so moving the parent no longer moves the child.
  RECT same = {110, 60, 210, 110};
  pChild->SetLayerPosition(&same, WCEUI_POSWAY_WINDOW, TRUE);
  RECT stored;
  EXPECT_EQ(pChild->GetStyle()->GetPosition(&stored), WCEUI_POSWAY_WINDOW);
  EXPECT_EQ(stored.left, 110);
  pParent->MoveLayer(0, 0, 200, 100, TRUE);
  pChild->GetWindowRect(&rc);
  EXPECT_EQ(rc.left, 110);

  // MoveLayer keeps a relative way relative.
  Place(pChild, 10, 10, 100, 50, WCEUI_POSWAY_RELATIVE);
  pChild->MoveLayer(30, 40, 5, 6, TRUE);
  EXPECT_EQ(pChild->GetStyle()->GetPosition(&stored), WCEUI_POSWAY_RELATIVE);
  EXPECT_EQ(stored.left, 30);
  EXPECT_EQ(stored.top, 40);
  pChild->SetLayerPos(0, 0, 9, 9, WCEUI_LP_NOMOVE);
  pChild->GetWindowRect(&rc);
  EXPECT_EQ(rc.left, 30);
  EXPECT_EQ(rc.right, 39);

  RECT bad = {0, 0, 1, 1};
  pChild->SetLayerPosition(&bad, 7, TRUE);
  EXPECT_TRUE(log.Contains(u"CWceUiLayer::SetLayerPosition, posWay is invalid"));
  pChild->GetWindowRect(&rc);
  EXPECT_EQ(rc.left, 30);
}

TEST_F(LayerTree, LookupsByNameSkipEmptyNamesAndWalkLaterSiblings) {
  CWceUiLayer* a = Add(m_pDlg, u"a");
  CWceUiLayer* a1 = Add(a, u"");
  CWceUiLayer* a2 = Add(a1, u"Deep");
  CWceUiLayer* b = Add(m_pDlg, u"b");
  CWceUiLayer* b1 = Add(b, u"inB");
  EXPECT_EQ(m_pDlg->GetLayerByName(u"deep"), a2);
  EXPECT_EQ(a->GetLayerByName(u"INB"), b1);  // below a later sibling
  EXPECT_EQ(b->GetLayerByName(u"deep"), nullptr);
  EXPECT_EQ(a->GetLayerByName(u"A"), a);
  EXPECT_EQ(m_pDlg->GetChildByName(u"B"), b);
  EXPECT_EQ(m_pDlg->GetChildByName(u"deep"), nullptr);
  EXPECT_EQ(a2->GetDlg(), m_pDlg);
  EXPECT_EQ(a2->GetNotifyLayer(), a1);
  EXPECT_EQ(m_pDlg->GetNotifyLayer(), m_pDlg);
}

TEST_F(LayerTree, LayersFromXmlTextStandInDocumentOrder) {
  LogCapture log;
  CWceUiLayer* pFirst = m_Ctrl.CreateLayerByXmlStr(
      m_pDlg,
      u"<body><l type=\"CWceUiLayer\" name=\"one\"><l type=\"CWceUiLayer\" name=\"one.a\"/>"
      u"<l type=\"CWceUiLayer\" name=\"one.b\"/></l><l type=\"CWceUiLayer\" name=\"two\"/></body>");
  ASSERT_NE(pFirst, nullptr);
  EXPECT_EQ(std::u16string(pFirst->GetName()), u"one");
  ASSERT_EQ(m_pDlg->GetChildCount(), 2);
  EXPECT_EQ(std::u16string(m_pDlg->GetLastChild()->GetName()), u"two");
  EXPECT_EQ(std::u16string(pFirst->GetLastChild()->GetName()), u"one.b");

  // No children: TRUE without a first layer. A missing type stops after the earlier siblings.
  CWceUiLayer* pOut = pFirst;
  CWceUiXmlDoc doc;
  ASSERT_TRUE(doc.LoadXmlStr(u"<body/>", FALSE));
  EXPECT_TRUE(m_pDlg->CreateAllChilds(doc.GetRootElem(), &pOut));
  EXPECT_EQ(pOut, nullptr);
  pOut = pFirst;
  EXPECT_FALSE(m_pDlg->CreateAllChilds(NULL, &pOut));
  EXPECT_EQ(pOut, nullptr);
  EXPECT_EQ(m_Ctrl.CreateLayerByXmlStr(m_pDlg, u"<b><l type=\"CWceUiLayer\" name=\"x\"/><l name=\"y\"/></b>"), nullptr);
  EXPECT_TRUE(log.Contains(u"Create layer from XML element failed, no type attributes"));
  EXPECT_NE(m_pDlg->GetChildByName(u"x"), nullptr);
  EXPECT_EQ(m_Ctrl.CreateLayerByXmlStr(m_pDlg, u"<b><l type=\"CWceUiNothing\"/></b>"), nullptr);
  EXPECT_TRUE(log.Contains(u"CWceUiLayerCtrl::impCreateLayer, can not create layer, type is CWceUiNothing"));
  EXPECT_TRUE(log.Contains(u"Create layer from XML element failed, the type is CWceUiNothing"));
  EXPECT_EQ(m_Ctrl.CreateLayer(m_Ctrl.RootLayer(), u"CWceUiLayer", u"z"), nullptr);
  EXPECT_TRUE(log.Contains(u"CWceUiLayerCtrl::impCreateLayer, pParent can not be root layer"));
}

TEST(LayerCtrl, AControllerDestroyedWithADialogLeftReportsItAndLeavesItDeletable) {
  LogCapture log;
  CWceUiLayerCtrl* pCtrl = new CWceUiLayerCtrl;
  CWceUiDlg* pDlg = new CWceUiDlg;
  pDlg->SetLayerCtrl(pCtrl);
  pCtrl->InitLayerInfo(pDlg, u"dlg");
  ASSERT_TRUE(pCtrl->RootLayer()->AppendChild(pDlg));
  CWceUiLayer* pChild = pCtrl->CreateLayer(pDlg, u"CWceUiLayer", u"child");
  ASSERT_NE(pChild, nullptr);
  delete pCtrl;
  EXPECT_TRUE(log.Contains(u"In CWceUiLayerCtrl::~CWceUiLayerCtrl, detect some layer is not free"));
  // The dialog's owner can still delete what it made, without the controller.
  EXPECT_EQ(pDlg->GetParent(), nullptr);
  delete pChild;
  EXPECT_EQ(pDlg->GetChildCount(), 0);
  delete pDlg;
}

TEST_F(LayerTree, TextSetLiterallyWinsOverTheTextId) {
  CWceUiLayer* a = Add(m_pDlg, u"a");
  a->SetText(u"");
  a->GetStyle()->SetTextResID(u"T_NAME");
  EXPECT_EQ(std::u16string(a->GetText()), u"");
  a->SetText(u"hello");
  EXPECT_EQ(std::u16string(a->GetText()), u"hello");
  a->SetTextResID((LPCWSTR)NULL);
  EXPECT_EQ(std::u16string(a->GetText()), u"");  // an empty text id empties the text
  a->SetTextResID(42u);
  EXPECT_EQ(std::u16string(a->GetTextResID()), u"42");
}

}  // namespace
