// The script player: the steps of $WCE_SCRIPT, each falling due at its own time on the
// unit's clock, as input from the hardware does. A step is played by whoever moves the
// clock to its time (the scheduler's jump, a Sleep) or by the UI thread looking for
// input; input steps are stamped with the time they fell due.
#include <wcesim/script.h>
#include <wcesim/unit.h>
#include <wcesim/screen.h>
#include <wcesim/storage.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <vector>

#include "user/standins.h"
#include "user/user_internal.h"

namespace wcesim {

namespace {

// Splits a line into blank-separated tokens; "..." keeps blanks inside a token.
bool Tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    if (isspace((unsigned char)line[i])) {
      ++i;
      continue;
    }
    std::string tok;
    if (line[i] == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos) {
        error = "missing closing quote";
        return false;
      }
      tok = line.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      while (i < line.size() && !isspace((unsigned char)line[i])) tok += line[i++];
    }
    out.push_back(tok);
  }
  return true;
}

bool ToInt64(const std::string& s, int64_t& v) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  v = strtoll(s.c_str(), &end, 0);
  return errno == 0 && *end == 0;
}

bool ToInt(const std::string& s, int& v, int lo, int hi) {
  int64_t x;
  if (!ToInt64(s, x) || x < lo || x > hi) return false;
  v = (int)x;
  return true;
}

int VkFromText(const std::string& s) {
  static const struct {
    const char* name;
    int vk;
  } kNames[] = {{"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"BACK", VK_BACK},
                {"TAB", VK_TAB},       {"SPACE", VK_SPACE},  {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT},
                {"UP", VK_UP},         {"DOWN", VK_DOWN},    {"HOME", VK_HOME},     {"END", VK_END},
                {"DELETE", VK_DELETE}};
  std::string name = s;
  if (name.rfind("VK_", 0) == 0) name = name.substr(3);
  for (auto& n : kNames)
    if (EqualNoCaseAscii(name, n.name)) return n.vk;
  if (s.size() == 1 && isalnum((unsigned char)s[0])) return toupper((unsigned char)s[0]);
  int v;
  if (ToInt(s, v, 1, 255)) return v;
  return 0;
}

}  // namespace

bool ParseScriptLine(const std::string& line, ScriptStep& step, std::string& error) {
  step = ScriptStep();
  std::vector<std::string> t;
  if (!Tokenize(line, t, error)) return false;
  if (t.empty() || t[0][0] == '#') return true;
  const std::string& cmd = t[0];
  size_t args = t.size() - 1;
  auto want = [&](size_t n) {
    if (args == n) return true;
    error = cmd + " takes " + std::to_string(n) + " value" + (n == 1 ? "" : "s") + ", not " + std::to_string(args);
    return false;
  };
  auto coord = [&](size_t i, int& v) {
    if (ToInt(t[i], v, -32768, 32767)) return true;
    error = "bad coordinate '" + t[i] + "'";
    return false;
  };
  auto ms = [&](size_t i, uint32_t& v) {
    int64_t x;
    if (ToInt64(t[i], x) && x >= 0 && x <= 0x7FFFFFFF) {
      v = (uint32_t)x;
      return true;
    }
    error = "bad time '" + t[i] + "'";
    return false;
  };
  auto params = [&](size_t i) {
    int64_t w, l;
    if (!ToInt64(t[i], w) || !ToInt64(t[i + 1], l)) {
      error = "bad message parameter";
      return false;
    }
    step.wParam = (uint64_t)w;
    step.lParam = l;
    return true;
  };
  if (cmd == "wait") {
    step.kind = ScriptStep::Wait;
    return want(1) && ms(1, step.ms);
  }
  if (cmd == "tap" || cmd == "down" || cmd == "move" || cmd == "up") {
    step.kind = cmd == "tap" ? ScriptStep::Tap : cmd == "down" ? ScriptStep::Down
                : cmd == "move" ? ScriptStep::Move : ScriptStep::Up;
    return want(2) && coord(1, step.x1) && coord(2, step.y1);
  }
  if (cmd == "drag") {
    step.kind = ScriptStep::Drag;
    return want(5) && coord(1, step.x1) && coord(2, step.y1) && coord(3, step.x2) && coord(4, step.y2) &&
           ms(5, step.ms);
  }
  if (cmd == "key") {
    step.kind = ScriptStep::Key;
    if (!want(1)) return false;
    step.vk = VkFromText(t[1]);
    if (!step.vk) error = "bad key '" + t[1] + "'";
    return step.vk != 0;
  }
  if (cmd == "post") {
    step.kind = ScriptStep::Post;
    if (!want(4)) return false;
    step.target = t[1];
    step.message = t[2];
    return params(3);
  }
  if (cmd == "broadcast") {
    step.kind = ScriptStep::Broadcast;
    if (!want(3)) return false;
    step.message = t[1];
    return params(2);
  }
  if (cmd == "event") {
    step.kind = ScriptStep::Event;
    if (!want(1)) return false;
    step.text = t[1];
    return true;
  }
  if (cmd == "power") {
    step.kind = ScriptStep::Power;
    if (!want(1)) return false;
    if (t[1] != "suspend" && t[1] != "resume") {
      error = "power takes suspend or resume";
      return false;
    }
    step.suspend = t[1] == "suspend";
    return true;
  }
  if (cmd == "camera") {
    step.kind = ScriptStep::Camera;
    if (!want(1)) return false;
    if (t[1] != "signal" && t[1] != "loss" && t[1] != "plugin" && t[1] != "plugout") {
      error = "camera takes signal, loss, plugin or plugout";
      return false;
    }
    step.text = t[1];
    return true;
  }
  if (cmd == "shot") {
    step.kind = ScriptStep::Shot;
    if (!want(1)) return false;
    step.text = t[1];
    return true;
  }
  if (cmd == "card") {
    step.kind = ScriptStep::Card;
    if (!want(1)) return false;
    if (t[1] != "remove" && t[1] != "insert") {
      error = "card takes remove or insert";
      return false;
    }
    step.insert = t[1] == "insert";
    return true;
  }
  if (cmd == "exit") {
    step.kind = ScriptStep::Exit;
    return want(0);
  }
  error = "unknown step '" + cmd + "'";
  return false;
}

}  // namespace wcesim

