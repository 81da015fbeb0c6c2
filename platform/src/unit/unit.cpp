// Finding the unit, and its settings file unit.ini.
#include <wcesim/unit.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace wcesim {
namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf)) return std::string();
  return buf;
}

[[noreturn]] void NotInAUnit(const std::string& why) {
  fprintf(stderr, "%s: not inside a simulated unit: %s\n", ProgramName().c_str(), why.c_str());
  fflush(stderr);
  exit(2);
}

std::string FindUnit() {
  if (const char* env = getenv("WCE_UNIT"); env && *env) {
    std::string root = RealPath(env);
    if (root.empty()) NotInAUnit(std::string("WCE_UNIT=") + env + " is not a folder");
    if (!IsFile(root + "/unit.ini")) NotInAUnit(std::string("WCE_UNIT=") + env + " holds no unit.ini");
    return root;
  }
  std::string dir = ExecutablePath();
  for (;;) {
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos) break;
    dir.resize(slash);
    if (IsFile((dir.empty() ? std::string() : dir) + "/unit.ini")) return dir.empty() ? "/" : dir;
    if (dir.empty()) break;
  }
  NotInAUnit("no folder above " + ExecutablePath() + " holds unit.ini (set WCE_UNIT)");
}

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

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

enum class LineKind { Blank, Section, Key, Bad };

// Classifies one line; name is the section or key, value the key's value.
LineKind ParseLine(const std::string& raw, std::string& name, std::string& value) {
  std::string line = Trim(raw);
  if (line.empty() || line[0] == ';' || line[0] == '#') return LineKind::Blank;
  if (line[0] == '[') {
    if (line.back() != ']') return LineKind::Bad;
    name = Trim(line.substr(1, line.size() - 2));
    return LineKind::Section;
  }
  size_t eq = line.find('=');
  if (eq == std::string::npos || eq == 0) return LineKind::Bad;
  name = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return name.empty() ? LineKind::Bad : LineKind::Key;
}

// The cached unit.ini, read again when the file on disk is replaced or changed.
struct UnitIni {
  std::mutex mutex;
  IniText text;
  bool loaded = false;
  bool warned = false;
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {};
  off_t size = 0;

  // Caller holds mutex.
  void Refresh() {
    std::string path = UnitRoot() + "/unit.ini";
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      if (!loaded) text = IniText();
      loaded = true;
      return;
    }
    if (loaded && st.st_dev == dev && st.st_ino == ino && st.st_size == size &&
        st.st_mtim.tv_sec == mtime.tv_sec && st.st_mtim.tv_nsec == mtime.tv_nsec)
      return;
    text = IniText(ReadHostFile(path));
    loaded = true;
    dev = st.st_dev;
    ino = st.st_ino;
    size = st.st_size;
    mtime = st.st_mtim;
    if (!warned)
      for (int n : text.BadLines()) fprintf(stderr, "%s: unit.ini line %d ignored (not a section or key=value)\n",
                                            ProgramName().c_str(), n);
    warned = true;
  }
};

UnitIni& Ini() {
  static UnitIni* ini = new UnitIni;  // kept to the end: destructors of other statics may still read it
  return *ini;
}

}  // namespace

const std::string& ExecutablePath() {
  static const std::string path = [] {
    std::string p = RealPath("/proc/self/exe");
    return p.empty() ? std::string("/unknown") : p;
  }();
  return path;
}

const std::string& ProgramName() {
  static const std::string name = ExecutablePath().substr(ExecutablePath().rfind('/') + 1);
  return name;
}

const std::string& UnitRoot() {
  static const std::string root = FindUnit();
  return root;
}

// ---- IniText ----

IniText::IniText(const std::string& text) {
  size_t start = 0;
  // A byte order mark at the start is not part of the first line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    m_lines.push_back(line);
    start = nl + 1;
  }
}

