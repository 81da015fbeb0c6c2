// Hash maps of the inner layer: hashing, buckets, iteration order, memory
// ownership and behaviour when the heap is exhausted.
#include <gtest/gtest.h>
#include <vector>
#include "QZMap.h"
#include "QZMapStringToType.h"

namespace {

// Restores normal allocation after a test that injects exhaustion.
class InnerHeapTest : public ::testing::Test {
 protected:
  // Google Test runs this even when an ASSERT_ has ended the test body early, so the injected
  // failure cannot leak into the next test.
  void TearDown() override { QzInnerAllocFailAfter(-1); }
};

// GetNextAssoc fills key and value and moves pos on, with NULL after the last association. For
// text maps the collected keys are pointers, not copies of the text.
template <class MAP, class KEY, class VALUE>
std::vector<std::pair<KEY, VALUE>> Iterate(const MAP& map) {
  std::vector<std::pair<KEY, VALUE>> items;
  QZPOSITION pos = map.GetStartPosition();
  while (pos != NULL) {
    KEY key;
    VALUE value;
    map.GetNextAssoc(pos, key, value);
    items.emplace_back(key, value);
  }
  return items;
}

typedef QZMap<DWORD, DWORD_PTR> IdMap;
typedef QZMapStringToType<DWORD_PTR> TextMap;

TEST(QZMapTest, StartPositionAndSingleStep) {
  IdMap map(10);
  EXPECT_EQ(NULL, map.GetStartPosition());
  map[7] = 70;
  QZPOSITION pos = map.GetStartPosition();
  // The start position is a marker, not the address of a record. The first GetNextAssoc turns it
  // into the first association, so it is of no use except as input to that call.
  EXPECT_EQ(QZ_BEFORE_START_POSITION, pos);
  DWORD key = 0;
  DWORD_PTR value = 0;
  map.GetNextAssoc(pos, key, value);
  EXPECT_EQ(7u, key);
  EXPECT_EQ(70u, value);
  EXPECT_EQ(NULL, pos);
}

TEST(QZMapTest, IndexOperatorInsertsZeroAndLookupLeavesOutputOnMiss) {
  IdMap map(10);
  // Reading through operator[] already inserts the key, so the count becomes 1. Lookup is the way
  // to ask without inserting.
  EXPECT_EQ(0u, map[42]);
  EXPECT_EQ(1, map.GetCount());
  DWORD_PTR value = 99;
  EXPECT_TRUE(map.Lookup(42, value));
  EXPECT_EQ(0u, value);
  // Reset to a value the map does not hold, so that a write to the output on a miss would show.
  value = 99;
  EXPECT_FALSE(map.Lookup(43, value));
  EXPECT_EQ(99u, value);
  // A reused record comes back zeroed too.
  map[42] = 5;
  EXPECT_TRUE(map.RemoveKey(42));
  map[1] = 1;
  EXPECT_EQ(0u, map[2]);
}

TEST(QZMapTest, KeysShiftedByFourPickTheBucket) {
  IdMap map(10);
  map.InitHashTable(401, TRUE);
  // The hash is key >> 4 and the bucket is the hash modulo 401. Key 402 * 16 + 3 has hash 402 and
  // lands in bucket 1, while 401 * 16 wraps round to bucket 0.
  struct Case {
    DWORD key;
    UINT bucket;
  } cases[] = {{0, 0}, {1, 0}, {15, 0}, {16, 1}, {31, 1}, {32, 2}, {401 * 16, 0}, {402 * 16 + 3, 1},
               {0xFFFFFFFF, 0x0FFFFFFF % 401}};
  for (const Case& c : cases) {
    UINT nBucket = 0, nHash = 0;
    // The map is empty, yet bucket and hash are still reported through the reference arguments.
    map.GetAssocAt(c.key, nBucket, nHash);
    EXPECT_EQ(c.key >> 4, nHash) << c.key;
    EXPECT_EQ(c.bucket, nBucket) << c.key;
  }
}

TEST(QZMapTest, IterationRunsBucketsUpAndEachChainNewestFirst) {
  // The layer id map: ids 1..15 share bucket 0, 16..31 bucket 1, 32..40 bucket 2.
  IdMap map(10);
  map.InitHashTable(401, TRUE);
  // Ids go in ascending, and each new association is put at the front of its chain, so every
  // bucket reads descending: 15 to 1, then 31 to 16, then 40 to 32.
  for (DWORD id = 1; id <= 40; ++id) map[id] = id * 10;
  std::vector<DWORD> expected;
  for (DWORD id = 15; id >= 1; --id) expected.push_back(id);
  for (DWORD id = 31; id >= 16; --id) expected.push_back(id);
  for (DWORD id = 40; id >= 32; --id) expected.push_back(id);
  std::vector<DWORD> seen;
  for (auto& item : Iterate<IdMap, DWORD, DWORD_PTR>(map)) {
    EXPECT_EQ(item.first * 10, item.second);
    seen.push_back(item.first);
  }
  EXPECT_EQ(expected, seen);
}

TEST(QZMapTest, RemovingTheHandedOutAssociationDuringIterationIsSafe) {
  IdMap map(10);
  // The keys are 0, 3, 6 up to 99, which makes 34 associations.
  for (DWORD key = 0; key < 100; key += 3) map[key] = key;
  int nVisited = 0;
  QZPOSITION pos = map.GetStartPosition();
  while (pos != NULL) {
    DWORD key;
    DWORD_PTR value;
    // After this call pos already refers to the following association, so the one just handed out
    // can be removed. At the last one pos is NULL before the removal releases the map's storage.
    map.GetNextAssoc(pos, key, value);
    EXPECT_TRUE(map.RemoveKey(key));
    ++nVisited;
  }
  EXPECT_EQ(34, nVisited);
  EXPECT_TRUE(map.IsEmpty());
}

TEST(QZMapTest, LastRemovalFreesTheBucketArrayAndKeepsItsSize) {
  IdMap map(10);
  map.InitHashTable(401, TRUE);
  map[3] = 1;
  EXPECT_TRUE(map.RemoveKey(3));
  EXPECT_FALSE(map.HasHashTable());
  EXPECT_EQ(0, map.GetBlockCount());
  // A removal also has to cope with the bucket array being gone.
  EXPECT_FALSE(map.RemoveKey(3));
  // The insertion allocates the bucket array again with the remembered size of 401.
  map[3] = 2;
  EXPECT_TRUE(map.HasHashTable());
  EXPECT_EQ(401u, map.GetHashTableSize());
}

TEST(QZMapTest, BlocksRefillInAddressOrderAndReuseFreedRecordsFirst) {
  IdMap map(10);
  // Shifting by 4 cancels the shift in the hash, so keys 0 to 10 get hashes 0 to 10. With ten
  // records per block the eleventh opens the second block.
  for (DWORD key = 0; key < 11; ++key) map[key << 4] = key;
  EXPECT_EQ(2, map.GetBlockCount());
  UINT b, h;
  // Successive insertions must sit one record apart. The loop stops before key 10, whose record
  // lies in the other block.
  for (DWORD key = 1; key < 10; ++key)
    EXPECT_EQ(map.GetAssocAt((key - 1) << 4, b, h) + 1, map.GetAssocAt(key << 4, b, h)) << key;

  IdMap::CAssoc* pFreed = map.GetAssocAt(5 << 4, b, h);
  EXPECT_TRUE(map.RemoveKey(5 << 4));
  // The freed record is taken before the unused ones of the second block, so the new association
  // has the old address and the block count stays 2.
  map[1000] = 7;
  EXPECT_EQ(pFreed, map.GetAssocAt(1000, b, h));
  EXPECT_EQ(2, map.GetBlockCount());

  map.RemoveAll();
  EXPECT_EQ(0, map.GetBlockCount());
  EXPECT_FALSE(map.HasHashTable());
  EXPECT_EQ(17u, map.GetHashTableSize());
}

TEST(QZMapTest, PointerKeysHashByAddress) {
  QZMap<HWND, DWORD_PTR> map(10);
  // Both handles give hash 0x123 and share a bucket, so finding b depends on comparing the whole
  // key and not just the hash.
  HWND a = (HWND)(UINT_PTR)0x1230, b = (HWND)(UINT_PTR)0x1238;
  map[a] = 1;
  map[b] = 2;
  DWORD_PTR v = 0;
  EXPECT_TRUE(map.Lookup(b, v));
  EXPECT_EQ(2u, v);
  EXPECT_EQ(0x123u, (QZMap<HWND, DWORD_PTR>::HashKey(a)));
}

typedef InnerHeapTest QZMapExhaustionTest;

TEST_F(QZMapExhaustionTest, FailedInsertionLeavesTheMapIntact) {
  // Allocation 0 is the bucket array, 1 the first block, 2 the second block.
  for (int nAllowed = 0; nAllowed <= 2; ++nAllowed) {
    SCOPED_TRACE(nAllowed);
    IdMap map(10);
    QzInnerAllocFailAfter(nAllowed);
    DWORD key = 0;
    for (; key < 30; ++key) {
      // SetAt reports the failure, whereas operator[] has no way to do so and returns a reference
      // regardless.
      if (!map.SetAt(key << 4, key + 100)) break;
    }
    // With two allocations allowed, the bucket array and the first block succeed and ten keys fit.
    // With none or one, not even the first key gets in.
    EXPECT_EQ((DWORD)(nAllowed == 2 ? 10 : 0), key);
    EXPECT_EQ((int)key, map.GetCount());
    // operator[] hands out a scratch value that is not in the map.
    DWORD_PTR& rScratch = map[0xABC0];
    EXPECT_EQ(0u, rScratch);
    rScratch = 77;
    EXPECT_EQ((int)key, map.GetCount());
    // The scratch value is zeroed each time it is handed out, so the 77 written above does not
    // come back.
    EXPECT_EQ(0u, map[0xABC0]);

    QzInnerAllocFailAfter(-1);
    for (DWORD k = 0; k < key; ++k) {
      DWORD_PTR v = 0;
      EXPECT_TRUE(map.Lookup(k << 4, v));
      EXPECT_EQ(k + 100, v);
    }
    // Once memory is available the same key is inserted properly, which shows that the failures
    // left nothing behind.
    EXPECT_TRUE(map.SetAt(0xABC0, 5));
    EXPECT_EQ((int)key + 1, map.GetCount());
  }
}

// ---- QZMapStringToType ----

TEST(QZMapStringToTypeTest, HashIsTimes33PlusUnitIn32Bits) {
  // The hash starts at 0 and becomes hash * 33 + unit for each unit: "a" is 97, "ab" is 97 * 33 +
  // 98 = 3299, and "abc" is 3299 * 33 + 99 = 108966. Whole 16-bit units are added, and the longer
  // keys wrap at 32 bits.
  struct Case {
    LPCWSTR key;
    UINT hash;
  } cases[] = {{u"", 0},
               {u"a", 97},
               {u"ab", 3299},
               {u"abc", 108966},
               {u"CWceUiButton", 1314626844u},
               {u"Hello, World! Hello, World!", 179065522u},
               {u"\u4e2d\u6587", 686420u}};
  for (const Case& c : cases) EXPECT_EQ(c.hash, TextMap::HashKey(c.key));
}

TEST(QZMapStringToTypeTest, IterationFollowsBucketsAndFrontInsertion) {
  // With 17 buckets: "a" -> 12, "r" (114) -> 12, "b" -> 13, "ab" -> 1.
  TextMap map(10);
  map.SetAt(u"a", 1, TRUE);
  map.SetAt(u"b", 2, TRUE);
  map.SetAt(u"r", 3, TRUE);
  map.SetAt(u"ab", 4, TRUE);
  std::vector<DWORD_PTR> order;
  for (auto& item : Iterate<TextMap, LPCWSTR, DWORD_PTR>(map)) order.push_back(item.second);
  // Bucket 1 gives 4. Bucket 12 gives 3 before 1, because "r" was inserted after "a". Bucket 13
  // gives 2.
  EXPECT_EQ((std::vector<DWORD_PTR>{4, 3, 1, 2}), order);
}

TEST(QZMapStringToTypeTest, KeyOwnership) {
  TextMap map(10);
  // Two arrays with equal text but different addresses, so the pointer comparison below can tell
  // which key the map kept.
  WCHAR szCaller[] = u"Button";
  WCHAR szSecond[] = u"Button";
  // With FALSE the map stores the caller's pointer itself, so the buffer must stay valid and
  // unchanged for as long as the key is in the map.
  ASSERT_TRUE(map.SetAt(szCaller, 1, FALSE));
  // Replacing the value of an existing key keeps the first key and its ownership.
  ASSERT_TRUE(map.SetAt(szSecond, 2, TRUE));
  QZPOSITION pos = map.GetStartPosition();
  LPCWSTR key = NULL;
  DWORD_PTR value = 0;
  map.GetNextAssoc(pos, key, value);
  EXPECT_EQ(szCaller, key);
  EXPECT_EQ(2u, value);

  // A copied key is independent of the caller's buffer.
  WCHAR szTemp[] = u"Style";
  ASSERT_TRUE(map.SetAt(szTemp, 3, TRUE));
  // Alters the buffer after the insertion. The stored key still reads "Style", and the altered
  // text is not found.
  szTemp[0] = u'X';
  EXPECT_TRUE(map.Lookup(u"Style", value));
  EXPECT_EQ(3u, value);
  EXPECT_FALSE(map.Lookup(szTemp, value));
  EXPECT_TRUE(map.RemoveKey(u"Style"));
  EXPECT_EQ(1, map.GetCount());
}

TEST(QZMapStringToTypeTest, KeysDifferingInCaseAreDistinct) {
  TextMap map(10);
  map.SetAt(u"Layer", 1, TRUE);
  map.SetAt(u"layer", 2, TRUE);
  map.SetAt(u"LAYER", 3, TRUE);
  EXPECT_EQ(3, map.GetCount());
  DWORD_PTR v = 0;
  EXPECT_TRUE(map.Lookup(u"layer", v));
  EXPECT_EQ(2u, v);
  EXPECT_FALSE(map.Lookup(u"LaYeR", v));
}

TEST(QZMapStringToTypeTest, BucketSizesAndBlocks) {
  TextMap map(10);
  // Size 0 leaves the default of 17 buckets, and FALSE puts off allocating the array.
  map.InitHashTable(0, FALSE);
  EXPECT_EQ(17u, map.GetHashTableSize());
  EXPECT_FALSE(map.HasHashTable());
  map.InitHashTable(47, TRUE);
  EXPECT_TRUE(map.HasHashTable());
  WCHAR szKey[] = u"key_a";
  for (int i = 0; i < 11; ++i) {
    // One buffer is reused for key_a to key_k, so the keys have to be copied. Without a copy all
    // associations would point to the same text.
    szKey[4] = (WCHAR)(u'a' + i);
    map.SetAt(szKey, i, TRUE);
  }
  EXPECT_EQ(2, map.GetBlockCount());
  // A non-empty map keeps its table.
  EXPECT_FALSE(map.InitHashTable(5, TRUE));
  EXPECT_EQ(47u, map.GetHashTableSize());
  map.RemoveAll();
  EXPECT_EQ(0, map.GetBlockCount());
  EXPECT_EQ(47u, map.GetHashTableSize());
}

TEST(QZMapStringToTypeTest, NullKeyIsRefused) {
  TextMap map(10);
  DWORD_PTR v = 5;
  EXPECT_FALSE(map.SetAt(NULL, 1, TRUE));
  EXPECT_FALSE(map.Lookup(NULL, v));
  EXPECT_FALSE(map.RemoveKey(NULL));
  EXPECT_EQ(0, map.GetCount());
  // The refused lookup left the output untouched.
  EXPECT_EQ(5u, v);
}

TEST(QZMapStringToTypeTest, ManyKeysRoundTrip) {
  // The class registry and the resource loaders look up hundreds of names.
  TextMap map(10);
  map.InitHashTable(47, TRUE);
  WCHAR szKey[32];
  // Builds the prefix followed by the digits of i, lowest first, so 120 ends in "021". Different
  // numbers still give different keys. Each call overwrites the one shared buffer, so a returned
  // key is valid until the next call, and SetAt below has to copy it.
  auto MakeKey = [&](int i) {
    const char* prefix = "CWceUiClass";
    int n = 0;
    for (; prefix[n]; ++n) szKey[n] = (WCHAR)prefix[n];
    for (int v = i; ; v /= 10) {
      szKey[n++] = (WCHAR)(u'0' + v % 10);
      if (v < 10) break;
    }
    szKey[n] = 0;
    return (LPCWSTR)szKey;
  };
  // 3000 keys in 47 buckets make chains of about 64 on average, so lookups and removals work deep
  // inside chains.
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(map.SetAt(MakeKey(i), (DWORD_PTR)i, TRUE));
  EXPECT_EQ(3000, map.GetCount());
  for (int i = 0; i < 3000; ++i) {
    DWORD_PTR v = 0;
    ASSERT_TRUE(map.Lookup(MakeKey(i), v));
    EXPECT_EQ((DWORD_PTR)i, v);
  }
  // Removes the even numbers. The 1500 odd ones must remain linked, which the full iteration below
  // confirms independently of the counter.
  for (int i = 0; i < 3000; i += 2) ASSERT_TRUE(map.RemoveKey(MakeKey(i)));
  EXPECT_EQ(1500, map.GetCount());
  EXPECT_EQ(1500u, (Iterate<TextMap, LPCWSTR, DWORD_PTR>(map).size()));
}

typedef InnerHeapTest QZMapStringToTypeExhaustionTest;

TEST_F(QZMapStringToTypeExhaustionTest, FailedInsertionLeavesTheMapIntact) {
  // Allocation 0 is the bucket array, 1 the block, 2 the key copy.
  for (int nAllowed = 0; nAllowed <= 2; ++nAllowed) {
    SCOPED_TRACE(nAllowed);
    TextMap map(10);
    QzInnerAllocFailAfter(nAllowed);
    // Each round fails at a different allocation, and each must end the same way: no association,
    // no count, and a map that accepts the key later.
    EXPECT_FALSE(map.SetAt(u"first", 1, TRUE));
    EXPECT_EQ(0, map.GetCount());
    DWORD_PTR v = 0;
    EXPECT_FALSE(map.Lookup(u"first", v));
    QzInnerAllocFailAfter(-1);
    EXPECT_TRUE(map.SetAt(u"first", 1, TRUE));
    EXPECT_TRUE(map.SetAt(u"second", 2, TRUE));
    // With the block in place only the key copy can fail.
    QzInnerAllocFailAfter(0);
    EXPECT_FALSE(map.SetAt(u"third", 3, TRUE));
    // Without a copy no allocation is needed. A string literal lives as long as the program, so
    // storing its pointer is valid.
    EXPECT_TRUE(map.SetAt(u"third", 3, FALSE));
    EXPECT_TRUE(map.SetAt(u"first", 10, TRUE));  // a replacement needs no memory
    QzInnerAllocFailAfter(-1);
    EXPECT_EQ(3, map.GetCount());
    EXPECT_TRUE(map.Lookup(u"first", v));
    EXPECT_EQ(10u, v);
  }
}

}  // namespace