namespace user {

namespace {

// A drag moves the pen once every this many ms of unit time, as a touch panel
// reports a moving pen at a steady rate.
constexpr uint64_t kDragMoveMs = 10;

struct PenStep {
  uint64_t at;
  UINT msg;
  int x, y;
};

// The script's state; guarded by the window manager's lock.
struct Player {
  bool loaded = false;
  std::deque<wcesim::ScriptStep> steps;  // those still to play: a played step is let go
  uint64_t nextAt = 0;          // when the next step may run
  std::vector<PenStep> pen;     // the rest of a drag
  size_t penNext = 0;
  uint64_t endedAt = 0;         // when the last step ran (0: no script)
  std::function<void(const std::string&)> onEvent;
  std::function<void(bool)> onPower;
  std::function<void(const std::string&)> onCamera;
  std::function<void()> onEnd;
};

Player& P() {
  static Player* p = new Player;
  return *p;
}

int Load(Player& p, const std::string& text, const std::string& name) {
  p.loaded = true;
  p.steps.clear();
  p.pen.clear();
  p.penNext = 0;
  p.nextAt = wcesim::ClockElapsedMs();
  int bad = 0, number = 0;
  // A byte order mark at the start (an editor's UTF-8 file) is not part of the first step.
  // Lines end at line feeds; a last line without one counts too. (Split by hand: a
  // string stream's first use in a program builds the C++ locale, which would cost a
  // program's start more than its whole script.)
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    wcesim::ScriptStep step;
    std::string error;
    if (!wcesim::ParseScriptLine(line, step, error)) {
      ++bad;
      std::string msg = name + " line " + std::to_string(number) + ": " + error + ": " + line;
      fprintf(stderr, "%s: %s (skipped)\n", wcesim::ProgramName().c_str(), msg.c_str());
      wcesim::Journal("debug", msg + " (skipped)");
      continue;
    }
    if (step.kind != wcesim::ScriptStep::Blank) p.steps.push_back(step);
  }
  p.endedAt = p.nextAt;
  return bad;
}

// The steps of the script that do something (not the waits) and were not played.
size_t StepsNotPlayed(const Player& p) {
  size_t n = 0;
  for (const wcesim::ScriptStep& step : p.steps)
    if (step.kind != wcesim::ScriptStep::Wait) ++n;
  return n;
}

// At the program's end (lock held): a script it did not play to its end says so, so a
// page that never opened is no silent success.
void ReportStepsNotPlayedLocked() {
  size_t n = StepsNotPlayed(P());
  if (n == 0) return;
  std::string msg = "script: " + std::to_string(n) + " steps not played";
  fprintf(stderr, "%s: %s\n", wcesim::ProgramName().c_str(), msg.c_str());
  wcesim::Journal("debug", msg);
}

// The same at the program's end without the lock: at its exit, or at an end that the
// platform makes from a thread that does not hold it.
void ReportStepsNotPlayed() {
  State& s = S();
  // Another thread may be in the middle of a step; it is not waited for long, and
  // while it holds the steps they are not looked at.
  Lock lk(s.mu, std::defer_lock);
  for (int i = 0; i < 100 && !lk.try_lock(); ++i) usleep(1000);
  if (!lk.owns_lock()) return;
  ReportStepsNotPlayedLocked();
}

void ProgramEnds(bool lockHeld) {
  static std::once_flag once;
  std::call_once(once, [lockHeld] {
    if (lockHeld) ReportStepsNotPlayedLocked();
    else ReportStepsNotPlayed();
    if (P().onEnd) P().onEnd();
  });
}

}  // namespace

