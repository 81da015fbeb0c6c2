/*
 * Links and unlinks elements by rewriting the pointer words inside them, which LinkAt finds from a
 * byte offset. Between calls an empty list has NULL ends and a zero count, and in a filled one the
 * outward links of its end elements are NULL; each operation keeps the ends, the links and the
 * count in step. The doubly linked list removes an element without a walk by testing its
 * neighbours, while the singly linked ones search from the head for the predecessor.
 */
#include "WceUiHTList.h"
#include "QZCheck.h"

namespace {
// The cast to BYTE* makes the offset count bytes: an element at 0x1000 with offset 8 has its link
// word at 0x1008.
inline void** LinkAt(void* p, int nOffset) { return (void**)((BYTE*)p + nOffset); }
}  // namespace

// ---- CWceUiHTList ----

CWceUiHTList::CWceUiHTList(int nPreOffset, int nNextOffset)
    : m_pHead(NULL), m_pTail(NULL), m_nNextOffset(nNextOffset), m_nPreOffset(nPreOffset), m_nCount(0) {
  // With equal offsets both links would be one word, and writing either would overwrite the other.
  QZ_CHECK(m_nPreOffset != m_nNextOffset);
}

void CWceUiHTList::Construct(int nPreOffset, int nNextOffset) {
  // New offsets would cut the elements of a non-empty list loose: refused.
  if (!QZ_CHECK(m_pHead == NULL) || !QZ_CHECK(0 == m_nCount) || !QZ_CHECK(m_pTail == NULL)) return;
  m_nPreOffset = nPreOffset;
  m_nNextOffset = nNextOffset;
  QZ_CHECK(m_nPreOffset != m_nNextOffset);
}

void** CWceUiHTList::GetPrePtr(void* p) const {
  if (!QZ_CHECK(p != NULL)) return NULL;
  return LinkAt(p, m_nPreOffset);
}

// Writing through the returned address bypasses the list: neither its ends nor its count follow.
void** CWceUiHTList::GetNextPtr(void* p) const {
  if (!QZ_CHECK(p != NULL)) return NULL;
  return LinkAt(p, m_nNextOffset);
}

void* CWceUiHTList::GetPre(void* p) const {
  if (!QZ_CHECK(p != NULL)) return NULL;
  return *LinkAt(p, m_nPreOffset);
}

// A loop that removes p while walking must fetch the next element first, because Remove clears
// this link.
void* CWceUiHTList::GetNext(void* p) const {
  if (!QZ_CHECK(p != NULL)) return NULL;
  return *LinkAt(p, m_nNextOffset);
}

// p must not be in the list already, since both its links are overwritten: adding the current head
// again would make it its own successor.
void* CWceUiHTList::AddHead(void* p) {
  if (!QZ_CHECK(p != NULL)) return NULL;
  *LinkAt(p, m_nNextOffset) = m_pHead;
  *LinkAt(p, m_nPreOffset) = NULL;
  // In an empty list the new element is the tail as well.
  if (m_pHead != NULL)
    *LinkAt(m_pHead, m_nPreOffset) = p;
  else
    m_pTail = p;
  m_pHead = p;
  ++m_nCount;
  return p;
}

// Mirror of AddHead, with the same precondition on p; the stored tail makes a walk unnecessary.
void* CWceUiHTList::AddTail(void* p) {
  if (!QZ_CHECK(p != NULL)) return NULL;
  *LinkAt(p, m_nPreOffset) = m_pTail;
  *LinkAt(p, m_nNextOffset) = NULL;
  if (m_pTail != NULL)
    *LinkAt(m_pTail, m_nNextOffset) = p;
  else
    m_pHead = p;
  m_pTail = p;
  ++m_nCount;
  return p;
}

// The place is tested before the first write, so a refusal leaves everything untouched. Inserting
// B before C in A, C finds q = A, then sets B's links to A and C, A's next to B and C's previous
// to B.
void* CWceUiHTList::InsertBefore(void* pBeforeThis, void* pInsert) {
  if (!QZ_CHECK(pInsert != NULL)) return NULL;
  if (pBeforeThis == NULL) return AddHead(pInsert);
  void* q = *LinkAt(pBeforeThis, m_nPreOffset);
  // A place without predecessor must be the head; otherwise the predecessor must
  // link back to it. Anything else is not an element of this list.
  if (q == NULL) {
    if (!QZ_CHECK(pBeforeThis == m_pHead)) return NULL;
  } else if (!QZ_CHECK(*LinkAt(q, m_nNextOffset) == pBeforeThis)) {
    return NULL;
  }
  *LinkAt(pInsert, m_nPreOffset) = q;
  *LinkAt(pInsert, m_nNextOffset) = pBeforeThis;
  if (q == NULL)
    m_pHead = pInsert;
  else
    *LinkAt(q, m_nNextOffset) = pInsert;
  *LinkAt(pBeforeThis, m_nPreOffset) = pInsert;
  ++m_nCount;
  return pInsert;
}

