// The unit's journal: one line per effect that leaves the program, shared by every
// program of the unit.
#include <wcesim/unit.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace wcesim {
namespace {

// The journal, opened by this process (a child made by fork opens its own, so that
// its lock is its own). Caller holds JournalMutex().
int JournalFd() {
  static int fd = -1;
  static pid_t opener = 0;
  if (opener != getpid()) {
    if (fd >= 0) close(fd);
    opener = getpid();
    std::string path = UnitRoot() + "/journal.log";
    fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fprintf(stderr, "%s: cannot open %s: %s\n", ProgramName().c_str(), path.c_str(), strerror(errno));
  }
  return fd;
}

std::mutex& JournalMutex() {
  static auto* mutex = new std::mutex;  // kept to the end: destructors of statics may still write
  return *mutex;
}

// A writer killed in the middle of its line leaves a part of it at the end of the
// journal. Under the lock nobody else is writing, so a journal that does not end in
// a line end ends in such a part: it is cut off, back to the last whole line.
void RemoveCutLine(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size == 0) return;
  char last = 0;
  if (pread(fd, &last, 1, st.st_size - 1) != 1 || last == '\n') return;
  off_t end = st.st_size;
  char buf[4096];
  while (end > 0) {
    off_t from = end > (off_t)sizeof buf ? end - (off_t)sizeof buf : 0;
    ssize_t n = pread(fd, buf, (size_t)(end - from), from);
    if (n != end - from) return;
    for (ssize_t i = n; i > 0; --i)
      if (buf[i - 1] == '\n') {
        (void)!ftruncate(fd, from + i);
        return;
      }
    end = from;
  }
  (void)!ftruncate(fd, 0);
}

// Appends text with every run of CR/LF turned into one blank; runs at either end are dropped.
void AppendOneLine(std::string& out, const std::string& text) {
  bool pendingBreak = false;
  bool any = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      pendingBreak = any;
      continue;
    }
    if (pendingBreak) out += ' ';
    pendingBreak = false;
    out += c;
    any = true;
  }
}

}  // namespace

void Journal(const std::string& kind, const std::string& details) {
  std::string line = std::to_string(ClockNowMs()) + " " + ProgramName() + " " + kind;
  std::string body;
  AppendOneLine(body, details);
  if (!body.empty()) line += " " + body;
  line += "\n";
  std::lock_guard<std::mutex> threads(JournalMutex());
  int fd = JournalFd();
  if (fd < 0) return;
  // Under the lock every line goes on a whole line: whoever else writes, and even
  // when the writer before was killed half way through its line.
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  RemoveCutLine(fd);
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += (size_t)n;
  }
  if (done != line.size()) RemoveCutLine(fd);  // the disk is full: no part of this line stays
  flock(fd, LOCK_UN);
}

}  // namespace wcesim
