// The simulated unit, seen from the Linux side of the platform and from tools and
// tests. The programs' own code never includes this header.
//
// Every function here may be called from any thread and before main (the static
// initialisers of the programs use platform services); the unit is found on first use.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace wcesim {

// The unit folder (host path, absolute, no trailing '/'). Found on first use: $WCE_UNIT,
// or the first folder holding unit.ini walking up from the executable's folder.
// Outside a unit the process stops with a one-line error on stderr and exit code 2.
const std::string& UnitRoot();

// Whether the unit's folder cannot be written (a read-only file system, no permission),
// so that nothing of the run is saved. The first call that finds it so says it in one
// line on stderr; the writers that fail call it and stay silent then.
bool UnitCannotBeWritten();

// The executable's host path (/proc/self/exe resolved).
const std::string& ExecutablePath();

// unit.ini (UTF-8): [section] key=value. Look-ups ignore case of section and key.
// A change another program writes is seen on the next look-up.
std::string IniGet(const std::string& section, const std::string& key, const std::string& def = "");

// Numbers in unit.ini: decimal, or hexadecimal after "0x", with a '-' before a negative
// one (IniDigits::Hex: hexadecimal digits, "0x" allowed, as the GPIO banks are written).
enum class IniDigits { DecimalOrHex, Hex };
// The number text spells; false for anything else (blanks, other signs, a tail, a
// number beyond 64 bits).
bool ParseIniNumber(const std::string& text, int64_t& value, IniDigits digits = IniDigits::DecimalOrHex);
// The number of a key, lo..hi. A missing or empty key gives def; a value that is not
// a number or lies outside lo..hi gives def and is reported (IniReportValue).
int64_t IniGetNumber(const std::string& section, const std::string& key, int64_t def, int64_t lo, int64_t hi,
                     IniDigits digits = IniDigits::DecimalOrHex);
// Reports a bad value of unit.ini on stderr, once a run for each section, key, value
// and reason however often it is read (each wrong item of a list has a line):
//   "<program>: unit.ini [SECTION] KEY=VALUE <why>; using <used>"
void IniReportValue(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& why, const std::string& used);
// Changes one value and writes unit.ini back (under a lock, replaced atomically);
// the other lines, comments and their order are kept. A section, key or value with a
// line break, which a line of the file cannot hold, is refused: nothing is written, a
// line on stderr says so, and the result is false.
bool IniSet(const std::string& section, const std::string& key, const std::string& value);
// Changes several values of one section (key, value) in one write of unit.ini; one
// refused pair refuses the whole change.
bool IniSet(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values);

// The text of an INI file, kept line by line so that an edit leaves the rest as it was.
// Lines: "[section]", "key=value" (blanks around both trimmed), comments starting with
// ';' or '#', blank lines. The first occurrence of a key wins.
class IniText {
 public:
  explicit IniText(const std::string& text = "");
  bool Get(const std::string& section, const std::string& key, std::string& value) const;
  // Replaces the value of the first occurrence, or adds the key at the end of the
  // section, or adds the section at the end.
  void Set(const std::string& section, const std::string& key, const std::string& value);
  std::string Text() const;
  // Lines that are neither section, key, comment nor blank (1-based numbers).
  std::vector<int> BadLines() const;

 private:
  void Index();

  std::vector<std::string> m_lines;
  bool m_byteOrderMark = false;  // written back as it was read
  // The value of the first occurrence of each key of each section, both names folded
  // to lower case: made from the lines whenever they change.
  std::map<std::pair<std::string, std::string>, std::string> m_values;
};

// The whole text of a host file; empty when it cannot be opened. *readable, when
// given, is false when the file is there but cannot be read whole (errno tells why);
// a missing file is readable and empty.
std::string ReadHostFile(const std::string& hostPath, bool* readable = nullptr);

