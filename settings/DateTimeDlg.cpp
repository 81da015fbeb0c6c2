#include "DateTimeDlg.h"
#include <vector>
#include "QZWriteLogFile.h"
#include "SetRegistry.h"
#include "SingleChoiceListDlg.h"
#include "WceUiGenericBitmap.h"
#include "WceUiCommon.h"
#include "WceUiRealWnd.h"
#include "WceUiXml.h"

namespace {

// The five drums: their names, first values, cycles and text formats.
const struct {
  LPCWSTR pName;
  int nFirst;
  int nCycle;
  LPCWSTR pFormat;
} kDrums[5] = {{u"year", DT_YEAR_FIRST, 90, u"%d"},
               {u"month", 1, 12, u"%02d"},
               {u"day", 1, 31, u"%02d"},
               {u"hour", 0, 24, u"%02d"},
               {u"minute", 0, 60, u"%02d"}};
enum { kYear, kMonth, kDay, kHour, kMinute };

// Rows from the top row to the marked one.
const int kMarkRow = 2;
const WCHAR kTickSound[] = u"\\sdmmc\\myapp\\ding.wav";
const DWORD kTickFlags = SND_FILENAME | SND_ASYNC | SND_NODEFAULT;
const int kZoneCountMax = 999;
// 100-nanosecond units of a minute.
const LONGLONG kFileTimeMinute = 600000000LL;

WCHAR g_szZoneText[SET_TEXT_BUF_LEN];

// A registry text cut to nChars - 1 characters and terminated; FALSE (and "")
// when it is missing or no text.
BOOL ReadRegText(HKEY hKey, LPCWSTR pName, WCHAR* pText, int nChars) {
  pText[0] = 0;
  DWORD dwType = REG_NONE, cb = 0;
  if (RegQueryValueExW(hKey, pName, NULL, &dwType, NULL, &cb) != ERROR_SUCCESS) return FALSE;
  if (dwType != REG_SZ && dwType != REG_EXPAND_SZ) {
    WceUiLogRegValueRefused(pName, dwType, cb);
    return FALSE;
  }
  std::vector<WCHAR> buffer(cb / sizeof(WCHAR) + 1, 0);
  if (RegQueryValueExW(hKey, pName, NULL, &dwType, (LPBYTE)buffer.data(), &cb) != ERROR_SUCCESS) return FALSE;
  int i = 0;
  for (; i + 1 < nChars && i < (int)buffer.size() && buffer[i] != 0; ++i) pText[i] = buffer[i];
  pText[i] = 0;
  return TRUE;
}

LONG Le32(const BYTE* p) { return (LONG)((DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24)); }

void LeSystemTime(const BYTE* p, SYSTEMTIME* pst) {
  WORD f[8];
  for (int i = 0; i < 8; ++i) f[i] = (WORD)(p[2 * i] | (p[2 * i + 1] << 8));
  *pst = SYSTEMTIME{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

}  // namespace

BOOL FindTimeZoneKey(LPWSTR pszKey, const TIME_ZONE_INFORMATION* ptzi) {
  if (pszKey == NULL || ptzi == NULL) return FALSE;
  WCHAR szWanted[TZ_NAME_CHARS];
  memcpy(szWanted, ptzi->StandardName, sizeof(szWanted));
  szWanted[TZ_NAME_CHARS - 1] = 0;
  HKEY hZones = NULL;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Time Zones", 0, KEY_READ, &hZones) != ERROR_SUCCESS) return FALSE;
  BOOL bFound = FALSE;
  for (DWORD i = 0; !bFound; ++i) {
    WCHAR szName[TZ_KEY_CHARS];
    DWORD cchName = TZ_KEY_CHARS;
    const LONG lEnum = RegEnumKeyExW(hZones, i, szName, &cchName, NULL, NULL, NULL, NULL);
    // A name longer than a zone key's is no zone of the table; the keys after it still are.
    if (lEnum == ERROR_MORE_DATA) continue;
    if (lEnum != ERROR_SUCCESS) break;
    HKEY hZone = NULL;
    if (RegOpenKeyExW(hZones, szName, 0, KEY_READ, &hZone) != ERROR_SUCCESS) continue;
    WCHAR szStd[TZ_NAME_CHARS];
    if (ReadRegText(hZone, u"Std", szStd, TZ_NAME_CHARS) && wcscmp(szStd, szWanted) == 0) {
      wcscpy(pszKey, szName);
      bFound = TRUE;
    }
    RegCloseKey(hZone);
  }
  RegCloseKey(hZones);
  return bFound;
}

BOOL ReadTimeZone(LPCWSTR pszKey, TIME_ZONE_INFORMATION* ptzi) {
  if (pszKey == NULL || ptzi == NULL) return FALSE;
  WCHAR szPath[MAX_PATH];
  // A zone name that does not fit is refused: cut, it would name another zone's key.
  if (swprintf(szPath, MAX_PATH, u"Time Zones\\%s", pszKey) < 0) return FALSE;
  HKEY hKey = NULL;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, szPath, 0, KEY_READ | KEY_WRITE, &hKey) != ERROR_SUCCESS) return FALSE;
  BYTE tzi[128];
  DWORD dwType = REG_NONE, cb = sizeof(tzi);
  const LONG lResult = RegQueryValueExW(hKey, u"TZI", NULL, &dwType, tzi, &cb);
  BOOL bRead = lResult == ERROR_SUCCESS && dwType == REG_BINARY && cb == TZ_TZI_SIZE;
  if (!bRead && (lResult == ERROR_SUCCESS || lResult == ERROR_MORE_DATA)) WceUiLogRegValueRefused(u"TZI", dwType, cb);
  if (bRead) {
    // Bias, StandardBias, DaylightBias, StandardDate, DaylightDate, little-endian.
    ptzi->Bias = Le32(tzi);
    ptzi->StandardBias = Le32(tzi + 4);
    ptzi->DaylightBias = Le32(tzi + 8);
    LeSystemTime(tzi + 12, &ptzi->StandardDate);
    LeSystemTime(tzi + 28, &ptzi->DaylightDate);
    // The names' fields hold 32 characters: no more are read into them.
    ReadRegText(hKey, u"Dlt", ptzi->DaylightName, TZ_NAME_CHARS);
    ReadRegText(hKey, u"Std", ptzi->StandardName, TZ_NAME_CHARS);
  }
  RegCloseKey(hKey);
  return bRead;
}

