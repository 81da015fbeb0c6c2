// The window backend of the unit's screen: an SDL2 window that shows the framebuffer,
// scaled to fit, and turns the mouse into the pen. Used when unit.ini says
// [display] backend=window and a display exists; otherwise the unit is headless.
// SDL2 is opened at run time, and only for a window: a headless run (every test)
// does not load it and the few dozen libraries it pulls in, which would take
// about half of a program's start-up.
#include <wcesim/unit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <unistd.h>

#include "user/user_internal.h"

namespace user {
namespace {

// Whether unit.ini asks for the window display ([display] backend=window). A value
// that is neither window nor headless is reported, and the unit is headless.
bool WindowAsked() {
  const std::string backend = wcesim::IniGet("display", "backend", "headless");
  if (wcesim::EqualNoCaseAscii(backend, "window")) return true;
  if (!backend.empty() && !wcesim::EqualNoCaseAscii(backend, "headless"))
    wcesim::IniReportValue("display", "backend", backend, "is neither headless nor window", "headless");
  return false;
}

}  // namespace
}  // namespace user

#ifdef WCE_HAVE_SDL2
#include <SDL.h>
#include <dlfcn.h>
#include <wcesim/screen.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace user {

namespace {

#define WCE_SDL_FUNCTIONS(X)                                                                                     \
  X(SDL_Init) X(SDL_GetError) X(SDL_GetDesktopDisplayMode) X(SDL_CreateWindow) X(SDL_CreateRenderer)           \
  X(SDL_CreateTexture) X(SDL_RenderSetLogicalSize) X(SDL_PollEvent) X(SDL_UpdateTexture) X(SDL_RenderClear)    \
  X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_WaitEventTimeout) X(SDL_PushEvent) X(SDL_GetCurrentVideoDriver) \
  X(SDL_DestroyRenderer) X(SDL_DestroyWindow) X(SDL_Quit)

// The SDL2 functions the backend calls, from the library opened at run time.
struct SdlApi {
#define WCE_SDL_MEMBER(f) decltype(&::f) f = nullptr;
  WCE_SDL_FUNCTIONS(WCE_SDL_MEMBER)
#undef WCE_SDL_MEMBER
};
SdlApi sdl;

// Opens SDL2 (kept open for the rest of the run); false with the reason.
bool LoadSdl(std::string& error) {
  void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    error = dlerror();
    return false;
  }
#define WCE_SDL_LOAD(f)                                          \
  if (!(sdl.f = reinterpret_cast<decltype(sdl.f)>(dlsym(lib, #f)))) { \
    error = "SDL2 has no " #f;                                   \
    return false;                                                \
  }
  WCE_SDL_FUNCTIONS(WCE_SDL_LOAD)
#undef WCE_SDL_LOAD
  return true;
}

// How long a program asked to close by the window's close may take to end on its own.
constexpr auto kCloseGrace = std::chrono::seconds(5);

[[noreturn]] void EndForClose() { EndProgram(false, "window closed", 0); }

// How often the screen is looked at for a change that no released DC announced
// (wcesim::ScreenDrawn): such a change shows in the window at most this much later.
// Input is taken as soon as it comes.
constexpr int kLookMs = 30;

// Whether the loop below runs, and whether a wake-up for a finished drawing is on
// its way to it (one at a time: the loop looks at the whole screen anyway).
std::atomic<bool> g_showing{false};
std::atomic<bool> g_woken{false};

void Run(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture) {
  const wcesim::Framebuffer& fb = wcesim::Screen();
  std::vector<uint8_t> copy((size_t)fb.stride * (size_t)fb.height);
  // Whether the window shows copy: it is drawn again only when the screen changed or
  // the window asks for it (shown, resized, uncovered).
  bool shown = false;
  bool down = false;
  // Closing the window asks the program to close as the device's shell does (WM_CLOSE
  // to its top-level windows), so that it ends its own way: what it hid, switched or
  // started is given back. A program that keeps its windows (it waits for input again
  // with the close handled), has none, takes longer than the grace or is closed a
  // second time is ended here.
  bool closing = false;
  std::chrono::steady_clock::time_point closeBy;
  g_showing = true;
  for (;;) {
    SDL_Event e;
    for (bool got = sdl.SDL_WaitEventTimeout(&e, kLookMs) != 0; got; got = sdl.SDL_PollEvent(&e) != 0) {
      switch (e.type) {
        case SDL_WINDOWEVENT:
          shown = false;
          break;
        case SDL_USEREVENT:  // a drawing on the screen is done
          g_woken = false;
          break;
        case SDL_QUIT:
          if (closing || AskProgramToClose() == 0) EndForClose();
          closing = true;
          closeBy = std::chrono::steady_clock::now() + kCloseGrace;
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT) {
            down = true;
            PenInput(WM_LBUTTONDOWN, e.button.x, e.button.y);
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT && down) {
            down = false;
            PenInput(WM_LBUTTONUP, e.button.x, e.button.y);
          }
          break;
        case SDL_MOUSEMOTION:
          if (down) PenInput(WM_MOUSEMOVE, e.motion.x, e.motion.y);
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          SDL_Keycode k = e.key.keysym.sym;
          int vk = 0;
          if (k >= 'a' && k <= 'z') vk = (int)(k - 'a' + 'A');
          else if ((k >= '0' && k <= '9') || k == ' ') vk = (int)k;
          else if (k == SDLK_RETURN) vk = VK_RETURN;
          else if (k == SDLK_ESCAPE) vk = VK_ESCAPE;
          else if (k == SDLK_BACKSPACE) vk = VK_BACK;
          else if (k == SDLK_LEFT) vk = VK_LEFT;
          else if (k == SDLK_RIGHT) vk = VK_RIGHT;
          else if (k == SDLK_UP) vk = VK_UP;
          else if (k == SDLK_DOWN) vk = VK_DOWN;
          if (vk) KeyInput((BYTE)vk, e.type == SDL_KEYUP);
          break;
        }
      }
    }
    bool changed = false;
    {
      std::lock_guard<std::recursive_mutex> g(wcesim::GdiLock());
      if (!shown || memcmp(copy.data(), fb.pixels, copy.size()) != 0) {
        memcpy(copy.data(), fb.pixels, copy.size());
        changed = true;
      }
    }
    if (changed) {
      sdl.SDL_UpdateTexture(texture, nullptr, copy.data(), fb.stride);
      sdl.SDL_RenderClear(renderer);
      sdl.SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      sdl.SDL_RenderPresent(renderer);
      shown = true;
    }
    if (closing && (ProgramStaysAfterClose() || std::chrono::steady_clock::now() >= closeBy)) EndForClose();
  }
  (void)window;
}

