// CWceUiLayerCtrl: the layer tree of one host window. It owns the invisible root
// layer "__root_of_body__" (id 1), whose children are the open dialogs (the last
// child is the topmost), creates dialogs and layers by class name, gives every
// layer a unique 16-bit id, and keeps three intrusive lists over the tree:
//   draw list       every layer, root first, in pre-order
//   input list      the layers of the topmost dialog that take pen input, topmost first
//   need-draw list  the layers the last draw pass drew, bottom first
// Its draw pass skips layers that opaque layers above them hide.
#pragma once
#include <windows.h>

class CWceUiLayer;
class CWceUiDlg;
class CWceUiRealWnd;
class CWceUiGenericBitmap;
class CWceUiLayerCtrlData;

#define WCEUI_ROOT_LAYER_NAME u"__root_of_body__"

class CWceUiLayerCtrl {
 public:
  CWceUiLayerCtrl();
  // Deletes the root layer only; dialogs still in the tree are reported.
  ~CWceUiLayerCtrl();

  // A dialog of the class named by the path's last part, with its dialog and
  // style files loaded from "<window folder><path>.dlg.xml" / ".style.xml";
  // not attached to the tree. NULL on failure.
  CWceUiDlg* CreateDlg(LPCTSTR pDlgPath);
  // A new layer of class pType, the last child of pParent (not the root), with
  // its id and name, after OnLoad. NULL on failure.
  CWceUiLayer* CreateLayer(CWceUiLayer* pParent, LPCTSTR pType, LPCTSTR pName);
  // The same, inserted after pAfter (NULL: first child).
  CWceUiLayer* CreateLayerAfter(CWceUiLayer* pParent, CWceUiLayer* pAfter, LPCTSTR pType, LPCTSTR pName);
  CWceUiLayer* impCreateLayer(CWceUiLayer* pParent, LPCTSTR pType);
  // Layers under pParent from an XML text whose root element stands for pParent;
  // the first layer created, or NULL.
  CWceUiLayer* CreateLayerByXmlStr(CWceUiLayer* pParent, LPCTSTR pXmlStr);
  void InitLayerInfo(CWceUiLayer* pNode, LPCTSTR pName);
  // Detaches pNode and deletes it with its whole subtree, children first.
  void DeleteLayer(CWceUiLayer* pNode);
  void impDeleteElement(CWceUiLayer* pNode);
  CWceUiLayer* GetLayerById(DWORD dwID) const;

  CWceUiLayer* RootLayer() const;
  CWceUiRealWnd* GetWindow() const;
  void SetWindow(CWceUiRealWnd* pWindow);
  // The host window without the check: NULL while no window is bound.
  CWceUiRealWnd* PeekWindow() const;

  void ReBuildDrawList();
  void ReBuildInputList();
  void ReBuildLists();
  // Draws the layers that rcPaint (window coordinates) shows into pWndBmp.
  void Draw(CWceUiGenericBitmap* pWndBmp, RECT rcPaint);
  void FreeBmpRes();

  CWceUiLayer* GetDrawHead() const;
  CWceUiLayer* GetDrawTail() const;
  CWceUiLayer* GetDrawNext(CWceUiLayer* pCurLayer) const;
  CWceUiLayer* GetDrawPre(CWceUiLayer* pCurLayer) const;
  CWceUiLayer* GetNeedDrawHead() const;
  CWceUiLayer* GetNeedDrawNext(CWceUiLayer* pCurLayer) const;
  CWceUiLayer* GetInputHead() const;
  CWceUiLayer* GetInputNext(CWceUiLayer* pCurLayer) const;

  CWceUiLayerCtrlData* GetData() const;

 private:
  CWceUiLayerCtrl(const CWceUiLayerCtrl&) = delete;
  CWceUiLayerCtrl& operator=(const CWceUiLayerCtrl&) = delete;
  CWceUiLayer* AttachNewLayer(CWceUiLayer* pParent, CWceUiLayer* pAfter, BOOL bAppend, LPCTSTR pType,
                              LPCTSTR pName);

  CWceUiLayerCtrlData* m_pData;
};

// The part of a dialog path after its last '\' or '/' (the dialog's class name).
LPCTSTR GetDlgLayerClassName(LPCTSTR pDlgPath);
