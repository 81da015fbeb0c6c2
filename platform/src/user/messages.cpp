// Messages: the threads' queues, posting and sending, the message loop calls,
// registered messages, the default window procedure, pen and key input, message boxes.
#include <wcesim/unit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "user/standins.h"
#include "user/user_internal.h"

namespace user {

namespace {

bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

bool HwndMatches(HWND filter, HWND hwnd) {
  if (!filter) return true;
  for (Window* w = Find(hwnd); w; w = Find(w->parent))
    if (w->handle == filter) return true;
  return false;
}

// Windows of a queue in the order they paint: bottom first, parents before children.
void PaintOrder(const std::vector<HWND>& list, std::vector<Window*>& out) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Window* w = Find(*it);
    if (!w || !IsShown(w)) continue;
    out.push_back(w);
    PaintOrder(w->children, out);
  }
}

// Handles the messages other threads sent to this one (lock held, released around calls).
void HandleSent(Lock& lk, Queue& q) {
  while (!q.sent.empty()) {
    std::shared_ptr<Sent> sm = q.sent.front();
    q.sent.pop_front();
    Window* w = Find(sm->hwnd);
    WNDPROC proc = w ? w->proc : nullptr;
    q.inSend++;
    lk.unlock();
    LRESULT r = proc ? proc(sm->hwnd, sm->msg, sm->wParam, sm->lParam) : 0;
    lk.lock();
    q.inSend--;
    sm->result = r;
    sm->done = true;
    Unblock(sm->from);
    S().cv.notify_all();
  }
}

// Takes the next message for a thread, in the order the device gives them: sent
// messages are handled first; then posted and input messages in one FIFO; then
// WM_QUIT; then WM_PAINT and last WM_TIMER, made only when nothing else waits.
bool Fetch(Lock& lk, Queue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  State& s = S();
  HandleSent(lk, q);
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!InRange(it->message, lo, hi) || !HwndMatches(filter, it->hwnd)) continue;
    *out = *it;
    if (remove) q.posted.erase(it);
    q.last = *out;
    return true;
  }
  if (q.quit && !filter) {
    *out = MSG{nullptr, WM_QUIT, (WPARAM)q.quitCode, 0, wcesim::ClockNowMs(), s.cursor};
    if (remove) q.quit = false;
    q.last = *out;
    return true;
  }
  if (InRange(WM_PAINT, lo, hi)) {
    std::vector<Window*> order;
    PaintOrder(s.topLevel, order);
    for (Window* w : order) {
      if (w->queue != &q || !w->needPaint || !HwndMatches(filter, w->handle)) continue;
      *out = MSG{w->handle, WM_PAINT, 0, 0, wcesim::ClockNowMs(), s.cursor};
      q.last = *out;
      return true;  // stays until the window is validated
    }
  }
  if (InRange(WM_TIMER, lo, hi)) {
    uint64_t now = wcesim::ClockElapsedMs();
    Timer* best = nullptr;
    for (Timer& t : s.timers) {
      if (t.queue != &q || t.due > now || !HwndMatches(filter, t.hwnd)) continue;
      if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
    }
    if (best) {
      *out = MSG{best->hwnd, WM_TIMER, best->id, (LPARAM)best->proc, wcesim::ClockNowMs(), s.cursor};
      if (remove) best->due = now + std::max<UINT>(best->elapse, 1);
      q.last = *out;
      return true;
    }
  }
  return false;
}

bool IsUiQueue(Queue& q) {
  State& s = S();
  if (!s.uiQueue) s.uiQueue = &q;
  return s.uiQueue == &q;
}

// Registered window messages: one table per unit, so every program gives a name the
// same number. The table is the unit file "window_messages.txt", one "0xC000 Name" a line.
struct Registry {
  std::mutex mu;
  std::map<std::u16string, UINT> byName;  // folded name
  std::map<UINT, std::string> names;      // as first registered (UTF-8)
  // Every name of the unit's table as this program last read it (folded): a number in
  // the table is never given to another name, so a name found here needs no new read.
  std::map<std::u16string, UINT> inTable;
};

Registry& Reg() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

void Unblock(Queue* q) {
  State& s = S();
  if (q && q->blocked) {
    q->blocked = false;
    s.blocked--;
  }
  s.cv.notify_all();
}

void PostLocked(Queue* q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  q->posted.push_back(MSG{hwnd, msg, wParam, lParam, wcesim::ClockNowMs(), S().cursor});
  Unblock(q);
}

