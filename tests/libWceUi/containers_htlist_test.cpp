// Intrusive lists: links inside the elements, several lists per element, and
// removals of elements that are not in the list.
#include <gtest/gtest.h>
#include <vector>
#include "WceUiHTList.h"

namespace {

// An element in the way the library's layers are: polymorphic, with links for a
// child list, a draw list and a singly linked input list.
class CItem {
 public:
  // The default id lets arrays of items be declared. The fixture numbers its own items afterwards.
  explicit CItem(int nId = 0) : m_nId(nId) {}
  virtual ~CItem() {}
  int m_nId;
  // m_pLink holds the address of the neighbouring element itself, not of the link inside it, as
  // the checks against &m_Items[2] show.
  CWceUiListLink m_PreSibling, m_NextSibling;
  CWceUiListLink m_PreDraw, m_NextDraw;
  // There is no link back, so a list that runs through this member has to search for the
  // predecessor when it removes an element.
  CWceUiListLink m_NextInput;
};

// A list knows its elements by the offsets of their links alone. That is how one list type can run
// through the sibling links or the draw links of the same item.
const int kPreSibling = WCEUI_LINK_OFFSET(CItem, m_PreSibling);
const int kNextSibling = WCEUI_LINK_OFFSET(CItem, m_NextSibling);
const int kPreDraw = WCEUI_LINK_OFFSET(CItem, m_PreDraw);
const int kNextDraw = WCEUI_LINK_OFFSET(CItem, m_NextDraw);
const int kNextInput = WCEUI_LINK_OFFSET(CItem, m_NextInput);

typedef CWceUiTypedHTList<CItem> ItemList;

class HTListTest : public ::testing::Test {
 protected:
  HTListTest() : m_List(kPreSibling, kNextSibling) {
    for (int i = 0; i < 6; ++i) m_Items[i].m_nId = i;
  }

  // The ids from head to tail, after checking the list's invariants both ways.
  std::vector<int> Ids(const ItemList& list) {
    std::vector<int> forward, backward;
    for (CItem* p = list.GetHead(); p != NULL; p = list.GetNext(p)) forward.push_back(p->m_nId);
    // Inserting at the front turns the walk from the tail round, so both vectors are in
    // head-to-tail order. A link that is wrong in one direction makes them differ.
    for (CItem* p = list.GetTail(); p != NULL; p = list.GetPre(p)) backward.insert(backward.begin(), p->m_nId);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ((int)forward.size(), list.GetCount());
    EXPECT_EQ(list.GetHead() == NULL, list.GetTail() == NULL);
    if (list.GetHead() != NULL) {
      // The outer links of the two ends must be NULL, otherwise a walk would run on into elements
      // that are no longer in the list.
      EXPECT_EQ(NULL, list.GetPre(list.GetHead()));
      EXPECT_EQ(NULL, list.GetNext(list.GetTail()));
    }
    return forward;
  }

  ItemList m_List;
  CItem m_Items[6];
};

TEST_F(HTListTest, AddHeadThenAddTail) {
  // The adding calls return the element. The first one goes into an empty list, so it has to set
  // the tail as well as the head.
  EXPECT_EQ(&m_Items[0], m_List.AddHead(&m_Items[0]));
  EXPECT_EQ(&m_Items[1], m_List.AddTail(&m_Items[1]));
  EXPECT_EQ(&m_Items[0], m_List.GetHead());
  EXPECT_EQ(&m_Items[1], m_List.GetTail());
  EXPECT_EQ((std::vector<int>{0, 1}), Ids(m_List));
}

TEST_F(HTListTest, InsertBeforeAndAfter) {
  m_List.AddTail(&m_Items[2]);
  m_List.InsertBefore(NULL, &m_Items[0]);  // head
  m_List.InsertAfter(NULL, &m_Items[4]);   // tail
  m_List.InsertBefore(&m_Items[2], &m_Items[1]);
  m_List.InsertAfter(&m_Items[2], &m_Items[3]);
  // Item 4 is the tail at this point, so inserting after it must move the tail to item 5.
  m_List.InsertAfter(&m_Items[4], &m_Items[5]);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), Ids(m_List));
  EXPECT_EQ(&m_Items[5], m_List.GetTail());
}

