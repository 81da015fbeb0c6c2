// Fuzzes a pack: its directory, then the items it lists, read and decompressed. The
// input is a pack image whose header area is in plain text; it is enciphered here as
// the pack writer does, so that the mutations reach the directory's fields rather
// than the cipher. An image whose directory loads is written to a file of the unit
// and every item is read from it, as the library reads the items of a dataset.
#include <windows.h>
#include <cstdint>
#include <vector>
#include "QZWriteLogFile.h"
#include "QzFile.h"
#include "fuzz_files.h"

namespace {

const WCHAR kPath[] = u"\\pack_fuzz.pack";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bQuiet = (QzCloseLogFile(), true);
  (void)s_bQuiet;
  if (size > (1u << 22)) return 0;
  std::vector<BYTE> image(data, data + size);
  if (size >= QZ_PACK_PLAIN_HEAD_SIZE) {
    DWORD nHeadSize = QzReadLE32(image.data() + QZ_PACK_HEAD_SIZE);
    if (nHeadSize > QZ_PACK_PLAIN_HEAD_SIZE && nHeadSize <= size)
      QzEncryptPackData((DWORD*)(image.data() + QZ_PACK_PLAIN_HEAD_SIZE), (int)(nHeadSize - QZ_PACK_PLAIN_HEAD_SIZE),
                        QzGetPackKey(NULL));
  }
  CQzPackedFile directory(kPath);
  if (!directory.LoadHeadFromMemory(image.data(), (DWORD)size, NULL)) return 0;
  directory.FindItem(u"wnd\\main.dlg.xml");
  if (!FuzzWriteFile(kPath, image.data(), image.size())) return 0;
  CQzPackedFile pack(kPath);
  for (int i = 0; i < directory.GetItemCount(); ++i) {
    DWORD nSize = 0;
    delete[] pack.ReadItem(directory.GetItemPath(i), &nSize, NULL);
  }
  return 0;
}
