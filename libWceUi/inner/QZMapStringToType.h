// QZMapStringToType: a chained hash map keyed by NUL-terminated UTF-16 text
// (class names, style names, pack paths, resource ids, configuration keys).
// Keys compare case-sensitively. A key is either copied (the map owns and frees
// the copy) or kept as the caller's pointer, as SetAt is told. The map never
// deletes what a value points to.
//
// Hash: h = h * 33 + c over the UTF-16 units, in 32-bit unsigned arithmetic. The
// stored hash is compared before the text, so most look-ups compare one text.
#pragma once
#include <windows.h>
#include <cstring>
#include <type_traits>
#include "QZCheck.h"
#include "QZPlex.h"

template <class VALUE>
class QZMapStringToType {
 public:
  struct CAssoc {
    CAssoc* pNext;  // next association in the bucket; also the free-chain link
    UINT nHashValue;
    LPWSTR key;
    BOOL bKeyOwned;  // the map made the key copy and frees it
    VALUE value;
  };

  explicit QZMapStringToType(int nBlockSize = 10);
  ~QZMapStringToType();
  QZMapStringToType(const QZMapStringToType&) = delete;
  QZMapStringToType& operator=(const QZMapStringToType&) = delete;

  int GetCount() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // TRUE and the value, or FALSE with rValue untouched.
  BOOL Lookup(LPCWSTR key, VALUE& rValue) const;
  // Inserts the key or replaces the value of an existing key (whose stored key and
  // ownership stay as they were). With bCopyKey the map stores its own copy of a new
  // key, else the caller's pointer, which must outlive the association.
  // FALSE (map unchanged) for a NULL key or when the heap is exhausted.
  BOOL SetAt(LPCWSTR key, VALUE newValue, BOOL bCopyKey);

  BOOL RemoveKey(LPCWSTR key);
  // Empties the map, frees the key copies and returns its memory; the bucket count stays.
  void RemoveAll();

  QZPOSITION GetStartPosition() const { return m_nCount == 0 ? NULL : QZ_BEFORE_START_POSITION; }
  void GetNextAssoc(QZPOSITION& rNextPosition, LPCWSTR& rKey, VALUE& rValue) const;

  // Sets the bucket count (0 means 17; the map must be empty) and, with bAllocNow,
  // makes the bucket array at once. FALSE when the map is not empty (nothing
  // changes) or the array cannot be allocated (the next insertion tries again).
  BOOL InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE);
  UINT GetHashTableSize() const { return m_nHashTableSize; }
  BOOL HasHashTable() const { return m_pHashTable != NULL; }
  // Number of blocks that the map holds from the heap.
  int GetBlockCount() const;

  static UINT HashKey(LPCWSTR key);
  // The association of the key or NULL; the bucket and hash are handed out even
  // when there is no bucket array.
  CAssoc* GetAssocAt(LPCWSTR key, UINT& nBucket, UINT& nHashValue) const;

 protected:
  CAssoc* NewAssoc();
  void FreeAssoc(CAssoc* pAssoc);
  BOOL CopyKey(CAssoc* pAssoc, LPCWSTR key);
  void FreeKey(CAssoc* pAssoc);
  // wcscmp(p1, p2) == 0, inline: it runs on every look-up that meets an equal hash.
  static BOOL KeysEqual(LPCWSTR p1, LPCWSTR p2) {
    while (*p1 == *p2) {
      if (*p1 == 0) return TRUE;
      ++p1, ++p2;
    }
    return FALSE;
  }

  CAssoc** m_pHashTable;
  UINT m_nHashTableSize;
  int m_nCount;
  CAssoc* m_pFreeList;
  QZPlex* m_pBlocks;
  int m_nBlockSize;

  static_assert(std::is_trivially_copyable<VALUE>::value, "QZMapStringToType holds plain values");
};

template <class VALUE>
QZMapStringToType<VALUE>::QZMapStringToType(int nBlockSize)
    : m_pHashTable(NULL), m_nHashTableSize(17), m_nCount(0), m_pFreeList(NULL), m_pBlocks(NULL),
      m_nBlockSize(nBlockSize) {
  if (!QZ_ASSERT(nBlockSize > 0)) m_nBlockSize = 10;
}

template <class VALUE>
QZMapStringToType<VALUE>::~QZMapStringToType() {
  RemoveAll();
  QZ_ASSERT(m_nCount == 0);
}

template <class VALUE>
UINT QZMapStringToType<VALUE>::HashKey(LPCWSTR key) {
  if (!QZ_ASSERT(0 != key)) return 0;
  UINT nHash = 0;
  while (*key) nHash = nHash * 33 + (UINT)*key++;
  return nHash;
}

template <class VALUE>
typename QZMapStringToType<VALUE>::CAssoc* QZMapStringToType<VALUE>::GetAssocAt(
    LPCWSTR key, UINT& nBucket, UINT& nHashValue) const {
  nHashValue = HashKey(key);
  nBucket = nHashValue % m_nHashTableSize;
  if (m_pHashTable == NULL || key == NULL) return NULL;
  for (CAssoc* pAssoc = m_pHashTable[nBucket]; pAssoc != NULL; pAssoc = pAssoc->pNext) {
    if (pAssoc->nHashValue == nHashValue && KeysEqual(pAssoc->key, key)) return pAssoc;
  }
  return NULL;
}

