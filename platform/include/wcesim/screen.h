// The unit's screen seen from the Linux side: the framebuffer that GetDC(NULL)
// and CreateDCW(u"DISPLAY", ...) draw into, and screenshots of it. The programs'
// own code never includes this header.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

namespace wcesim {

struct Framebuffer {
  uint8_t* pixels;    // top row first
  int width;
  int height;
  int bitsPerPixel;   // 16 (RGB565) or 32 (0x00RRGGBB)
  int stride;         // bytes from one row to the next
};

// The framebuffer, made on first use from the unit's [screen] settings. Its
// pixels stay at one place for the life of the process.
const Framebuffer& Screen();

// The lock every GDI call holds while it runs; hold it while reading the
// framebuffer from another thread (a display backend) to see whole frames.
std::recursive_mutex& GdiLock();

// Called by the GDI when a DC of the screen is released or deleted (a paint, or a
// drawing through GetDC or CreateDCW, is done): a display backend shows the screen
// then instead of at its next look. Any thread, the GDI lock not held.
void ScreenDrawn();

// Writes the framebuffer as an 8-bit RGB PNG file (host path). 16-bit pixels
// widen by repeating their high bits, so white stays 255. False when the file cannot
// be written: why goes to *error when given, else in one line to stderr.
bool WriteScreenPng(const std::string& hostPath, std::string* error = nullptr);

}  // namespace wcesim
