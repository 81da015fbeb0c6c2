// The window manager of the simulated unit seen from the Linux side: the script
// player, the scheduler of the virtual clock and the window areas the GDI draws in.
// The programs' own code never includes this header.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace wcesim {

// The exit code of a program that the platform ended because it stayed idle on the
// virtual clock for the unit's idle limit ([clock] idle_limit ms, 60000 by default)
// after its script ended (or from the start, without a script).
constexpr int kIdleExitCode = 3;

// ---------------------------------------------------------------------------
// Script ($WCE_SCRIPT): one step a line. Each step falls due at its own time on the
// unit's clock (a "wait" puts off the steps after it), as hardware input does: a step
// that falls due while the program sleeps, draws or waits is played then, its input
// queued with that time stamp, and the program finds it when it next looks for input.
// A drag moves the pen once every 10 ms of its time.
//   wait MS | tap X Y | down X Y | move X Y | up X Y | drag X1 Y1 X2 Y2 MS | key VK
//   post TARGET MSG WPARAM LPARAM | broadcast MSG WPARAM LPARAM | event NAME
//   power suspend|resume | camera signal|loss|plugin|plugout | shot FILE.png | exit
//   card remove|insert (the memory card \SDMMC, see wcesim/storage.h)
// Blank lines and lines starting with '#' are skipped. MSG is a number (decimal or
// 0x..) or a registered message name; TARGET a window class or title; a token with
// blanks is written in double quotes. VK is a number, a letter or digit, or a name
// (RETURN, ESCAPE, BACK, TAB, SPACE, LEFT, RIGHT, UP, DOWN, HOME, END, DELETE).
// The FILE of a shot is below the unit folder, read as a CE path ('\\' or '/'
// separators, ".." resolved within the unit), whether it starts with one or not.
// Pen steps use screen coordinates; the input goes to the window under the point, or
// to the window holding the capture. A bad line is reported (stderr and the journal
// as "debug") and skipped.
struct ScriptStep {
  enum Kind { Blank, Wait, Tap, Down, Move, Up, Drag, Key, Post, Broadcast, Event, Power, Shot, Exit, Card, Camera };
  Kind kind = Blank;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t ms = 0;
  int vk = 0;
  std::string target;   // post: class or title
  std::string message;  // post, broadcast: number or name, as written
  uint64_t wParam = 0;
  int64_t lParam = 0;
  std::string text;  // event name, shot file, camera change
  bool suspend = false;
  bool insert = false;  // card
};
// Parses one line; false with a reason for a bad line.
bool ParseScriptLine(const std::string& line, ScriptStep& step, std::string& error);

// Plays a script given as text from now on, in place of $WCE_SCRIPT (tests drive
// the program in-process with it). Returns the number of bad lines.
int ScriptStart(const std::string& text, const std::string& name = "script");

// What the script's "event" and "power" lines do besides their journal line; the
// kernel and the power manager set them.
void SetScriptEventHandler(std::function<void(const std::string& name)> handler);
void SetScriptPowerHandler(std::function<void(bool suspend)> handler);
// What the script's "camera" line does: the capture driver sets it.
void SetScriptCameraHandler(std::function<void(const std::string& change)> handler);
// What a program does before the platform ends it, for the script's "exit", the idle
// limit, its display window closed or an exit signal (siphost journals the typed text):
// runs once, before the "exit" journal line, on the thread that ends the program, which
// may hold the window manager's lock: it must not call the window manager. From now on
// an exit signal (Ctrl-C) ends the program at its UI thread's next wait for input, a
// second one at once (DeferExitSignals).
void SetProgramEndHandler(std::function<void()> handler);

// ---------------------------------------------------------------------------
// Scheduler of the virtual clock. The clock jumps only when every thread the platform
// knows of waits. A thread with a message queue is known; other threads are made known
// by their creator and themselves:
//   creator: SchedThreadAnnounce() before the thread starts (the creator is known
//            from then on too);
//   thread:  SchedThreadBegin() first, SchedThreadEnd() last.
void SchedThreadAnnounce();
void SchedThreadBegin();
void SchedThreadEnd();
// A wait outside the window manager (events, timed waits): blocks until ready() is
// true or the unit clock reaches deadlineMs (ClockElapsedMs scale; UINT64_MAX for
// none); returns ready(). ready() runs under the scheduler's lock and must not call
// the window manager. After making a ready() true, call SchedNotify().
bool SchedWait(uint64_t deadlineMs, const std::function<bool()>& ready);
void SchedNotify();
// Sleep on the virtual clock: the clock moves on by ms at once (threads sleeping side
// by side end at their own wake time), and the script steps falling due on the way are
// played at their own time.
void SchedSleep(uint64_t ms);

// ---------------------------------------------------------------------------
// For the GDI: where a window DC draws. origin: the window's top-left corner on the
// screen; visible: the parts of the screen the window shows in, as disjoint rectangles
// (its rectangle within its ancestors, less its shown children and the shown windows
// above it; none while it or an ancestor is hidden). The GDI cuts them to the screen.
// False for a handle that names no window.
bool WindowDcArea(HWND hwnd, POINT& origin, std::vector<RECT>& visible);
// For BeginPaint: a window's DC (as GetDC's, freed by ReleaseDC) that draws only
// within area (client coordinates) too.
HDC PaintDc(HWND hwnd, const RECT& area);

}  // namespace wcesim
