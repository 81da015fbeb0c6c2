// Change notifications on a folder: FindFirstChangeNotificationW /
// FindNextChangeNotification / FindCloseChangeNotification, over the host's inotify.
// The kernel queues an inotify event before the call that changed the folder returns,
// so a change made by any program of the unit (or on the host) before a wait is seen
// by that wait. The handle is signalled from the first change that its filter names
// until FindNextChangeNotification, which lets the changes seen so far go; later ones
// signal it again. The watched folder itself moved or deleted, or the host's event
// queue overflowing, always signals; a handle whose folder was deleted stays
// signalled. All the program's handles share one inotify instance, on which a thread
// of the host waits for the waits that block, so that a change releases them at once.
#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "fs/fs_internal.h"
#include "kernel/sync.h"

namespace wcesim {
namespace {

constexpr DWORD kKnownFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS |
                                FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// The inotify events that may answer to filter.
uint32_t MaskOf(DWORD filter) {
  uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF;
  if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)) mask |= kNameEvents;
  if (filter & FILE_NOTIFY_CHANGE_CREATION) mask |= IN_CREATE | IN_MOVED_TO;
  if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) mask |= IN_MODIFY;
  if (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SECURITY))
    mask |= IN_ATTRIB;
  if (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) mask |= IN_ACCESS;
  return mask;
}

// Whether one event is a change that filter names: names of files and of folders
// are told apart by the event's IN_ISDIR.
bool Answers(DWORD filter, uint32_t mask) {
  if (mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) return true;
  const bool dir = (mask & IN_ISDIR) != 0;
  if (mask & kNameEvents) {
    if (filter & (dir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)) return true;
    if ((filter & FILE_NOTIFY_CHANGE_CREATION) && (mask & (IN_CREATE | IN_MOVED_TO))) return true;
  }
  if ((mask & IN_MODIFY) && (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))) return true;
  if ((mask & IN_ATTRIB) &&
      (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SECURITY)))
    return true;
  return (mask & IN_ACCESS) && (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS);
}

class ChangeObject;

// The program's one inotify instance (the host allows few per user), the objects of
// each of its watches (SyncMutex()), and the host thread that waits on it for the
// waits that block. Made on first use and kept to the end.
struct Hub {
  int fd = -1;
  std::map<int, std::vector<ChangeObject*>> watches;
};

// A child made by fork shares the instance with its parent but has no thread on it:
// it starts afresh, and its objects count as changed (they are not watched any more).
void ForgetHubInChild();

Hub& TheHub() {
  static Hub* hub = [] {
    pthread_atfork(nullptr, nullptr, ForgetHubInChild);
    return new Hub;
  }();
  return *hub;
}

class ChangeObject : public Waitable {
 public:
  ChangeObject(int wd, DWORD filter) : m_wd(wd), m_filter(filter) {}
  ~ChangeObject() override;

  bool SignalledLocked() const override;
  // FindNextChangeNotification: the changes queued up to now are let go. An object
  // whose watch is gone (its folder deleted, or a child made by fork) sees no change
  // any more, and stays signalled.
  void ResetLocked();

  int m_wd;
  DWORD m_filter;
  bool m_changed = false;  // SyncMutex()
};

// Reads the queued events without waiting and marks the objects whose filter names
// one; those that were not marked before are added to newly (SyncMutex() held).
void TakeEventsLocked(std::vector<ChangeObject*>* newly = nullptr) {
  Hub& hub = TheHub();
  alignas(struct inotify_event) char buf[4096];
  auto mark = [&](ChangeObject* obj) {
    if (!obj->m_changed && newly) newly->push_back(obj);
    obj->m_changed = true;
  };
  for (;;) {
    ssize_t n = read(hub.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const struct inotify_event* e = reinterpret_cast<const struct inotify_event*>(buf + at);
      at += (ssize_t)(sizeof(struct inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {  // events were lost: every object may have missed one
        for (auto& w : hub.watches)
          for (ChangeObject* obj : w.second) mark(obj);
        continue;
      }
      auto w = hub.watches.find(e->wd);
      if (w == hub.watches.end()) continue;
      for (ChangeObject* obj : w->second)
        if (Answers(obj->m_filter, e->mask)) mark(obj);
      if (e->mask & IN_IGNORED) hub.watches.erase(w);  // the folder is gone, and its watch
    }
  }
}

ChangeObject::~ChangeObject() {
  std::lock_guard<std::mutex> g(SyncMutex());
  Hub& hub = TheHub();
  auto w = hub.watches.find(m_wd);
  if (w == hub.watches.end()) return;
  w->second.erase(std::remove(w->second.begin(), w->second.end(), this), w->second.end());
  if (w->second.empty()) {
    inotify_rm_watch(hub.fd, m_wd);
    hub.watches.erase(w);
  }
}

bool ChangeObject::SignalledLocked() const {
  TakeEventsLocked();
  return m_changed;
}

void ChangeObject::ResetLocked() {
  TakeEventsLocked();
  m_changed = TheHub().watches.count(m_wd) == 0;
}

void ForgetHubInChild() {
  Hub& hub = TheHub();
  for (auto& w : hub.watches)
    for (ChangeObject* obj : w.second) obj->m_changed = true;
  hub.watches.clear();
  if (hub.fd >= 0) close(hub.fd);
  hub.fd = -1;
}

// The host thread: releases the waits that a change ends.
void WatchHub(int fd) {
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0 && errno != EINTR) return;
    std::vector<ChangeObject*> newly;
    {
      std::lock_guard<std::mutex> g(SyncMutex());
      TakeEventsLocked(&newly);
      for (ChangeObject* obj : newly) ReleaseWaitersLocked(*obj);
    }
    if (!newly.empty()) SchedNotify();
  }
}

}  // namespace
}  // namespace wcesim

using namespace wcesim;

HANDLE FindFirstChangeNotificationW(LPCWSTR path, BOOL watchSubtree, DWORD filter) {
  if (filter == 0 || (filter & ~kKnownFilters) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (watchSubtree) {  // only the folder's own entries are watched
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  CeTarget t;
  if (!ResolveCe(path, t, false)) return INVALID_HANDLE_VALUE;
  struct stat st;
  if (stat(t.host.c_str(), &st) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<ChangeObject> obj;
  {
    std::lock_guard<std::mutex> g(SyncMutex());
    Hub& hub = TheHub();
    if (hub.fd < 0) {
      hub.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      if (hub.fd < 0) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
      }
      const int fd = hub.fd;
      std::thread([fd] { WatchHub(fd); }).detach();
    }
    // The events queued so far belong to the objects there were before.
    TakeEventsLocked();
    // Another object's watch on the same folder is the same watch: its events are
    // added to.
    const int wd = inotify_add_watch(hub.fd, t.host.c_str(), MaskOf(filter) | IN_ONLYDIR | IN_MASK_ADD);
    if (wd < 0) {
      const int err = errno;
      SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND
                   : err == ENOSPC                 ? ERROR_TOO_MANY_OPEN_FILES
                                                   : ErrorFromErrno(err, t));
      return INVALID_HANDLE_VALUE;
    }
    obj = std::make_shared<ChangeObject>(wd, filter);
    hub.watches[wd].push_back(obj.get());
  }
  HANDLE h = HandleInsert(obj);
  return h ? h : INVALID_HANDLE_VALUE;
}

BOOL FindNextChangeNotification(HANDLE h) {
  std::shared_ptr<ChangeObject> obj = HandleGet<ChangeObject>(h);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(SyncMutex());
  obj->ResetLocked();
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE h) {
  if (!HandleRemoveIf<ChangeObject>(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
