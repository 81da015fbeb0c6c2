// Fuzzes the key-and-value document parser, with and without escapes, from memory.
#include <windows.h>
#include <cstdint>
#include "QZWriteLogFile.h"
#include "QzConfDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bQuiet = (QzCloseLogFile(), true);
  (void)s_bQuiet;
  if (size > 0xFFFFFFFFu) return 0;
  for (BOOL bEscape = FALSE; bEscape <= TRUE; ++bEscape) {
    CQzConfDoc doc;
    if (doc.LoadData(u"fuzz.ini", data, (DWORD)size, bEscape)) {
      doc.GetValue(u"key");
      doc.GetValue(5u);
    }
  }
  return 0;
}