// ---------------------------------------------------------------------------
// The drums

CSetDateTimeListBox* CSetDateTimeListBox::s_pActiveList = NULL;

CSetDateTimeListBox::CSetDateTimeListBox()
    : m_nCycle(0), m_nLastRow(-1), m_SelectBmp(u"setting\\datetime_select.565a.conf"), m_bTouched(FALSE) {
  SetFlingTimes(100, 200, 0xFFFFFFFF);
  SetFrameCount(30);
  SetFrameLength(30);
}

CSetDateTimeListBox::~CSetDateTimeListBox() {
  if (s_pActiveList == this) s_pActiveList = NULL;
  m_SelectBmp.Clean();
}

int CSetDateTimeListBox::GetTopRow() const {
  int nPos = GetScrollPos();
  return nPos > 0 && m_nItemHeight > 0 ? nPos / m_nItemHeight : 0;
}

int CSetDateTimeListBox::GetNearestRow() const {
  int nPos = GetScrollPos();
  return nPos > 0 && m_nItemHeight > 0 ? (int)(((long long)nPos + m_nItemHeight / 2) / m_nItemHeight) : 0;
}

void CSetDateTimeListBox::OnLButtonDown(UINT nFlags, POINT pt) {
  s_pActiveList = this;
  m_bTouched = TRUE;
  if (m_nCycle > 0) {
    int nTop = GetTopRow();
    if (nTop < m_nCycle - kMarkRow || nTop > 2 * m_nCycle - kMarkRow) SetTopIndex(m_nCycle + nTop % m_nCycle, TRUE);
  }
  CWceUiListBox::OnLButtonDown(nFlags, pt);
}