TEST_F(HTListTest, InsertAtAPlaceOutsideTheListIsRefused) {
  m_List.AddTail(&m_Items[0]);
  m_List.AddTail(&m_Items[1]);
  // Item 4 is not in the list, so there is no place to insert at. The call returns NULL and item 5
  // stays out.
  EXPECT_EQ(NULL, m_List.InsertBefore(&m_Items[4], &m_Items[5]));
  EXPECT_EQ(NULL, m_List.InsertAfter(&m_Items[4], &m_Items[5]));
  EXPECT_EQ(NULL, m_List.InsertAfter(&m_Items[0], NULL));
  EXPECT_EQ((std::vector<int>{0, 1}), Ids(m_List));
}

TEST_F(HTListTest, RemoveEveryPosition) {
  for (int i = 0; i < 5; ++i) m_List.AddTail(&m_Items[i]);
  EXPECT_TRUE(m_List.Remove(&m_Items[2]));   // inner
  EXPECT_TRUE(m_List.Remove(&m_Items[0]));   // head
  EXPECT_TRUE(m_List.Remove(&m_Items[4]));   // tail
  EXPECT_EQ((std::vector<int>{1, 3}), Ids(m_List));
  // Remove clears both links of the element it takes out, whereas RemoveAll leaves them as they
  // are.
  for (int i : {0, 2, 4}) {
    EXPECT_EQ(NULL, m_Items[i].m_PreSibling.m_pLink);
    EXPECT_EQ(NULL, m_Items[i].m_NextSibling.m_pLink);
  }
  // Items 1 and 3 are left, so the tail handed back is 3.
  EXPECT_EQ(&m_Items[3], m_List.RemoveTail());
  EXPECT_TRUE(m_List.Remove(&m_Items[1]));   // the only element
  EXPECT_EQ(NULL, m_List.GetHead());
  EXPECT_EQ(NULL, m_List.GetTail());
  EXPECT_EQ(NULL, m_Items[1].m_PreSibling.m_pLink);
  EXPECT_EQ(NULL, m_Items[1].m_NextSibling.m_pLink);
  // The item was taken out just before, so a second removal finds an empty list and must not bring
  // the count below zero.
  EXPECT_FALSE(m_List.Remove(&m_Items[1]));  // empty list
  EXPECT_EQ(NULL, m_List.RemoveHead());
  EXPECT_EQ(NULL, m_List.RemoveTail());
  EXPECT_EQ(0, m_List.GetCount());
}

TEST_F(HTListTest, RemovingAnElementThatIsNotInTheListChangesNothing) {
  // 0 1 2 3 were in the list and were forgotten; 0 2 3 were added again, so 1
  // still points at 0 and 2, which no longer point back at it.
  for (int i = 0; i < 4; ++i) m_List.AddTail(&m_Items[i]);
  // RemoveAll does not touch the links, which is how the test gets an element with stale ones.
  m_List.RemoveAll();
  for (int i : {0, 2, 3}) m_List.AddTail(&m_Items[i]);
  // 4 was never linked; 5 points forward only.
  m_Items[5].m_NextSibling.m_pLink = &m_Items[2];

  for (int i : {1, 4, 5}) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(m_List.Remove(&m_Items[i]));
    EXPECT_EQ((std::vector<int>{0, 2, 3}), Ids(m_List));
  }
  EXPECT_FALSE(m_List.Remove(NULL));
  EXPECT_EQ((std::vector<int>{0, 2, 3}), Ids(m_List));
}

