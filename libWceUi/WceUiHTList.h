// Intrusive lists: the elements carry their own link words (CWceUiListLink
// members) and a list only knows at which byte offsets inside an element its links
// sit, so one element can be in several lists at once and no operation allocates.
// A list never frees its elements; RemoveAll only forgets them.
//
//   CWceUiHTList  doubly linked, head and tail
//   CWceUiHList   singly linked, head only
//   CWceUiTList   singly linked, head and tail
// and the typed facades CWceUiTypedHTList<T> and CWceUiTypedHList<T>.
#pragma once
#include <windows.h>
#include <cstddef>

// One link word inside an element: the neighbouring element, NULL at the ends.
class CWceUiListLink {
 public:
  CWceUiListLink() : m_pLink(NULL) {}
  void* m_pLink;
};

// Byte offset of a link member inside an element class, also for classes with
// virtual functions (which offsetof only accepts as an extension).
#define WCEUI_LINK_OFFSET(type, member)                                                            \
  ([]() -> int {                                                                                   \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return \
        (int)offsetof(type, member);                                                               \
    _Pragma("GCC diagnostic pop")                                                                  \
  }())

class CWceUiHTList {
 public:
  CWceUiHTList(int nPreOffset, int nNextOffset);
  // Re-initialises an empty list with new offsets; a non-empty list is left as it is.
  void Construct(int nPreOffset, int nNextOffset);

  BOOL IsEmpty() const { return m_pHead == NULL; }
  void* GetHead() const { return m_pHead; }
  void* GetTail() const { return m_pTail; }
  int GetCount() const { return m_nCount; }

  // Addresses of an element's link words; NULL for a NULL element.
  void** GetPrePtr(void* p) const;
  void** GetNextPtr(void* p) const;
  // The element's neighbours, NULL at the ends.
  void* GetPre(void* p) const;
  void* GetNext(void* p) const;

  // Each returns the added element, or NULL (list unchanged) for a NULL element.
  void* AddHead(void* p);
  void* AddTail(void* p);
  // A NULL pBeforeThis adds at the head, a NULL pAfterThis at the tail. NULL (list
  // unchanged) when pInsert is NULL or the place is not an element of this list.
  void* InsertBefore(void* pBeforeThis, void* pInsert);
  void* InsertAfter(void* pAfterThis, void* pInsert);

  // Unlinks the element and clears both its links. FALSE (list unchanged) for a
  // NULL element, an empty list, or an element that is plainly not in this list.
  BOOL Remove(void* p);
  // The removed element, NULL on an empty list.
  void* RemoveHead();
  void* RemoveTail();
  // Forgets every element; their link words keep their values.
  void RemoveAll();

  // pSearch when it follows pStartAfter (or is anywhere, for a NULL pStartAfter).
  void* Find(void* pSearch, void* pStartAfter = NULL) const;
  // The element at the index from the head, or NULL.
  void* GetAt(int nIndex) const;

 private:
  void* m_pHead;
  void* m_pTail;
  int m_nNextOffset;
  int m_nPreOffset;
  int m_nCount;
};

class CWceUiHList {
 public:
  explicit CWceUiHList(int nNextOffset);
  void Construct(int nNextOffset);

  BOOL IsEmpty() const { return m_pHead == NULL; }
  void* GetHead() const { return m_pHead; }
  int GetCount() const { return m_nCount; }
  void** GetNextPtr(void* p) const;
  void* GetNext(void* p) const;

  void* AddHead(void* p);
  // FALSE (list unchanged) when the element is NULL or not in the list.
  BOOL Remove(void* p);
  void RemoveAll();

 private:
  void* m_pHead;
  int m_nNextOffset;
  int m_nCount;
};

class CWceUiTList {
 public:
  explicit CWceUiTList(int nNextOffset);
  void Construct(int nNextOffset);

  BOOL IsEmpty() const { return m_pHead == NULL; }
  void* GetHead() const { return m_pHead; }
  void* GetTail() const { return m_pTail; }
  int GetCount() const { return m_nCount; }
  void** GetNextPtr(void* p) const;
  void* GetNext(void* p) const;

  void* AddTail(void* p);
  // FALSE (list unchanged) when the element is NULL or not in the list.
  BOOL Remove(void* p);
  void RemoveAll();
  void* GetAt(int nIndex) const;

 private:
  void* m_pHead;
  void* m_pTail;
  int m_nNextOffset;
  int m_nCount;
};

template <class T>
class CWceUiTypedHTList {
 public:
  CWceUiTypedHTList(int nPreOffset, int nNextOffset) : m_List(nPreOffset, nNextOffset) {}
  void Construct(int nPreOffset, int nNextOffset) { m_List.Construct(nPreOffset, nNextOffset); }

  BOOL IsEmpty() const { return m_List.IsEmpty(); }
  T* GetHead() const { return (T*)m_List.GetHead(); }
  T* GetTail() const { return (T*)m_List.GetTail(); }
  int GetCount() const { return m_List.GetCount(); }
  void** GetPrePtr(T* p) const { return m_List.GetPrePtr(p); }
  void** GetNextPtr(T* p) const { return m_List.GetNextPtr(p); }
  T* GetPre(T* p) const { return (T*)m_List.GetPre(p); }
  T* GetNext(T* p) const { return (T*)m_List.GetNext(p); }

  T* AddHead(T* p) { return (T*)m_List.AddHead(p); }
  T* AddTail(T* p) { return (T*)m_List.AddTail(p); }
  T* InsertBefore(T* pBeforeThis, T* pInsert) { return (T*)m_List.InsertBefore(pBeforeThis, pInsert); }
  T* InsertAfter(T* pAfterThis, T* pInsert) { return (T*)m_List.InsertAfter(pAfterThis, pInsert); }
  BOOL Remove(T* p) { return m_List.Remove(p); }
  T* RemoveHead() { return (T*)m_List.RemoveHead(); }
  T* RemoveTail() { return (T*)m_List.RemoveTail(); }
  void RemoveAll() { m_List.RemoveAll(); }
  T* Find(T* pSearch, T* pStartAfter = NULL) const { return (T*)m_List.Find(pSearch, pStartAfter); }
  T* GetAt(int nIndex) const { return (T*)m_List.GetAt(nIndex); }

 private:
  CWceUiHTList m_List;
};

template <class T>
class CWceUiTypedHList {
 public:
  explicit CWceUiTypedHList(int nNextOffset) : m_List(nNextOffset) {}
  void Construct(int nNextOffset) { m_List.Construct(nNextOffset); }

  BOOL IsEmpty() const { return m_List.IsEmpty(); }
  T* GetHead() const { return (T*)m_List.GetHead(); }
  int GetCount() const { return m_List.GetCount(); }
  void** GetNextPtr(T* p) const { return m_List.GetNextPtr(p); }
  T* GetNext(T* p) const { return (T*)m_List.GetNext(p); }

  T* AddHead(T* p) { return (T*)m_List.AddHead(p); }
  BOOL Remove(T* p) { return m_List.Remove(p); }
  void RemoveAll() { m_List.RemoveAll(); }

 private:
  CWceUiHList m_List;
};
