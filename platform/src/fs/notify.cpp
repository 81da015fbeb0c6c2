// Change notifications on a folder: FindFirstChangeNotificationW /
// FindNextChangeNotification / FindCloseChangeNotification, over the host's inotify.
// The kernel queues an inotify event before the call that changed the folder returns,
// so a change made by any program of the unit (or on the host) before a wait is seen
// by that wait. The handle is signalled from the first change that its filter names
// until FindNextChangeNotification, which lets the changes seen so far go; later ones
// signal it again. The watched folder itself moved or deleted, or the host's event
// queue overflowing, always signals. A thread of the host waits on the events for the
// waits that block, so that a change releases them at once.
#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <thread>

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

class ChangeObject : public Waitable {
 public:
  ChangeObject(int fd, int stopFd, DWORD filter) : m_fd(fd), m_stopFd(stopFd), m_filter(filter) {}
  ~ChangeObject() override {
    if (m_thread.joinable()) {
      {
        std::lock_guard<std::mutex> g(SyncMutex());
        m_stopping = true;
      }
      m_resumed.notify_all();
      const uint64_t one = 1;
      (void)!write(m_stopFd, &one, sizeof one);
      m_thread.join();
    }
    close(m_fd);
    close(m_stopFd);
  }

  void Start() { m_thread = std::thread([this] { Watch(); }); }

  bool SignalledLocked() const override {
    const_cast<ChangeObject*>(this)->TakeEventsLocked();
    return m_changed;
  }

  // FindNextChangeNotification: the changes queued up to now are let go.
  void ResetLocked() {
    TakeEventsLocked();
    m_changed = false;
    m_resumed.notify_all();
  }

 private:
  // Reads the queued events without waiting (SyncMutex() held).
  void TakeEventsLocked() {
    alignas(struct inotify_event) char buf[4096];
    for (;;) {
      ssize_t n = read(m_fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const struct inotify_event* e = reinterpret_cast<const struct inotify_event*>(buf + at);
        if (Answers(m_filter, e->mask)) m_changed = true;
        at += (ssize_t)(sizeof(struct inotify_event) + e->len);
      }
    }
  }

  // The host thread: waits for events, and once the handle is signalled, until
  // FindNextChangeNotification lets the changes go.
  void Watch() {
    for (;;) {
      struct pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents) return;
      bool released = false;
      {
        std::unique_lock<std::mutex> g(SyncMutex());
        if (m_stopping) return;
        TakeEventsLocked();
        if (m_changed) {
          ReleaseWaitersLocked(*this);
          released = true;
        }
      }
      if (released) SchedNotify();
      std::unique_lock<std::mutex> g(SyncMutex());
      m_resumed.wait(g, [this] { return m_stopping || !m_changed; });
      if (m_stopping) return;
    }
  }

  int m_fd;      // inotify, non-blocking
  int m_stopFd;  // eventfd that ends the thread
  DWORD m_filter;
  bool m_changed = false;   // SyncMutex()
  bool m_stopping = false;  // SyncMutex()
  std::condition_variable m_resumed;
  std::thread m_thread;
};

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
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  const int stopFd = eventfd(0, EFD_CLOEXEC);
  if (stopFd < 0 || inotify_add_watch(fd, t.host.c_str(), MaskOf(filter) | IN_ONLYDIR) < 0) {
    const int err = errno;
    close(fd);
    if (stopFd >= 0) close(stopFd);
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND
                 : err == ENOSPC || err == EMFILE ? ERROR_TOO_MANY_OPEN_FILES
                                                  : ErrorFromErrno(err, t));
    return INVALID_HANDLE_VALUE;
  }
  auto obj = std::make_shared<ChangeObject>(fd, stopFd, filter);
  HANDLE h = HandleInsert(obj);
  if (!h) return INVALID_HANDLE_VALUE;
  obj->Start();
  return h;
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
