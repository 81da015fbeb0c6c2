// The records of the layer tree: a layer's, its controller's and a dialog's.
#pragma once
#include <windows.h>
#include "QZList.h"
#include "QZMap.h"
#include "QZStyleFile.h"
#include "QZWUniqueID.h"
#include "QuickString.h"
#include "WceUiDlg.h"
#include "WceUiHTList.h"
#include "WceUiLayer.h"
#include "WceUiLoadString.h"
#include "WceUiStyle.h"
#include "WceUiXml.h"

typedef CWceUiTypedHTList<CWceUiLayer> CWceUiLayerList;

class CWceUiLayerData {
 public:
  explicit CWceUiLayerData(CWceUiLayer* pOwner);

  CWceUiStyle m_Style;        // the own style, attached to the layer
  CWceUiStyle m_CommonStyle;  // not attached
  // The constructor may leave out members that have an initializer here; a new plain field needs
  // one too, or must be set there, as it would otherwise start undefined.
  CWceUiLayerCtrl* m_pLayerCtrl = NULL;
  CQuickString<16> m_strText;
  CWceUiLoadString m_LoadString;
  BOOL m_bReDraw = TRUE;
  CWceUiLayerList m_Children;  // first child lowest, last child topmost
  CWceUiLayer* m_pParent = NULL;
  CQuickString<16> m_strName;
  RECT m_rcNeedDraw = {0, 0, 0, 0};
  UINT m_nID = 0;
  BOOL m_bTextSet = FALSE;
  CWceUiGenericBitmap* m_pLayerBitmap = NULL;  // owned
  QZList<UINT> m_TimerIDs{10};
  QZList<UINT> m_MsgIDs{10};
  DWORD m_dwSpare = 0;

 private:
  // A copy would share the owned m_pLayerBitmap and leave it with two owners.
  CWceUiLayerData(const CWceUiLayerData&) = delete;
  CWceUiLayerData& operator=(const CWceUiLayerData&) = delete;
};

// The same type as CWceUiLayerList, so the compiler does not catch one being passed for the other.
typedef CWceUiTypedHTList<CWceUiLayer> CWceUiDrawList;
typedef CWceUiTypedHList<CWceUiLayer> CWceUiLayerHList;

class CWceUiLayerCtrlData {
 public:
  CWceUiLayerCtrlData();

  CWUniqueID m_IDs;
  // Holds bare pointers: an entry must go before its layer is deleted, or a lookup returns a
  // dangling pointer.
  QZMap<DWORD, CWceUiLayer*> m_IdMap{10};
  CWceUiRealWnd* m_pWindow = NULL;
  CWceUiDrawList m_DrawList;
  CWceUiLayerHList m_InputList;
  CWceUiLayerHList m_NeedDrawList;
  CWceUiLayer* m_pBody = NULL;  // owned

 private:
  // As with the layer's record, a copy would give m_pBody a second owner.
  CWceUiLayerCtrlData(const CWceUiLayerCtrlData&) = delete;
  CWceUiLayerCtrlData& operator=(const CWceUiLayerCtrlData&) = delete;
};

class CWceUiDlgData {
 public:
  CWceUiDlgData() {}

  CWceUiXmlDoc m_DlgDoc;
  CQzStyleFile m_StyleFile;
  // Zeros until a rectangle is stored, so m_bWndRectSet, not the contents, tells whether one was
  // read.
  RECT m_rcWnd = {0, 0, 0, 0};
  BOOL m_bWndRectSet = FALSE;  // a valid "windowrect" was read
  int m_DlgRunWay = DLG_RUN_NONE;
  BOOL m_bEndDialog = FALSE;
  int m_nResult = -1;

 private:
  CWceUiDlgData(const CWceUiDlgData&) = delete;
  CWceUiDlgData& operator=(const CWceUiDlgData&) = delete;
};
