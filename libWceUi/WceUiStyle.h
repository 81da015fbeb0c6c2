// CWceUiStyle: everything about a layer's look and layout that a style file can
// state, in groups, each with an is-set flag telling whether a style file named
// it, so that two styles can be merged group by group.
//
// A style attached to a layer (its owner) passes the position and the five layout
// and advanced values to the layer's setters and getters, which write the same
// fields of the record and then rebuild the controller's lists and invalidate.
#pragma once
#include <windows.h>
#include "QuickString.h"
#include "WceUiBgColorCtrl.h"
#include "WceUiBgItem.h"
#include "WceUiDrawTextCtrl.h"
#include "WceUiFilterCtrl.h"
#include "WceUiFontCtrl.h"
#include "WceUiLoadColor.h"

class CWceUiLayer;

struct CWceUiStyleData {
  RECT m_rcPosition = {0, 0, 0, 0};
  int m_nPosWay = 0;  // 0 window coordinates, 1 relative to the parent's top-left corner
  BOOL m_bVisible = TRUE;
  BOOL m_bEnabled = TRUE;
  BOOL m_bContainer = FALSE;
  BOOL m_bNoDraw = FALSE;
  BOOL m_bNoInput = FALSE;
  CWceUiLoadColor m_TextColor;
  CQuickString<16> m_strTextResID;
  CWceUiFontCtrl m_FontCtrl;
  CWceUiDrawTextCtrl m_DrawTextCtrl;
  CWceUiBgColorCtrl m_BgColorCtrl;
  CWceUiBgItemCtrl m_BgItemCtrl;
  CWceUiAlphaFilterCtrl m_AlphaFilterCtrl;
  CWceUiMixColorFilterCtrl m_MixColorFilterCtrl;
  CWceUiLayer* m_pOwnerLayer = NULL;  // not owned

  BOOL m_bPositionSet = FALSE;
  BOOL m_bVisibilitySet = FALSE;
  BOOL m_bDisabilitySet = FALSE;
  BOOL m_bContainerSet = FALSE;
  BOOL m_bTextColorSet = FALSE;
  BOOL m_bTextResIDSet = FALSE;
  BOOL m_bNoDrawSet = FALSE;
  BOOL m_bNoInputSet = FALSE;
  BOOL m_bReservedSet = FALSE;
  BOOL m_bFontSet = FALSE;
  BOOL m_bDrawTextSet = FALSE;
  BOOL m_bBgColorSet = FALSE;
  BOOL m_bBgImagesSet = FALSE;
  BOOL m_bAlphaFilterSet = FALSE;
  BOOL m_bMixColorSet = FALSE;
};

#define WCEUI_STYLE_FLAG(Name, member)                         \
  void Set##Name(BOOL b) {                                     \
    if (CWceUiStyleData* p = GetData()) p->member = b;         \
  }                                                            \
  BOOL Get##Name() const {                                     \
    const CWceUiStyleData* p = GetData();                      \
    return p ? p->member : FALSE;                              \
  }

class CWceUiStyle {
 public:
  CWceUiStyle();
  // A new, unattached style with the values and flags of rhs.
  CWceUiStyle(const CWceUiStyle& rhs);
  virtual ~CWceUiStyle();
  CWceUiStyle& operator=(const CWceUiStyle& rhs);

  CWceUiStyleData* GetData() const;
  void DoCopy(const CWceUiStyle& rhs);
  void CopyFlags(const CWceUiStyle& rhs);
  void SetAllFlags();
  void ClearFlags();
  // Each group from first when first's flag of the group is set, else from
  // second; the background items always from second; the flags of second.
  void MergeStyle(const CWceUiStyle& first, const CWceUiStyle& second);

  void SetOwnerLayer(CWceUiLayer* pLayer);

  void SetPosition(const RECT* lpRect, int nPosWay);
  int GetPosition(RECT* lpRect) const;
  void SetVisible(BOOL bVisible);
  BOOL IsVisible() const;
  void SetEnabled(BOOL bEnabled);
  BOOL IsEnabled() const;
  void SetContainer(BOOL bContainer);
  BOOL IsContainer() const;
  void SetNoDraw(BOOL bNoDraw);
  BOOL IsNoDraw() const;
  void SetNoInput(BOOL bNoInput);
  BOOL IsNoInput() const;

  void SetTextColor(LPCWSTR pColorID);
  void SetTextColor(COLORREF crColor);
  COLORREF GetTextColor();
  void SetTextResID(LPCWSTR pTextResID);
  LPCWSTR GetTextResID() const;

  CWceUiFontCtrl* GetFontCtrl() const;
  CWceUiDrawTextCtrl* GetDrawTextCtrl() const;
  CWceUiBgColorCtrl* GetBgColorCtrl() const;
  CWceUiBgItemCtrl* GetBgItemCtrl() const;
  CWceUiAlphaFilterCtrl* GetAlphaFilterCtrl() const;
  CWceUiMixColorFilterCtrl* GetMixColorFilterCtrl() const;

  WCEUI_STYLE_FLAG(PositionSet, m_bPositionSet)
  WCEUI_STYLE_FLAG(VisibilitySet, m_bVisibilitySet)
  WCEUI_STYLE_FLAG(DisabilitySet, m_bDisabilitySet)
  WCEUI_STYLE_FLAG(ContainerSet, m_bContainerSet)
  WCEUI_STYLE_FLAG(TextColorSet, m_bTextColorSet)
  WCEUI_STYLE_FLAG(TextResIDSet, m_bTextResIDSet)
  WCEUI_STYLE_FLAG(NoDrawSet, m_bNoDrawSet)
  WCEUI_STYLE_FLAG(NoInputSet, m_bNoInputSet)
  WCEUI_STYLE_FLAG(ReservedSet, m_bReservedSet)
  WCEUI_STYLE_FLAG(FontSet, m_bFontSet)
  WCEUI_STYLE_FLAG(DrawTextSet, m_bDrawTextSet)
  WCEUI_STYLE_FLAG(BgColorSet, m_bBgColorSet)
  WCEUI_STYLE_FLAG(BgImagesSet, m_bBgImagesSet)
  WCEUI_STYLE_FLAG(AlphaFilterSet, m_bAlphaFilterSet)
  WCEUI_STYLE_FLAG(MixColorSet, m_bMixColorSet)

 private:
  CWceUiStyleData* m_pData;
};

#undef WCEUI_STYLE_FLAG
