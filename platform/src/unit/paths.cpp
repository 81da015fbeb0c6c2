// CE paths and the host files below the unit folder.
#include <wcesim/unit.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace wcesim {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The name of the folder entry matching name without case: an exact match wins,
// otherwise the smallest matching name in byte order. Empty when none matches.
// *pIsLink tells whether the entry found is a symbolic link.
std::string FindEntryNoCase(const std::string& dir, const std::u16string& name, const std::string& exact,
                            bool* pIsLink) {
  struct stat st;
  if (lstat((dir + "/" + exact).c_str(), &st) == 0) {
    *pIsLink = S_ISLNK(st.st_mode);
    return exact;
  }
  std::string best;
  unsigned char bestType = DT_UNKNOWN;
  DIR* d = opendir(dir.c_str());
  if (!d) return best;
  while (dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if ((best.empty() || entry < best) && EqualNoCase(FromUtf8(entry), name)) {
      best = std::move(entry);
      bestType = e->d_type;
    }
  }
  closedir(d);
  if (bestType == DT_UNKNOWN && !best.empty())  // a file system without entry types
    bestType = lstat((dir + "/" + best).c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
  *pIsLink = bestType == DT_LNK;
  return best;
}

// Whether what the symbolic link at path leads to is the unit's root or below it
// (a dangling link could create a file anywhere, so it does not).
bool LinkStaysInUnit(const std::string& path) {
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf)) return false;
  const std::string& root = UnitRoot();
  std::string target = buf;
  return target == root || (target.size() > root.size() && target.compare(0, root.size(), root) == 0 &&
                            target[root.size()] == '/');
}

// Whether the names as given, joined below root, lead to an existing entry with no
// symbolic link on the way: one look-up of the whole path in place of one lstat per
// name. Then every name is its own exact match and no link leads anywhere, which is
// what the walk name by name would find. FALSE when the kernel cannot tell (no
// openat2) or the root's own path holds a link; then the walk decides.
bool WholePathIsPlain(const std::string& root, const std::string& path) {
  // 1 yes, 0 not yet known, -1 no: openat2 is missing or the root is no plain path.
  static std::atomic<int> s_usable{0};
  int usable = s_usable.load(std::memory_order_relaxed);
  if (usable < 0) return false;
  struct open_how how = {};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  if (usable == 0) {
    long fd = syscall(SYS_openat2, AT_FDCWD, root.c_str(), &how, sizeof how);
    if (fd >= 0) close((int)fd);
    usable = fd >= 0 ? 1 : -1;
    s_usable.store(usable, std::memory_order_relaxed);
    if (usable < 0) return false;
  }
  int err = errno;
  long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  errno = err;
  if (fd < 0) return false;
  close((int)fd);
  return true;
}

}  // namespace

bool IsDeviceName(const std::u16string& name) {
  size_t i = !name.empty() && IsSeparator(name[0]) ? 1 : 0;
  if (name.size() - i != 5) return false;
  return IsAsciiLetter(name[i]) && IsAsciiLetter(name[i + 1]) && IsAsciiLetter(name[i + 2]) && name[i + 3] >= u'0' &&
         name[i + 3] <= u'9' && name[i + 4] == u':';
}

bool HostPathFromCe(const std::u16string& cePath, std::string& hostPath) {
  if (cePath.empty() || IsDeviceName(cePath)) return false;
  // Resolve "." and ".." on the names alone: the path never climbs above the root.
  std::vector<std::u16string> parts;
  size_t i = 0;
  while (i < cePath.size()) {
    size_t j = i;
    while (j < cePath.size() && !IsSeparator(cePath[j])) ++j;
    std::u16string part = cePath.substr(i, j - i);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(std::move(part));
    }
    i = j + 1;
  }
  const std::string& root = UnitRoot();
  if (!parts.empty()) {
    std::string whole = root;
    for (const std::u16string& part : parts) whole += "/" + ToUtf8(part);
    if (WholePathIsPlain(root, whole)) {
      hostPath = std::move(whole);
      return true;
    }
  }
  std::string host = root;
  bool exists = true;  // whether host names an existing folder entry so far
  for (const std::u16string& part : parts) {
    std::string given = ToUtf8(part);
    if (exists) {
      bool isLink = false;
      std::string found = FindEntryNoCase(host, part, given, &isLink);
      if (!found.empty()) {
        host += "/" + found;
        if (isLink && !LinkStaysInUnit(host)) return false;
        continue;
      }
      exists = false;
    }
    host += "/" + given;
  }
  hostPath = std::move(host);
  return true;
}

std::u16string CePathFromHost(const std::string& hostPath) {
  const std::string& root = UnitRoot();
  if (hostPath == root) return u"\\";
  if (hostPath.size() > root.size() && hostPath.compare(0, root.size(), root) == 0 && hostPath[root.size()] == '/') {
    std::u16string ce = FromUtf8(hostPath.substr(root.size()));
    for (char16_t& c : ce)
      if (c == u'/') c = u'\\';
    return ce;
  }
  return u"\\" + FromUtf8(hostPath.substr(hostPath.rfind('/') + 1));
}

}  // namespace wcesim
