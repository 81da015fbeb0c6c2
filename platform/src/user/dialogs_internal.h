// What the dialog manager and the standard controls share: the classes, the look
// (colours, edges) and the notification of a control's parent.
#pragma once
#include <windows.h>

namespace user {

// Registers BUTTON, STATIC, COMBOBOX and the combo box's drop-down list (once).
void RegisterControlClasses();

// Fills a rectangle with one colour.
void FillColor(HDC dc, const RECT& rc, COLORREF color);
// A raised (or, with sunken, pressed-in) edge two pixels wide inside rc.
void DrawEdge3d(HDC dc, const RECT& rc, bool sunken);
// Text in a rectangle with the window's font, transparent background.
void DrawLabel(HDC dc, HFONT font, LPCWSTR text, RECT rc, UINT format, COLORREF color);

// WM_COMMAND from a control to its parent.
void NotifyParent(HWND ctl, int code);

// The height of a closed combo box and of one list item for a font.
int ComboItemHeight(HFONT font);

}  // namespace user
