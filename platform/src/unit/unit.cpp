// Finding the unit, and its settings file unit.ini.
#include <wcesim/unit.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace wcesim {
namespace {

// Follows symbolic links, so a link to a regular file counts. A failing stat, for a lack of
// permission too, reads as no file.
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Returns the absolute path with links resolved, or an empty string on failure. errno then still
// holds the reason, which FindUnit prints.
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf)) return std::string();
  return buf;
}

// Runs while UnitRoot is still being set up, so it may use ProgramName, which needs only the
// executable's path, but nothing that asks for the unit.
[[noreturn]] void NotInAUnit(const std::string& why) {
  fprintf(stderr, "%s: not inside a simulated unit: %s\n", ProgramName().c_str(), why.c_str());
  fflush(stderr);
  exit(2);
}

// What a person does about it, after each reason.
const char kMakeAUnit[] = " (a unit is a folder with unit.ini; tools/unit/newunit DIR makes one)";

// WCE_UNIT, when set and not empty, decides alone: a wrong value ends the program instead of
// falling back to the search above the executable.
std::string FindUnit() {
  if (const char* env = getenv("WCE_UNIT"); env && *env) {
    const std::string named = std::string("WCE_UNIT=") + env;
    struct stat st;
    if (stat(env, &st) != 0) NotInAUnit(named + ": " + strerror(errno) + kMakeAUnit);
    if (!S_ISDIR(st.st_mode)) NotInAUnit(named + " is not a folder" + kMakeAUnit);
    std::string root = RealPath(env);
    if (root.empty()) NotInAUnit(named + ": " + strerror(errno));
    if (!IsFile(root + "/unit.ini")) NotInAUnit(named + " holds no unit.ini" + kMakeAUnit);
    return root;
  }
  // For /a/b/prog this tries /a/b/unit.ini, /a/unit.ini and /unit.ini, so the nearest folder wins.
  // Cutting at the leading slash leaves dir empty, which stands for the root and ends the search
  // after its test.
  std::string dir = ExecutablePath();
  for (;;) {
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos) break;
    dir.resize(slash);
    if (IsFile((dir.empty() ? std::string() : dir) + "/unit.ini")) return dir.empty() ? "/" : dir;
    if (dir.empty()) break;
  }
  NotInAUnit("no folder above " + ExecutablePath() +
             " holds unit.ini (set WCE_UNIT to a unit folder; tools/unit/newunit DIR makes one)");
}

// A line feed is not stripped, as lines arrive here already split. Text of blanks alone gives an
// empty string.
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
  // A comment mark counts only at the start of the line: in "a=1 ; x" the value is "1 ; x".
  if (line.empty() || line[0] == ';' || line[0] == '#') return LineKind::Blank;
  if (line[0] == '[') {
    // A lone "[" ends here too, so the line has at least two characters when the length minus 2 is
    // taken below.
    if (line.back() != ']') return LineKind::Bad;
    name = Trim(line.substr(1, line.size() - 2));
    return LineKind::Section;
  }
  size_t eq = line.find('=');
  // The first equals sign splits the line, so "a=b=c" is key "a" with value "b=c". An empty value
  // is still a key.
  if (eq == std::string::npos || eq == 0) return LineKind::Bad;
  name = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return name.empty() ? LineKind::Bad : LineKind::Key;
}

// The cached unit.ini, read again when another program (or a person) changed it.
struct UnitIni {
  // Guards all the members below. It is not recursive, so code that holds it must not call IniGet
  // or IniReportValue.
  std::mutex mutex;
  IniText text;
  SharedFileReader file{UnitRoot() + "/unit.ini"};
  bool warnedLines = false;
  std::set<std::string> warnedValues;  // section, key and value already reported

  // Caller holds mutex.
  void Refresh() {
    // The file is parsed again only after a change. Bad lines are reported from the first read
    // alone, so that later changes do not repeat the messages.
    if (!file.Changed()) return;
    text = IniText(file.Read());
    if (!warnedLines)
      for (int n : text.BadLines()) fprintf(stderr, "%s: unit.ini line %d ignored (not a section or key=value)\n",
                                            ProgramName().c_str(), n);
    warnedLines = true;
  }
};

UnitIni& Ini() {
  static UnitIni* ini = new UnitIni;  // kept to the end: destructors of other statics may still read it
  return *ini;
}

}  // namespace

// The link is resolved, so a program started through a symbolic link looks for its unit above its
// real place.
const std::string& ExecutablePath() {
  static const std::string path = [] {
    std::string p = RealPath("/proc/self/exe");
    return p.empty() ? std::string("/unknown") : p;
  }();
  return path;
}

