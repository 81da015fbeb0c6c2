// QZArray: a growable array of plain values. Growing zeroes the new elements;
// shrinking keeps the capacity. The byte size of the array is held to what a
// 32-bit signed count can express, as on the device; a larger size is refused.
#pragma once
#include <windows.h>
#include <cstring>
#include <type_traits>
#include "QZCheck.h"
#include "QZPlex.h"

template <class TYPE>
class QZArray {
 public:
  // The largest element count the array accepts.
  static constexpr int kMaxSize = (int)(0x7FFFFFFF / sizeof(TYPE));

  QZArray() : m_pData(NULL), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
  ~QZArray() { QzInnerFree(m_pData); }
  QZArray(const QZArray&) = delete;
  QZArray& operator=(const QZArray&) = delete;

  int GetSize() const { return m_nSize; }
  int GetMaxSize() const { return m_nMaxSize; }
  TYPE* GetData() { return m_pData; }
  const TYPE* GetData() const { return m_pData; }

  // Sets the size; a grow step of 0 or more replaces the stored one (0: the array
  // picks its step), a negative one keeps it. FALSE (array unchanged) for a negative
  // size, a size above kMaxSize, or when the heap is exhausted.
  BOOL SetSize(int nNewSize, int nGrowBy = -1);
  void RemoveAll() { SetSize(0); }

  // Indexes must lie in 0 .. GetSize() - 1. Outside it GetAt gives a zeroed element,
  // SetAt does nothing and ElementAt gives a scratch element outside the array.
  TYPE GetAt(int nIndex) const;
  void SetAt(int nIndex, const TYPE& newElement);
  TYPE& ElementAt(int nIndex);
  TYPE& operator[](int nIndex) { return ElementAt(nIndex); }
  TYPE operator[](int nIndex) const { return GetAt(nIndex); }

  // Stores the element, growing the array to nIndex + 1 when needed. FALSE when the
  // array cannot grow (nothing stored).
  BOOL SetAtGrow(int nIndex, const TYPE& newElement);
  // The index of the new element, or -1 when the array cannot grow.
  int Add(const TYPE& newElement);

 protected:
  TYPE* m_pData;
  int m_nSize;
  int m_nMaxSize;
  int m_nGrowBy;

  static_assert(std::is_trivially_copyable<TYPE>::value, "QZArray holds plain values");
};

template <class TYPE>
BOOL QZArray<TYPE>::SetSize(int nNewSize, int nGrowBy) {
  if (!QZ_ASSERT(nNewSize >= 0)) return FALSE;
  if (!QZ_ASSERT(nNewSize <= kMaxSize)) return FALSE;
  if (nGrowBy >= 0) m_nGrowBy = nGrowBy;

  if (nNewSize == 0) {
    QzInnerFree(m_pData);
    m_pData = NULL;
    m_nSize = m_nMaxSize = 0;
    return TRUE;
  }

  if (m_pData == NULL) {
    int nAlloc = nNewSize > m_nGrowBy ? nNewSize : (m_nGrowBy <= kMaxSize ? m_nGrowBy : kMaxSize);
    TYPE* pData = (TYPE*)QzInnerAlloc((size_t)nAlloc * sizeof(TYPE));
    if (!QZ_ASSERT(pData != 0)) return FALSE;
    memset((void*)pData, 0, (size_t)nAlloc * sizeof(TYPE));
    m_pData = pData;
    m_nSize = nNewSize;
    m_nMaxSize = nAlloc;
    return TRUE;
  }

  if (nNewSize <= m_nMaxSize) {
    if (nNewSize > m_nSize)
      memset((void*)(m_pData + m_nSize), 0, (size_t)(nNewSize - m_nSize) * sizeof(TYPE));
    m_nSize = nNewSize;
    return TRUE;
  }

  int nStep = m_nGrowBy;
  if (nStep == 0) {
    nStep = m_nSize / 8;
    nStep = nStep < 4 ? 4 : (nStep > 1024 ? 1024 : nStep);
  }
  // Computed wide so that a large step cannot overflow; held to kMaxSize.
  long long nWanted = (long long)m_nMaxSize + nStep;
  if (nWanted > kMaxSize) nWanted = kMaxSize;
  int nNewMax = nNewSize > nWanted ? nNewSize : (int)nWanted;
  QZ_ASSERT(nNewMax >= m_nMaxSize);

  TYPE* pNewData = (TYPE*)QzInnerAlloc((size_t)nNewMax * sizeof(TYPE));
  if (!QZ_ASSERT(pNewData != 0)) return FALSE;
  memcpy((void*)pNewData, m_pData, (size_t)m_nSize * sizeof(TYPE));
  memset((void*)(pNewData + m_nSize), 0, (size_t)(nNewSize - m_nSize) * sizeof(TYPE));
  QzInnerFree(m_pData);
  m_pData = pNewData;
  m_nSize = nNewSize;
  m_nMaxSize = nNewMax;
  return TRUE;
}

template <class TYPE>
TYPE QZArray<TYPE>::GetAt(int nIndex) const {
  if (!QZ_ASSERT(nIndex >= 0 && nIndex < m_nSize)) return TYPE{};
  return m_pData[nIndex];
}

template <class TYPE>
void QZArray<TYPE>::SetAt(int nIndex, const TYPE& newElement) {
  if (!QZ_ASSERT(nIndex >= 0 && nIndex < m_nSize)) return;
  m_pData[nIndex] = newElement;
}

template <class TYPE>
TYPE& QZArray<TYPE>::ElementAt(int nIndex) {
  if (!QZ_ASSERT(nIndex >= 0 && nIndex < m_nSize)) {
    // A reference must still be returned: a scratch element outside the array,
    // zeroed on every such call, so the array itself is never written out of range.
    static TYPE s_scratch;
    memset((void*)&s_scratch, 0, sizeof(s_scratch));
    return s_scratch;
  }
  return m_pData[nIndex];
}

template <class TYPE>
BOOL QZArray<TYPE>::SetAtGrow(int nIndex, const TYPE& newElement) {
  if (!QZ_ASSERT(nIndex >= 0)) return FALSE;
  // The element may live in this array: copy it before the array moves.
  const TYPE element = newElement;
  if (nIndex >= m_nSize) {
    if (!QZ_ASSERT(nIndex < kMaxSize)) return FALSE;
    if (!SetSize(nIndex + 1, -1)) return FALSE;
  }
  m_pData[nIndex] = element;
  return TRUE;
}

template <class TYPE>
int QZArray<TYPE>::Add(const TYPE& newElement) {
  int nIndex = m_nSize;
  return SetAtGrow(nIndex, newElement) ? nIndex : -1;
}