void EndProgram(bool lockHeld, const std::string& how, int code, const std::string& note) {
  // An end of the run under way on another thread (the program's own exit) is the
  // one journalled: then this one goes no further.
  wcesim::ClaimRunEnd(code);
  ProgramEnds(lockHeld);
  wcesim::JournalRunEnd(how);
  if (!note.empty()) fprintf(stderr, "%s: %s\n", wcesim::ProgramName().c_str(), note.c_str());
  fflush(stdout);
  fflush(stderr);
  // A change of a shared file that another thread is making is given up whole, as at
  // the end by a signal: no temporary file of it stays behind.
  wcesim::AbandonSharedFileChanges();
  _exit(code);
}

namespace {

// The script file's text; false, with the reason, when it cannot be read (no such
// file, a folder, no permission).
bool ReadScriptFile(const char* path, std::string& text, std::string& reason) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = strerror(errno);
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, (size_t)n);
  }
  close(fd);
  return true;
}

void LoadFromEnvironment(Player& p) {
  p.loaded = true;
  const char* path = getenv("WCE_SCRIPT");
  if (!path || !*path) return;
  std::string text, reason;
  if (!ReadScriptFile(path, text, reason)) {
    // The program would run without its input: it ends at once instead.
    wcesim::ClaimRunEnd(2);
    fprintf(stderr, "%s: cannot read the script %s: %s\n", wcesim::ProgramName().c_str(), path, reason.c_str());
    wcesim::Journal("debug", std::string("cannot read the script ") + path + ": " + reason);
    wcesim::JournalRunEnd("2");
    fflush(stdout);
    fflush(stderr);
    _exit(2);
  }
  Load(p, text, path);
  atexit(ReportStepsNotPlayed);
}

UINT MessageNumber(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  unsigned long v = strtoul(text.c_str(), &end, 0);
  if (!text.empty() && isdigit((unsigned char)text[0]) && *end == 0 && errno == 0) return (UINT)v;
  return RegisterWindowMessageW(wcesim::FromUtf8(text).c_str());
}

// The file of a screenshot: a name below the unit folder, like a CE path ('\\' or '/'
// separators, names matched without case, ".." resolved within the unit). Empty when
// the name leads nowhere in the unit.
std::string HostPathOfShot(const std::string& name) {
  std::string host;
  if (!wcesim::HostPathFromCe(wcesim::FromUtf8(name), host) || host == wcesim::UnitRoot()) return std::string();
  return host;
}

