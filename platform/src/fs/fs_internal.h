// Shared helpers of the file functions.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

#include <windows.h>

namespace wcesim {

// A CE path resolved to its host file.
struct CeTarget {
  std::u16string ce;          // as given
  std::string host;           // the host path below the unit
  bool isRoot = false;        // the unit root "\"
  bool parentIsFolder = false;  // the folder holding the last name exists
};

// Resolves path; false with the error set (ERROR_INVALID_PARAMETER for NULL,
// ERROR_PATH_NOT_FOUND for an empty path, ERROR_FILE_NOT_FOUND for device names,
// ERROR_ACCESS_DENIED for a path through a link that leads out of the unit).
// Without withParent, parentIsFolder is left false for the caller to find out
// (ParentIsFolder) only when it needs it.
bool ResolveCe(LPCWSTR path, CeTarget& target, bool withParent = true);

// Whether the folder holding target's last name exists.
bool ParentIsFolder(const CeTarget& target);

// The Windows error for an errno of a call on target.
DWORD ErrorFromErrno(int err, const CeTarget& target);

// Sets the error for errno and returns FALSE.
BOOL FailErrno(int err, const CeTarget& target);

// FILE_ATTRIBUTE_* of a host file.
DWORD AttributesOf(const struct stat& st);

// Whether a file handle of any program of the unit is open on the host file: such a
// file can be neither deleted nor moved (ERROR_SHARING_VIOLATION), as on the device.
bool FileIsOpen(const struct stat& st);

// The share modes of the unit's open files (shares.cpp). ShareOpen: when the handles
// that every program of the unit holds open on the file let a handle asking for
// access with share join them, runs then() (which may empty the file; false from it,
// with the error set, adds nothing) and records the handle's use under the number id;
// false with ERROR_SHARING_VIOLATION when they refuse. ShareClose ends the use.
bool ShareOpen(const struct stat& st, DWORD access, DWORD share, const std::function<bool()>& then, uint64_t& id);
void ShareClose(uint64_t id);

// A host file time as a FILETIME (100 ns since 1601-01-01).
FILETIME FileTimeOf(const struct timespec& t);

}  // namespace wcesim
