// Dialog boxes from templates and the standard controls they hold: push buttons,
// static texts and combo boxes, drawn by the platform into the screen.
//
// A dialog's size and its controls' rectangles are given in dialog units: a quarter
// of the dialog font's average character width across, an eighth of its height down.
// The dialog gets a caption bar and a frame around that client area; when the result
// does not fit the screen, the units shrink until it does and the dialog is moved
// onto the screen.
#pragma once
#include "types.h"
#include "user.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// ---------------------------------------------------------------------------
// Templates. In memory a template is the packed little-endian record of the device:
// the header below, then the menu, class and title (each 0x0000 for none, 0xFFFF and
// a 16-bit ordinal, or a NUL-terminated UTF-16 text), with DS_SETFONT the point size
// and the face name; then each item, aligned to 4 bytes: the item header, its class
// (an ordinal 0x0080.. or a name), its text (or an ordinal) and a 16-bit count of
// creation data bytes that follow. The extended form (version 1, signature 0xFFFF)
// is read as well.
#pragma pack(push, 2)
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
} DLGTEMPLATE, *LPDLGTEMPLATE, *LPDLGTEMPLATEW;
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;

typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
} DLGITEMTEMPLATE, *LPDLGITEMTEMPLATE;
#pragma pack(pop)

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L

// Ordinals of the standard control classes in item templates.
#define DLGC_CLASS_BUTTON 0x0080
#define DLGC_CLASS_EDIT 0x0081
#define DLGC_CLASS_STATIC 0x0082
#define DLGC_CLASS_LISTBOX 0x0083
#define DLGC_CLASS_SCROLLBAR 0x0084
#define DLGC_CLASS_COMBOBOX 0x0085

// ---------------------------------------------------------------------------
// Dialog functions

// Runs a modal dialog: creates it from the template, sends WM_INITDIALOG (lParam =
// param), shows it, disables the owner and runs its own message loop (the script
// keeps playing) until EndDialog; returns EndDialog's result, or -1 when the dialog
// cannot be made. A WM_QUIT taken by the loop ends the dialog (result IDCANCEL) and
// is posted again for the caller's loop.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param);
// The same from the module's DIALOG resource (name: MAKEINTRESOURCE(id) or a name).
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
// A modeless dialog: made and initialised like a modal one, shown when its template
// says WS_VISIBLE; the caller's loop passes its messages through IsDialogMessageW.
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param);
#define DialogBoxIndirectParam DialogBoxIndirectParamW
#define CreateDialogIndirectParam CreateDialogIndirectParamW
#define DialogBoxParam DialogBoxParamW
#define DialogBox(inst, name, owner, proc) DialogBoxParamW(inst, name, owner, proc, 0)
#define DialogBoxIndirect(inst, tmpl, owner, proc) DialogBoxIndirectParamW(inst, tmpl, owner, proc, 0)

// Ends a modal dialog: its loop returns result once the current message is handled.
BOOL EndDialog(HWND dlg, INT_PTR result);
HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND hwnd);
LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND dlg, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dlg, int id, LPWSTR text, int maxCount);
// Keys of a dialog: Enter clicks the focused push button or else the default one,
// Escape sends IDCANCEL, Tab moves the focus. TRUE when msg was for the dialog
// (handled or dispatched).
BOOL IsDialogMessageW(HWND dlg, LPMSG msg);
// Dialog units of the dialog to pixels.
BOOL MapDialogRect(HWND dlg, LPRECT rc);
// The dialog manager's default handling of a dialog's messages.
LRESULT DefDlgProcW(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
#define SendDlgItemMessage SendDlgItemMessageW
#define SetDlgItemText SetDlgItemTextW
#define GetDlgItemText GetDlgItemTextW
#define IsDialogMessage IsDialogMessageW
#define DefDlgProc DefDlgProcW

#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NEXTDLGCTL 0x0028
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B
#define DWLP_MSGRESULT DWL_MSGRESULT

// ---------------------------------------------------------------------------
// Buttons

#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
#define BS_CENTER 0x00000300L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L

#define BN_CLICKED 0
#define BM_CLICK 0x00F5
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

// ---------------------------------------------------------------------------
// Static texts

#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_CENTERIMAGE 0x00000200L

// ---------------------------------------------------------------------------
// Combo boxes. The closed box is one line high; the rest of the height given at
// creation is the room of the drop-down list, which scrolls when the items do not
// fit. Only the drop-down list kind (no typing) is built; the other kinds behave
// like it.

#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_OEMCONVERT 0x0080L
#define CBS_SORT 0x0100L
#define CBS_DISABLENOSCROLL 0x0800L
#define CBS_UPPERCASE 0x2000L
#define CBS_LOWERCASE 0x4000L

#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CB_OKAY 0

#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_GETITEMHEIGHT 0x0154
#define CB_FINDSTRINGEXACT 0x0158
#define CB_GETDROPPEDSTATE 0x0157
#define CB_GETTOPINDEX 0x015B
#define CB_SETTOPINDEX 0x015C

// Notifications (WM_COMMAND to the parent, HIWORD(wParam)). CBN_SELCHANGE comes
// only for changes the user makes, never for CB_SETCURSEL.
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// ---------------------------------------------------------------------------
// System colours of the standard controls.

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1  // the desktop
#define COLOR_ACTIVECAPTION 2
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_STATIC 25
#define COLOR_STATICTEXT 26
DWORD GetSysColor(int index);