bool IniText::Get(const std::string& section, const std::string& key, std::string& value) const {
  bool inSection = false;
  for (const std::string& line : m_lines) {
    std::string name, val;
    switch (ParseLine(line, name, val)) {
      case LineKind::Section:
        inSection = EqualNoCaseAscii(name, section);
        break;
      case LineKind::Key:
        if (inSection && EqualNoCaseAscii(name, key)) {
          value = val;
          return true;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

void IniText::Set(const std::string& section, const std::string& key, const std::string& value) {
  bool inSection = false;
  size_t sectionEnd = std::string::npos;  // index after the last key line of the first matching section
  for (size_t i = 0; i < m_lines.size(); ++i) {
    std::string name, val;
    switch (ParseLine(m_lines[i], name, val)) {
      case LineKind::Section:
        inSection = EqualNoCaseAscii(name, section);
        if (inSection && sectionEnd == std::string::npos) sectionEnd = i + 1;
        break;
      case LineKind::Key:
        if (inSection) {
          if (EqualNoCaseAscii(name, key)) {
            m_lines[i] = name + "=" + value;
            return;
          }
          if (sectionEnd != std::string::npos && sectionEnd <= i) sectionEnd = i + 1;
        }
        break;
      default:
        break;
    }
  }
  if (sectionEnd != std::string::npos) {
    m_lines.insert(m_lines.begin() + (ptrdiff_t)sectionEnd, key + "=" + value);
    return;
  }
  if (!m_lines.empty() && !Trim(m_lines.back()).empty()) m_lines.push_back("");
  m_lines.push_back("[" + section + "]");
  m_lines.push_back(key + "=" + value);
}

std::string IniText::Text() const {
  std::string out;
  for (const std::string& line : m_lines) out += line + "\n";
  return out;
}

std::vector<int> IniText::BadLines() const {
  std::vector<int> bad;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    std::string name, val;
    if (ParseLine(m_lines[i], name, val) == LineKind::Bad) bad.push_back((int)i + 1);
  }
  return bad;
}

// ---- unit.ini ----

std::string IniGet(const std::string& section, const std::string& key, const std::string& def) {
  UnitIni& ini = Ini();
  std::lock_guard<std::mutex> lock(ini.mutex);
  ini.Refresh();
  std::string value;
  return ini.text.Get(section, key, value) ? value : def;
}

int IniGetInt(const std::string& section, const std::string& key, int def) {
  std::string text = IniGet(section, key);
  if (text.empty()) return def;
  errno = 0;
  char* end = nullptr;
  long v = strtol(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != 0 || v < INT32_MIN || v > INT32_MAX) {
    fprintf(stderr, "%s: unit.ini [%s] %s=%s is not a number; using %d\n", ProgramName().c_str(),
            section.c_str(), key.c_str(), text.c_str(), def);
    return def;
  }
  return (int)v;
}

void IniSet(const std::string& section, const std::string& key, const std::string& value) {
  UnitIni& ini = Ini();
  std::lock_guard<std::mutex> lock(ini.mutex);
  UpdateFileLocked(UnitRoot() + "/unit.ini", [&](std::string& text) {
    IniText t(text);
    t.Set(section, key, value);
    text = t.Text();
    return true;
  });
  ini.loaded = false;
  ini.Refresh();
}

std::string ReadHostFile(const std::string& path, bool* readable) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (readable) *readable = fd >= 0 || errno == ENOENT;
  if (fd < 0) return text;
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

bool UpdateFileLocked(const std::string& hostPath, const std::function<bool(std::string& text)>& edit) {
  const char* program = ProgramName().c_str();
  std::string lockPath = hostPath + ".lock";
  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd < 0) {
    fprintf(stderr, "%s: cannot open %s: %s\n", program, lockPath.c_str(), strerror(errno));
    return false;
  }
  while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
  }
  bool ok = true;
  std::string text = ReadHostFile(hostPath, &ok);
  // A file that is there but cannot be read is left alone: writing it from nothing
  // would lose what it holds.
  if (!ok) fprintf(stderr, "%s: cannot read %s: %s; left as it is\n", program, hostPath.c_str(), strerror(errno));
  if (ok && edit(text)) {
    static std::atomic<unsigned> s_counter{0};
    std::string tmp = hostPath + ".tmp." + std::to_string(getpid()) + "." + std::to_string(s_counter++);
    struct stat st;
    mode_t mode = stat(hostPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ok = fd >= 0 && WriteAll(fd, text);
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), hostPath.c_str()) != 0) ok = false;
    if (!ok) {
      fprintf(stderr, "%s: cannot write %s: %s\n", program, hostPath.c_str(), strerror(errno));
      unlink(tmp.c_str());
    }
  }
  flock(lockFd, LOCK_UN);
  close(lockFd);
  return ok;
}

}  // namespace wcesim
