// Fuzz target of the XML document: the bytes are a dialog or style file in memory
// (byte-order mark, UTF-16 text, include lines). Include lines point into a folder
// that does not exist, so they fail as unreadable. A document that loads must
// save, and its saved text must parse back and save to the same text again.
#include <windows.h>
#include <cstdint>
#include <cstdlib>
#include "QZWriteLogFile.h"
#include "WceUiXml.h"

namespace {

void SaveParsesBack(CWceUiXmlDoc& doc, BOOL bKeepComments) {
  LPWSTR pSaved = NULL;
  // A refused save (a name the parser would read differently) is a defined result.
  if (!doc.SaveToString(&pSaved)) return;
  if (pSaved[0] != 0) {
    CWceUiXmlDoc again;
    if (!again.LoadXmlStr(pSaved, bKeepComments)) abort();
    LPWSTR pSavedAgain = NULL;
    if (!again.SaveToString(&pSavedAgain)) abort();
    if (wcscmp(pSaved, pSavedAgain) != 0) abort();
    delete[] pSavedAgain;
  }
  delete[] pSaved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every malformed input writes log lines; the fuzzer runs without the log file.
  static const bool bLogClosed = (QzCloseLogFile(), true);
  (void)bLogClosed;
  if (size > (1u << 20)) return 0;
  const BOOL bKeepComments = size > 0 && (data[size - 1] & 1);
  CWceUiXmlDoc doc;
  if (!doc.LoadXmlMem(data, (DWORD)size, u"\\fuzz_missing_folder\\doc.xml", bKeepComments)) return 0;
  if (CWceUiXmlElem* pRoot = doc.GetRootElem()) {
    pRoot->GetAttribute(u"name");
    pRoot->GetElemByPath(u"layer/item");
    for (CWceUiXmlElem* p = pRoot->GetFirstChild(); p != NULL; p = pRoot->NextChild(p)) p->GetChildByName(u"x");
  }
  SaveParsesBack(doc, bKeepComments);
  return 0;
}
