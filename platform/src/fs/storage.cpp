// Volume sizes. unit.ini [storage] gives each volume as "TOTAL,FREE" in bytes, or
// with the suffix K, M or G:
//   [storage]
//   root=64M,40M            the root's store, for every path on no other volume
//   ResidentFlash=256M,180M a folder right below the root is a volume of its own
#include <wcesim/unit.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "fs/fs_internal.h"

namespace {

// "64M" and the like in bytes; false for a malformed size.
bool ParseSize(std::string s, ULONGLONG& bytes) {
  while (!s.empty() && isspace((unsigned char)s.back())) s.pop_back();
  while (!s.empty() && isspace((unsigned char)s.front())) s.erase(0, 1);
  if (s.empty() || !isdigit((unsigned char)s[0])) return false;
  ULONGLONG unit = 1;
  switch (toupper((unsigned char)s.back())) {
    case 'K': unit = 1ULL << 10; break;
    case 'M': unit = 1ULL << 20; break;
    case 'G': unit = 1ULL << 30; break;
    default: break;
  }
  if (unit != 1) s.pop_back();
  char* end = nullptr;
  unsigned long long v = strtoull(s.c_str(), &end, 10);
  if (*end != 0 || v > ~0ULL / unit) return false;
  bytes = v * unit;
  return true;
}

// The sizes of a volume named in [storage]; false when it is not named, or its value
// is malformed (reported once on stderr).
bool VolumeSizes(const std::string& key, ULONGLONG& total, ULONGLONG& freeBytes) {
  std::string value = wcesim::IniGet("storage", key);
  if (value.empty()) return false;
  size_t comma = value.find(',');
  if (comma != std::string::npos && ParseSize(value.substr(0, comma), total) &&
      ParseSize(value.substr(comma + 1), freeBytes)) {
    if (freeBytes > total) freeBytes = total;
    return true;
  }
  wcesim::IniReportValue("storage", key, value, "is not TOTAL,FREE (a size: digits, then K, M or G)",
                         key == "root" ? "64M,40M" : "the root's store");
  return false;
}

// The volume of a path: its first folder when [storage] names it, else "root".
std::string VolumeKey(const std::u16string& path) {
  size_t b = path.find_first_not_of(u"\\/");
  if (b == std::u16string::npos) return "root";
  std::u16string first = path.substr(b, path.find_first_of(u"\\/", b) - b);
  ULONGLONG t, f;
  std::string key = wcesim::ToUtf8(first);
  return VolumeSizes(key, t, f) ? key : "root";
}

}  // namespace

BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFree) {
  wcesim::CeTarget t;
  if (!wcesim::ResolveCe(path ? path : u"\\", t)) return FALSE;
  struct stat st;
  if (stat(t.host.c_str(), &st) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  ULONGLONG total = 64ULL << 20, freeBytes = 40ULL << 20;  // the root's store unless unit.ini says
  VolumeSizes(VolumeKey(t.ce), total, freeBytes);
  if (freeToCaller) freeToCaller->QuadPart = freeBytes;
  if (totalBytes) totalBytes->QuadPart = total;
  if (totalFree) totalFree->QuadPart = freeBytes;
  return TRUE;
}
