// Mutexes. Within the program a mutex is a waitable object owned by one thread; a
// named one is also known to the other programs of the unit through a lock file below
// the unit folder (".wce/mutex/<name in hex>"): every program with a handle open holds
// a shared lock on it, so a create that cannot take it alone knows that the name
// already exists elsewhere.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <windows.h>

#include "kernel/sync.h"

namespace wcesim {
namespace {

using Guard = std::lock_guard<std::mutex>;

class MutexObject : public Waitable {
 public:
  ~MutexObject() override {
    if (fd >= 0) close(fd);  // the unit-wide name goes with the last handle
  }
  bool SignalledLocked() const override { return owner == 0; }
  bool SignalledForLocked(DWORD thread) const override { return owner == 0 || owner == thread; }
  void TakeForLocked(DWORD thread) override {
    owner = thread;
    depth++;
  }
  DWORD owner = 0;  // under SyncMutex()
  DWORD depth = 0;
  int fd = -1;      // the unit-wide lock file of a named mutex
};

std::map<std::u16string, std::weak_ptr<MutexObject>>& NamedLocked() {
  static auto* named = new std::map<std::u16string, std::weak_ptr<MutexObject>>;
  return *named;
}

// Opens the name's lock file and holds it shared; existed tells whether another
// program of the unit holds it too. -1 when the file cannot be used (the mutex then
// stays one of this program alone).
int HoldUnitName(const std::u16string& name, bool& existed) {
  existed = false;
  std::string hex;
  for (char16_t c : name) {
    char b[5];
    snprintf(b, sizeof b, "%04x", (unsigned)c);
    hex += b;
  }
  std::string dir = UnitRoot() + "/.wce/mutex";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string path = dir + "/" + hex.substr(0, 400);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    // A unit that cannot be written has said so once already.
    if (!UnitCannotBeWritten())
      fprintf(stderr, "%s: CreateMutexW: cannot use %s: %s\n", ProgramName().c_str(), path.c_str(), strerror(errno));
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) existed = true;
  while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
  }
  return fd;
}

}  // namespace
}  // namespace wcesim

using wcesim::MutexObject;

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  std::u16string key = name ? std::u16string(name) : std::u16string();
  if (key.size() > MAX_PATH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  DWORD me = GetCurrentThreadId();
  std::shared_ptr<MutexObject> m;
  bool existed = false;
  {
    std::lock_guard<std::mutex> g(wcesim::SyncMutex());
    if (!key.empty()) {
      auto& named = wcesim::NamedLocked();
      for (auto it = named.begin(); it != named.end();) it = it->second.expired() ? named.erase(it) : std::next(it);
      auto it = named.find(key);
      if (it != named.end()) {
        m = it->second.lock();
        existed = true;
      }
    }
    if (!m) {
      m = std::make_shared<MutexObject>();
      if (!key.empty()) {
        m->fd = wcesim::HoldUnitName(key, existed);
        wcesim::NamedLocked().emplace(key, m);
      }
      // A mutex that already existed is not taken by the create.
      if (initialOwner && !existed) m->TakeForLocked(me);
    }
  }
  HANDLE h = wcesim::HandleInsert(m);
  if (!h) return NULL;
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL ReleaseMutex(HANDLE mutex) {
  std::shared_ptr<MutexObject> m = wcesim::HandleGet<MutexObject>(mutex);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> g(wcesim::SyncMutex());
    if (m->owner != GetCurrentThreadId()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--m->depth > 0) return TRUE;
    m->owner = 0;
    wcesim::ReleaseWaitersLocked(*m);
  }
  wcesim::SchedNotify();
  return TRUE;
}
