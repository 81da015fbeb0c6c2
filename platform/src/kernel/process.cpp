// Starting other programs of the unit. Nothing runs on the host: a launch checks the
// program's file, writes a "launch" journal line and hands out a process handle that
// other threads can wait for. unit.ini [launch] shapes what happens:
//   fail=PATH[,PATH...]   these programs (CE paths, matched without case; "*" for
//                         every one) cannot start; fail_error= gives the error (193)
//   run_ms=N              a started program ends after N ms of unit time (exit code
//                         0); without it, it runs until the unit's end
#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <windows.h>

#include "kernel/sync.h"

namespace wcesim {
namespace {

using Guard = std::lock_guard<std::mutex>;

// A started program; its process and thread handles both name it. Fields under
// SyncMutex().
class ProcessObject : public Waitable {
 public:
  bool SignalledLocked() const override { return ended; }
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
};

void EndProcess(ProcessObject& p, DWORD code) {
  {
    Guard g(SyncMutex());
    if (p.ended) return;
    p.ended = true;
    p.exitCode = code;
    ReleaseWaitersLocked(p);
  }
  SchedNotify();
}

// Ends the program after its run time on the unit's clock.
void EndAfter(std::shared_ptr<ProcessObject> p, uint64_t endMs) {
  SchedThreadBegin();
  SchedWait(endMs, [&] {
    Guard g(SyncMutex());
    return p->ended;
  });
  EndProcess(*p, 0);
  SchedThreadEnd();
}

std::u16string Trimmed(const std::u16string& s) {
  size_t b = s.find_first_not_of(u" \t"), e = s.find_last_not_of(u" \t");
  return b == std::u16string::npos ? std::u16string() : s.substr(b, e - b + 1);
}

// The program's path from a command line: its first word, or a quoted text.
std::u16string FirstWord(const char16_t* cmd) {
  std::u16string s = cmd ? Trimmed(cmd) : std::u16string();
  if (!s.empty() && s[0] == u'"') {
    size_t end = s.find(u'"', 1);
    return s.substr(1, end == std::u16string::npos ? std::u16string::npos : end - 1);
  }
  return s.substr(0, s.find_first_of(u" \t"));
}

// The path a launch of name tries: ".exe" added to a name without an extension; a
// name without a folder found in "\" or else "\Windows".
std::u16string ImagePath(std::u16string name) {
  size_t slash = name.find_last_of(u"\\/");
  if (name.find(u'.', slash == std::u16string::npos ? 0 : slash) == std::u16string::npos) name += u".exe";
  if (slash != std::u16string::npos) return name;
  std::u16string inRoot = u"\\" + name;
  if (GetFileAttributesW(inRoot.c_str()) != INVALID_FILE_ATTRIBUTES) return inRoot;
  std::u16string inWindows = u"\\Windows\\" + name;
  return GetFileAttributesW(inWindows.c_str()) != INVALID_FILE_ATTRIBUTES ? inWindows : inRoot;
}

// The full CE path for comparisons: a leading '\', '/' read as '\'.
std::u16string Canonical(std::u16string p) {
  for (char16_t& c : p)
    if (c == u'/') c = u'\\';
  if (p.empty() || p[0] != u'\\') p = u'\\' + p;
  return p;
}

// The error unit.ini gives the launch of path, or 0.
DWORD RefusedByUnit(const std::u16string& path) {
  std::string list = IniGet("launch", "fail");
  std::u16string mine = Canonical(path);
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    std::u16string item = Trimmed(FromUtf8(list.substr(pos, comma - pos)));
    if (item == u"*" || (!item.empty() && EqualNoCase(Canonical(item), mine))) {
      return (DWORD)IniGetNumber("launch", "fail_error", 193, 1, UINT32_MAX);  // ERROR_BAD_EXE_FORMAT
    }
    pos = comma + 1;
  }
  return 0;
}

// Whether the launch of path may go ahead; else the error.
DWORD CheckImage(const std::u16string& path) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? err : ERROR_FILE_NOT_FOUND;
  }
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
  return RefusedByUnit(path);
}

DWORD NextProcessId() {
  static std::mutex mu;
  static DWORD next = 0x1000;
  Guard g(mu);
  next += 4;
  return next;
}

}  // namespace
}  // namespace wcesim

using wcesim::ProcessObject;

BOOL CreateProcessW(LPCWSTR imageName, LPWSTR cmdLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION info) {
  std::u16string name = imageName ? wcesim::Trimmed(imageName) : wcesim::FirstWord(cmdLine);
  std::string args = cmdLine ? wcesim::ToUtf8(cmdLine) : std::string();
  if (name.empty()) {
    wcesim::Journal("launch", "\"\" \"" + args + "\" error 87");
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string path = wcesim::ImagePath(name);
  std::string shown = "\"" + wcesim::ToUtf8(path) + "\" \"" + args + "\"";
  DWORD err = wcesim::CheckImage(path);
  if (err != 0) {
    wcesim::Journal("launch", shown + " error " + std::to_string(err));
    SetLastError(err);
    return FALSE;
  }
  auto proc = std::make_shared<ProcessObject>();
  HANDLE hProcess = wcesim::HandleInsert(proc);
  HANDLE hThread = hProcess ? wcesim::HandleInsert(proc) : NULL;
  if (!hThread) {
    if (hProcess) wcesim::HandleRemove(hProcess);
    wcesim::Journal("launch", shown + " error 8");
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  DWORD pid = wcesim::NextProcessId();
  wcesim::Journal("launch", shown + " pid " + std::to_string(pid));
  int64_t runMs = wcesim::IniGetNumber("launch", "run_ms", -1, 0, INT32_MAX);
  if (runMs >= 0) {
    wcesim::SchedThreadAnnounce();
    std::thread(wcesim::EndAfter, proc, wcesim::ClockElapsedMs() + (uint64_t)runMs).detach();
  }
  if (info) {
    info->hProcess = hProcess;
    info->hThread = hThread;
    info->dwProcessId = pid;
    info->dwThreadId = pid + 1;
  } else {
    // Nobody could close them.
    wcesim::HandleRemove(hProcess);
    wcesim::HandleRemove(hThread);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  std::shared_ptr<ProcessObject> p = wcesim::HandleGet<ProcessObject>(process);
  if (!p || !exitCode) {
    SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(wcesim::SyncMutex());
  *exitCode = p->exitCode;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  std::shared_ptr<ProcessObject> p = wcesim::HandleGet<ProcessObject>(process);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  wcesim::EndProcess(*p, exitCode);
  return TRUE;
}
