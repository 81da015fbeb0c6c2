// The unit's screen: its size from unit.ini, and the system metrics the programs ask for.
#include <wcesim/unit.h>

#include <cstdio>

#include <windows.h>

namespace wcesim {
namespace {

int ScreenValue(const char* key, int def, int lo, int hi) {
  int v = IniGetInt("screen", key, def);
  if (v < lo || v > hi) {
    fprintf(stderr, "%s: unit.ini [screen] %s=%d is out of range %d..%d; using %d\n", ProgramName().c_str(), key, v,
            lo, hi, def);
    return def;
  }
  return v;
}

}  // namespace

int ScreenWidth() { return ScreenValue("width", 800, 1, 4096); }
int ScreenHeight() { return ScreenValue("height", 480, 1, 4096); }

int ScreenBitsPerPixel() {
  int bpp = IniGetInt("screen", "bpp", 16);
  if (bpp != 16 && bpp != 24 && bpp != 32) {
    fprintf(stderr, "%s: unit.ini [screen] bpp=%d is not 16, 24 or 32; using 16\n", ProgramName().c_str(), bpp);
    return 16;
  }
  return bpp;
}

}  // namespace wcesim

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return wcesim::ScreenWidth();
    case SM_CYSCREEN:
      return wcesim::ScreenHeight();
    default:
      return 0;
  }
}
