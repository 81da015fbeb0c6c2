// The program's module: its instance handle and its own CE path.
#include <wcesim/unit.h>

#include <windows.h>

namespace {
// The one module of a program; any non-NULL value would do. A function, not a
// variable, so that it is right even for static initialisers that run first.
HMODULE ProgramModule() { return reinterpret_cast<HMODULE>(uintptr_t(0x00010000)); }

bool IsOwnModuleName(const std::u16string& name) {
  std::u16string own = wcesim::FromUtf8(wcesim::ProgramName());
  std::u16string base = name.substr(name.find_last_of(u"\\/") == std::u16string::npos
                                        ? 0
                                        : name.find_last_of(u"\\/") + 1);
  return wcesim::EqualNoCase(base, own) || wcesim::EqualNoCase(base, own + u".exe");
}
}  // namespace

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) return ProgramModule();
  std::u16string n;
  for (; *name; ++name) n += *name;
  if (IsOwnModuleName(n)) return ProgramModule();
  SetLastError(ERROR_MOD_NOT_FOUND);
  return NULL;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buf, DWORD size) {
  if (module && module != ProgramModule()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!buf && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static const std::u16string path = wcesim::CePathFromHost(wcesim::ExecutablePath());
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() < size) {
    path.copy(buf, path.size());
    buf[path.size()] = 0;
    return (DWORD)path.size();
  }
  // Too small: as much as fits, terminated; the result is the buffer size.
  path.copy(buf, size - 1);
  buf[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}
