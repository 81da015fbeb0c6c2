// Parsing a typical dialog file: a page of a few hundred layers with their
// attributes, as the library reads at every page start.
#include <benchmark/benchmark.h>
#include <windows.h>
#include <string>
#include "WceUiXml.h"

namespace {

std::u16string Num(int n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// About 300 elements, 4 to 6 attributes each, three levels deep.
const std::u16string& DialogText() {
  static const std::u16string text = [] {
    std::u16string s = u"<?xml version=\"1.0\" encoding=\"unicode\"?>\r\n<!-- settings page -->\r\n"
                       u"<dlg name=\"main\" class=\"CSetBaseDlg\" rect=\"0,0,800,480\" style=\"dlg_bk\">\r\n";
    for (int g = 0; g < 20; ++g) {
      s += u"\t<layer name=\"group" + Num(g) + u"\" class=\"CWceUiLayer\" rect=\"0," + Num(g * 20) +
           u",800,60\" style=\"group_bk\" show=\"true\">\r\n";
      for (int i = 0; i < 14; ++i) {
        s += u"\t\t<button name=\"btn" + Num(g) + u"_" + Num(i) + u"\" class=\"CWceUiButton\" rect=\"" +
             Num(i * 50) + u" 5 48 48\" style=\"btn_normal\" text=\"IDS_ITEM_" + Num(i) + u"\" enable=\"true\"/>\r\n";
      }
      s += u"\t</layer>\r\n";
    }
    s += u"</dlg>\r\n";
    return s;
  }();
  return text;
}

void BM_XmlLoadStr(benchmark::State& state) {
  const std::u16string& text = DialogText();
  for (auto _ : state) {
    CWceUiXmlDoc doc;
    BOOL bOk = doc.LoadXmlStr(text.c_str(), FALSE);
    benchmark::DoNotOptimize(bOk);
    benchmark::DoNotOptimize(doc.GetRootElem());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size() * 2);
}
BENCHMARK(BM_XmlLoadStr);

// The file loader's path: the bytes of a file (byte-order mark, include scan).
void BM_XmlLoadMem(benchmark::State& state) {
  const std::u16string& text = DialogText();
  std::string bytes("\xFF\xFE", 2);
  for (char16_t c : text) {
    bytes += (char)(c & 0xFF);
    bytes += (char)(c >> 8);
  }
  for (auto _ : state) {
    CWceUiXmlDoc doc;
    BOOL bOk = doc.LoadXmlMem((const BYTE*)bytes.data(), (DWORD)bytes.size(), u"\\bin\\wnd\\main.dlg.xml", FALSE);
    benchmark::DoNotOptimize(bOk);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_XmlLoadMem);

// Looking up a page's controls by name, as the pages do after loading.
void BM_XmlLookup(benchmark::State& state) {
  CWceUiXmlDoc doc;
  doc.LoadXmlStr(DialogText().c_str(), FALSE);
  CWceUiXmlElem* pRoot = doc.GetRootElem();
  for (auto _ : state) benchmark::DoNotOptimize(pRoot->GetElemByPath(u"layer/button")->GetAttribute(u"rect"));
}
BENCHMARK(BM_XmlLookup);

// One tag of many attributes (a damaged or generated file): each new name is checked
// against those before it.
void BM_XmlManyAttributes(benchmark::State& state) {
  std::u16string text = u"<a";
  for (int i = 0; i < state.range(0); ++i) text += u" n" + Num(i) + u"='" + Num(i) + u"'";
  text += u"/>";
  for (auto _ : state) {
    CWceUiXmlDoc doc;
    BOOL bOk = doc.LoadXmlStr(text.c_str(), FALSE);
    benchmark::DoNotOptimize(bOk);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size() * 2);
}
BENCHMARK(BM_XmlManyAttributes)->Arg(8)->Arg(5000);

}  // namespace
