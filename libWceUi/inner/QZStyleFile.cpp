/*
 * Turns the style elements of an XML file into CWceUiStyle objects and its animate elements into
 * animation objects. LoadStyleFile has to succeed first: it parses the document and indexes the
 * elements under "style" in file order, which decides what style may build on what other. A style
 * is read on demand, laid over a copy of its base and kept in a cache that owns it until Clean,
 * while an animation is made anew for each request and belongs to the caller. Cache and index are
 * tied to the document, so loading another file drops all three.
 */
#include "QZStyleFile.h"
#include <new>
#include "QZCheck.h"
#include "QZGlobal.h"
#include "QZWriteLogFile.h"
#include "WceUiObject.h"
#include "WceUiStyle.h"
#include "WceUiWndAnimate.h"

namespace {

// A missing attribute counts as false, and so does any text other than "true" in whatever letter
// case, such as "1" or "yes".
BOOL IsTrue(LPCWSTR pValue) { return pValue && _wcsicmp(pValue, u"true") == 0; }

// Neither pointer may be NULL: callers make sure that the attribute exists before they compare it.
BOOL IsWord(LPCWSTR pValue, LPCWSTR pWord) { return _wcsicmp(pValue, pWord) == 0; }

// "0x" (lower-case x) followed by at least nMinDigits characters.
BOOL IsHexColorText(LPCWSTR pValue, size_t nMinDigits) {
  // With nMinDigits 1, "0x" alone has 2 units where 3 are needed and fails. The characters behind
  // the prefix are not examined, so "0xzz" passes, while "0XFF" does not.
  return pValue[0] == u'0' && pValue[1] == u'x' && wcslen(pValue) >= 2 + nMinDigits;
}

// Other node types are stepped over here and in NextElem, so every walk with the pair sees the
// same elements.
CWceUiXmlElem* FirstElem(CWceUiXmlElem* pParent) {
  CWceUiXmlElem* p = pParent->GetFirstChild();
  while (p && p->GetType() != XML_ELEM_NORMAL) p = p->GetNextSibling();
  return p;
}

CWceUiXmlElem* NextElem(CWceUiXmlElem* pElem) {
  CWceUiXmlElem* p = pElem->GetNextSibling();
  while (p && p->GetType() != XML_ELEM_NORMAL) p = p->GetNextSibling();
  return p;
}

// The opacity of an "alpha" or "mixcolor" filter: 0 to 255, 0 when absent.
BOOL ReadOpacity(LPCWSTR pStyleName, CWceUiXmlElem* pFilter, int* pnOpacity) {
  LPCWSTR pOpacity = pFilter->GetAttribute(u"opacity");
  // _wtol gives 0 for text that does not begin with a number, so such text passes as opacity 0,
  // while "-1" and "256" are refused. An absent attribute gives 0 too and never reaches the log
  // line with a NULL text.
  long nOpacity = pOpacity ? _wtol(pOpacity) : 0;
  if (nOpacity < 0 || nOpacity > 255) {
    QzWriteLogW(3, u"can not load style %s, %s is not valid alpha value", pStyleName, pOpacity);
    return FALSE;
  }
  *pnOpacity = (int)nOpacity;
  return TRUE;
}

}  // namespace

CQzStyleFile::CQzStyleFile() : m_StyleCache(10), m_ppStyleElems(NULL), m_nStyleElems(0), m_bLoaded(FALSE) {}

CQzStyleFile::~CQzStyleFile() { Clean(); }

// Pointers returned earlier by ReadStyleFromFile become invalid here. It also runs at the start of
// each load, so it has to work on an object that holds nothing.
void CQzStyleFile::Clean() {
  QZPOSITION pos = m_StyleCache.GetStartPosition();
  while (pos) {
    LPCWSTR pKey = NULL;
    CWceUiStyle* pStyle = NULL;
    m_StyleCache.GetNextAssoc(pos, pKey, pStyle);
    delete pStyle;
  }
  m_StyleCache.RemoveAll();
  m_XmlDoc.Clean();
  // Only the array is freed; the elements it points to belong to the document.
  delete[] m_ppStyleElems;
  m_ppStyleElems = NULL;
  m_nStyleElems = 0;
  m_bLoaded = FALSE;
}

