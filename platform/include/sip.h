// The input panel: the interfaces between the panel host and an input method
// (an in-process COM server), and the records they exchange.
#pragma once
#include <windows.h>

// Panel flags (SIPINFO::fdwFlags, IMINFO::fdwFlags).
#define SIPF_OFF 0x00000000
#define SIPF_ON 0x00000001
#define SIPF_DOCKED 0x00000002
#define SIPF_LOCKED 0x00000004

// Key-state and shift words of IIMCallback::SendCharEvents.
#define KeyStateToggledFlag 0x00000001
#define KeyStatePrevDownFlag 0x00000040
#define KeyStateDownFlag 0x00000080
#define KeyShiftNoCharacterFlag 0x00010000
#define KeyShiftDeadFlag 0x00020000
#define KeyShiftRightAltFlag 0x00100000
#define KeyShiftRightShiftFlag 0x00200000
#define KeyShiftRightCtrlFlag 0x00400000
#define KeyShiftLeftAltFlag 0x01000000
#define KeyShiftLeftShiftFlag 0x02000000
#define KeyShiftLeftCtrlFlag 0x04000000
#define KeyShiftCapitalFlag 0x08000000
#define KeyShiftAnyAltFlag 0x10000000
#define KeyShiftAnyShiftFlag 0x20000000
#define KeyShiftAnyCtrlFlag 0x40000000

// What an input method tells the host about itself.
typedef struct tagIMINFO {
  DWORD cbSize;
  HANDLE hImageNarrow;  // image lists of the panel button, or NULL
  HANDLE hImageWide;
  int iNarrow;
  int iWide;
  DWORD fdwFlags;  // SIPF_
  RECT rcSipRect;  // the panel's wanted place on the screen
} IMINFO, *LPIMINFO;

// What the host tells an input method about the panel.
typedef struct tagSIPINFO {
  DWORD cbSize;
  DWORD fdwFlags;
  RECT rcVisibleDesktop;
  RECT rcSipRect;
  DWORD dwImDataSize;
  void* pvImData;
} SIPINFO, *LPSIPINFO;

// The host's side, handed to the input method by RegisterCallback.
struct IIMCallback : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetImInfo(IMINFO* info) = 0;
  // flags: KEYEVENTF_KEYUP, KEYEVENTF_SILENT.
  virtual HRESULT STDMETHODCALLTYPE SendVirtualKey(BYTE vk, DWORD flags) = 0;
  // uChars characters in puChars, each with its shift word in puShift.
  virtual HRESULT STDMETHODCALLTYPE SendCharEvents(UINT vk, UINT keyFlags, UINT uChars, UINT* puShift,
                                                   UINT* puChars) = 0;
  virtual HRESULT STDMETHODCALLTYPE SendString(LPWSTR text, DWORD chars) = 0;
};

// The input method, as the host drives it.
struct IInputMethod : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Select(HWND hwndSip) = 0;
  virtual HRESULT STDMETHODCALLTYPE Deselect() = 0;
  virtual HRESULT STDMETHODCALLTYPE Showing() = 0;
  virtual HRESULT STDMETHODCALLTYPE Hiding() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInfo(IMINFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReceiveSipInfo(SIPINFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterCallback(IIMCallback* callback) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetImData(DWORD size, void* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetImData(DWORD size, void* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE UserOptionsDlg(HWND hwndParent) = 0;
};

// {42429666-AE04-11D0-A4F8-00AA00A749B9}
inline constexpr IID IID_IInputMethod = {0x42429666, 0xAE04, 0x11D0, {0xA4, 0xF8, 0x00, 0xAA, 0x00, 0xA7, 0x49, 0xB9}};
// {42429667-AE04-11D0-A4F8-00AA00A749B9}
inline constexpr IID IID_IIMCallback = {0x42429667, 0xAE04, 0x11D0, {0xA4, 0xF8, 0x00, 0xAA, 0x00, 0xA7, 0x49, 0xB9}};
