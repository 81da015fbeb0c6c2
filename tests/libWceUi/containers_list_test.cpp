// Value containers of the inner layer: QZList, QZArray, CQuickString,
// CQuickStack and IsBoolEqual.
#include <gtest/gtest.h>
#include <climits>
#include <vector>
#include "IsBoolEqual.h"
#include "QZArray.h"
#include "QZList.h"
#include "QuickStack.h"
#include "QuickString.h"

namespace {

// Exercises the list, array, string and stack templates and IsBoolEqual through their public
// calls, comparing contents, counts and capacities with literal expectations.
// QzInnerAllocFailAfter(n) lets n further allocations succeed and then makes them fail, which is
// how the exhaustion tests reach the failure paths. That setting belongs to no single container
// and outlives the test body, so tests that arm it run on this fixture, which disarms it
// afterwards. List tests read the contents in both directions, because a wrong backward link does
// not show in a forward walk.
class InnerHeapTest : public ::testing::Test {
 protected:
  void TearDown() override { QzInnerAllocFailAfter(-1); }
};

// GetNext returns the element at pos and moves pos on, leaving NULL after the last node, which
// ends the loop.
template <class T>
std::vector<T> Items(const QZList<T>& list) {
  std::vector<T> items;
  for (QZPOSITION pos = list.GetHeadPosition(); pos != NULL;) items.push_back(list.GetNext(pos));
  return items;
}

// Walks from the tail and inserts each element at the front, so the result is in head-to-tail
// order and can be compared directly with Items.
template <class T>
std::vector<T> ItemsBackwards(QZList<T>& list) {
  std::vector<T> items;
  for (QZPOSITION pos = list.GetTailPosition(); pos != NULL;) items.insert(items.begin(), list.GetPrev(pos));
  return items;
}

// ---- QZList ----

TEST(QZListTest, InsertAfterNullAppendsAndAfterTailMovesTheTail) {
  QZList<int> list(10);
  QZPOSITION p1 = list.InsertAfter(NULL, 1);
  list.AddHead(0);
  // AddHead put 0 in front, so p1 is still the tail here and inserting after it has to move the
  // tail to the new node.
  QZPOSITION p3 = list.InsertAfter(p1, 3);
  EXPECT_EQ(p3, list.GetTailPosition());
  // Now p1 is an inner node: 0, 1, 3 becomes 0, 1, 2, 3.
  list.InsertAfter(p1, 2);
  list.InsertAfter(NULL, 4);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Items(list));
  EXPECT_EQ(Items(list), ItemsBackwards(list));
  EXPECT_EQ(5, list.GetCount());
}

TEST(QZListTest, FindIndex) {
  QZList<int> list(10);
  for (int i = 0; i < 5; ++i) list.AddTail(i * 10);
  struct Case {
    int index;
    int value;  // -1: no position
  } cases[] = {{-1, -1}, {0, 0}, {3, 30}, {4, 40}, {5, -1}, {INT_MAX, -1}};
  for (const Case& c : cases) {
    // Valid indices run from 0 to count - 1, here 0 to 4. Anything outside gives NULL instead of
    // the nearest node.
    QZPOSITION pos = list.FindIndex(c.index);
    if (c.value < 0)
      EXPECT_EQ(NULL, pos) << c.index;
    else
      EXPECT_EQ(c.value, list.GetAt(pos)) << c.index;
  }
  EXPECT_EQ(list.GetHeadPosition(), list.FindIndex(0));
}

