// A stand-in for SDL2 (libSDL2-2.0.so.0) for the program tests of the window display,
// found by a program through LD_LIBRARY_PATH. It has the functions the display
// backend opens and shows nothing: each call appends its name, one a line, to the
// file that WCE_SDL_STUB_CALLS names, and the call that WCE_SDL_STUB_FAIL names
// (SDL_Init, SDL_CreateWindow, SDL_CreateRenderer or SDL_CreateTexture) fails with
// the error "stub: NAME failed". The others succeed: the video driver is "x11", the
// window, renderer and texture are handles of nothing, and a destroy of another
// handle than the one made is written as "NAME (not made here)".
// With a call set to fail, the program's exit (from its main function) waits for its
// display thread to end, so that every call of that thread is written when the
// program has ended.
#include <SDL.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Nothing here is destroyed at the exit: the display thread may still be calling in
// while the program ends (std::mutex has nothing to destroy).
std::mutex g_mu;
bool g_threadEnded = false;
char g_error[64];
char g_window, g_renderer, g_texture;

std::condition_variable& ThreadEnd() {
  static std::condition_variable* cv = new std::condition_variable;
  return *cv;
}

void Note(const std::string& call) {
  const char* path = getenv("WCE_SDL_STUB_CALLS");
  if (!path) return;
  std::lock_guard<std::mutex> g(g_mu);
  if (FILE* f = fopen(path, "a")) {
    fprintf(f, "%s\n", call.c_str());
    fclose(f);
  }
}

const char* Failing() { return getenv("WCE_SDL_STUB_FAIL"); }

// Writes the call; whether it is the one that fails (its error is set then).
bool Fails(const char* call) {
  Note(call);
  const char* fail = Failing();
  if (!fail || strcmp(fail, call) != 0) return false;
  std::lock_guard<std::mutex> g(g_mu);
  snprintf(g_error, sizeof g_error, "stub: %s failed", call);
  return true;
}

void NoteDestroy(const char* call, const void* handle, const void* made) {
  Note(handle == made ? std::string(call) : std::string(call) + " (not made here)");
}

// The display thread's end, told by an object of that thread made at its first call.
struct DisplayThread {
  ~DisplayThread() {
    std::lock_guard<std::mutex> g(g_mu);
    g_threadEnded = true;
    ThreadEnd().notify_all();
  }
};

void WaitForTheDisplayThread() {
  std::unique_lock<std::mutex> lk(g_mu);
  ThreadEnd().wait(lk, [] { return g_threadEnded; });
}

// The library is opened just before the display thread starts.
__attribute__((constructor)) void WaitAtExit() {
  if (Failing()) atexit(WaitForTheDisplayThread);
}

}  // namespace

extern "C" {

int SDL_Init(Uint32) {
  thread_local DisplayThread t;
  (void)t;
  return Fails("SDL_Init") ? -1 : 0;
}

const char* SDL_GetError(void) {
  Note("SDL_GetError");
  std::lock_guard<std::mutex> g(g_mu);
  return g_error;
}

const char* SDL_GetCurrentVideoDriver(void) {
  Note("SDL_GetCurrentVideoDriver");
  return "x11";
}

int SDL_GetDesktopDisplayMode(int, SDL_DisplayMode* mode) {
  Note("SDL_GetDesktopDisplayMode");
  *mode = SDL_DisplayMode{SDL_PIXELFORMAT_RGB888, 1920, 1080, 60, nullptr};
  return 0;
}

SDL_Window* SDL_CreateWindow(const char*, int, int, int, int, Uint32) {
  return Fails("SDL_CreateWindow") ? nullptr : reinterpret_cast<SDL_Window*>(&g_window);
}

SDL_Renderer* SDL_CreateRenderer(SDL_Window*, int, Uint32) {
  return Fails("SDL_CreateRenderer") ? nullptr : reinterpret_cast<SDL_Renderer*>(&g_renderer);
}

SDL_Texture* SDL_CreateTexture(SDL_Renderer*, Uint32, int, int, int) {
  return Fails("SDL_CreateTexture") ? nullptr : reinterpret_cast<SDL_Texture*>(&g_texture);
}

void SDL_DestroyRenderer(SDL_Renderer* renderer) { NoteDestroy("SDL_DestroyRenderer", renderer, &g_renderer); }
void SDL_DestroyWindow(SDL_Window* window) { NoteDestroy("SDL_DestroyWindow", window, &g_window); }

void SDL_Quit(void) {
  Note("SDL_Quit");
  std::lock_guard<std::mutex> g(g_mu);
  g_error[0] = 0;
}

// What a window that shows the screen calls: each is written and does nothing.
int SDL_RenderSetLogicalSize(SDL_Renderer*, int, int) {
  Note("SDL_RenderSetLogicalSize");
  return 0;
}
int SDL_PollEvent(SDL_Event*) {
  Note("SDL_PollEvent");
  return 0;
}
int SDL_WaitEventTimeout(SDL_Event*, int) {
  Note("SDL_WaitEventTimeout");
  return 0;
}
int SDL_PushEvent(SDL_Event*) {
  Note("SDL_PushEvent");
  return 1;
}
int SDL_UpdateTexture(SDL_Texture*, const SDL_Rect*, const void*, int) {
  Note("SDL_UpdateTexture");
  return 0;
}
int SDL_RenderClear(SDL_Renderer*) {
  Note("SDL_RenderClear");
  return 0;
}
int SDL_RenderCopy(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*) {
  Note("SDL_RenderCopy");
  return 0;
}
void SDL_RenderPresent(SDL_Renderer*) { Note("SDL_RenderPresent"); }

}  // extern "C"