// Runs one step (lock not held), with "at" the unit time it fell due: its input is
// stamped with that time. True when it gave the program input.
bool Perform(Player& p, const wcesim::ScriptStep& st, uint64_t at) {
  using K = wcesim::ScriptStep;
  switch (st.kind) {
    case K::Blank:
    case K::Wait:
      return false;
    case K::Tap:
      PenInput(WM_LBUTTONDOWN, st.x1, st.y1, at);
      PenInput(WM_LBUTTONUP, st.x1, st.y1, at);
      return true;
    case K::Down: PenInput(WM_LBUTTONDOWN, st.x1, st.y1, at); return true;
    case K::Move: PenInput(WM_MOUSEMOVE, st.x1, st.y1, at); return true;
    case K::Up: PenInput(WM_LBUTTONUP, st.x1, st.y1, at); return true;
    case K::Drag: PenInput(WM_LBUTTONDOWN, st.x1, st.y1, at); return true;
    case K::Key:
      KeyInput((BYTE)st.vk, false, at);
      KeyInput((BYTE)st.vk, true, at);
      return true;
    case K::Post: {
      std::u16string target = wcesim::FromUtf8(st.target);
      HWND h = FindWindowW(target.c_str(), nullptr);
      if (!h) h = FindWindowW(nullptr, target.c_str());
      UINT msg = MessageNumber(st.message);
      std::string details = "\"" + st.target + "\" " + MessageName(msg) + " " + std::to_string(st.wParam) + " " +
                            std::to_string(st.lParam);
      // A stand-in takes no input: this line is the post's one journal line (a
      // program's post to it is journalled by the stand-in).
      if (!h || !(IsStandin(h) || PostMessageW(h, msg, (WPARAM)st.wParam, (LPARAM)st.lParam))) {
        fprintf(stderr, "%s: script: no window \"%s\" to post to\n", wcesim::ProgramName().c_str(), st.target.c_str());
        details += " (no such window)";
      }
      wcesim::Journal("post", details);
      return true;
    }
    case K::Broadcast:
      PostMessageW(HWND_BROADCAST, MessageNumber(st.message), (WPARAM)st.wParam, (LPARAM)st.lParam);
      return true;
    case K::Event:
      wcesim::Journal("event", st.text);
      if (p.onEvent) p.onEvent(st.text);
      return true;
    case K::Power:
      wcesim::Journal("power", st.suspend ? "suspend" : "resume");
      if (p.onPower) p.onPower(st.suspend);
      return true;
    case K::Camera:
      wcesim::Journal("event", "camera " + st.text);
      if (p.onCamera) p.onCamera(st.text);
      return true;
    case K::Shot: {
      const std::string path = HostPathOfShot(st.text);
      std::string why;
      if (path.empty()) {
        why = "not a file of the unit";
      } else {
        // A folder that cannot be made shows in why the file cannot be written.
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        wcesim::WriteScreenPng(path, &why);
      }
      if (!why.empty())
        fprintf(stderr, "%s: script: cannot write the screen to %s: %s\n", wcesim::ProgramName().c_str(),
                path.empty() ? st.text.c_str() : path.c_str(), why.c_str());
      return false;
    }
    case K::Card: {
      std::string error;
      bool done = wcesim::CardSetInserted(st.insert, error);
      wcesim::Journal("debug", std::string("script: card ") + (st.insert ? "insert" : "remove") +
                                   (done ? "" : " failed: " + error));
      if (!done) fprintf(stderr, "%s: script: %s\n", wcesim::ProgramName().c_str(), error.c_str());
      return false;
    }
    case K::Exit:
      EndProgram(false, "script", 0);  // played outside the lock
  }
  return false;
}

// Plays one step or pen move outside the lock. Meanwhile the clock stays where it is
// (the scheduler does not count the player as waiting, even when it plays from a
// wait) and no other thread plays, so the steps come in order, each at its time.
template <typename F>
bool PlayUnlocked(Lock& lk, F play) {
  State& s = S();
  s.playing++;
  lk.unlock();
  bool input = play();
  lk.lock();
  s.playing--;
  s.cv.notify_all();
  return input;
}

}  // namespace

bool WaitForScriptPlayerLocked(Lock& lk) {
  State& s = S();
  bool waited = false;
  for (; s.playing; waited = true) s.cv.wait_for(lk, std::chrono::milliseconds(10));
  return waited;
}