TEST(QZListTest, RemovalsKeepTheLinksAndTheLastOneFreesTheBlocks) {
  QZList<int> list(10);
  for (int i = 0; i < 11; ++i) list.AddTail(i);
  // The constructor argument is the number of nodes per block, so the eleventh element opens a
  // second block.
  EXPECT_EQ(2, list.GetBlockCount());
  list.RemoveAt(list.FindIndex(0));   // head
  // Indices are counted afresh after each removal: without the head the list is 1 to 10, so index
  // 9 is value 10. After that it is 1 to 9, and index 4 is value 5.
  list.RemoveAt(list.FindIndex(9));   // tail
  list.RemoveAt(list.FindIndex(4));   // inner
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9}), Items(list));
  EXPECT_EQ(Items(list), ItemsBackwards(list));
  EXPECT_EQ(9, list.RemoveTail());
  while (list.GetCount() > 1) list.RemoveAt(list.GetHeadPosition());
  // Removing the last node releases both blocks at once. Until then emptied blocks stay with the
  // list.
  list.RemoveAt(list.GetHeadPosition());
  EXPECT_EQ(NULL, list.GetHeadPosition());
  EXPECT_EQ(NULL, list.GetTailPosition());
  EXPECT_EQ(0, list.GetBlockCount());
  // Reusable after emptying.
  list.AddHead(5);
  EXPECT_EQ((std::vector<int>{5}), Items(list));
}

TEST(QZListTest, GetNextOnTheLastNodeEndsTheIteration) {
  QZList<int> list(10);
  QZPOSITION pos = list.AddTail(7);
  // The position is passed by reference: the call returns the current element and overwrites pos
  // with the next position.
  EXPECT_EQ(7, list.GetNext(pos));
  EXPECT_EQ(NULL, pos);
}

TEST(QZListTest, TwoWordElementsAndRemoveTailOnEmptyList) {
  struct Segment {
    LPCWSTR pStart;
    int nLength;
  };
  QZList<Segment> list(10);
  static const WCHAR text[] = u"abcdef";
  list.AddTail(Segment{text, 2});
  // The segment points into text without copying it, so the expectation below compares addresses:
  // text + 2 with length 4 covers "cdef".
  list.AddTail(Segment{text + 2, 4});
  Segment s = list.RemoveTail();
  EXPECT_EQ(text + 2, s.pStart);
  EXPECT_EQ(4, s.nLength);
  list.RemoveTail();
  EXPECT_TRUE(list.IsEmpty());
  s = list.RemoveTail();  // refused: a zeroed element
  EXPECT_EQ(NULL, s.pStart);
  EXPECT_EQ(0, s.nLength);
}

typedef InnerHeapTest QZListExhaustionTest;

TEST_F(QZListExhaustionTest, FailedInsertionLeavesTheListIntact) {
  QZList<int> list(10);
  // An empty list owns no block, so the very first insertion needs memory and fails.
  QzInnerAllocFailAfter(0);
  EXPECT_EQ(NULL, list.AddTail(1));
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(NULL, list.GetHeadPosition());
  // One allocation is allowed, and the first block uses it up. Its ten nodes serve the loop, and
  // the eleventh insertion needs a second block.
  QzInnerAllocFailAfter(1);
  for (int i = 0; i < 10; ++i) ASSERT_NE((QZPOSITION)NULL, list.AddTail(i));
  // All three ways of inserting are tried on the full block. Each must get its node before
  // touching any link, or the walks below would differ.
  EXPECT_EQ(NULL, list.AddHead(-1));
  EXPECT_EQ(NULL, list.AddTail(10));
  EXPECT_EQ(NULL, list.InsertAfter(list.FindIndex(4), 99));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), Items(list));
  EXPECT_EQ(Items(list), ItemsBackwards(list));
  EXPECT_EQ(10, list.GetCount());
}

// ---- QZArray ----

