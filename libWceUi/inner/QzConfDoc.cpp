/*
 * Reads UTF-16 text of "key = value" lines into a hash table and answers lookups by text or
 * number. LoadFile and LoadData end in Parse, which checks the byte order mark and gives ParseStr
 * a terminated copy; ParseStr cuts the lines and ParseLine splits them. Parsed pairs are first
 * kept as offsets into a work buffer and become pointers into m_pMemStr once its size is known.
 * After a successful load, Clean must come before the next one; a failed parse leaves the document
 * empty.
 */
#include "QzConfDoc.h"
#include <new>
#include "QZCheck.h"
#include "QZWriteLogFile.h"
#include "QzFile.h"
#include "WceUiCommon.h"

static const WCHAR kClassName[] = u"CQzConfDoc";

namespace {

inline bool IsBlank(WCHAR c) { return c == ' ' || c == '\r' || c == '\t'; }

const WCHAR* SkipBlanks(const WCHAR* p, const WCHAR* pEnd) {
  while (p < pEnd && IsBlank(*p)) ++p;
  return p;
}

}  // namespace

CQzConfDoc::CQzConfDoc() : m_Table(32), m_pMemStr(NULL), m_bLoaded(FALSE), m_bEscape(FALSE) {}

CQzConfDoc::~CQzConfDoc() { Clean(); }

void CQzConfDoc::Clean() {
  // The table's values point into m_pMemStr, so the table is emptied before the text is freed.
  m_Table.RemoveAll();
  delete[] m_pMemStr;
  m_pMemStr = NULL;
  m_bLoaded = FALSE;
  m_bEscape = FALSE;
}

BOOL CQzConfDoc::LoadFile(LPCWSTR pFilePath, BOOL bEscape) {
  if (!QZ_CHECK_NAMED(u"CQzConfDoc::LoadFile", NULL != pFilePath)) return FALSE;
  if (m_bLoaded) {
    QzWriteLogW(3, u"%s::LoadFile(%s), already loaded", kClassName, pFilePath);
    return FALSE;
  }
  DWORD nLen = 0;
  BYTE* pData = WceUiReadFile(pFilePath, &nLen, WceUiGetPackPassword());
  if (pData == NULL) {
    QzWriteLogW(3, u"%s::LoadFile, Call WceUiReadFile %s fail", kClassName, pFilePath);
    return FALSE;
  }
  m_Path.SetString(pFilePath);
  m_bEscape = bEscape;
  BOOL bOk = Parse(pData, nLen);
  delete[] pData;
  return bOk;
}

BOOL CQzConfDoc::LoadData(LPCWSTR pName, const BYTE* pData, DWORD nLen, BOOL bEscape) {
  if (!QZ_CHECK_NAMED(u"CQzConfDoc::LoadData", NULL != pName)) return FALSE;
  if (m_bLoaded) {
    QzWriteLogW(3, u"%s::LoadFile(%s), already loaded", kClassName, pName);
    return FALSE;
  }
  m_Path.SetString(pName);
  m_bEscape = bEscape;
  // The text is copied while parsing, so the caller may free pData afterwards. A length of 0 fails
  // the length test in Parse before the pointer is read.
  return Parse(nLen == 0 ? NULL : pData, nLen);
}

// Checks the mark, parses a terminated copy of the text and leaves the document
// loaded, or empty after any failure.
BOOL CQzConfDoc::Parse(const BYTE* pData, DWORD nLen) {
  LPCWSTR pPath = m_Path.GetString();
  if (nLen < 2 || nLen % 2 != 0) {
    QzWriteLogW(3, u"%s::LoadFile, %s is not a valid UNICODE file, the length is %u", kClassName, pPath,
                (UINT)nLen);
    Clean();
    return FALSE;
  }
  if (pData[0] != 0xFF || pData[1] != 0xFE) {
    QzWriteLogW(3, u"%s::LoadFile %s is not a valid UNICODE format file", kClassName, pPath);
    Clean();
    return FALSE;
  }
  // The mark takes one unit: the 4 bytes FF FE 61 00 leave 1 unit. A file of just the mark leaves
  // 0 and loads as a document without keys.
  const DWORD nUnits = nLen / 2 - 1;
  WCHAR* pText = new (std::nothrow) WCHAR[nUnits + 1];
  BOOL bOk = pText != NULL;
  if (bOk) {
    const BYTE* pSrc = pData + 2;
    for (DWORD i = 0; i < nUnits; ++i) pText[i] = (WCHAR)(pSrc[2 * i] | (pSrc[2 * i + 1] << 8));
    pText[nUnits] = 0;
    bOk = ParseStr(pText, nUnits);
  }
  delete[] pText;
  if (!bOk) {
    QzWriteLogW(3, u"%s::LoadFile, Parse %s fail", kClassName, pPath);
    Clean();
    return FALSE;
  }
  m_bLoaded = TRUE;
  return TRUE;
}

