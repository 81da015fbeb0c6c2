// Program resources. The build compiles each resource script into the binary
// resource format (a list of entries: sizes, type, name, then the data) and links the
// bytes into the program or library, whose start-up code registers them here. An
// entry list is read once, at the first look-up in that module.
#include <wcesim/resources.h>
#include <wcesim/unit.h>

#include <link.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace wcesim {
namespace {

// A type or name: an integer (IS_INTRESOURCE) or an upper-case text.
struct ResId {
  bool isInt = true;
  WORD num = 0;
  std::u16string text;
  bool operator==(const ResId& o) const { return isInt == o.isInt && (isInt ? num == o.num : text == o.text); }
};

struct Entry {
  ResId type, name;
  WORD language = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
};

struct ModuleResources {
  std::string key;  // "" for the program, else the library's real host path
  const void* anchor = nullptr;
  const unsigned char* bytes = nullptr;
  size_t size = 0;
  bool parsed = false;
  std::vector<Entry> entries;  // HRSRC values point at these: never resized once parsed
};

struct Registry {
  std::mutex mu;
  std::list<ModuleResources> modules;
  std::function<std::string(HMODULE)> resolver;
};

Registry& R() {
  static Registry* r = new Registry;  // kept to the end: libraries unregister at exit
  return *r;
}

std::u16string Upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = (char16_t)(c - u'a' + u'A');
  return s;
}

ResId IdFromArg(LPCWSTR p) {
  ResId id;
  if (IS_INTRESOURCE(p)) {
    id.num = (WORD)(ULONG_PTR)p;
    return id;
  }
  std::u16string s(p);
  // "#123" names the integer 123.
  if (s.size() > 1 && s[0] == u'#' && s.size() <= 6 &&
      std::all_of(s.begin() + 1, s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    unsigned long v = 0;
    for (size_t i = 1; i < s.size(); ++i) v = v * 10 + (s[i] - u'0');
    if (v <= 0xFFFF) {
      id.num = (WORD)v;
      return id;
    }
  }
  id.isInt = false;
  id.text = Upper(s);
  return id;
}

WORD Le16(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }
DWORD Le32(const BYTE* p) { return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24); }

// Reads a type or name field at p (within end); advances p. False when malformed.
bool ReadId(const BYTE*& p, const BYTE* end, ResId& id) {
  if (end - p < 2) return false;
  if (Le16(p) == 0xFFFF) {
    if (end - p < 4) return false;
    id.isInt = true;
    id.num = Le16(p + 2);
    p += 4;
    return true;
  }
  id.isInt = false;
  id.text.clear();
  for (;;) {
    if (end - p < 2) return false;
    char16_t c = Le16(p);
    p += 2;
    if (!c) break;
    id.text += c;
  }
  id.text = Upper(id.text);
  return true;
}

// Splits the compiled resource bytes into entries; a malformed tail is reported and
// dropped, the entries before it stay usable.
void Parse(ModuleResources& m) {
  m.parsed = true;
  const BYTE* p = m.bytes;
  const BYTE* end = m.bytes + m.size;
  while (end - p >= 8) {
    DWORD dataSize = Le32(p), headerSize = Le32(p + 4);
    if (headerSize < 16 || headerSize > (size_t)(end - p) || dataSize > (size_t)(end - p) - headerSize) {
      fprintf(stderr, "%s: resources of %s: a malformed entry at byte %zu; the rest is ignored\n",
              ProgramName().c_str(), m.key.empty() ? "the program" : m.key.c_str(), (size_t)(p - m.bytes));
      break;
    }
    const BYTE* h = p + 8;
    const BYTE* hend = p + headerSize;
    Entry e;
    bool ok = ReadId(h, hend, e.type) && ReadId(h, hend, e.name);
    h = m.bytes + ((h - m.bytes + 3) & ~(size_t)3);  // the rest of the header is aligned to 4
    if (ok && hend - h >= 16) {
      e.language = Le16(h + 6);
      e.data = hend;
      e.size = dataSize;
      // The first entry of every file is an empty marker (type 0, name 0).
      if (!(e.type.isInt && e.type.num == 0)) m.entries.push_back(e);
    }
    size_t next = ((size_t)(hend - m.bytes) + dataSize + 3) & ~(size_t)3;
    if (next > m.size) break;
    p = m.bytes + next;
  }
}

