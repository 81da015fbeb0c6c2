// The shared resource objects handed out by id, and the reference-counted table
// that the three resource loaders keep them in.
//
// CWceUiFont: a LOGFONT and the GDI font made from it on first use.
// CWceUiColor: a COLORREF and the solid brush made from it on first use.
// CQzSharedResTable<T>: id -> {object, reference count}; the table owns the objects
// of its entries and deletes one when its count drops to 0.
#pragma once
#include <windows.h>
#include <new>
#include "QZMapStringToType.h"
#include "QZWriteLogFile.h"

// The LOGFONT of the platform's stock system font.
void QzGetSystemLogFont(LOGFONT* pLogFont);
// TRUE when every field and the face name (up to its terminator) are equal.
BOOL QzIsLogFontEqual(const LOGFONT& lf1, const LOGFONT& lf2);

class CWceUiFont {
 public:
  // The system font.
  CWceUiFont();
  ~CWceUiFont();
  CWceUiFont& operator=(const CWceUiFont& rhs);

  // A LOGFONT equal to the current one keeps the handle; another deletes it.
  void SetLogFont(const LOGFONT* pLogFont);
  BOOL GetLogFont(LOGFONT* pLogFont) const;
  // Made with CreateFontIndirect on first use and kept until the LOGFONT changes.
  HFONT GetFont();
  void DeleteFont();

 private:
  CWceUiFont(const CWceUiFont&) = delete;

  LOGFONT m_LogFont;
  HFONT m_hFont;
};

class CWceUiColor {
 public:
  CWceUiColor() : m_crColor(0), m_hBrush(NULL) {}
  explicit CWceUiColor(COLORREF crColor) : m_crColor(crColor), m_hBrush(NULL) {}
  ~CWceUiColor() { DeleteBrush(); }
  // Copies the colour only; each object makes its own brush.
  CWceUiColor& operator=(const CWceUiColor& rhs);

  void SetColor(COLORREF crColor);
  COLORREF GetColor() const { return m_crColor; }
  HBRUSH GetBrush();
  void DeleteBrush();

 private:
  CWceUiColor(const CWceUiColor&) = delete;

  COLORREF m_crColor;
  HBRUSH m_hBrush;
};

template <class T>
class CQzSharedResTable {
 public:
  struct CEntry {
    T* pObject;  // owned
    LONG nRefs;
  };

  CQzSharedResTable() : m_Map(10) {}
  // Frees the entry records but not the objects still held (see ReportUnreleased).
  ~CQzSharedResTable() {
    QZPOSITION pos = m_Map.GetStartPosition();
    while (pos) {
      LPCWSTR pKey = NULL;
      CEntry* pEntry = NULL;
      m_Map.GetNextAssoc(pos, pKey, pEntry);
      delete pEntry;
    }
    m_Map.RemoveAll();
  }
  CQzSharedResTable(const CQzSharedResTable&) = delete;
  CQzSharedResTable& operator=(const CQzSharedResTable&) = delete;

  // The object of the id with one more reference, or NULL when the id is not held.
  T* AddRef(LPCWSTR pID) {
    CEntry* pEntry = NULL;
    if (!m_Map.Lookup(pID, pEntry)) return NULL;
    InterlockedIncrement(&pEntry->nRefs);
    return pEntry->pObject;
  }

  // A new entry for the id holding pObject with one reference. On failure (heap
  // exhausted) the object is deleted and the result is NULL.
  T* Add(LPCWSTR pID, T* pObject) {
    CEntry* pEntry = new (std::nothrow) CEntry;
    if (!pEntry || !m_Map.SetAt(pID, pEntry, TRUE)) {
      QzWriteLogW(3, u"CQzSharedResTable::Add, out of memory for %s", pID);
      delete pEntry;
      delete pObject;
      return NULL;
    }
    pEntry->pObject = pObject;
    pEntry->nRefs = 0;
    InterlockedIncrement(&pEntry->nRefs);
    return pObject;
  }

  // Drops one reference of the first entry (in map order) holding pObject; the
  // last one deletes the entry and its object. FALSE when no entry holds it.
  BOOL Release(T* pObject) {
    QZPOSITION pos = m_Map.GetStartPosition();
    while (pos) {
      LPCWSTR pKey = NULL;
      CEntry* pEntry = NULL;
      m_Map.GetNextAssoc(pos, pKey, pEntry);
      if (pEntry->pObject != pObject) continue;
      if (InterlockedDecrement(&pEntry->nRefs) == 0) {
        m_Map.RemoveKey(pKey);
        delete pEntry->pObject;
        delete pEntry;
      }
      return TRUE;
    }
    return FALSE;
  }

  // Calls f(id, object) for every entry in map order.
  template <class F>
  void ForEach(F f) const {
    QZPOSITION pos = m_Map.GetStartPosition();
    while (pos) {
      LPCWSTR pKey = NULL;
      CEntry* pEntry = NULL;
      m_Map.GetNextAssoc(pos, pKey, pEntry);
      f(pKey, pEntry->pObject);
    }
  }

  // One line per entry still held, pFormat taking the id and the count.
  void ReportUnreleased(LPCWSTR pFormat) const {
    QZPOSITION pos = m_Map.GetStartPosition();
    while (pos) {
      LPCWSTR pKey = NULL;
      CEntry* pEntry = NULL;
      m_Map.GetNextAssoc(pos, pKey, pEntry);
      QzWriteLogW(3, pFormat, pKey, (int)pEntry->nRefs);
    }
  }

  // The count of the id, 0 when it is not held.
  LONG GetRefCount(LPCWSTR pID) const {
    CEntry* pEntry = NULL;
    return m_Map.Lookup(pID, pEntry) ? pEntry->nRefs : 0;
  }
  int GetCount() const { return m_Map.GetCount(); }

 private:
  QZMapStringToType<CEntry*> m_Map;
};

// Joins the resolved resource folder, a sub-folder ("bitmap\") and a name into
// pOut (MAX_PATH units). Logs and returns FALSE when the resource folder is not
// set ("please set the resource directory ...") or the path does not fit.
BOOL QzMakeResPath(LPWSTR pOut, LPCWSTR pSubDir, LPCWSTR pName);
