// QZMap: a chained hash map keyed by a one-word value (window handle, window
// message, layer id). Associations come from blocks of nBlockSize records; the map
// never deletes what a value points to.
//
// The hash of a key is the key shifted right by 4 bits, so keys 0 to 15 share a
// bucket, 16 to 31 the next one, and so on. Iteration visits the buckets from 0 up
// and each bucket's chain from its head (the most recently inserted key first).
#pragma once
#include <windows.h>
#include <cstring>
#include <type_traits>
#include "QZCheck.h"
#include "QZPlex.h"

template <class KEY, class VALUE>
class QZMap {
 public:
  struct CAssoc {
    KEY key;
    VALUE value;
    CAssoc* pNext;  // next association in the bucket; also the free-chain link
    UINT nHashValue;
  };

  explicit QZMap(int nBlockSize = 10);
  ~QZMap();
  QZMap(const QZMap&) = delete;
  QZMap& operator=(const QZMap&) = delete;

  int GetCount() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // TRUE and the value, or FALSE with rValue untouched.
  BOOL Lookup(KEY key, VALUE& rValue) const;

  // The value of the key; a missing key is inserted with the value 0. When the heap
  // is exhausted nothing is inserted and the result is a scratch value outside the
  // map (reset to 0 on every such call): what the caller writes there is lost.
  VALUE& operator[](KEY key);
  // TRUE when the value is stored; FALSE (map unchanged) when the heap is exhausted.
  BOOL SetAt(KEY key, VALUE newValue);

  BOOL RemoveKey(KEY key);
  // Empties the map and returns its memory; the bucket count stays.
  void RemoveAll();

  QZPOSITION GetStartPosition() const { return m_nCount == 0 ? NULL : QZ_BEFORE_START_POSITION; }
  void GetNextAssoc(QZPOSITION& rNextPosition, KEY& rKey, VALUE& rValue) const;

  // Sets the bucket count (the map must be empty) and, with bAllocNow, makes the
  // bucket array at once. FALSE when the map is not empty (nothing changes) or the
  // array cannot be allocated (it is then made by the next insertion).
  BOOL InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE);
  UINT GetHashTableSize() const { return m_nHashTableSize; }
  BOOL HasHashTable() const { return m_pHashTable != NULL; }
  // Number of blocks that the map holds from the heap.
  int GetBlockCount() const;

  static UINT HashKey(KEY key);
  // The association of the key or NULL; the bucket and hash are handed out even
  // when there is no bucket array.
  CAssoc* GetAssocAt(KEY key, UINT& nBucket, UINT& nHashValue) const;

 protected:
  static BOOL CompareElements(const KEY* pElement1, const KEY* pElement2);
  CAssoc* NewAssoc(KEY key);
  void FreeAssoc(CAssoc* pAssoc);
  // The value slot of the key, inserting it when missing; NULL on exhaustion.
  VALUE* FindOrInsert(KEY key);

  CAssoc** m_pHashTable;
  UINT m_nHashTableSize;
  int m_nCount;
  CAssoc* m_pFreeList;
  QZPlex* m_pBlocks;
  int m_nBlockSize;

  static_assert(std::is_trivially_copyable<KEY>::value && std::is_trivially_copyable<VALUE>::value,
                "QZMap holds plain one-word keys and values");
};

template <class KEY, class VALUE>
QZMap<KEY, VALUE>::QZMap(int nBlockSize)
    : m_pHashTable(NULL), m_nHashTableSize(17), m_nCount(0), m_pFreeList(NULL), m_pBlocks(NULL),
      m_nBlockSize(nBlockSize) {
  if (!QZ_ASSERT(nBlockSize > 0)) m_nBlockSize = 10;
}

template <class KEY, class VALUE>
QZMap<KEY, VALUE>::~QZMap() {
  RemoveAll();
  QZ_ASSERT(m_nCount == 0);
}