BOOL CQzConfDoc::ParseStr(const WCHAR* pText, DWORD nLen) {
  LPCWSTR pPath = m_Path.GetString();
  DWORD nLines = 1;
  for (DWORD i = 0; i < nLen; ++i) nLines += pText[i] == '\n';

  CPair* pPairs = new (std::nothrow) CPair[nLines];
  // A pair's two terminators take the place of its '=' and its LF, with one unit more for a last
  // line without LF: "a=b", LF, "c=d" is 7 units and gives 8. Escapes make a value shorter.
  WCHAR* pOut = new (std::nothrow) WCHAR[nLen + 1];
  DWORD nPairs = 0;
  DWORD nOut = 0;
  BOOL bOk = pPairs != NULL && pOut != NULL;

  const WCHAR* pEnd = pText + nLen;
  const WCHAR* pNext = pText;
  while (bOk && pNext < pEnd) {
    // Cut the line at its LF (and the CR right before it); note its first '=' and
    // whether a '\' follows that.
    const WCHAR* pLine = pNext;
    const WCHAR* pLineEnd = pLine;
    const WCHAR* pEqual = NULL;
    BOOL bSlash = FALSE;
    for (; pLineEnd < pEnd && *pLineEnd != '\n'; ++pLineEnd) {
      if (pEqual == NULL) {
        if (*pLineEnd == '=') pEqual = pLineEnd;
      } else if (*pLineEnd == '\\') {
        bSlash = TRUE;
      }
    }
    pNext = pLineEnd < pEnd ? pLineEnd + 1 : pEnd;
    if (pLineEnd < pEnd && pLineEnd > pLine && pLineEnd[-1] == '\r') --pLineEnd;

    pLine = SkipBlanks(pLine, pLineEnd);
    // Section headings are skipped like comments, so keys of different sections share one table.
    if (pLine == pLineEnd || *pLine == ';' || *pLine == '[') continue;
    if (pEqual == NULL || pEqual >= pLineEnd) {
      QzWriteLogW(3, u"%s::ParseStr, PrePareLine(%s) fail", kClassName, pPath);
      // One bad line fails the whole load; nothing has been put in the table yet.
      bOk = FALSE;
      break;
    }
    const BOOL bEscapes = m_bEscape && bSlash;
    if (!ParseLine(pLine, pLineEnd, bEscapes, pOut, nOut, pPairs[nPairs])) {
      QzWriteLogW(3, bEscapes ? u"%s::ParseStr, ParseLineWithSlash(%s) fail" : u"%s::ParseStr, ParseLineNoSlash(%s) fail",
                  kClassName, pPath);
      bOk = FALSE;
      break;
    }
    ++nPairs;
  }

  if (bOk) {
    m_pMemStr = new (std::nothrow) WCHAR[nOut > 0 ? nOut : 1];
    bOk = m_pMemStr != NULL && m_Table.InitHashTable((UINT)QzGetPrimeHashSize((int)nPairs), TRUE);
  }
  if (bOk) {
    memcpy(m_pMemStr, pOut, nOut * sizeof(WCHAR));
    for (DWORD i = 0; bOk && i < nPairs; ++i) {
      LPCWSTR pKey = m_pMemStr + pPairs[i].nKey;
      LPCWSTR pOld = NULL;
      BOOL bTemp = m_Table.Lookup(pKey, pOld);
      QZ_ASSERT(!bTemp);  // a key met again: its later value wins
      bOk = m_Table.SetAt(pKey, m_pMemStr + pPairs[i].nValue, FALSE);
    }
  }
  delete[] pPairs;
  delete[] pOut;
  return bOk;
}