void* CWceUiHTList::InsertAfter(void* pAfterThis, void* pInsert) {
  if (!QZ_CHECK(pInsert != NULL)) return NULL;
  if (pAfterThis == NULL) return AddTail(pInsert);
  void* q = *LinkAt(pAfterThis, m_nNextOffset);
  // The mirrored test: a place without successor has to be the tail, otherwise its successor must
  // link back to it.
  if (q == NULL) {
    if (!QZ_CHECK(pAfterThis == m_pTail)) return NULL;
  } else if (!QZ_CHECK(*LinkAt(q, m_nPreOffset) == pAfterThis)) {
    return NULL;
  }
  *LinkAt(pInsert, m_nNextOffset) = q;
  *LinkAt(pInsert, m_nPreOffset) = pAfterThis;
  if (q == NULL)
    m_pTail = pInsert;
  else
    *LinkAt(q, m_nPreOffset) = pInsert;
  *LinkAt(pAfterThis, m_nNextOffset) = pInsert;
  ++m_nCount;
  return pInsert;
}

// The new head is read from the old one's next link, so that link may be cleared only afterwards.
// Removing the last element empties both ends.
void* CWceUiHTList::RemoveHead() {
  if (!QZ_CHECK(NULL != m_pHead)) return NULL;
  void* pOldHead = m_pHead;
  m_pHead = *LinkAt(pOldHead, m_nNextOffset);
  if (m_pHead != NULL)
    *LinkAt(m_pHead, m_nPreOffset) = NULL;
  else
    m_pTail = NULL;
  --m_nCount;
  // Both links are cleared whatever this check finds. NULL links are also how Remove later
  // recognises an element that has been taken out.
  QZ_CHECK(NULL == *GetPrePtr(pOldHead));
  *LinkAt(pOldHead, m_nPreOffset) = NULL;
  *LinkAt(pOldHead, m_nNextOffset) = NULL;
  return pOldHead;
}

void* CWceUiHTList::RemoveTail() {
  if (!QZ_CHECK(NULL != m_pTail)) return NULL;
  void* pOldTail = m_pTail;
  m_pTail = *LinkAt(pOldTail, m_nPreOffset);
  if (m_pTail != NULL)
    *LinkAt(m_pTail, m_nNextOffset) = NULL;
  else
    m_pHead = NULL;
  --m_nCount;
  QZ_CHECK(NULL == *GetNextPtr(pOldTail));
  *LinkAt(pOldTail, m_nPreOffset) = NULL;
  *LinkAt(pOldTail, m_nNextOffset) = NULL;
  return pOldTail;
}

// The ends go through RemoveHead and RemoveTail, which also move m_pHead and m_pTail; a sole
// element counts as the head. What remains must have two neighbours.
BOOL CWceUiHTList::Remove(void* p) {
  if (!QZ_CHECK(p != NULL)) return FALSE;
  if (m_pHead == NULL) return FALSE;
  if (p == m_pHead) return RemoveHead() != NULL;
  if (p == m_pTail) return RemoveTail() != NULL;
  // An inner element has both neighbours, and both link back to it, in a list of
  // at least three. An element that fails this is not in this list (it may be one
  // that a RemoveAll forgot), and unlinking it would corrupt the list.
  void* pPre = *LinkAt(p, m_nPreOffset);
  void* pNext = *LinkAt(p, m_nNextOffset);
  if (!QZ_CHECK(pPre != NULL && pNext != NULL && m_nCount > 2)) return FALSE;
  // This compares neighbours and does not walk the list, so the caller must still pass an element
  // of this list: an inner element of another list using the same offsets would match too.
  if (!QZ_CHECK(*LinkAt(pPre, m_nNextOffset) == p && *LinkAt(pNext, m_nPreOffset) == p)) return FALSE;
  *LinkAt(pPre, m_nNextOffset) = pNext;
  *LinkAt(pNext, m_nPreOffset) = pPre;
  *LinkAt(p, m_nPreOffset) = NULL;
  *LinkAt(p, m_nNextOffset) = NULL;
  --m_nCount;
  return TRUE;
}

// The old link values do no harm when an element is added again, as adding overwrites both.
void CWceUiHTList::RemoveAll() {
  m_pHead = NULL;
  m_pTail = NULL;
  m_nCount = 0;
}

// Compares addresses, not contents. The search begins behind pStartAfter, so an element is not
// found when it is itself the start.
void* CWceUiHTList::Find(void* pSearch, void* pStartAfter) const {
  if (!QZ_CHECK(pSearch != NULL)) return NULL;
  void* p = pStartAfter != NULL ? *LinkAt(pStartAfter, m_nNextOffset) : m_pHead;
  for (; p != NULL; p = *LinkAt(p, m_nNextOffset)) {
    if (p == pSearch) return pSearch;
  }
  return NULL;
}

// Index 2 in A, B, C takes two steps from A and gives C. The NULL test ends the walk should the
// chain be shorter than the count.
void* CWceUiHTList::GetAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= m_nCount) return NULL;
  void* p = m_pHead;
  while (nIndex-- > 0 && p != NULL) p = *LinkAt(p, m_nNextOffset);
  return p;
}

// ---- CWceUiHList ----

