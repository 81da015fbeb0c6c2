// CWceUiButton: the push button of the layer tree. It draws nothing of its own:
// its look is the layer's style, and it switches between three named styles of
// the dialog's style file: "style" (normal), "down.style" (pressed, pen inside)
// and "focus.style" (pressed, pen outside). A release inside the button tells
// its notify layer through OnBtnClick.
#pragma once
#include <windows.h>
#include "WceUiLayer.h"

#define WCEUI_BTN_STYLE_LEN 64

// Button states.
#define WCEUI_BTN_NORMAL 1
#define WCEUI_BTN_DOWN 2
#define WCEUI_BTN_FOCUS 3

class CWceUiButton : public CWceUiLayer {
  WCEUI_DYNCREATE_BEGIN(CWceUiButton, CWceUiLayer)

 public:
  CWceUiButton();
  virtual ~CWceUiButton();

  // The layer's styles, then "style", "down.style" and "focus.style".
  virtual void SetProperties(CWceUiXmlElem* pCreateElem) override;
  // Ends a press without a click: the normal look comes back.
  virtual void OnCaptureChanged() override;
  virtual void OnLButtonDown(UINT nFlags, POINT pt) override;
  virtual void OnLButtonUp(UINT nFlags, POINT pt) override;
  virtual void OnMouseMove(UINT nFlags, POINT pt) override;

  // Store at most 63 characters; the style is applied at once when the button
  // is in that state now.
  void SetNormalStyle(LPCWSTR pStyleName);
  void SetDownStyle(LPCWSTR pStyleName);
  void SetFocusStyle(LPCWSTR pStyleName);
  LPCWSTR GetNormalStyle() const { return m_szNormalStyle; }
  LPCWSTR GetDownStyle() const { return m_szDownStyle; }
  LPCWSTR GetFocusStyle() const { return m_szFocusStyle; }
  int GetState() const { return m_nState; }
  BOOL IsPressed() const { return m_bPressed; }

 private:
  void SetStateStyle(WCHAR* pDest, LPCWSTR pStyleName, int nState);
  // Enters nState, applying its style when it has one.
  void EnterState(int nState);

  WCHAR m_szNormalStyle[WCEUI_BTN_STYLE_LEN];
  WCHAR m_szDownStyle[WCEUI_BTN_STYLE_LEN];
  WCHAR m_szFocusStyle[WCEUI_BTN_STYLE_LEN];
  BOOL m_bPressed;
  int m_nState;
};
WCEUI_DYNCREATE_END(CWceUiButton)