// The old content goes before the new file is parsed, so a failed load leaves the object empty and
// not on its former file. A root without a "style" child, or with an empty one, still loads: the
// index then has 0 entries and every style name is reported as not found.
BOOL CQzStyleFile::LoadStyleFile(LPCWSTR pStyleFile) {
  if (!QZ_CHECK(NULL != pStyleFile)) return FALSE;
  Clean();
  if (!m_XmlDoc.LoadXmlFile(pStyleFile, FALSE)) {
    QzWriteLogW(3, u"CQzStyleFile::LoadStyleFile load xml file %s failed", pStyleFile);
    return FALSE;
  }
  CWceUiXmlElem* pRootElem = m_XmlDoc.GetRootElem();
  if (!QZ_CHECK(NULL != pRootElem)) {
    m_XmlDoc.Clean();
    return FALSE;
  }
  if (CWceUiXmlElem* pStyles = pRootElem->GetChildByName(u"style")) {
    int nCount = 0;
    // Counting first gives the array its exact size. The second walk must pick the same elements,
    // or it would write past the end.
    for (CWceUiXmlElem* p = FirstElem(pStyles); p; p = NextElem(p)) ++nCount;
    if (nCount > 0) {
      m_ppStyleElems = new (std::nothrow) CWceUiXmlElem*[nCount];
      if (!QZ_CHECK(NULL != m_ppStyleElems)) {
        m_XmlDoc.Clean();
        return FALSE;
      }
      for (CWceUiXmlElem* p = FirstElem(pStyles); p; p = NextElem(p)) m_ppStyleElems[m_nStyleElems++] = p;
    }
  }
  m_bLoaded = TRUE;
  return TRUE;
}

int CQzStyleFile::GetStyleNameIndex(LPCWSTR pStyleName) {
  if (!QZ_CHECK(NULL != pStyleName) || !QZ_CHECK(*pStyleName) || !QZ_CHECK(IsLoaded())) return -1;
  // The comparison respects letter case and the first match wins, so of two elements with the same
  // tag the later one is never found by name.
  for (int i = 0; i < m_nStyleElems; ++i) {
    if (wcscmp(m_ppStyleElems[i]->GetTagName(), pStyleName) == 0) return i;
  }
  return -1;
}

BOOL CQzStyleFile::GetStyleData(LPCWSTR pStyleName, CWceUiStyle* pStyle) {
  if (!QZ_CHECK(NULL != pStyleName) || !QZ_CHECK(*pStyleName) || !QZ_CHECK(IsLoaded()) || !QZ_CHECK(NULL != pStyle))
    return FALSE;
  // The caller receives a copy and the cache keeps its own object. On failure pStyle is left
  // untouched.
  CWceUiStyle* pFound = ReadStyleFromFile(pStyleName);
  if (!pFound) return FALSE;
  *pStyle = *pFound;
  return TRUE;
}

// The base of an element with "overwrite": it must stand earlier in the file.
// nOwn is the element's index (that of the first element with its tag).
BOOL CQzStyleFile::CheckOverwrite(CWceUiXmlElem* pStyleElem, int nOwn, LPCWSTR pBaseName, int* pnBase) {
  // Negative when LoadStyle is given an element whose tag is not in the index.
  if (nOwn < 0) return FALSE;
  int nBase = GetStyleNameIndex(pBaseName);
  if (nBase < 0) {
    QzWriteLogW(3, u"overwrite: can not find style %s", pBaseName);
    return FALSE;
  }
  // The strict order refuses a style that names itself and rules out cycles: an element at index 3
  // can build only on 0, 1 or 2. ReadStyleFromFile relies on this for the size of its chain array.
  if (nOwn <= nBase) {
    QzWriteLogW(3, u"style %s can not overwrite %s, not right order", pStyleElem->GetTagName(), pBaseName);
    return FALSE;
  }
  *pnBase = nBase;
  return TRUE;
}

// Takes over pStyle in both outcomes: the cache owns it on success, and it is deleted on failure.
// The caller must go on with the returned pointer only.
CWceUiStyle* CQzStyleFile::CacheStyle(LPCWSTR pStyleName, CWceUiStyle* pStyle) {
  if (!m_StyleCache.SetAt(pStyleName, pStyle, TRUE)) {
    delete pStyle;
    return NULL;
  }
  return pStyle;
}