template <class KEY, class VALUE>
UINT QZMap<KEY, VALUE>::HashKey(KEY key) {
  if constexpr (std::is_pointer<KEY>::value) {
    return (UINT)((UINT_PTR)key >> 4);
  } else if constexpr (sizeof(KEY) <= sizeof(UINT)) {
    return (UINT)key >> 4;
  } else {
    return (UINT)((ULONGLONG)key >> 4);
  }
}

template <class KEY, class VALUE>
BOOL QZMap<KEY, VALUE>::CompareElements(const KEY* pElement1, const KEY* pElement2) {
  if (!QZ_ASSERT(pElement1 != 0 && pElement2 != 0)) return FALSE;
  return *pElement1 == *pElement2;
}

template <class KEY, class VALUE>
typename QZMap<KEY, VALUE>::CAssoc* QZMap<KEY, VALUE>::GetAssocAt(KEY key, UINT& nBucket,
                                                                 UINT& nHashValue) const {
  nHashValue = HashKey(key);
  nBucket = nHashValue % m_nHashTableSize;
  if (m_pHashTable == NULL) return NULL;
  for (CAssoc* pAssoc = m_pHashTable[nBucket]; pAssoc != NULL; pAssoc = pAssoc->pNext) {
    if (pAssoc->nHashValue == nHashValue && CompareElements(&pAssoc->key, &key)) return pAssoc;
  }
  return NULL;
}

template <class KEY, class VALUE>
BOOL QZMap<KEY, VALUE>::Lookup(KEY key, VALUE& rValue) const {
  UINT nBucket, nHashValue;
  CAssoc* pAssoc = GetAssocAt(key, nBucket, nHashValue);
  if (pAssoc == NULL) return FALSE;
  rValue = pAssoc->value;
  return TRUE;
}

template <class KEY, class VALUE>
VALUE* QZMap<KEY, VALUE>::FindOrInsert(KEY key) {
  UINT nBucket, nHashValue;
  CAssoc* pAssoc = GetAssocAt(key, nBucket, nHashValue);
  if (pAssoc != NULL) return &pAssoc->value;
  if (m_pHashTable == NULL && !InitHashTable(m_nHashTableSize, TRUE)) return NULL;
  pAssoc = NewAssoc(key);
  if (pAssoc == NULL) return NULL;
  pAssoc->nHashValue = nHashValue;
  pAssoc->pNext = m_pHashTable[nBucket];
  m_pHashTable[nBucket] = pAssoc;
  return &pAssoc->value;
}

template <class KEY, class VALUE>
VALUE& QZMap<KEY, VALUE>::operator[](KEY key) {
  VALUE* pValue = FindOrInsert(key);
  if (pValue != NULL) return *pValue;
  // Out of memory: a reference must still be returned. Hand out a scratch value
  // that belongs to no association, so the map stays as it was.
  static VALUE s_scratch;
  memset((void*)&s_scratch, 0, sizeof(s_scratch));
  return s_scratch;
}

template <class KEY, class VALUE>
BOOL QZMap<KEY, VALUE>::SetAt(KEY key, VALUE newValue) {
  VALUE* pValue = FindOrInsert(key);
  if (pValue == NULL) return FALSE;
  *pValue = newValue;
  return TRUE;
}

template <class KEY, class VALUE>
typename QZMap<KEY, VALUE>::CAssoc* QZMap<KEY, VALUE>::NewAssoc(KEY key) {
  if (m_pFreeList == NULL) {
    QZPlex* pBlock = QZPlex::Create(m_pBlocks, (UINT_PTR)m_nBlockSize, sizeof(CAssoc));
    if (pBlock == NULL) return NULL;
    // Thread the records from the last back to the first, so that the free chain
    // hands them out in address order.
    CAssoc* pAssoc = (CAssoc*)pBlock->data() + (m_nBlockSize - 1);
    for (int i = m_nBlockSize - 1; i >= 0; --i, --pAssoc) {
      pAssoc->pNext = m_pFreeList;
      m_pFreeList = pAssoc;
    }
  }
  CAssoc* pAssoc = m_pFreeList;
  m_pFreeList = m_pFreeList->pNext;
  ++m_nCount;
  memset((void*)pAssoc, 0, sizeof(CAssoc));
  pAssoc->key = key;
  return pAssoc;
}

