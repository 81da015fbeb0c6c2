/*
 * Gives the settings pages their common behaviour: message subscription, language loading, the
 * ways to end, and the slides. The opening slide stores a picture of the screen in m_pSnapshotBmp;
 * the closing slide sets m_bFrozen, after which OnDraw paints that picture in place of the page.
 * OnInitDialog here does not play the opening slide, so a derived page that wants one calls
 * PlaySlideAnimate(FALSE) itself. Without that call, or when the capture failed, there is no
 * closing slide either.
 */
#include "SetBaseDlg.h"
#include <new>
#include "QZWriteLogFile.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "WceUiBlendAni.h"
#include "WceUiCommon.h"
#include "WceUiLayerCtrl.h"
#include "WceUiRealWnd.h"
#include "WceUiSliderAni.h"
#include "WceUiWndAnimate.h"

namespace {

// "Language" value -> language file of the dataset.
const struct {
  LPCWSTR pValue;
  LPCWSTR pFile;
} kLanguageFiles[] = {
    {u"English.xml", u"english.ini"},       {u"ChineseGB.xml", u"chinesegb.ini"},
    {u"ChineseBIG5.xml", u"ChineseBIG5.ini"}, {u"French.xml", u"French.ini"},
    {u"German.xml", u"German.ini"},         {u"Hebrew.xml", u"Hebrew.ini"},
    {u"Italian.xml", u"Italian.ini"},       {u"Portuguess.xml", u"Portuguess.ini"},
    {u"Russian.xml", u"Russian.ini"},       {u"Spanish.xml", u"Spanish.ini"},
    {u"Thai.xml", u"Thai.ini"},             {u"Hungarian.xml", u"Hungarian.ini"},
    {u"Poland.xml", u"Poland.ini"},         {u"Ukrainian.xml", u"Ukrainian.ini"},
    {u"Arabic.xml", u"Arabic.ini"},         {u"Finland.xml", u"Finland.ini"},
    {u"Romanian.xml", u"Romanian.ini"},     {u"Slovak.xml", u"Slovak.ini"},
    {u"Japanese.xml", u"Japanese.ini"},     {u"Czech.xml", u"Czech.ini"},
};

const RECT kSlideRect = {0, 0, 800, 480};
// 15 frames of 10 ms make a slide of about 150 ms.
const int kSlideFrameMs = 10;
const int kSlideFrames = 15;

}  // namespace

CSetBaseDlg::CSetBaseDlg() : m_pSnapshotBmp(NULL), m_bFrozen(FALSE) {}

CSetBaseDlg::~CSetBaseDlg() {
  delete m_pSnapshotBmp;
  m_pSnapshotBmp = NULL;
}

void CSetBaseDlg::OnInitDialog() {
  RegisterMsg(WM_SET_CLOSE_REQUEST);
  RegisterMsg(WM_SET_LISTBOX_CLICK);
  RegisterMsg(g_nScanCodeMenuMsg);
  RegisterMsg(WM_SET_LANGUAGE_CHANGED);
  RegisterMsg(WM_SET_SLIDER_CHANGE);
  LoadLanguageIni();
  CWceUiDlg::OnInitDialog();
}

LRESULT CSetBaseDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // Ends the page without the closing slide; the message still goes on to the base below.
  if (nMsg == g_nScanCodeMenuMsg)
    EndDialog(0);
  else if (nMsg == WM_SET_LANGUAGE_CHANGED) {
    // The language must be loaded before the texts are refreshed, since they are taken from the
    // current one.
    LoadLanguageIni();
    // The page shows its texts in the new language at once.
    RefreshTexts(this);
    InvalidateRect(NULL);
  }
  return CWceUiDlg::OnMsg(nMsg, wParam, lParam);
}

void CSetBaseDlg::OnBtnClick(CWceUiLayer* pBtn) {
  if (pBtn != NULL && pBtn->IsEqualName(u"back")) {
    // The slide comes before EndDialog because it needs the page still up to draw the snapshot.
    PlaySlideAnimate(TRUE);
    EndDialog(0);
  }
  CWceUiDlg::OnBtnClick(pBtn);
}