// A chain of "overwrite" is read from its deepest style not yet cached upwards,
// without recursion, and every style of it is cached on the way; a failure at
// one level fails every style above it, each with its own line.
CWceUiStyle* CQzStyleFile::ReadStyleFromFile(LPCWSTR pStyleName) {
  if (!QZ_CHECK(NULL != pStyleName) || !QZ_CHECK(*pStyleName) || !QZ_CHECK(IsLoaded())) return NULL;
  CWceUiStyle* pCached = NULL;
  // The result belongs to the cache: callers must not delete it or keep it past Clean.
  if (m_StyleCache.Lookup(pStyleName, pCached)) return pCached;
  int nIndex = GetStyleNameIndex(pStyleName);
  if (nIndex < 0) {
    QzWriteLogW(3, u"Load style %s failed, can not find", pStyleName);
    return NULL;
  }
  // Indices fall strictly along a valid chain, so it has at most m_nStyleElems levels.
  int* pChain = new (std::nothrow) int[m_nStyleElems];
  if (!QZ_CHECK(NULL != pChain)) return NULL;
  int nLevels = 0;
  // Level 0 is the style asked for, higher levels are its bases. Take a, b over a, and c over b at
  // indices 0, 1 and 2: a request for c fills the chain with 2, 1, 0.
  pChain[nLevels++] = nIndex;
  CWceUiStyle* pBase = NULL;
  int nFailed = -1;  // the level that failed
  for (;;) {
    CWceUiXmlElem* pElem = m_ppStyleElems[pChain[nLevels - 1]];
    LPCWSTR pOverwrite = pElem->GetAttribute(u"overwrite");
    if (!pOverwrite) break;
    int nBase;
    if (!CheckOverwrite(pElem, pChain[nLevels - 1], pOverwrite, &nBase)) {
      nFailed = nLevels - 1;
      break;
    }
    // A cached base ends the walk, since it already contains everything from the styles beneath
    // it.
    if (m_StyleCache.Lookup(pOverwrite, pBase)) break;
    pChain[nLevels++] = nBase;
  }
  CWceUiStyle* pResult = NULL;
  if (nFailed < 0) {
    CWceUiStyle* pPrev = pBase;
    int nLevel = nLevels - 1;
    // Runs from the deepest base back to the requested style, so each level finds a finished one
    // to start from. In the example a is built first, then b on a copy of a, then c on a copy of
    // b.
    for (; nLevel >= 0; --nLevel) {
      CWceUiXmlElem* pElem = m_ppStyleElems[pChain[nLevel]];
      CWceUiStyle* pNew = new (std::nothrow) CWceUiStyle;
      if (!QZ_CHECK(NULL != pNew)) break;
      // The copy has to come before the sections, which overwrite just what the element mentions.
      if (pPrev) *pNew = *pPrev;
      if (!ApplySections(pNew, pElem)) {
        delete pNew;
        break;
      }
      // No delete when this fails, because CacheStyle has already disposed of pNew.
      pPrev = CacheStyle(pElem->GetTagName(), pNew);
      if (!pPrev) break;
    }
    if (nLevel < 0)
      pResult = pPrev;
    else
      nFailed = nLevel;
  }
  // Skipped on success, where nFailed is still -1. If b fails in the example, nFailed is 1 and the
  // lines name b and then c, while a stays cached.
  for (int nLevel = nFailed; nLevel >= 0; --nLevel)
    QzWriteLogW(3, u"can not load style %s", m_ppStyleElems[pChain[nLevel]]->GetTagName());
  delete[] pChain;
  return pResult;
}

// Fills a style of the caller's without caching it, though the base is read through the cache.
// Without "overwrite" the sections go on top of whatever pNewStyle already holds. After FALSE the
// style may be partly changed.
BOOL CQzStyleFile::LoadStyle(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem) {
  if (!QZ_CHECK(NULL != pNewStyle) || !QZ_CHECK(NULL != pStyleElem)) return FALSE;
  if (LPCWSTR pOverwrite = pStyleElem->GetAttribute(u"overwrite")) {
    int nBase;
    if (!CheckOverwrite(pStyleElem, GetStyleNameIndex(pStyleElem->GetTagName()), pOverwrite, &nBase)) return FALSE;
    if (!GetStyleData(pOverwrite, pNewStyle)) return FALSE;
  }
  return ApplySections(pNewStyle, pStyleElem);
}

