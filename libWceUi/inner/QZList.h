// QZList: a doubly linked list of plain values whose nodes come from blocks of
// nBlockSize nodes. An empty list holds no memory: the blocks come with the first
// node and all go back when the count returns to 0. A position is a node pointer;
// NULL means none. The list never deletes what its elements point to.
#pragma once
#include <windows.h>
#include <type_traits>
#include "QZCheck.h"
#include "QZPlex.h"

template <class TYPE>
class QZList {
 public:
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };

  explicit QZList(int nBlockSize = 10);
  ~QZList();
  QZList(const QZList&) = delete;
  QZList& operator=(const QZList&) = delete;

  int GetCount() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // The position of the new node; NULL (list unchanged) when the heap is exhausted.
  QZPOSITION AddHead(const TYPE& newElement);
  QZPOSITION AddTail(const TYPE& newElement);
  // A NULL position appends.
  QZPOSITION InsertAfter(QZPOSITION position, const TYPE& newElement);

  // The position must name a node of this list.
  void RemoveAt(QZPOSITION position);
  // The last element, copied out; on an empty list a zeroed element.
  TYPE RemoveTail();
  void RemoveAll();

  QZPOSITION GetHeadPosition() const { return (QZPOSITION)m_pNodeHead; }
  QZPOSITION GetTailPosition() const { return (QZPOSITION)m_pNodeTail; }
  // The element at the position; the position moves on (NULL after the last node).
  TYPE& GetNext(QZPOSITION& rPosition);
  const TYPE& GetNext(QZPOSITION& rPosition) const;
  // The element at the position; the position moves back (NULL before the first node).
  TYPE& GetPrev(QZPOSITION& rPosition);
  TYPE& GetAt(QZPOSITION position) { return ((CNode*)position)->data; }
  const TYPE& GetAt(QZPOSITION position) const { return ((const CNode*)position)->data; }
  // The position of the index-th node from the head, or NULL.
  QZPOSITION FindIndex(int nIndex) const;

  // Number of blocks that the list holds from the heap.
  int GetBlockCount() const;

 protected:
  CNode* NewNode(CNode* pPrev, CNode* pNext);
  void FreeNode(CNode* pNode);

  CNode* m_pNodeHead;
  CNode* m_pNodeTail;
  int m_nCount;
  CNode* m_pNodeFree;
  QZPlex* m_pBlocks;
  int m_nBlockSize;

  static_assert(std::is_trivially_copyable<TYPE>::value, "QZList holds plain values");
};

template <class TYPE>
QZList<TYPE>::QZList(int nBlockSize)
    : m_pNodeHead(NULL), m_pNodeTail(NULL), m_nCount(0), m_pNodeFree(NULL), m_pBlocks(NULL),
      m_nBlockSize(nBlockSize) {
  if (!QZ_ASSERT(nBlockSize > 0)) m_nBlockSize = 10;
}

template <class TYPE>
QZList<TYPE>::~QZList() {
  RemoveAll();
  QZ_ASSERT(m_nCount == 0);
}

template <class TYPE>
typename QZList<TYPE>::CNode* QZList<TYPE>::NewNode(CNode* pPrev, CNode* pNext) {
  if (m_pNodeFree == NULL) {
    QZPlex* pBlock = QZPlex::Create(m_pBlocks, (UINT_PTR)m_nBlockSize, sizeof(CNode));
    if (pBlock == NULL) return NULL;
    // Thread the nodes from the last back to the first, so that the free chain
    // hands them out in address order.
    CNode* pNode = (CNode*)pBlock->data() + (m_nBlockSize - 1);
    for (int i = m_nBlockSize - 1; i >= 0; --i, --pNode) {
      pNode->pNext = m_pNodeFree;
      m_pNodeFree = pNode;
    }
  }
  CNode* pNode = m_pNodeFree;
  m_pNodeFree = m_pNodeFree->pNext;
  pNode->pPrev = pPrev;
  pNode->pNext = pNext;
  ++m_nCount;
  QZ_ASSERT(m_nCount > 0);
  return pNode;
}

template <class TYPE>
void QZList<TYPE>::FreeNode(CNode* pNode) {
  pNode->pNext = m_pNodeFree;
  m_pNodeFree = pNode;
  --m_nCount;
  QZ_ASSERT(m_nCount >= 0);
  if (m_nCount <= 0) RemoveAll();
}

