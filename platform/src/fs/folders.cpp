// Attributes, folders, deleting, moving and copying files below the unit.
#include <wcesim/unit.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "fs/fs_internal.h"

using namespace wcesim;

namespace {

// Returns FALSE so that a caller can set the error and give its own result in one statement.
BOOL Fail(DWORD err) {
  SetLastError(err);
  return FALSE;
}

// The last name of a CE path as given (for a move that only changes the case).
std::string LastName(const std::u16string& ce) {
  size_t end = ce.size();
  while (end > 0 && (ce[end - 1] == u'\\' || ce[end - 1] == u'/')) --end;
  size_t start = ce.find_last_of(u"\\/", end ? end - 1 : 0);
  // For "\A\foo\" end is 6 and the separator found is at 2, so start is 3. Without a separator the
  // name starts at 0; a path of separators alone has end 0 and gives an empty name.
  start = start == std::u16string::npos || start >= end ? 0 : start + 1;
  return ToUtf8(ce.substr(start, end - start));
}

// Device and inode together identify a host file, whatever path or case led to it.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// write may take fewer bytes than asked, so the rest is offered again until n is 0. A failed write
// leaves its errno for CopyFileW to read.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= (size_t)w;
  }
  return true;
}

}  // namespace

DWORD GetFileAttributesW(LPCWSTR path) {
  CeTarget t;
  if (!ResolveCe(path, t)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (stat(t.host.c_str(), &st) != 0) {
    FailErrno(errno, t);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st);
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  CeTarget t;
  if (!ResolveCe(path, t)) return FALSE;
  if (t.isRoot) return Fail(ERROR_ALREADY_EXISTS);
  if (mkdir(t.host.c_str(), 0755) != 0) return FailErrno(errno, t);
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  CeTarget t;
  if (!ResolveCe(path, t)) return FALSE;
  if (t.isRoot) return Fail(ERROR_ACCESS_DENIED);
  struct stat st;
  if (stat(t.host.c_str(), &st) != 0) return FailErrno(errno, t);
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  // POSIX lets rmdir report a folder with entries as EEXIST too, which ErrorFromErrno would turn
  // into ERROR_ALREADY_EXISTS instead of ERROR_DIR_NOT_EMPTY.
  if (rmdir(t.host.c_str()) != 0) return FailErrno(errno == EEXIST ? ENOTEMPTY : errno, t);
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
  CeTarget t;
  if (!ResolveCe(path, t)) return FALSE;
  struct stat st;
  if (stat(t.host.c_str(), &st) != 0) return FailErrno(errno, t);
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  // The host would unlink a file that is open, so the refusal has to come from here.
  if (FileIsOpen(st)) return Fail(ERROR_SHARING_VIOLATION);
  if (unlink(t.host.c_str()) != 0) return FailErrno(errno, t);
  return TRUE;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
  CeTarget src, dst;
  if (!ResolveCe(from, src) || !ResolveCe(to, dst)) return FALSE;
  struct stat srcSt, dstSt;
  if (src.isRoot || dst.isRoot) return Fail(ERROR_ACCESS_DENIED);
  // lstat looks at a link itself, because rename moves the link and not what it points to.
  if (lstat(src.host.c_str(), &srcSt) != 0) return FailErrno(errno, src);
  // Checked before the rename, whose ENOENT is reported against src and would look like a missing
  // source.
  if (!dst.parentIsFolder) return Fail(ERROR_PATH_NOT_FOUND);
  if (FileIsOpen(srcSt)) return Fail(ERROR_SHARING_VIOLATION);
  std::string target = dst.host;
  if (lstat(dst.host.c_str(), &dstSt) == 0) {
    if (!SameFile(srcSt, dstSt)) return Fail(ERROR_ALREADY_EXISTS);
    // The same file under another case of its name: the name takes the new case.
    target = dst.host.substr(0, dst.host.rfind('/') + 1) + LastName(dst.ce);
    // The name is already spelled this way. RENAME_NOREPLACE would fail with EEXIST on it.
    if (target == src.host) return TRUE;
  }
  // Never replaces a file that appeared meanwhile.
  if (renameat2(AT_FDCWD, src.host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    // EINVAL or ENOSYS can mean that the file system or kernel lacks RENAME_NOREPLACE, so plain
    // rename is tried. A folder moved into itself gives EINVAL as well; rename then fails the same
    // way.
    if (errno != EINVAL && errno != ENOSYS) return FailErrno(errno, errno == EEXIST ? dst : src);
    if (rename(src.host.c_str(), target.c_str()) != 0) return FailErrno(errno, src);
  }
  return TRUE;
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  CeTarget src, dst;
  if (!ResolveCe(from, src) || !ResolveCe(to, dst)) return FALSE;
  int in = open(src.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FailErrno(errno, src);
  struct stat srcSt, dstSt;
  // A folder can be opened for reading, so it is refused here and not by open.
  if (fstat(in, &srcSt) != 0 || S_ISDIR(srcSt.st_mode)) {
    close(in);
    return Fail(ERROR_ACCESS_DENIED);
  }
  if (stat(dst.host.c_str(), &dstSt) == 0) {
    DWORD err = SameFile(srcSt, dstSt)     ? ERROR_SHARING_VIOLATION  // copying onto itself would empty it
                : S_ISDIR(dstSt.st_mode)   ? ERROR_ACCESS_DENIED
                : FileIsOpen(dstSt)        ? ERROR_SHARING_VIOLATION
                : failIfExists             ? ERROR_FILE_EXISTS
                                           : ERROR_SUCCESS;
    if (err != ERROR_SUCCESS) {
      close(in);
      return Fail(err);
    }
  }
  // With failIfExists, O_EXCL also catches a file created since the stat above. The source's
  // permission bits go to a newly created file, so a copy of a read-only file is read-only too.
  int out = open(dst.host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC),
                 srcSt.st_mode & 0777);
  if (out < 0) {
    // close may change errno, so it is kept first.
    int err = errno;
    close(in);
    if (err == EEXIST) return Fail(ERROR_FILE_EXISTS);
    if (!dst.parentIsFolder) return Fail(ERROR_PATH_NOT_FOUND);
    return FailErrno(err, dst);
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = Fail(ERROR_READ_FAULT);
      break;
    }
    if (n == 0) break;
    if (!WriteAll(out, buf, (size_t)n)) {
      ok = Fail(errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
      break;
    }
  }
  close(in);
  // The host may report a delayed write error only at close. An error already set by the loop is
  // kept.
  if (close(out) != 0 && ok) ok = Fail(ERROR_WRITE_FAULT);
  return ok;
}