BOOL CQzStyleFile::ApplySections(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem) {
  // The first section that fails stops the rest. An absent section counts as success and changes
  // nothing, which is how the values of the base come through.
  return LoadPosition(pNewStyle, pStyleElem) && LoadLayout(pNewStyle, pStyleElem) &&
         LoadText(pNewStyle, pStyleElem) && LoadBackground(pNewStyle, pStyleElem) &&
         LoadFilters(pNewStyle, pStyleElem) && LoadAdvProperties(pNewStyle, pStyleElem);
}

BOOL CQzStyleFile::LoadPosition(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem) {
  if (!QZ_CHECK(NULL != pNewStyle) || !QZ_CHECK(NULL != pStyleElem)) return FALSE;
  CWceUiXmlElem* pPosition = pStyleElem->GetChildByName(u"position");
  if (!pPosition) return TRUE;
  pNewStyle->SetPositionSet(TRUE);
  // The position is replaced as a whole: without "rect" an all-zero rectangle is passed on even if
  // the base had another, and without "way" the value is 0.
  RECT rc = {0, 0, 0, 0};
  LPCWSTR pWay = pPosition->GetAttribute(u"way");
  int nWay = pWay && IsWord(pWay, u"relative") ? 1 : 0;
  if (LPCWSTR pRect = pPosition->GetAttribute(u"rect")) {
    if (!ConvertRectStrToRect(pRect, &rc)) {
      QzWriteLogW(3, u"can not load style %s, %s is not a valid rect", pStyleElem->GetTagName(), pRect);
      return FALSE;
    }
  }
  pNewStyle->SetPosition(&rc, nWay);
  return TRUE;
}

BOOL CQzStyleFile::LoadLayout(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem) {
  if (!QZ_CHECK(NULL != pNewStyle) || !QZ_CHECK(NULL != pStyleElem)) return FALSE;
  CWceUiXmlElem* pLayout = pStyleElem->GetChildByName(u"layout");
  if (!pLayout) return TRUE;
  // Each attribute is handled on its own; a missing one leaves the inherited value and its mark
  // alone.
  if (LPCWSTR p = pLayout->GetAttribute(u"visibility")) {
    pNewStyle->SetVisibilitySet(TRUE);
    pNewStyle->SetVisible(IsTrue(p));
  }
  if (LPCWSTR p = pLayout->GetAttribute(u"disability")) {
    pNewStyle->SetDisabilitySet(TRUE);
    // The sense is reversed here: "true" disables, and any other text, such as "yes", enables.
    pNewStyle->SetEnabled(!IsTrue(p));
  }
  if (LPCWSTR p = pLayout->GetAttribute(u"container")) {
    pNewStyle->SetContainerSet(TRUE);
    pNewStyle->SetContainer(IsTrue(p));
  }
  return TRUE;
}

