// CArray: the class library's array template, over std::vector. Indexes outside the
// array are reported on stderr and read as a default element instead of running off.
#pragma once
#include <cstdio>
#include <vector>

#include <afx.h>

void WceMfcBadIndex(const char* what, INT_PTR index, INT_PTR size);

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  CArray(const CArray& other) : CObject(), m_items(other.m_items) {}
  CArray& operator=(const CArray& other) {
    m_items = other.m_items;
    return *this;
  }

  INT_PTR GetSize() const { return (INT_PTR)m_items.size(); }
  INT_PTR GetCount() const { return (INT_PTR)m_items.size(); }
  BOOL IsEmpty() const { return m_items.empty(); }
  // Gives -1 for an empty array, so a signed loop that runs up to and including this bound does
  // nothing.
  INT_PTR GetUpperBound() const { return (INT_PTR)m_items.size() - 1; }
  // The growth hint has no effect. A negative size empties the array like 0, and elements added by
  // growing are value-initialised.
  void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
    (void)growBy;
    m_items.resize(newSize > 0 ? (size_t)newSize : 0);
  }
  void FreeExtra() { m_items.shrink_to_fit(); }
  void RemoveAll() { m_items.clear(); }

  const TYPE& GetAt(INT_PTR i) const { return Item(i, "GetAt"); }
  TYPE& GetAt(INT_PTR i) { return Item(i, "GetAt"); }
  void SetAt(INT_PTR i, ARG_TYPE item) {
    if (Valid(i, "SetAt")) m_items[(size_t)i] = item;
  }
  TYPE& ElementAt(INT_PTR i) { return Item(i, "ElementAt"); }
  const TYPE* GetData() const { return m_items.empty() ? nullptr : m_items.data(); }
  TYPE* GetData() { return m_items.empty() ? nullptr : m_items.data(); }
  const TYPE& operator[](INT_PTR i) const { return Item(i, "operator[]"); }
  TYPE& operator[](INT_PTR i) { return Item(i, "operator[]"); }

  void SetAtGrow(INT_PTR i, ARG_TYPE item) {
    if (i < 0) {
      WceMfcBadIndex("SetAtGrow", i, GetSize());
      return;
    }
    // Grows just far enough to make i the last index: with 2 elements and i = 5 the size becomes
    // 6, and elements 2 to 4 hold default values.
    if ((size_t)i >= m_items.size()) m_items.resize((size_t)i + 1);
    m_items[(size_t)i] = item;
  }
  INT_PTR Add(ARG_TYPE item) {
    m_items.push_back(item);
    return (INT_PTR)m_items.size() - 1;
  }
  // Returns the index of the first element added, which is the old size: appending 2 elements to 3
  // gives 3.
  INT_PTR Append(const CArray& src) {
    INT_PTR first = GetSize();
    m_items.insert(m_items.end(), src.m_items.begin(), src.m_items.end());
    return first;
  }
  void Copy(const CArray& src) {
    if (&src != this) m_items = src.m_items;
  }
  // An index past the end grows the array first, as the class library does.
  void InsertAt(INT_PTR i, ARG_TYPE item, INT_PTR count = 1) {
    if (i < 0 || count < 0) {
      WceMfcBadIndex("InsertAt", i, GetSize());
      return;
    }
    TYPE copy = item;  // item may be an element of this array
    // An index equal to the size needs no padding, as the insert then appends. With 2 elements, i
    // = 5 and count = 1, the array is padded to 5 and ends with 6.
    if ((size_t)i > m_items.size()) m_items.resize((size_t)i);
    m_items.insert(m_items.begin() + i, (size_t)count, copy);
  }
  void InsertAt(INT_PTR i, const CArray* src) {
    if (!src || i < 0) {
      WceMfcBadIndex("InsertAt", i, GetSize());
      return;
    }
    // src may be this array, and a vector must not insert a range of its own elements.
    std::vector<TYPE> copy = src->m_items;
    if ((size_t)i > m_items.size()) m_items.resize((size_t)i);
    m_items.insert(m_items.begin() + i, copy.begin(), copy.end());
  }
  // A range that reaches past the end is refused whole, not clamped: with 5 elements, i = 3 and
  // count = 3, nothing is removed.
  void RemoveAt(INT_PTR i, INT_PTR count = 1) {
    if (i < 0 || count < 0 || i + count > GetSize()) {
      WceMfcBadIndex("RemoveAt", i, GetSize());
      return;
    }
    m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
  }

 private:
  bool Valid(INT_PTR i, const char* what) const {
    if (i >= 0 && i < GetSize()) return true;
    WceMfcBadIndex(what, i, GetSize());
    return false;
  }
  // Serves the const and non-const accessors alike, hence the cast; the const ones add const again
  // in their return type.
  TYPE& Item(INT_PTR i, const char* what) const {
    if (Valid(i, what)) return const_cast<TYPE&>(m_items[(size_t)i]);
    static thread_local TYPE s_none;
    // Reset at each bad access, so a value written through an earlier stray reference is not read
    // back. Bad accesses on one thread share this element across arrays of the same TYPE.
    s_none = TYPE();
    return s_none;
  }

  // Growing or inserting can move the elements, so references and GetData pointers must not be
  // kept across such calls.
  std::vector<TYPE> m_items;
};
