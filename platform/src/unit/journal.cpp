// The unit's journal: one line per effect that leaves the program, shared by every
// program of the unit.
#include <wcesim/unit.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wcesim {
namespace {

int JournalFd() {
  static const int fd = [] {
    std::string path = UnitRoot() + "/journal.log";
    int f = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (f < 0) fprintf(stderr, "%s: cannot open %s: %s\n", ProgramName().c_str(), path.c_str(), strerror(errno));
    return f;
  }();
  return fd;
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
  int fd = JournalFd();
  if (fd < 0) return;
  // One write with O_APPEND: the line lands whole at the end, whoever else writes.
  ssize_t n;
  do {
    n = write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
}

}  // namespace wcesim