// Rewrites a file shared by the programs of the unit: under an exclusive lock
// (flock on "<path>.lock"), reads the current text (empty if missing), lets edit()
// change it and, if edit() returns true, writes a temporary file, flushes it and
// renames it over the file (then flushes the folder), so a reader never sees a
// half-written file and an acknowledged change survives a power loss. Temporary
// files that killed writers left beside the file are removed. A file that is there
// but cannot be read is left as it is. False when the file cannot be read or
// written: the reason goes to *error when given, else to stderr.
bool UpdateFileLocked(const std::string& hostPath, const std::function<bool(std::string& text)>& edit,
                      std::string* error = nullptr);

// For the end of the program by a signal, in its handler (async-signal-safe), and by
// the platform (the script's exit, the idle limit, its window closed): the changes of
// shared files that the program's threads are making now are given up (their
// temporary files removed, their generations made even again), as the process is
// about to end with their locks. The file stays as it was, or as the
// change left it when its rename was made.
void AbandonSharedFileChanges();

// The state letter ('R', 'S', 'Z', ...) and start time (clock ticks after boot) of a
// process, from /proc/PID/stat; false when it cannot be read (no such process).
bool ProcessStat(int pid, char& state, uint64_t& start);

// The generation of a shared file: a number kept in its lock file that every change
// made with UpdateFileLocked advances, whatever the file system's timestamps.
uint64_t SharedFileGeneration(const std::string& hostPath);

// Reads a shared file for a cache: Changed() tells whether the file may differ from
// what the last Read() returned, because a program changed it (its generation moved)
// or someone replaced or edited it by hand (its device, inode, size, modification
// time or change time moved; a tool may put the modification time back, never the
// change time). While the file's last change is within a few seconds of the clock,
// an edit by hand may leave all of these as they were (a file system with coarse
// timestamps, the same size): then Changed() compares the content too.
// Not thread-safe; the owner serialises its calls.
class SharedFileReader {
 public:
  explicit SharedFileReader(std::string hostPath);
  bool Changed() const;
  // The whole text, consistent with one generation; *readable as for ReadHostFile.
  std::string Read(bool* readable = nullptr);
  const std::string& Path() const { return m_path; }

 private:
  uint64_t* Word() const;

  std::string m_path;
  mutable uint64_t* m_word = nullptr;  // the mapped generation, once found
  bool m_read = false;
  uint64_t m_generation = 0;
  uint64_t m_dev = 0, m_ino = 0;
  int64_t m_size = 0;
  // The times of the file read: a tool may put its modification time back, never
  // the time of its last change (ctime).
  struct timespec m_mtime {}, m_ctime {};
  mutable bool m_recent = false;  // the times may not show an edit
  size_t m_hash = 0;              // of the text last read
};

// Screen settings of the unit ([screen] width, height, bpp; defaults 800, 480, 16).
int ScreenWidth();
int ScreenHeight();
int ScreenBitsPerPixel();

// The program's name as the journal shows it (the executable's file name).
const std::string& ProgramName();

// Appends "<ms> <program> <kind> <details>" to journal.log (ms: the unit clock's tick).
// Each line is appended under the journal's lock (flock on journal.log), so lines of
// several programs never mix, and a part of a line that a killed writer left at the
// end is removed before the next line goes on: every line is whole. Line
// breaks in details are joined into one blank (a run of CR/LF becomes one ' ';
// leading and trailing ones are dropped).
void Journal(const std::string& kind, const std::string& details);
// Journals the start of a run, "start PROGRAM ARGS" (the executable's CE path and its
// arguments), and from now on its end: "exit N" with the exit code N when the program
// returns from main or calls exit, unless the platform ended it and journalled how
// (script, idle, window closed, signal N). Once a process; the start-up functions of
// the programs call it.
void JournalRun(int argc, char** argv);
// A run's end is journalled once, by whichever end comes first: the program's exit
// (JournalRun) or the platform ending it (the script's exit, the idle limit, its
// display window closed, an exit signal taken as a request). ClaimRunEnd(code)
// returns to the first end, which then writes its line with JournalRunEnd and ends
// the process with code. An end that comes later has nothing to add: it waits until
// the first end's line is written and ends the process with that end's code (the
// display window closed a second time just as the program ended itself left an
// "exit 0" and an "exit window closed").
void ClaimRunEnd(int code);
// The claimed end's journal line, "exit HOW".
void JournalRunEnd(const std::string& how);
// From now on a program ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT leaves the journal
// line "exit signal N" and exits with 128+N (the platform calls it when the program
// makes its first window); one that comes after the run's end was journalled (its
// exit goes on after the line) ends it at once with that end's code and no line.
void JournalExitSignals();
// From now on the first of those signals does not end the program in its handler:
// onSignal(N) is called on a thread of its own, to have the program end itself (the
// window manager ends it at its next wait for input, as the script's "exit" does).
// A second signal ends it at once as above, so a program that never waits again
// still ends. Once a process; later calls change nothing.
void DeferExitSignals(void (*onSignal)(int sig));

