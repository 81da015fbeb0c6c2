// CQzStyleFile: a dialog's style file. It hands out named styles (with single
// inheritance through "overwrite" and a cache of the styles already read) and
// creates the dialog's window animations by name.
//
//   <root>
//     <style>
//       <name overwrite="earlier-name"> position, layout, text, background,
//                                       filters, adv-properties sections </name>
//     </style>
//     <animate> <in type="CWceUiSliderAni" .../> </animate>
//   </root>
//
// Style names compare exactly; element, attribute and value words without case.
#pragma once
#include <windows.h>
#include "QZMapStringToType.h"
#include "WceUiXml.h"

class CWceUiStyle;
class CWceUiWndAnimate;

class CQzStyleFile {
 public:
  CQzStyleFile();
  ~CQzStyleFile();

  BOOL LoadStyleFile(LPCWSTR pStyleFile);
  BOOL IsLoaded() const { return m_bLoaded; }
  void Clean();

  // *pStyle = the named style (read once, then copied from the cache).
  BOOL GetStyleData(LPCWSTR pStyleName, CWceUiStyle* pStyle);
  // The cached style of the name, read now when needed; it belongs to the cache.
  CWceUiStyle* ReadStyleFromFile(LPCWSTR pStyleName);
  // Applies the base style (when the element names one) and the element's sections.
  BOOL LoadStyle(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem);
  int GetStyleNameIndex(LPCWSTR pStyleName);

  BOOL LoadPosition(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem);
  BOOL LoadLayout(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem);
  BOOL LoadText(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem);
  BOOL LoadBackground(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem);
  BOOL LoadFilters(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem);
  BOOL LoadAdvProperties(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem);

  // A new animation (owned by the caller) of the "animate" child named pName, or NULL.
  CWceUiWndAnimate* GetWndAnimate(LPCWSTR pName);
  CWceUiXmlElem* GetAnimateElem(LPCWSTR pAnimateName);
  BOOL DoesHaveAnimate(LPCWSTR pName);

  // The number of styles in the cache.
  int GetCachedCount() const { return m_StyleCache.GetCount(); }

 private:
  CQzStyleFile(const CQzStyleFile&) = delete;
  CQzStyleFile& operator=(const CQzStyleFile&) = delete;
  BOOL ApplySections(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem);
  BOOL CheckOverwrite(CWceUiXmlElem* pStyleElem, int nOwn, LPCWSTR pBaseName, int* pnBase);
  CWceUiStyle* CacheStyle(LPCWSTR pStyleName, CWceUiStyle* pStyle);

  CWceUiXmlDoc m_XmlDoc;
  QZMapStringToType<CWceUiStyle*> m_StyleCache;
  CWceUiXmlElem** m_ppStyleElems;
  int m_nStyleElems;
  BOOL m_bLoaded;
};