void CSetBaseDlg::OnDraw(CWceUiGenericBitmap* pWndBitmap, RECT rcDraw) {
  // The whole picture is copied whatever rcDraw covers, and the base is skipped so that it draws
  // nothing over it.
  if (m_bFrozen && m_pSnapshotBmp != NULL && pWndBitmap != NULL) {
    pWndBitmap->BitBlt(0, 0, WceUiGetScreenWidth(), WceUiGetScreenHeight(), m_pSnapshotBmp, 0, 0, SRCCOPY);
    return;
  }
  CWceUiDlg::OnDraw(pWndBitmap, rcDraw);
}

LPCWSTR CSetBaseDlg::GetLanguageFileName(LPCWSTR pValue) {
  if (pValue == NULL) return NULL;
  for (const auto& row : kLanguageFiles)
    if (wcscmp(pValue, row.pValue) == 0) return row.pFile;
  // An unknown value, or one in other case such as "french.xml", gives NULL, and LoadLanguageIni
  // then keeps the language in force.
  return NULL;
}

LPCWSTR CSetBaseDlg::GetLanguageDir(int nScreenWidth) {
  return nScreenWidth == 480 ? u"dataset_480X272.pack\\language\\" : u"dataset_800X480.pack\\language\\";
}

void CSetBaseDlg::LoadLanguageIni() {
  HKEY hKey = NULL;
  // Each failure in this method returns before WceUIChangeLanguage, so the current language stays.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"OEM\\ShellEx", 0, KEY_READ | KEY_WRITE, &hKey) != ERROR_SUCCESS) return;
  WCHAR szValue[SET_LANGUAGE_VALUE_LEN] = {0};
  DWORD cbValue = sizeof(szValue);
  LONG lResult = WceUiRegQueryValue(hKey, u"Language", REG_SZ, szValue, &cbValue, 0);
  RegCloseKey(hKey);
  // Only a whole text value counts; a value that was not stored with its
  // terminator is cut at the buffer's end.
  if (lResult != ERROR_SUCCESS) return;
  szValue[SET_LANGUAGE_VALUE_LEN - 1] = 0;

  LPCWSTR pFile = GetLanguageFileName(szValue);
  if (pFile == NULL) return;
  WCHAR szPath[MAX_PATH];
  // At width 480, "French.xml" gives "dataset_480X272.pack\language\French.ini".
  swprintf(szPath, MAX_PATH, u"%s%s", GetLanguageDir(WceUiGetScreenWidth()), pFile);
  WceUIChangeLanguage(szPath, TRUE);
}

void CSetBaseDlg::RefreshTexts(CWceUiLayer* pLayer) {
  if (pLayer == NULL) return;
  // The layer itself comes first, then each child with its own subtree; the recursion ends at
  // layers without children.
  pLayer->RefreshText();
  for (CWceUiLayer* pChild = pLayer->GetFirstChild(); pChild != NULL; pChild = pLayer->NextChild(pChild))
    RefreshTexts(pChild);
}

void CSetBaseDlg::ShowAllChildren(BOOL bShow) {
  for (CWceUiLayer* pChild = GetFirstChild(); pChild != NULL; pChild = NextChild(pChild))
    pChild->ShowLayer(bShow, TRUE);
}

CWceUiLayer* CSetBaseDlg::FindChild(LPCWSTR pName, LPCWSTR pClassName) const {
  CWceUiLayer* pChild = GetChildByName(pName);
  if (pChild == NULL) {
    QzWriteLogW(3, u"%s: the page has no layer \"%s\"", GetClassName(), pName);
    return NULL;
  }
  // This test is what makes the static_cast in the callers valid. A layer of the right name but
  // another class is treated like a missing one, so callers must handle NULL.
  if (!pChild->IsKindOf(pClassName)) {
    QzWriteLogW(3, u"%s: the layer \"%s\" is no %s", GetClassName(), pName, pClassName);
    return NULL;
  }
  return pChild;
}