TEST(QZArrayTest, GrowthSteps) {
  struct Step {
    int nNewSize;
    int nGrowBy;
    int nSize;
    int nMaxSize;
  };
  // Each step continues from the capacity left by the one before, and -1 leaves the growth setting
  // as it is. A first allocation is exact (9). Outgrowing it adds 4 (9 to 13, 13 to 17), and from
  // 8192 it adds 1024, giving 9216. Shrinking to 3 keeps 17, while size 0 gives the memory back.
  const Step automatic[] = {{9, -1, 9, 9}, {10, -1, 10, 13}, {13, -1, 13, 13}, {14, -1, 14, 17},
                            {3, -1, 3, 17}, {0, -1, 0, 0}, {8192, -1, 8192, 8192},
                            {8193, -1, 8193, 9216}};
  // The first step sets a growth of 128, which the later -1 keeps: 128, then 256, then 384. For
  // 1000 one more step would reach just 512, so the capacity becomes exactly the requested size.
  const Step fixed[] = {{1, 128, 1, 128}, {129, -1, 129, 256}, {300, -1, 300, 384}, {1000, -1, 1000, 1000}};
  // One array lives through all steps of a table, so their order matters. The count is passed
  // separately because the table arrives as a pointer.
  auto Run = [](const Step* steps, size_t n) {
    QZArray<DWORD> array;
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(steps[i].nNewSize);
      EXPECT_TRUE(array.SetSize(steps[i].nNewSize, steps[i].nGrowBy));
      EXPECT_EQ(steps[i].nSize, array.GetSize());
      EXPECT_EQ(steps[i].nMaxSize, array.GetMaxSize());
    }
  };
  Run(automatic, sizeof automatic / sizeof automatic[0]);
  Run(fixed, sizeof fixed / sizeof fixed[0]);
}

TEST(QZArrayTest, ShrinkKeepsCapacityAndRegrowZeroes) {
  QZArray<DWORD> array;
  for (DWORD i = 0; i < 10; ++i) EXPECT_EQ((int)i, array.Add(i + 1));
  int nMax = array.GetMaxSize();
  array.SetSize(2);
  EXPECT_EQ(nMax, array.GetMaxSize());
  // Elements 2 to 9 held 3 to 10 before the shrink and the capacity is unchanged, so the zeros
  // below show that growing clears the reopened elements itself.
  array.SetSize(10);
  EXPECT_EQ(nMax, array.GetMaxSize());
  EXPECT_EQ(1u, array[0]);
  EXPECT_EQ(2u, array[1]);
  for (int i = 2; i < 10; ++i) EXPECT_EQ(0u, array.GetAt(i)) << i;
  // Writing at index 20 makes the size 21, and the skipped elements 10 to 19 are zeroed.
  array.SetAtGrow(20, 7);
  EXPECT_EQ(21, array.GetSize());
  for (int i = 10; i < 20; ++i) EXPECT_EQ(0u, array.GetAt(i)) << i;
  EXPECT_EQ(7u, array.GetAt(20));
}

TEST(QZArrayTest, AddingAnElementOfTheArrayItselfWhileItMoves) {
  QZArray<DWORD> array;
  // Sets the growth to 4 while storing nothing, so the four additions below fill the capacity
  // exactly.
  array.SetSize(0, 4);
  for (DWORD i = 0; i < 4; ++i) array.Add(i + 100);
  // Without a full array the next Add would not reallocate, and the test would prove nothing.
  ASSERT_EQ(array.GetSize(), array.GetMaxSize());
  array.Add(array[0]);  // the array moves while the element is read
  EXPECT_EQ(100u, array.GetAt(4));
}

TEST(QZArrayTest, SizesThatDoNotFitAreRefused) {
  QZArray<DWORD> array;
  array.Add(5);
  const int sizes[] = {-1, INT_MIN, QZArray<DWORD>::kMaxSize + 1, INT_MAX};
  for (int n : sizes) {
    EXPECT_FALSE(array.SetSize(n)) << n;
    // SetAtGrow needs room for index n, that is n + 1 elements. For INT_MAX that sum does not fit
    // an int, so the index has to be checked before adding.
    EXPECT_FALSE(array.SetAtGrow(n, 1)) << n;
    EXPECT_EQ(1, array.GetSize());
    EXPECT_EQ(5u, array.GetAt(0));
  }
  // Index checks: outside the size nothing is read or written in the array.
  EXPECT_EQ(0u, array.GetAt(1));
  array.SetAt(-1, 9);
  array.ElementAt(3) = 9;
  EXPECT_EQ(1, array.GetSize());
  EXPECT_EQ(5u, array.GetAt(0));
}