int CSetDateTimeListBox::CalcFlingDistance(DWORD dwTime, int x, int y) {
  int nFling = dwTime > 400 ? 0 : CWceUiListBox::CalcFlingDistance(dwTime, x, y);
  if (m_nItemHeight <= 0) return nFling;
  long long nTarget = (long long)GetScrollPos() + m_nItemHeight / 2 + nFling;
  return (int)(nTarget / m_nItemHeight * m_nItemHeight - GetScrollPos());
}

void CSetDateTimeListBox::OnScrollPosChanged() {
  int nRow = GetTopRow();
  if (m_nLastRow != -1 && nRow != m_nLastRow && s_pActiveList == this) PlaySoundW(kTickSound, NULL, kTickFlags);
  m_nLastRow = nRow;
}

int CSetDateTimeListBox::RowSnapDistance() const {
  const int nPos = GetScrollPos();
  if (m_nItemHeight <= 0 || nPos % m_nItemHeight == 0) return 0;
  // The nearest row boundary that lies within the range.
  long long nRow = ((long long)nPos + m_nItemHeight / 2) / m_nItemHeight * m_nItemHeight;
  if (nRow > m_nMax) nRow -= m_nItemHeight;
  if (nRow < m_nMin) nRow += m_nItemHeight;
  if (nRow < m_nMin || nRow > m_nMax) return 0;
  return (int)(nRow - nPos);
}

void CSetDateTimeListBox::OnScrollStop() {
  // Whatever ended the motion (a press on a moving drum, a lost capture), the
  // drum glides on to the nearest row before it counts as at rest.
  if (int nSnap = RowSnapDistance()) {
    AnimateScrollBy(nSnap);
    return;
  }
  if (!m_bTouched) return;
  m_bTouched = FALSE;
  if (CWceUiRealWnd* pWnd = GetWindow()) pWnd->PostMessage(WM_SET_DATETIME_REST, (WPARAM)this, 0);
}

void CSetDateTimeListBox::OnDrawText(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) {
  CWceUiListBox::OnDrawText(pDrawBitmap, bLayerCoords);
  CWceUiGenericBitmap* pMark = m_SelectBmp.GetBitmap();
  if (pDrawBitmap == NULL || pMark == NULL) return;
  RECT rc;
  GetClientRect(&rc);
  if (!bLayerCoords) ClientToWindow(&rc);
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 0, AC_SRC_ALPHA};
  int y = rc.top + ((rc.bottom - rc.top) - pMark->GetHeight()) / 2;
  pDrawBitmap->AlphaBlend(rc.left, y, pMark->GetWidth(), pMark->GetHeight(), pMark, 0, 0, blend);
}

// ---------------------------------------------------------------------------
// The page

CDateTimeDlg::CDateTimeDlg()
    : m_pTimeZoneBtn(NULL),
      m_pLists{NULL, NULL, NULL, NULL, NULL},
      m_nZoneCount(0),
      m_nZone(0),
      m_nPrevZone(0),
      m_nOpenZone(0),
      m_OpenTime{},
      m_bZoneKnown(FALSE),
      m_bZoneChosen(FALSE),
      m_bPrevZoneReal(TRUE) {}

CDateTimeDlg::~CDateTimeDlg() { m_ZoneKeys.RemoveAll(); }