// A yes is kept for the rest of the run, while a no is tested again on the next call. Only a
// read-only file system or missing rights count; another error, such as a missing folder, gives
// false. The exchange lets a single thread print the message.
bool UnitCannotBeWritten() {
  static std::atomic<bool> s_cannot{false};
  if (s_cannot) return true;
  if (access(UnitRoot().c_str(), W_OK) == 0 || (errno != EROFS && errno != EACCES && errno != EPERM)) return false;
  if (!s_cannot.exchange(true))
    fprintf(stderr,
            "%s: the unit %s cannot be written (%s): nothing of this run is saved (no journal, no change of the "
            "registry or unit.ini, no window message that window_messages.txt does not name)\n",
            ProgramName().c_str(), UnitRoot().c_str(), strerror(errno));
  return true;
}

const std::string& ProgramName() {
  static const std::string name = ExecutablePath().substr(ExecutablePath().rfind('/') + 1);
  return name;
}

// The first call searches and may end the program. Later calls return the same folder, even if the
// environment has changed since.
const std::string& UnitRoot() {
  static const std::string root = FindUnit();
  return root;
}

// ---- IniText ----

IniText::IniText(const std::string& text) {
  size_t start = 0;
  // A byte order mark at the start is not part of the first line; Text() writes it back.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    start = 3;
    m_byteOrderMark = true;
  }
  // A line feed at the end of the text adds no empty line: "a\nb" and "a\nb\n" both give two
  // lines. Carriage returns at line ends are dropped, so a file with CR LF endings is written back
  // with LF alone.
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    m_lines.push_back(line);
    start = nl + 1;
  }
  Index();
}

namespace {

// A name as EqualNoCaseAscii compares it.
std::string FoldAscii(std::string s) {
  // Bytes outside A to Z stay as they are, so UTF-8 sequences come through whole.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

}  // namespace

// Rebuilds the lookup table from m_lines, and so must run after each change of the lines. Keys
// above the first section header are left out.
void IniText::Index() {
  m_values.clear();
  bool inSection = false;
  std::string section;
  for (const std::string& line : m_lines) {
    std::string name, val;
    switch (ParseLine(line, name, val)) {
      case LineKind::Section:
        inSection = true;
        section = FoldAscii(name);
        break;
      case LineKind::Key:
        // The first occurrence wins, also over a later occurrence of its section.
        if (inSection) m_values.emplace(std::make_pair(section, FoldAscii(name)), val);
        break;
      default:
        break;
    }
  }
}

// value is left untouched when the key is missing.
bool IniText::Get(const std::string& section, const std::string& key, std::string& value) const {
  auto it = m_values.find(std::make_pair(FoldAscii(section), FoldAscii(key)));
  if (it == m_values.end()) return false;
  value = it->second;
  return true;
}

// Replaces the key where it stands, else adds it to its section, else adds the section at the end.
// Other lines, comments and bad ones included, are kept. With the lines "[A]", "x=1", "", "[B]",
// setting y in A finds sectionEnd 2 and inserts before the blank line.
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
            // This is the first occurrence, the one that Index keeps. The key's spelling in the
            // file stays; blanks around the equals sign go.
            m_lines[i] = name + "=" + value;
            Index();
            return;
          }
          // Keys under a later header of the same section move the insertion point there too. The
          // new key exists nowhere else, so Get still finds it.
          if (sectionEnd != std::string::npos && sectionEnd <= i) sectionEnd = i + 1;
        }
        break;
      default:
        break;
    }
  }
  if (sectionEnd != std::string::npos) {
    m_lines.insert(m_lines.begin() + (ptrdiff_t)sectionEnd, key + "=" + value);
    Index();
    return;
  }
  // A blank line sets the new section apart, unless the text is empty or already ends with one.
  if (!m_lines.empty() && !Trim(m_lines.back()).empty()) m_lines.push_back("");
  m_lines.push_back("[" + section + "]");
  m_lines.push_back(key + "=" + value);
  Index();
}

std::string IniText::Text() const {
  std::string out = m_byteOrderMark ? "\xEF\xBB\xBF" : "";
  for (const std::string& line : m_lines) out += line + "\n";
  return out;
}

std::vector<int> IniText::BadLines() const {
  std::vector<int> bad;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    std::string name, val;
    // Counted from 1, as an editor shows the lines.
    if (ParseLine(m_lines[i], name, val) == LineKind::Bad) bad.push_back((int)i + 1);
  }
  return bad;
}