// Video drivers of SDL that show nothing to a person: with one of them there is no
// display, whatever DISPLAY says (SDL falls back to them when no X server answers).
bool ShowsNothing(const char* driver) {
  if (!driver) return true;
  for (const char* none : {"offscreen", "dummy", "evdev"})
    if (wcesim::EqualNoCaseAscii(driver, none)) return true;
  return false;
}

// Ends the display thread's try at a window that failed (SDL's start or a part of the
// window): what was made of the window goes again, newest first, and SDL is quit (after
// a failed start too), so that no window that never draws stays on the desktop. The
// program says that it runs headless, with SDL's error.
void GiveUp(const char* what, SDL_Window* window = nullptr, SDL_Renderer* renderer = nullptr) {
  const std::string error = sdl.SDL_GetError();  // before the calls below set another
  if (renderer) sdl.SDL_DestroyRenderer(renderer);
  if (window) sdl.SDL_DestroyWindow(window);
  sdl.SDL_Quit();
  fprintf(stderr, "%s: %s (%s); running headless\n", wcesim::ProgramName().c_str(), what, error.c_str());
}

void Start() {
  wcesim::JournalExitSignals();
  if (!WindowAsked()) return;
  const char* x11 = getenv("DISPLAY");
  const char* wl = getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wl || !*wl)) {
    fprintf(stderr, "%s: [display] backend=window but no display; running headless\n", wcesim::ProgramName().c_str());
    return;
  }
  std::string error;
  if (!LoadSdl(error)) {
    fprintf(stderr, "%s: no window display (%s); running headless\n", wcesim::ProgramName().c_str(), error.c_str());
    return;
  }
  // The program's own handlers journal a signal's end; SDL would turn it into a close.
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
  // The screen is drawn by the unit; SDL only scales it into the window. Its software
  // renderer does that on the window's own surface: OpenGL (on a software rasteriser
  // where there is no GPU) took half a second more to start and made SDL recreate
  // the window, which then mapped twice.
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  // The window needs no session message bus (SDL asks one for input methods). Where
  // the environment names none, the bus library would start one for the X display
  // with dbus-launch: a fork of the whole program from the thread below (whose child
  // can hang for good on a lock another thread held, as in the sanitizer build) and,
  // where dbus-launch is installed, a bus left running after the program. An address
  // where nothing listens lets SDL go on without a bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/wce-no-session-bus", 0);
  std::thread([] {
    if (sdl.SDL_Init(SDL_INIT_VIDEO) != 0) return GiveUp("no window display");
    const char* driver = sdl.SDL_GetCurrentVideoDriver();
    if (ShowsNothing(driver)) {
      fprintf(stderr, "%s: no window display (no display server answers; SDL has only its %s driver); running headless\n",
              wcesim::ProgramName().c_str(), driver ? driver : "null");
      sdl.SDL_Quit();
      return;
    }
    const wcesim::Framebuffer& fb = wcesim::Screen();
    int w = fb.width, h = fb.height;
    SDL_DisplayMode mode;
    if (sdl.SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      // Scaled to fit the desktop, keeping the shape of the screen.
      while (w > mode.w * 9 / 10 || h > mode.h * 9 / 10) w = w * 3 / 4, h = h * 3 / 4;
    }
    std::string title = "unit: " + wcesim::ProgramName();
    SDL_Window* window = sdl.SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                          SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? sdl.SDL_CreateRenderer(window, -1, 0) : nullptr;
    Uint32 format = fb.bitsPerPixel == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    SDL_Texture* texture =
        renderer ? sdl.SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, fb.width, fb.height) : nullptr;
    if (!texture) return GiveUp("cannot open the display window", window, renderer);
    // The mouse reports framebuffer coordinates whatever the window's size.
    sdl.SDL_RenderSetLogicalSize(renderer, fb.width, fb.height);
    Run(window, renderer, texture);
  }).detach();
}

}  // namespace

void DisplayStart() {
  static std::once_flag once;
  std::call_once(once, Start);
}

}  // namespace user

namespace wcesim {

void ScreenDrawn() {
  if (!user::g_showing || user::g_woken.exchange(true)) return;
  SDL_Event e = {};
  e.type = SDL_USEREVENT;
  if (user::sdl.SDL_PushEvent(&e) != 1) user::g_woken = false;
}

}  // namespace wcesim

#else

namespace wcesim {
void ScreenDrawn() {}
}  // namespace wcesim

namespace user {

void DisplayStart() {
  static std::once_flag once;
  std::call_once(once, [] {
    wcesim::JournalExitSignals();
    if (WindowAsked())
      fprintf(stderr, "%s: built without the window display; running headless\n", wcesim::ProgramName().c_str());
  });
}

}  // namespace user

#endif
