// Files shared by the programs of the unit (registry.reg, unit.ini, ...): read whole,
// changed under a lock and replaced atomically, with a generation number that tells
// every reader of every program when the file changed.
//
// The generation is the first 8 bytes of the lock file "<path>.lock", mapped shared
// by every process that reads or changes the file. A change under the lock makes it
// odd, replaces the file, and makes it even again; a reader that sees the same even
// number before and after its read has read a whole, current file. An odd number
// left by a writer that was killed half way sends readers to read under the lock.
#include <wcesim/unit.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "unit/change_slot.h"

namespace wcesim {
namespace {

std::string LockPath(const std::string& hostPath) { return hostPath + ".lock"; }

// The mapped generation word of a lock file, or null when the lock file cannot be
// opened or mapped (then every read counts as a change). Mappings live to the end.
uint64_t* GenerationWord(const std::string& lockPath) {
  static std::mutex mutex;
  static auto* words = new std::map<std::string, uint64_t*>;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = words->find(lockPath);
  if (it != words->end()) return it->second;
  uint64_t* word = nullptr;
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    struct stat st;
    // Growing a shorter file adds zeros; a file that is long enough keeps its number.
    if (fstat(fd, &st) == 0 && (st.st_size >= 8 || ftruncate(fd, 8) == 0)) {
      void* p = mmap(nullptr, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) word = static_cast<uint64_t*>(p);
    }
    close(fd);
  }
  if (word) (*words)[lockPath] = word;  // a failure is tried again on the next call
  return word;
}

uint64_t Load(const uint64_t* word) { return __atomic_load_n(word, __ATOMIC_SEQ_CST); }
void Store(uint64_t* word, uint64_t value) { __atomic_store_n(word, value, __ATOMIC_SEQ_CST); }

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += (size_t)n;
  }
  return true;
}

// Reads the file at path whole; st is its identity (st_ino 0 when it is missing).
std::string ReadWithIdentity(const std::string& path, bool* readable, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (readable) *readable = fd >= 0 || errno == ENOENT;
  if (fd < 0) return text;
  fstat(fd, st);
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && readable) *readable = false;
    if (n <= 0) break;
    text.append(buf, (size_t)n);
  }
  int err = errno;
  close(fd);
  errno = err;
  return text;
}

// Removes "<name>.tmp.<pid>.<n>" files beside path whose process no longer runs: a
// writer killed between writing its temporary file and renaming it leaves one.
// Caller holds the file's lock.
void RemoveStaleTemporaries(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
  std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp.";
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (struct dirent* e = readdir(d)) {
    if (strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const char* p = e->d_name + prefix.size();
    char* end = nullptr;
    long pid = strtol(p, &end, 10);
    if (end == p || *end != '.' || pid <= 0 || pid == (long)getpid()) continue;
    // A writer ended by a signal is a zombie until its parent waits for it: it
    // writes no more.
    char state = 0;
    uint64_t start = 0;
    bool gone = kill((pid_t)pid, 0) != 0 && errno == ESRCH;
    if (!gone && !(ProcessStat((int)pid, state, start) && state == 'Z')) continue;
    unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

// Whether a file last changed at ctime may be changed again without its change time
// moving: file systems keep times to the second, or to two seconds, and take them
// from a clock that may lag the real one a little. (The modification time tells
// less: a tool may put it back.)
bool Recent(const struct timespec& ctime) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - ctime.tv_sec <= 2;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Flushes the folder that holds path, so that a rename in it survives a power loss.
bool SyncFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// The changes of shared files this process is making, for the signal handler that
// ends the program (AbandonSharedFileChanges).
ChangeSlot g_changeSlots[8];

}  // namespace

bool ProcessStat(int pid, char& state, uint64_t& start) {
  char path[40];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[1024];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = 0;
  const char* p = strrchr(buf, ')');  // the name before it may hold blanks
  if (!p || p[1] != ' ' || !p[2]) return false;
  state = p[2];
  // After the name, field 3 (the state) and on, one blank before each: field 22.
  for (int field = 3; field <= 22 && p; ++field) p = strchr(p + 1, ' ');
  if (!p) return false;
  start = strtoull(p + 1, nullptr, 10);
  return true;
}

void AbandonSharedFileChanges() {
  for (const ChangeSlot& slot : g_changeSlots) {
    unsigned sequence;
    ChangeCopy copy;
    if (BeginChangeCopy(slot, sequence) && CopyChange(slot, sequence, copy)) AbandonChange(copy);
  }
}

std::string ReadHostFile(const std::string& path, bool* readable) {
  struct stat st;
  return ReadWithIdentity(path, readable, &st);
}

uint64_t SharedFileGeneration(const std::string& hostPath) {
  uint64_t* word = GenerationWord(LockPath(hostPath));
  return word ? Load(word) : 0;
}

bool UpdateFileLocked(const std::string& hostPath, const std::function<bool(std::string& text)>& edit,
                      std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error)
      *error = why;
    else if (!UnitCannotBeWritten())
      fprintf(stderr, "%s: %s\n", ProgramName().c_str(), why.c_str());
    return false;
  };
  std::string lockPath = LockPath(hostPath);
  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd < 0) return fail("cannot open " + lockPath + ": " + strerror(errno));
  while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
  }
  RemoveStaleTemporaries(hostPath);
  bool ok = true;
  std::string text = ReadHostFile(hostPath, &ok);
  std::string why;
  // A file that is there but cannot be read is left alone: writing it from nothing
  // would lose what it holds.
  if (!ok) why = "cannot read " + hostPath + ": " + strerror(errno) + "; left as it is";
  if (ok && edit(text)) {
    uint64_t* word = GenerationWord(lockPath);
    uint64_t changing = 0;
    if (word) {
      uint64_t g = Load(word);
      changing = g + ((g & 1) ? 2 : 1);  // odd: a change is being made
      Store(word, changing);
    }
    static std::atomic<unsigned> s_counter{0};
    std::string tmp = hostPath + ".tmp." + std::to_string(getpid()) + "." + std::to_string(s_counter++);
    ChangeSlot* slot = PublishChange(g_changeSlots, std::size(g_changeSlots), tmp, word, changing);
    struct stat st;
    mode_t mode = stat(hostPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    // The new text is on the disk before the rename makes it the file, and the
    // rename is on the disk before the change is acknowledged.
    ok = fd >= 0 && WriteAll(fd, text) && fdatasync(fd) == 0;
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), hostPath.c_str()) != 0) ok = false;
    if (!ok) {
      why = "cannot write " + hostPath + ": " + strerror(errno);
      unlink(tmp.c_str());
    } else if (!SyncFolder(hostPath)) {
      why = "cannot flush the folder of " + hostPath + ": " + strerror(errno);
      ok = false;
    }
    if (word) Store(word, changing + 1);
    if (slot) EndChange(*slot);
  }
  flock(lockFd, LOCK_UN);
  close(lockFd);
  return ok || fail(why);
}

