/*
 * Holds a layer's look and layout in one heap record and copies or merges such records group by
 * group. The accessors go through GetData, which yields null when the record could not be
 * allocated, so each caller tests the pointer. With an owner layer attached and the layer class
 * available, position, visibility, enabling, container, no-draw and no-input are set through the
 * layer; the other groups are written straight into the record. The is-set flags live beside the
 * values, and the value setters do not touch them.
 */
#include "WceUiStyle.h"
#include <new>
#include "QZCheck.h"
#include "QZDrawStamp.h"

// The layer's setters and getters for an attached style. Until the layer class
// is part of the library no style can be attached, and the fields are used.
#if __has_include("WceUiLayer.h")
#include "WceUiLayer.h"
#define WCEUI_STYLE_HAS_LAYER 1
#else
#define WCEUI_STYLE_HAS_LAYER 0
#endif

// nothrow leaves m_pData null when memory runs out. Setters then do nothing, and getters return
// FALSE, 0, NULL or an empty string.
CWceUiStyle::CWceUiStyle() : m_pData(new (std::nothrow) CWceUiStyleData) { ClearFlags(); }

CWceUiStyle::CWceUiStyle(const CWceUiStyle& rhs) : m_pData(new (std::nothrow) CWceUiStyleData) { DoCopy(rhs); }

CWceUiStyle::~CWceUiStyle() { delete m_pData; }

CWceUiStyle& CWceUiStyle::operator=(const CWceUiStyle& rhs) {
  if (this != &rhs) DoCopy(rhs);
  return *this;
}

// Every read and write of a style passes here: each counts as a change of what
// layers draw (the groups are handed out to be changed in place), except while
// this thread draws a layer tree (WceUiRecordHandedOut).
CWceUiStyleData* CWceUiStyle::GetData() const {
  WceUiRecordHandedOut();
  QZ_CHECK(NULL != m_pData);
  return m_pData;
}

// The owner pointer is not copied: this style keeps its own layer or none, and if it has one, the
// first six values go through that layer. A missing record on either side leaves this style as it
// was, flags included.
void CWceUiStyle::DoCopy(const CWceUiStyle& rhs) {
  CWceUiStyleData* pData = GetData();
  CWceUiStyleData* pRhs = rhs.GetData();
  if (!pData || !pRhs || pData == pRhs) return;
  SetPosition(&pRhs->m_rcPosition, pRhs->m_nPosWay);
  SetVisible(pRhs->m_bVisible);
  SetEnabled(pRhs->m_bEnabled);
  SetContainer(pRhs->m_bContainer);
  SetNoDraw(pRhs->m_bNoDraw);
  SetNoInput(pRhs->m_bNoInput);
  pData->m_TextColor = pRhs->m_TextColor;
  pData->m_strTextResID = pRhs->m_strTextResID;
  pData->m_FontCtrl = pRhs->m_FontCtrl;
  pData->m_DrawTextCtrl = pRhs->m_DrawTextCtrl;
  pData->m_BgColorCtrl = pRhs->m_BgColorCtrl;
  pData->m_BgItemCtrl = pRhs->m_BgItemCtrl;
  pData->m_AlphaFilterCtrl = pRhs->m_AlphaFilterCtrl;
  pData->m_MixColorFilterCtrl = pRhs->m_MixColorFilterCtrl;
  // The flags are copied too, so that the copy takes part in a later merge exactly as rhs would.
  CopyFlags(rhs);
}

