/*
 * Turns little-endian UTF-16 XML text into a tree of element records and writes such a tree back
 * as text. A load copies the text into one buffer, splices in the include lines (file and memory
 * loads only) and then parses in place, so names and values are pointers into that buffer, ended
 * by zeros written over the markup. Elements are linked twice: in child lists for look-ups, and in
 * one access list in document order, which also holds comments and declarations and drives saving
 * and cleaning. Edits must keep both lists in step and give new strings their own heap copies. A
 * loaded document refuses another load until Clean has run.
 */
#include "WceUiXml.h"
#include <cstddef>
#include <new>
#include <string>
#include <unordered_set>
#include "QZCheck.h"
#include "QZCommon.h"
#include "QZList.h"
#include "QZWriteLogFile.h"
#include "QzFile.h"
#include "QzKeptFile.h"
#include "WceUiCommon.h"

namespace {

const WCHAR kClassName[] = u"CWceUiXmlDoc";
const WCHAR kIncludeKeyword[] = u"#include_xml";
// Must equal the number of units in kIncludeKeyword: FindSeq compares that many, and the scan for
// the path starts that far behind the match.
const int kIncludeKeywordLen = 12;
// Together with its terminator such a path takes at most 259 units, which fits the MAX_PATH (260)
// buffer it is copied to.
const int kMaxIncludePath = 258;
// Shared by the documents that add a declaration; FreeString recognises it by its address, so it
// is neither copied nor deleted.
WCHAR g_szDeclaration[] = u"<?xml version=\"1.0\" encoding=\"unicode\" standalone=\"yes\" ?>";

inline bool IsXmlSpace(WCHAR c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; }

// The first occurrence of the two or three units of pSub in [p, pEnd), or NULL.
LPWSTR FindSeq(LPWSTR p, LPWSTR pEnd, LPCWSTR pSub, int nSub) {
  // The loop condition keeps p[i] inside the range for every i below nSub. A zero unit does not
  // stop the search; only pEnd does.
  for (; pEnd - p >= nSub; ++p) {
    if (*p != pSub[0]) continue;
    int i = 1;
    while (i < nSub && p[i] == pSub[i]) ++i;
    if (i == nSub) return p;
  }
  return NULL;
}

// The copy comes from new[], which is what FreeString expects of a string outside the document's
// text. NULL means no memory.
LPWSTR CopyString(LPCWSTR p) {
  size_t n = wcslen(p) + 1;
  LPWSTR pCopy = new (std::nothrow) WCHAR[n];
  if (pCopy != NULL) memcpy(pCopy, p, n * sizeof(WCHAR));
  return pCopy;
}

// A piece of the document text during include expansion.
struct XmlSeg {
  // Borrowed: points into the document's text or into an include buffer, so both must outlive the
  // joining of the pieces.
  const BYTE* pData;
  size_t nBytes;
};

}  // namespace

// ---------------------------------------------------------------------------
// Record storage: records are carved from blocks owned by the document, so a
// parse costs a handful of allocations however many elements the text has.

struct CWceUiXmlDoc::CBlock {
  CBlock* pNext;
  size_t nSize;  // bytes of storage after the header
  // Stays a multiple of the record alignment, because AllocRecord rounds each request before
  // adding it.
  size_t nUsed;
  // The three header fields rounded up to the strictest alignment, so that the first record is
  // aligned too. With 8-byte fields and an alignment of 16, 24 bytes become 32.
  static const size_t kHeader = (sizeof(CBlock*) + 2 * sizeof(size_t) + alignof(std::max_align_t) - 1) /
                                alignof(std::max_align_t) * alignof(std::max_align_t);
  BYTE* Data() { return (BYTE*)this + kHeader; }
};

// Hands out the next free bytes of the newest block. A single record is never given back: removing
// an element or attribute frees its strings only, and the storage stays taken until Clean.
void* CWceUiXmlDoc::AllocRecord(size_t nBytes) {
  const size_t kAlign = alignof(std::max_align_t);
  // Rounds up to the alignment so that the next record starts aligned: with an alignment of 16, a
  // request of 40 bytes takes 48.
  nBytes = (nBytes + kAlign - 1) / kAlign * kAlign;
  if (m_pBlocks == NULL || m_pBlocks->nSize - m_pBlocks->nUsed < nBytes) {
    // The first block is sized from the text; each further one doubles, up to 64 KB.
    size_t nSize = m_pBlocks ? m_pBlocks->nSize * 2 : (size_t)m_nMemXmlStr * sizeof(WCHAR);
    // A text of 1000 units asks for about 2000 bytes and gets 4096; later blocks then hold 8192,
    // 16384 and so on up to 65536. The test against nBytes comes last so that a record larger than
    // the cap still fits its block.
    if (nSize < 4096) nSize = 4096;
    if (nSize > 65536) nSize = 65536;
    if (nSize < nBytes) nSize = nBytes;
    BYTE* pMem = new (std::nothrow) BYTE[CBlock::kHeader + nSize];
    // The chain is changed only after this test, so a failed allocation leaves the earlier blocks
    // and their records usable.
    if (pMem == NULL) return NULL;
    CBlock* pBlock = (CBlock*)pMem;
    pBlock->pNext = m_pBlocks;
    pBlock->nSize = nSize;
    pBlock->nUsed = 0;
    m_pBlocks = pBlock;
  }
  void* p = m_pBlocks->Data() + m_pBlocks->nUsed;
  m_pBlocks->nUsed += nBytes;
  return p;
}

// The element is not yet in any list. Until the caller adds it to the access list, Clean will not
// find it to free its strings. Its destructor is not run when the block goes, so nothing may
// depend on it.
CWceUiXmlElem* CWceUiXmlDoc::NewElem(int nType) {
  void* p = AllocRecord(sizeof(CWceUiXmlElem));
  return p ? new (p) CWceUiXmlElem(this, nType) : NULL;
}

CWceUiXmlAttr* CWceUiXmlDoc::NewAttr() {
  void* p = AllocRecord(sizeof(CWceUiXmlAttr));
  if (p == NULL) return NULL;
  CWceUiXmlAttr* pAttr = new (p) CWceUiXmlAttr();
  // NULL strings let FreeAttr run on a record that has not been filled in.
  pAttr->pName = pAttr->pValue = NULL;
  return pAttr;
}

// Decides who owns a string: inside the buffer it goes with the text, outside it was allocated on
// its own. The addresses are compared as integers because ordering pointers into unrelated arrays
// is not defined.
BOOL CWceUiXmlDoc::IsInText(LPCWSTR p) const {
  return m_pMemXmlStr != NULL && (uintptr_t)p >= (uintptr_t)m_pMemXmlStr &&
         (uintptr_t)p < (uintptr_t)(m_pMemXmlStr + m_nMemXmlStr);
}

// Names, values and comment texts that do not lie in the document's text are heap
// copies made by the editing interface (the fixed declaration text excepted).
void CWceUiXmlDoc::FreeString(LPWSTR p) const {
  if (p != NULL && p != g_szDeclaration && !IsInText(p)) delete[] p;
}

void CWceUiXmlDoc::FreeAttr(CWceUiXmlAttr* pAttr) {
  FreeString(pAttr->pName);
  FreeString(pAttr->pValue);
  pAttr->pName = pAttr->pValue = NULL;
}

// Frees the strings of this one record. Children are not visited, only forgotten, so a caller
// removing a subtree has to pass each of its records, as Clean and RemoveChild do along the access
// list.
void CWceUiXmlDoc::FreeElem(CWceUiXmlElem* pElem) {
  // FreeAttr touches only the two strings, so the links read by GetNext afterwards are still
  // valid.
  for (CWceUiXmlAttr* pAttr = pElem->m_AttrList.GetHead(); pAttr != NULL; pAttr = pElem->m_AttrList.GetNext(pAttr))
    FreeAttr(pAttr);
  pElem->m_AttrList.RemoveAll();
  pElem->m_ChildList.RemoveAll();
  FreeString(pElem->m_pTagName);
  FreeString(pElem->m_pRawStart);
  pElem->m_pTagName = pElem->m_pRawStart = pElem->m_pRawEnd = NULL;
}