int AskProgramToClose() {
  State& s = S();
  int asked = 0;
  {
    Lock lk(s.mu);
    if (s.closeAsked) return 0;
    s.closeAsked = true;
    for (HWND h : s.topLevel) {
      Window* w = Find(h);
      if (!w || !w->queue || w->destroying || w->owner) continue;
      PostLocked(w->queue, h, WM_CLOSE, 0, 0);
      if (std::find(s.closing.begin(), s.closing.end(), w->queue) == s.closing.end()) s.closing.push_back(w->queue);
      ++asked;
    }
    // Journalled before the lock is let go: the program takes its WM_CLOSE only then,
    // and may end at once (its exit line would come first, or this line not at all).
    if (asked) wcesim::Journal("debug", "display window closed: WM_CLOSE to " + std::to_string(asked) + " window(s)");
  }
  return asked;
}

bool ProgramStaysAfterClose() {
  State& s = S();
  Lock lk(s.mu);
  return s.closeAsked && s.closing.empty();
}

void WaitingForInputLocked(Queue& q) {
  State& s = S();
  if (s.closeAsked) s.closing.erase(std::remove(s.closing.begin(), s.closing.end(), &q), s.closing.end());
}

void FailPendingSends(Queue* q, HWND hwnd) {
  State& s = S();
  for (Queue* other : s.queues) {
    for (auto it = other->sent.begin(); it != other->sent.end();) {
      if (other == q || (*it)->hwnd == hwnd) {
        (*it)->done = true;
        Unblock((*it)->from);
        it = other->sent.erase(it);
      } else {
        ++it;
      }
    }
  }
  s.cv.notify_all();
}

std::string MessageName(UINT msg) {
  if (msg >= 0xC000) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.mu);
    auto it = r.names.find(msg);
    if (it != r.names.end()) return "\"" + it->second + "\"";
  }
  char buf[16];
  snprintf(buf, sizeof buf, "0x%04X", msg);
  return buf;
}

// How far apart (in pixels, either way) the two pen-downs of a double-click may be.
constexpr int kDoubleClickSlop = 2;

// WM_LBUTTONDBLCLK for the second of two pen-downs on one window of a CS_DBLCLKS
// class within the double-click time and a few pixels of each other; a third
// pen-down starts again.
UINT DoubleClickLocked(Window* w, POINT pt, uint64_t now) {
  State& s = S();
  bool dbl = w->cls && (w->cls->wc.style & CS_DBLCLKS) && s.lastDownWnd == w->handle &&
             now - s.lastDownMs <= GetDoubleClickTime() && std::abs(pt.x - s.lastDownPt.x) <= kDoubleClickSlop &&
             std::abs(pt.y - s.lastDownPt.y) <= kDoubleClickSlop;
  s.lastDownWnd = dbl ? nullptr : w->handle;
  s.lastDownMs = now;
  s.lastDownPt = pt;
  return dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
}

// Stamps the message just posted to q with the unit time "at" (kNever: left as now).
static void StampLast(Queue* q, uint64_t at) {
  if (at != kNever && !q->posted.empty()) q->posted.back().time = (DWORD)at;
}

void PenInput(UINT msg, int x, int y, uint64_t at) {
  State& s = S();
  Lock lk(s.mu);
  POINT pt = {x, y};
  s.cursor = pt;
  // The touch panel reports the pen's tip: a press while it is down is no second
  // press (the controls would take it as one and keep the first's pressed look), the
  // pen has moved there.
  if (msg == WM_LBUTTONDOWN && s.penDown) msg = WM_MOUSEMOVE;
  if (msg == WM_LBUTTONDOWN) s.penDown = true;
  if (msg == WM_LBUTTONUP) s.penDown = false;
  HWND target = s.capture ? s.capture : PenTargetLocked(pt);
  Window* w = Find(target);
  if (!w || !w->queue) return;  // nobody takes the input
  if (msg == WM_LBUTTONDOWN) msg = DoubleClickLocked(w, pt, at != kNever ? at : wcesim::ClockElapsedMs());
  RECT r = ScreenRect(w);
  WPARAM flags = s.penDown ? MK_LBUTTON : 0;
  PostLocked(w->queue, target, msg, flags, MAKELPARAM((WORD)(SHORT)(x - r.left), (WORD)(SHORT)(y - r.top)));
  StampLast(w->queue, at);
}

void KeyInput(BYTE vk, bool up, uint64_t at) {
  State& s = S();
  Lock lk(s.mu);
  s.keys[vk] = up ? 0 : 1;
  HWND target = s.focus ? s.focus : s.active ? s.active : s.foreground;
  Window* w = Find(target);
  if (!w || !w->queue) return;
  LPARAM lp = up ? (LPARAM)(LONG_PTR)(LONG)0xC0000001u : 1;
  PostLocked(w->queue, target, up ? WM_KEYUP : WM_KEYDOWN, vk, lp);
  StampLast(w->queue, at);
}

