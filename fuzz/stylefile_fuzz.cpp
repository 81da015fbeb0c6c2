// Fuzz target of the style file: the bytes are a dialog's style file (UTF-16 with
// its byte-order mark). They are written to a file of the unit and loaded; then
// every style the file names is read twice (from the file, then from the cache)
// and every animation it names is created.
#include <windows.h>
#include <cstdint>
#include "QZStyleFile.h"
#include "WceUiStyle.h"
#include "WceUiWndAnimate.h"
#include "WceUiXml.h"
#include "fuzz_files.h"

namespace {

const WCHAR kPath[] = u"\\stylefile_fuzz.style.xml";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20) || !FuzzWriteFile(kPath, data, size)) return 0;
  CQzStyleFile file;
  if (!file.LoadStyleFile(kPath)) return 0;
  // The names, from a second parse of the same text.
  CWceUiXmlDoc doc;
  if (!doc.LoadXmlFile(kPath, FALSE) || !doc.GetRootElem()) return 0;
  if (CWceUiXmlElem* pStyles = doc.GetRootElem()->GetChildByName(u"style")) {
    for (CWceUiXmlElem* p = pStyles->GetFirstChild(); p; p = p->GetNextSibling()) {
      if (p->GetType() != XML_ELEM_NORMAL || !*p->GetTagName()) continue;
      CWceUiStyle style, again;
      if (file.GetStyleData(p->GetTagName(), &style)) {
        file.GetStyleData(p->GetTagName(), &again);
        style.GetTextColor();
        style.GetBgColorCtrl()->GetColor();
      }
    }
  }
  if (CWceUiXmlElem* pAnimate = doc.GetRootElem()->GetChildByName(u"animate")) {
    for (CWceUiXmlElem* p = pAnimate->GetFirstChild(); p; p = p->GetNextSibling()) {
      if (p->GetType() != XML_ELEM_NORMAL || !*p->GetTagName()) continue;
      delete file.GetWndAnimate(p->GetTagName());
    }
  }
  return 0;
}
