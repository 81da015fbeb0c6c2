// The resources of the unit's programs and modules seen from the platform's side: the
// dialog manager, the bitmap loader and the tray read them here. The programs' own
// code uses the functions of <windows.h>.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

// Called by the code that the build generates for a resource script (cmake:
// wce_add_resources): anchor is an address inside the program or library the
// resources were linked into, which tells whose they are.
extern "C" void WceRegisterResources(const void* anchor, const unsigned char* data, size_t size);
extern "C" void WceUnregisterResources(const void* anchor);

namespace wcesim {

// The bytes of one resource of a module (NULL: the program). False, with the error of
// FindResourceW set, when there is none.
bool FindModuleResource(HMODULE module, LPCWSTR type, LPCWSTR name, const BYTE*& data, DWORD& size);

// The host file of a loaded library module; the module loader sets it so that the
// resources of each library are found by its instance handle. Without it (or when it
// gives an empty path) only the program's own resources are found.
void SetModuleHostPathResolver(std::function<std::string(HMODULE)> resolver);

// An icon's picture, top row first, 0xAARRGGBB (straight alpha; the mask's clear
// pixels have alpha 0). False for a handle that names no icon.
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};
bool GetIconImage(HICON icon, IconImage& image);

}  // namespace wcesim