void CWceUiStyle::CopyFlags(const CWceUiStyle& rhs) {
  CWceUiStyleData* pData = GetData();
  CWceUiStyleData* pRhs = rhs.GetData();
  if (!pData || !pRhs) return;
  pData->m_bPositionSet = pRhs->m_bPositionSet;
  pData->m_bVisibilitySet = pRhs->m_bVisibilitySet;
  pData->m_bDisabilitySet = pRhs->m_bDisabilitySet;
  pData->m_bContainerSet = pRhs->m_bContainerSet;
  pData->m_bTextColorSet = pRhs->m_bTextColorSet;
  pData->m_bTextResIDSet = pRhs->m_bTextResIDSet;
  pData->m_bNoDrawSet = pRhs->m_bNoDrawSet;
  pData->m_bNoInputSet = pRhs->m_bNoInputSet;
  pData->m_bReservedSet = pRhs->m_bReservedSet;
  pData->m_bFontSet = pRhs->m_bFontSet;
  pData->m_bDrawTextSet = pRhs->m_bDrawTextSet;
  pData->m_bBgColorSet = pRhs->m_bBgColorSet;
  pData->m_bBgImagesSet = pRhs->m_bBgImagesSet;
  pData->m_bAlphaFilterSet = pRhs->m_bAlphaFilterSet;
  pData->m_bMixColorSet = pRhs->m_bMixColorSet;
}

namespace {

// Writes all fifteen flags. A flag added to the record has to be added here and in CopyFlags, or
// it would keep its old value after a clear or a copy.
void SetFlags(CWceUiStyleData* pData, BOOL b) {
  pData->m_bPositionSet = pData->m_bVisibilitySet = pData->m_bDisabilitySet = pData->m_bContainerSet = b;
  pData->m_bTextColorSet = pData->m_bTextResIDSet = pData->m_bNoDrawSet = pData->m_bNoInputSet = b;
  pData->m_bReservedSet = pData->m_bFontSet = pData->m_bDrawTextSet = pData->m_bBgColorSet = b;
  pData->m_bBgImagesSet = pData->m_bAlphaFilterSet = pData->m_bMixColorSet = b;
}

}  // namespace

void CWceUiStyle::SetAllFlags() {
  if (CWceUiStyleData* pData = GetData()) SetFlags(pData, TRUE);
}

void CWceUiStyle::ClearFlags() {
  if (CWceUiStyleData* pData = GetData()) SetFlags(pData, FALSE);
}

// Example: if first has only its position flag set, the result gets first's rectangle and position
// way and second's values for everything else. If this style has an owner layer, the layout values
// reach that layer as they are merged.
void CWceUiStyle::MergeStyle(const CWceUiStyle& first, const CWceUiStyle& second) {
  CWceUiStyleData* pData = GetData();
  const CWceUiStyleData* p1 = first.GetData();
  const CWceUiStyleData* p2 = second.GetData();
  if (!pData || !p1 || !p2) return;
  // Picks the first style's record for a group whose flag the first style sets.
  auto pick = [&](BOOL CWceUiStyleData::*pFlag) { return p1->*pFlag ? p1 : p2; };

  // The rectangle and its position way share one flag and must come from the same record, since
  // the way says how the coordinates are meant.
  const CWceUiStyleData* p = pick(&CWceUiStyleData::m_bPositionSet);
  SetPosition(&p->m_rcPosition, p->m_nPosWay);
  SetVisible(pick(&CWceUiStyleData::m_bVisibilitySet)->m_bVisible);
  SetEnabled(pick(&CWceUiStyleData::m_bDisabilitySet)->m_bEnabled);
  SetContainer(pick(&CWceUiStyleData::m_bContainerSet)->m_bContainer);

  SetTextResID(pick(&CWceUiStyleData::m_bTextResIDSet)->m_strTextResID.GetString());
  pData->m_TextColor = pick(&CWceUiStyleData::m_bTextColorSet)->m_TextColor;
  pData->m_FontCtrl = pick(&CWceUiStyleData::m_bFontSet)->m_FontCtrl;
  pData->m_DrawTextCtrl = pick(&CWceUiStyleData::m_bDrawTextSet)->m_DrawTextCtrl;

  pData->m_BgColorCtrl = pick(&CWceUiStyleData::m_bBgColorSet)->m_BgColorCtrl;
  pData->m_BgItemCtrl = p2->m_BgItemCtrl;

  pData->m_AlphaFilterCtrl = pick(&CWceUiStyleData::m_bAlphaFilterSet)->m_AlphaFilterCtrl;
  pData->m_MixColorFilterCtrl = pick(&CWceUiStyleData::m_bMixColorSet)->m_MixColorFilterCtrl;

  SetNoDraw(pick(&CWceUiStyleData::m_bNoDrawSet)->m_bNoDraw);
  SetNoInput(pick(&CWceUiStyleData::m_bNoInputSet)->m_bNoInput);
  // The flags go last: when this style is itself first, copying them earlier would change what the
  // picks above choose.
  CopyFlags(second);
}