template <class KEY, class VALUE>
void QZMap<KEY, VALUE>::FreeAssoc(CAssoc* pAssoc) {
  pAssoc->pNext = m_pFreeList;
  m_pFreeList = pAssoc;
  --m_nCount;
  QZ_ASSERT(m_nCount >= 0);
  // The last removal returns all the map's memory.
  if (m_nCount <= 0) RemoveAll();
}

template <class KEY, class VALUE>
BOOL QZMap<KEY, VALUE>::RemoveKey(KEY key) {
  if (m_pHashTable == NULL) return FALSE;
  UINT nHashValue = HashKey(key);
  CAssoc** ppAssocPrev = &m_pHashTable[nHashValue % m_nHashTableSize];
  for (CAssoc* pAssoc = *ppAssocPrev; pAssoc != NULL; pAssoc = pAssoc->pNext) {
    if (pAssoc->nHashValue == nHashValue && CompareElements(&pAssoc->key, &key)) {
      *ppAssocPrev = pAssoc->pNext;
      FreeAssoc(pAssoc);
      return TRUE;
    }
    ppAssocPrev = &pAssoc->pNext;
  }
  return FALSE;
}

template <class KEY, class VALUE>
void QZMap<KEY, VALUE>::RemoveAll() {
  QzInnerFree(m_pHashTable);
  m_pHashTable = NULL;
  m_nCount = 0;
  m_pFreeList = NULL;
  if (m_pBlocks != NULL) m_pBlocks->FreeDataChain();
  m_pBlocks = NULL;
}

template <class KEY, class VALUE>
BOOL QZMap<KEY, VALUE>::InitHashTable(UINT nHashSize, BOOL bAllocNow) {
  if (!QZ_ASSERT(m_nCount == 0)) return FALSE;
  if (!QZ_ASSERT(nHashSize > 0)) nHashSize = 17;
  QzInnerFree(m_pHashTable);
  m_pHashTable = NULL;
  m_nHashTableSize = nHashSize;
  if (!bAllocNow) return TRUE;
  m_pHashTable = (CAssoc**)QzInnerAlloc(sizeof(CAssoc*) * (size_t)nHashSize);
  if (!QZ_ASSERT(m_pHashTable != 0)) return FALSE;
  memset(m_pHashTable, 0, sizeof(CAssoc*) * (size_t)nHashSize);
  return TRUE;
}

template <class KEY, class VALUE>
void QZMap<KEY, VALUE>::GetNextAssoc(QZPOSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
  CAssoc* pAssocRet = (CAssoc*)rNextPosition;
  if (!QZ_ASSERT(pAssocRet != 0)) return;
  if (!QZ_ASSERT(m_pHashTable != 0)) return;
  if (pAssocRet == (CAssoc*)QZ_BEFORE_START_POSITION) {
    pAssocRet = NULL;
    for (UINT nBucket = 0; nBucket < m_nHashTableSize && pAssocRet == NULL; ++nBucket)
      pAssocRet = m_pHashTable[nBucket];
    if (!QZ_ASSERT(pAssocRet != 0)) return;
  }

  CAssoc* pAssocNext = pAssocRet->pNext;
  for (UINT nBucket = pAssocRet->nHashValue % m_nHashTableSize + 1;
       pAssocNext == NULL && nBucket < m_nHashTableSize; ++nBucket)
    pAssocNext = m_pHashTable[nBucket];

  rNextPosition = (QZPOSITION)pAssocNext;
  rKey = pAssocRet->key;
  rValue = pAssocRet->value;
}

template <class KEY, class VALUE>
int QZMap<KEY, VALUE>::GetBlockCount() const {
  int n = 0;
  for (const QZPlex* p = m_pBlocks; p != NULL; p = p->pNext) ++n;
  return n;
}
