// The program's module (its instance handle and its own CE path) and the loadable
// modules it opens.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include <wcesim/resources.h>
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

bool LoadedModulePath(HMODULE module, std::u16string& cePath);

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) return ProgramModule();
  std::u16string n;
  for (; *name; ++name) n += *name;
  if (IsOwnModuleName(n)) return ProgramModule();
  SetLastError(ERROR_MOD_NOT_FOUND);
  return NULL;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buf, DWORD size) {
  std::u16string path;
  if (module && module != ProgramModule() && !LoadedModulePath(module, path)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!buf && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static const std::u16string programPath = wcesim::CePathFromHost(wcesim::ExecutablePath());
  if (path.empty()) path = programPath;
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

// ---------------------------------------------------------------------------
// Loadable modules: real shared libraries below the unit, opened with dlopen,
// and the modules built into the platform that stand for the device's system
// libraries (looked for first, by file name).


namespace {

struct LoadedModule {
  void* pLib = nullptr;      // the dlopen handle; null for a built-in module
  std::string hostPath;      // the library's file ("builtin:NAME" for a built-in one)
  std::u16string cePath;     // its CE path
  int loads = 0;
  std::map<std::u16string, FARPROC> exports;  // a built-in module's exports
};

// The unit's audio driver re-reads its settings: the screen-tap click level of
// HKEY_CURRENT_USER "ControlPanel\Volume" "Screen".
void AudioUpdateFromRegistry(void) {
  DWORD dwScreen = 0, dwType = REG_NONE, cb = sizeof(dwScreen);
  HKEY hKey = NULL;
  bool bRead = RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, KEY_READ, &hKey) == ERROR_SUCCESS;
  if (bRead) {
    bRead = RegQueryValueExW(hKey, u"Screen", NULL, &dwType, (LPBYTE)&dwScreen, &cb) == ERROR_SUCCESS &&
            dwType == REG_DWORD && cb == sizeof(dwScreen);
    RegCloseKey(hKey);
  }
  char buf[64];
  if (bRead)
    snprintf(buf, sizeof buf, "AudioUpdateFromRegistry screen=0x%08X", dwScreen);
  else
    snprintf(buf, sizeof buf, "AudioUpdateFromRegistry screen=none");
  wcesim::Journal("sound", buf);
}

// The built-in modules: file name, the unit.ini section that can remove the
// module (present=0) or hide exports (hide=NAME,...), and the exports.
struct BuiltIn {
  const char16_t* name;
  const char* section;
  std::vector<std::pair<const char16_t*, FARPROC>> exports;
};

const std::vector<BuiltIn>& BuiltIns() {
  static const auto* list = new std::vector<BuiltIn>{
      {u"coredll.dll", "coredll", {{u"AudioUpdateFromRegistry", &AudioUpdateFromRegistry}}},
  };
  return *list;
}

// "\Windows\CoreDll" -> "coredll.dll".
std::u16string ModuleFileName(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  std::u16string base = slash == std::u16string::npos ? path : path.substr(slash + 1);
  for (char16_t& c : base)
    if (c >= u'A' && c <= u'Z') c = (char16_t)(c - u'A' + u'a');
  if (base.find(u'.') == std::u16string::npos) base += u".dll";
  return base;
}

bool Hidden(const char* section, const std::u16string& exportName) {
  std::stringstream list(wcesim::IniGet(section, "hide"));
  for (std::string item; std::getline(list, item, ',');) {
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    if (!item.empty() && wcesim::FromUtf8(item) == exportName) return true;
  }
  return false;
}

typedef BOOL (*DllMainProc)(HINSTANCE, DWORD, LPVOID);

std::mutex g_modulesLock;
// Handles are never reused, so a stale one names no module.
std::map<HMODULE, LoadedModule> g_modules;
uintptr_t g_nextModule = 0x10000000;

// The CE path of name: as given when it holds a folder, else beside the program, then
// in \Windows; "" when no such file exists.
std::u16string FindModuleFile(const std::u16string& name) {
  auto exists = [](const std::u16string& ce, std::string& host) {
    return wcesim::HostPathFromCe(ce, host) && GetFileAttributesW(ce.c_str()) != INVALID_FILE_ATTRIBUTES &&
           !(GetFileAttributesW(ce.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  };
  std::string host;
  if (name.find_first_of(u"\\/") != std::u16string::npos) return exists(name, host) ? name : u"";
  std::u16string own = wcesim::CePathFromHost(wcesim::ExecutablePath());
  std::u16string beside = own.substr(0, own.find_last_of(u'\\') + 1) + name;
  if (exists(beside, host)) return beside;
  std::u16string windows = u"\\Windows\\" + name;
  if (exists(windows, host)) return windows;
  return u"";
}

// Whether the host file is a library that dlopen can map whole: an ELF file of this
// machine's class whose program headers and loadable segments all lie inside the file.
// (A segment past the file's end would be mapped all the same, and the first touch of
// it would end the program with SIGBUS.)
bool WholeLibraryFile(const std::string& host) {
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  ElfW(Ehdr) eh;
  bool ok = fstat(fd, &st) == 0 && pread(fd, &eh, sizeof eh, 0) == (ssize_t)sizeof eh &&
            memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 && eh.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
            eh.e_phentsize == sizeof(ElfW(Phdr)) && eh.e_phnum > 0;
  const uint64_t size = ok ? (uint64_t)st.st_size : 0;
  if (ok) ok = eh.e_phoff <= size && (uint64_t)eh.e_phnum * sizeof(ElfW(Phdr)) <= size - eh.e_phoff;
  for (unsigned i = 0; ok && i < eh.e_phnum; ++i) {
    ElfW(Phdr) ph;
    ok = pread(fd, &ph, sizeof ph, (off_t)(eh.e_phoff + i * sizeof ph)) == (ssize_t)sizeof ph;
    if (ok && ph.p_type == PT_LOAD) ok = ph.p_offset <= size && ph.p_filesz <= size - ph.p_offset;
  }
  close(fd);
  return ok;
}

// The loader's own table in a module, not one of its exports: the module's exports
// by ordinal.
const char kOrdinalTable[] = "WceExportOrdinals";

LoadedModule* FindLoaded(HMODULE module) {
  auto it = g_modules.find(module);
  return it == g_modules.end() ? nullptr : &it->second;
}

// The resources of each library are found by its instance handle.
void InstallResourceResolver() {
  static std::once_flag once;
  std::call_once(once, [] {
    wcesim::SetModuleHostPathResolver([](HMODULE module) {
      std::lock_guard<std::mutex> lk(g_modulesLock);
      LoadedModule* m = FindLoaded(module);
      return m ? m->hostPath : std::string();
    });
  });
}

bool IsBuiltInName(const std::u16string& name) {
  std::u16string file = ModuleFileName(name);
  for (const BuiltIn& b : BuiltIns())
    if (file == b.name) return true;
  return false;
}

// A built-in module by name, loaded again or anew; NULL (ERROR_MOD_NOT_FOUND)
// when the unit removed it.
HMODULE LoadBuiltIn(const std::u16string& name) {
  std::u16string file = ModuleFileName(name);
  for (const BuiltIn& b : BuiltIns()) {
    if (file != b.name) continue;
    if (wcesim::IniGetNumber(b.section, "present", 1, 0, 1) == 0) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return NULL;
    }
    std::string key = "builtin:" + wcesim::ToUtf8(file);
    std::lock_guard<std::mutex> lk(g_modulesLock);
    for (auto& [handle, m] : g_modules)
      if (m.hostPath == key) {
        ++m.loads;
        return handle;
      }
    LoadedModule m;
    m.hostPath = key;
    m.cePath = u"\\Windows\\" + file;
    m.loads = 1;
    for (const auto& e : b.exports)
      if (!Hidden(b.section, e.first)) m.exports.emplace(e.first, e.second);
    HMODULE handle = reinterpret_cast<HMODULE>(g_nextModule);
    g_nextModule += 0x10000;
    g_modules[handle] = std::move(m);
    return handle;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return NULL;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  std::u16string n(name);
  if (IsOwnModuleName(n)) return ProgramModule();
  if (IsBuiltInName(n)) return LoadBuiltIn(n);
  std::u16string ce = FindModuleFile(n);
  std::string host;
  if (ce.empty() || !wcesim::HostPathFromCe(ce, host)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return NULL;
  }
  InstallResourceResolver();
  if (!WholeLibraryFile(host)) {
    wcesim::Journal("debug", "LoadLibrary: " + wcesim::ToUtf8(ce) + ": not a whole library of this machine");
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return NULL;
  }
  auto loadedAgain = [&]() -> HMODULE {
    for (auto& [handle, m] : g_modules)
      if (m.hostPath == host) {
        ++m.loads;
        return handle;
      }
    return NULL;
  };
  std::unique_lock<std::mutex> lk(g_modulesLock);
  if (HMODULE again = loadedAgain()) return again;
  lk.unlock();
  // The library's static initialisers (its resources register themselves) run
  // without the lock, which the resource look-up takes.
  void* lib = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    wcesim::Journal("debug", std::string("LoadLibrary: ") + dlerror());
    SetLastError(ERROR_MOD_NOT_FOUND);
    return NULL;
  }
  lk.lock();
  if (HMODULE again = loadedAgain()) {  // another thread was first
    lk.unlock();
    dlclose(lib);
    return again;
  }
  HMODULE handle = reinterpret_cast<HMODULE>(g_nextModule);
  g_nextModule += 0x10000;
  g_modules[handle] = LoadedModule{lib, host, ce, 1, {}};
  lk.unlock();
  // DllMain runs without the lock: it may load modules of its own.
  auto entry = reinterpret_cast<DllMainProc>(dlsym(lib, "DllMain"));
  if (entry && !entry(reinterpret_cast<HINSTANCE>(handle), DLL_PROCESS_ATTACH, nullptr)) {
    lk.lock();
    g_modules.erase(handle);
    lk.unlock();
    dlclose(lib);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return NULL;
  }
  return handle;
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR name) {
  std::lock_guard<std::mutex> lk(g_modulesLock);
  LoadedModule* m = FindLoaded(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return NULL;
  }
  if (!name) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return NULL;
  }
  // An ordinal (MAKEINTRESOURCE): a library names its exports by ordinal in its
  // WceExportOrdinals table; the built-in modules have none.
  const bool byOrdinal = (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
  if (m->pLib == nullptr) {
    auto it = byOrdinal ? m->exports.end() : m->exports.find(name);
    if (it != m->exports.end()) return it->second;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return NULL;
  }
  std::string symbol;
  if (byOrdinal) {
    const WORD ordinal = (WORD)reinterpret_cast<uintptr_t>(name);
    auto table = static_cast<const WCE_EXPORT_ORDINAL*>(dlsym(m->pLib, kOrdinalTable));
    for (; table && ordinal && table->name; ++table)
      if (table->ordinal == ordinal) {
        symbol = table->name;
        break;
      }
  } else {
    symbol = wcesim::ToUtf8(name);
    if (symbol == kOrdinalTable) symbol.clear();
  }
  void* proc = symbol.empty() ? nullptr : dlsym(m->pLib, symbol.c_str());
  if (!proc) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return NULL;
  }
  return reinterpret_cast<FARPROC>(proc);
}

BOOL FreeLibrary(HMODULE module) {
  if (module == ProgramModule()) return TRUE;
  std::unique_lock<std::mutex> lk(g_modulesLock);
  LoadedModule* m = FindLoaded(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--m->loads > 0) return TRUE;
  void* lib = m->pLib;
  if (lib == nullptr) {  // built in: nothing to unload
    g_modules.erase(module);
    return TRUE;
  }
  lk.unlock();
  auto entry = reinterpret_cast<DllMainProc>(dlsym(lib, "DllMain"));
  if (entry) entry(reinterpret_cast<HINSTANCE>(module), DLL_PROCESS_DETACH, nullptr);
  lk.lock();
  g_modules.erase(module);
  lk.unlock();
  dlclose(lib);
  return TRUE;
}

// The CE path of a loaded module, for GetModuleFileNameW.
bool LoadedModulePath(HMODULE module, std::u16string& cePath) {
  std::lock_guard<std::mutex> lk(g_modulesLock);
  LoadedModule* m = FindLoaded(module);
  if (!m) return false;
  cePath = m->cePath;
  return true;
}
