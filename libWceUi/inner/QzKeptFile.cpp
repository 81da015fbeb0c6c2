#include "QzKeptFile.h"
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <new>
#include <string>
#include <vector>
#include "QZCommon.h"
#include "QzFile.h"

namespace {

// What is kept: files up to 64 KB, 1 MB in all, of the last few folders read from.
const DWORD kKeptFileMax = 64 * 1024;
const size_t kKeptTotalMax = 1024 * 1024;
const size_t kFolderMax = 4;

const DWORD kNames = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
const DWORD kEverything = kNames | FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                          FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// The files read from one folder (the text of their paths before the name) and
// the change notifications that vouch for them: one on each folder the path leads
// through, from the root on, up to the innermost that exists as a folder (the
// file's own, or the one that holds its pack), which watches everything in it; the
// others watch names, the only way in which a folder on the way can become another.
// The watches are set up when a file of the folder is read a second time: a program
// that reads each file once, at its start, does not wait for them.
struct Folder {
  std::u16string path;
  std::vector<HANDLE> watches;
  std::map<std::u16string, std::vector<BYTE>> files;  // name, then 0 and the password
  std::set<std::u16string> read;  // the files read while the folder was not watched
  size_t bytes = 0;

  void Forget() {
    for (HANDLE h : watches) FindCloseChangeNotification(h);
    watches.clear();
    files.clear();
    read.clear();
    bytes = 0;
  }

  // Sets up the watches before anything is read, from the root on: a change after
  // that signals one of them. Whether a folder is the innermost is asked once the
  // folder above it is watched, so a change that makes the answer wrong signals that
  // watch. False when the folders cannot be watched as they should, and for a path
  // that names "." or ".." (the folders it leads through are not those its names
  // spell).
  bool Watch() {
    if (QzPathNamesDots(path.c_str())) return false;
    std::vector<std::u16string> folders(1, u"\\");
    for (size_t i = 1; i < path.size(); ++i) {
      if (IsSeparator(path[i]) && !IsSeparator(path[i - 1])) folders.push_back(path.substr(0, i));
    }
    if (folders.size() > MAXIMUM_WAIT_OBJECTS) return false;
    for (size_t i = 0; i < folders.size(); ++i) {
      // Only a file (a pack) or nothing may follow the innermost folder.
      const DWORD dwNext = i + 1 < folders.size() ? GetFileAttributesW(folders[i + 1].c_str()) : 0;
      const bool inner = dwNext == INVALID_FILE_ATTRIBUTES || (dwNext & FILE_ATTRIBUTE_DIRECTORY) == 0;
      HANDLE h = FindFirstChangeNotificationW(folders[i].c_str(), FALSE, inner ? kEverything : kNames);
      if (h == INVALID_HANDLE_VALUE) return false;
      watches.push_back(h);
      if (inner) return true;
    }
    return false;
  }

  // Whether no watch has seen a change since it was set up.
  bool Unchanged() const {
    return !watches.empty() &&
           WaitForMultipleObjects((DWORD)watches.size(), watches.data(), FALSE, 0) == WAIT_TIMEOUT;
  }
};

class CKeptFiles {
 public:
  BYTE* Read(LPCWSTR pFilePath, DWORD* lpFileSize, LPCWSTR pPassword) {
    *lpFileSize = 0;
    const size_t nLen = wcslen(pFilePath);
    size_t nName = nLen;
    while (nName > 0 && !IsSeparator(pFilePath[nName - 1])) --nName;
    std::u16string key(pFilePath + nName, nLen - nName);
    key += u'\0';
    if (pPassword) key += pPassword;

    std::lock_guard<std::mutex> guard(m_mutex);
    Folder& folder = Find(std::u16string(pFilePath, nName));
    if (folder.Unchanged()) {
      // No watch has seen a change since before the kept copies were read.
      auto kept = folder.files.find(key);
      if (kept != folder.files.end()) return Copy(kept->second, lpFileSize);
    } else if (!folder.watches.empty() || !folder.read.insert(key).second) {
      // A watch saw a change (every kept copy may be old), or a file of a folder not
      // watched yet is read a second time: the folder is watched afresh before the
      // file is read, and what is read from now on is kept.
      m_bytes -= folder.bytes;
      folder.Forget();
      if (!folder.Watch()) folder.Forget();
    }
    BYTE* pData = WceUiReadFile(pFilePath, lpFileSize, pPassword);
    if (pData && !folder.watches.empty() && *lpFileSize <= kKeptFileMax && m_bytes + *lpFileSize <= kKeptTotalMax) {
      folder.files[key].assign(pData, pData + *lpFileSize);
      folder.bytes += *lpFileSize;
      m_bytes += *lpFileSize;
    }
    return pData;
  }

 private:
  // The folder's record, moved to the front; a new one, not watched yet, when
  // there is none.
  Folder& Find(const std::u16string& path) {
    for (auto it = m_folders.begin(); it != m_folders.end(); ++it) {
      if (it->path == path) {
        m_folders.splice(m_folders.begin(), m_folders, it);
        return m_folders.front();
      }
    }
    if (m_folders.size() >= kFolderMax) {
      m_bytes -= m_folders.back().bytes;
      m_folders.back().Forget();
      m_folders.pop_back();
    }
    m_folders.emplace_front();
    m_folders.front().path = path;
    return m_folders.front();
  }

  static BYTE* Copy(const std::vector<BYTE>& data, DWORD* lpFileSize) {
    BYTE* pCopy = new (std::nothrow) BYTE[data.size()];
    if (pCopy == NULL) return NULL;
    if (!data.empty()) memcpy(pCopy, data.data(), data.size());
    *lpFileSize = (DWORD)data.size();
    return pCopy;
  }

  std::mutex m_mutex;
  std::list<Folder> m_folders;  // the folder read from last first
  size_t m_bytes = 0;
};

}  // namespace

BYTE* QzReadKeptFile(LPCWSTR pFilePath, DWORD* lpFileSize, LPCWSTR pPassword) {
  if (pFilePath == NULL || lpFileSize == NULL) return WceUiReadFile(pFilePath, lpFileSize, pPassword);
  // Never destroyed: its watches end with the program.
  static CKeptFiles* s_pKept = new CKeptFiles;
  return s_pKept->Read(pFilePath, lpFileSize, pPassword);
}
