// CWceUiWndAnimate: the base of the window transitions (an interface for the
// style file, which creates animations by class name and initialises them from
// their element). The transitions themselves are separate classes.
#pragma once
#include <windows.h>
#include "WceUiObject.h"

class CWceUiXmlElem;
class CWceUiGenericBitmap;

class CWceUiWndAnimate : public CWceUiObject {
  WCEUI_DYNAMIC_BEGIN(CWceUiWndAnimate, CWceUiObject)

 public:
  CWceUiWndAnimate();
  virtual ~CWceUiWndAnimate();

  // Name (the element's tag), "frame-count" and "rect" of an animation element.
  virtual BOOL Init(CWceUiXmlElem* pElem);
  virtual BOOL ReStart(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp);
  virtual BOOL Play(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp,
                    int nCurFrame, int* lpPlayTime) = 0;
  virtual void OnPlayEnd() {}
  virtual void SetRandomDirection() {}

  void SetEnabled(BOOL bEnabled) { m_bEnabled = bEnabled; }
  BOOL IsEnabled() const { return m_bEnabled; }
  // Keeps at most 63 characters.
  void SetName(LPCTSTR pName);
  LPCTSTR GetName() const { return m_szName; }
  void SetFrameCount(int nFrameCount);
  int GetFrameCount() const { return m_nFrameCount; }
  void SetRect(LPCRECT lpRect);
  void GetRect(LPRECT lpRect) const;

 protected:
  BOOL m_bEnabled;
  RECT m_rcAnimate;
  int m_nFrameCount;
  WCHAR m_szName[64];
};
WCEUI_DYNAMIC_END(CWceUiWndAnimate)