template <class VALUE>
BOOL QZMapStringToType<VALUE>::Lookup(LPCWSTR key, VALUE& rValue) const {
  UINT nBucket, nHashValue;
  CAssoc* pAssoc = GetAssocAt(key, nBucket, nHashValue);
  if (pAssoc == NULL) return FALSE;
  rValue = pAssoc->value;
  return TRUE;
}

template <class VALUE>
BOOL QZMapStringToType<VALUE>::SetAt(LPCWSTR key, VALUE newValue, BOOL bCopyKey) {
  UINT nBucket, nHashValue;
  CAssoc* pAssoc = GetAssocAt(key, nBucket, nHashValue);
  if (pAssoc == NULL) {
    if (key == NULL) return FALSE;
    if (m_pHashTable == NULL && !InitHashTable(m_nHashTableSize, TRUE)) return FALSE;
    pAssoc = NewAssoc();
    if (pAssoc == NULL) return FALSE;
    pAssoc->nHashValue = nHashValue;
    pAssoc->bKeyOwned = bCopyKey ? TRUE : FALSE;
    if (!CopyKey(pAssoc, key)) {
      pAssoc->bKeyOwned = FALSE;
      FreeAssoc(pAssoc);
      return FALSE;
    }
    pAssoc->pNext = m_pHashTable[nBucket];
    m_pHashTable[nBucket] = pAssoc;
  }
  pAssoc->value = newValue;
  return TRUE;
}

template <class VALUE>
BOOL QZMapStringToType<VALUE>::CopyKey(CAssoc* pAssoc, LPCWSTR key) {
  if (!QZ_ASSERT(0 != key)) return FALSE;
  if (!pAssoc->bKeyOwned) {
    pAssoc->key = (LPWSTR)key;
    return TRUE;
  }
  size_t nLen = wcslen(key);
  LPWSTR pCopy = (LPWSTR)QzInnerAlloc((nLen + 1) * sizeof(WCHAR));
  pAssoc->key = pCopy;
  if (pCopy == NULL) return FALSE;
  memcpy(pCopy, key, (nLen + 1) * sizeof(WCHAR));
  return TRUE;
}

template <class VALUE>
void QZMapStringToType<VALUE>::FreeKey(CAssoc* pAssoc) {
  if (pAssoc->bKeyOwned) {
    QzInnerFree(pAssoc->key);
    pAssoc->key = NULL;
  }
}

template <class VALUE>
typename QZMapStringToType<VALUE>::CAssoc* QZMapStringToType<VALUE>::NewAssoc() {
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
  return pAssoc;  // SetAt fills every field
}

template <class VALUE>
void QZMapStringToType<VALUE>::FreeAssoc(CAssoc* pAssoc) {
  FreeKey(pAssoc);
  pAssoc->pNext = m_pFreeList;
  m_pFreeList = pAssoc;
  --m_nCount;
  QZ_ASSERT(m_nCount >= 0);
  // The last removal returns all the map's memory.
  if (m_nCount <= 0) RemoveAll();
}

template <class VALUE>
BOOL QZMapStringToType<VALUE>::RemoveKey(LPCWSTR key) {
  if (m_pHashTable == NULL || key == NULL) return FALSE;
  UINT nHashValue = HashKey(key);
  CAssoc** ppAssocPrev = &m_pHashTable[nHashValue % m_nHashTableSize];
  for (CAssoc* pAssoc = *ppAssocPrev; pAssoc != NULL; pAssoc = pAssoc->pNext) {
    if (pAssoc->nHashValue == nHashValue && KeysEqual(pAssoc->key, key)) {
      *ppAssocPrev = pAssoc->pNext;
      FreeAssoc(pAssoc);
      return TRUE;
    }
    ppAssocPrev = &pAssoc->pNext;
  }
  return FALSE;
}

template <class VALUE>
void QZMapStringToType<VALUE>::RemoveAll() {
  if (m_pHashTable != NULL) {
    for (UINT nBucket = 0; nBucket < m_nHashTableSize; ++nBucket) {
      for (CAssoc* pAssoc = m_pHashTable[nBucket]; pAssoc != NULL; pAssoc = pAssoc->pNext)
        FreeKey(pAssoc);
    }
    QzInnerFree(m_pHashTable);
    m_pHashTable = NULL;
  }
  m_nCount = 0;
  m_pFreeList = NULL;
  if (m_pBlocks != NULL) m_pBlocks->FreeDataChain();
  m_pBlocks = NULL;
}

template <class VALUE>
BOOL QZMapStringToType<VALUE>::InitHashTable(UINT nHashSize, BOOL bAllocNow) {
  if (!QZ_ASSERT(m_nCount == 0)) return FALSE;
  QZ_ASSERT(nHashSize > 0);
  if (nHashSize == 0) nHashSize = 17;
  QzInnerFree(m_pHashTable);
  m_pHashTable = NULL;
  m_nHashTableSize = nHashSize;
  if (!bAllocNow) return TRUE;
  m_pHashTable = (CAssoc**)QzInnerAlloc(sizeof(CAssoc*) * (size_t)nHashSize);
  if (m_pHashTable == NULL) return FALSE;
  memset(m_pHashTable, 0, sizeof(CAssoc*) * (size_t)nHashSize);
  return TRUE;
}

template <class VALUE>
void QZMapStringToType<VALUE>::GetNextAssoc(QZPOSITION& rNextPosition, LPCWSTR& rKey,
                                            VALUE& rValue) const {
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

template <class VALUE>
int QZMapStringToType<VALUE>::GetBlockCount() const {
  int n = 0;
  for (const QZPlex* p = m_pBlocks; p != NULL; p = p->pNext) ++n;
  return n;
}