void CDateTimeDlg::SetProperties(CWceUiXmlElem* pElem) {
  if (pElem != NULL) {
    if (LPCWSTR p = pElem->GetAttribute(u"tz_count")) {
      long n = _wtol(p);
      m_nZoneCount = n < 0 ? 0 : n > kZoneCountMax ? kZoneCountMax : (int)n;
    }
    for (int i = 1; i <= m_nZoneCount; ++i) {
      WCHAR szAttr[16];
      swprintf(szAttr, 16, u"tz_%02d", i);
      LPCWSTR p = pElem->GetAttribute(szAttr);
      m_ZoneKeys.Add(CString(p != NULL ? p : u""));
    }
  }
  CSetBaseDlg::SetProperties(pElem);
}

LPCWSTR CDateTimeDlg::GetTimeZoneText(int nZone) {
  g_szZoneText[0] = 0;
  if (nZone >= 0 && nZone < TZ_TEXT_COUNT) {
    WCHAR szId[16];
    swprintf(szId, 16, u"tz_%02d", nZone + 1);
    SetCopyLangText(szId, g_szZoneText, SET_TEXT_BUF_LEN);
  }
  return g_szZoneText;
}

BOOL CDateTimeDlg::IsLeapYear(int nYear) { return nYear % 400 == 0 || (nYear % 4 == 0 && nYear % 100 != 0); }

void CDateTimeDlg::ClampDayToMonth(SYSTEMTIME* pst) {
  if (pst == NULL) return;
  WORD wLast = 31;
  if (pst->wMonth == 4 || pst->wMonth == 6 || pst->wMonth == 9 || pst->wMonth == 11)
    wLast = 30;
  else if (pst->wMonth == 2)
    wLast = IsLeapYear(pst->wYear) ? 29 : 28;
  if (pst->wDay > wLast) pst->wDay = wLast;
}

void CDateTimeDlg::OnInitDialog() {
  CSetBaseDlg::OnInitDialog();
  RegisterMsg(WM_SET_DATETIME_REST);

  m_pTimeZoneBtn = static_cast<CWceUiButton*>(FindChild(u"timezone", WCEUI_CLASS_NAME(CWceUiButton)));
  TIME_ZONE_INFORMATION tzi;
  memset(&tzi, 0, sizeof(tzi));
  WCHAR szKey[TZ_KEY_CHARS];
  if (GetTimeZoneInformation(&tzi) != TIME_ZONE_ID_INVALID && FindTimeZoneKey(szKey, &tzi)) {
    for (INT_PTR i = 0; i < m_ZoneKeys.GetSize(); ++i) {
      if (wcscmp(m_ZoneKeys.GetAt(i), szKey) != 0) continue;
      m_nZone = m_nPrevZone = m_nOpenZone = (int)i;
      m_bZoneKnown = TRUE;
      if (m_pTimeZoneBtn != NULL) m_pTimeZoneBtn->SetText(GetTimeZoneText((int)i));
      break;
    }
  }

  for (int i = 0; i < 5; ++i) {
    m_pLists[i] = static_cast<CSetDateTimeListBox*>(FindChild(kDrums[i].pName, WCEUI_CLASS_NAME(CSetDateTimeListBox)));
    if (m_pLists[i] == NULL) continue;
    m_pLists[i]->m_nCycle = kDrums[i].nCycle;
    for (int nCopy = 0; nCopy < 3; ++nCopy)
      for (int v = 0; v < kDrums[i].nCycle; ++v) {
        WCHAR sz[16];
        swprintf(sz, 16, kDrums[i].pFormat, kDrums[i].nFirst + v);
        m_pLists[i]->AddString(sz, FALSE);
      }
  }
  SYSTEMTIME st;
  GetLocalTime(&st);
  SetListTime(&st);
  // What the drums show now is the opening state ("no change" compares with it).
  m_OpenTime = st;
  ReadListTime(&m_OpenTime);
  PlaySlideAnimate(FALSE);
}