BOOL CQzStyleFile::LoadText(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem) {
  if (!QZ_CHECK(NULL != pNewStyle) || !QZ_CHECK(NULL != pStyleElem)) return FALSE;
  CWceUiXmlElem* pText = pStyleElem->GetChildByName(u"text");
  if (!pText) return TRUE;
  LPCWSTR pName = pStyleElem->GetTagName();
  if (LPCWSTR pResID = pText->GetAttribute(u"res-id")) {
    pNewStyle->SetTextResIDSet(TRUE);
    pNewStyle->SetTextResID(pResID);
  }
  if (LPCWSTR pColor = pText->GetAttribute(u"color")) {
    pNewStyle->SetTextColorSet(TRUE);
    // Text with the hexadecimal prefix is converted to a number here; any other text goes to the
    // overload that takes a string.
    if (IsHexColorText(pColor, 1))
      pNewStyle->SetTextColor(ConvertHexStrToColor(pColor));
    else
      pNewStyle->SetTextColor(pColor);
  }
  if (CWceUiXmlElem* pFont = pText->GetChildByName(u"font")) {
    pNewStyle->SetFontSet(TRUE);
    if (LPCWSTR pFontID = pFont->GetAttribute(u"id")) pNewStyle->GetFontCtrl()->SetFontFromRes(pFontID);
  }
  if (CWceUiXmlElem* pDrawText = pText->GetChildByName(u"drawtext")) {
    pNewStyle->SetDrawTextSet(TRUE);
    // Built up from 0, so a "drawtext" element replaces all format flags of the base, even those
    // it does not mention. The rectangle, in contrast, is set only when the attribute is given.
    UINT nFormat = 0;
    if (LPCWSTR pRect = pDrawText->GetAttribute(u"rect")) {
      RECT rc;
      if (!ConvertRectStrToRect(pRect, &rc)) {
        QzWriteLogW(3, u"can not load style %s, %s is not a valid rect", pName, pRect);
        return FALSE;
      }
      pNewStyle->GetDrawTextCtrl()->SetRect(&rc);
    }
    LPCWSTR pMultiline = pDrawText->GetAttribute(u"multiline");
    if (pMultiline && !IsTrue(pMultiline)) nFormat |= DT_SINGLELINE;
    // DrawText honours DT_BOTTOM and DT_VCENTER only together with DT_SINGLELINE, so both words
    // force a single line even when "multiline" is "true". DT_TOP and DT_LEFT are 0, hence "top"
    // and "left" add nothing. For example, valign "center" with align "right" gives 0x20 | 0x04 |
    // 0x02 = 0x26. An unknown word is logged and adds no flag, but the load goes on.
    if (LPCWSTR pVAlign = pDrawText->GetAttribute(u"valign")) {
      if (IsWord(pVAlign, u"bottom"))
        nFormat |= DT_SINGLELINE | DT_BOTTOM;
      else if (IsWord(pVAlign, u"center"))
        nFormat |= DT_SINGLELINE | DT_VCENTER;
      else if (!IsWord(pVAlign, u"top"))
        QzWriteLogW(3, u"can not load style %s, %s is not valid for valign", pName, pVAlign);
    }
    if (LPCWSTR pAlign = pDrawText->GetAttribute(u"align")) {
      if (IsWord(pAlign, u"right"))
        nFormat |= DT_RIGHT;
      else if (IsWord(pAlign, u"center"))
        nFormat |= DT_CENTER;
      else if (!IsWord(pAlign, u"left"))
        QzWriteLogW(3, u"can not load style %s, %s is not valid for align", pName, pAlign);
    }
    pNewStyle->GetDrawTextCtrl()->SetFormat(nFormat);
  }
  return TRUE;
}

