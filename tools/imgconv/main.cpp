// imgconv: converts a PNG picture into a bitmap file of the unit's UI library.
//   imgconv [--565 | --565-opaque | --32] IN.png OUT.bmp
//   --565         (default) 16-bit RGB565 BMP with premultiplied colour, plus its
//                 alpha plane OUT.alpha (0..63 per pixel)
//   --565-opaque  16-bit RGB565 BMP only; the picture's alpha is ignored
//   --32          32-bit BMP, premultiplied B, G, R, A
#include <cstdio>
#include <cstring>
#include <string>

#include "imgconv.h"

static int Usage() {
  std::fprintf(stderr, "usage: imgconv [--565 | --565-opaque | --32] IN.png OUT.bmp\n");
  return 2;
}

int main(int argc, char** argv) {
  imgconv::Format format = imgconv::Format::Rgb565;
  int i = 1;
  if (i < argc && argv[i][0] == '-') {
    if (std::strcmp(argv[i], "--565") == 0) {
      format = imgconv::Format::Rgb565;
    } else if (std::strcmp(argv[i], "--565-opaque") == 0) {
      format = imgconv::Format::Rgb565NoAlpha;
    } else if (std::strcmp(argv[i], "--32") == 0) {
      format = imgconv::Format::Argb32;
    } else {
      return Usage();
    }
    ++i;
  }
  if (argc - i != 2) return Usage();
  std::string error;
  if (!imgconv::ConvertFile(argv[i], argv[i + 1], format, error)) {
    std::fprintf(stderr, "imgconv: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