// Parses one line (leading blanks skipped, not empty, holding '=') into the next
// key and value of pOut, each terminated.
BOOL CQzConfDoc::ParseLine(const WCHAR* pLine, const WCHAR* pLineEnd, BOOL bSlash, WCHAR* pOut,
                           DWORD& nOut, CPair& rPair) const {
  LPCWSTR pPath = m_Path.GetString();
  LPCWSTR pFunction = bSlash ? u"ParseLineWithSlash" : u"ParseLineNoSlash";
  const WCHAR* p = pLine;
  while (p < pLineEnd && *p != '=' && !IsBlank(*p)) ++p;
  const WCHAR* pKeyEnd = p;
  p = SkipBlanks(p, pLineEnd);
  if (p == pLineEnd) {
    QzWriteLogW(3, u"%s::%s, Parse %s fail, no =", kClassName, pFunction, pPath);
    return FALSE;
  }
  // The key ended at a blank, so a key with a blank inside, such as "my key = 1", stops here at
  // the k.
  if (*p != '=') {
    QzWriteLogW(3, u"%s::%s, Parse %s fail 2", kClassName, pFunction, pPath);
    return FALSE;
  }
  if (pKeyEnd == pLine) {
    QzWriteLogW(3, u"%s::%s, Parse %s fail 3", kClassName, pFunction, pPath);
    return FALSE;
  }

  DWORD n = nOut;
  rPair.nKey = n;
  for (const WCHAR* k = pLine; k < pKeyEnd; ++k) pOut[n++] = *k;
  pOut[n++] = 0;
  rPair.nValue = n;
  // Blanks before the value are dropped, blanks after it stay: "a = b " gives "a" and "b ".
  p = SkipBlanks(p + 1, pLineEnd);
  if (!bSlash) {
    for (; p < pLineEnd; ++p) pOut[n++] = *p;
  } else {
    for (; p < pLineEnd; ++p) {
      if (*p != '\\') {
        pOut[n++] = *p;
        continue;
      }
      if (p + 1 == pLineEnd) {
        QzWriteLogW(3, u"%s::ParseLineWithSlash, Parse %s fail, \\ at the end of the line is not valid", kClassName,
                    pPath);
        return FALSE;
      }
      const WCHAR c = p[1];
      switch (c) {
        case '\\': pOut[n++] = '\\'; break;
        case 'n': pOut[n++] = '\n'; break;
        case 'r': pOut[n++] = '\r'; break;
        case 't': pOut[n++] = '\t'; break;
        // An unknown letter refuses the line, so with escapes on a path must double its
        // backslashes: the \d in C:\dir fails.
        default:
          QzWriteLogW(3, u"%s::ParseLineWithSlash, Parse %s fail, \\%c is not valid", kClassName, pPath, (int)c);
          return FALSE;
      }
      ++p;
    }
  }
  pOut[n++] = 0;
  nOut = n;
  return TRUE;
}

// The returned text belongs to the document and is valid until Clean. A key that is absent gives
// NULL; a key with nothing after its '=' gives an empty text.
LPCWSTR CQzConfDoc::GetValue(LPCWSTR pKey) const {
  if (!QZ_ASSERT(m_bLoaded) || !QZ_ASSERT(NULL != pKey)) return NULL;
  LPCWSTR pValue = NULL;
  return m_Table.Lookup(pKey, pValue) ? pValue : NULL;
}

LPCWSTR CQzConfDoc::GetValue(UINT nKey) const {
  // The digits are written from the end: 305 is stored as 5, 0, 3. The largest UINT has 10 digits,
  // which fit with the terminator, and the do loop gives "0" for 0.
  WCHAR szKey[12];
  WCHAR* p = szKey + 11;
  *p = 0;
  do {
    *--p = (WCHAR)('0' + nKey % 10);
    nKey /= 10;
  } while (nKey != 0);
  return GetValue(p);
}

BOOL QzIsCharInStr(WCHAR ch, LPCWSTR pSet) {
  if (pSet == NULL) return FALSE;
  for (; *pSet; ++pSet) {
    if (*pSet == ch) return TRUE;
  }
  return FALSE;
}

namespace {

// The primes from 17 to 9973.
constexpr int kPrimeCount = 1223;
struct CPrimeTable {
  int a[kPrimeCount];
  constexpr CPrimeTable() : a() {
    bool bComposite[9974] = {};
    for (int v = 2; v * v <= 9973; ++v) {
      if (bComposite[v]) continue;
      for (int m = v * v; m <= 9973; m += v) bComposite[m] = true;
    }
    int n = 0;
    for (int v = 17; v <= 9973; ++v) {
      if (!bComposite[v]) a[n++] = v;
    }
  }
};
constexpr CPrimeTable kPrimes;
static_assert(kPrimes.a[0] == 17 && kPrimes.a[kPrimeCount - 1] == 9973, "prime table");

}  // namespace

int QzGetPrimeHashSize(int n) {
  // A quarter is added as spare room, in 64 bits because an n near the int limit would overflow.
  const long long nWanted = (long long)n + n / 4;
  // Up to 7977 the wanted size is at most 9971, inside the prime table. From here on it is cut to
  // whole hundreds plus 19, so 8000 wants 10000 and gets 10019.
  if (n >= 7978) {
    long long nSize = nWanted / 100 * 100 + 19;
    return nSize > 0x7FFFFFFF ? 0x7FFFFFFF : (int)nSize;
  }
  if (nWanted < 17) return 17;
  // The first neighbouring pair p <= n' <= q gives p.
  int nLow = 0;
  int nHigh = kPrimeCount - 1;
  // The search ends on neighbours around the wanted size: 20 pairs want 25, which lies between 23
  // and 29, so the result is 23. A wanted size that is itself prime gives the prime before it,
  // except 17, which gives 17.
  while (nHigh - nLow > 1) {
    int nMiddle = (nLow + nHigh) / 2;
    if (kPrimes.a[nMiddle] < nWanted) {
      nLow = nMiddle;
    } else {
      nHigh = nMiddle;
    }
  }
  return kPrimes.a[nLow];
}