BOOL CQzStyleFile::LoadBackground(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem) {
  if (!QZ_CHECK(NULL != pNewStyle) || !QZ_CHECK(NULL != pStyleElem)) return FALSE;
  CWceUiXmlElem* pBackground = pStyleElem->GetChildByName(u"background");
  if (!pBackground) return TRUE;
  LPCWSTR pName = pStyleElem->GetTagName();
  if (LPCWSTR pColor = pBackground->GetAttribute(u"color")) {
    pNewStyle->SetBgColorSet(TRUE);
    CWceUiBgColorCtrl* pBgColor = pNewStyle->GetBgColorCtrl();
    pBgColor->SetHasBgColor(TRUE);
    if (IsWord(pColor, u"transparent"))
      pBgColor->SetTransparent(TRUE);
    else if (IsHexColorText(pColor, 1))
      pBgColor->SetColor(ConvertHexStrToColor(pColor));
    else
      pBgColor->SetColor(pColor);
  }
  // A "background" without child elements, for instance one that gives just a colour, keeps the
  // images of the base.
  CWceUiXmlElem* pItemElem = FirstElem(pBackground);
  if (!pItemElem) return TRUE;
  pNewStyle->SetBgImagesSet(TRUE);
  CWceUiBgItemCtrl* pItems = pNewStyle->GetBgItemCtrl();
  // The list may have come with the copy of the base; clearing it makes the images of this element
  // replace the inherited ones and not join them.
  pItems->RemoveAll();
  for (; pItemElem; pItemElem = NextElem(pItemElem)) {
    // A fresh item in each round, so no attribute carries over from the image before.
    CWceUiBgItem item;
    if (LPCWSTR p = pItemElem->GetAttribute(u"common-index")) item.SetCommonIndex((int)_wtol(p));
    if (LPCWSTR p = pItemElem->GetAttribute(u"name")) item.SetName(p);
    if (LPCWSTR p = pItemElem->GetAttribute(u"id")) item.SetBitmapFromRes(p);
    RECT rc;
    if (LPCWSTR p = pItemElem->GetAttribute(u"src-rect")) {
      if (!ConvertRectStrToRect(p, &rc)) {
        QzWriteLogW(3, u"can not load style %s, %s is not a valid rect", pName, p);
        return FALSE;
      }
      item.SetSrcRect(&rc);
    }
    if (LPCWSTR p = pItemElem->GetAttribute(u"dst-rect")) {
      if (!ConvertRectStrToRect(p, &rc)) {
        QzWriteLogW(3, u"can not load style %s, %s is not a valid rect", pName, p);
        return FALSE;
      }
      item.SetDstRect(&rc);
    }
    // Centred both ways unless the attributes say otherwise. Left and top are the absence of a
    // flag: align "left" with valign "bottom" leaves WCEUI_ALIGN_BOTTOM alone.
    UINT nAlign = WCEUI_ALIGN_CENTER;
    if (LPCWSTR p = pItemElem->GetAttribute(u"align")) {
      if (IsWord(p, u"left"))
        nAlign = 0;
      else if (IsWord(p, u"right"))
        nAlign = WCEUI_ALIGN_RIGHT;
      else if (!IsWord(p, u"center"))
        QzWriteLogW(3, u"can not load style %s, %s is not valid for align", pName, p);
    }
    UINT nVAlign = WCEUI_ALIGN_VCENTER;
    if (LPCWSTR p = pItemElem->GetAttribute(u"valign")) {
      if (IsWord(p, u"top"))
        nVAlign = 0;
      else if (IsWord(p, u"bottom"))
        nVAlign = WCEUI_ALIGN_BOTTOM;
      else if (!IsWord(p, u"center"))
        QzWriteLogW(3, u"can not load style %s, %s is not valid for valign", pName, p);
    }
    item.SetAlign(nAlign | nVAlign);
    item.SetZoom(IsTrue(pItemElem->GetAttribute(u"zoom")));
    pItems->AddTail(item);
  }
  return TRUE;
}

BOOL CQzStyleFile::LoadFilters(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem) {
  if (!QZ_CHECK(NULL != pNewStyle) || !QZ_CHECK(NULL != pStyleElem)) return FALSE;
  CWceUiXmlElem* pFilters = pStyleElem->GetChildByName(u"filters");
  if (!pFilters) return TRUE;
  LPCWSTR pName = pStyleElem->GetTagName();
  if (CWceUiXmlElem* pAlpha = pFilters->GetChildByName(u"alpha")) {
    pNewStyle->SetAlphaFilterSet(TRUE);
    int nOpacity;
    if (!ReadOpacity(pName, pAlpha, &nOpacity)) return FALSE;
    // An "alpha" element without "enabled" passes FALSE, even if the base had the filter on.
    pNewStyle->GetAlphaFilterCtrl()->SetFilter(IsTrue(pAlpha->GetAttribute(u"enabled")), nOpacity);
  }
  if (CWceUiXmlElem* pMix = pFilters->GetChildByName(u"mixcolor")) {
    pNewStyle->SetMixColorSet(TRUE);
    int nOpacity;
    if (!ReadOpacity(pName, pMix, &nOpacity)) return FALSE;
    BOOL bEnabled = IsTrue(pMix->GetAttribute(u"enabled"));
    LPCWSTR pColor = pMix->GetAttribute(u"color");
    // An absent colour takes the numeric branch as 0, so SetFilterFromRes is not called with a
    // NULL name.
    if (pColor && !IsHexColorText(pColor, 1))
      pNewStyle->GetMixColorFilterCtrl()->SetFilterFromRes(bEnabled, pColor, nOpacity);
    else
      pNewStyle->GetMixColorFilterCtrl()->SetFilter(bEnabled, pColor ? ConvertHexStrToColor(pColor) : 0, nOpacity);
  }
  return TRUE;
}

