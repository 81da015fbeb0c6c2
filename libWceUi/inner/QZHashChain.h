// QZHashChain: the storage that the chained hash maps (QZMap, QZMapStringToType)
// share: the bucket array, the associations taken from blocks of nBlockSize
// records and handed out through a free chain, and the walk over them. CAssoc is
// the map's record; it has pNext (the bucket chain, also the free-chain link) and
// nHashValue (the full hash; the bucket is nHashValue % the bucket count).
#pragma once
#include <windows.h>
#include <cstring>
#include "QZCheck.h"
#include "QZPlex.h"

template <class CAssoc>
class QZHashChain {
 public:
  QZHashChain(const QZHashChain&) = delete;
  QZHashChain& operator=(const QZHashChain&) = delete;

  int GetCount() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }
  QZPOSITION GetStartPosition() const { return m_nCount == 0 ? NULL : QZ_BEFORE_START_POSITION; }
  UINT GetHashTableSize() const { return m_nHashTableSize; }
  BOOL HasHashTable() const { return m_pHashTable != NULL; }
  // Number of blocks that the map holds from the heap.
  int GetBlockCount() const {
    int n = 0;
    for (const QZPlex* p = m_pBlocks; p != NULL; p = p->pNext) ++n;
    return n;
  }

 protected:
  explicit QZHashChain(int nBlockSize)
      : m_pHashTable(NULL), m_nHashTableSize(17), m_nCount(0), m_pFreeList(NULL), m_pBlocks(NULL),
        m_nBlockSize(nBlockSize) {
    if (!QZ_ASSERT(nBlockSize > 0)) m_nBlockSize = 10;
  }
  ~QZHashChain() {}

  // A record off the free chain (a new block when it is empty), counted; its
  // fields are as they were. NULL when the heap is exhausted.
  CAssoc* TakeAssoc();
  // Puts a record (already out of its bucket) back on the free chain; the last
  // one returns all the storage (FreeStorage).
  void ReturnAssoc(CAssoc* pAssoc);
  // Frees the bucket array and the blocks; the bucket count stays.
  void FreeStorage();
  // The map's InitHashTable; FALSE (asserted) when the map is not empty, FALSE
  // when the array cannot be allocated.
  BOOL MakeHashTable(UINT nHashSize, BOOL bAllocNow);
  // The map's GetNextAssoc: the key and value of the record at rNextPosition,
  // which moves on to the next one (NULL after the last); nothing is written
  // (asserted) for a position that is none.
  template <class KEY, class VALUE>
  void NextAssoc(QZPOSITION& rNextPosition, KEY& rKey, VALUE& rValue) const;

  CAssoc** m_pHashTable;
  UINT m_nHashTableSize;
  int m_nCount;
  CAssoc* m_pFreeList;
  QZPlex* m_pBlocks;
  int m_nBlockSize;
};

template <class CAssoc>
CAssoc* QZHashChain<CAssoc>::TakeAssoc() {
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
  return pAssoc;
}

template <class CAssoc>
void QZHashChain<CAssoc>::ReturnAssoc(CAssoc* pAssoc) {
  pAssoc->pNext = m_pFreeList;
  m_pFreeList = pAssoc;
  --m_nCount;
  QZ_ASSERT(m_nCount >= 0);
  // The last removal returns all the map's memory.
  if (m_nCount <= 0) FreeStorage();
}

template <class CAssoc>
void QZHashChain<CAssoc>::FreeStorage() {
  QzInnerFree(m_pHashTable);
  m_pHashTable = NULL;
  m_nCount = 0;
  m_pFreeList = NULL;
  if (m_pBlocks != NULL) m_pBlocks->FreeDataChain();
  m_pBlocks = NULL;
}

template <class CAssoc>
BOOL QZHashChain<CAssoc>::MakeHashTable(UINT nHashSize, BOOL bAllocNow) {
  if (!QZ_ASSERT(m_nCount == 0)) return FALSE;
  if (!QZ_ASSERT(nHashSize > 0)) nHashSize = 17;
  QzInnerFree(m_pHashTable);
  m_pHashTable = NULL;
  m_nHashTableSize = nHashSize;
  if (!bAllocNow) return TRUE;
  m_pHashTable = (CAssoc**)QzInnerAlloc(sizeof(CAssoc*) * (size_t)nHashSize);
  if (m_pHashTable == NULL) return FALSE;
  memset(m_pHashTable, 0, sizeof(CAssoc*) * (size_t)nHashSize);
  return TRUE;
}

template <class CAssoc>
template <class KEY, class VALUE>
void QZHashChain<CAssoc>::NextAssoc(QZPOSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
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
