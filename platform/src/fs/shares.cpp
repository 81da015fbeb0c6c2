// The share modes of the files that the unit's programs hold open. They live in the
// unit file "open_files.tab", so that every program of the unit sees every other's:
// one fixed-size record a handle (the file's device and inode, the handle's data
// access and share mode, the process and its start time, the handle's number), a
// record whose process id is 0 is free. Each program maps the file and reads and
// changes it under an exclusive flock on it (the file only grows, by 64 free records
// or more at a time; a part of a record at its end is cut off). A
// record of a process that no longer runs (killed, or its id given to another
// process since: its start time differs) counts for nothing; its slot is freed when
// it would refuse a handle or when the table has no free slot left. A unit whose
// folder cannot be written keeps the table in the program's memory: its share modes
// hold between its own handles.
#include <wcesim/unit.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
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

// The start time of a process, 0 when it does not run.
uint64_t StartTime(pid_t pid) {
  char state = 0;
  uint64_t start = 0;
  if (!ProcessStat((int)pid, state, start)) return 0;
  return state == 'Z' ? 0 : start;  // a zombie keeps its entry until it is reaped, but holds no file
}

// This process's id, asked of the system once and again in a child made by fork.
std::atomic<pid_t> s_pid{0};
pid_t Pid() {
  pid_t pid = s_pid.load(std::memory_order_relaxed);
  if (pid == 0) {
    static const bool registered = pthread_atfork(nullptr, nullptr, [] { s_pid = 0; }) == 0;
    (void)registered;
    s_pid = pid = getpid();
  }
  return pid;
}

class Table {
 public:
  std::mutex mutex;  // the process's threads; the flock orders the processes

  // Locks the table (caller holds mutex) and maps its records anew when another
  // program has grown it (or its file was cut short) since.
  void Begin() {
    Open();
    if (m_fd < 0) return;
    while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st;
    if (fstat(m_fd, &st) != 0) st.st_size = 0;
    if (st.st_size % sizeof(Record)) (void)!ftruncate(m_fd, st.st_size - st.st_size % sizeof(Record));  // damaged
    Map((size_t)st.st_size / sizeof(Record));
  }
  void End() {
    if (m_fd >= 0) flock(m_fd, LOCK_UN);
  }

  size_t Size() const { return m_count; }
  const Record& operator[](size_t i) const { return m_records[i]; }

  // Writes record i, the process id last (and first to 0): a writer killed meanwhile
  // leaves a free slot or the whole record.
  void Put(size_t i, const Record& r) {
    if (i >= m_count && !Grow(i + 1)) return;
    Record& slot = m_records[i];
    __atomic_store_n(&slot.pid, 0, __ATOMIC_RELEASE);
    slot.dev = r.dev;
    slot.ino = r.ino;
    slot.access = r.access;
    slot.share = r.share;
    slot.unused = r.unused;
    slot.start = r.start;
    slot.id = r.id;
    __atomic_store_n(&slot.pid, r.pid, __ATOMIC_RELEASE);
  }

  // Whether the record's process runs (this process always does).
  bool Live(const Record& r) {
    if (r.pid == 0) return false;
    if (r.pid == Pid()) return r.start == MyStart();
    auto it = m_live.find(r.pid);
    if (it == m_live.end()) it = m_live.emplace(r.pid, StartTime(r.pid)).first;
    return it->second != 0 && it->second == r.start;
  }
  void ForgetLiveness() { m_live.clear(); }

  uint64_t MyStart() {
    if (m_startPid != Pid()) {
      m_startPid = Pid();
      m_start = StartTime(m_startPid);
    }
    return m_start;
  }

 private:
  // The table, opened by this process (a child made by fork opens its own, so that
  // its lock is its own).
  void Open() {
    if (m_opener == Pid()) return;
    Unmap();
    if (m_fd >= 0) close(m_fd);
    m_opener = Pid();
    m_memory.clear();
    m_records = nullptr;
    m_count = 0;
    std::string path = UnitRoot() + "/open_files.tab";
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0 && !UnitCannotBeWritten())
      fprintf(stderr, "%s: cannot open %s: %s; share modes hold between this program's own handles only\n",
              ProgramName().c_str(), path.c_str(), strerror(errno));
  }

  // Maps the first count records of the file (none when it cannot be mapped).
  void Map(size_t count) {
    if (count == m_count && (m_records || !count)) return;
    Unmap();
    if (!count) return;
    void* p = mmap(nullptr, count * sizeof(Record), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED) return;
    m_records = static_cast<Record*>(p);
    m_count = count;
  }
  void Unmap() {
    if (m_fd >= 0 && m_records) munmap(m_records, m_count * sizeof(Record));
    m_records = nullptr;
    m_count = 0;
  }

  // Makes room for at least count records (free ones: all zero), ahead for more.
  bool Grow(size_t count) {
    size_t want = std::max({count, m_count * 2, (size_t)64});
    if (m_fd < 0) {
      m_memory.resize(want, Record{});
      m_records = m_memory.data();
      m_count = m_memory.size();
      return true;
    }
    if (ftruncate(m_fd, (off_t)(want * sizeof(Record))) != 0) return false;
    Map(want);
    return m_count >= count;
  }

  int m_fd = -1;
  pid_t m_opener = 0;
  Record* m_records = nullptr;  // the file mapped, or m_memory's
  size_t m_count = 0;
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
    // Only a record that would refuse is asked whether its process still runs.
    constexpr size_t kNone = SIZE_MAX;
    size_t free = kNone;
    for (size_t i = 0; i < t.Size(); ++i) {
      const Record& r = t[i];
      if (r.pid == 0) {
        if (free == kNone) free = i;
        continue;
      }
      if (r.dev == (uint64_t)st.st_dev && r.ino == (uint64_t)st.st_ino && !Compatible(r, access, share)) {
        if (t.Live(r)) {
          SetLastError(ERROR_SHARING_VIOLATION);
          return false;
        }
        t.Put(i, Record{});  // a program that no longer runs
        if (free == kNone) free = i;
      }
    }
    if (!then()) return false;
    if (free == kNone)  // the table is full: the slots of programs that no longer run are freed
      for (size_t i = 0; i < t.Size(); ++i)
        if (!t.Live(t[i])) {
          t.Put(i, Record{});
          if (free == kNone) free = i;
        }
    if (free == kNone) free = t.Size();
    id = s_next++;
    t.Put(free, Record{(uint64_t)st.st_dev, (uint64_t)st.st_ino, (int32_t)Pid(), access, share, 0, t.MyStart(), id});
    return true;
  });
}

void ShareClose(uint64_t id) {
  Locked([&](Table& t) {
    const pid_t pid = Pid();
    for (size_t i = 0; i < t.Size(); ++i)
      if (t[i].id == id && t[i].pid == pid) {
        t.Put(i, Record{});
        break;
      }
    return 0;
  });
}

bool FileIsOpen(const struct stat& st) {
  return Locked([&](Table& t) {
    for (size_t i = 0; i < t.Size(); ++i) {
      const Record& r = t[i];
      if (r.pid != 0 && r.dev == (uint64_t)st.st_dev && r.ino == (uint64_t)st.st_ino && t.Live(r)) return true;
    }
    return false;
  });
}

}  // namespace wcesim