typedef InnerHeapTest QZArrayExhaustionTest;

TEST_F(QZArrayExhaustionTest, FailedGrowthKeepsTheElements) {
  QZArray<DWORD> array;
  QzInnerAllocFailAfter(0);
  EXPECT_EQ(-1, array.Add(1));
  EXPECT_EQ(0, array.GetSize());
  // The single allowed allocation goes to SetSize(9), whose capacity is exactly 9, so the next Add
  // has to ask for memory and is refused.
  QzInnerAllocFailAfter(1);
  ASSERT_TRUE(array.SetSize(9));
  for (DWORD i = 0; i < 9; ++i) array.SetAt(i, i);
  ASSERT_EQ(9, array.GetMaxSize());
  EXPECT_EQ(-1, array.Add(9));
  EXPECT_FALSE(array.SetSize(100));
  EXPECT_EQ(9, array.GetSize());
  for (DWORD i = 0; i < 9; ++i) EXPECT_EQ(i, array.GetAt(i));
  EXPECT_TRUE(array.SetSize(4));  // shrinking needs no memory
}

// ---- CQuickString ----

TEST(CQuickStringTest, InlineUpToNMinusOneUnits) {
  // The template argument includes the terminator: 15 units fit in CQuickString<16>, and 16 units
  // go to the heap. The last case checks the way back from heap to inline.
  struct Case {
    LPCWSTR text;
    bool onHeap;
  } cases[] = {{u"", false}, {u"123456789012345", false}, {u"1234567890123456", true}, {u"short", false}};
  CQuickString<16> s;
  for (const Case& c : cases) {
    LPCWSTR p = s.SetString(c.text);
    EXPECT_EQ(p, s.GetString());
    EXPECT_EQ(std::u16string(c.text), std::u16string(s.GetString()));
    EXPECT_EQ(c.onHeap, (bool)s.IsOnHeap()) << std::u16string(c.text).size();
  }
}

TEST(CQuickStringTest, EmptyGivesTheEmptyText) {
  CQuickString<16> s;
  EXPECT_EQ(std::u16string(), std::u16string(s.GetString()));
  s.SetString(u"a text longer than sixteen units");
  s.Empty();
  ASSERT_NE(nullptr, s.GetString());
  EXPECT_EQ(std::u16string(), std::u16string(s.GetString()));
  EXPECT_FALSE(s.IsOnHeap());
}

TEST(CQuickStringTest, SettingItsOwnTextOrAPartOfIt) {
  // The long text has 48 units. From offset 5, 43 remain and still need the heap. From offset 30,
  // 18 remain and fit inline, so the text moves out of the heap block it is read from. The short
  // text overlaps itself inside the inline buffer.
  struct Case {
    LPCWSTR initial;
    int offset;  // of the suffix that is set
  } cases[] = {{u"a text longer than thirty-two units, on the heap", 0},
               {u"a text longer than thirty-two units, on the heap", 5},
               {u"a text longer than thirty-two units, on the heap", 30},
               {u"short inline text", 0},
               {u"short inline text", 6}};
  for (const Case& c : cases) {
    CQuickString<32> s;
    s.SetString(c.initial);
    std::u16string expected = std::u16string(c.initial).substr(c.offset);
    // The source pointer lies inside the string's own storage, so the old text must not be
    // released or overwritten before it has been read.
    s.SetString(s.GetString() + c.offset);
    EXPECT_EQ(expected, std::u16string(s.GetString()));
  }
}

