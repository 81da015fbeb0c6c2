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
#include "QZHashChain.h"

template <class KEY, class VALUE>
struct QZMapAssoc {
  KEY key;
  VALUE value;
  QZMapAssoc* pNext;  // next association in the bucket; also the free-chain link
  UINT nHashValue;
};

template <class KEY, class VALUE>
class QZMap : public QZHashChain<QZMapAssoc<KEY, VALUE>> {
  typedef QZHashChain<QZMapAssoc<KEY, VALUE>> Base;

 public:
  typedef QZMapAssoc<KEY, VALUE> CAssoc;

  explicit QZMap(int nBlockSize = 10);
  ~QZMap();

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

  void GetNextAssoc(QZPOSITION& rNextPosition, KEY& rKey, VALUE& rValue) const;

  // Sets the bucket count (the map must be empty) and, with bAllocNow, makes the
  // bucket array at once. FALSE when the map is not empty (nothing changes) or the
  // array cannot be allocated (it is then made by the next insertion).
  BOOL InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE);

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

  using Base::m_pHashTable;
  using Base::m_nHashTableSize;
  using Base::m_nCount;

  static_assert(std::is_trivially_copyable<KEY>::value && std::is_trivially_copyable<VALUE>::value,
                "QZMap holds plain one-word keys and values");
};

template <class KEY, class VALUE>
QZMap<KEY, VALUE>::QZMap(int nBlockSize) : Base(nBlockSize) {}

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
  CAssoc* pAssoc = this->TakeAssoc();
  if (pAssoc == NULL) return NULL;
  memset((void*)pAssoc, 0, sizeof(CAssoc));
  pAssoc->key = key;
  return pAssoc;
}

template <class KEY, class VALUE>
void QZMap<KEY, VALUE>::FreeAssoc(CAssoc* pAssoc) {
  this->ReturnAssoc(pAssoc);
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
  this->FreeStorage();
}

template <class KEY, class VALUE>
BOOL QZMap<KEY, VALUE>::InitHashTable(UINT nHashSize, BOOL bAllocNow) {
  if (this->MakeHashTable(nHashSize, bAllocNow)) return TRUE;
  // A bucket array that could not be allocated is worth a debugger line here.
  if (m_nCount == 0) QZ_ASSERT(m_pHashTable != 0);
  return FALSE;
}

template <class KEY, class VALUE>
void QZMap<KEY, VALUE>::GetNextAssoc(QZPOSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
  this->NextAssoc(rNextPosition, rKey, rValue);
}