TEST_F(HTListTest, RemovingAForgottenElementKeepsTheCount) {
  // 0 1 2 were forgotten and still link to each other; only 3 is in the list.
  for (int i = 0; i < 3; ++i) m_List.AddTail(&m_Items[i]);
  m_List.RemoveAll();
  m_List.AddTail(&m_Items[3]);
  // Items 0 and 2 still point back at item 1, so a comparison with the neighbours alone would
  // accept it and count the list down from 1 to 0.
  EXPECT_FALSE(m_List.Remove(&m_Items[1]));
  EXPECT_EQ((std::vector<int>{3}), Ids(m_List));
}

TEST_F(HTListTest, FindAndGetAt) {
  for (int i = 0; i < 4; ++i) m_List.AddTail(&m_Items[i]);
  // The search begins behind the start element and does not wrap round. With the start at 1 it
  // finds 2, but with the start at 2 it does not find 2 itself, and 0 is not found from 1.
  struct FindCase {
    int search, startAfter;  // -1: NULL
    bool found;
  } finds[] = {{2, -1, true}, {0, -1, true}, {2, 1, true}, {2, 2, false}, {0, 1, false}, {1, 3, false}, {5, -1, false}};
  for (const FindCase& c : finds) {
    CItem* pStart = c.startAfter < 0 ? NULL : &m_Items[c.startAfter];
    EXPECT_EQ(c.found ? &m_Items[c.search] : NULL, m_List.Find(&m_Items[c.search], pStart))
        << c.search << " after " << c.startAfter;
  }
  EXPECT_EQ(NULL, m_List.Find(NULL));
  EXPECT_EQ(&m_Items[0], m_List.GetAt(0));
  EXPECT_EQ(&m_Items[3], m_List.GetAt(3));
  EXPECT_EQ(NULL, m_List.GetAt(4));
  EXPECT_EQ(NULL, m_List.GetAt(-1));
}

TEST_F(HTListTest, RemoveAllForgetsButKeepsTheLinks) {
  for (int i = 0; i < 3; ++i) m_List.AddTail(&m_Items[i]);
  m_List.RemoveAll();
  EXPECT_EQ(0, m_List.GetCount());
  EXPECT_TRUE(m_List.IsEmpty());
  EXPECT_EQ(&m_Items[2], m_Items[1].m_NextSibling.m_pLink);
  // The item still points at 0 and 2 from before. AddHead has to overwrite both links, or the walk
  // would go on to item 2.
  m_List.AddHead(&m_Items[1]);
  EXPECT_EQ((std::vector<int>{1}), Ids(m_List));
}

TEST_F(HTListTest, NullElementsAreRefused) {
  m_List.AddTail(&m_Items[0]);
  EXPECT_EQ(NULL, m_List.AddHead(NULL));
  EXPECT_EQ(NULL, m_List.AddTail(NULL));
  EXPECT_EQ(NULL, m_List.InsertBefore(&m_Items[0], NULL));
  EXPECT_EQ(NULL, m_List.GetNext(NULL));
  EXPECT_EQ(NULL, m_List.GetPre(NULL));
  EXPECT_EQ((std::vector<int>{0}), Ids(m_List));
}

TEST_F(HTListTest, OneElementInSeveralLists) {
  ItemList drawList(kPreDraw, kNextDraw);
  CWceUiTypedHList<CItem> inputList(kNextInput);
  for (int i = 0; i < 4; ++i) {
    m_List.AddTail(&m_Items[i]);
    // Adding at the head gives the order 3 2 1 0 in these two lists, while the sibling list runs 0
    // 1 2 3. Taking 2 out of one and 1 out of the other must leave the sibling list whole.
    drawList.AddHead(&m_Items[i]);
    inputList.AddHead(&m_Items[i]);
  }
  EXPECT_TRUE(drawList.Remove(&m_Items[2]));
  EXPECT_TRUE(inputList.Remove(&m_Items[1]));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Ids(m_List));
  EXPECT_EQ((std::vector<int>{3, 1, 0}), Ids(drawList));
  std::vector<int> input;
  for (CItem* p = inputList.GetHead(); p != NULL; p = inputList.GetNext(p)) input.push_back(p->m_nId);
  EXPECT_EQ((std::vector<int>{3, 2, 0}), input);
  EXPECT_EQ(3, inputList.GetCount());
}