namespace {
// Fetch on this thread's queue q, waiting until it finds a message; meanwhile the
// script's input lines play as they fall due and the timers fire.
void FetchWaiting(Lock& lk, Queue& q, MSG* msg, HWND hwnd, UINT lo, UINT hi, bool remove) {
  for (;;) {
    if (Fetch(lk, q, msg, hwnd, lo, hi, remove)) return;
    bool ui = IsUiQueue(q);
    if (ui && UiInputDue(lk)) continue;
    uint64_t deadline = NextTimerDue(&q);
    if (ui) deadline = std::min(deadline, ScriptNextStep());
    WaitingForInputLocked(q);
    WaitLocked(lk, q, deadline);
  }
}
}  // namespace

}  // namespace user

using namespace user;

UINT GetDoubleClickTime(void) { return 500; }

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  State& s = S();
  Lock lk(s.mu);
  if (hwnd && !Find(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  FetchWaiting(lk, MyQueueLocked(), msg, hwnd, lo, hi, true);
  return msg->message != WM_QUIT;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT removeMsg) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  State& s = S();
  Lock lk(s.mu);
  Queue& q = MyQueueLocked();
  bool remove = (removeMsg & PM_REMOVE) != 0;
  if (Fetch(lk, q, msg, hwnd, lo, hi, remove)) return TRUE;
  // A program that polls also gets the script lines that are due.
  if (IsUiQueue(q) && UiInputDue(lk)) return Fetch(lk, q, msg, hwnd, lo, hi, remove);
  return FALSE;
}

BOOL WaitMessage(void) {
  MSG msg;
  State& s = S();
  Lock lk(s.mu);
  FetchWaiting(lk, MyQueueLocked(), &msg, nullptr, 0, 0, false);
  return TRUE;
}

DWORD GetMessagePos(void) {
  State& s = S();
  Lock lk(s.mu);
  const MSG& m = MyQueueLocked().last;
  return (DWORD)MAKELONG((WORD)m.pt.x, (WORD)m.pt.y);
}

LONG GetMessageTime(void) {
  State& s = S();
  Lock lk(s.mu);
  return (LONG)MyQueueLocked().last.time;
}