// Only stores the pointer: values already in the record are not pushed to the layer, and NULL
// makes the setters write the record again. The layer is not owned, so if the style outlives it,
// the pointer has to be reset here first.
void CWceUiStyle::SetOwnerLayer(CWceUiLayer* pLayer) {
  if (CWceUiStyleData* pData = GetData()) pData->m_pOwnerLayer = pLayer;
}

void CWceUiStyle::SetPosition(const RECT* lpRect, int nPosWay) {
  CWceUiStyleData* pData = GetData();
  if (!QZ_CHECK(NULL != lpRect) || !pData) return;
#if WCEUI_STYLE_HAS_LAYER
  // The layer's setter writes the record itself, hence the return. If it called SetPosition on
  // this style in turn, the call would come straight back here.
  if (pData->m_pOwnerLayer) {
    pData->m_pOwnerLayer->SetLayerPosition(lpRect, nPosWay, TRUE);
    return;
  }
#endif
  pData->m_rcPosition = *lpRect;
  pData->m_nPosWay = nPosWay;
}

// Reads the record even with an owner attached, since the layer writes its position there. A
// missing rectangle or record gives 0, which is also a valid position way.
int CWceUiStyle::GetPosition(RECT* lpRect) const {
  CWceUiStyleData* pData = GetData();
  if (!QZ_CHECK(NULL != lpRect) || !pData) return 0;
  *lpRect = pData->m_rcPosition;
  return pData->m_nPosWay;
}

#if WCEUI_STYLE_HAS_LAYER
// Both macros need a local pData already tested for null, and they return from the enclosing
// method, so the code after them runs only for a style without an owner. They expand to a complete
// statement and are used without a semicolon.
#define WCEUI_STYLE_FORWARD_SET(call)          \
  if (pData->m_pOwnerLayer) {                  \
    pData->m_pOwnerLayer->call;                \
    return;                                    \
  }
#define WCEUI_STYLE_FORWARD_GET(call) \
  if (pData->m_pOwnerLayer) return pData->m_pOwnerLayer->call;
#else
#define WCEUI_STYLE_FORWARD_SET(call)
#define WCEUI_STYLE_FORWARD_GET(call)
#endif

void CWceUiStyle::SetVisible(BOOL bVisible) {
  CWceUiStyleData* pData = GetData();
  if (!pData) return;
  WCEUI_STYLE_FORWARD_SET(ShowLayer(bVisible, FALSE))
  pData->m_bVisible = bVisible;
}

BOOL CWceUiStyle::IsVisible() const {
  CWceUiStyleData* pData = GetData();
  if (!pData) return FALSE;
  WCEUI_STYLE_FORWARD_GET(IsLayerVisible())
  return pData->m_bVisible;
}

void CWceUiStyle::SetEnabled(BOOL bEnabled) {
  CWceUiStyleData* pData = GetData();
  if (!pData) return;
  WCEUI_STYLE_FORWARD_SET(EnableLayer(bEnabled, FALSE))
  pData->m_bEnabled = bEnabled;
}

BOOL CWceUiStyle::IsEnabled() const {
  CWceUiStyleData* pData = GetData();
  if (!pData) return FALSE;
  WCEUI_STYLE_FORWARD_GET(IsLayerEnabled())
  return pData->m_bEnabled;
}

void CWceUiStyle::SetContainer(BOOL bContainer) {
  CWceUiStyleData* pData = GetData();
  if (!pData) return;
  WCEUI_STYLE_FORWARD_SET(SetLayerContainer(bContainer))
  pData->m_bContainer = bContainer;
}

