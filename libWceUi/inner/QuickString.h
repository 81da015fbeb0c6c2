// CQuickString<N>: a UTF-16 text that stays inside its owner while it is shorter
// than N units and moves to a heap copy when it is longer.
#pragma once
#include <windows.h>
#include <cstring>
#include "QZCheck.h"
#include "QZPlex.h"

template <int N>
class CQuickString {
  static_assert(N > 0, "CQuickString needs room for the terminator");

 public:
  CQuickString() : m_pString(m_szBuffer) { m_szBuffer[0] = 0; }
  CQuickString(const CQuickString& other) : m_pString(m_szBuffer) {
    m_szBuffer[0] = 0;
    SetString(other.GetString());
  }
  CQuickString& operator=(const CQuickString& other) {
    if (this != &other) SetString(other.GetString());
    return *this;
  }
  ~CQuickString() { Free(); }

  // Sets the text and returns it. The text may be this string's own text or a part
  // of it. A NULL text, or a long text when the heap is exhausted, is refused with a
  // check line: the string keeps its old text and the result is NULL.
  LPCWSTR SetString(LPCWSTR pString);
  LPCWSTR GetString() const { return m_pString; }
  void Empty() {
    Free();
    m_szBuffer[0] = 0;
  }
  // Drops a heap copy; the string is then empty.
  void Free() {
    if (IsOnHeap()) {
      QzInnerFree(m_pString);
      m_pString = m_szBuffer;
      m_szBuffer[0] = 0;
    }
  }
  BOOL IsOnHeap() const { return m_pString != m_szBuffer; }

 private:
  WCHAR m_szBuffer[N];
  LPWSTR m_pString;
};

template <int N>
LPCWSTR CQuickString<N>::SetString(LPCWSTR pString) {
  if (!QZ_CHECK(NULL != pString)) return NULL;
  size_t n = wcslen(pString) + 1;  // with the terminator

  // The text may lie inside the current buffer: copy it to its new place before
  // the old heap copy is freed.
  if (n > (size_t)N) {
    LPWSTR pNew = (LPWSTR)QzInnerAlloc(n * sizeof(WCHAR));
    if (pNew == NULL) {
      // Logged under the expression the check line has always carried.
      QzCheckFailed(__PRETTY_FUNCTION__, u"NULL != m_pString", __FILE__, __LINE__);
      return NULL;
    }
    memcpy(pNew, pString, n * sizeof(WCHAR));
    if (IsOnHeap()) QzInnerFree(m_pString);
    m_pString = pNew;
  } else {
    memmove(m_szBuffer, pString, n * sizeof(WCHAR));
    if (IsOnHeap()) QzInnerFree(m_pString);
    m_pString = m_szBuffer;
  }
  return m_pString;
}