// Which loaded object holds addr: "" for the program, else its real host path.
std::string ObjectOf(const void* addr) {
  struct Search {
    uintptr_t addr;
    int index = 0;
    int found = -1;
    std::string name;
  } s{(uintptr_t)addr, 0, -1, std::string()};
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) {
        Search* s = static_cast<Search*>(data);
        int index = s->index++;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD) continue;
          uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
          if (s->addr >= lo && s->addr < lo + ph.p_memsz) {
            s->found = index;
            s->name = info->dlpi_name ? info->dlpi_name : "";
            return 1;
          }
        }
        return 0;
      },
      &s);
  if (s.found <= 0 || s.name.empty()) return std::string();
  char real[PATH_MAX];
  return realpath(s.name.c_str(), real) ? std::string(real) : s.name;
}

// The registry key of the module an instance handle names: "" for the program, the
// library's real host path, or false with the error set.
bool KeyOfLocked(HMODULE module, std::string& key) {
  key.clear();
  if (!module || module == GetModuleHandleW(NULL)) return true;
  Registry& r = R();
  std::string path = r.resolver ? r.resolver(module) : std::string();
  char real[PATH_MAX];
  if (path.empty() || !realpath(path.c_str(), real)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  key = real;
  return true;
}

// Searches every resource script linked into the module (lock held).
const Entry* FindLocked(HMODULE module, const ResId& type, const ResId& name) {
  std::string key;
  if (!KeyOfLocked(module, key)) return nullptr;
  bool moduleSeen = false, typeSeen = false;
  for (ModuleResources& m : R().modules) {
    if (m.key != key) continue;
    moduleSeen = true;
    if (!m.parsed) Parse(m);
    for (const Entry& e : m.entries) {
      if (!(e.type == type)) continue;
      typeSeen = true;
      if (e.name == name) return &e;
    }
  }
  SetLastError(!moduleSeen ? ERROR_RESOURCE_DATA_NOT_FOUND
               : typeSeen  ? ERROR_RESOURCE_NAME_NOT_FOUND
                           : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

// ---- Icons ----

std::mutex& IconMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::map<HICON, std::unique_ptr<IconImage>>& Icons() {
  static auto* icons = new std::map<HICON, std::unique_ptr<IconImage>>;
  return *icons;
}

// Decodes an icon image stored as a device-independent bitmap (twice the height: the
// colours, then the 1-bit mask). False for what it cannot read.
bool DecodeIconDib(const BYTE* p, DWORD size, IconImage& out) {
  if (size < 40 || Le32(p) < 40 || Le32(p) > size) return false;
  DWORD headerSize = Le32(p);
  int32_t w = (int32_t)Le32(p + 4), h2 = (int32_t)Le32(p + 8);
  WORD bits = Le16(p + 14);
  DWORD colours = Le32(p + 32);
  if (w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || h2 % 2) return false;
  int h = h2 / 2;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
  if (bits > 8) colours = 0;
  size_t paletteAt = headerSize, pixelsAt = paletteAt + (size_t)colours * 4;
  size_t stride = (((size_t)w * bits + 31) / 32) * 4, maskStride = (((size_t)w + 31) / 32) * 4;
  size_t maskAt = pixelsAt + stride * h;
  if (maskAt > size) return false;
  bool haveMask = maskAt + maskStride * h <= size;
  out.width = w;
  out.height = h;
  out.argb.assign((size_t)w * h, 0);
  bool anyAlpha = false;
  for (int y = 0; y < h; ++y) {
    const BYTE* row = p + pixelsAt + stride * (size_t)(h - 1 - y);  // bottom-up
    for (int x = 0; x < w; ++x) {
      uint32_t c;
      if (bits == 32) {
        c = Le32(row + x * 4);
        anyAlpha = anyAlpha || (c >> 24);
      } else if (bits == 24) {
        c = 0xFF000000u | row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
      } else {
        unsigned index = bits == 8 ? row[x] : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                                        : (row[x / 8] >> (7 - x % 8)) & 1;
        c = index < colours ? (0xFF000000u | (Le32(p + paletteAt + index * 4) & 0xFFFFFF)) : 0xFF000000u;
      }
      out.argb[(size_t)y * w + x] = c;
    }
  }
  for (int y = 0; y < h; ++y) {
    const BYTE* mrow = haveMask ? p + maskAt + maskStride * (size_t)(h - 1 - y) : nullptr;
    for (int x = 0; x < w; ++x) {
      uint32_t& c = out.argb[(size_t)y * w + x];
      if (bits == 32 && anyAlpha) continue;  // the image's own alpha wins over the mask
      bool clear = mrow && ((mrow[x / 8] >> (7 - x % 8)) & 1);
      c = clear ? (c & 0xFFFFFF) : (c | 0xFF000000u);
    }
  }
  return true;
}

}  // namespace

bool FindModuleResource(HMODULE module, LPCWSTR type, LPCWSTR name, const BYTE*& data, DWORD& size) {
  if (!type || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::lock_guard<std::mutex> g(R().mu);
  const Entry* e = FindLocked(module, IdFromArg(type), IdFromArg(name));
  if (!e) return false;
  data = e->data;
  size = e->size;
  return true;
}

void SetModuleHostPathResolver(std::function<std::string(HMODULE)> resolver) {
  std::lock_guard<std::mutex> g(R().mu);
  R().resolver = std::move(resolver);
}

bool GetIconImage(HICON icon, IconImage& image) {
  std::lock_guard<std::mutex> g(IconMutex());
  auto it = Icons().find(icon);
  if (it == Icons().end()) return false;
  image = *it->second;
  return true;
}

}  // namespace wcesim

using namespace wcesim;

extern "C" void WceRegisterResources(const void* anchor, const unsigned char* data, size_t size) {
  ModuleResources m;
  m.key = ObjectOf(anchor);
  m.anchor = anchor;
  m.bytes = data;
  m.size = size;
  std::lock_guard<std::mutex> g(R().mu);
  R().modules.push_back(std::move(m));
}

extern "C" void WceUnregisterResources(const void* anchor) {
  std::lock_guard<std::mutex> g(R().mu);
  R().modules.remove_if([&](const ModuleResources& m) { return m.anchor == anchor; });
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (!type || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  std::lock_guard<std::mutex> g(R().mu);
  return (HRSRC)FindLocked(module, IdFromArg(type), IdFromArg(name));
}

HGLOBAL LoadResource(HMODULE, HRSRC res) {
  if (!res) {
    SetLastError(ERROR_INVALID_HANDLE);
    return NULL;
  }
  return (HGLOBAL) reinterpret_cast<const Entry*>(res)->data;
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC res) {
  if (!res) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return reinterpret_cast<const Entry*>(res)->size;
}

BOOL FreeResource(HGLOBAL) { return TRUE; }

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buf, int max) {
  if (!buf || max < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (max > 0) buf[0] = 0;
  // A string table block holds strings 16 at a time: block id / 16 + 1, each string
  // as its length in characters and the characters.
  const BYTE* p;
  DWORD size;
  if (id > 0xFFFF || !FindModuleResource(instance, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), p, size)) return 0;
  const BYTE* end = p + size;
  for (UINT i = 0; i < id % 16; ++i) {
    if (end - p < 2) return 0;
    size_t len = Le16(p);
    if ((size_t)(end - p - 2) / 2 < len) return 0;
    p += 2 + len * 2;
  }
  if (end - p < 2) return 0;
  size_t len = Le16(p);
  p += 2;
  if ((size_t)(end - p) / 2 < len) return 0;
  if (len == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  if (max == 0) {
    // The resource's bytes are little-endian UTF-16, as WCHAR is here; they are
    // aligned to 2 within the 4-aligned entry.
    LPCWSTR text = reinterpret_cast<LPCWSTR>(p);
    std::memcpy(buf, &text, sizeof text);
    return (int)len;
  }
  size_t n = std::min(len, (size_t)max - 1);
  for (size_t i = 0; i < n; ++i) buf[i] = Le16(p + i * 2);
  buf[n] = 0;
  return (int)n;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  const BYTE* dir;
  DWORD dirSize;
  if (!name || !FindModuleResource(instance, RT_GROUP_ICON, name, dir, dirSize)) return NULL;
  // The group lists the sizes of the icon (14 bytes each after a 6-byte head); the
  // one closest to 32 x 32 is loaded.
  WORD count = dirSize >= 6 ? Le16(dir + 4) : 0;
  int best = -1, bestScore = INT_MAX;
  for (WORD i = 0; i < count && 6 + (size_t)(i + 1) * 14 <= dirSize; ++i) {
    const BYTE* e = dir + 6 + i * 14;
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    int score = std::abs(w - 32) + std::abs(h - 32);
    if (score < bestScore) bestScore = score, best = i;
  }
  const BYTE* image;
  DWORD imageSize;
  auto icon = std::make_unique<IconImage>();
  if (best < 0 || !FindModuleResource(instance, RT_ICON, MAKEINTRESOURCEW(Le16(dir + 6 + best * 14 + 12)), image,
                                      imageSize) ||
      !DecodeIconDib(image, imageSize, *icon)) {
    fprintf(stderr, "%s: LoadIconW: the icon cannot be read\n", ProgramName().c_str());
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return NULL;
  }
  HICON h = reinterpret_cast<HICON>(icon.get());
  std::lock_guard<std::mutex> g(IconMutex());
  Icons().emplace(h, std::move(icon));
  return h;
}

BOOL DestroyIcon(HICON icon) {
  std::lock_guard<std::mutex> g(IconMutex());
  if (!Icons().erase(icon)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
