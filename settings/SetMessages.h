// The messages that pass between the settings pages, their controls and the
// unit's other programs. The named ones are registered during static
// initialisation; every source file that includes this header holds the
// numbers, and the system gives one number per name.
#pragma once
#include <windows.h>

// Private numbers.
#define WM_SET_LANGUAGE_CHANGED (WM_APP + 100)  // broadcast after a language was chosen
#define WM_SET_DATETIME_REST (WM_APP + 101)     // the date and time list came to rest
#define WM_SET_LISTBOX_CLICK (WM_APP + 1000)    // a list box was clicked
#define WM_SET_CLOSE_REQUEST (WM_APP + 1001)    // WM_CLOSE of the main window, posted to itself
#define WM_SET_SLIDER_CHANGE (WM_APP + 1002)    // a slider moved
#define WM_SET_POWERDOWN_CANCEL (WM_APP + 1100) // the power-down page was cancelled

// The menu key of the unit: ends every page.
static const UINT g_nScanCodeMenuMsg = RegisterWindowMessageW(u"SCAN_CODE_MENU");