// ---------------------------------------------------------------------------
// Document

CWceUiXmlDoc::CWceUiXmlDoc()
    : m_pRootElem(NULL),
      m_pMemXmlStr(NULL),
      m_nMemXmlStr(0),
      m_bLoaded(FALSE),
      m_bKeepComments(FALSE),
      m_nStack(0),
      m_AccessList(WCEUI_LINK_OFFSET(CWceUiXmlElem, m_pPreAccess), WCEUI_LINK_OFFSET(CWceUiXmlElem, m_pNextAccess)),
      m_pTextEnd(NULL),
      m_pBlocks(NULL) {
  m_strPath[0] = 0;
  m_szSyntaxError[0] = 0;
}

CWceUiXmlDoc::~CWceUiXmlDoc() { Clean(); }

// Leaves m_szSyntaxError alone, so that the codes of a failed load can still be read after the
// load has cleaned up.
void CWceUiXmlDoc::Clean() {
  // Strings go first: FreeString needs the text range to tell heap copies from parsed strings, and
  // the records themselves lie in the blocks deleted next.
  for (CWceUiXmlElem* pElem = m_AccessList.GetHead(); pElem != NULL; pElem = m_AccessList.GetNext(pElem))
    FreeElem(pElem);
  m_AccessList.RemoveAll();
  while (m_pBlocks != NULL) {
    CBlock* pNext = m_pBlocks->pNext;
    // Deleted as the BYTE array it was allocated as.
    delete[] (BYTE*)m_pBlocks;
    m_pBlocks = pNext;
  }
  delete[] m_pMemXmlStr;
  m_pMemXmlStr = NULL;
  m_nMemXmlStr = 0;
  m_pTextEnd = NULL;
  m_pRootElem = NULL;
  m_strPath[0] = 0;
  m_nStack = 0;
  m_bKeepComments = FALSE;
  m_bLoaded = FALSE;
}

BOOL CWceUiXmlDoc::LoadXmlFile(LPCWSTR pFilePath, BOOL bKeepComments) {
  if (!QZ_CHECK(NULL != pFilePath)) return FALSE;
  if (m_bLoaded) {
    QzWriteLogW(3, u"%s::LoadXmlFile, can not load %s, call clean first", kClassName, pFilePath);
    return FALSE;
  }
  // Cleared before the read, so that a file that cannot be read does not leave the codes of an
  // earlier load behind.
  m_szSyntaxError[0] = 0;
  DWORD nSize = 0;
  BYTE* pData = QzReadKeptFile(pFilePath, &nSize, WceUiGetPackPassword());
  if (pData == NULL) {
    QzWriteLogW(3, u"%s::LoadXmlFile, WceUiReadFile %s fail", kClassName, pFilePath);
    return FALSE;
  }
  // The units are copied into the document's own buffer, so the file data can be deleted whatever
  // the result.
  BOOL bOk = LoadXmlMem(pData, nSize, pFilePath, bKeepComments);
  delete[] pData;
  return bOk;
}

// The path is not opened here: it is the base folder for relative includes, the name in log lines
// and the target of a later Save. The data must start with the byte-order mark FF FE.
BOOL CWceUiXmlDoc::LoadXmlMem(const BYTE* pData, DWORD nSize, LPCWSTR pFilePath, BOOL bKeepComments) {
  if (!QZ_CHECK(NULL != pFilePath)) return FALSE;
  if (!QZ_CHECK(NULL != pData || 0 == nSize)) return FALSE;
  if (m_bLoaded) {
    QzWriteLogW(3, u"%s::LoadXmlFile, can not load %s, call clean first", kClassName, pFilePath);
    return FALSE;
  }
  Clean();
  m_szSyntaxError[0] = 0;
  size_t nPathLen = wcslen(pFilePath);
  // Leaves room for the terminator in a MAX_PATH buffer, which ExpandIncludes also relies on when
  // it copies the folder part.
  if (nPathLen >= MAX_PATH) {
    QzWriteLogW(3, u"%s::LoadXmlFile, the path %.64s... is %d units long, too long", kClassName, pFilePath,
                (int)nPathLen);
    return FALSE;
  }
  // Four bytes are the byte-order mark and one unit, so an empty document file is refused here,
  // unlike an empty include file.
  if (nSize < 4) {
    QzWriteLogW(3, u"%s::LoadXmlFile, the length of %s is less than 4", kClassName, pFilePath);
    return FALSE;
  }
  if (nSize & 1) {
    QzWriteLogW(3, u"%s::LoadXmlFile, the length of %s is odd number, not a UNICODE file", kClassName, pFilePath);
    return FALSE;
  }
  if (pData[0] != 0xFF || pData[1] != 0xFE) {
    QzWriteLogW(3, u"%s::LoadXmlFile, %s is not a UNICODE file", kClassName, pFilePath);
    return FALSE;
  }
  // The units without the byte-order mark: 10 bytes give 4 units, an array of 5 and an
  // m_nMemXmlStr of 5, as that count includes the terminator.
  int nUnits = (int)(nSize / 2 - 1);
  m_pMemXmlStr = nSize < 0x7FFFFFFF ? new (std::nothrow) WCHAR[nUnits + 1] : NULL;
  if (m_pMemXmlStr == NULL) {
    QzWriteLogW(3, u"%s::LoadXmlFile, no memory for %s", kClassName, pFilePath);
    return FALSE;
  }
  // Putting each unit together from two bytes works for any alignment of pData.
  for (int i = 0; i < nUnits; ++i) m_pMemXmlStr[i] = (WCHAR)(pData[2 + 2 * i] | (pData[3 + 2 * i] << 8));
  m_pMemXmlStr[nUnits] = 0;
  m_nMemXmlStr = nUnits + 1;
  // Has to follow Clean, which empties the path, and precede ExpandIncludes and SyntaxError, which
  // read it.
  memcpy(m_strPath, pFilePath, (nPathLen + 1) * sizeof(WCHAR));

  // Comes before parsing because it may replace the whole buffer, while parsed records keep
  // pointers into it.
  if (!ExpandIncludes()) {
    Clean();
    return FALSE;
  }
  // Set after Clean, which resets it, and before ParseText, which reads it for each comment.
  m_bKeepComments = bKeepComments;
  if (!ParseText()) {
    SyntaxError(u"LoadXmlFile", u"030");
    Clean();
    return FALSE;
  }
  m_bLoaded = TRUE;
  return TRUE;
}

