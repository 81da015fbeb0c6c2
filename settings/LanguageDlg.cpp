/*
 * Offers the interface languages the unit allows and stores the one tapped. At opening, a bit mask
 * from the user's settings selects rows of a fixed table, and the stored language is marked in the
 * list. Each list item carries its table row number, which SelectLanguage uses to write two
 * registry values before it tells other windows of the change.
 */
#include "LanguageDlg.h"
#include "SetRegistry.h"
#include "WceUiCommon.h"
#include "WceUiListBox.h"
#include "WceUiLoadString.h"

// Row order matters: the row number is the list's item data, and SelectLanguage treats rows 1 and
// 2 as the two Chinese variants. Each row has its own bit, so any set can be offered.
const SetLanguageRow g_LanguageRows[LANGUAGE_ROWS] = {
    {0x1, u"english", u"English.xml"},          {0x2, u"chinese", u"ChineseGB.xml"},
    {0x4, u"chinesebig5", u"ChineseBIG5.xml"},  {0x8, u"french", u"French.xml"},
    {0x10, u"german", u"German.xml"},           {0x20, u"hebrew", u"Hebrew.xml"},
    {0x40, u"italian", u"Italian.xml"},         {0x80, u"portuguess", u"Portuguess.xml"},
    {0x100, u"russian", u"Russian.xml"},        {0x200, u"spanish", u"Spanish.xml"},
    {0x400, u"thai", u"Thai.xml"},              {0x800, u"hungarian", u"Hungarian.xml"},
    {0x1000, u"poland", u"Poland.xml"},         {0x2000, u"ukrainian", u"Ukrainian.xml"},
    {0x4000, u"arabic", u"Arabic.xml"},         {0x8000, u"finland", u"Finland.xml"},
    {0x10000, u"romanian", u"Romanian.xml"},    {0x20000, u"slovak", u"Slovak.xml"},
    {0x40000, u"japanese", u"Japanese.xml"},
};

namespace {

const int kLanguageFrames = 10;
// HKEY_CURRENT_USER "SOFTWARE" "Language": the Chinese variant the unit runs.
const DWORD kChineseGB = 0, kChineseBig5 = 1, kNotChinese = 2;

// Creates the key when it is missing, so NULL means a real failure. The caller closes the key.
HKEY CreateUserKey(LPCWSTR pPath) {
  HKEY hKey = NULL;
  DWORD dwDisposition = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, pPath, 0, NULL, 0, KEY_READ | KEY_WRITE, NULL, &hKey, &dwDisposition) !=
      ERROR_SUCCESS)
    return NULL;
  return hKey;
}

}  // namespace

CLanguageDlg::CLanguageDlg() : m_pListBox(NULL) {}

CLanguageDlg::~CLanguageDlg() {}

void CLanguageDlg::OnInitDialog() {
  CSetBaseDlg::OnInitDialog();
  FillLanguageList();
  PlaySlideAnimate(FALSE);
}

void CLanguageDlg::FillLanguageList() {
  m_pListBox = static_cast<CWceUiListBox*>(FindChild(u"listbox", WCEUI_CLASS_NAME(CWceUiListBox)));
  if (m_pListBox == NULL) return;
  m_pListBox->SetFrameCount(kLanguageFrames);
  HKEY hKey = CreateUserKey(u"OEM\\ShellEx");
  if (hKey == NULL) return;
  DWORD dwOffered = 0;
  if (SetRegReadDword(hKey, u"LanguageO", &dwOffered)) {
    for (int nRow = 0; nRow < LANGUAGE_ROWS; ++nRow) {
      if (!(dwOffered & g_LanguageRows[nRow].dwOfferBit)) continue;
      CWceUiLoadString text(g_LanguageRows[nRow].szTextId);
      int nItem = m_pListBox->AddString(text.GetString(), TRUE);
      // Skipped rows make item and table numbers differ: a mask of 0x9 puts row 0 at item 0 and
      // row 3 at item 1.
      if (nItem >= 0) m_pListBox->SetItemData(nItem, (DWORD_PTR)nRow);
    }
  }
  // The current language: a whole text of at most 15 characters.
  WCHAR szLanguage[16] = {0};
  DWORD dwType = REG_NONE, cb = sizeof(szLanguage);
  LONG lResult = RegQueryValueExW(hKey, u"Language", NULL, &dwType, (LPBYTE)szLanguage, &cb);
  RegCloseKey(hKey);
  BOOL bText = dwType == REG_SZ || dwType == REG_EXPAND_SZ || dwType == REG_MULTI_SZ;
  // Counts up to the terminator. The limit of 16 is needed because, on ERROR_MORE_DATA, cb holds
  // the size wanted, beyond the buffer.
  size_t nChars = cb / sizeof(WCHAR), nEnd = 0;
  while (nEnd < nChars && nEnd < 16 && szLanguage[nEnd] != 0) ++nEnd;
  if (lResult != ERROR_SUCCESS && lResult != ERROR_MORE_DATA) return;
  // nEnd reaching nChars means no terminator was stored: "English.xml" with one has nChars 12 and
  // nEnd 11 and passes; without it both are 11 and it is refused. A missing value has already
  // returned, unlogged.
  if (lResult == ERROR_MORE_DATA || !bText || nEnd >= nChars) {
    WceUiLogRegValueRefused(u"Language", dwType, cb);
    return;
  }
  for (int i = 0; i < m_pListBox->GetCount(); ++i) {
    DWORD_PTR nRow = m_pListBox->GetItemData(i);
    // Unsigned, so item data of -1 is a huge number and fails the range test before the table is
    // read.
    if (nRow >= LANGUAGE_ROWS || wcscmp(g_LanguageRows[nRow].szName, szLanguage) != 0) continue;
    m_pListBox->SetItemState(i, WCEUI_LBS_CHECK, FALSE);
    m_pListBox->SetTopIndex(i, FALSE);
    break;
  }
}

void CLanguageDlg::SelectLanguage(CWceUiListBox* pListBox) {
  if (pListBox == NULL) return;
  int nItem = pListBox->m_nCurSel;
  pListBox->SetCurSel(nItem, TRUE);
  DWORD_PTR nRow = pListBox->GetItemData(nItem);
  if (nRow < LANGUAGE_ROWS) {
    if (HKEY hKey = CreateUserKey(u"OEM\\ShellEx")) {
      LPCWSTR pName = g_LanguageRows[nRow].szName;
      // The size is in bytes and includes the terminator, which FillLanguageList insists on when
      // reading the value back.
      RegSetValueExW(hKey, u"Language", 0, REG_SZ, (const BYTE*)pName, (DWORD)((wcslen(pName) + 1) * sizeof(WCHAR)));
      RegCloseKey(hKey);
    }
    if (HKEY hKey = CreateUserKey(u"SOFTWARE")) {
      SetRegWriteDword(hKey, u"Language", nRow == 1 ? kChineseGB : nRow == 2 ? kChineseBig5 : kNotChinese);
      RegCloseKey(hKey);
    }
  }
  // Posted after both writes, so a receiver that reads the settings finds the new values.
  PostMessageW(HWND_BROADCAST, WM_SET_LANGUAGE_CHANGED, 0, 0);
}

LRESULT CLanguageDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // Any program can post this number: only the own list box counts.
  if (nMsg == WM_SET_LISTBOX_CLICK && wParam == 1 && m_pListBox != NULL && lParam == (LPARAM)m_pListBox)
    SelectLanguage(m_pListBox);
  return CSetBaseDlg::OnMsg(nMsg, wParam, lParam);
}