// ---- unit.ini ----

std::string IniGet(const std::string& section, const std::string& key, const std::string& def) {
  UnitIni& ini = Ini();
  std::lock_guard<std::mutex> lock(ini.mutex);
  // Checked on each call, so a change made by another program is seen by the next read. A key that
  // is present with an empty value returns that, not def.
  ini.Refresh();
  std::string value;
  return ini.text.Get(section, key, value) ? value : def;
}

// Takes the whole text or nothing: a blank or a trailing letter makes it fail, and value is then
// left alone. "-0x10" gives -16, and "10" gives 16 when digits is Hex.
bool ParseIniNumber(const std::string& text, int64_t& value, IniDigits digits) {
  size_t i = 0;
  bool negative = text.size() > 1 && text[0] == '-';
  if (negative) i = 1;
  bool hex = digits == IniDigits::Hex;
  // Needs a digit after the prefix; "0x" alone fails at its x.
  if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return false;
  unsigned __int128 v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d = c >= '0' && c <= '9'            ? c - '0'
            : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
    if (d < 0) return false;
    v = v * (hex ? 16 : 10) + (unsigned)d;
    // v is at most 2^63 before each step, so the next multiplication fits in 128 bits. 2^63 itself
    // passes, as the size of the lowest negative number.
    if (v > ((unsigned __int128)1 << 63)) return false;
  }
  if (!negative && v > (unsigned __int128)INT64_MAX) return false;
  // Negated as unsigned, because the lowest int64_t has no positive counterpart: 2^63 wraps to
  // itself and converts to INT64_MIN.
  value = negative ? (int64_t)(0 - (uint64_t)v) : (int64_t)v;
  return true;
}

// An empty value counts as missing and gives def without a message. def itself is not held to
// lo..hi.
int64_t IniGetNumber(const std::string& section, const std::string& key, int64_t def, int64_t lo, int64_t hi,
                     IniDigits digits) {
  std::string text = IniGet(section, key);
  if (text.empty()) return def;
  int64_t v = 0;
  if (!ParseIniNumber(text, v, digits)) {
    IniReportValue(section, key, text, "is not a number", std::to_string(def));
    return def;
  }
  if (v < lo || v > hi) {
    IniReportValue(section, key, text, "is out of range " + std::to_string(lo) + ".." + std::to_string(hi),
                   std::to_string(def));
    return def;
  }
  return v;
}

void IniReportValue(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& why, const std::string& used) {
  // Each reason once: a list may hold more than one item that is wrong.
  std::string id = section + "\n" + key + "\n" + value + "\n" + why;
  // Spellings that differ only in case count as one report.
  for (char& c : id) c = (char)tolower((unsigned char)c);
  UnitIni& ini = Ini();
  std::lock_guard<std::mutex> lock(ini.mutex);
  if (ini.warnedValues.insert(id).second)
    fprintf(stderr, "%s: unit.ini [%s] %s=%s %s; using %s\n", ProgramName().c_str(), section.c_str(), key.c_str(),
            value.c_str(), why.c_str(), used.c_str());
}

bool IniSet(const std::string& section, const std::string& key, const std::string& value) {
  return IniSet(section, {{key, value}});
}

bool IniSet(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values) {
  if (values.empty()) return true;
  // Written as it stands, a line break would end the line and make the rest lines
  // of their own: keys and sections that the unit reads as its settings.
  auto oneLine = [](const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; };
  // All pairs are checked before the file is touched, so one bad pair keeps the others from being
  // written too.
  for (const auto& kv : values)
    if (!oneLine(section) || !oneLine(kv.first) || !oneLine(kv.second)) {
      std::string shown = "[" + section + "] " + kv.first;
      for (char& c : shown)
        if (c == '\r' || c == '\n') c = ' ';
      fprintf(stderr, "%s: unit.ini %s: a value with a line break is not written\n", ProgramName().c_str(),
              shown.c_str());
      return false;
    }
  UnitIni& ini = Ini();
  std::lock_guard<std::mutex> lock(ini.mutex);
  // Edits the text just read under the file's lock, not the cached copy, so settings that other
  // programs wrote meanwhile are kept. All pairs go in as one change.
  UpdateFileLocked(UnitRoot() + "/unit.ini", [&](std::string& text) {
    IniText t(text);
    for (const auto& kv : values) t.Set(section, kv.first, kv.second);
    text = t.Text();
    return true;
  });
  // Takes the new text into the cache before the mutex is released, so the next IniGet starts from
  // it.
  ini.Refresh();
  return true;
}

}  // namespace wcesim
