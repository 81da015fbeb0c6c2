// Bitmap files of the unit on arbitrary bytes: a picture and its alpha plane, read as a
// bitmap id reads them. The input is a flags byte, the alpha plane's length (two bytes,
// little-endian), the alpha plane, and the picture. Flag 1 pads the picture file with
// zeros to 64 KiB, the size from which its rows are read straight from the file; flag 2
// asks for the per-pixel alpha. The picture is read by the generic loader, by each of
// the two bitmap kinds, and through a bitmap id file naming it, into a new bitmap and
// into one loaded before (as when the skin changes).
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <vector>
#include "QZCommon.h"
#include "QZLoadRes.h"
#include "QZWriteLogFile.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "WceUiGenericBitmap.h"
#include "fuzz_files.h"

namespace {

const WCHAR kPicture[] = u"\\bmpfile_fuzz\\pic.bmp";
const WCHAR kAlpha[] = u"\\bmpfile_fuzz\\pic.alpha";
const WCHAR kConfAlpha[] = u"\\bmpfile_fuzz\\pic.565a.conf";
const WCHAR kConfPlain[] = u"\\bmpfile_fuzz\\pic.565.conf";
const size_t kDirectReadLen = 64 * 1024;

bool Setup() {
  QzCloseLogFile();
  return QzMakeDir(u"\\bmpfile_fuzz\\") && FuzzWriteText(kConfAlpha, u"src=pic.bmp\npa=true\ntc=0xff00ff\n") &&
         FuzzWriteText(kConfPlain, u"src=pic.bmp\nca=128\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReady = Setup();
  if (!s_bReady || size < 3 || size > (1u << 20)) return 0;
  const int flags = data[0];
  const size_t nAlpha = std::min(size - 3, size_t(data[1] | data[2] << 8));
  const uint8_t* pAlpha = data + 3;
  std::vector<uint8_t> picture(pAlpha + nAlpha, data + size);
  if ((flags & 1) && picture.size() < kDirectReadLen) picture.resize(kDirectReadLen);
  if (!FuzzWriteFile(kAlpha, pAlpha, nAlpha) || !FuzzWriteFile(kPicture, picture.data(), picture.size())) return 0;
  const BOOL bPerPixel = (flags & 2) != 0;

  delete WceUiLoadBmpFromFile(kPicture, bPerPixel, bPerPixel ? kAlpha : NULL);
  CWceUi565Bitmap bmp16;
  bmp16.LoadFromFile(kPicture, bPerPixel ? kAlpha : NULL);
  CWceUi32Bitmap bmp32;
  bmp32.LoadFromFile(kPicture, bPerPixel);
  LPCWSTR pConf = bPerPixel ? kConfAlpha : kConfPlain;
  if (CWceUiGenericBitmap* pBitmap = QzLoadBitmapFromConfFile(pConf)) {
    QzLoadBitmapFromConfFile(pBitmap, pConf);
    delete pBitmap;
  }
  return 0;
}
