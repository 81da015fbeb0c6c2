// Files below the unit: CreateFileW and the functions on file handles.
#include <wcesim/unit.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "fs/fs_internal.h"
#include "fs/stream.h"

namespace wcesim {
namespace {

class FileObject : public StreamObject {
 public:
  FileObject(int fd, bool canRead, bool canWrite, uint64_t use)
      : m_fd(fd), m_canRead(canRead), m_canWrite(canWrite), m_use(use) {}
  ~FileObject() override {
    close(m_fd);
    ShareClose(m_use);
  }

  bool Read(void* buf, DWORD toRead, DWORD& read) override {
    read = 0;
    if (!m_canRead) return Fail(ERROR_ACCESS_DENIED);
    char* p = static_cast<char*>(buf);
    while (read < toRead) {
      ssize_t n = ::read(m_fd, p + read, toRead - read);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(errno == EISDIR ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT);
      if (n == 0) break;  // end of file: success with what was read
      read += (DWORD)n;
    }
    return true;
  }

  bool Write(const void* buf, DWORD toWrite, DWORD& written) override {
    written = 0;
    if (!m_canWrite) return Fail(ERROR_ACCESS_DENIED);
    const char* p = static_cast<const char*>(buf);
    while (written < toWrite) {
      ssize_t n = ::write(m_fd, p + written, toWrite - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
      written += (DWORD)n;
    }
    return true;
  }

  bool Seek(int64_t distance, DWORD method, uint64_t& position) override {
    int64_t base;
    switch (method) {
      case FILE_BEGIN:
        base = 0;
        break;
      case FILE_CURRENT:
        base = lseek(m_fd, 0, SEEK_CUR);
        break;
      case FILE_END: {
        struct stat st;
        base = fstat(m_fd, &st) == 0 ? (int64_t)st.st_size : -1;
        break;
      }
      default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (base < 0) return Fail(ERROR_GEN_FAILURE);
    int64_t target;
    if (__builtin_add_overflow(base, distance, &target)) return Fail(ERROR_INVALID_PARAMETER);
    if (target < 0) return Fail(ERROR_NEGATIVE_SEEK);
    if (lseek(m_fd, (off_t)target, SEEK_SET) < 0) return Fail(ERROR_INVALID_PARAMETER);
    position = (uint64_t)target;
    return true;
  }

  bool Size(uint64_t& size) override {
    struct stat st;
    if (fstat(m_fd, &st) != 0) return Fail(ERROR_GEN_FAILURE);
    size = (uint64_t)st.st_size;
    return true;
  }

  bool SetEnd() override {
    if (!m_canWrite) return Fail(ERROR_ACCESS_DENIED);
    off_t pos = lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(m_fd, pos) != 0) return Fail(errno == ENOSPC || errno == EFBIG ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
    return true;
  }

  // Writes go straight to the host file (nothing is buffered here), so other
  // programs of the unit see them at once; there is nothing to flush.
  bool Flush() override { return true; }

 private:
  static bool Fail(DWORD err) {
    SetLastError(err);
    return false;
  }

  int m_fd;
  bool m_canRead;
  bool m_canWrite;
  uint64_t m_use;  // the handle's share record
};

std::shared_ptr<StreamObject> Stream(HANDLE h) {
  std::shared_ptr<StreamObject> s = HandleGet<StreamObject>(h);
  if (!s) SetLastError(ERROR_INVALID_HANDLE);
  return s;
}

}  // namespace

}  // namespace wcesim

using namespace wcesim;

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD flags,
                   HANDLE) {
  if (path && IsDeviceName(path)) return OpenStreamDevice(path, access, share, creation, flags);
  if (creation < CREATE_NEW || creation > TRUNCATE_EXISTING ||
      (creation == TRUNCATE_EXISTING && !(access & GENERIC_WRITE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The folder and the missing parent are told by open() and the opened file's
  // fstat: a file that opens needs no more look-ups than its path's.
  CeTarget t;
  if (!ResolveCe(path, t, false)) return INVALID_HANDLE_VALUE;
  if (t.isRoot) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }

  const bool canRead = (access & GENERIC_READ) != 0;
  const bool canWrite = (access & GENERIC_WRITE) != 0;
  int mode = canWrite ? (canRead ? O_RDWR : O_WRONLY) : O_RDONLY;
  const bool truncates = creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING;
  if (truncates && mode == O_RDONLY) mode = O_RDWR;
  mode |= O_CLOEXEC;
  const char* host = t.host.c_str();

  // Each disposition is done with open()'s own checks, so two programs creating the
  // same file at once still get one creator and one opener.
  int fd = -1;
  bool existed = false;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    switch (creation) {
      case CREATE_NEW:
        fd = open(host, mode | O_CREAT | O_EXCL, 0644);
        if (fd < 0 && errno == EEXIST) {
          struct stat st;
          SetLastError(stat(host, &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_FILE_EXISTS);
          return INVALID_HANDLE_VALUE;
        }
        break;
      case CREATE_ALWAYS:
        fd = open(host, mode | O_CREAT | O_EXCL, 0644);
        if (fd < 0 && errno == EEXIST) {
          fd = open(host, mode);  // emptied below, once the share modes allow it
          existed = fd >= 0;
          if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile: create again
        }
        break;
      case OPEN_ALWAYS:
        fd = open(host, mode);
        existed = fd >= 0;
        if (fd < 0 && errno == ENOENT) {
          fd = open(host, mode | O_CREAT | O_EXCL, 0644);
          if (fd < 0 && errno == EEXIST) continue;  // created meanwhile: open it
        }
        break;
      case OPEN_EXISTING:
        fd = open(host, mode);
        break;
      case TRUNCATE_EXISTING:
        fd = open(host, mode);  // emptied below, once the share modes allow it
        break;
    }
    if (fd < 0) break;
  }
  if (fd < 0) {
    const int err = errno;
    struct stat st;
    t.parentIsFolder = ParentIsFolder(t);
    if (stat(host, &st) == 0 && S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
    } else if (!t.parentIsFolder) {
      SetLastError(ERROR_PATH_NOT_FOUND);
    } else {
      FailErrno(err, t);
    }
    return INVALID_HANDLE_VALUE;
  }
  // The share modes of the handles already open on the file in every program of the
  // unit decide, before the file is emptied.
  struct stat opened;
  if (fstat(fd, &opened) != 0) {
    close(fd);
    SetLastError(ERROR_GEN_FAILURE);
    return INVALID_HANDLE_VALUE;
  }
  if (S_ISDIR(opened.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  uint64_t use = 0;
  bool shared = ShareOpen(opened, access, share, [&] {
    if (truncates && (existed || creation == TRUNCATE_EXISTING) && ftruncate(fd, 0) != 0) {
      FailErrno(errno, t);
      return false;
    }
    return true;
  }, use);
  if (!shared) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  auto file = std::make_shared<FileObject>(fd, canRead, canWrite, use);
  HANDLE h = HandleInsert(file);
  if (!h) return INVALID_HANDLE_VALUE;
  // Opening or replacing a file that was there succeeds, and says so.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE h, LPVOID buf, DWORD toRead, LPDWORD read, void*) {
  if (read) *read = 0;
  std::shared_ptr<StreamObject> s = Stream(h);
  if (!s) return FALSE;
  if (!buf && toRead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  bool ok = s->Read(buf, toRead, done);
  if (read) *read = done;
  return ok;
}

BOOL WriteFile(HANDLE h, LPCVOID buf, DWORD toWrite, LPDWORD written, void*) {
  if (written) *written = 0;
  std::shared_ptr<StreamObject> s = Stream(h);
  if (!s) return FALSE;
  if (!buf && toWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  bool ok = s->Write(buf, toWrite, done);
  if (written) *written = done;
  return ok;
}

DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method) {
  std::shared_ptr<StreamObject> s = Stream(h);
  if (!s) return INVALID_SET_FILE_POINTER;
  // Without the high part the distance is a signed 32-bit value.
  int64_t move = distanceHigh ? (int64_t)(((uint64_t)(uint32_t)*distanceHigh << 32) | (uint32_t)distance)
                              : (int64_t)distance;
  uint64_t pos = 0;
  if (!s->Seek(move, method, pos)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) {
    *distanceHigh = (LONG)(uint32_t)(pos >> 32);
  } else if (pos > 0xFFFFFFFFull) {
    // The position is not expressible without the high part.
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // A position whose low part looks like the failure value is told apart by the error.
  if ((DWORD)pos == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return (DWORD)pos;
}

DWORD GetFileSize(HANDLE h, LPDWORD high) {
  std::shared_ptr<StreamObject> s = Stream(h);
  if (!s) return INVALID_FILE_SIZE;
  uint64_t size = 0;
  if (!s->Size(size)) return INVALID_FILE_SIZE;
  if (high) *high = (DWORD)(size >> 32);
  if ((DWORD)size == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return (DWORD)size;
}

BOOL SetEndOfFile(HANDLE h) {
  std::shared_ptr<StreamObject> s = Stream(h);
  return s && s->SetEnd();
}

BOOL FlushFileBuffers(HANDLE h) {
  std::shared_ptr<StreamObject> s = Stream(h);
  return s && s->Flush();
}
