// The inside of the window manager: windows, per-thread message queues, timers and
// the state of input, all kept under one lock. Window procedures are never called
// with the lock held.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace user {

constexpr uint64_t kNever = UINT64_MAX;

struct WndClass {
  std::u16string name;
  WNDCLASSW wc = {};
  ATOM atom = 0;
  int windows = 0;  // windows of the class still alive
};

struct Queue;

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WndClass> cls;
  WNDPROC proc = nullptr;
  std::u16string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  std::vector<uint8_t> extra;
  HWND parent = nullptr;  // WS_CHILD windows
  HWND owner = nullptr;   // top-level windows made with a parent
  std::vector<HWND> children;  // topmost first
  RECT rc = {};  // in the parent's client coordinates (the screen for top-level windows)
  Queue* queue = nullptr;
  bool needPaint = false;
  RECT update = {};  // client coordinates, valid while needPaint
  bool erase = false;
  bool destroying = false;
};

// A message sent from another thread, waiting for the owner thread to take it.
struct Sent {
  Queue* from;  // the sending thread's queue
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
};

struct Queue {
  DWORD threadId = 0;
  std::deque<MSG> posted;  // posted and input messages, one FIFO
  std::deque<std::shared_ptr<Sent>> sent;
  bool quit = false;
  int quitCode = 0;
  int inSend = 0;  // depth of sent messages being handled
  MSG last = {};   // the last message taken (GetMessageTime/Pos)
  bool blocked = false;
  uint64_t deadline = kNever;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  uint64_t due;
  Queue* queue;
  uint64_t order;  // ties of due times go in the order the timers were set
};

struct State {
  std::mutex mu;
  std::condition_variable cv;  // anything changed: new messages, clock jumps
  std::map<std::u16string, std::shared_ptr<WndClass>> classes;  // key: folded name
  std::unordered_map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> topLevel;  // topmost first
  std::vector<Timer> timers;
  std::vector<Queue*> queues;
  Queue* uiQueue = nullptr;  // the program's UI thread: the first one that made a window
  std::vector<RECT> desktopDirty;  // screen areas windows left, for PaintDesktop
  HWND capture = nullptr;
  HWND foreground = nullptr;
  HWND active = nullptr;
  HWND focus = nullptr;
  uintptr_t nextHandle = 0x10010;
  UINT_PTR nextTimerId = 0x7F00;
  uint64_t timerOrder = 0;
  // Runnable threads for the virtual clock.
  int known = 0;      // threads that count: with a queue, or announced to the scheduler
  int blocked = 0;    // of those, the ones waiting
  int announced = 0;  // threads announced by their creator that have not begun yet
  std::vector<Queue*> waiters;  // waits outside the window manager (SchedWait)
  int playing = 0;  // script steps being played outside the lock: the clock stays
  // Unit time the clock jumped while every thread waited after the script's end (a
  // new script starts it afresh); time a thread sleeps is busy time and not counted.
  uint64_t idleMs = 0;
  // An exit signal the program ends by at its UI thread's next wait for input (0: none).
  int endSignal = 0;
  POINT cursor = {0, 0};  // the last pen position (screen)
  bool penDown = false;
  uint8_t keys[256] = {};
  // The last pen-down, which a second one soon after and close by makes a double-click
  // for windows of CS_DBLCLKS classes.
  HWND lastDownWnd = nullptr;
  uint64_t lastDownMs = 0;
  POINT lastDownPt = {0, 0};
  // The display window was closed and the program asked to close (AskProgramToClose):
  // the queues asked that have not waited for input since.
  bool closeAsked = false;
  std::vector<Queue*> closing;
};

State& S();
using Lock = std::unique_lock<std::mutex>;

// The calling thread's queue, made on first use (with the lock held).
Queue& MyQueueLocked();
DWORD CurrentThreadId();

Window* Find(HWND h);  // lock held; null for dead windows
// Find, setting ERROR_INVALID_WINDOW_HANDLE when the window is not there.
Window* FindOrFail(HWND h);
Window* FindAlive(HWND h);  // lock held; null also while WM_DESTROY runs? (no: only dead ones)
std::u16string Fold(const std::u16string& s);

