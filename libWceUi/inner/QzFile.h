// Reading files: plain files, and items of ".pack" files.
//
// Every file the library reads comes through WceUiReadFile. A path that exists is
// read as a plain file; a path that does not exist but names an item below a
// ".pack" file (\App\dataset.pack\wnd\x.dlg.xml) is read from that pack. Each pack
// gets one CQzPackedFile per run, kept by the manager, which holds the pack's
// deciphered directory and checks on every read that the file was not replaced:
// that its plain check word (which the pack writer derives from all the rest of the
// file) is the loaded one's, and the password the same. While it is, the directory
// and the small items already read (not decompressed again) stand for the file.
#pragma once
#include <windows.h>
#include <unordered_map>
#include <vector>
#include "QZMapStringToType.h"
#include "QZPackCommon.h"

// Reads a whole file, plain or packed. On success *lpFileSize is its length and the
// caller frees the result with delete[] (an empty file gives a buffer of length 0);
// on failure NULL with *lpFileSize 0. The library's loaders pass the pack password.
BYTE* WceUiReadFile(LPCWSTR pFilePath, DWORD* lpFileSize, LPCWSTR pPassword);

// Reads a plain file whole (same result rules as WceUiReadFile).
BYTE* QzReadFileData(LPCWSTR pFilePath, DWORD* lpFileSize);

// Splits "...\name.pack\rel\path" at the first ".pack\" into the pack path
// ("...\name.pack") and the relative path ("rel\path"); both outputs hold MAX_PATH
// units. FALSE when there is no ".pack\", the relative part is empty, or the path
// does not fit the buffers.
BOOL QzSplitPackedFilePath(LPCWSTR pPackedFilePath, LPWSTR pPackedVirtualDir, LPWSTR pRelativePath);

// One opened pack file.
class CQzPackedFile {
 public:
  explicit CQzPackedFile(LPCWSTR pPackedVirtualDir);
  ~CQzPackedFile();
  CQzPackedFile(const CQzPackedFile&) = delete;
  CQzPackedFile& operator=(const CQzPackedFile&) = delete;

  // Loads the directory, or re-validates a loaded one (key and plain check word).
  BOOL LoadHead(LPCWSTR pPassword);
  // The same from a memory image of the pack's first nLen bytes (its header area at
  // least), with nLen taken as the pack's size. For checks of the parsing.
  BOOL LoadHeadFromMemory(const BYTE* pData, DWORD nLen, LPCWSTR pPassword);
  BOOL IsLoaded() const { return m_bLoaded; }
  // TRUE when the question could be answered; *bChanged when the password's key or
  // the pack file's check word differ from the loaded directory's.
  BOOL IsChanged(LPCWSTR pPassword, BOOL* bChanged);
  // The item record of a relative path (lower case, '\' separators), or NULL.
  const BYTE* FindItem(LPCWSTR pRelPath) const;
  // Reads and decompresses one item; a new buffer (delete[]) or NULL.
  BYTE* ReadItem(LPCWSTR pRelPath, DWORD* lpFileSize, LPCWSTR pPassword);
  // The same through hFile, this pack opened for reading and not yet read from: the
  // directory is re-validated (or loaded) and the item read through that one opening.
  BYTE* ReadItemFromFile(HANDLE hFile, LPCWSTR pRelPath, DWORD* lpFileSize, LPCWSTR pPassword);
  // Forgets the directory.
  void Clear();

  int GetItemCount() const { return m_nItemCount; }
  // The relative path of the i-th record, in directory order.
  LPCWSTR GetItemPath(int nIndex) const;
  LPCWSTR GetPath() const { return m_szPath; }

 private:
  BOOL ReadHeadFromFile(HANDLE hFile);
  // LoadHead on the opened pack, at its start.
  BOOL LoadHeadFromFile(HANDLE hFile, LPCWSTR pPassword);
  // The record's data read from the opened pack and decompressed.
  BYTE* ReadRecord(HANDLE hFile, const BYTE* pRecord, LPCWSTR pRelPath, DWORD* lpFileSize);
  BOOL TakeHeadContent(DWORD nBodyLen, DWORD nFileSize);

  DWORD m_dwKey;
  WCHAR m_szPath[MAX_PATH];
  DWORD m_dwCheck;
  const BYTE** m_pFileItem;
  int m_nItemCount;
  BOOL m_bLoaded;
  BYTE* m_pHeadContent;
  // The unpacked bytes of the small items read since the directory was loaded, by
  // record; forgotten with the directory, so a reloaded pack is read anew.
  std::unordered_map<const BYTE*, std::vector<BYTE>> m_Unpacked;
  size_t m_nUnpackedBytes;
};

// The opened pack files, by lower-case pack path; owns them until exit.
class CQzPackedFileMgr {
 public:
  CQzPackedFileMgr();
  ~CQzPackedFileMgr();
  CQzPackedFileMgr(const CQzPackedFileMgr&) = delete;
  CQzPackedFileMgr& operator=(const CQzPackedFileMgr&) = delete;

  // The object of that pack path, created (empty) on first use; NULL only when
  // the heap is exhausted.
  CQzPackedFile* GetPackedFile(LPCWSTR pPackedVirtualDir);
  // The object of that pack path when there is one, else NULL (nothing created).
  CQzPackedFile* FindPackedFile(LPCWSTR pPackedVirtualDir);

 private:
  QZMapStringToType<CQzPackedFile*> m_PackedFileMap;
};
