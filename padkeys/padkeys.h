// padkeys: the soft keyboard of the input panel. An in-process COM server whose
// one class is the input method; its keyboard window draws the legend pictures
// and turns pen taps into keys and characters for the panel host.
#pragma once
#include <sip.h>
#include <windows.h>

#include <string>

// ---------------------------------------------------------------------------
// Language choice

enum TextEncoding {
  kEncodingInvalid = 0,
  kEncodingAnsi = 1,
  kEncodingUtf8 = 2,
  kEncodingUtf16Le = 3,
  kEncodingUtf16Be = 4,
};

// An option file is a few lines; larger files are read only this far.
const DWORD kMaxOptionFileBytes = 64 * 1024;

BOOL IsRussianLayout();
BOOL IsRussianByRegistry();
BOOL IsRussianByOptionFiles();
// The number after "Language=" (no key) or the language-table index of the name after
// key in the file at the data folder + suffix; -1 when the file cannot be read or its
// encoding is invalid, 0 when the text is missing.
int ReadOptionValue(LPCWSTR suffix, LPCWSTR key);
// HKEY_LOCAL_MACHINE "OEM" "PATH" into buf (51 characters, zero-filled by the caller).
BOOL GetOemFolder(WCHAR* buf);
int DetectTextEncoding(const void* data, size_t size);
std::u16string AnsiToWide(const char* bytes, size_t size);
void UpperCaseAscii(WCHAR* text);

// ---------------------------------------------------------------------------
// Key table and keyboard window

const int kKeyboardWidth = 364;
const int kKeyboardHeight = 121;
const int kLegendEnglish = 500;
const int kLegendRussian = 501;
const int kKeyRows = 5;
const int kMaxKeysPerRow = 17;

// Key flags: from the table, and set while the keyboard runs.
const DWORD kKeyVirtualOnly = 0x1;  // sent as a virtual key only
const DWORD kKeySticky = 0x2;       // a tap holds it down, the next releases it
const DWORD kKeyDown = 0x4;
const DWORD kKeyRepaintAll = 0x8;  // the legends change with it
const DWORD kKeyUnderPen = 0x100;

struct KeyRecord {
  int vk;       // -1 ends the row
  int ch;       // plain character
  int shifted;  // shifted character
  int ctrl;     // character with Ctrl, -1 none
  DWORD flags;
  int x;  // left edge; the key ends at the next record's
};

extern const int g_RowEdges[kKeyRows + 2];  // tops and bottoms, then 0xFFFF
extern KeyRecord g_Keys[kKeyRows][kMaxKeysPerRow + 1];
extern const WCHAR* const g_RussianStrings[8];  // rows 0-3 plain, then shifted
extern DWORD g_LayoutRussian;                   // 1 Russian, 0 English

struct KeyboardState {
  IIMCallback* pCallback;
  BOOL bShift, bCtrl, bAlt, bCaps;
  int nKeysDown;
  int row, key;  // of the last hit
  HWND hwnd;
  HDC hdcLegend[2];  // English, Russian
  HBITMAP hbmLegend[2];
  HGDIOBJ hbmOld[2];
  KeyRecord* pPenKey;
  BOOL bDoubleClick;
  POINT pt;
  RECT rcKey;
};
extern KeyboardState g_Keyboard;
extern HINSTANCE g_hInstance;

extern const WCHAR kKeyboardClass[];

LRESULT CALLBACK KeyboardWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void IM_DrawArea(HDC hdc, const RECT* prc);
void DrawKey(const KeyRecord* key, const RECT* prc, BOOL bPressed);
void RedrawKeyboard();
KeyRecord* HitTestKey(POINT pt, RECT* prcKey);
BOOL PressKey(BOOL bDown, KeyRecord* key, const RECT* prc);
// The keyboard window and its legend pictures inside the panel; FALSE (with nothing
// left behind) when any part cannot be made.
BOOL CreateKeyboard(HWND hwndSip);
void DestroyKeyboard();
// Back to the start: keys up, no modifiers, no callback, Russian legends.
void ResetKeyboardState();

// ---------------------------------------------------------------------------
// COM server

// {A523DFC7-1A7E-4AF6-991A-510E75847828}
inline constexpr CLSID CLSID_PadKeys = {0xA523DFC7, 0x1A7E, 0x4AF6, {0x99, 0x1A, 0x51, 0x0E, 0x75, 0x84, 0x78, 0x28}};

extern LONG g_cModuleObjects;

// Freed by its last Release.
class CInputMethod final : public IInputMethod {
 public:
  explicit CInputMethod(IUnknown* pUnkOuter);
  ~CInputMethod();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Select(HWND hwndSip) override;
  HRESULT STDMETHODCALLTYPE Deselect() override;
  HRESULT STDMETHODCALLTYPE Showing() override;
  HRESULT STDMETHODCALLTYPE Hiding() override;
  HRESULT STDMETHODCALLTYPE GetInfo(IMINFO* pimi) override;
  HRESULT STDMETHODCALLTYPE ReceiveSipInfo(SIPINFO* psi) override;
  HRESULT STDMETHODCALLTYPE RegisterCallback(IIMCallback* pCallback) override;
  HRESULT STDMETHODCALLTYPE GetImData(DWORD dwSize, void* pvImData) override;
  HRESULT STDMETHODCALLTYPE SetImData(DWORD dwSize, void* pvImData) override;
  HRESULT STDMETHODCALLTYPE UserOptionsDlg(HWND hwndParent) override;

 private:
  LONG m_cRef;
  IUnknown* m_pUnkOuter;  // the controlling object
};

// Freed by its last Release; its deleting destructor follows LockServer.
class CInputMethodClassFactory final : public IClassFactory {
 public:
  explicit CInputMethodClassFactory(REFCLSID rclsid);
  virtual ~CInputMethodClassFactory();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

 private:
  LONG m_cRef;
  CLSID m_clsid;
};

extern "C" {
// The exports by ordinal: DllGetClassObject 1, DllCanUnloadNow 3.
extern const WCE_EXPORT_ORDINAL WceExportOrdinals[];
BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved);
HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
HRESULT STDAPICALLTYPE DllCanUnloadNow(void);
}
