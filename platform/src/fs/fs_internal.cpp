/*
 * Turns CE paths into host paths, and host results into Windows errors, attributes and times.
 * ResolveCe fills a CeTarget; the caller runs its host call on the target's host path and, when
 * that fails, hands errno and the same target to FailErrno. The target's parentIsFolder decides
 * how ENOENT is reported, so it must be filled in before then.
 */
#include "fs/fs_internal.h"

#include <wcesim/unit.h>

#include <cerrno>

namespace wcesim {

bool ParentIsFolder(const CeTarget& target) {
  if (target.isRoot) return true;
  struct stat st;
  // Cuts the last name off: "/u/a/b" gives "/u/a". The root has returned above, since its parent
  // lies outside the unit.
  std::string parent = target.host.substr(0, target.host.rfind('/'));
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ResolveCe(LPCWSTR path, CeTarget& target, bool withParent) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  target.ce.clear();
  for (; *path; ++path) target.ce += *path;
  if (!HostPathFromCe(target.ce, target.host)) {
    SetLastError(target.ce.empty()           ? ERROR_PATH_NOT_FOUND
                 : IsDeviceName(target.ce) ? ERROR_FILE_NOT_FOUND
                                           : ERROR_ACCESS_DENIED);  // a link out of the unit
    return false;
  }
  target.isRoot = target.host == UnitRoot();
  target.parentIsFolder = withParent && ParentIsFolder(target);
  return true;
}

DWORD ErrorFromErrno(int err, const CeTarget& target) {
  switch (err) {
    case ENOENT:
      // For "\A\b.txt" a missing b.txt is ERROR_FILE_NOT_FOUND, a missing A ERROR_PATH_NOT_FOUND.
      return target.parentIsFolder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ELOOP:
      return ERROR_INVALID_NAME;
    default:
      return ERROR_GEN_FAILURE;
  }
}

BOOL FailErrno(int err, const CeTarget& target) {
  SetLastError(ErrorFromErrno(err, target));
  return FALSE;
}

DWORD AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Only the owner's write bit counts: 0644 is normal, 0444 read-only.
  return (st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

// One second and 500 ns after 1970 gives 116444736010000005 ticks. A negative tv_sec wraps in the
// unsigned sum and comes out right: -1 gives 11644473599 s.
FILETIME FileTimeOf(const struct timespec& t) {
  // 1601-01-01 to 1970-01-01: 11644473600 s.
  uint64_t ticks = ((uint64_t)t.tv_sec + 11644473600ULL) * 10000000ULL + (uint64_t)t.tv_nsec / 100;
  FILETIME ft;
  ft.dwLowDateTime = (DWORD)ticks;
  ft.dwHighDateTime = (DWORD)(ticks >> 32);
  return ft;
}

}  // namespace wcesim