BOOL CWceUiStyle::IsContainer() const {
  CWceUiStyleData* pData = GetData();
  if (!pData) return FALSE;
  WCEUI_STYLE_FORWARD_GET(IsLayerContainer())
  return pData->m_bContainer;
}

void CWceUiStyle::SetNoDraw(BOOL bNoDraw) {
  CWceUiStyleData* pData = GetData();
  if (!pData) return;
  WCEUI_STYLE_FORWARD_SET(SetLayerNoDraw(bNoDraw))
  pData->m_bNoDraw = bNoDraw;
}

BOOL CWceUiStyle::IsNoDraw() const {
  CWceUiStyleData* pData = GetData();
  if (!pData) return FALSE;
  WCEUI_STYLE_FORWARD_GET(IsLayerNoDraw())
  return pData->m_bNoDraw;
}

void CWceUiStyle::SetNoInput(BOOL bNoInput) {
  CWceUiStyleData* pData = GetData();
  if (!pData) return;
  WCEUI_STYLE_FORWARD_SET(SetLayerNoInput(bNoInput))
  pData->m_bNoInput = bNoInput;
}

BOOL CWceUiStyle::IsNoInput() const {
  CWceUiStyleData* pData = GetData();
  if (!pData) return FALSE;
  WCEUI_STYLE_FORWARD_GET(IsLayerNoInput())
  return pData->m_bNoInput;
}

// A null or empty colour ID is reported, and the old colour stays.
void CWceUiStyle::SetTextColor(LPCWSTR pColorID) {
  CWceUiStyleData* pData = GetData();
  if (!QZ_CHECK(NULL != pColorID) || !QZ_CHECK(*pColorID) || !pData) return;
  pData->m_TextColor.SetColor(pColorID);
}

void CWceUiStyle::SetTextColor(COLORREF crColor) {
  if (CWceUiStyleData* pData = GetData()) pData->m_TextColor.SetColor(crColor);
}

COLORREF CWceUiStyle::GetTextColor() {
  CWceUiStyleData* pData = GetData();
  return pData ? pData->m_TextColor.GetColor() : 0;
}

void CWceUiStyle::SetTextResID(LPCWSTR pTextResID) {
  CWceUiStyleData* pData = GetData();
  if (!pData) return;
  WceUiDrawStateChanged();
  pData->m_strTextResID.SetString(pTextResID ? pTextResID : u"");
}

LPCWSTR CWceUiStyle::GetTextResID() const {
  CWceUiStyleData* pData = GetData();
  return pData ? pData->m_strTextResID.GetString() : u"";
}

// This getter and the five below hand out the address of a group inside the record, which dies
// with the style. Changes made through the pointer leave the is-set flag alone, so a caller that
// wants the group to count in a merge sets the flag too.
CWceUiFontCtrl* CWceUiStyle::GetFontCtrl() const {
  CWceUiStyleData* pData = GetData();
  return pData ? &pData->m_FontCtrl : NULL;
}
CWceUiDrawTextCtrl* CWceUiStyle::GetDrawTextCtrl() const {
  CWceUiStyleData* pData = GetData();
  return pData ? &pData->m_DrawTextCtrl : NULL;
}
CWceUiBgColorCtrl* CWceUiStyle::GetBgColorCtrl() const {
  CWceUiStyleData* pData = GetData();
  return pData ? &pData->m_BgColorCtrl : NULL;
}
CWceUiBgItemCtrl* CWceUiStyle::GetBgItemCtrl() const {
  CWceUiStyleData* pData = GetData();
  return pData ? &pData->m_BgItemCtrl : NULL;
}
CWceUiAlphaFilterCtrl* CWceUiStyle::GetAlphaFilterCtrl() const {
  CWceUiStyleData* pData = GetData();
  return pData ? &pData->m_AlphaFilterCtrl : NULL;
}
CWceUiMixColorFilterCtrl* CWceUiStyle::GetMixColorFilterCtrl() const {
  CWceUiStyleData* pData = GetData();
  return pData ? &pData->m_MixColorFilterCtrl : NULL;
}