void CDateTimeDlg::ReadListTime(SYSTEMTIME* pst) const {
  if (pst == NULL) return;
  WORD* const pFields[5] = {&pst->wYear, &pst->wMonth, &pst->wDay, &pst->wHour, &pst->wMinute};
  for (int i = 0; i < 5; ++i) {
    const CSetDateTimeListBox* pList = m_pLists[i];
    if (pList == NULL || pList->m_nCycle <= 0) continue;
    // The value under the marker, also while the drum still moves.
    int nIndex = (pList->GetNearestRow() + kMarkRow) % pList->m_nCycle;
    *pFields[i] = (WORD)(kDrums[i].nFirst + nIndex);
  }
  pst->wSecond = 0;
}

void CDateTimeDlg::SetListTime(const SYSTEMTIME* pst) { ShowListTime(pst, FALSE); }

void CDateTimeDlg::ShowListTime(const SYSTEMTIME* pst, BOOL bSkipMoving) {
  if (pst == NULL) return;
  int nYear = pst->wYear < DT_YEAR_FIRST ? DT_YEAR_FIRST : pst->wYear > DT_YEAR_LAST ? DT_YEAR_LAST : pst->wYear;
  const int values[5] = {nYear, pst->wMonth, pst->wDay, pst->wHour, pst->wMinute};
  for (int i = 0; i < 5; ++i) {
    CSetDateTimeListBox* pList = m_pLists[i];
    if (pList == NULL || pList->m_nCycle <= 0) continue;
    if (bSkipMoving && (pList->IsAnimating() || pList->IsPressed())) continue;
    int nIndex = values[i] - kDrums[i].nFirst;
    if (nIndex < 0 || nIndex >= kDrums[i].nCycle) continue;  // not a value of this drum
    pList->SetTopIndex(nIndex + pList->m_nCycle - kMarkRow, FALSE);
  }
}

void CDateTimeDlg::ClampDay(CSetDateTimeListBox* pList) {
  // Compared, never followed: the number may come from any program.
  if (pList == NULL || (pList != m_pLists[kYear] && pList != m_pLists[kMonth] && pList != m_pLists[kDay])) return;
  SYSTEMTIME st;
  GetLocalTime(&st);
  ReadListTime(&st);
  ClampDayToMonth(&st);
  // Every drum at rest is set to the row it reads, so what the marker shows is
  // what leaving applies, even when the day stays. A drum still moving is left
  // to come to rest by itself (and tells the page then).
  int nPos[5];
  for (int i = 0; i < 5; ++i) nPos[i] = m_pLists[i] != NULL ? m_pLists[i]->GetScrollPos() : 0;
  ShowListTime(&st, TRUE);
  for (int i = 0; i < 5; ++i)
    if (m_pLists[i] != NULL && (i == kDay || m_pLists[i]->GetScrollPos() != nPos[i])) m_pLists[i]->InvalidateRect(NULL);
}

LRESULT CDateTimeDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_SET_DATETIME_REST) {
    for (CSetDateTimeListBox* pList : m_pLists)
      if (pList != NULL && wParam == (WPARAM)pList) ClampDay(pList);
    return 0;
  }
  if (nMsg == g_nScanCodeMenuMsg) ApplyDateTime();
  return CSetBaseDlg::OnMsg(nMsg, wParam, lParam);
}

void CDateTimeDlg::OnBtnClick(CWceUiLayer* pBtn) {
  if (pBtn != NULL) {
    if (pBtn->IsEqualName(u"timezone"))
      ChooseTimeZone();
    else if (pBtn->IsEqualName(u"back"))
      ApplyDateTime();
  }
  CSetBaseDlg::OnBtnClick(pBtn);
}

