// Searching folders: FindFirstFileW / FindNextFileW / FindClose.
#include <wcesim/storage.h>
#include <wcesim/unit.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "fs/fs_internal.h"
#include "kernel/handles.h"

using namespace wcesim;

namespace {

// The entries found, taken when the search starts, in name order.
class FindObject : public FindHandleObject {
 public:
  std::mutex mutex;
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

// '*' matches any run of characters, '?' exactly one; letters match without case.
bool Matches(const std::u16string& pattern, const std::u16string& name) {
  size_t p = 0, n = 0, starP = std::u16string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool Fill(const std::string& folder, const std::string& entry, WIN32_FIND_DATAW& data) {
  struct stat st;
  if (stat((folder + "/" + entry).c_str(), &st) != 0) return false;  // e.g. a dangling link
  std::u16string name = FromUtf8(entry);
  if (name.size() >= MAX_PATH) return false;
  data = WIN32_FIND_DATAW{};
  data.dwFileAttributes = AttributesOf(st);
  data.ftCreationTime = FileTimeOf(st.st_ctim);
  data.ftLastAccessTime = FileTimeOf(st.st_atim);
  data.ftLastWriteTime = FileTimeOf(st.st_mtim);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : (uint64_t)st.st_size;
  data.nFileSizeHigh = (DWORD)(size >> 32);
  data.nFileSizeLow = (DWORD)size;
  name.copy(data.cFileName, name.size());
  data.cFileName[name.size()] = 0;
  return true;
}

// Name order: letters without case, a name before the longer names it begins, and
// names that differ only in case by their characters' codes.
bool NameLess(const char16_t* x, const char16_t* y) {
  size_t i = 0;
  for (; x[i] && y[i]; ++i) {
    char16_t fx = FoldCase(x[i]), fy = FoldCase(y[i]);
    if (fx != fy) return fx < fy;
  }
  if (x[i] || y[i]) return !x[i];
  for (i = 0; x[i] && x[i] == y[i]; ++i) {
  }
  return x[i] < y[i];
}

// Puts the entries in name order. The records are large: their order is found
// first and each is moved once.
void SortByName(std::vector<WIN32_FIND_DATAW>& entries) {
  std::vector<uint32_t> order(entries.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return NameLess(entries[a].cFileName, entries[b].cFileName); });
  std::vector<WIN32_FIND_DATAW> sorted;
  sorted.reserve(entries.size());
  for (uint32_t i : order) sorted.push_back(entries[i]);
  entries.swap(sorted);
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string full(pattern);
  size_t sep = full.find_last_of(u"\\/");
  std::u16string folderPath = sep == std::u16string::npos ? u"\\" : full.substr(0, sep + 1);
  std::u16string namePattern = sep == std::u16string::npos ? full : full.substr(sep + 1);
  if (namePattern == u"*.*") namePattern.resize(1);  // as on the device: every name, with or without a dot

  CeTarget folder;
  if (!ResolveCe(folderPath.c_str(), folder)) return INVALID_HANDLE_VALUE;
  struct stat st;
  if (stat(folder.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto found = std::make_shared<FindObject>();
  if (!namePattern.empty() && !IsDeviceName(namePattern)) {
    DIR* d = opendir(folder.host.c_str());
    if (!d) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    while (dirent* e = readdir(d)) {
      std::string entry = e->d_name;
      if (entry == "." || entry == "..") continue;  // the device lists neither
      if (folder.isRoot && entry == kCardOutFolder) continue;  // a memory card taken out
      WIN32_FIND_DATAW item;
      if (Matches(namePattern, FromUtf8(entry)) && Fill(folder.host, entry, item)) found->entries.push_back(item);
    }
    closedir(d);
  }
  if (found->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  SortByName(found->entries);
  *data = found->entries[0];
  found->next = 1;
  HANDLE h = HandleInsert(found);
  return h ? h : INVALID_HANDLE_VALUE;
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
  std::shared_ptr<FindObject> f = HandleGet<FindObject>(find);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(f->mutex);
  if (f->next >= f->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = f->entries[f->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  if (!HandleRemoveIf<FindHandleObject>(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
