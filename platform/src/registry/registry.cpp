// The registry functions on the unit's registry.reg. Every call reads the file again
// when another program (or thread) has changed it since the last read (its generation
// moved, see wcesim::SharedFileReader); every change is made on the file's current
// text under its lock and written back atomically (wcesim::UpdateFileLocked), so
// programs of the unit never lose each other's changes nor read a value one of them
// has replaced.
#include <wcesim/unit.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>

#include "kernel/handles.h"
#include "registry/reg_document.h"

namespace wcesim {
namespace {

class RegKeyObject : public KernelObject {
 public:
  explicit RegKeyObject(std::vector<std::u16string> p) : path(std::move(p)) {}
  const std::vector<std::u16string> path;  // the root's name first
};

class Store {
 public:
  std::mutex mutex;

  // The registry as the file holds it now. Caller holds mutex.
  const RegDocument& Current() {
    if (!m_file.Changed()) return m_doc;
    bool readable = true;
    std::string text = m_file.Read(&readable);
    m_unreadable = !readable;
    if (!readable) {
      // Read as empty; Update leaves the file alone.
      Report("registry.reg cannot be read (" + std::string(strerror(errno)) +
             "); the registry reads as empty and nothing is written to it");
      text.clear();
    }
    std::vector<std::string> problems;
    m_doc = RegDocument(text, &problems);
    for (const std::string& p : problems) Report("registry.reg " + p, p.substr(p.find(": ") + 2));
    return m_doc;
  }

  // Applies edit to the file's current text under its lock; the file is written
  // when edit succeeds and changed something. Caller holds mutex.
  LONG Update(const std::function<LONG(RegDocument&)>& edit) {
    Current();  // a file that cannot be read is reported there, once
    LONG result = ERROR_SUCCESS;
    std::string error;
    bool ok = UpdateFileLocked(
        m_file.Path(),
        [&](std::string& text) {
          RegDocument doc(text);
          result = edit(doc);
          if (result != ERROR_SUCCESS) return false;
          std::string updated = doc.Text();
          if (updated == text) return false;
          text = std::move(updated);
          return true;
        },
        &error);
    if (!ok && !m_unreadable && !UnitCannotBeWritten()) Report(error);
    if (result == ERROR_SUCCESS && !ok) result = ERROR_CANTWRITE;
    return result;
  }

 private:
  // Each problem once a run; key tells which reports are the same (by default the
  // message itself; a line's problem is the same wherever the line moves).
  void Report(const std::string& message, const std::string& key = "") {
    if (m_warned.insert(key.empty() ? message : key).second)
      fprintf(stderr, "%s: %s\n", ProgramName().c_str(), message.c_str());
  }

