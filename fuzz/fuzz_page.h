// The page of the fuzz targets that build pages: class CWceUiDlg, from the files of
// the window folder.
#pragma once
#include <windows.h>
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "WceUiDlg.h"
#include "WceUiLayerCtrl.h"

// Builds the page as a program builds one, attaches it under the root and draws it
// into a window bitmap of 800 x 480 (16 or 32 bits), whole and then in part, and
// deletes it.
inline void FuzzBuildAndDrawPage(bool b32) {
  CWceUiLayerCtrl ctrl;
  CWceUiDlg* pDlg = ctrl.CreateDlg(u"CWceUiDlg");
  if (!pDlg) return;
  if (ctrl.RootLayer()->AppendChild(pDlg)) {
    pDlg->SendOnInitLayer();
    ctrl.ReBuildLists();
    CWceUi565Bitmap wnd16;
    CWceUi32Bitmap wnd32;
    CWceUiGenericBitmap* pWnd = b32 ? static_cast<CWceUiGenericBitmap*>(&wnd32) : &wnd16;
    if (pWnd->CreateDIB(800, 480)) {
      RECT all = {0, 0, 800, 480}, part = {13, 17, 401, 299};
      ctrl.Draw(pWnd, all);
      ctrl.Draw(pWnd, part);
    }
  }
  ctrl.DeleteLayer(pDlg);
}