bool ScriptPlayDue(Lock& lk) {
  Player& p = P();
  if (!p.loaded) LoadFromEnvironment(p);
  // Whether the lock was let go: messages may have come meanwhile.
  bool released = false;
  for (;;) {
    released |= WaitForScriptPlayerLocked(lk);
    uint64_t now = wcesim::ClockElapsedMs();
    if (p.penNext < p.pen.size()) {
      // The rest of a drag: its moves come at a steady rate.
      PenStep ps = p.pen[p.penNext];
      if (ps.at > now) return released;
      p.penNext++;
      if (p.penNext == p.pen.size()) {
        p.pen.clear();
        p.penNext = 0;
        if (p.steps.empty()) p.endedAt = ps.at;
      }
      return PlayUnlocked(lk, [&] {
        PenInput(ps.msg, ps.x, ps.y, ps.at);
        return true;
      });
    }
    if (p.steps.empty() || p.nextAt > now) return released;
    // Each step falls due at its own time, counted from the step before it, however
    // late the program comes to take it.
    uint64_t at = p.nextAt;
    wcesim::ScriptStep st = std::move(p.steps.front());
    p.steps.pop_front();
    if (st.kind == wcesim::ScriptStep::Wait) p.nextAt = at + st.ms;
    if (st.kind == wcesim::ScriptStep::Drag) {
      auto point = [&](uint64_t t, int a, int b) { return st.ms ? a + (int)((int64_t)(b - a) * (int64_t)t / st.ms) : b; };
      for (uint64_t t = kDragMoveMs; t < st.ms; t += kDragMoveMs)
        p.pen.push_back(PenStep{at + t, WM_MOUSEMOVE, point(t, st.x1, st.x2), point(t, st.y1, st.y2)});
      p.pen.push_back(PenStep{at + st.ms, WM_MOUSEMOVE, st.x2, st.y2});
      p.pen.push_back(PenStep{at + st.ms, WM_LBUTTONUP, st.x2, st.y2});
      p.penNext = 0;
      p.nextAt = at + st.ms;
    }
    if (p.steps.empty() && p.pen.empty()) p.endedAt = std::max(at, p.nextAt);
    if (st.kind == wcesim::ScriptStep::Wait) continue;
    released = true;
    if (PlayUnlocked(lk, [&] { return Perform(p, st, at); })) return true;
  }
}

bool UiInputDue(Lock& lk) {
  State& s = S();
  // An exit signal ends the program here, on its UI thread between two messages, as
  // the script's "exit" would: its end handler sees what the thread last left.
  if (s.endSignal) EndProgram(true, "signal " + std::to_string(s.endSignal), 128 + s.endSignal);
  return ScriptPlayDue(lk);
}

uint64_t ScriptNextStep() {
  Player& p = P();
  if (!p.loaded) LoadFromEnvironment(p);
  if (p.penNext < p.pen.size()) return p.pen[p.penNext].at;
  if (!p.steps.empty()) return p.nextAt;
  return kNever;
}

bool ScriptActive(uint64_t* endMs) {
  Player& p = P();
  if (!p.loaded) LoadFromEnvironment(p);
  *endMs = p.endedAt;
  // A wait after the last step is part of the end time, not a step still to come:
  // nothing falls due at its end, so the idle limit counts from there.
  return !p.steps.empty() || p.penNext < p.pen.size();
}

}  // namespace user

namespace wcesim {

int ScriptStart(const std::string& text, const std::string& name) {
  user::State& s = user::S();
  user::Lock lk(s.mu);
  int bad = user::Load(user::P(), text, name);
  s.idleMs = 0;
  s.cv.notify_all();
  return bad;
}

void SetScriptEventHandler(std::function<void(const std::string& name)> handler) {
  user::State& s = user::S();
  user::Lock lk(s.mu);
  user::P().onEvent = std::move(handler);
}

void SetScriptPowerHandler(std::function<void(bool suspend)> handler) {
  user::State& s = user::S();
  user::Lock lk(s.mu);
  user::P().onPower = std::move(handler);
}

}  // namespace wcesim

namespace wcesim {

void SetScriptCameraHandler(std::function<void(const std::string& change)> handler) {
  user::State& s = user::S();
  user::Lock lk(s.mu);
  user::P().onCamera = std::move(handler);
}

void SetProgramEndHandler(std::function<void()> handler) {
  {
    user::State& s = user::S();
    user::Lock lk(s.mu);
    user::P().onEnd = std::move(handler);
  }
  // Ended by a signal, the program runs its end handler too: at its next wait for input.
  DeferExitSignals([](int sig) {
    user::State& s = user::S();
    user::Lock lk(s.mu);
    s.endSignal = sig;
    user::Unblock(s.uiQueue);
  });
}

}  // namespace wcesim
