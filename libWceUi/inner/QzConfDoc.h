// Key-and-value documents: the library's small UTF-16 configuration files
// (language files, bitmap and font configuration, the colour file).
//
// A file is UTF-16 little-endian with the mark 0xFEFF, lines ending in LF (a CR
// right before the LF is dropped). Leading blanks, CRs and TABs of a line are
// skipped; empty lines, ';' comments and '[section]' lines are ignored, so all keys
// share one flat table. Every other line is  key = value : the key ends at the
// first '=', blank, CR or TAB and compares exactly; the value starts after the '='
// and its leading blanks and runs to the end of the line (trailing blanks kept).
// A later line with the same key replaces the earlier value. In escape mode a
// line with a '\' after its '=' has "\\", "\n", "\r" and "\t" in its value
// translated; any other '\' fails the load.
//
// The whole file is parsed once into one string buffer and one hash table whose
// keys and values point into it: no allocation per key.
#pragma once
#include <windows.h>
#include "QZMapStringToType.h"
#include "QuickString.h"

class CQzConfDoc {
 public:
  CQzConfDoc();
  ~CQzConfDoc();
  CQzConfDoc(const CQzConfDoc&) = delete;
  CQzConfDoc& operator=(const CQzConfDoc&) = delete;

  // Loads a plain or packed file (read with the pack password). A loaded document
  // refuses a second load until Clean. Any failure leaves the document empty.
  BOOL LoadFile(LPCWSTR pFilePath, BOOL bEscape);
  // The same for file data already in memory; pName stands for the path in messages.
  BOOL LoadData(LPCWSTR pName, const BYTE* pData, DWORD nLen, BOOL bEscape);
  void Clean();

  // The value of a key, or NULL. Values stay valid until Clean.
  LPCWSTR GetValue(LPCWSTR pKey) const;
  // The value of the key written as the decimal number nKey ("5", never "05").
  LPCWSTR GetValue(UINT nKey) const;
  BOOL IsLoaded() const { return m_bLoaded; }
  // Number of distinct keys.
  int GetCount() const { return m_Table.GetCount(); }

 private:
  struct CPair {
    DWORD nKey;    // offset of the key in the string buffer
    DWORD nValue;  // offset of the value
  };
  BOOL Parse(const BYTE* pData, DWORD nLen);
  BOOL ParseStr(const WCHAR* pText, DWORD nLen);
  BOOL ParseLine(const WCHAR* pLine, const WCHAR* pLineEnd, BOOL bSlash, WCHAR* pOut, DWORD& nOut,
                 CPair& rPair) const;

  QZMapStringToType<LPCWSTR> m_Table;
  WCHAR* m_pMemStr;
  BOOL m_bLoaded;
  CQuickString<16> m_Path;
  BOOL m_bEscape;
};

// TRUE when ch is one of the characters of pSet.
BOOL QzIsCharInStr(WCHAR ch, LPCWSTR pSet);

// The bucket count for a hash table of n entries (a load factor of about 0.8):
// with n' = n + n/4, the largest prime below n' from the primes 17..9973 (17 for
// n' up to 17), and (n'/100)*100 + 19 for n of 7978 and more.
int QzGetPrimeHashSize(int n);
