// The unit's screen: its size from unit.ini, and the system metrics the programs ask for.
#include <wcesim/unit.h>

#include <cstdio>

#include <windows.h>

namespace wcesim {
namespace {

constexpr int kMaxSide = 4096;

}  // namespace

int ScreenWidth() { return (int)IniGetNumber("screen", "width", 800, 1, kMaxSide); }
int ScreenHeight() { return (int)IniGetNumber("screen", "height", 480, 1, kMaxSide); }

int ScreenBitsPerPixel() {
  int bpp = (int)IniGetNumber("screen", "bpp", 16, 16, 32);
  // The screen is RGB565 or 32-bit BGRX; it has no 24-bit form.
  if (bpp != 16 && bpp != 32) {
    IniReportValue("screen", "bpp", IniGet("screen", "bpp"), "is not 16 or 32", "16");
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
