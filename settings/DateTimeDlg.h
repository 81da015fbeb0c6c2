// The date and time page: year, month, day, hour and minute on five drums (list
// boxes that scroll endlessly and rest on a row; the value under the marker,
// two rows below the top row, is the chosen one) and the time zone from a
// single-choice list of the zones the dialog file names. Nothing is applied
// while the drums move: date, time and zone are written once, when the page is
// left, and only when something differs from what the page showed at opening.
#pragma once
#include <afxcoll.h>
#include <windows.h>
#include "SetBaseDlg.h"
#include "SetRegistry.h"
#include "WceUiListBox.h"
#include "WceUiLoadBitmap.h"

#define TZ_KEY_CHARS 128
#define TZ_TEXT_COUNT 76
#define TZ_TZI_SIZE 44
#define TZ_NAME_CHARS 32
// The drums' first values and cycles.
#define DT_YEAR_FIRST 1974
#define DT_YEAR_LAST 2063

// The subkey of HKEY_LOCAL_MACHINE "Time Zones" whose "Std" is ptzi's standard
// name, into pszKey (TZ_KEY_CHARS characters); FALSE when none is.
BOOL FindTimeZoneKey(LPWSTR pszKey, const TIME_ZONE_INFORMATION* ptzi);
// The zone of subkey pszKey: "TZI" of exactly 44 bytes, "Std" and "Dlt"; FALSE
// when it cannot be read (ptzi may be partly filled), or when "Time Zones\<pszKey>"
// does not fit a path of MAX_PATH characters.
BOOL ReadTimeZone(LPCWSTR pszKey, TIME_ZONE_INFORMATION* ptzi);

// A drum: three copies of its values, positioned cyclically, resting on rows,
// ticking for each row passed and marking the chosen row.
class CSetDateTimeListBox : public CWceUiListBox {
  WCEUI_DYNCREATE_BEGIN(CSetDateTimeListBox, CWceUiListBox)

 public:
  CSetDateTimeListBox();
  virtual ~CSetDateTimeListBox();

  // Moves a list that lies outside its middle copy into it, then the press.
  virtual void OnLButtonDown(UINT nFlags, POINT pt) override;
  // The list box's rows, then the marker.
  virtual void OnDrawText(CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords) override;
  // Every gesture ends on a row boundary; a slow one without momentum.
  virtual int CalcFlingDistance(DWORD dwTime, int x, int y) override;
  // The tick for each row passed by the list touched last.
  virtual void OnScrollPosChanged() override;
  // A list that stopped between rows glides to the nearest one first; a
  // touched list at rest on a row tells the page (WM_SET_DATETIME_REST).
  virtual void OnScrollStop() override;
  // The signed distance to the nearest row boundary within the range, 0 on a row.
  int RowSnapDistance() const;

  // The top row; 0 while the position lies above the first row.
  int GetTopRow() const;
  // The row nearest to the position: the top row at rest, and while the list
  // moves the one that puts the row under the marker's middle two rows below it.
  int GetNearestRow() const;

  int m_nCycle;
  int m_nLastRow;
  // The list touched last, NULL before the first touch.
  static CSetDateTimeListBox* s_pActiveList;

 private:
  CWceUiLoadBitmap m_SelectBmp;
  BOOL m_bTouched;
};
WCEUI_DYNCREATE_END(CSetDateTimeListBox)

class CDateTimeDlg : public CSetBaseDlg {
  WCEUI_DYNCREATE_BEGIN(CDateTimeDlg, CSetBaseDlg)

 public:
  CDateTimeDlg();
  virtual ~CDateTimeDlg();

  // "tz_count" and "tz_01", "tz_02" ... of the page element, then the dialog's own.
  virtual void SetProperties(CWceUiXmlElem* pElem) override;
  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnBtnClick(CWceUiLayer* pBtn) override;
  virtual void OnInitDialog() override;

  // The display text of zone nZone in a shared buffer ("" from index 76 on).
  static LPCWSTR GetTimeZoneText(int nZone);
  static BOOL IsLeapYear(int nYear);
  // Day 31 of a 30-day month becomes 30, a day past February's end its last day.
  static void ClampDayToMonth(SYSTEMTIME* pst);

  // Year, month, day, hour and minute from the drums; seconds 0.
  void ReadListTime(SYSTEMTIME* pst) const;
  // Shows the time on the drums (the year held to 1974..2063), without redraw.
  void SetListTime(const SYSTEMTIME* pst);
  // After a drum of the date came to rest: the day is held to its month.
  void ClampDay(CSetDateTimeListBox* pList);
  void ChooseTimeZone();
  void ShiftTimeForZone();
  BOOL ApplyTimeZone(int nZone);
  void ApplyDateTime();

  int GetZoneCount() const { return m_nZoneCount; }
  int GetZone() const { return m_nZone; }
  CSetDateTimeListBox* GetList(int i) const { return i >= 0 && i < 5 ? m_pLists[i] : NULL; }

 private:
  // SetListTime; with bSkipMoving a drum that is pressed or animating is left alone.
  void ShowListTime(const SYSTEMTIME* pst, BOOL bSkipMoving);
  // The total bias of zone nZone of the table, or (bReal FALSE) of the unit's own zone.
  BOOL ZoneBias(int nZone, BOOL bReal, LONGLONG* pllBias) const;

  CWceUiButton* m_pTimeZoneBtn;
  // year, month, day, hour, minute
  CSetDateTimeListBox* m_pLists[5];
  int m_nZoneCount;
  CStringArray m_ZoneKeys;
  int m_nZone;
  int m_nPrevZone;
  int m_nOpenZone;
  SYSTEMTIME m_OpenTime;
  // The zone found at opening is in the table; the user chose a zone.
  BOOL m_bZoneKnown;
  BOOL m_bZoneChosen;
  // The zone before the last choice was one of the table's as the unit had it.
  BOOL m_bPrevZoneReal;
};
WCEUI_DYNCREATE_END(CDateTimeDlg)
