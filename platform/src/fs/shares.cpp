// The share modes of the files that the unit's programs hold open. They live in the
// unit file "open_files.tab", so that every program of the unit sees every other's:
// one fixed-size record a handle (the file's device and inode, the handle's data
// access and share mode, the process and its start time, the handle's number), a
// record whose process id is 0 is free. The table is read and changed under an
// exclusive flock on it. A record of a process that no longer runs (killed, or its
// id given to another process since: its start time differs) counts for nothing and
// its slot is freed by the next change. A unit whose folder cannot be written keeps
// the table in the program's memory: its share modes hold between its own handles.
#include <wcesim/unit.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "fs/fs_internal.h"

namespace wcesim {
namespace {

struct Record {
  uint64_t dev, ino;
  int32_t pid;  // 0: a free slot
  uint32_t access, share, unused;
  uint64_t start;  // the process's start time (clock ticks after boot)
  uint64_t id;     // the handle's number in its process
};
static_assert(sizeof(Record) == 48, "records are written as they are laid out");

constexpr DWORD kDataAccess = GENERIC_READ | GENERIC_WRITE;

// The start time of a process (field 22 of /proc/PID/stat), 0 when it does not run.
uint64_t StartTime(pid_t pid) {
  char path[40];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1024];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return 0;
  buf[n] = 0;
  const char* p = strrchr(buf, ')');  // the name before it may hold blanks
  if (!p || p[1] != ' ') return 0;
  if (p[2] == 'Z') return 0;  // a zombie keeps its entry until it is reaped, but holds no file
  // After the name, field 3 (the state) and on, one blank before each: field 22.
  for (int field = 3; field <= 22 && p; ++field) p = strchr(p + 1, ' ');
  return p ? strtoull(p + 1, nullptr, 10) : 0;
}

class Table {
 public:
  std::mutex mutex;  // the process's threads; the flock orders the processes

  // Locks the table (caller holds mutex) and reads its records.
  void Begin() {
    Open();
    if (m_fd >= 0)
      while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
      }
    m_records.clear();
    if (m_fd < 0) {
      m_records = m_memory;
      return;
    }
    struct stat st;
    if (fstat(m_fd, &st) != 0) return;
    m_records.resize((size_t)st.st_size / sizeof(Record));
    if (!m_records.empty() &&
        pread(m_fd, m_records.data(), m_records.size() * sizeof(Record), 0) != (ssize_t)(m_records.size() * sizeof(Record)))
      m_records.clear();
  }
  void End() {
    if (m_fd >= 0) flock(m_fd, LOCK_UN);
  }

  std::vector<Record>& Records() { return m_records; }

  // Writes record i back (one write of one record: a writer killed meanwhile leaves
  // either the old record or the new one).
  void Put(size_t i, const Record& r) {
    if (i >= m_records.size()) m_records.resize(i + 1, Record{});
    m_records[i] = r;
    if (m_fd < 0) {
      m_memory = m_records;
      return;
    }
    (void)!pwrite(m_fd, &r, sizeof r, (off_t)(i * sizeof r));
  }

  // Whether the record's process runs (this process always does).
  bool Live(const Record& r) {
    if (r.pid == 0) return false;
    if (r.pid == getpid()) return r.start == MyStart();
    auto it = m_live.find(r.pid);
    if (it == m_live.end()) it = m_live.emplace(r.pid, StartTime(r.pid)).first;
    return it->second != 0 && it->second == r.start;
  }
  void ForgetLiveness() { m_live.clear(); }

  uint64_t MyStart() {
    if (m_startPid != getpid()) {
      m_startPid = getpid();
      m_start = StartTime(m_startPid);
    }
    return m_start;
  }

 private:
  // The table, opened by this process (a child made by fork opens its own, so that
  // its lock is its own).
  void Open() {
    if (m_opener == getpid()) return;
    if (m_fd >= 0) close(m_fd);
    m_opener = getpid();
    m_memory.clear();
    std::string path = UnitRoot() + "/open_files.tab";
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0 && !UnitCannotBeWritten())
      fprintf(stderr, "%s: cannot open %s: %s; share modes hold between this program's own handles only\n",
              ProgramName().c_str(), path.c_str(), strerror(errno));
  }

  int m_fd = -1;
  pid_t m_opener = 0;
  std::vector<Record> m_records;
  std::vector<Record> m_memory;  // the table when the file cannot be opened
  std::map<pid_t, uint64_t> m_live;
  pid_t m_startPid = 0;
  uint64_t m_start = 0;
};

Table& TheTable() {
  static Table* table = new Table;  // kept to the end: handles may close during exit
  return *table;
}

// Whether a handle asking for access with share may join a handle open with use.
bool Compatible(const Record& use, DWORD access, DWORD share) {
  if (!use.access || !access) return true;  // attributes only: neither asks nor refuses
  return !(((access & GENERIC_READ) && !(use.share & FILE_SHARE_READ)) ||
           ((access & GENERIC_WRITE) && !(use.share & FILE_SHARE_WRITE)) ||
           ((use.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) ||
           ((use.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)));
}

// Runs f with the table locked and read.
template <class F>
auto Locked(F f) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.Begin();
  t.ForgetLiveness();
  struct Unlock {
    Table& t;
    ~Unlock() { t.End(); }
  } unlock{t};
  return f(t);
}

}  // namespace

bool ShareOpen(const struct stat& st, DWORD access, DWORD share, const std::function<bool()>& then, uint64_t& id) {
  static std::atomic<uint64_t> s_next{1};
  access &= kDataAccess;
  return Locked([&](Table& t) {
    std::vector<Record>& records = t.Records();
    size_t free = records.size();
    for (size_t i = 0; i < records.size(); ++i) {
      Record r = records[i];
      if (!t.Live(r)) {
        if (r.pid != 0) t.Put(i, Record{});  // a program that no longer runs
        if (free == records.size()) free = i;
        continue;
      }
      if (r.dev == (uint64_t)st.st_dev && r.ino == (uint64_t)st.st_ino && !Compatible(r, access, share)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
      }
    }
    if (!then()) return false;
    id = s_next++;
    t.Put(free, Record{(uint64_t)st.st_dev, (uint64_t)st.st_ino, (int32_t)getpid(), access, share, 0, t.MyStart(), id});
    return true;
  });
}

void ShareClose(uint64_t id) {
  Locked([&](Table& t) {
    std::vector<Record>& records = t.Records();
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].id == id && records[i].pid == getpid()) {
        t.Put(i, Record{});
        break;
      }
    return 0;
  });
}

bool FileIsOpen(const struct stat& st) {
  return Locked([&](Table& t) {
    for (const Record& r : t.Records())
      if (r.dev == (uint64_t)st.st_dev && r.ino == (uint64_t)st.st_ino && t.Live(r)) return true;
    return false;
  });
}

}  // namespace wcesim