TEST(HTListOffsetsTest, ConstructTakesNewOffsetsOnAnEmptyList) {
  CItem items[2];
  CWceUiHTList list(kPreSibling, kNextSibling);
  // The new offsets replace those from the constructor, so the sibling links stay NULL while the
  // draw links are filled.
  list.Construct(kPreDraw, kNextDraw);
  list.AddTail(&items[0]);
  list.AddTail(&items[1]);
  EXPECT_EQ(&items[1], items[0].m_NextDraw.m_pLink);
  EXPECT_EQ(NULL, items[0].m_NextSibling.m_pLink);
  // A list that holds elements keeps its offsets.
  list.Construct(kPreSibling, kNextSibling);
  // Had the second Construct taken effect, GetNext would read the sibling link and return NULL.
  EXPECT_EQ(&items[1], list.GetNext(&items[0]));
}

// ---- singly linked lists ----

std::vector<CItem*> Walk(CWceUiHList& list) {
  std::vector<CItem*> items;
  // These lists are untyped and hand out void pointers. The cast back is right because the tests
  // add CItem pointers.
  for (void* p = list.GetHead(); p != NULL; p = list.GetNext(p)) items.push_back((CItem*)p);
  return items;
}

std::vector<CItem*> Walk(CWceUiTList& list) {
  std::vector<CItem*> items;
  for (void* p = list.GetHead(); p != NULL; p = list.GetNext(p)) items.push_back((CItem*)p);
  return items;
}

TEST(HListTest, RemoveSearchesThePredecessor) {
  CItem items[4];
  CWceUiHList list(kNextInput);
  for (int i = 0; i < 3; ++i) list.AddHead(&items[i]);  // 2 1 0
  EXPECT_FALSE(list.Remove(&items[3]));
  EXPECT_EQ((std::vector<CItem*>{&items[2], &items[1], &items[0]}), Walk(list));
  EXPECT_EQ(3, list.GetCount());
  EXPECT_TRUE(list.Remove(&items[1]));
  EXPECT_EQ(NULL, items[1].m_NextInput.m_pLink);
  // Item 2 is the head and has no predecessor, so this removal must move the head instead of a
  // link.
  EXPECT_TRUE(list.Remove(&items[2]));
  EXPECT_EQ((std::vector<CItem*>{&items[0]}), Walk(list));
  EXPECT_TRUE(list.Remove(&items[0]));
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_FALSE(list.Remove(&items[0]));
  EXPECT_FALSE(list.Remove(NULL));
}

TEST(TListTest, RemovingTheTailMovesIt) {
  CItem items[4];
  CWceUiTList list(kNextInput);
  for (int i = 0; i < 3; ++i) list.AddTail(&items[i]);
  EXPECT_FALSE(list.Remove(&items[3]));
  // The tail can move to item 1 once its predecessor is found. If it stayed at item 2, the next
  // AddTail would hang item 3 behind an element that has left the list.
  EXPECT_TRUE(list.Remove(&items[2]));
  EXPECT_EQ(&items[1], list.GetTail());
  list.AddTail(&items[3]);
  EXPECT_EQ((std::vector<CItem*>{&items[0], &items[1], &items[3]}), Walk(list));
  EXPECT_EQ(&items[3], list.GetAt(2));
  EXPECT_EQ(NULL, list.GetAt(3));
  EXPECT_TRUE(list.Remove(&items[0]));
  EXPECT_TRUE(list.Remove(&items[1]));
  EXPECT_TRUE(list.Remove(&items[3]));
  EXPECT_EQ(NULL, list.GetHead());
  EXPECT_EQ(NULL, list.GetTail());
  // Removing the last element must reset the tail as well as the head, or this item would be
  // linked behind item 3 and not be reached from the head.
  list.AddTail(&items[2]);
  EXPECT_EQ((std::vector<CItem*>{&items[2]}), Walk(list));
}

}  // namespace
