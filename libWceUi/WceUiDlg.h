// CWceUiDlg: a dialog layer, a child of its controller's root layer. It owns its
// dialog file (the layers it is made of) and its style file (their look and the
// dialog's "in" and "out" transitions), and runs modally in the host window
// with a message loop of its own, or, the first and only one, modeless.
//
// Dialog file ("<window folder><path>.dlg.xml", UTF-16 XML): the first child of
// the root element whose tag is "body" (any case) is the dialog itself, with
// the optional attributes "name", "windowrect" (left, top, width, height: where
// the host window goes when this dialog opens first), "common.style" and
// "style". Every element below "body" is one layer of the class named by its
// "type", a child of its parent element's layer, in document order.
#pragma once
#include <windows.h>
#include "WceUiLayer.h"

#ifndef DLG_RUN_IN_MODELESS
#define DLG_RUN_IN_MODELESS 1
#define DLG_RUN_IN_MODAL 2
#define DLG_RUN_NONE 3
#endif

class CWceUiDlgData;
class CWceUiStyle;
class CWceUiWndAnimate;
class CQzStyleFile;

class CWceUiDlg : public CWceUiLayer {
  WCEUI_DYNCREATE_BEGIN(CWceUiDlg, CWceUiLayer)

 public:
  CWceUiDlg();
  virtual ~CWceUiDlg();

  // The layer's properties, then "windowrect".
  virtual void SetProperties(CWceUiXmlElem* pCreateElem) override;

  // Called once the dialog is attached and its layers have had OnInitLayer.
  virtual void OnInitDialog() {}
  // A pen-down on the topmost dialog that hit no input layer.
  virtual void OnLButtonDownBlank(UINT nFlags, POINT pt) { (void)nFlags, (void)pt; }
  // Keeps the starting picture of the "in" (bIn) or "out" transition; FALSE
  // when the style file has no such animation.
  virtual BOOL ApplyWndAnimate(BOOL bIn);
  virtual BOOL PlayWndAnimate(BOOL bIn);
  // Runs the dialog modally; returns the result given to EndDialog (-1 when none).
  virtual int DoModal();

  // Loads both files and builds the layers (the controller must be set).
  BOOL Init(LPCTSTR pDlgFileFullPath, LPCTSTR pStyleFileFullPath);
  BOOL EndDialog(int nResult);
  BOOL RunModeless();
  BOOL EndModeless();
  int GetDlgRunWay() const;

  BOOL GetStyleData(LPCTSTR pStyleName, CWceUiStyle* pStyle);
  // A new animation of the style file (the caller deletes it), or NULL.
  CWceUiWndAnimate* GetWndAnimate(LPCTSTR pName);
  BOOL DoesHaveAnimate(LPCTSTR pName);

  void SendOnLoad();
  void SendOnInitLayer();

  BOOL LoadStyleFile(LPCTSTR pStyleFile);
  void SetWndRect(LPCRECT lpRect);
  void GetWndRect(LPRECT lpRect) const;
  CWceUiDlgData* GetData() const;

 private:
  CWceUiDlg(const CWceUiDlg&) = delete;
  CWceUiDlg& operator=(const CWceUiDlg&) = delete;
  void MoveHostToWndRect();

  CWceUiDlgData* m_pData;
};
WCEUI_DYNCREATE_END(CWceUiDlg)