// The unit's clock. [clock] mode=virtual|real (default virtual),
// start=YYYY-MM-DD HH:MM:SS (default 2026-01-01 12:00:00).
// Virtual: the clock starts at 0 and moves only with ClockAdvanceTo (Sleep, and the
// scheduler that jumps it to the next timer or script step). Real: monotonic time
// since the program's first use of the clock.
bool ClockIsVirtual();
uint64_t ClockElapsedMs();  // ms since the program started
uint32_t ClockNowMs();      // the tick counter: ClockElapsedMs() modulo 2^32
// Virtual clock only: moves the clock forward to elapsedMs (never back). Concurrent
// callers aiming at the same time end at that time, not at the sum of their steps.
void ClockAdvanceTo(uint64_t elapsedMs);
// The unit's start time in ms since 1970-01-01 00:00:00 (the unit's own time, no zone).
int64_t ClockStartMs();
// Sets the clock so that it reads localMs now: the unit's start time moves and
// is written back to unit.ini [clock] start (to the second).
void ClockSetNowMs(int64_t localMs);

// Calendar fields of a time in ms since 1970-01-01 (proleptic Gregorian calendar).
struct CivilTime {
  int year;
  int month;      // 1..12
  int day;        // 1..31
  int dayOfWeek;  // 0 = Sunday
  int hour, minute, second, millisecond;
};
CivilTime CivilFromMs(int64_t ms);
int64_t MsFromCivil(int year, int month, int day, int hour, int minute, int second, int millisecond);

// Maps a CE path ("\A\b.txt", '/' also accepted) to the host path below the unit,
// matching each existing name without case (an exact match wins; among names that
// differ only in case, the smallest in byte order). "." and ".." are resolved within
// the unit; a path without a leading '\' starts at the root too. Missing parts keep
// the case they were given. Returns false for paths that cannot name a file (empty,
// device names such as "BKL1:") and for paths through a symbolic link that leads out
// of the unit (or nowhere).
bool HostPathFromCe(const std::u16string& cePath, std::string& hostPath);
// The CE path of a host path below the unit ("\bin\vantor"); a host path outside the
// unit gives "\" + its file name.
std::u16string CePathFromHost(const std::string& hostPath);
// A stream driver name: three letters, a digit and a colon ("BKL1:"); a leading '\'
// is allowed.
bool IsDeviceName(const std::u16string& name);

// Case folding as the device's file system and registry compare names.
char16_t FoldCase(char16_t c);
bool EqualNoCase(const std::u16string& a, const std::u16string& b);
bool EqualNoCaseAscii(const std::string& a, const std::string& b);

// UTF-16 <-> UTF-8. Unpaired surrogates and malformed UTF-8 become U+FFFD.
std::string ToUtf8(const std::u16string& s);
std::string ToUtf8(const char16_t* s);  // NUL-terminated; null gives ""
std::u16string FromUtf8(const std::string& s);

}  // namespace wcesim