BOOL InSendMessage(void) {
  State& s = S();
  Lock lk(s.mu);
  return MyQueueLocked().inSend > 0;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  WPARAM vk = msg->wParam;
  char16_t ch = 0;
  if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) ch = (char16_t)vk;
  else if (vk >= 'A' && vk <= 'Z') ch = (char16_t)(vk - 'A' + 'a');
  else if (vk == VK_RETURN || vk == VK_BACK || vk == VK_ESCAPE || vk == VK_TAB) ch = (char16_t)vk;
  if (!ch) return FALSE;
  State& s = S();
  Lock lk(s.mu);
  Queue& q = MyQueueLocked();
  // The character comes right after its key.
  q.posted.push_front(MSG{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, msg->pt});
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    ((TIMERPROC)msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, wcesim::ClockNowMs());
    return 0;
  }
  WNDPROC proc;
  {
    State& s = S();
    Lock lk(s.mu);
    Window* w = Find(msg->hwnd);
    if (!w) {
      if (msg->hwnd) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    proc = w->proc;
  }
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  State& s = S();
  if (hwnd == HWND_BROADCAST) {
    {
      Lock lk(s.mu);
      for (HWND h : s.topLevel) {
        Window* w = Find(h);
        if (w && w->queue && !w->destroying) PostLocked(w->queue, h, msg, wParam, lParam);
      }
    }
    wcesim::Journal("broadcast", MessageName(msg) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
    return TRUE;
  }
  if (StandinMessage(hwnd, msg, wParam, lParam, false)) return TRUE;
  Lock lk(s.mu);
  if (!hwnd) {
    PostLocked(&MyQueueLocked(), nullptr, msg, wParam, lParam);
    return TRUE;
  }
  Window* w = Find(hwnd);
  if (!w || !w->queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  PostLocked(w->queue, hwnd, msg, wParam, lParam);
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  State& s = S();
  Lock lk(s.mu);
  for (Queue* q : s.queues) {
    if (q->threadId == threadId) {
      PostLocked(q, nullptr, msg, wParam, lParam);
      return TRUE;
    }
  }
  SetLastError(1444);  // ERROR_INVALID_THREAD_ID
  return FALSE;
}

void PostQuitMessage(int exitCode) {
  State& s = S();
  Lock lk(s.mu);
  Queue& q = MyQueueLocked();
  q.quit = true;
  q.quitCode = exitCode;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  State& s = S();
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> targets;
    {
      Lock lk(s.mu);
      targets = s.topLevel;
    }
    for (HWND h : targets) SendMessageW(h, msg, wParam, lParam);
    wcesim::Journal("broadcast", MessageName(msg) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
    return 0;
  }
  if (StandinMessage(hwnd, msg, wParam, lParam, true)) return 0;
  Lock lk(s.mu);
  Window* w = FindOrFail(hwnd);
  if (!w) return 0;
  Queue& me = MyQueueLocked();
  WNDPROC proc = w->proc;
  if (!w->queue || w->queue == &me) {
    lk.unlock();
    return proc(hwnd, msg, wParam, lParam);
  }
  // Another thread's window: the owner thread handles the message the next time it
  // looks at its queue; meanwhile this thread handles what is sent to it.
  auto sm = std::make_shared<Sent>();
  *sm = Sent{&me, hwnd, msg, wParam, lParam};
  Queue* target = w->queue;
  target->sent.push_back(sm);
  Unblock(target);
  while (!sm->done) {
    HandleSent(lk, me);
    if (sm->done) break;
    WaitLocked(lk, me, kNever);
  }
  return sm->result;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Registry& r = Reg();
  std::u16string key = Fold(name);
  {
    std::lock_guard<std::mutex> g(r.mu);
    auto it = r.byName.find(key);
    if (it != r.byName.end()) return it->second;
    it = r.inTable.find(key);
    if (it != r.inTable.end()) {
      r.byName[key] = it->second;
      r.names.emplace(it->second, wcesim::ToUtf8(std::u16string(name)));
      return it->second;
    }
  }
  const std::string utf8 = wcesim::ToUtf8(std::u16string(name));
  UINT number = 0;
  std::map<std::u16string, UINT> table;
  bool ok = wcesim::UpdateFileLocked(wcesim::UnitRoot() + "/window_messages.txt", [&](std::string& text) {
    UINT highest = 0xBFFF;
    size_t pos = 0;
    table.clear();
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      unsigned n;
      int used = 0;
      if (sscanf(line.c_str(), "0x%x %n", &n, &used) < 1 || used == 0 || n < 0xC000 || n > 0xFFFF) continue;
      highest = std::max(highest, (UINT)n);
      const std::u16string folded = Fold(wcesim::FromUtf8(line.substr((size_t)used)));
      table.emplace(folded, (UINT)n);  // the first line of a name holds
      if (folded == key && !number) number = n;
    }
    if (number) return false;  // known: nothing to write
    if (highest >= 0xFFFF) return false;  // the table is full
    number = highest + 1;
    char head[16];
    snprintf(head, sizeof head, "0x%04X ", number);
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += head + utf8 + "\n";
    return true;
  });
  // A number that could not be written down would be given to another name by the
  // next program: without the table, no number.
  if (!ok || !number) {
    if (!wcesim::UnitCannotBeWritten())  // else said once for the whole unit
      fprintf(stderr, "%s: cannot register the window message \"%s\"\n", wcesim::ProgramName().c_str(), utf8.c_str());
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::lock_guard<std::mutex> g(r.mu);
  r.inTable.insert(table.begin(), table.end());
  r.byName[key] = number;
  r.names.emplace(number, utf8);
  return number;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = nullptr;
      {
        State& s = S();
        Lock lk(s.mu);
        if (Window* w = Find(hwnd)) brush = w->cls->wc.hbrBackground;
      }
      if (!brush || !wParam) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect((HDC)wParam, &rc, brush);
      return 1;
    }
    case WM_SETTEXT: {
      State& s = S();
      Lock lk(s.mu);
      Window* w = Find(hwnd);
      if (!w) return FALSE;
      w->text = lParam ? (LPCWSTR)lParam : u"";
      return TRUE;
    }
    case WM_GETTEXT: {
      State& s = S();
      Lock lk(s.mu);
      Window* w = Find(hwnd);
      LPWSTR out = (LPWSTR)lParam;
      if (!w || !out || wParam == 0) return 0;
      size_t n = std::min(w->text.size(), (size_t)wParam - 1);
      std::copy(w->text.begin(), w->text.begin() + (ptrdiff_t)n, out);
      out[n] = 0;
      return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH: {
      State& s = S();
      Lock lk(s.mu);
      Window* w = Find(hwnd);
      return w ? (LRESULT)w->text.size() : 0;
    }
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
  }
  return 0;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  wcesim::Journal("msgbox", "\"" + wcesim::ToUtf8(caption ? caption : u"") + "\" \"" + wcesim::ToUtf8(text ? text : u"") + "\"");
  // Nobody is there to answer: the default (first) button of the box.
  switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

BOOL MessageBeep(UINT) { return TRUE; }

SHORT GetAsyncKeyState(int vkey) {
  State& s = S();
  Lock lk(s.mu);
  if (vkey == VK_LBUTTON) return s.penDown ? (SHORT)0x8000 : 0;
  return vkey >= 0 && vkey < 256 && s.keys[vkey] ? (SHORT)0x8000 : 0;
}

SHORT GetKeyState(int vkey) { return GetAsyncKeyState(vkey); }

void keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR) { KeyInput(vk, (flags & KEYEVENTF_KEYUP) != 0); }