BOOL CQzStyleFile::LoadAdvProperties(CWceUiStyle* pNewStyle, CWceUiXmlElem* pStyleElem) {
  if (!QZ_CHECK(NULL != pNewStyle) || !QZ_CHECK(NULL != pStyleElem)) return FALSE;
  CWceUiXmlElem* pAdv = pStyleElem->GetChildByName(u"adv-properties");
  if (!pAdv) return TRUE;
  if (LPCWSTR p = pAdv->GetAttribute(u"no-draw")) {
    pNewStyle->SetNoDrawSet(TRUE);
    pNewStyle->SetNoDraw(IsTrue(p));
  }
  if (LPCWSTR p = pAdv->GetAttribute(u"no-input")) {
    pNewStyle->SetNoInputSet(TRUE);
    pNewStyle->SetNoInput(IsTrue(p));
  }
  return TRUE;
}

CWceUiXmlElem* CQzStyleFile::GetAnimateElem(LPCWSTR pAnimateName) {
  if (!QZ_CHECK(NULL != pAnimateName) || !QZ_CHECK(*pAnimateName) || !QZ_CHECK(IsLoaded())) return NULL;
  CWceUiXmlElem* pRoot = m_XmlDoc.GetRootElem();
  if (!QZ_CHECK(NULL != pRoot)) return NULL;
  CWceUiXmlElem* pAnimate = pRoot->GetChildByName(u"animate");
  if (!pAnimate) {
    QzWriteLogW(3, u"Can not load animate element in style file");
    return NULL;
  }
  CWceUiXmlElem* pElem = pAnimate->GetChildByName(pAnimateName);
  if (!pElem) QzWriteLogW(3, u"Can not load %s element  in style file", pAnimateName);
  return pElem;
}

// Unlike GetAnimateElem, this writes no log line of its own when the file is not loaded or the
// element is missing, so it suits a test before GetWndAnimate.
BOOL CQzStyleFile::DoesHaveAnimate(LPCWSTR pName) {
  if (!QZ_CHECK(NULL != pName) || !QZ_CHECK(*pName)) return FALSE;
  if (!IsLoaded()) return FALSE;
  CWceUiXmlElem* pRoot = m_XmlDoc.GetRootElem();
  CWceUiXmlElem* pAnimate = pRoot ? pRoot->GetChildByName(u"animate") : NULL;
  return pAnimate && pAnimate->GetChildByName(pName) ? TRUE : FALSE;
}

CWceUiWndAnimate* CQzStyleFile::GetWndAnimate(LPCWSTR pName) {
  if (!QZ_CHECK(NULL != pName) || !QZ_CHECK(*pName)) return NULL;
  if (!IsLoaded()) {
    QzWriteLogW(3, u"CQzStyleFile::GetWndAnimate failed, the xml file is not loaded");
    return NULL;
  }
  CWceUiXmlElem* pElem = GetAnimateElem(pName);
  if (!pElem) {
    QzWriteLogW(3, u"Can not load animate item %s", pName);
    return NULL;
  }
  LPCWSTR pType = pElem->GetAttribute(u"type");
  if (!pType) {
    QzWriteLogW(3, u"Load animate %s failed, can not find type attribute", pName);
    return NULL;
  }
  // Each successful call gives the caller a new object to own; nothing here keeps a pointer to it.
  // The failures below delete it before they return NULL.
  CWceUiObject* pObject = WceUiCreateObject(pType);
  if (!pObject) {
    QzWriteLogW(3, u"Load animate %s failed, can not create object from type: %s", pName, pType);
    return NULL;
  }
  // The type name comes from the file and can denote some other class. static_cast checks nothing
  // at run time, so this test has to come before it.
  if (!pObject->IsKindOf(u"CWceUiWndAnimate")) {
    QzWriteLogW(3, u"Load animate %s failed, the type %s is not a kind of CWceUiWndAnimate", pName, pType);
    delete pObject;
    return NULL;
  }
  CWceUiWndAnimate* pNewAnimate = static_cast<CWceUiWndAnimate*>(pObject);
  // Init runs before SetName, so it cannot count on the name being set.
  if (!pNewAnimate->Init(pElem)) {
    QzWriteLogW(3, u"Load animate %s failed, call pNewAnimate->Init failed", pName);
    delete pNewAnimate;
    return NULL;
  }
  pNewAnimate->SetName(pName);
  return pNewAnimate;
}