template <class TYPE>
QZPOSITION QZList<TYPE>::AddHead(const TYPE& newElement) {
  CNode* pNewNode = NewNode(NULL, m_pNodeHead);
  if (pNewNode == NULL) return NULL;
  pNewNode->data = newElement;
  if (m_pNodeHead != NULL)
    m_pNodeHead->pPrev = pNewNode;
  else
    m_pNodeTail = pNewNode;
  m_pNodeHead = pNewNode;
  return (QZPOSITION)pNewNode;
}

template <class TYPE>
QZPOSITION QZList<TYPE>::AddTail(const TYPE& newElement) {
  CNode* pNewNode = NewNode(m_pNodeTail, NULL);
  if (pNewNode == NULL) return NULL;
  pNewNode->data = newElement;
  if (m_pNodeTail != NULL)
    m_pNodeTail->pNext = pNewNode;
  else
    m_pNodeHead = pNewNode;
  m_pNodeTail = pNewNode;
  return (QZPOSITION)pNewNode;
}

template <class TYPE>
QZPOSITION QZList<TYPE>::InsertAfter(QZPOSITION position, const TYPE& newElement) {
  if (position == NULL) return AddTail(newElement);
  CNode* pOldNode = (CNode*)position;
  CNode* pNewNode = NewNode(pOldNode, pOldNode->pNext);
  if (pNewNode == NULL) return NULL;
  pNewNode->data = newElement;
  if (pOldNode->pNext != NULL) {
    pOldNode->pNext->pPrev = pNewNode;
  } else {
    QZ_ASSERT(pOldNode == m_pNodeTail);
    m_pNodeTail = pNewNode;
  }
  pOldNode->pNext = pNewNode;
  return (QZPOSITION)pNewNode;
}

template <class TYPE>
void QZList<TYPE>::RemoveAt(QZPOSITION position) {
  CNode* pOldNode = (CNode*)position;
  if (!QZ_ASSERT(pOldNode != 0)) return;
  if (pOldNode == m_pNodeHead)
    m_pNodeHead = pOldNode->pNext;
  else
    pOldNode->pPrev->pNext = pOldNode->pNext;
  if (pOldNode == m_pNodeTail)
    m_pNodeTail = pOldNode->pPrev;
  else
    pOldNode->pNext->pPrev = pOldNode->pPrev;
  FreeNode(pOldNode);
}

template <class TYPE>
TYPE QZList<TYPE>::RemoveTail() {
  if (!QZ_ASSERT(m_pNodeTail != 0)) return TYPE{};
  CNode* pOldNode = m_pNodeTail;
  TYPE returnValue = pOldNode->data;
  m_pNodeTail = pOldNode->pPrev;
  if (m_pNodeTail != NULL)
    m_pNodeTail->pNext = NULL;
  else
    m_pNodeHead = NULL;
  FreeNode(pOldNode);
  return returnValue;
}

template <class TYPE>
void QZList<TYPE>::RemoveAll() {
  m_pNodeHead = NULL;
  m_pNodeTail = NULL;
  m_nCount = 0;
  m_pNodeFree = NULL;
  if (m_pBlocks != NULL) m_pBlocks->FreeDataChain();
  m_pBlocks = NULL;
}

template <class TYPE>
TYPE& QZList<TYPE>::GetNext(QZPOSITION& rPosition) {
  CNode* pNode = (CNode*)rPosition;
  rPosition = (QZPOSITION)pNode->pNext;
  return pNode->data;
}

template <class TYPE>
const TYPE& QZList<TYPE>::GetNext(QZPOSITION& rPosition) const {
  const CNode* pNode = (const CNode*)rPosition;
  rPosition = (QZPOSITION)pNode->pNext;
  return pNode->data;
}

template <class TYPE>
TYPE& QZList<TYPE>::GetPrev(QZPOSITION& rPosition) {
  CNode* pNode = (CNode*)rPosition;
  rPosition = (QZPOSITION)pNode->pPrev;
  return pNode->data;
}

template <class TYPE>
QZPOSITION QZList<TYPE>::FindIndex(int nIndex) const {
  if (nIndex < 0 || nIndex >= m_nCount) return NULL;
  CNode* pNode = m_pNodeHead;
  while (nIndex-- > 0) pNode = pNode->pNext;
  return (QZPOSITION)pNode;
}

template <class TYPE>
int QZList<TYPE>::GetBlockCount() const {
  int n = 0;
  for (const QZPlex* p = m_pBlocks; p != NULL; p = p->pNext) ++n;
  return n;
}