  SharedFileReader m_file{UnitRoot() + "/registry.reg"};
  RegDocument m_doc;
  bool m_unreadable = false;
  std::set<std::string> m_warned;
};

Store& TheStore() {
  static Store* store = new Store;  // kept to the end: destructors of other statics may use the registry
  return *store;
}

LONG Done(LONG err) {
  SetLastError((DWORD)err);
  return err;
}

// The path of an open key or a predefined root.
bool KeyPath(HKEY key, std::vector<std::u16string>& path) {
  static const struct {
    HKEY key;
    const char16_t* name;
  } kRoots[] = {{HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT"},
                {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER"},
                {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE"},
                {HKEY_USERS, u"HKEY_USERS"}};
  for (const auto& r : kRoots)
    if (r.key == key) {
      path = {r.name};
      return true;
    }
  std::shared_ptr<RegKeyObject> obj = HandleGet<RegKeyObject>((HANDLE)key);
  if (!obj) return false;
  path = obj->path;
  return true;
}

bool IsRoot(HKEY key) {
  auto v = (ULONG_PTR)key;
  return v >= (ULONG_PTR)HKEY_CLASSES_ROOT && v <= (ULONG_PTR)HKEY_USERS;
}

// The key at path; a root always exists, also when the file names nothing below it.
const RegKeyNode* Node(const RegDocument& doc, const std::vector<std::u16string>& path) {
  static const RegKeyNode kEmpty;
  const RegKeyNode* node = doc.Find(path);
  if (!node && path.size() == 1) return &kEmpty;
  return node;
}

std::vector<std::u16string> Join(std::vector<std::u16string> path, LPCWSTR subKey) {
  if (subKey)
    for (std::u16string& name : SplitRegPath(subKey)) path.push_back(std::move(name));
  return path;
}

// Whether registry.reg can hold a key or value name: a line break in it would split
// its line, and the key or value would be lost when the file is read again.
bool StorableName(LPCWSTR name) {
  for (; name && *name; ++name)
    if (*name == u'\n' || *name == u'\r') return false;
  return true;
}

HKEY NewHandle(std::vector<std::u16string> path) {
  return (HKEY)HandleInsert(std::make_shared<RegKeyObject>(std::move(path)));
}

// Copies name with a terminator into buf of *len characters; *len becomes its length.
LONG PutName(const std::u16string& name, LPWSTR buf, LPDWORD len) {
  if (!buf || !len) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *len) {
    *len = (DWORD)name.size() + 1;
    return ERROR_MORE_DATA;
  }
  std::memcpy(buf, name.data(), name.size() * sizeof(WCHAR));
  buf[name.size()] = 0;
  *len = (DWORD)name.size();
  return ERROR_SUCCESS;
}

LONG PutData(const RegValue& v, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (type) *type = v.type;
  DWORD needed = (DWORD)v.data.size();
  if (!size) return ERROR_SUCCESS;
  if (data) {
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(data, v.data.data(), needed);
  }
  *size = needed;
  return ERROR_SUCCESS;
}

// The data as stored: text types get exactly one terminator (two for REG_MULTI_SZ),
// whatever size and terminator the caller gave.
std::vector<BYTE> StoredData(DWORD type, const BYTE* data, DWORD size) {
  std::vector<BYTE> bytes(data, data + size);
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return bytes;
  size_t units = size / 2;
  if (type == REG_MULTI_SZ) {
    while (units > 0 && bytes[units * 2 - 1] == 0 && bytes[units * 2 - 2] == 0) --units;
    bytes.resize(units * 2);
    bytes.insert(bytes.end(), 4, 0);
    return bytes;
  }
  size_t n = 0;
  while (n < units && (bytes[n * 2] || bytes[n * 2 + 1])) ++n;
  bytes.resize(n * 2);
  bytes.insert(bytes.end(), 2, 0);
  return bytes;
}

// The calls that read a key: read(node) under the store's lock on the key as it
// is now; a handle that is no key, or a key deleted meanwhile, fails first.
template <class Read>
LONG ReadKey(HKEY key, Read&& read) {
  std::vector<std::u16string> path;
  if (!KeyPath(key, path)) return Done(ERROR_INVALID_HANDLE);
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  const RegKeyNode* node = Node(store.Current(), path);
  if (!node) return Done(ERROR_KEY_DELETED);
  return Done(read(*node));
}

}  // namespace
}  // namespace wcesim

using namespace wcesim;

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return Done(ERROR_INVALID_PARAMETER);
  *result = NULL;
  std::vector<std::u16string> path;
  if (!KeyPath(key, path)) return Done(ERROR_INVALID_HANDLE);
  path = Join(std::move(path), subKey);
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  if (!Node(store.Current(), path)) return Done(ERROR_FILE_NOT_FOUND);
  HKEY h = NewHandle(std::move(path));
  if (!h) return Done(ERROR_NOT_ENOUGH_MEMORY);
  *result = h;
  return Done(ERROR_SUCCESS);
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                     LPDWORD disposition) {
  if (!result || !subKey) return Done(ERROR_INVALID_PARAMETER);
  *result = NULL;
  if (!StorableName(subKey)) return Done(ERROR_INVALID_PARAMETER);
  std::vector<std::u16string> base;
  if (!KeyPath(key, base)) return Done(ERROR_INVALID_HANDLE);
  std::vector<std::u16string> path = Join(base, subKey);
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  bool created = false;
  LONG err = ERROR_SUCCESS;
  if (!Node(store.Current(), path)) {
    err = store.Update([&](RegDocument& doc) -> LONG {
      if (!Node(doc, base)) return ERROR_KEY_DELETED;
      doc.Create(path, &created);
      return ERROR_SUCCESS;
    });
  }
  if (err != ERROR_SUCCESS) return Done(err);
  HKEY h = NewHandle(std::move(path));
  if (!h) return Done(ERROR_NOT_ENOUGH_MEMORY);
  *result = h;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return Done(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY key) {
  if (IsRoot(key)) return Done(ERROR_SUCCESS);
  return Done(HandleRemoveIf<RegKeyObject>((HANDLE)key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}

LONG RegFlushKey(HKEY key) {
  std::vector<std::u16string> path;
  // Every change is on disk when its call returns.
  return Done(KeyPath(key, path) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  std::vector<std::u16string> path;
  if (!KeyPath(key, path)) return Done(ERROR_INVALID_HANDLE);
  if (data && !size) return Done(ERROR_INVALID_PARAMETER);
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  const RegKeyNode* node = Node(store.Current(), path);
  if (!node) return Done(ERROR_KEY_DELETED);
  const RegValue* value = const_cast<RegKeyNode*>(node)->Value(name ? name : u"");
  if (!value) return Done(ERROR_FILE_NOT_FOUND);
  return Done(PutData(*value, type, data, size));
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  std::vector<std::u16string> path;
  if (!KeyPath(key, path)) return Done(ERROR_INVALID_HANDLE);
  if ((!data && size) || !StorableName(name)) return Done(ERROR_INVALID_PARAMETER);
  RegValue value;
  value.name = name ? name : u"";
  value.type = type;
  value.data = StoredData(type, data, data ? size : 0);
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  return Done(store.Update([&](RegDocument& doc) -> LONG {
    RegKeyNode* node = doc.Find(path);
    if (!node && path.size() == 1) node = doc.Create(path);
    if (!node) return ERROR_KEY_DELETED;
    node->SetValue(value);
    return ERROR_SUCCESS;
  }));
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
  std::vector<std::u16string> path;
  if (!KeyPath(key, path)) return Done(ERROR_INVALID_HANDLE);
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  return Done(store.Update([&](RegDocument& doc) -> LONG {
    RegKeyNode* node = doc.Find(path);
    if (!node) return path.size() == 1 ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    return node->RemoveValue(name ? name : u"") ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  }));
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (!subKey) return Done(ERROR_INVALID_PARAMETER);
  std::vector<std::u16string> path;
  if (!KeyPath(key, path)) return Done(ERROR_INVALID_HANDLE);
  path = Join(std::move(path), subKey);
  if (path.size() < 2) return Done(ERROR_ACCESS_DENIED);  // a root stays
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  return Done(store.Update([&](RegDocument& doc) -> LONG {
    return doc.Remove(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  }));
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLen, LPDWORD, LPWSTR keyClass, LPDWORD classLen,
                   PFILETIME lastWrite) {
  return ReadKey(key, [&](const RegKeyNode& node) -> LONG {
    if (index >= node.children.size()) return ERROR_NO_MORE_ITEMS;
    LONG err = PutName(node.children[index]->name, name, nameLen);
    if (err != ERROR_SUCCESS) return err;
    if (keyClass && classLen && *classLen > 0) keyClass[0] = 0;
    if (classLen) *classLen = 0;
    if (lastWrite) *lastWrite = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLen, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize) {
  return ReadKey(key, [&](const RegKeyNode& node) -> LONG {
    std::vector<const RegValue*> values = node.Values();
    if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
    LONG err = PutName(values[index]->name, name, nameLen);
    if (err != ERROR_SUCCESS) return err;
    return PutData(*values[index], type, data, dataSize);
  });
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLen, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLen,
                      LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                      LPDWORD securityDescriptor, PFILETIME lastWrite) {
  return ReadKey(key, [&](const RegKeyNode& node) -> LONG {
    DWORD maxKey = 0, maxName = 0, maxData = 0;
    for (const auto& c : node.children) maxKey = std::max(maxKey, (DWORD)c->name.size());
    std::vector<const RegValue*> vals = node.Values();
    for (const RegValue* v : vals) {
      maxName = std::max(maxName, (DWORD)v->name.size());
      maxData = std::max(maxData, (DWORD)v->data.size());
    }
    if (keyClass && classLen && *classLen > 0) keyClass[0] = 0;
    if (classLen) *classLen = 0;
    if (subKeys) *subKeys = (DWORD)node.children.size();
    if (maxSubKeyLen) *maxSubKeyLen = maxKey;
    if (maxClassLen) *maxClassLen = 0;
    if (values) *values = (DWORD)vals.size();
    if (maxValueNameLen) *maxValueNameLen = maxName;
    if (maxValueLen) *maxValueLen = maxData;
    if (securityDescriptor) *securityDescriptor = 0;
    if (lastWrite) *lastWrite = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}
