// COM: per-thread initialisation counts, in-process servers found through the
// registry, and GUID text.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <windows.h>

// Lets programs create objects from in-process servers. CoCreateInstance asks CoGetClassObject for
// a factory; that call turns the CLSID into registry text, reads the DLL's path, loads the DLL and
// calls its exported DllGetClassObject. Class lookups fail until the calling thread has
// initialised COM. A list shared by all threads, under a lock, keeps one load of each server until
// CoFreeUnusedLibraries drops it.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {
thread_local int t_comInits = 0;

int HexValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos].
bool ReadHex(LPCWSTR text, size_t& pos, int digits, uint32_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    // The string's terminator is no hex digit, so a short text ends the read here instead of
    // running past its end.
    int d = HexValue(text[pos]);
    if (d < 0) return false;
    value = value * 16 + (uint32_t)d;
    ++pos;
  }
  return true;
}
}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD flags) {
  if (flags & ~(DWORD)(COINIT_APARTMENTTHREADED | 0x4 | 0x8)) return E_INVALIDARG;
  // Repeat calls return S_FALSE but still count, so each needs its own CoUninitialize.
  return t_comInits++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize(void) {
  if (t_comInits > 0) --t_comInits;
}

namespace {
// The in-process servers loaded so far: each stays loaded (one load) until
// CoFreeUnusedLibraries finds it unused.
std::mutex g_serversLock;
std::vector<HMODULE> g_servers;

// The module named by HKEY_CLASSES_ROOT "CLSID\{clsid}\InprocServer32".
bool InprocServerPath(REFCLSID clsid, WCHAR* path, DWORD chars) {
  WCHAR text[39];
  StringFromGUID2(clsid, text, 39);
  WCHAR subKey[80] = u"CLSID\\";
  wcscat(subKey, text);
  wcscat(subKey, u"\\InprocServer32");
  HKEY key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey, 0, 0, &key) != ERROR_SUCCESS) return false;
  // One WCHAR is held back so that the terminator written below fits even when the value fills the
  // buffer.
  DWORD type = 0, size = (chars - 1) * sizeof(WCHAR);
  LONG rc = RegQueryValueExW(key, u"", NULL, &type, reinterpret_cast<LPBYTE>(path), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  path[size / sizeof(WCHAR)] = 0;
  return path[0] != 0;
}
}  // namespace

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = NULL;
  if (t_comInits == 0) return CO_E_NOTINITIALIZED;
  WCHAR path[MAX_PATH];
  if (!(context & CLSCTX_INPROC_SERVER) || !InprocServerPath(clsid, path, MAX_PATH)) return REGDB_E_CLASSNOTREG;
  HMODULE module = LoadLibraryW(path);
  if (!module) return CO_E_DLLNOTFOUND;
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddressW(module, u"DllGetClassObject"));
  if (!getClassObject) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  {
    std::lock_guard<std::mutex> lk(g_serversLock);
    bool known = false;
    // LoadLibraryW above added a load; for a server already listed that extra load is given back,
    // so the list holds exactly one.
    for (HMODULE m : g_servers) known = known || m == module;
    if (known)
      FreeLibrary(module);  // still held by its first load
    else
      g_servers.push_back(module);
  }
  // Called with the lock released, as a server that asks for another class in here would otherwise
  // block on g_serversLock.
  return getClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = NULL;
  IClassFactory* factory = NULL;
  HRESULT hr = CoGetClassObject(clsid, context, NULL, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, object);
  // The factory serves this one creation, so its reference goes back whether or not CreateInstance
  // succeeded.
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries(void) {
  // Modules are collected under the lock and freed after it, so code that runs during an unload
  // does not find the lock held.
  std::vector<HMODULE> unused;
  {
    std::lock_guard<std::mutex> lk(g_serversLock);
    for (size_t i = 0; i < g_servers.size();) {
      auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddressW(g_servers[i], u"DllCanUnloadNow"));
      // A server without the DllCanUnloadNow export stays loaded.
      if (canUnload && canUnload() == S_OK) {
        unused.push_back(g_servers[i]);
        g_servers.erase(g_servers.begin() + long(i));
      } else {
        ++i;
      }
    }
  }
  for (HMODULE m : unused) FreeLibrary(m);
}

HRESULT CLSIDFromString(LPCWSTR text, LPCLSID clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  size_t pos = 0;
  uint32_t v;
  GUID g{};
  auto dash = [&] { return text[pos++] == u'-'; };
  if (text[pos++] != u'{') return CO_E_CLASSSTRING;
  if (!ReadHex(text, pos, 8, v) || !dash()) return CO_E_CLASSSTRING;
  g.Data1 = v;
  if (!ReadHex(text, pos, 4, v) || !dash()) return CO_E_CLASSSTRING;
  g.Data2 = (WORD)v;
  if (!ReadHex(text, pos, 4, v) || !dash()) return CO_E_CLASSSTRING;
  g.Data3 = (WORD)v;
  for (int i = 0; i < 8; ++i) {
    // Data4 is written as two bytes, a dash, then six bytes, so the dash comes before index 2.
    if (i == 2 && !dash()) return CO_E_CLASSSTRING;
    if (!ReadHex(text, pos, 2, v)) return CO_E_CLASSSTRING;
    g.Data4[i] = (BYTE)v;
  }
  // Nothing may follow the closing brace; the caller's CLSID is written only once the whole text
  // has passed.
  if (text[pos++] != u'}' || text[pos] != 0) return CO_E_CLASSSTRING;
  *clsid = g;
  return S_OK;
}

HRESULT IIDFromString(LPCWSTR text, LPGUID iid) { return CLSIDFromString(text, iid); }

int StringFromGUID2(REFGUID g, LPWSTR buf, int size) {
  // The text is 38 characters, braces and dashes included, and the terminator makes 39, which is
  // also the count returned.
  if (!buf || size < 39) return 0;
  char tmp[40];
  snprintf(tmp, sizeof tmp, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
           g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  for (int i = 0; i < 39; ++i) buf[i] = (WCHAR)(unsigned char)tmp[i];
  return 39;
}

// A zero size still asks for one byte, so null means only that the allocation failed.
LPVOID CoTaskMemAlloc(SIZE_T size) { return malloc(size ? size : 1); }
void CoTaskMemFree(LPVOID p) { free(p); }