// Geometry (lock held).
RECT ScreenRect(const Window* w);
// The part of a window that can show on screen: its rectangle within its ancestors
// and the screen, in screen coordinates.
RECT VisibleScreenRect(const Window* w);
// The same without the screen: its rectangle within its ancestors.
RECT WithinAncestorsRect(const Window* w);
bool IsShown(const Window* w);  // visible with all its ancestors
// Where a window shows on the screen, as disjoint rectangles: its rectangle within its
// ancestors, less its shown children and the shown windows above it and above each of
// its ancestors; none while it is not shown. Not cut to the screen.
std::vector<RECT> VisiblePieces(const Window* w);
// Cuts r out of each of the pieces (disjoint rectangles stay disjoint).
void CutOut(std::vector<RECT>& pieces, const RECT& r);
void InvalidateLocked(Window* w, const RECT* clientRc, bool erase);
// Invalidates what a window leaves or covers in the windows around it (screen rect);
// the part no window covers is left for PaintDesktop.
void InvalidateBelow(const RECT& screenRc, HWND except);
// Paints the desktop colour where windows went away and no window shows now. Lock
// not held.
void PaintDesktop();

// Messages (lock held).
void PostLocked(Queue* q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Lock held: the next due timer of a queue, or kNever.
uint64_t NextTimerDue(Queue* q);
void DropTimersLocked(HWND hwnd);
// Completes every message sent to a window that is going away (or to a dead queue).
void FailPendingSends(Queue* q, HWND hwnd);

// A message as the journal shows it: a registered name in quotes, else its number.
std::string MessageName(UINT msg);

// Pen and key input (script, display backend, keybd_event). Lock not held. The
// message is stamped with the unit time "at" (ClockElapsedMs scale), kNever for now.
void PenInput(UINT msg, int x, int y, uint64_t at = kNever);
void KeyInput(BYTE vk, bool up, uint64_t at = kNever);

// The virtual-clock scheduler (lock held): waits until something may have changed for
// the calling thread, or its deadline (unit clock, ms since start) has come. On the
// virtual clock, when every known thread waits, the clock jumps to the nearest deadline.
void WaitLocked(Lock& lk, Queue& q, uint64_t deadline);
// Counts the calling thread as one of the program's threads (lock held; once).
void CountThisThreadLocked();
// Something changed for a queue: it no longer counts as waiting (lock held).
void Unblock(Queue* q);
HWND PenTargetLocked(POINT screenPt);

// The script (lock held): runs the due lines for the UI thread. True when it did
// something that may have given the queue new messages (it gave input, or let the
// lock go).
bool ScriptPlayDue(Lock& lk);
// The UI thread waits for input: an exit signal taken as a request to end
// (DeferExitSignals) ends the program now; else ScriptPlayDue.
bool UiInputDue(Lock& lk);
// Waits (lock held) while another thread plays a script step outside the lock; true
// when it waited (the lock was let go meanwhile).
bool WaitForScriptPlayerLocked(Lock& lk);
// The time of the next script step (kNever when none is pending).
uint64_t ScriptNextStep();
// True while script lines remain; the end time of the script, a wait after its last
// step included (for the idle limit).
bool ScriptActive(uint64_t* endMs);

// The platform ends the program (the script's "exit", the idle limit, its display
// window closed, an exit signal): says how many steps of its script it did not play
// (as at its exit) and runs the program's end handler, once; then the journal's exit
// line "how", the note (when given) on stderr, and the exit with code. An end of the
// run that came first (the program's own exit under way) is the one journalled: this
// one then ends the process as that does (wcesim::ClaimRunEnd). lockHeld: whether
// this thread holds the window manager's lock.
[[noreturn]] void EndProgram(bool lockHeld, const std::string& how, int code, const std::string& note = "");

// The display window was closed: posts WM_CLOSE to the program's top-level windows
// that have no owner, as the device's shell asks a program to close. The number of
// windows asked (0 when there is none, or when they were asked already). Lock not held.
int AskProgramToClose();
// True once every queue asked to close has taken its messages and waits for input
// again: the program stays. Lock not held.
bool ProgramStaysAfterClose();
// Called by a thread about to wait for input with nothing to take (lock held).
void WaitingForInputLocked(Queue& q);

// The display backend (SDL): started with the first window when unit.ini asks for it.
void DisplayStart();

}  // namespace user
