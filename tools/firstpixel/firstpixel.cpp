// Starts a program of a unit on an X display and reports the time from its start to
// the first pixel of its window that is not black (the first picture of its page), and
// how many times a window of it was mapped. Meant for a bare X server such as Xvfb
// (no window manager), where the program's windows are the root's children:
//   Xvfb :9 -screen 0 1024x768x24 &
//   DISPLAY=:9 firstpixel [-n RUNS] UNIT PROGRAM [ARGUMENTS...]
// The unit needs [display] backend=window (newunit --backend window --clock real).
// Each run ends the program (SIGTERM) once its picture is seen; the median of the
// runs is printed last. Exit 1 when a run shows no picture within 10 s.
// With -t X,Y each run, a second after the picture, also presses the pen (the mouse's
// left button, through the XTest extension) at X,Y of the window and lifts it a second
// later, and reports the time from each to the window's first change (the page must
// answer both, say a list row that highlights while pressed). Exit 1 when the window
// stays unchanged for a second after either, 2 when X,Y lies outside the window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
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
#include <memory>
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
  double pressMs = -1, liftMs = -1;  // a tap's times to the window's change (-t); -1: none
  int width = 0, height = 0;         // the window's size when the tap is outside it (-t)
};

// The window's picture, or empty when it cannot be read.
std::vector<char> Picture(Display* dpy, Window w) {
  XWindowAttributes a;
  std::vector<char> pixels;
  if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable || a.width <= 0 || a.height <= 0) return pixels;
  if (XImage* img = XGetImage(dpy, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap)) {
    pixels.assign(img->data, img->data + (size_t)img->bytes_per_line * (size_t)img->height);
    XDestroyImage(img);
  }
  return pixels;
}

// The pen through the XTest extension, opened at run time (its library only).
struct Pen {
  int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
  int (*button)(Display*, unsigned, Bool, unsigned long) = nullptr;
  bool Open() {
    void* lib = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    motion = reinterpret_cast<decltype(motion)>(dlsym(lib, "XTestFakeMotionEvent"));
    button = reinterpret_cast<decltype(button)>(dlsym(lib, "XTestFakeButtonEvent"));
    return motion && button;
  }
};

// Presses (down) or lifts the pen at x,y of the window; the time in ms until the
// window's picture changes, -1 when it stays for a second.
double PenTime(Display* dpy, Window w, const Pen& pen, int x, int y, bool down) {
  int rx = 0, ry = 0;
  Window child;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), x, y, &rx, &ry, &child);
  const std::vector<char> before = Picture(dpy, w);
  pen.motion(dpy, -1, rx, ry, 0);
  const Clock::time_point t0 = Clock::now();
  pen.button(dpy, 1, down, 0);
  XFlush(dpy);
  while (Clock::now() - t0 < std::chrono::seconds(1)) {
    const std::vector<char> now = Picture(dpy, w);
    if (!now.empty() && now != before) return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  return -1;
}

Run RunOnce(Display* dpy, const std::string& unit, char** argv, const Pen* pen, int tapX, int tapY) {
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
          XWindowAttributes a;
          if (pen && XGetWindowAttributes(dpy, w, &a) && (tapX >= a.width || tapY >= a.height)) {
            run.width = a.width;
            run.height = a.height;
          } else if (pen) {
            usleep(1000000);
            run.pressMs = PenTime(dpy, w, *pen, tapX, tapY, true);
            usleep(1000000);
            run.liftMs = PenTime(dpy, w, *pen, tapX, tapY, false);
          }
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
  fprintf(stderr, "usage: firstpixel [-n RUNS] [-t X,Y] UNIT PROGRAM [ARGUMENTS...]\n");
  return 2;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 1, i = 1, tapX = -1, tapY = -1;
  for (;;) {
    if (i + 1 < argc && strcmp(argv[i], "-n") == 0) {
      runs = atoi(argv[i + 1]);
      i += 2;
      if (runs < 1) return Usage();
    } else if (i + 1 < argc && strcmp(argv[i], "-t") == 0) {
      if (sscanf(argv[i + 1], "%d,%d", &tapX, &tapY) != 2 || tapX < 0 || tapY < 0) return Usage();
      i += 2;
    } else {
      break;
    }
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

  // The connection is closed on every way out, so that nothing of it is left over at
  // the exit (a leak check of a sanitizer build would change the exit code).
  const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  Display* const dpy = display.get();
  if (!dpy) {
    fprintf(stderr,
            "firstpixel: cannot open the display \"%s\" (a bare server: Xvfb :9 -screen 0 1024x768x24 & and "
            "DISPLAY=:9)\n",
            getenv("DISPLAY") ? getenv("DISPLAY") : "");
    return 2;
  }
  XSetErrorHandler(IgnoreXError);
  Pen pen;
  if (tapX >= 0 && !pen.Open()) {
    fprintf(stderr, "firstpixel: -t needs the XTest library (libXtst.so.6)\n");
    return 2;
  }
  std::vector<double> times, presses, lifts;
  for (int r = 0; r < runs; ++r) {
    Run run = RunOnce(dpy, unit, cargs.data(), tapX >= 0 ? &pen : nullptr, tapX, tapY);
    if (run.ms < 0) {
      printf("run %d: no picture within 10 s (window mapped %d time%s)\n", r + 1, run.maps, run.maps == 1 ? "" : "s");
      // A window that stayed black: the program waits for something first (scopeview
      // for the camera), which a script of the unit can bring.
      if (run.maps > 0)
        fprintf(stderr,
                "firstpixel: its window stayed black; a program that waits for something before it draws"
                " takes a script: WCE_SCRIPT=FILE firstpixel ...\n");
      return 1;
    }
    printf("run %d: first picture after %.0f ms, window mapped %d time%s\n", r + 1, run.ms, run.maps,
           run.maps == 1 ? "" : "s");
    times.push_back(run.ms);
    if (run.width > 0) {
      fprintf(stderr, "firstpixel: -t %d,%d lies outside the window (%dx%d); give a point of the page\n", tapX, tapY,
              run.width, run.height);
      return 2;
    }
    if (tapX >= 0 && (run.pressMs < 0 || run.liftMs < 0)) {
      printf("run %d: the window did not change within a second of the pen's %s at %d,%d (tap a point that answers"
             " both press and lift, say a row of a list)\n",
             r + 1, run.pressMs < 0 ? "press" : "lift", tapX, tapY);
      return 1;
    }
    if (tapX >= 0) {
      printf("run %d: the window changed %.1f ms after the pen's press, %.1f ms after its lift\n", r + 1, run.pressMs,
             run.liftMs);
      presses.push_back(run.pressMs);
      lifts.push_back(run.liftMs);
    }
  }
  printf("median: %.0f ms over %d run%s\n", Median(times), runs, runs == 1 ? "" : "s");
  if (tapX >= 0) printf("median of the tap: press %.1f ms, lift %.1f ms\n", Median(presses), Median(lifts));
  return 0;
}
