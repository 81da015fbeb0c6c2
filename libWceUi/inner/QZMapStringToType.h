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
#include "QZHashChain.h"

template <class VALUE>
struct QZMapStringAssoc {
  QZMapStringAssoc* pNext;  // next association in the bucket; also the free-chain link
  UINT nHashValue;
  LPWSTR key;
  BOOL bKeyOwned;  // the map made the key copy and frees it
  VALUE value;
};

template <class VALUE>
class QZMapStringToType : public QZHashChain<QZMapStringAssoc<VALUE>> {
  typedef QZHashChain<QZMapStringAssoc<VALUE>> Base;

 public:
  typedef QZMapStringAssoc<VALUE> CAssoc;

  explicit QZMapStringToType(int nBlockSize = 10);
  ~QZMapStringToType();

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

  void GetNextAssoc(QZPOSITION& rNextPosition, LPCWSTR& rKey, VALUE& rValue) const;

  // Sets the bucket count (0 means 17; the map must be empty) and, with bAllocNow,
  // makes the bucket array at once. FALSE when the map is not empty (nothing
  // changes) or the array cannot be allocated (the next insertion tries again).
  BOOL InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE);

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

  using Base::m_pHashTable;
  using Base::m_nHashTableSize;
  using Base::m_nCount;

  static_assert(std::is_trivially_copyable<VALUE>::value, "QZMapStringToType holds plain values");
};

template <class VALUE>
QZMapStringToType<VALUE>::QZMapStringToType(int nBlockSize) : Base(nBlockSize) {}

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
  return this->TakeAssoc();  // SetAt fills every field
}

template <class VALUE>
void QZMapStringToType<VALUE>::FreeAssoc(CAssoc* pAssoc) {
  FreeKey(pAssoc);
  this->ReturnAssoc(pAssoc);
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
  }
  this->FreeStorage();
}

template <class VALUE>
BOOL QZMapStringToType<VALUE>::InitHashTable(UINT nHashSize, BOOL bAllocNow) {
  return this->MakeHashTable(nHashSize, bAllocNow);
}

template <class VALUE>
void QZMapStringToType<VALUE>::GetNextAssoc(QZPOSITION& rNextPosition, LPCWSTR& rKey,
                                            VALUE& rValue) const {
  this->NextAssoc(rNextPosition, rKey, rValue);
}
