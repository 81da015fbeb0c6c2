// A page and its style file on arbitrary bytes, drawn with the pictures, fonts,
// colours and texts of a resource folder. The input is the length of the style file
// (15 bits of two bytes, little-endian; the top bit asks for a 32-bit window), the
// style file and then the dialog file (each UTF-16 with its byte-order mark). The resource folder holds three pictures (bitmap ids
// "a.565a.conf": 16-bit with an alpha plane, "b.565.conf": 16-bit with a transparent
// colour, "c.conf": 32-bit with alpha in its pixels), the fonts "text.conf" and
// "big.conf", the colours "text" and "accent", and the language's texts "t1", "t2".
// The page is built, attached under the root, and drawn into a window bitmap of the
// depth asked for (16 or 32 bits, as the unit's screen) whole, then in part, and deleted.
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <vector>
#include "QZCommon.h"
#include "QZWriteLogFile.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "WceUiCommon.h"
#include "fuzz_files.h"
#include "fuzz_page.h"

namespace {

const WCHAR kDlgPath[] = u"\\pagedraw_fuzz\\wnd\\CWceUiDlg.dlg.xml";
const WCHAR kStylePath[] = u"\\pagedraw_fuzz\\wnd\\CWceUiDlg.style.xml";

// The pictures: pixels of a few colours, and an alpha plane that runs from clear to opaque.
bool WritePictures() {
  const int w = 24, h = 16;
  std::vector<WORD> bits16(w * h);
  std::vector<BYTE> alpha(w * h);
  std::vector<DWORD> bits32(w * h);
  for (int i = 0; i < w * h; ++i) {
    bits16[i] = WORD(i % 3 == 0 ? 0xF800 : i % 3 == 1 ? 0x07E0 : 0x001F);
    alpha[i] = BYTE(i * 255 / (w * h - 1));
    const DWORD a = alpha[i];
    bits32[i] = a << 24 | (a * (i % 7) / 7) << 16 | (a / 2) << 8 | a;  // premultiplied
  }
  CWceUi565Bitmap withAlpha, plain;
  CWceUi32Bitmap bmp32;
  return withAlpha.CreateDIB565(w, h, bits16.data(), alpha.data()) &&
         withAlpha.SaveFileAndAlpha(u"\\pagedraw_fuzz\\res\\bitmap\\a.bmp", u"\\pagedraw_fuzz\\res\\bitmap\\a.alpha") &&
         plain.CreateDIB565(w, h, bits16.data(), NULL) && plain.SaveFile(u"\\pagedraw_fuzz\\res\\bitmap\\b.bmp") &&
         bmp32.CreateDIB32(w, h, bits32.data(), TRUE) && bmp32.SaveFile(u"\\pagedraw_fuzz\\res\\bitmap\\c.bmp");
}

bool Setup() {
  QzCloseLogFile();
  const struct {
    LPCWSTR pPath;
    const char16_t* pText;
  } kFiles[] = {
      {u"\\pagedraw_fuzz\\res\\bitmap\\a.565a.conf", u"src=a.bmp\npa=true\n"},
      {u"\\pagedraw_fuzz\\res\\bitmap\\b.565.conf", u"src=b.bmp\ntc=00FF00\nca=200\n"},
      {u"\\pagedraw_fuzz\\res\\bitmap\\c.conf", u"src=c.bmp\npa=true\n"},
      {u"\\pagedraw_fuzz\\res\\font\\text.conf", u"height=22\nfacename=DejaVu Sans\n"},
      {u"\\pagedraw_fuzz\\res\\font\\big.conf", u"height=-60\nweight=700\nitalic=1\n"},
      {u"\\pagedraw_fuzz\\res\\color\\wceui.color", u"text=F2F6FA\naccent=5CC0F2\n"},
      {u"\\pagedraw_fuzz\\english.ini", u"t1=Volume\nt2=A longer text that does not fit in one line of a button\n"},
  };
  if (!QzMakeDir(u"\\pagedraw_fuzz\\wnd\\") || !QzMakeDir(u"\\pagedraw_fuzz\\res\\bitmap\\") ||
      !QzMakeDir(u"\\pagedraw_fuzz\\res\\font\\") || !QzMakeDir(u"\\pagedraw_fuzz\\res\\color\\"))
    return false;
  for (const auto& file : kFiles)
    if (!FuzzWriteText(file.pPath, file.pText)) return false;
  return WritePictures() && WceUiInit(GetModuleHandleW(NULL), u"\\pagedraw_fuzz\\wnd\\", u"\\pagedraw_fuzz\\res\\",
                                      u"\\pagedraw_fuzz\\english.ini", FALSE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReady = Setup();
  if (!s_bReady || size < 2 || size > (1u << 19)) return 0;
  const bool b32 = (data[1] & 0x80) != 0;
  const size_t nStyle = std::min(size - 2, size_t(data[0] | (data[1] & 0x7F) << 8));
  if (!FuzzWriteFile(kStylePath, data + 2, nStyle) || !FuzzWriteFile(kDlgPath, data + 2 + nStyle, size - 2 - nStyle))
    return 0;
  FuzzBuildAndDrawPage(b32);
  return 0;
}
