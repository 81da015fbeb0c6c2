// The keyboard's language from the navigation software's option files, on arbitrary
// bytes: Options.txt (its language number) and LANGUAGE.txt (the names of the
// languages), in any of their encodings. The input is the length of Options.txt (two
// bytes, little-endian), its bytes, and then the bytes of LANGUAGE.txt.
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include "QZCommon.h"
#include "padkeys.h"
#include "fuzz_files.h"

namespace {

// The option files lie below the folder that HKEY_LOCAL_MACHINE\OEM "PATH" names; the
// unit of the fuzz targets has no such value, which names the unit's top folder.
bool Setup() { return QzMakeDir(u"\\APP\\LanguageTXT\\"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReady = Setup();
  if (!s_bReady || size < 2 || size > 2 * kMaxOptionFileBytes) return 0;
  const size_t nOptions = std::min(size - 2, size_t(data[0] | data[1] << 8));
  if (!FuzzWriteFile(u"\\APP\\Options.txt", data + 2, nOptions) ||
      !FuzzWriteFile(u"\\APP\\LanguageTXT\\LANGUAGE.txt", data + 2 + nOptions, size - 2 - nOptions))
    return 0;
  IsRussianByOptionFiles();
  ReadOptionValue(u"\\APP\\LanguageTXT\\LANGUAGE.txt", u"sz_language1=");
  return 0;
}
