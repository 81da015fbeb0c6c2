// Starts a program of a unit on an X display and reports the time from its start to
// the first pixel of its window that is not black (the first picture of its page), and
// how many times a window of it was mapped. Meant for a bare X server such as Xvfb
// (no window manager), where the program's windows are the root's children:
//   Xvfb :9 -screen 0 1024x768x24 &
//   DISPLAY=:9 firstpixel [-n RUNS] UNIT PROGRAM [ARGUMENTS...]
// The unit needs [display] backend=window (newunit --backend window --clock real).
// Each run ends the program (SIGTERM) once its picture is seen; the median of the
// runs is printed last. Exit 1 when a run shows no picture within 10 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// True when the window shows any pixel other than black.
bool ShowsPicture(Display* dpy, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable || a.width <= 0 || a.height <= 0) return false;
  XImage* img = XGetImage(dpy, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!img) return false;
  bool seen = false;
  for (int y = 0; y < img->height && !seen; ++y)
    for (int x = 0; x < img->width && !seen; ++x) seen = (XGetPixel(img, x, y) & 0xFFFFFF) != 0;
  XDestroyImage(img);
  return seen;
}

struct Run {
  double ms = -1;  // time to the first picture; -1 when none came
  int maps = 0;    // maps of the program's top-level windows
};

Run RunOnce(Display* dpy, const std::string& unit, char** argv) {
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, True);
  Run run;
  const Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(unit.c_str()) != 0) _exit(127);
    setenv("WCE_UNIT", unit.c_str(), 1);
    execv(argv[0], argv);
    perror(argv[0]);
    _exit(127);
  }
  if (pid < 0) {
    perror("fork");
    return run;
  }
  std::vector<Window> mapped;
  Clock::time_point seenAt{};
  bool ended = false;
  // Watches until the picture shows, then a quarter second longer for a late map.
  while (Clock::now() - start < std::chrono::seconds(10)) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == MapNotify && e.xmap.event == root) {
        ++run.maps;
        mapped.push_back(e.xmap.window);
      }
    }
    if (run.ms < 0) {
      for (Window w : mapped)
        if (ShowsPicture(dpy, w)) {
          seenAt = Clock::now();
          run.ms = std::chrono::duration<double, std::milli>(seenAt - start).count();
          break;
        }
    } else if (Clock::now() - seenAt > std::chrono::milliseconds(250)) {
      break;
    }
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    usleep(1000);
  }
  if (!ended) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  } else if (run.ms < 0) {
    fprintf(stderr, "firstpixel: %s ended before it showed a picture\n", argv[0]);
    // A unit of the headless display (the ready-made one, or a new unit without
    // options) runs its programs with no window at all.
    if (run.maps == 0)
      fprintf(stderr,
              "firstpixel: it opened no window: the unit needs [display] backend=window"
              " (tools/unit/newunit --backend window --clock real UNIT)\n");
  }
  XSelectInput(dpy, root, NoEventMask);
  XSync(dpy, True);
  return run;
}

int Usage() {
  fprintf(stderr, "usage: firstpixel [-n RUNS] UNIT PROGRAM [ARGUMENTS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 1, i = 1;
  if (i + 1 < argc && strcmp(argv[i], "-n") == 0) {
    runs = atoi(argv[i + 1]);
    i += 2;
    if (runs < 1) return Usage();
  }
  if (argc - i < 2) return Usage();
  char real[PATH_MAX];
  if (!realpath(argv[i], real)) {
    fprintf(stderr, "firstpixel: no unit folder %s\n", argv[i]);
    return 2;
  }
  const std::string unit = real;
  std::vector<std::string> args(argv + i + 1, argv + argc);
  if (args[0].find('/') == std::string::npos) args[0] = unit + "/" + args[0];
  if (access(args[0].c_str(), X_OK) != 0) {
    fprintf(stderr, "firstpixel: %s is no program of the unit: %s\n", args[0].c_str(), strerror(errno));
    return 2;
  }
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);

  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    fprintf(stderr,
            "firstpixel: cannot open the display \"%s\" (a bare server: Xvfb :9 -screen 0 1024x768x24 & and "
            "DISPLAY=:9)\n",
            getenv("DISPLAY") ? getenv("DISPLAY") : "");
    return 2;
  }
  XSetErrorHandler(IgnoreXError);
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    Run run = RunOnce(dpy, unit, cargs.data());
    if (run.ms < 0) {
      printf("run %d: no picture within 10 s (window mapped %d times)\n", r + 1, run.maps);
      return 1;
    }
    printf("run %d: first picture after %.0f ms, window mapped %d time%s\n", r + 1, run.ms, run.maps,
           run.maps == 1 ? "" : "s");
    times.push_back(run.ms);
  }
  std::sort(times.begin(), times.end());
  printf("median: %.0f ms over %d run%s\n", times[times.size() / 2], runs, runs == 1 ? "" : "s");
  XCloseDisplay(dpy);
  return 0;
}