void CDateTimeDlg::ChooseTimeZone() {
  WCHAR szCaption[SET_TEXT_BUF_LEN];
  SetCopyLangText(u"tz_title", szCaption, SET_TEXT_BUF_LEN);
  CStringArray items;
  for (int i = 0; i < m_nZoneCount; ++i) items.Add(CString(GetTimeZoneText(i)));
  m_nPrevZone = m_nZone;
  int nZone = m_nZone;
  if (!CSingleChoiceListDlg::Choose(this, szCaption, &items, &nZone)) return;
  if (nZone < 0 || nZone >= m_nZoneCount) return;  // confirmed without a row
  BOOL bWasReal = m_bZoneKnown || m_bZoneChosen;
  m_bZoneChosen = TRUE;
  if (nZone == m_nPrevZone && bWasReal) return;
  m_nZone = nZone;
  if (m_pTimeZoneBtn != NULL) m_pTimeZoneBtn->SetText(GetTimeZoneText(m_nZone));
  m_bPrevZoneReal = bWasReal;
  ShiftTimeForZone();
  for (CSetDateTimeListBox* pList : m_pLists)
    if (pList != NULL) pList->InvalidateRect(NULL);
}

void CDateTimeDlg::ShiftTimeForZone() {
  // From the zone shown before, or from the unit's own when that one was not in the table.
  LONGLONG llOld = 0, llNew = 0;
  if (!ZoneBias(m_nPrevZone, m_bPrevZoneReal, &llOld) || !ZoneBias(m_nZone, TRUE, &llNew)) return;
  SYSTEMTIME st;
  GetLocalTime(&st);
  ReadListTime(&st);
  st.wMilliseconds = 0;
  ClampDayToMonth(&st);
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return;
  ULONGLONG v = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  // The shift between two damaged zones (up to 2^33 minutes) still fits 64 bits.
  v += (ULONGLONG)((llOld - llNew) * kFileTimeMinute);
  ft.dwLowDateTime = (DWORD)v;
  ft.dwHighDateTime = (DWORD)(v >> 32);
  if (FileTimeToSystemTime(&ft, &st)) SetListTime(&st);
}

BOOL CDateTimeDlg::ZoneBias(int nZone, BOOL bReal, LONGLONG* pllBias) const {
  TIME_ZONE_INFORMATION tzi;
  memset(&tzi, 0, sizeof(tzi));
  if (!bReal) {
    if (GetTimeZoneInformation(&tzi) == TIME_ZONE_ID_INVALID) return FALSE;
  } else if (nZone < 0 || nZone >= m_ZoneKeys.GetSize() || !ReadTimeZone(m_ZoneKeys.GetAt(nZone), &tzi)) {
    return FALSE;
  }
  *pllBias = (LONGLONG)tzi.Bias + tzi.StandardBias;
  return TRUE;
}

BOOL CDateTimeDlg::ApplyTimeZone(int nZone) {
  if (nZone < 0 || nZone >= m_ZoneKeys.GetSize()) return FALSE;
  TIME_ZONE_INFORMATION tzi;
  memset(&tzi, 0, sizeof(tzi));
  if (!ReadTimeZone(m_ZoneKeys.GetAt(nZone), &tzi)) return FALSE;
  return SetTimeZoneInformation(&tzi);
}

void CDateTimeDlg::ApplyDateTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  ReadListTime(&st);
  st.wMilliseconds = 0;
  // Whatever path led here, the day belongs to its month; a day held past the
  // month's end is the month's last day, which may be the one shown at opening.
  ClampDayToMonth(&st);
  BOOL bZoneChanged = m_bZoneChosen && (m_nZone != m_nOpenZone || !m_bZoneKnown);
  if (st.wYear == m_OpenTime.wYear && st.wMonth == m_OpenTime.wMonth && st.wDay == m_OpenTime.wDay &&
      st.wHour == m_OpenTime.wHour && st.wMinute == m_OpenTime.wMinute && !bZoneChanged)
    return;
  if (!SetLocalTime(&st))
    QzWriteLogW(3, u"CDateTimeDlg: SetLocalTime %04d-%02d-%02d %02d:%02d failed, error %d", st.wYear, st.wMonth,
                st.wDay, st.wHour, st.wMinute, (int)GetLastError());
  // The zone only when it is one of the table's: the unit's own stays otherwise.
  if (m_bZoneKnown || m_bZoneChosen) ApplyTimeZone(m_nZone);
}