BOOL CaptureScreen(HBITMAP hBitmap, LPCRECT lpRect) {
  if (hBitmap == NULL || lpRect == NULL) return FALSE;
  HDC hScreenDC = CreateDCW(u"DISPLAY", NULL, NULL, NULL);
  if (hScreenDC == NULL) return FALSE;
  BOOL bResult = FALSE;
  HDC hMemDC = CreateCompatibleDC(hScreenDC);
  if (hMemDC != NULL) {
    HGDIOBJ hOld = SelectObject(hMemDC, hBitmap);
    // The size comes from the rectangle's edges: left 100, top 50, right 300, bottom 150 copies
    // 200 by 100 pixels.
    bResult = BitBlt(hMemDC, 0, 0, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, hScreenDC,
                     lpRect->left, lpRect->top, SRCCOPY);
    // The bitmap is taken out of the memory DC before that DC is deleted, so the caller can go on
    // using it.
    SelectObject(hMemDC, hOld);
    DeleteDC(hMemDC);
  }
  DeleteDC(hScreenDC);
  return bResult;
}

void CSetBaseDlg::PlaySlideAnimate(BOOL bClose) {
  CWceUiRealWnd* pWnd = GetWindow();
  if (pWnd == NULL) return;
  CWceUiSliderAni ani;
  ani.SetRect(&kSlideRect);
  ani.SetFrameLength(kSlideFrameMs);
  ani.SetFrameCount(kSlideFrames);

  if (!bClose) {
    ani.SetDirection(WCEUI_SLIDE_LEFT);
    // The snapshot is of the screen's depth, so that the slide also plays on
    // a 32-bit screen.
    int nWidth = WceUiGetScreenWidth(), nHeight = WceUiGetScreenHeight();
    // A picture from an earlier opening is dropped and the pointer cleared first, so a failed
    // capture cannot leave a dangling or outdated snapshot.
    delete m_pSnapshotBmp;
    m_pSnapshotBmp = NULL;
    CWceUiGenericBitmap* pSnapshot = NULL;
    if (WceUiGetBitsPixel() == 32)
      pSnapshot = new (std::nothrow) CWceUi32Bitmap;
    else
      pSnapshot = new (std::nothrow) CWceUi565Bitmap;
    RECT rcScreen = {0, 0, nWidth, nHeight};
    BOOL bTaken = FALSE;
    // A failed allocation (NULL through nothrow) and a failed CreateDIB both leave bTaken FALSE
    // and share the exit below.
    if (pSnapshot != NULL && pSnapshot->CreateDIB(nWidth, nHeight)) {
      bTaken = CaptureScreen(pSnapshot->GetHBitmap(NULL), &rcScreen);
      pSnapshot->Unlock();
    }
    if (!bTaken) {
      // Without the old screen the page opens without its slide, and its
      // closing slide is skipped too.
      QzWriteLogW(3, u"%s: no snapshot of the screen, the page opens without its slide", GetClassName());
      delete pSnapshot;
      return;
    }
    // The page owns the picture from here on and must keep it after the opening slide, because the
    // closing slide and OnDraw use it again.
    m_pSnapshotBmp = pSnapshot;
    pWnd->Apply(m_pSnapshotBmp);
  } else {
    // Returning before m_bFrozen is set leaves the page drawing itself as usual until it ends.
    if (m_pSnapshotBmp == NULL) return;
    ani.SetDirection(WCEUI_SLIDE_RIGHT);
    pWnd->Apply(NULL);
    m_bFrozen = TRUE;
    // The flag changes only this page's own OnDraw, so the child layers are hidden separately.
    ShowAllChildren(FALSE);
  }
  CWceUiWndAnimate* pAni = &ani;
  pWnd->Play(&pAni, 1, TRUE);
}