TEST(CQuickStringTest, NullIsRefusedAndCopiesAreIndependent) {
  CQuickString<16> s;
  s.SetString(u"keep me, a long text");
  EXPECT_EQ(NULL, s.SetString(NULL));
  EXPECT_EQ(std::u16string(u"keep me, a long text"), std::u16string(s.GetString()));

  CQuickString<16> copy(s);
  CQuickString<16> assigned;
  assigned = s;
  // Changing the source afterwards shows that the copy and the assigned string hold their own
  // storage for the 20-unit text.
  s.SetString(u"other");
  EXPECT_EQ(std::u16string(u"keep me, a long text"), std::u16string(copy.GetString()));
  EXPECT_EQ(std::u16string(u"keep me, a long text"), std::u16string(assigned.GetString()));
  CQuickString<16> shortCopy(s);
  EXPECT_FALSE(shortCopy.IsOnHeap());
  EXPECT_EQ(std::u16string(u"other"), std::u16string(shortCopy.GetString()));
}

typedef InnerHeapTest CQuickStringExhaustionTest;

TEST_F(CQuickStringExhaustionTest, LongTextWithoutMemoryKeepsTheOldText) {
  CQuickString<16> s;
  s.SetString(u"an old text on the heap");
  QzInnerAllocFailAfter(0);
  // The old block may be given up only once the new one has been obtained, otherwise a failure
  // would lose the text.
  EXPECT_EQ(NULL, s.SetString(u"a new text that needs the heap"));
  EXPECT_EQ(std::u16string(u"an old text on the heap"), std::u16string(s.GetString()));
  EXPECT_NE(nullptr, s.SetString(u"fits inline"));  // no memory needed
  EXPECT_EQ(std::u16string(u"fits inline"), std::u16string(s.GetString()));
}

// ---- CQuickStack ----

TEST(CQuickStackTest, HoldsSixtyFourEntries) {
  CQuickStack<int> stack;
  EXPECT_TRUE(stack.IsStackEmpty());
  int out = -1;
  EXPECT_FALSE(stack.Pop(out));
  EXPECT_EQ(-1, out);
  for (int i = 0; i < MAX_QUICK_STACK; ++i) EXPECT_TRUE(stack.Push(i)) << i;
  // The 65th push is refused without displacing anything, so the top is still 63.
  EXPECT_FALSE(stack.Push(64));
  EXPECT_EQ(63, stack.GetTop());
  for (int i = MAX_QUICK_STACK - 1; i >= 0; --i) {
    ASSERT_TRUE(stack.Pop(out));
    EXPECT_EQ(i, out);
  }
  EXPECT_TRUE(stack.IsStackEmpty());
}

TEST(CQuickStackTest, LayerPairEntriesStartZeroed) {
  CQuickStack<CWceUiXmlLayerPair> stack;
  // The stack's address serves merely as a recognisable non-null pointer, and the test does not
  // dereference it.
  CWceUiXmlLayerPair pair((CWceUiXmlElem*)&stack, NULL);
  stack.Push(pair);
  CWceUiXmlLayerPair out;
  EXPECT_EQ(NULL, out.m_pXmlElem);
  EXPECT_EQ(NULL, out.m_pLayer);
  EXPECT_TRUE(stack.Pop(out));
  EXPECT_EQ((CWceUiXmlElem*)&stack, out.m_pXmlElem);
}

// ---- IsBoolEqual ----

TEST(IsBoolEqualTest, ComparesTruthValues) {
  struct Case {
    BOOL b1, b2;
    bool equal;
  } cases[] = {{2, 5, true}, {0, 5, false}, {0, 0, true}, {5, 0, false}, {TRUE, TRUE, true}, {-1, 1, true}};
  for (const Case& c : cases) EXPECT_EQ(c.equal, IsBoolEqual(c.b1, c.b2) != 0) << c.b1 << "," << c.b2;
  EXPECT_EQ(TRUE, IsBoolEqual(0, 0));
  // Equal values need not yield TRUE: 2 and 5 give 5. Callers have to test the result against
  // zero, as the loop above does.
  EXPECT_EQ(5, IsBoolEqual(2, 5));
}

}  // namespace