// Parses a private copy of the string, without a byte-order mark and without expanding include
// lines. The path stays empty, so Save refuses such a document while SaveFile with a path works.
BOOL CWceUiXmlDoc::LoadXmlStr(LPCWSTR pXmlStr, BOOL bKeepComments) {
  if (!QZ_ASSERT(NULL != pXmlStr) || !QZ_ASSERT(0 != pXmlStr[0])) return FALSE;
  if (m_bLoaded) {
    QzWriteLogW(3, u"%s::LoadXmlStr fail, please call Clean first", kClassName);
    return FALSE;
  }
  Clean();
  m_szSyntaxError[0] = 0;
  m_pMemXmlStr = CopyString(pXmlStr);
  if (m_pMemXmlStr == NULL) return FALSE;
  m_nMemXmlStr = (int)wcslen(m_pMemXmlStr) + 1;
  m_bKeepComments = bKeepComments;
  if (!ParseText()) {
    Clean();
    return FALSE;
  }
  m_bLoaded = TRUE;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Include expansion

BYTE* CWceUiXmlDoc::ReadIncludeFile(LPCWSTR pPath, DWORD* pnSize) {
  *pnSize = 0;
  // On success the caller owns the buffer, which still begins with the byte-order mark if the file
  // has one. Each failure returns NULL with *pnSize at 0.
  DWORD nSize = 0;
  BYTE* pData = QzReadKeptFile(pPath, &nSize, WceUiGetPackPassword());
  if (pData == NULL) {
    QzWriteLogW(3, u"%s::ReadIncludeFile, WceUiReadFile %s fail", kClassName, pPath);
    return NULL;
  }
  if (nSize & 1) {
    QzWriteLogW(3, u"%s::ReadIncludeFile, %s is not a UNICODE file 1", kClassName, pPath);
    delete[] pData;
    return NULL;
  }
  // A file of 0 bytes, like one holding only the byte-order mark, is an empty include.
  if (nSize != 0 && (pData[0] != 0xFF || pData[1] != 0xFE)) {
    QzWriteLogW(3, u"%s::ReadIncludeFile,%s is not a UNICODE file 2", kClassName, pPath);
    delete[] pData;
    return NULL;
  }
  *pnSize = nSize;
  return pData;
}

// Cuts the text into pieces, the stretches between include lines and the contents of the included
// files, and joins them into a new buffer. Included text is not searched again, so an include line
// inside it is not expanded. On failure the old buffer stays in place for the caller to clean.
BOOL CWceUiXmlDoc::ExpandIncludes() {
  LPWSTR pText = m_pMemXmlStr;
  // The units without the terminator, so an index below n is a unit of the text.
  const int n = m_nMemXmlStr - 1;
  QZList<XmlSeg> segList(10);
  QZList<BYTE*> bufList(10);
  size_t nTotalBytes = 0;
  int nCopied = 0;  // start of the text not yet taken into a piece
  BOOL bOk = TRUE;

  // The folder of the including file, with its separator: the base of relative paths.
  WCHAR szBase[MAX_PATH];
  // Cuts the path behind its last separator: "skin\main.xml" gives "skin\" and an nBase of 5, a
  // bare file name gives 0.
  int nBase = (int)wcslen(m_strPath);
  while (nBase > 0 && m_strPath[nBase - 1] != u'\\' && m_strPath[nBase - 1] != u'/') --nBase;
  memcpy(szBase, m_strPath, nBase * sizeof(WCHAR));
  szBase[nBase] = 0;

  for (int i = 0; i + kIncludeKeywordLen <= n;) {
    LPWSTR pKey = FindSeq(pText + i, pText + n, kIncludeKeyword, kIncludeKeywordLen);
    if (pKey == NULL) break;
    int k = (int)(pKey - pText);
    // Each "continue" below leaves the line in the text as it stands and searches on from the next
    // unit.
    i = k + 1;  // where the search goes on when this is no include line
    // Only blanks, CRs and TABs may stand before the keyword on its line.
    int nLineStart = k;
    // Moves back over the indentation so that it is dropped with the line. Text before the keyword
    // on the same line makes the next test reject it.
    while (nLineStart > 0 && (pText[nLineStart - 1] == u' ' || pText[nLineStart - 1] == u'\r' ||
                              pText[nLineStart - 1] == u'\t'))
      --nLineStart;
    if (nLineStart > 0 && pText[nLineStart - 1] != u'\n') continue;
    // Blanks, "path", blanks, then the end of the text, LF or CR LF.
    int p = k + kIncludeKeywordLen;
    while (p < n && (pText[p] == u' ' || pText[p] == u'\t')) ++p;
    if (p >= n || pText[p] != u'"') continue;
    int nPathStart = ++p;
    while (p < n && pText[p] != u'"' && pText[p] != u'\r' && pText[p] != u'\n' && pText[p] != 0) ++p;
    if (p >= n || pText[p] != u'"') continue;
    int nPathLen = p - nPathStart;
    if (nPathLen < 1 || nPathLen > kMaxIncludePath) continue;
    ++p;
    while (p < n && (pText[p] == u' ' || pText[p] == u'\t')) ++p;
    // Lies behind the line break, so the break goes with the line: CR LF at 40 and 41 gives 42. A
    // CR without LF does not end an include line.
    int nLineEnd;
    if (p == n)
      nLineEnd = n;
    else if (pText[p] == u'\n')
      nLineEnd = p + 1;
    else if (pText[p] == u'\r' && p + 1 < n && pText[p + 1] == u'\n')
      nLineEnd = p + 2;
    else
      continue;

    WCHAR szPath[MAX_PATH];
    memcpy(szPath, pText + nPathStart, nPathLen * sizeof(WCHAR));
    szPath[nPathLen] = 0;
    // A relative path resolves to at most base + path units; refuse what does not fit.
    BOOL bAbsolute = (nPathLen >= 2 && (szPath[0] == u'\\' || szPath[1] == u':')) ||
                     (nPathLen == 1 && (szPath[0] == u'\\' || szPath[0] == u'/'));
    // With a base of 200 units a path of 58 makes exactly 260 and passes, one of 59 is refused.
    // bAbsolute matters for this test only: "c:\a.xml" and "\a.xml" skip it, while QzGetRealPath
    // receives path and base in either case.
    if (!bAbsolute && nBase + nPathLen + 2 > MAX_PATH) {
      QzWriteLogW(3, u"%s::LoadXmlFile, the include path %.64s... does not fit a path buffer", kClassName,
                  szPath);
      bOk = FALSE;
      break;
    }
    WCHAR szRealPath[MAX_PATH];
    if (!QzGetRealPath(szRealPath, szPath, szBase)) {
      QzWriteLogW(3, u"%s::LoadXmlFile, the include path %.64s... can not be resolved", kClassName, szPath);
      bOk = FALSE;
      break;
    }
    DWORD nIncSize = 0;
    BYTE* pInc = ReadIncludeFile(szRealPath, &nIncSize);
    // Once in bufList the buffer is freed at the end of the method. If it did not get there, it is
    // deleted here, where NULL does no harm.
    if (pInc == NULL || bufList.AddTail(pInc) == NULL) {
      delete[] pInc;
      bOk = FALSE;
      break;
    }
    // The text since the previous include line, possibly of length 0.
    XmlSeg before = {(const BYTE*)(pText + nCopied), (size_t)(nLineStart - nCopied) * sizeof(WCHAR)};
    // Skips the byte-order mark, which would otherwise land in the middle of the joined text. A
    // file without text contributes 0 bytes.
    XmlSeg included = {pInc + 2, nIncSize >= 2 ? (size_t)nIncSize - 2 : 0};
    if (segList.AddTail(before) == NULL || segList.AddTail(included) == NULL) {
      bOk = FALSE;
      break;
    }
    nTotalBytes += before.nBytes + included.nBytes;
    // Both positions jump behind the line: nCopied keeps it out of the next piece, and i keeps its
    // path from being searched.
    nCopied = nLineEnd;
    i = nLineEnd;
  }

  // Without a single include line the original buffer is kept and nothing is copied.
  if (bOk && !segList.IsEmpty()) {
    XmlSeg rest = {(const BYTE*)(pText + nCopied), (size_t)(n - nCopied) * sizeof(WCHAR)};
    nTotalBytes += rest.nBytes;
    // Divides evenly: the pieces of the document are whole units, and include files of odd size
    // were refused.
    size_t nUnits = nTotalBytes / sizeof(WCHAR);
    // The limit keeps the unit count, terminator included, within an int and its size in bytes
    // below 2 GB.
    LPWSTR pNew = nUnits < 0x3FFFFFFF ? new (std::nothrow) WCHAR[nUnits + 1] : NULL;
    if (pNew == NULL || segList.AddTail(rest) == NULL) {
      QzWriteLogW(3, u"%s::LoadXmlFile, no memory to include files in %s", kClassName, m_strPath);
      delete[] pNew;
      bOk = FALSE;
    } else {
      BYTE* pOut = (BYTE*)pNew;
      for (QZPOSITION pos = segList.GetHeadPosition(); pos != NULL;) {
        const XmlSeg& seg = segList.GetNext(pos);
        memcpy(pOut, seg.pData, seg.nBytes);
        pOut += seg.nBytes;
      }
      pNew[nUnits] = 0;
      // Only now can the old text go, since the pieces just copied pointed into it.
      delete[] m_pMemXmlStr;
      m_pMemXmlStr = pNew;
      m_nMemXmlStr = (int)nUnits + 1;
    }
  }
  // Reached on success and failure alike, so the include buffers are freed on either path.
  for (QZPOSITION pos = bufList.GetHeadPosition(); pos != NULL;) delete[] bufList.GetNext(pos);
  return bOk;
}

// ---------------------------------------------------------------------------
// Parser

void CWceUiXmlDoc::SyntaxError(LPCWSTR pFunction, LPCWSTR pCode) {
  // Each level adds its own code on the way out, innermost first: a value missing after '=' in an
  // opening tag of a loaded file leaves "027 015 009 030".
  QzWriteLogW(3, u"%s::%s, (%s) syntax error %s", kClassName, pFunction, m_strPath, pCode);
  size_t n = wcslen(m_szSyntaxError);
  // Room for a space, three digits and the terminator; a code that does not fit is only logged.
  // Just three units are copied because some callers append an explanation to the code.
  if (n + 5 <= ARRAYSIZE(m_szSyntaxError)) {
    if (n != 0) m_szSyntaxError[n++] = u' ';
    for (int i = 0; i < 3; ++i) m_szSyntaxError[n++] = pCode[i];
    m_szSyntaxError[n] = 0;
  }
}

// A zero unit inside the text ends it early, as the length is taken with wcslen. The trimming lets
// ParseXml recognise the end by position alone.
BOOL CWceUiXmlDoc::ParseText() {
  // The text ends at its terminator; trailing white space becomes terminators.
  LPWSTR pEnd = m_pMemXmlStr + wcslen(m_pMemXmlStr);
  while (pEnd > m_pMemXmlStr && IsXmlSpace(pEnd[-1])) *--pEnd = 0;
  m_pTextEnd = pEnd;
  m_nStack = 0;
  return ParseXml();
}

// Each round starts at a '<' and consumes one comment, declaration or tag. Text directly behind an
// opening tag was already skipped by ParseXmlTag, so other text found here stands behind a
// comment, a declaration, a closing or a self-closing tag, or outside the root, and is an error.
BOOL CWceUiXmlDoc::ParseXml() {
  LPWSTR p = m_pMemXmlStr;
  LPWSTR pEnd = m_pTextEnd;
  for (;;) {
    while (p < pEnd && IsXmlSpace(*p)) ++p;
    if (p == pEnd) {
      // Elements still on the stack at the end were never closed.
      if (m_nStack == 0) return TRUE;
      SyntaxError(u"ParseXml", u"011");
      return FALSE;
    }
    if (*p != u'<') {
      SyntaxError(u"ParseXml", u"010,attention:<a><x></x>err</a> is not supported");
      return FALSE;
    }
    // The shortest complete forms, "<a/>" and "</a>", have four units. A final "<a>" could not be
    // valid anyway, as its closing tag would be missing.
    if (pEnd - p < 4) {
      SyntaxError(u"ParseXml", u"001");
      return FALSE;
    }
    if (p[1] == u'!') {
      if (pEnd - p < 7) {
        SyntaxError(u"ParseXml", u"002");
        return FALSE;
      }
      if (p[2] != u'-' || p[3] != u'-') {
        SyntaxError(u"ParseXml", u"003");
        return FALSE;
      }
      // Starts behind the opening dashes so that they cannot serve as the closing ones; the
      // shortest comment is "<!---->", the seven units tested above.
      LPWSTR pClose = FindSeq(p + 4, pEnd, u"-->", 3);
      if (pClose == NULL) {
        SyntaxError(u"ParseXml", u"004");
        return FALSE;
      }
      // Without the flag a comment leaves no record, so it will be absent from a saved document.
      if (m_bKeepComments) {
        CWceUiXmlElem* pComment = NewElem(XML_ELEM_COMMENT);
        if (pComment == NULL) return FALSE;
        pComment->m_pRawStart = p;
        // The raw end is the last unit itself, the '>', not the position behind it; the
        // declaration below and AddComment follow the same rule.
        pComment->m_pRawEnd = pClose + 2;
        m_AccessList.AddTail(pComment);
      }
      p = pClose + 3;
      continue;
    }
    if (p[1] == u'?') {
      if (pEnd - p < 7) {
        SyntaxError(u"ParseXml", u"006");
        return FALSE;
      }
      if (p[2] != u'x' || p[3] != u'm' || p[4] != u'l') {
        SyntaxError(u"ParseXml", u"007");
        return FALSE;
      }
      LPWSTR pClose = FindSeq(p + 5, pEnd, u"?>", 2);
      if (pClose == NULL) {
        SyntaxError(u"ParseXml", u"008");
        return FALSE;
      }
      // Declarations are recorded whatever the comment flag says. Like comments they join only the
      // access list and have no parent.
      CWceUiXmlElem* pDecl = NewElem(XML_ELEM_DECLARATION);
      if (pDecl == NULL) return FALSE;
      pDecl->m_pRawStart = p;
      pDecl->m_pRawEnd = pClose + 1;
      m_AccessList.AddTail(pDecl);
      p = pClose + 2;
      continue;
    }
    LPWSTR pNext = NULL;
    if (!ParseXmlTag(p, &pNext)) {
      SyntaxError(u"ParseXml", u"009");
      return FALSE;
    }
    p = pNext;
  }
}

BOOL CWceUiXmlDoc::PlaceElem(CWceUiXmlElem* pElem) {
  // An empty stack means the element is a root, and a document may have only one: "<a/><b/>" fails
  // at the second tag.
  if (m_nStack == 0) {
    if (m_pRootElem != NULL) return FALSE;
    m_pRootElem = pElem;
    pElem->m_nDepth = 0;
    pElem->m_pParent = NULL;
    return TRUE;
  }
  CWceUiXmlElem* pParent = m_TagStack[m_nStack - 1].pElem;
  pElem->m_nDepth = pParent->m_nDepth + 1;
  pElem->m_pParent = pParent;
  pParent->m_ChildList.AddTail(pElem);
  return TRUE;
}

// Handles one tag and reports in *ppNext where parsing goes on. It writes terminators into the
// text, so a tag can be parsed only once, and positions must be found before the units that mark
// them are overwritten.
BOOL CWceUiXmlDoc::ParseXmlTag(LPWSTR pTag, LPWSTR* ppNext) {
  LPWSTR pEnd = m_pTextEnd;
  // The tag ends at the first '>' (so a '>' inside a value ends it early).
  LPWSTR pGt = pTag + 1;
  while (pGt < pEnd && *pGt != u'>') ++pGt;
  if (pGt == pEnd) {
    SyntaxError(u"ParseXmlTag", u"012");
    return FALSE;
  }
  BOOL bClosing = pTag[1] == u'/';
  BOOL bSelfClosing = pGt[-1] == u'/';
  // Refuses "</a/>", which would be both at once.
  if (bClosing && bSelfClosing) {
    SyntaxError(u"ParseXmlTag", u"026");
    return FALSE;
  }

  if (bClosing) {
    LPWSTR pName = pTag + 2;
    LPWSTR pNameEnd = pName;
    while (pNameEnd < pGt && !IsXmlSpace(*pNameEnd)) ++pNameEnd;
    if (pNameEnd == pName) {
      SyntaxError(u"ParseXmlTag", u"023");
      return FALSE;
    }
    if (m_nStack == 0) {
      SyntaxError(u"ParseXmlTag", u"024");
      return FALSE;
    }
    *pNameEnd = 0;
    // The terminator may have replaced the '>' itself, which is why the next position comes from
    // pGt. Names match without case, so "</ITEM>" closes "<item>", and anything behind a blank in
    // the closing tag is ignored.
    if (_wcsicmp(pName, m_TagStack[m_nStack - 1].pTagName) != 0) {
      SyntaxError(u"ParseXmlTag", u"025");
      return FALSE;
    }
    --m_nStack;
    *ppNext = pGt + 1;
    return TRUE;
  }

  // Opening or self-closing tag: '<', name, attributes, ['/'] '>'.
  LPWSTR pContentEnd = bSelfClosing ? pGt - 1 : pGt;
  LPWSTR pName = pTag + 1;
  LPWSTR pNameEnd = pName;
  while (pNameEnd < pContentEnd && !IsXmlSpace(*pNameEnd)) ++pNameEnd;
  if (pNameEnd == pName) {
    SyntaxError(u"ParseXmlTag", bSelfClosing ? u"019" : u"013");
    return FALSE;
  }
  for (LPWSTR p = pName; p < pNameEnd; ++p) {
    if (*p == u'=') {
      SyntaxError(u"ParseXmlTag", bSelfClosing ? u"020" : u"014");
      return FALSE;
    }
  }
  CWceUiXmlElem* pElem = NewElem(XML_ELEM_NORMAL);
  if (pElem == NULL) return FALSE;
  // Added before the attributes are read, so that Clean finds the record if a later step fails.
  // This also puts a parent ahead of its children in document order.
  m_AccessList.AddTail(pElem);
  pElem->m_pTagName = pName;
  // In <item id="1"> the name spans 1 to 4, the blank is at 5, the attributes start at 6 and
  // pContentEnd is 12. With no attributes the range is empty, and the terminator lands on the '/'
  // or '>'.
  LPWSTR pAttrs = pNameEnd < pContentEnd ? pNameEnd + 1 : pContentEnd;
  *pNameEnd = 0;
  if (!HandleXmlTagContent(pElem, pAttrs, pContentEnd)) {
    SyntaxError(u"ParseXmlTag", bSelfClosing ? u"021" : u"015");
    return FALSE;
  }
  if (!PlaceElem(pElem)) {
    SyntaxError(u"ParseXmlTag", bSelfClosing ? u"022" : u"016");
    return FALSE;
  }
  // A self-closing element has no content, so it does not go on the stack and needs no free entry
  // there.
  if (bSelfClosing) {
    *ppNext = pGt + 1;
    return TRUE;
  }
  if (m_nStack >= XML_TAG_STACK_SIZE) {
    SyntaxError(u"ParseXmlTag", u"017");
    return FALSE;
  }
  m_TagStack[m_nStack].pElem = pElem;
  m_TagStack[m_nStack].pTagName = pName;
  ++m_nStack;
  // Element text is skipped up to the next tag.
  LPWSTR pNext = pGt + 1;
  while (pNext < pEnd && *pNext != u'<') ++pNext;
  // An opening tag needs at least its closing tag behind it, so reaching the end here is an error.
  if (pNext == pEnd) {
    SyntaxError(u"ParseXmlTag", u"018");
    return FALSE;
  }
  *ppNext = pNext;
  return TRUE;
}

namespace {

// A tag's attribute names folded without case (as _wcsicmp compares them), once the
// tag has more than a few: a look-up along the element's attributes for each new one
// made a tag of thousands of attributes take seconds.
const int kFewAttributes = 16;
// Folds a copy, so the name in the text keeps its case for look-ups and saving.
std::u16string FoldedName(LPCWSTR pName) {
  std::u16string folded(pName);
  for (char16_t& c : folded) c = towlower(c);
  return folded;
}

}  // namespace

// Reads name, '=', quoted value until the range is used up. Values are taken as they stand,
// without decoding entities, and blanks between two attributes are optional. FALSE leaves the
// attributes read so far on the element for Clean.
BOOL CWceUiXmlDoc::HandleXmlTagContent(CWceUiXmlElem* pElem, LPWSTR p, LPWSTR pEnd) {
  std::unordered_set<std::u16string> names;
  for (;;) {
    while (p < pEnd && IsXmlSpace(*p)) ++p;
    if (p == pEnd) return TRUE;
    LPWSTR pName = p;
    while (p < pEnd && *p != u'=' && !IsXmlSpace(*p)) ++p;
    if (p == pEnd) return FALSE;
    LPWSTR pNameEnd = p;
    if (*p != u'=') {
      while (p < pEnd && IsXmlSpace(*p)) ++p;
      if (p == pEnd || *p != u'=') return FALSE;
    }
    // Catches an '=' with no name in front of it.
    if (pNameEnd == pName) return FALSE;
    ++p;
    while (p < pEnd && IsXmlSpace(*p)) ++p;
    if (p == pEnd) {
      SyntaxError(u"HandleXmlTagContent", u"027");
      return FALSE;
    }
    // Whichever quote opens the value must close it, so the other kind may appear inside: 'say
    // "x"' is one value.
    WCHAR quote = *p;
    if (quote != u'"' && quote != u'\'') return FALSE;
    LPWSTR pValue = ++p;
    while (p < pEnd && *p != quote) ++p;
    if (p == pEnd) {
      SyntaxError(u"HandleXmlTagContent", u"028");
      return FALSE;
    }
    *pNameEnd = 0;
    *p++ = 0;
    // Both terminators could be written only once the '=' and the closing quote had been passed,
    // since the first may replace the '='.
    BOOL bAdded;
    if (pElem->GetAttributeCount() < kFewAttributes) {
      bAdded = pElem->AddAttribute(pName, pValue);
    } else {
      // Runs once, when the 17th attribute arrives: the 16 names already stored are entered, and
      // from then on the set alone detects a repeat. A repeated name fails the insert and is not
      // appended.
      if (names.empty())
        for (CWceUiXmlAttr* pAttr = pElem->GetFirstAttribute(); pAttr; pAttr = pElem->GetNextAttribute(pAttr))
          names.insert(FoldedName(pAttr->pName));
      bAdded = names.insert(FoldedName(pName)).second && pElem->AppendAttribute(pName, pValue);
    }
    // Also reached when there is no memory for the record.
    if (!bAdded) {
      SyntaxError(u"HandleXmlTagContent", u"029");
      return FALSE;
    }
  }
}

// ---------------------------------------------------------------------------
// Writer

namespace {

// Counts the units of the output, and writes them when it has a buffer.
class CXmlWriter {
 public:
  // The caller runs the same writing code twice, first with NULL to learn the length, then with a
  // buffer of that length. No method checks for space, so both passes must put out the same units.
  explicit CXmlWriter(LPWSTR pOut) : m_pOut(pOut) {}
  void Put(WCHAR c) {
    if (m_pOut) m_pOut[m_n] = c;
    ++m_n;
  }
  void Put(LPCWSTR p, size_t n) {
    if (m_pOut) memcpy(m_pOut + m_n, p, n * sizeof(WCHAR));
    m_n += n;
  }
  void Put(LPCWSTR p) { Put(p, wcslen(p)); }
  void Tabs(int n) {
    for (int i = 0; i < n; ++i) Put(u'\t');
  }
  void EndLine() {
    Put(u'\r');
    Put(u'\n');
  }
  // Expects an element whose opening tag stood on its own line, and indents the closing tag to
  // match it.
  void Close(const CWceUiXmlElem* pElem) {
    Tabs(pElem->GetDepth());
    Put(u'<');
    Put(u'/');
    Put(pElem->GetTagName());
    Put(u'>');
    EndLine();
  }
  size_t Length() const { return m_n; }

 private:
  LPWSTR m_pOut;
  size_t m_n = 0;
};

// A tag name the parser reads back as the same tag. A name ending in '/' can only
// be written self-closing: its closing tag would end in "/>".
bool IsWritableTagName(LPCWSTR p, bool bHasChildren) {
  // After '<' these first units would make the parser see a closing tag, a comment or a
  // declaration.
  if (p == NULL || p[0] == 0 || p[0] == u'/' || p[0] == u'!' || p[0] == u'?') return false;
  size_t n = 0;
  for (; p[n] != 0; ++n)
    if (IsXmlSpace(p[n]) || p[n] == u'>' || p[n] == u'=') return false;
  // n is at least 1 here because the empty name was refused above.
  return !(bHasChildren && p[n - 1] == u'/');
}

bool IsWritableAttrName(LPCWSTR p) {
  if (p == NULL || p[0] == 0) return false;
  for (; *p != 0; ++p)
    if (IsXmlSpace(*p) || *p == u'>' || *p == u'=') return false;
  return true;
}

// The quote a value can be written in (0 when none: it holds both quotes or '>').
WCHAR QuoteFor(LPCWSTR p) {
  // The parser ends a tag at the first '>', even inside quotes, and nothing is escaped on writing,
  // so such a value has no written form. A value with only double quotes gets single ones;
  // otherwise double quotes are preferred.
  if (p == NULL) return 0;
  bool bDouble = false, bSingle = false;
  for (; *p != 0; ++p) {
    if (*p == u'>') return 0;
    if (*p == u'"') bDouble = true;
    if (*p == u'\'') bSingle = true;
  }
  if (!bDouble) return u'"';
  return bSingle ? 0 : u'\'';
}

}  // namespace

// Writes the records from pStart on (or only counts them when pOut is NULL).
// Returns the number of units, or -1 when a record could not be read back.
int CWceUiXmlDoc::WriteRecords(CWceUiXmlElem* pStart, LPWSTR pOut) {
  // Follows the access list and derives the closing tags from the depths, without recursion.
  // Element text was not kept by the parser, so it does not appear in the output.
  CXmlWriter w(pOut);
  // With -1, the start at a comment or declaration, no element counts as outside, and writing runs
  // to the end of the document. An element as start limits the output to its own subtree.
  const int nStartDepth = pStart->m_type == XML_ELEM_NORMAL ? pStart->m_nDepth : -1;
  CWceUiXmlElem* pPrev = NULL;  // the element written last
  for (CWceUiXmlElem* pRec = pStart; pRec != NULL; pRec = m_AccessList.GetNext(pRec)) {
    if (pRec->m_type != XML_ELEM_NORMAL) {
      // A comment or declaration, indented like the next element after it.
      LPCWSTR pRaw = pRec->m_pRawStart;
      int nRaw = pRec->GetRawLength();
      // The first "-->" must be the one at the very end. A comment set to "a-->b" would end after
      // the a when read back, so it is refused.
      if (pRec->m_type == XML_ELEM_COMMENT && FindSeq((LPWSTR)pRaw + 4, (LPWSTR)pRaw + nRaw, u"-->", 3) !=
                                                  pRaw + nRaw - 3)
        return -1;
      int nDepth = 0;
      // Behind the last element there is none to align with, and the depth stays 0.
      for (CWceUiXmlElem* pNext = m_AccessList.GetNext(pRec); pNext != NULL; pNext = m_AccessList.GetNext(pNext)) {
        if (pNext->m_type == XML_ELEM_NORMAL) {
          nDepth = pNext->m_nDepth;
          break;
        }
      }
      w.Tabs(nDepth);
      w.Put(pRaw, nRaw);
      w.EndLine();
      continue;
    }
    // An element no deeper than the start lies outside its subtree, which is contiguous in
    // document order.
    if (pRec != pStart && pRec->m_nDepth <= nStartDepth) break;
    // Close the open elements that end before this one.
    if (pPrev != NULL && pRec->m_nDepth <= pPrev->m_nDepth) {
      // Starts at the parent because pPrev had no children and closed itself. After c at depth 2
      // inside b at depth 1, a next element at depth 1 closes b alone, and one at depth 3 would
      // close nothing.
      for (CWceUiXmlElem* p = pPrev->m_pParent; p != NULL && p->m_nDepth >= pRec->m_nDepth; p = p->m_pParent)
        w.Close(p);
    }
    if (!IsWritableTagName(pRec->m_pTagName, pRec->m_ChildList.GetCount() != 0)) return -1;
    w.Tabs(pRec->m_nDepth);
    w.Put(u'<');
    w.Put(pRec->m_pTagName);
    for (CWceUiXmlAttr* pAttr = pRec->m_AttrList.GetHead(); pAttr != NULL; pAttr = pRec->m_AttrList.GetNext(pAttr)) {
      WCHAR quote = QuoteFor(pAttr->pValue);
      if (quote == 0 || !IsWritableAttrName(pAttr->pName)) return -1;
      w.Put(u' ');
      w.Put(pAttr->pName);
      w.Put(u'=');
      w.Put(quote);
      w.Put(pAttr->pValue);
      w.Put(quote);
    }
    // Must agree with the loops that call Close: an element with children stays open here and gets
    // its closing tag there.
    if (pRec->m_ChildList.GetCount() == 0) w.Put(u'/');
    w.Put(u'>');
    w.EndLine();
    pPrev = pRec;
  }
  if (pPrev != NULL) {
    // Closes what is still open, from the last parent up to the start element, or up to the root
    // for a start depth of -1.
    for (CWceUiXmlElem* p = pPrev->m_pParent; p != NULL && p->m_nDepth >= nStartDepth; p = p->m_pParent) w.Close(p);
  }
  if (w.Length() > 0x3FFFFFFF) return -1;
  return (int)w.Length();
}

// The caller receives a zero-terminated string and releases it with delete[]; on failure the
// pointer is NULL.
BOOL CWceUiXmlDoc::SaveElemToString(LPWSTR* ppNewXmlString, CWceUiXmlElem* pXmlElem) {
  if (!QZ_CHECK(NULL != ppNewXmlString)) return FALSE;
  *ppNewXmlString = NULL;
  if (!m_bLoaded) return FALSE;
  if (!QZ_CHECK(NULL != pXmlElem)) return FALSE;
  // A comment at the head of the list stands for the whole document, which is how SaveToString
  // passes it. Elsewhere it has no content of its own to save.
  if (pXmlElem->m_type == XML_ELEM_COMMENT && pXmlElem != m_AccessList.GetHead()) {
    QzWriteLogW(3, u"%s::SaveElemToString, pXmlElem->m_type is XML_ELEM_COMMENT, can not save", kClassName);
    return FALSE;
  }
  // The counting pass also finds whatever cannot be written, so the second pass over the unchanged
  // records needs no check.
  int n = WriteRecords(pXmlElem, NULL);
  if (n < 0) {
    QzWriteLogW(3, u"%s::SaveElemToString, (%s) a name, value or comment can not be written", kClassName,
                m_strPath);
    return FALSE;
  }
  LPWSTR pOut = new (std::nothrow) WCHAR[n + 1];
  if (pOut == NULL) return FALSE;
  WriteRecords(pXmlElem, pOut);
  pOut[n] = 0;
  *ppNewXmlString = pOut;
  return TRUE;
}

BOOL CWceUiXmlDoc::SaveToString(LPWSTR* ppNewXmlString) {
  if (!QZ_CHECK(NULL != ppNewXmlString)) return FALSE;
  *ppNewXmlString = NULL;
  if (!m_bLoaded) return FALSE;
  CWceUiXmlElem* pFirst = m_AccessList.GetHead();
  // A document of nothing but blanks or dropped comments loads without records and saves as an
  // empty string.
  if (pFirst == NULL) {
    LPWSTR pOut = new (std::nothrow) WCHAR[1];
    if (pOut == NULL) return FALSE;
    pOut[0] = 0;
    *ppNewXmlString = pOut;
    return TRUE;
  }
  return SaveElemToString(ppNewXmlString, pFirst);
}

// Units without the terminator, 0 for an empty or unloaded document, and -1 when something in it
// cannot be written.
int CWceUiXmlDoc::GetSaveLength() {
  if (!m_bLoaded || m_AccessList.GetHead() == NULL) return 0;
  return WriteRecords(m_AccessList.GetHead(), NULL);
}

BOOL CWceUiXmlDoc::SaveFile(LPCWSTR pFilePath) {
  if (!QZ_CHECK(NULL != pFilePath)) return FALSE;
  LPWSTR pText = NULL;
  // The full text is built before the file is opened, as CREATE_ALWAYS empties an existing file. A
  // document that cannot be written therefore leaves the old file untouched.
  if (!SaveToString(&pText)) return FALSE;
  size_t nUnits = wcslen(pText);
  // Two bytes of byte-order mark and two for each unit: 5 units make 12 bytes.
  DWORD nBytes = (DWORD)(2 + nUnits * 2);
  BYTE* pBytes = new (std::nothrow) BYTE[nBytes];
  if (pBytes == NULL) {
    delete[] pText;
    return FALSE;
  }
  pBytes[0] = 0xFF;
  pBytes[1] = 0xFE;
  for (size_t i = 0; i < nUnits; ++i) {
    // Low byte first, matching the FF FE mark and the way LoadXmlMem puts units together.
    pBytes[2 + 2 * i] = (BYTE)(pText[i] & 0xFF);
    pBytes[3 + 2 * i] = (BYTE)(pText[i] >> 8);
  }
  delete[] pText;
  BOOL bOk = FALSE;
  HANDLE hFile = CreateFileW(pFilePath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (hFile != INVALID_HANDLE_VALUE) {
    DWORD nWritten = 0;
    // A write cut short counts as a failure too.
    bOk = WriteFile(hFile, pBytes, nBytes, &nWritten, NULL) && nWritten == nBytes;
    CloseHandle(hFile);
  }
  if (!bOk) QzWriteLogW(3, u"%s::SaveFile, can not write %s, GetLastError is %d", kClassName, pFilePath,
                        (int)GetLastError());
  delete[] pBytes;
  return bOk;
}

BOOL CWceUiXmlDoc::Save() {
  // Only LoadXmlMem sets the path, so documents from LoadXmlStr or CreateRootElem have to be saved
  // with SaveFile.
  if (m_strPath[0] == 0) return FALSE;
  return SaveFile(m_strPath);
}

// ---------------------------------------------------------------------------
// Editing of the document

CWceUiXmlElem* CWceUiXmlDoc::CreateRootElem(LPCWSTR pStrRootTag) {
  // Starts a document from nothing. One that is loaded must be cleaned first, because its root
  // would be lost.
  if (m_bLoaded || pStrRootTag == NULL || pStrRootTag[0] == 0) return NULL;
  Clean();
  CWceUiXmlElem* pRoot = NewElem(XML_ELEM_NORMAL);
  if (pRoot == NULL) return NULL;
  // Such a document has no text buffer, so each of its names and values is a heap copy that
  // FreeElem deletes.
  pRoot->m_pTagName = CopyString(pStrRootTag);
  if (pRoot->m_pTagName == NULL) {
    Clean();
    return NULL;
  }
  m_AccessList.AddTail(pRoot);
  m_pRootElem = pRoot;
  m_bLoaded = TRUE;
  return pRoot;
}

BOOL CWceUiXmlDoc::AddDeclaration() {
  if (!m_bLoaded) return FALSE;
  CWceUiXmlElem* pDecl = NewElem(XML_ELEM_DECLARATION);
  if (pDecl == NULL) return FALSE;
  pDecl->m_pRawStart = g_szDeclaration;
  // Minus one because the raw end is the last unit, not the terminator.
  pDecl->m_pRawEnd = g_szDeclaration + wcslen(g_szDeclaration) - 1;
  // At the head so that it is written before the root and any comments.
  m_AccessList.AddHead(pDecl);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Element

CWceUiXmlElem::CWceUiXmlElem(CWceUiXmlDoc* pDoc, int nType)
    : m_nDepth(0),
      m_pTagName(NULL),
      m_AttrList(WCEUI_LINK_OFFSET(CWceUiXmlAttr, m_pPreAttr), WCEUI_LINK_OFFSET(CWceUiXmlAttr, m_pNextAttr)),
      m_pRawStart(NULL),
      m_pRawEnd(NULL),
      m_type(nType),
      m_pXmlDoc(pDoc),
      m_pParent(NULL),
      m_ChildList(WCEUI_LINK_OFFSET(CWceUiXmlElem, m_pPreSibling), WCEUI_LINK_OFFSET(CWceUiXmlElem, m_pNextSibling)) {}

CWceUiXmlElem::~CWceUiXmlElem() {}

// The result still belongs to the document: setting or removing that attribute, or Clean, may
// change or free it.
LPCWSTR CWceUiXmlElem::GetAttribute(LPCWSTR pAttrName) const {
  if (!QZ_ASSERT(NULL != pAttrName)) return NULL;
  for (CWceUiXmlAttr* pAttr = m_AttrList.GetHead(); pAttr != NULL; pAttr = m_AttrList.GetNext(pAttr))
    if (_wcsicmp(pAttr->pName, pAttrName) == 0) return pAttr->pValue;
  return NULL;
}

CWceUiXmlElem* CWceUiXmlElem::GetChildByName(LPCWSTR pChildName) const {
  if (!QZ_ASSERT(NULL != pChildName)) return NULL;
  for (CWceUiXmlElem* pChild = m_ChildList.GetHead(); pChild != NULL; pChild = m_ChildList.GetNext(pChild))
    if (_wcsicmp(pChild->m_pTagName, pChildName) == 0) return pChild;
  return NULL;
}

// Walks down one level for each part of "a/b/c", taking the first child with a matching name and
// never returning to try a later one. If the first a has no b, the result is NULL even when a
// second a has one.
CWceUiXmlElem* CWceUiXmlElem::GetElemByPath(LPCWSTR pStrTree) const {
  if (!QZ_ASSERT(NULL != pStrTree)) return NULL;
  const CWceUiXmlElem* pElem = this;
  LPCWSTR p = pStrTree;
  for (;;) {
    size_t n = 0;
    while (p[n] != 0 && p[n] != u'/') ++n;
    // An empty part, as in "/a", "a//b" or "a/", finds nothing.
    if (n == 0) return NULL;
    CWceUiXmlElem* pFound = NULL;
    for (CWceUiXmlElem* pChild = pElem->m_ChildList.GetHead(); pChild != NULL;
         pChild = pElem->m_ChildList.GetNext(pChild)) {
      // The comparison covers only n units, so the check for the end of the tag name keeps "item"
      // from matching "items".
      if (_wcsnicmp(pChild->m_pTagName, p, n) == 0 && pChild->m_pTagName[n] == 0) {
        pFound = pChild;
        break;
      }
    }
    if (pFound == NULL) return NULL;
    pElem = pFound;
    if (p[n] == 0) return pFound;
    p += n + 1;
  }
}

CWceUiXmlElem* CWceUiXmlElem::PreChild(CWceUiXmlElem* pChild) const {
  if (!QZ_ASSERT(NULL != pChild)) return NULL;
  return m_ChildList.GetPre(pChild);
}

CWceUiXmlElem* CWceUiXmlElem::NextChild(CWceUiXmlElem* pChild) const {
  if (!QZ_ASSERT(NULL != pChild)) return NULL;
  return m_ChildList.GetNext(pChild);
}

CWceUiXmlAttr* CWceUiXmlElem::GetNextAttribute(CWceUiXmlAttr* pAttr) const {
  if (!QZ_ASSERT(NULL != pAttr)) return NULL;
  return m_AttrList.GetNext(pAttr);
}

// Keeps the pointers without copying. The parser passes strings lying in the text; any other
// string must come from new[], because FreeString will delete it.
BOOL CWceUiXmlElem::AddAttribute(LPWSTR pName, LPWSTR pValue) {
  if (!QZ_ASSERT(NULL != pName && NULL != pValue)) return FALSE;
  if (!QZ_ASSERT(NULL != m_pXmlDoc)) return FALSE;
  for (CWceUiXmlAttr* pAttr = m_AttrList.GetHead(); pAttr != NULL; pAttr = m_AttrList.GetNext(pAttr))
    if (_wcsicmp(pAttr->pName, pName) == 0) return FALSE;
  return AppendAttribute(pName, pValue);
}

// Does not look for a repeated name; the caller must have ruled that out, as AddAttribute and the
// parser's name set do.
BOOL CWceUiXmlElem::AppendAttribute(LPWSTR pName, LPWSTR pValue) {
  CWceUiXmlAttr* pAttr = m_pXmlDoc->NewAttr();
  if (pAttr == NULL) return FALSE;
  pAttr->pName = pName;
  pAttr->pValue = pValue;
  m_AttrList.AddTail(pAttr);
  return TRUE;
}

BOOL CWceUiXmlElem::SetAttribute(LPCWSTR pAttrName, LPCWSTR pAttrValue) {
  if (!QZ_CHECK(NULL != pAttrName && 0 != pAttrName[0])) return FALSE;
  if (!QZ_CHECK(NULL != pAttrValue)) return FALSE;
  if (!QZ_ASSERT(NULL != m_pXmlDoc)) return FALSE;
  for (CWceUiXmlAttr* pAttr = m_AttrList.GetHead(); pAttr != NULL; pAttr = m_AttrList.GetNext(pAttr)) {
    if (_wcsicmp(pAttr->pName, pAttrName) != 0) continue;
    size_t nNew = wcslen(pAttrValue);
    // A value in the text may be overwritten if the new one is no longer: "100" becomes "42" in
    // place. The room is measured by the present value, so setting "100" again then takes a heap
    // copy. memmove allows the new value to be part of the old one.
    if (m_pXmlDoc->IsInText(pAttr->pValue) && wcslen(pAttr->pValue) >= nNew) {
      memmove(pAttr->pValue, pAttrValue, (nNew + 1) * sizeof(WCHAR));
      return TRUE;
    }
    // Copied before the old value is freed, so running out of memory keeps the old value, and
    // pAttrValue may point into it.
    LPWSTR pCopy = CopyString(pAttrValue);
    if (pCopy == NULL) return FALSE;
    m_pXmlDoc->FreeString(pAttr->pValue);
    pAttr->pValue = pCopy;
    return TRUE;
  }
  LPWSTR pName = CopyString(pAttrName);
  LPWSTR pValue = CopyString(pAttrValue);
  CWceUiXmlAttr* pAttr = (pName && pValue) ? m_pXmlDoc->NewAttr() : NULL;
  if (pAttr == NULL) {
    // Either copy may be NULL here, which delete[] accepts.
    delete[] pName;
    delete[] pValue;
    return FALSE;
  }
  pAttr->pName = pName;
  pAttr->pValue = pValue;
  m_AttrList.AddTail(pAttr);
  return TRUE;
}

BOOL CWceUiXmlElem::RemoveAttribute(LPCWSTR pAttrName) {
  if (!QZ_ASSERT(NULL != pAttrName)) return FALSE;
  for (CWceUiXmlAttr* pAttr = m_AttrList.GetHead(); pAttr != NULL; pAttr = m_AttrList.GetNext(pAttr)) {
    if (_wcsicmp(pAttr->pName, pAttrName) != 0) continue;
    // Unlinked first, then its strings are freed; the record's storage stays in its block until
    // Clean.
    m_AttrList.Remove(pAttr);
    m_pXmlDoc->FreeAttr(pAttr);
    return TRUE;
  }
  return FALSE;
}

namespace {
// The last record of an element's subtree in document order (its last descendant).
CWceUiXmlElem* LastDescendant(CWceUiXmlElem* pElem) {
  while (pElem->GetChildCount() != 0) pElem = pElem->GetLastChild();
  return pElem;
}
}  // namespace

CWceUiXmlElem* CWceUiXmlElem::InsertChild(CWceUiXmlElem* pSibling, BOOL bBefore, LPCWSTR pNewTagName) {
  if (!QZ_ASSERT(NULL != m_pXmlDoc)) return NULL;
  if (m_type != XML_ELEM_NORMAL || pNewTagName == NULL || pNewTagName[0] == 0) return NULL;
  // A sibling from another parent would link the new element into the wrong list.
  if (pSibling != NULL && !QZ_CHECK(pSibling->m_pParent == this)) return NULL;
  CWceUiXmlElem* pElem = m_pXmlDoc->NewElem(XML_ELEM_NORMAL);
  if (pElem == NULL) return NULL;
  pElem->m_pTagName = CopyString(pNewTagName);
  if (pElem->m_pTagName == NULL) return NULL;
  pElem->m_nDepth = m_nDepth + 1;
  pElem->m_pParent = this;
  // The child list is changed first, because the search for the place in the access list asks it
  // for the previous sibling.
  if (bBefore)
    m_ChildList.InsertBefore(pSibling, pElem);
  else
    m_ChildList.InsertAfter(pSibling, pElem);
  // Document order: before the given child, or after the subtree of the previous
  // sibling, or right after this element when it becomes the first child.
  CWceUiTypedHTList<CWceUiXmlElem>& access = m_pXmlDoc->m_AccessList;
  if (bBefore && pSibling != NULL) {
    access.InsertBefore(pSibling, pElem);
  } else {
    // With b holding c, a new element after b must follow c: the order is b, c, new. Placed right
    // behind b it would come between b and its child, and WriteRecords, which goes by depth, would
    // write c in the wrong place.
    CWceUiXmlElem* pPre = m_ChildList.GetPre(pElem);
    access.InsertAfter(pPre != NULL ? LastDescendant(pPre) : this, pElem);
  }
  return pElem;
}

CWceUiXmlElem* CWceUiXmlElem::InsertChildBefore(CWceUiXmlElem* pBeforeThis, LPCWSTR pNewTagName) {
  return InsertChild(pBeforeThis, TRUE, pNewTagName);
}

CWceUiXmlElem* CWceUiXmlElem::InsertChildAfter(CWceUiXmlElem* pAfterThis, LPCWSTR pNewTagName) {
  return InsertChild(pAfterThis, FALSE, pNewTagName);
}

BOOL CWceUiXmlElem::RemoveChild(CWceUiXmlElem* pChildElem) {
  if (!QZ_CHECK(NULL != pChildElem && pChildElem->m_pParent == this)) return FALSE;
  CWceUiTypedHTList<CWceUiXmlElem>& access = m_pXmlDoc->m_AccessList;
  // Found while the child lists are intact, since FreeElem empties them. NULL means the subtree
  // reaches the end of the document.
  CWceUiXmlElem* pStop = access.GetNext(LastDescendant(pChildElem));
  m_ChildList.Remove(pChildElem);
  // Everything from the child up to pStop goes, including comments inside the subtree. A comment
  // directly before the child lies outside this run and stays.
  for (CWceUiXmlElem* pRec = pChildElem; pRec != NULL && pRec != pStop;) {
    CWceUiXmlElem* pNext = access.GetNext(pRec);
    access.Remove(pRec);
    m_pXmlDoc->FreeElem(pRec);
    pRec = pNext;
  }
  return TRUE;
}

// The element's comment is the record directly before it in document order. If one is there its
// text is replaced, otherwise a new record is inserted.
void CWceUiXmlElem::AddComment(LPCWSTR pStrComment) {
  if (!QZ_ASSERT(NULL != pStrComment) || !QZ_ASSERT(NULL != m_pXmlDoc)) return;
  size_t n = wcslen(pStrComment);
  // Four units for "<!--", three for "-->" and one terminator: "hi" needs 10.
  LPWSTR pRaw = new (std::nothrow) WCHAR[n + 8];
  if (pRaw == NULL) return;
  memcpy(pRaw, u"<!--", 4 * sizeof(WCHAR));
  memcpy(pRaw + 4, pStrComment, n * sizeof(WCHAR));
  // Four units, so the terminator is copied with the closing mark.
  memcpy(pRaw + 4 + n, u"-->", 4 * sizeof(WCHAR));
  CWceUiTypedHTList<CWceUiXmlElem>& access = m_pXmlDoc->m_AccessList;
  CWceUiXmlElem* pComment = access.GetPre(this);
  if (pComment == NULL || pComment->m_type != XML_ELEM_COMMENT) {
    pComment = m_pXmlDoc->NewElem(XML_ELEM_COMMENT);
    if (pComment == NULL) {
      delete[] pRaw;
      return;
    }
    access.InsertBefore(this, pComment);
  }
  // Frees an earlier heap copy; a comment lying in the text is left alone, and a new record has
  // NULL here.
  m_pXmlDoc->FreeString(pComment->m_pRawStart);
  pComment->m_pRawStart = pRaw;
  // The index of the final '>': for "hi" that is 8, the last of 9 units.
  pComment->m_pRawEnd = pRaw + n + 6;
}

void CWceUiXmlElem::RemoveComment() {
  if (!QZ_ASSERT(NULL != m_pXmlDoc)) return;
  CWceUiTypedHTList<CWceUiXmlElem>& access = m_pXmlDoc->m_AccessList;
  // Looks only at the record directly before the element, so a second comment further up stays and
  // becomes the next one to be found.
  CWceUiXmlElem* pComment = access.GetPre(this);
  if (pComment == NULL || pComment->m_type != XML_ELEM_COMMENT) return;
  access.Remove(pComment);
  m_pXmlDoc->FreeElem(pComment);
}
