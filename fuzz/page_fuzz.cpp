// A page on arbitrary bytes: the bytes are a dialog file (UTF-16 with its byte-order
// mark), written into a window folder of the unit beside a small style file and the
// part every page includes. The page is built by class name as a program builds its
// pages (its layers and the controls they name, from their attributes), attached under
// the root, drawn into a window bitmap, and deleted.
#include <windows.h>
#include <cstdint>
#include "QZCommon.h"
#include "QZGVar.h"
#include "QZGlobalData.h"
#include "QZWriteLogFile.h"
#include "fuzz_files.h"
#include "fuzz_page.h"

namespace {

const WCHAR kDir[] = u"\\page_fuzz\\";
const WCHAR kDlgPath[] = u"\\page_fuzz\\CWceUiDlg.dlg.xml";

const char16_t kStyle[] =
    u"<root><style>\n"
    u"<page><position rect=\"0,0,800,480\"/><background color=\"0x102030\"/></page>\n"
    u"<title><position rect=\"0,0,800,60\"/><text color=\"0xffffff\"><drawtext align=\"center\"/></text></title>\n"
    u"<back_normal><position rect=\"0,0,80,60\"/><background color=\"0x405060\"/></back_normal>\n"
    u"<back_down overwrite=\"back_normal\"><background color=\"0x607080\"/></back_down>\n"
    u"<box><position way=\"relative\" rect=\"10,70,300,200\"/><background color=\"0xff0000\" alpha=\"128\"/></box>\n"
    u"<row><position way=\"relative\" rect=\"0,0,300,50\"/><text><drawtext align=\"left\"/></text></row>\n"
    u"</style></root>\n";
const char16_t kCommon[] =
    u"<text type=\"CWceUiLayer\" name=\"title\" style=\"title\"/>\n"
    u"<button type=\"CWceUiButton\" name=\"back\" style=\"back_normal\" down.style=\"back_down\"/>\n";

bool Setup() {
  QzCloseLogFile();
  CQzGlobalData* pData = QzGetGVar()->GetGlobalData();
  pData->SetInstance(GetModuleHandleW(NULL));
  return QzMakeDir(kDir) && pData->SetWndDir(kDir) && FuzzWriteText(u"\\page_fuzz\\CWceUiDlg.style.xml", kStyle) &&
         FuzzWriteText(u"\\page_fuzz\\common.dlg.inc", kCommon);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReady = Setup();
  if (!s_bReady || size > (1u << 18) || !FuzzWriteFile(kDlgPath, data, size)) return 0;
  FuzzBuildAndDrawPage(false);
  return 0;
}
