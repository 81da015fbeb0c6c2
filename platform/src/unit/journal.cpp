// The unit's journal: one line per effect that leaves the program, shared by every
// program of the unit.
#include <wcesim/unit.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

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
    if (fd < 0 && !UnitCannotBeWritten()) fprintf(stderr, "%s: cannot open %s: %s\n", ProgramName().c_str(), path.c_str(), strerror(errno));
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
// The pieces between the breaks are appended whole.
void AppendOneLine(std::string& out, const std::string& text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool any = false;
  while (p != end) {
    if (*p == '\r' || *p == '\n') {
      ++p;
      continue;
    }
    const char* piece = p;
    while (p != end && *p != '\r' && *p != '\n') ++p;
    if (any) out += ' ';
    out.append(piece, (size_t)(p - piece));
    any = true;
  }
}

// The start of a journal line up to the time, and the rest after it, for the signal
// handler (which may not allocate): "<ms> " is written between them.
char g_signalTail[256];
// The journal's host path, for the signal handler.
char g_journalPath[4096];

// The signals that end the program with a journal line. A thread blocks them while it
// holds the journal's lock, so the handler never runs on the thread that holds it and
// can wait for the lock as every writer does.
const int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t ExitSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kExitSignals) sigaddset(&set, sig);
  return set;
}

// Appends the decimal digits of v at p; returns the end.
char* PutNumber(char* p, uint64_t v) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) *p++ = digits[--n];
  return p;
}

// The pipe to the thread that takes the first exit signal when the program ends
// itself (DeferExitSignals); -1 while the signals end the program in their handler.
std::atomic<int> g_deferFd{-1};
std::atomic<bool> g_signalDeferred{false};

// The end of the run (ClaimRunEnd): 0 while none has come, 1 once the first end has
// claimed it, 2 once its exit line is written; the claimant's thread and exit code.
std::atomic<int> g_endState{0};
std::atomic<long> g_endThread{0};
std::atomic<int> g_endCode{0};

void OnExitSignal(int sig) {
  if (g_deferFd >= 0 && !g_signalDeferred.exchange(true)) {
    const int savedErrno = errno;
    const unsigned char number = (unsigned char)sig;
    ssize_t n;
    do n = write(g_deferFd, &number, 1);
    while (n < 0 && errno == EINTR);
    errno = savedErrno;
    if (n == 1) return;  // else the program ends here, as without
  }
  // The run's end is journalled already (the program's exit goes on after its line):
  // the signal ends the program at once, as that end does, without a line of its own.
  auto endWritten = [] {
    if (g_endState.load() != 2) return;
    AbandonSharedFileChanges();
    _exit(g_endCode.load());
  };
  endWritten();
  char line[320];
  char* p = PutNumber(line, ClockElapsedMs() & 0xFFFFFFFFu);
  *p++ = ' ';
  for (const char* t = g_signalTail; *t; ++t) *p++ = *t;
  p = PutNumber(p, (uint64_t)sig);
  *p++ = '\n';
  // A description of the journal of its own, so that its lock holds against this
  // program's other threads too (and against the parent of a forked child); every
  // call here may be made in a signal handler.
  int fd = open(g_journalPath, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    endWritten();  // its line may have gone on while this waited for the lock
    RemoveCutLine(fd);
    size_t done = 0, size = (size_t)(p - line);
    while (done < size) {
      ssize_t n = write(fd, line + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += (size_t)n;
    }
    if (done != size) RemoveCutLine(fd);
  }
  // A change of a shared file that a thread is making is given up whole: no
  // temporary file of it stays behind.
  AbandonSharedFileChanges();
  _exit(128 + sig);
}

void JournalExitCode(int status, void*) {
  ClaimRunEnd(status);
  JournalRunEnd(std::to_string(status));
}

}  // namespace

void ClaimRunEnd(int code) {
  const long self = (long)syscall(SYS_gettid);
  int none = 0;
  if (g_endState.compare_exchange_strong(none, 1)) {
    g_endThread = self;
    g_endCode = code;
    return;
  }
  // An end begun on the claimant's own thread before its line (from its end handler)
  // takes the claim over: the first never comes back.
  if (g_endState == 1 && g_endThread == self) {
    g_endCode = code;
    return;
  }
  while (g_endState != 2) usleep(1000);
  fflush(stdout);
  fflush(stderr);
  AbandonSharedFileChanges();
  _exit(g_endCode);
}

void JournalRun(int argc, char** argv) {
  static std::atomic<bool> s_started{false};
  if (s_started.exchange(true)) return;
  std::string line = ToUtf8(CePathFromHost(ExecutablePath()));
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  Journal("start", line);  // the unit, the program's name and the clock are made now, before the exit handler
  on_exit(JournalExitCode, nullptr);
}

void JournalExitSignals() {
  std::string tail = ProgramName() + " exit signal ";
  if (tail.size() >= sizeof g_signalTail - 24) tail = "program exit signal ";
  memcpy(g_signalTail, tail.c_str(), tail.size() + 1);
  std::string path = UnitRoot() + "/journal.log";
  if (path.size() >= sizeof g_journalPath) return;  // no line then: the signal ends the program as it would
  memcpy(g_journalPath, path.c_str(), path.size() + 1);
  ClockElapsedMs();  // the clock made now: the handler only reads it
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnExitSignal;
  sa.sa_mask = ExitSignalSet();  // one handler at a time
  for (int sig : kExitSignals) sigaction(sig, &sa, nullptr);
}

void DeferExitSignals(void (*onSignal)(int sig)) {
  static std::once_flag once;
  std::call_once(once, [onSignal] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;  // the signals end the program in their handler
    std::thread([fd = fds[0], onSignal] {
      unsigned char number = 0;
      ssize_t n;
      do n = read(fd, &number, 1);
      while (n < 0 && errno == EINTR);
      if (n == 1) onSignal(number);
    }).detach();
    g_deferFd = fds[1];
  });
}

namespace {

// Writes one line of the journal. The run's exit line (endOfRun) marks the run's end
// as journalled before the journal's lock is let go and the exit signals are let in
// again: a signal that waited for the lock, or that this thread held back meanwhile,
// then finds the end journalled and adds no line of its own.
void WriteLine(const std::string& kind, const std::string& details, bool endOfRun) {
  std::string line = std::to_string(ClockNowMs()) + " " + ProgramName() + " " + kind;
  std::string body;
  AppendOneLine(body, details);
  if (!body.empty()) line += " " + body;
  line += "\n";
  std::lock_guard<std::mutex> threads(JournalMutex());
  int fd = JournalFd();
  if (fd < 0) {
    if (endOfRun) g_endState = 2;
    return;
  }
  // Under the lock every line goes on a whole line: whoever else writes, and even
  // when the writer before was killed half way through its line. The exit signals
  // wait meanwhile: their handler takes the lock too.
  sigset_t exitSignals = ExitSignalSet(), before;
  pthread_sigmask(SIG_BLOCK, &exitSignals, &before);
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
  if (endOfRun) g_endState = 2;
  flock(fd, LOCK_UN);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void Journal(const std::string& kind, const std::string& details) { WriteLine(kind, details, false); }

void JournalRunEnd(const std::string& how) { WriteLine("exit", how, true); }

}  // namespace wcesim