// ---- SharedFileReader ----

SharedFileReader::SharedFileReader(std::string hostPath) : m_path(std::move(hostPath)) {}

uint64_t* SharedFileReader::Word() const {
  if (!m_word) m_word = GenerationWord(LockPath(m_path));
  return m_word;
}

bool SharedFileReader::Changed() const {
  if (!m_read) return true;
  uint64_t* word = Word();
  if (!word || Load(word) != m_generation) return true;
  // A hand edit advances no generation; it shows in the file's identity and times.
  struct stat st;
  if (stat(m_path.c_str(), &st) != 0) return m_ino != 0 || errno != ENOENT;
  if (st.st_dev != m_dev || st.st_ino != m_ino || st.st_size != m_size || !SameTime(st.st_mtim, m_mtime) ||
      !SameTime(st.st_ctim, m_ctime))
    return true;
  if (!m_recent) return false;
  // An edit in the same tick of the file system's clock as the last change: only
  // the content tells. Once that tick is over, a later edit moves the time.
  bool recentNow = Recent(st.st_ctim);
  bool readable = true;
  std::string text = ReadHostFile(m_path, &readable);
  if (!readable || std::hash<std::string>()(text) != m_hash) return true;
  m_recent = recentNow;
  return false;
}

std::string SharedFileReader::Read(bool* readable) {
  uint64_t* word = Word();
  std::string text;
  struct stat st;
  bool ok = true;
  bool whole = false;
  if (word) {
    for (int attempt = 0; attempt < 2 && !whole; ++attempt) {
      uint64_t before = Load(word);
      if (before & 1) break;  // a change is being made, or its writer died half way
      text = ReadWithIdentity(m_path, &ok, &st);
      whole = Load(word) == before;
      m_generation = before;
    }
  }
  if (!whole) {
    // Under the lock no change is being made; a generation left odd stays as it is
    // until the next change.
    int err = 0;
    int lockFd = open(LockPath(m_path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd >= 0)
      while (flock(lockFd, LOCK_SH) != 0 && errno == EINTR) {
      }
    m_generation = word ? Load(word) : 0;
    text = ReadWithIdentity(m_path, &ok, &st);
    err = errno;
    if (lockFd >= 0) close(lockFd);
    errno = err;
  }
  m_read = word != nullptr;
  m_dev = st.st_dev;
  m_ino = st.st_ino;
  m_size = st.st_size;
  m_mtime = st.st_mtim;
  m_ctime = st.st_ctim;
  m_recent = Recent(st.st_ctim);
  m_hash = std::hash<std::string>()(text);
  if (readable) *readable = ok;
  return text;
}

}  // namespace wcesim