CWceUiHList::CWceUiHList(int nNextOffset) : m_pHead(NULL), m_nNextOffset(nNextOffset), m_nCount(0) {}

// Only an empty list takes a new offset, because linked elements would be followed through the
// wrong word.
void CWceUiHList::Construct(int nNextOffset) {
  if (!QZ_CHECK(m_pHead == NULL) || !QZ_CHECK(0 == m_nCount)) return;
  m_nNextOffset = nNextOffset;
}

void** CWceUiHList::GetNextPtr(void* p) const {
  if (!QZ_CHECK(p != NULL)) return NULL;
  return LinkAt(p, m_nNextOffset);
}

void* CWceUiHList::GetNext(void* p) const {
  if (!QZ_CHECK(p != NULL)) return NULL;
  return *LinkAt(p, m_nNextOffset);
}

// p takes over the old head before m_pHead changes; in the other order p would link to itself.
void* CWceUiHList::AddHead(void* p) {
  if (!QZ_CHECK(p != NULL)) return NULL;
  *LinkAt(p, m_nNextOffset) = m_pHead;
  m_pHead = p;
  ++m_nCount;
  return p;
}

// Without back links the predecessor has to be searched for, so the cost grows with the position
// of p.
BOOL CWceUiHList::Remove(void* p) {
  if (!QZ_CHECK(p != NULL)) return FALSE;
  if (m_pHead == NULL) return FALSE;
  if (p == m_pHead) {
    m_pHead = *LinkAt(p, m_nNextOffset);
  } else {
    void* pPre = m_pHead;
    while (pPre != NULL && *LinkAt(pPre, m_nNextOffset) != p) pPre = *LinkAt(pPre, m_nNextOffset);
    // The walk ran off the end, so p is not in the list; nothing has been written yet.
    if (pPre == NULL) return FALSE;
    *LinkAt(pPre, m_nNextOffset) = *LinkAt(p, m_nNextOffset);
  }
  *LinkAt(p, m_nNextOffset) = NULL;
  --m_nCount;
  return TRUE;
}

void CWceUiHList::RemoveAll() {
  m_pHead = NULL;
  m_nCount = 0;
}

// ---- CWceUiTList ----

CWceUiTList::CWceUiTList(int nNextOffset)
    : m_pHead(NULL), m_pTail(NULL), m_nNextOffset(nNextOffset), m_nCount(0) {}

void CWceUiTList::Construct(int nNextOffset) {
  if (!QZ_CHECK(m_pHead == NULL) || !QZ_CHECK(0 == m_nCount) || !QZ_CHECK(m_pTail == NULL)) return;
  m_nNextOffset = nNextOffset;
}

void** CWceUiTList::GetNextPtr(void* p) const {
  if (!QZ_CHECK(p != NULL)) return NULL;
  return LinkAt(p, m_nNextOffset);
}

void* CWceUiTList::GetNext(void* p) const {
  if (!QZ_CHECK(p != NULL)) return NULL;
  return *LinkAt(p, m_nNextOffset);
}

// The checks confirm that head and tail are both set or both NULL, and that the old tail ends the
// chain.
void* CWceUiTList::AddTail(void* p) {
  if (!QZ_CHECK(p != NULL)) return NULL;
  if (m_pTail != NULL) {
    QZ_CHECK(NULL != m_pHead);
    QZ_CHECK(NULL == *GetNextPtr(m_pTail));
    *LinkAt(m_pTail, m_nNextOffset) = p;
  } else {
    QZ_CHECK(NULL == m_pHead);
    m_pHead = p;
  }
  *LinkAt(p, m_nNextOffset) = NULL;
  m_pTail = p;
  ++m_nCount;
  return p;
}

BOOL CWceUiTList::Remove(void* p) {
  if (!QZ_CHECK(p != NULL)) return FALSE;
  if (m_pHead == NULL) return FALSE;
  // Stays NULL when p is the head, which the tail update below relies on.
  void* pPre = NULL;
  if (p == m_pHead) {
    m_pHead = *LinkAt(p, m_nNextOffset);
  } else {
    pPre = m_pHead;
    while (pPre != NULL && *LinkAt(pPre, m_nNextOffset) != p) pPre = *LinkAt(pPre, m_nNextOffset);
    if (pPre == NULL) return FALSE;
    *LinkAt(pPre, m_nNextOffset) = *LinkAt(p, m_nNextOffset);
  }
  // Removing C from A, B, C makes B the tail. For a sole element pPre is NULL and the head already
  // is, so the list ends up empty at both ends.
  if (p == m_pTail) m_pTail = pPre;
  *LinkAt(p, m_nNextOffset) = NULL;
  --m_nCount;
  return TRUE;
}

void CWceUiTList::RemoveAll() {
  m_pHead = NULL;
  m_pTail = NULL;
  m_nCount = 0;
}

// Counts from the head; an index outside 0 to count - 1 gives NULL, so an empty list does for
// every index.
void* CWceUiTList::GetAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= m_nCount) return NULL;
  void* p = m_pHead;
  while (nIndex-- > 0 && p != NULL) p = *LinkAt(p, m_nNextOffset);
  return p;
}
