/*
 * Reads whole files into new[] buffers, either plain from disk or as one unpacked item of a pack.
 * WceUiReadFile chooses between the two; for a pack it gets the cached object from the manager,
 * which validates or loads its directory, finds the record by binary search, then seeks to and
 * decompresses the stored data. The record table and the map of kept items both rest on addresses
 * inside the one deciphered head buffer, so the three are built and dropped together. A load must
 * succeed before a record is looked up, and a record pointer is good only until the next Clear.
 */
#include "QzFile.h"
#include <wce/wceuidll.h>
#include <algorithm>
#include <new>
#include "QZCheck.h"
#include "QZCommon.h"
#include "QZGVar.h"
#include "QZWriteLogFile.h"

namespace {

// Closes the handle on every return path of the scope. INVALID_HANDLE_VALUE is accepted and
// skipped; copying is deleted because two owners would close the same handle twice.
class CFileCloser {
 public:
  explicit CFileCloser(HANDLE hFile) : m_hFile(hFile) {}
  ~CFileCloser() {
    if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  }
  CFileCloser(const CFileCloser&) = delete;
  CFileCloser& operator=(const CFileCloser&) = delete;

 private:
  HANDLE m_hFile;
};

// Sharing only reads means that nobody can open the file for writing while the handle is held, so
// sizes and offsets stay true during a read. With no flags given, a folder fails to open, and
// WceUiReadFile relies on that.
HANDLE OpenForReading(LPCWSTR pPath) {
  return CreateFileW(pPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
}

// Reads exactly nLen bytes.
BOOL ReadAll(HANDLE hFile, void* pBuf, DWORD nLen) {
  DWORD nRead = 0;
  // ReadFile also succeeds at the end of the file with fewer bytes, so the count has to be
  // compared too.
  return ReadFile(hFile, pBuf, nLen, &nRead, NULL) && nRead == nLen;
}

// The items kept unpacked: the dataset's texts and small pictures, up to a total.
const DWORD kKeptItemMax = 64 * 1024;
// The total counts per pack object, not for the whole process: 32 items of 64 KB fill it.
const size_t kKeptTotalMax = 2 * 1024 * 1024;

// Points into the deciphered head buffer and copies nothing, so the path dies with that buffer.
const WCHAR* RecordPath(const BYTE* pRecord) { return (const WCHAR*)(pRecord + QZ_PACK_REC_PATH); }

}  // namespace

namespace {

// Reads the opened plain file whole (QzReadFileData's rules after the opening).
BYTE* ReadOpenedFile(HANDLE hFile, LPCWSTR pFilePath, DWORD* lpFileSize) {
  DWORD nSize = GetFileSize(hFile, NULL);
  if (nSize == INVALID_FILE_SIZE) {
    QzWriteLogW(3, u"GetFileSize %s failed , GetLastError is %d", pFilePath, (int)GetLastError());
    return NULL;
  }
  // A size of 0 still gives a non-NULL buffer, which lets callers tell an empty file from a
  // failure.
  BYTE* pData = new (std::nothrow) BYTE[nSize];
  if (pData == NULL || !ReadAll(hFile, pData, nSize)) {
    QzWriteLogW(3, u"ReadFile %s failed", pFilePath);
    // Deleting NULL does nothing, so a failed allocation and a failed read can share this branch.
    // The caller's size stays at the 0 it was set to beforehand.
    delete[] pData;
    return NULL;
  }
  *lpFileSize = nSize;
  return pData;
}

}  // namespace

BYTE* QzReadFileData(LPCWSTR pFilePath, DWORD* lpFileSize) {
  *lpFileSize = 0;
  HANDLE hFile = OpenForReading(pFilePath);
  if (hFile == INVALID_HANDLE_VALUE) {
    QzWriteLogW(3, u"CreateFile : %s failed, GetLastError is %d", pFilePath, (int)GetLastError());
    return NULL;
  }
  CFileCloser closer(hFile);
  return ReadOpenedFile(hFile, pFilePath, lpFileSize);
}

namespace {

// QzSplitPackedFilePath without its log line: FALSE as well for a path too long.
BOOL SplitPackedPath(LPCWSTR pPackedFilePath, LPWSTR pPackedVirtualDir, LPWSTR pRelativePath) {
  // This one check covers both outputs, as the relative part is shorter than the whole path; a
  // length of MAX_PATH - 1 still leaves room for the terminator.
  if (wcslen(pPackedFilePath) >= MAX_PATH) return FALSE;
  wcscpy(pPackedVirtualDir, pPackedFilePath);
  // The match is exact: lower-case ".pack" followed by a backslash, at its first occurrence.
  WCHAR* pExt = wcsstr(pPackedVirtualDir, u".pack\\");
  if (pExt == NULL) return FALSE;
  // For "\App\d.pack\wnd\x.xml", skipping the 6 units of ".pack\" gives "wnd\x.xml"; unit 5, the
  // backslash, then becomes the terminator and leaves "\App\d.pack".
  wcscpy(pRelativePath, pExt + 6);
  pExt[5] = 0;
  if (pRelativePath[0] == 0) return FALSE;
  return pPackedVirtualDir[0] != 0;
}

// The item map's form of a relative path: lower case, '\\' separators.
void FoldItemPath(LPWSTR pRelPath) {
  // FindItem compares with wcscmp, so a path that is not folded like this would miss its record.
  _wcslwr(pRelPath);
  for (WCHAR* p = pRelPath; *p; ++p) {
    if (*p == '/') *p = '\\';
  }
}

}  // namespace

BOOL QzSplitPackedFilePath(LPCWSTR pPackedFilePath, LPWSTR pPackedVirtualDir, LPWSTR pRelativePath) {
  size_t nLen = wcslen(pPackedFilePath);
  if (nLen >= MAX_PATH) {
    QzWriteLogW(3, u"QzSplitPackedFilePath, a path of %u units is too long", (UINT)nLen);
    return FALSE;
  }
  return SplitPackedPath(pPackedFilePath, pPackedVirtualDir, pRelativePath);
}

BYTE* WceUiReadFile(LPCWSTR pFilePath, DWORD* lpFileSize, LPCWSTR pPassword) {
  // The size pointer is tested before the path so that a NULL path still leaves the size at 0.
  if (!QZ_ASSERT(NULL != lpFileSize)) return NULL;
  *lpFileSize = 0;
  if (!QZ_ASSERT(NULL != pFilePath)) return NULL;

  // Each way is one opening: a plain file at the path (a folder does not open), or
  // the pack of a path below a ".pack" that opens as a file (nothing exists below a
  // file, so no plain file at the path can win over it, unless the path climbs out
  // with ".."). A pack already known as a file is tried first. The pack is opened as it is spelt (the file system matches
  // names without case); case is folded only for the manager's key and the item.
  WCHAR szPack[MAX_PATH];
  WCHAR szRelPath[MAX_PATH];
  WCHAR szPackKey[MAX_PATH];
  CQzGVar* pGVar = QzGetGVar();
  CQzPackedFileMgr* pMgr = pGVar ? pGVar->GetPackedFileMgr() : NULL;
  // The path buffers are filled only when this is TRUE, so each later use of them must depend on
  // it or split again. Without a manager only the plain way is left.
  const BOOL bSplit = pMgr != NULL && SplitPackedPath(pFilePath, szPack, szRelPath);
  if (bSplit) {
    wcscpy(szPackKey, szPack);
    _wcslwr(szPackKey);
    FoldItemPath(szRelPath);
  }
  // A hit says only that the pack was asked for before, so it sets the order and not the result:
  // if the pack no longer opens, the second pass still tries the plain path. The lookup creates no
  // object.
  const BOOL bPackFirst = bSplit && pMgr->FindPackedFile(szPackKey) != NULL && !QzPathNamesDots(szRelPath);
  for (int nWay = 0; nWay < 2; ++nWay) {
    // The test is true for the pack's turn: pass 0 when bPackFirst is set, pass 1 when it is not.
    // The other pass takes the plain file.
    if ((nWay == 0) == (bPackFirst != FALSE)) {
      if (!bSplit) continue;
      HANDLE hPack = OpenForReading(szPack);
      if (hPack == INVALID_HANDLE_VALUE) continue;
      CFileCloser closer(hPack);
      CQzPackedFile* pPack = pMgr->GetPackedFile(szPackKey);
      // Once the pack has opened, its answer is final: a missing item returns NULL and the other
      // way is not tried.
      return pPack ? pPack->ReadItemFromFile(hPack, szRelPath, lpFileSize, pPassword) : NULL;
    }
    HANDLE hFile = OpenForReading(pFilePath);
    if (hFile == INVALID_HANDLE_VALUE) continue;
    CFileCloser closer(hFile);
    return ReadOpenedFile(hFile, pFilePath, lpFileSize);
  }

  // Reached only when neither way could open anything. The steps are repeated more slowly to log
  // the exact reason, and they still return the data if the file has become readable meanwhile.
  DWORD dwAttr = GetFileAttributesW(pFilePath);
  if (dwAttr != INVALID_FILE_ATTRIBUTES) {
    if (dwAttr & FILE_ATTRIBUTE_DIRECTORY) {
      QzWriteLogW(3, u"WceUiReadFile failed, %s is a directory", pFilePath);
      return NULL;
    }
    return QzReadFileData(pFilePath, lpFileSize);
  }

  // Split again, because the buffers may be unset here and this variant logs a path that is too
  // long.
  if (!QzSplitPackedFilePath(pFilePath, szPack, szRelPath)) {
    QzWriteLogW(3, u"%s is not a valid packed file path", pFilePath);
    return NULL;
  }
  _wcslwr(szPack);
  FoldItemPath(szRelPath);
  dwAttr = GetFileAttributesW(szPack);
  if (dwAttr == INVALID_FILE_ATTRIBUTES || (dwAttr & FILE_ATTRIBUTE_DIRECTORY)) {
    QzWriteLogW(3, u"%s is not a valid packed file", szPack);
    return NULL;
  }
  CQzPackedFile* pPack = pMgr ? pMgr->GetPackedFile(szPack) : NULL;
  if (pPack == NULL) return NULL;
  return pPack->ReadItem(szRelPath, lpFileSize, pPassword);
}

// ---------------------------------------------------------------------------
// CQzPackedFile

CQzPackedFile::CQzPackedFile(LPCWSTR pPackedVirtualDir)
    : m_dwKey(0), m_dwCheck(0), m_pFileItem(NULL), m_nItemCount(0), m_bLoaded(FALSE), m_pHeadContent(NULL), m_nUnpackedBytes(0) {
  // Copies at most MAX_PATH - 1 units; a NULL path gives an empty one. The file is not touched
  // until the first load.
  size_t n = 0;
  if (QZ_ASSERT(NULL != pPackedVirtualDir)) {
    for (; n + 1 < MAX_PATH && pPackedVirtualDir[n]; ++n) m_szPath[n] = pPackedVirtualDir[n];
  }
  m_szPath[n] = 0;
}

CQzPackedFile::~CQzPackedFile() { Clear(); }

// Kept items are keyed by record address, so they must go with the head buffer: a later buffer
// could reuse an address and return another item's bytes. The path stays, so the object can be
// loaded again.
void CQzPackedFile::Clear() {
  m_dwKey = 0;
  m_dwCheck = 0;
  delete[] m_pFileItem;
  m_pFileItem = NULL;
  delete[] m_pHeadContent;
  m_pHeadContent = NULL;
  m_nItemCount = 0;
  m_bLoaded = FALSE;
  m_Unpacked.clear();
  m_nUnpackedBytes = 0;
}

LPCWSTR CQzPackedFile::GetItemPath(int nIndex) const {
  if (nIndex < 0 || nIndex >= m_nItemCount) return NULL;
  return RecordPath(m_pFileItem[nIndex]);
}

BOOL CQzPackedFile::IsChanged(LPCWSTR pPassword, BOOL* bChanged) {
  *bChanged = TRUE;
  // An unloaded directory or another key settles the question without opening the file.
  if (!m_bLoaded || QzGetPackKey(pPassword) != m_dwKey) return TRUE;

  HANDLE hFile = OpenForReading(m_szPath);
  if (hFile == INVALID_HANDLE_VALUE) {
    QzWriteLogW(3, u"CreateFile %s failed, GetLastError is %d", m_szPath, (int)GetLastError());
    return FALSE;
  }
  CFileCloser closer(hFile);
  // Only the small plain head is read, which keeps the test cheap compared with a reload.
  BYTE head[QZ_PACK_PLAIN_HEAD_SIZE];
  if (!ReadAll(hFile, head, sizeof head)) {
    QzWriteLogW(3, u"ReadFile %s failed", m_szPath);
    return FALSE;
  }
  *bChanged = QzReadLE32(head + QZ_PACK_HEAD_CHECK) != m_dwCheck;
  return TRUE;
}

BOOL CQzPackedFile::LoadHead(LPCWSTR pPassword) {
  if (m_bLoaded) {
    BOOL bChanged = TRUE;
    if (!IsChanged(pPassword, &bChanged)) {
      // When the file cannot be checked, the old directory is dropped rather than used unverified.
      Clear();
      return FALSE;
    }
    if (!bChanged) return TRUE;
  }
  Clear();
  // Must follow Clear, which zeroes the key, and precede the head read, which deciphers with it.
  m_dwKey = QzGetPackKey(pPassword);
  HANDLE hFile = OpenForReading(m_szPath);
  if (hFile == INVALID_HANDLE_VALUE) {
    QzWriteLogW(3, u"CreateFile : %s failed, GetLastError is %d", m_szPath, (int)GetLastError());
    Clear();
    return FALSE;
  }
  BOOL bOk = ReadHeadFromFile(hFile);
  CloseHandle(hFile);
  // A failed head read can leave the check word, buffer and record table partly set, so each
  // caller clears them; m_bLoaded is set only after full success.
  if (!bOk) {
    Clear();
    return FALSE;
  }
  m_bLoaded = TRUE;
  return TRUE;
}

// H must leave room for the body's fixed part and lie within the file.
static BOOL HeadSizeFits(DWORD nHeadSize, DWORD nFileSize) {
  // The lower bound also keeps the callers' subtraction of the plain head size from wrapping below
  // zero.
  return nHeadSize >= QZ_PACK_PLAIN_HEAD_SIZE + QZ_PACK_BODY_FIXED_SIZE && nHeadSize <= nFileSize;
}

// Expects the file pointer at the start, and reads the plain head and then the body in sequence.
BOOL CQzPackedFile::ReadHeadFromFile(HANDLE hFile) {
  DWORD nFileSize = GetFileSize(hFile, NULL);
  if (nFileSize == INVALID_FILE_SIZE) {
    QzWriteLogW(3, u"GetFileSize %s failed , GetLastError is %d", m_szPath, (int)GetLastError());
    return FALSE;
  }
  BYTE head[QZ_PACK_PLAIN_HEAD_SIZE];
  if (!ReadAll(hFile, head, sizeof head)) {
    QzWriteLogW(3, u"ReadFile failed %s", m_szPath);
    return FALSE;
  }
  m_dwCheck = QzReadLE32(head + QZ_PACK_HEAD_CHECK);
  DWORD nHeadSize = QzReadLE32(head + QZ_PACK_HEAD_SIZE);
  if (!HeadSizeFits(nHeadSize, nFileSize)) {
    QzWriteLogW(3, u"load %s failed2, wrong password?", m_szPath);
    return FALSE;
  }
  DWORD nBodyLen = nHeadSize - QZ_PACK_PLAIN_HEAD_SIZE;
  m_pHeadContent = new (std::nothrow) BYTE[nBodyLen];
  if (m_pHeadContent == NULL || !ReadAll(hFile, m_pHeadContent, nBodyLen)) {
    QzWriteLogW(3, u"ReadFile failed %s", m_szPath);
    return FALSE;
  }
  return TakeHeadContent(nBodyLen, nFileSize);
}

BOOL CQzPackedFile::LoadHeadFromMemory(const BYTE* pData, DWORD nLen, LPCWSTR pPassword) {
  Clear();
  m_dwKey = QzGetPackKey(pPassword);
  if (pData == NULL || nLen < QZ_PACK_PLAIN_HEAD_SIZE) {
    QzWriteLogW(3, u"ReadFile failed %s", m_szPath);
    Clear();
    return FALSE;
  }
  m_dwCheck = QzReadLE32(pData + QZ_PACK_HEAD_CHECK);
  DWORD nHeadSize = QzReadLE32(pData + QZ_PACK_HEAD_SIZE);
  if (!HeadSizeFits(nHeadSize, nLen)) {
    QzWriteLogW(3, u"load %s failed2, wrong password?", m_szPath);
    Clear();
    return FALSE;
  }
  DWORD nBodyLen = nHeadSize - QZ_PACK_PLAIN_HEAD_SIZE;
  m_pHeadContent = new (std::nothrow) BYTE[nBodyLen];
  if (m_pHeadContent == NULL) {
    Clear();
    return FALSE;
  }
  // Copied because deciphering works in place and the caller's data is const.
  memcpy(m_pHeadContent, pData + QZ_PACK_PLAIN_HEAD_SIZE, nBodyLen);
  if (!TakeHeadContent(nBodyLen, nLen)) {
    Clear();
    return FALSE;
  }
  m_bLoaded = TRUE;
  return TRUE;
}

// Deciphers m_pHeadContent (nBodyLen bytes, at least the fixed part) and builds the
// record table. Every field is checked against the area before it is used, so a
// damaged or hostile directory fails here and nothing reads outside the buffer.
BOOL CQzPackedFile::TakeHeadContent(DWORD nBodyLen, DWORD nFileSize) {
  BYTE* pBody = m_pHeadContent;
  QzDecryptPackData((DWORD*)pBody, (int)nBodyLen, m_dwKey);
  // The check word is stored both plain and enciphered. A wrong key normally makes them differ,
  // which stops the load before any count or length is used.
  if (QzReadLE32(pBody + QZ_PACK_BODY_CHECK) != m_dwCheck) {
    QzWriteLogW(3, u"load %s failed, wrong password?", m_szPath);
    return FALSE;
  }

  const int nCount = (int)QzReadLE32(pBody + QZ_PACK_BODY_COUNT);
  const DWORD nNameLen = QzReadLE32(pBody + QZ_PACK_BODY_NAME_LEN);
  // The length is in UTF-16 units, hence the doubling; a huge value is rejected before it is
  // doubled.
  BOOL bOk = nNameLen < QZ_PACK_MAX_NAME && QZ_PACK_BODY_NAME + 2 * nNameLen <= nBodyLen;
  if (bOk && nNameLen != 0) {
    // A name that is present must end in a zero unit, which its length includes.
    const BYTE* pLast = pBody + QZ_PACK_BODY_NAME + 2 * (nNameLen - 1);
    bOk = pLast[0] == 0 && pLast[1] == 0;
  }
  DWORD nOffset = QZ_PACK_BODY_NAME + 2 * nNameLen;
  // Each record takes at least its fixed part and a terminator.
  const DWORD nMinRecord = QZ_PACK_RECORD_FIXED_SIZE + 2;
  // Dividing the room avoids the overflow that multiplying the count could cause, and ties the
  // table's allocation to the bytes really present.
  if (bOk && nCount > 0 && (DWORD)nCount > (nBodyLen - nOffset) / nMinRecord) bOk = FALSE;
  if (bOk && nCount > 0) {
    m_pFileItem = new (std::nothrow) const BYTE*[nCount];
    bOk = m_pFileItem != NULL;
  }
  for (int i = 0; bOk && i < nCount; ++i) {
    const BYTE* pRecord = pBody + nOffset;
    const DWORD nRoom = nBodyLen - nOffset;
    // With too little room left, the length field is not read at all; the 0 then fails the next
    // test.
    const DWORD nRecordLen = nRoom >= nMinRecord ? QzReadLE32(pRecord + QZ_PACK_REC_LENGTH) : 0;
    // An even length keeps every record, and so its UTF-16 path, 2-byte aligned.
    if (nRecordLen < nMinRecord || nRecordLen > nRoom || nRecordLen % 2 != 0) {
      bOk = FALSE;
      break;
    }
    const WCHAR* pPath = RecordPath(pRecord);
    const DWORD nPathUnits = (nRecordLen - QZ_PACK_REC_PATH) / 2;
    DWORD n = 0;
    while (n < nPathUnits && pPath[n] != 0) ++n;
    const DWORD nUnpacked = QzReadLE32(pRecord + QZ_PACK_REC_UNPACKED);
    const DWORD nStored = QzReadLE32(pRecord + QZ_PACK_REC_STORED);
    const DWORD nDataOffset = QzReadLE32(pRecord + QZ_PACK_REC_OFFSET);
    // Reaching nPathUnits means that the path has no terminator inside its record. The stored size
    // is tested first so that the subtraction cannot wrap: in a file of 100 bytes, 40 stored bytes
    // may start at offset 60 at most.
    if (n == nPathUnits || nUnpacked > QZ_PACK_MAX_ITEM_SIZE || nStored > nFileSize ||
        nDataOffset > nFileSize - nStored) {
      bOk = FALSE;
      break;
    }
    m_pFileItem[i] = pRecord;
    // The length was checked against the room, so the offset never passes nBodyLen and the next
    // nRoom cannot wrap.
    nOffset += nRecordLen;
  }
  if (!bOk) {
    QzWriteLogW(3, u"load %s failed2, wrong password?", m_szPath);
    return FALSE;
  }
  // Set last, so FindItem never sees a partly filled table. A count of zero or less gives an empty
  // directory.
  m_nItemCount = nCount > 0 ? nCount : 0;
  return TRUE;
}

// Relies on the pack storing its records in ascending wcscmp order. With 5 items the first probe
// is index 2, and the search goes on in 0..1 or 3..4; leaving out the probed index makes the range
// shrink each time until it is empty.
const BYTE* CQzPackedFile::FindItem(LPCWSTR pRelPath) const {
  if (m_nItemCount <= 0 || pRelPath == NULL) return NULL;
  int nLow = 0;
  int nHigh = m_nItemCount - 1;
  while (nLow <= nHigh) {
    int nMiddle = nLow + (nHigh - nLow) / 2;
    int nCompare = wcscmp(pRelPath, RecordPath(m_pFileItem[nMiddle]));
    if (nCompare == 0) return m_pFileItem[nMiddle];
    if (nCompare < 0) {
      nHigh = nMiddle - 1;
    } else {
      nLow = nMiddle + 1;
    }
  }
  return NULL;
}

BYTE* CQzPackedFile::ReadItem(LPCWSTR pRelPath, DWORD* lpFileSize, LPCWSTR pPassword) {
  *lpFileSize = 0;
  if (!LoadHead(pPassword)) return NULL;
  const BYTE* pRecord = FindItem(pRelPath);
  if (pRecord == NULL) {
    QzWriteLogW(3, u"Can not find the item %s in %s", pRelPath, m_szPath);
    return NULL;
  }
  // LoadHead has closed its own handle, so the data needs a fresh opening; ReadItemFromFile does
  // both through one.
  HANDLE hFile = OpenForReading(m_szPath);
  if (hFile == INVALID_HANDLE_VALUE) {
    QzWriteLogW(3, u"CreateFile : %s failed, GetLastError is %d", m_szPath, (int)GetLastError());
    return NULL;
  }
  CFileCloser closer(hFile);
  return ReadRecord(hFile, pRecord, pRelPath, lpFileSize);
}

BYTE* CQzPackedFile::ReadItemFromFile(HANDLE hFile, LPCWSTR pRelPath, DWORD* lpFileSize, LPCWSTR pPassword) {
  *lpFileSize = 0;
  if (!LoadHeadFromFile(hFile, pPassword)) return NULL;
  const BYTE* pRecord = FindItem(pRelPath);
  if (pRecord == NULL) {
    QzWriteLogW(3, u"Can not find the item %s in %s", pRelPath, m_szPath);
    return NULL;
  }
  return ReadRecord(hFile, pRecord, pRelPath, lpFileSize);
}

BOOL CQzPackedFile::LoadHeadFromFile(HANDLE hFile, LPCWSTR pPassword) {
  if (m_bLoaded && QzGetPackKey(pPassword) == m_dwKey) {
    BYTE head[QZ_PACK_PLAIN_HEAD_SIZE];
    if (!ReadAll(hFile, head, sizeof head)) {
      QzWriteLogW(3, u"ReadFile %s failed", m_szPath);
      Clear();
      return FALSE;
    }
    // The file pointer now stands after the plain head, which does no harm because ReadRecord
    // seeks to an absolute offset.
    if (QzReadLE32(head + QZ_PACK_HEAD_CHECK) == m_dwCheck) return TRUE;
    // The head test has moved the pointer, and ReadHeadFromFile needs the start. The call returns
    // the new position, so anything but 0 is a failure. With a different key nothing was read and
    // no rewind is needed.
    if (SetFilePointer(hFile, 0, NULL, FILE_BEGIN) != 0) {
      QzWriteLogW(3, u"ReadFile failed %s", m_szPath);
      Clear();
      return FALSE;
    }
  }
  Clear();
  m_dwKey = QzGetPackKey(pPassword);
  if (!ReadHeadFromFile(hFile)) {
    Clear();
    return FALSE;
  }
  m_bLoaded = TRUE;
  return TRUE;
}

// The record must come from the directory now loaded; its sizes and offset were checked by
// TakeHeadContent and are not checked again.
BYTE* CQzPackedFile::ReadRecord(HANDLE hFile, const BYTE* pRecord, LPCWSTR pRelPath, DWORD* lpFileSize) {
  const DWORD nUnpacked = QzReadLE32(pRecord + QZ_PACK_REC_UNPACKED);
  const DWORD nStored = QzReadLE32(pRecord + QZ_PACK_REC_STORED);
  const DWORD nDataOffset = QzReadLE32(pRecord + QZ_PACK_REC_OFFSET);
  auto kept = m_Unpacked.find(pRecord);
  if (kept != m_Unpacked.end()) {
    // The caller frees its result, so it gets a copy and the kept bytes stay with the pack.
    BYTE* pCopy = new (std::nothrow) BYTE[nUnpacked];
    if (pCopy == NULL) return NULL;
    std::copy(kept->second.begin(), kept->second.end(), pCopy);  // the copy of an empty item has no buffer
    *lpFileSize = nUnpacked;
    return pCopy;
  }
  // Passing a high part makes the low part count as unsigned, so offsets of 2 GB and more do not
  // turn negative.
  LONG nHigh = 0;
  // With a high part, INVALID_SET_FILE_POINTER can also be a valid low position. Only the last
  // error tells them apart, so it is reset first.
  SetLastError(NO_ERROR);
  if (SetFilePointer(hFile, (LONG)nDataOffset, &nHigh, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    QzWriteLogW(3, u"SetFilePointer for %s in %s failed, GetLastError is %d", pRelPath, m_szPath,
                (int)GetLastError());
    return NULL;
  }
  BYTE* pStored = new (std::nothrow) BYTE[nStored];
  if (pStored == NULL || !ReadAll(hFile, pStored, nStored)) {
    QzWriteLogW(3, u"ReadFile %s in %s failed", pRelPath, m_szPath);
    delete[] pStored;
    return NULL;
  }
  BYTE* pResult = new (std::nothrow) BYTE[nUnpacked];
  // Goes in as the room in the buffer and comes back as the length produced, which must equal the
  // directory's size exactly.
  DWORD nProduced = nUnpacked;
  if (pResult == NULL || WceUiDllUncompress(pResult, &nProduced, pStored, nStored) != 0 ||
      nProduced != nUnpacked) {
    QzWriteLogW(3, u"uncompress failed for %s in %s", pRelPath, m_szPath);
    delete[] pStored;
    delete[] pResult;
    return NULL;
  }
  delete[] pStored;
  // Nothing is evicted; an item that does not fit is just not kept. At 2,090,000 bytes, one of
  // 10,000 would pass the limit of 2,097,152, while a later one of 5,000 still fits.
  if (nUnpacked <= kKeptItemMax && m_nUnpackedBytes + nUnpacked <= kKeptTotalMax) {
    m_Unpacked.emplace(pRecord, std::vector<BYTE>(pResult, pResult + nUnpacked));
    m_nUnpackedBytes += nUnpacked;
  }
  *lpFileSize = nUnpacked;
  return pResult;
}

// ---------------------------------------------------------------------------
// CQzPackedFileMgr

CQzPackedFileMgr::CQzPackedFileMgr() : m_PackedFileMap(10) {}

// The map holds plain pointers, so each object is deleted before the entries are removed.
CQzPackedFileMgr::~CQzPackedFileMgr() {
  QZPOSITION pos = m_PackedFileMap.GetStartPosition();
  while (pos != NULL) {
    LPCWSTR pKey = NULL;
    CQzPackedFile* pPack = NULL;
    m_PackedFileMap.GetNextAssoc(pos, pKey, pPack);
    delete pPack;
  }
  m_PackedFileMap.RemoveAll();
}

CQzPackedFile* CQzPackedFileMgr::FindPackedFile(LPCWSTR pPackedVirtualDir) {
  CQzPackedFile* pPack = NULL;
  return pPackedVirtualDir != NULL && m_PackedFileMap.Lookup(pPackedVirtualDir, pPack) ? pPack : NULL;
}

// The key must already be lower case, otherwise two spellings of one pack would get two objects.
// The object stays in the map even if its later load fails, and the next read tries again.
CQzPackedFile* CQzPackedFileMgr::GetPackedFile(LPCWSTR pPackedVirtualDir) {
  if (!QZ_CHECK(NULL != pPackedVirtualDir)) return NULL;
  CQzPackedFile* pPack = NULL;
  if (m_PackedFileMap.Lookup(pPackedVirtualDir, pPack)) return pPack;
  pPack = new (std::nothrow) CQzPackedFile(pPackedVirtualDir);
  if (pPack == NULL) return NULL;
  if (!m_PackedFileMap.SetAt(pPackedVirtualDir, pPack, TRUE)) {
    // The map did not take the object, so it is still owned here.
    delete pPack;
    return NULL;
  }
  return pPack;
}
