// Fuzzes the parsing of a pack's directory. The input is a pack image whose header
// area is in plain text; it is enciphered here as the pack writer does, so that the
// mutations reach the directory's fields rather than the cipher.
#include <windows.h>
#include <cstdint>
#include <vector>
#include "QZWriteLogFile.h"
#include "QzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bQuiet = (QzCloseLogFile(), true);
  (void)s_bQuiet;
  if (size > 0xFFFFFFFFu) return 0;
  std::vector<BYTE> image(data, data + size);
  if (size >= QZ_PACK_PLAIN_HEAD_SIZE) {
    DWORD nHeadSize = QzReadLE32(image.data() + QZ_PACK_HEAD_SIZE);
    if (nHeadSize > QZ_PACK_PLAIN_HEAD_SIZE && nHeadSize <= size)
      QzEncryptPackData((DWORD*)(image.data() + QZ_PACK_PLAIN_HEAD_SIZE), (int)(nHeadSize - QZ_PACK_PLAIN_HEAD_SIZE),
                        QzGetPackKey(NULL));
  }
  CQzPackedFile pack(u"\\fuzz.pack");
  if (pack.LoadHeadFromMemory(image.data(), (DWORD)size, NULL)) {
    for (int i = 0; i < pack.GetItemCount(); ++i) pack.FindItem(pack.GetItemPath(i));
    pack.FindItem(u"wnd\\main.dlg.xml");
  }
  return 0;
}
