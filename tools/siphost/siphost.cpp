// siphost: the unit's input-panel host. It finds the input method by its class
// identifier (HKEY_CURRENT_USER "ControlPanel\Sip" "DefaultIm", or the first
// argument), creates it through COM, gives it a panel window at the bottom of the
// screen and journals every call of its callback with the kind "sip". Above the
// panel a text window shows what was typed (a tap on it is journalled too, so a
// script can see that the pen reaches other windows). Script messages:
// "SIPHOST_SHOW" and "SIPHOST_HIDE" posted to the panel ("siphost") show and hide
// it; WM_CLOSE ends the host. However the host ends (WM_CLOSE, the script's exit, the
// idle limit, Ctrl-C) it journals the text typed so far.
#include <sip.h>
#include <wcesim/script.h>
#include <wcesim/unit.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

const WCHAR kPanelClass[] = u"siphost";
const WCHAR kTextClass[] = u"siphost_text";

HWND g_text = NULL;  // the window that shows the typed text

std::string Hex(unsigned v) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// Text for a journal line: control characters as escapes.
std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c == u'\n') out += "\\n";
    else if (c == u'\t') out += "\\t";
    else if (c == u'"' || c == u'\\') out += std::string("\\") + char(c);
    else if (c < 0x20) out += "\\x" + Hex(c).substr(2);
    else out += wcesim::ToUtf8(std::u16string(1, c));
  }
  return out + "\"";
}

// The host's side of the input method: journals each call and keeps what was typed.
class SipCallback : public IIMCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = NULL;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IIMCallback)) return E_NOINTERFACE;
    *ppv = static_cast<IIMCallback*>(this);
    return S_OK;
  }
  // Lives as long as the host: no counting.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE SetImInfo(IMINFO* info) override {
    if (!info) return E_POINTER;
    const RECT& r = info->rcSipRect;
    wcesim::Journal("sip", "SetImInfo flags=" + Hex(info->fdwFlags) + " rect=" + std::to_string(r.left) + "," +
                               std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendVirtualKey(BYTE vk, DWORD flags) override {
    wcesim::Journal("sip", "SendVirtualKey vk=" + std::to_string(vk) + " flags=" + Hex(flags));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendCharEvents(UINT vk, UINT keyFlags, UINT uChars, UINT* puShift,
                                           UINT* puChars) override {
    if (uChars && (!puShift || !puChars)) return E_POINTER;
    std::string line = "SendCharEvents vk=" + std::to_string(vk) + " flags=" + Hex(keyFlags);
    for (UINT i = 0; i < uChars; ++i) {
      line += " char=" + Hex(puChars[i]) + "/" + Hex(puShift[i]);
      if ((puShift[i] & KeyStateDownFlag) && !(puShift[i] & KeyShiftNoCharacterFlag)) Type(char16_t(puChars[i]));
    }
    wcesim::Journal("sip", line);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendString(LPWSTR text, DWORD chars) override {
    if (!text && chars) return E_POINTER;
    std::u16string s(text ? text : u"", text ? chars : 0);
    wcesim::Journal("sip", "SendString " + Quoted(s));
    for (char16_t c : s) Type(c);
    return S_OK;
  }

  // A copy: the platform may ask for it from the thread that ends the program (its
  // display window closed) while the host's thread types.
  std::u16string Typed() const {
    std::lock_guard<std::mutex> g(m_typedMutex);
    return m_typed;
  }

 private:
  void Type(char16_t c) {
    if (g_text) InvalidateRect(g_text, NULL, TRUE);
    std::lock_guard<std::mutex> g(m_typedMutex);
    if (c == 8) {
      if (!m_typed.empty()) m_typed.pop_back();
    } else if (c == 13) {
      m_typed += u'\n';
    } else if (c == 9 || c >= 0x20) {
      m_typed += c;
    }
  }
  mutable std::mutex m_typedMutex;
  std::u16string m_typed;
};

SipCallback g_callback;
IInputMethod* g_im = NULL;
HWND g_panel = NULL;
bool g_selected = false;  // the input method has its window in the panel
UINT g_msgShow = 0, g_msgHide = 0;

// The journal's last word of the host: what was typed. Once, however the host ends and
// whichever thread ends it; it touches no window, as the platform may call it while
// ending the program.
void JournalTyped() {
  static std::atomic<bool> done{false};
  if (done.exchange(true)) return;
  wcesim::Journal("sip", "text " + Quoted(g_callback.Typed()));
}

// The input method lets go of its window (a child of the panel) before the panel goes;
// the journal shows how many windows it left in the panel.
void ClosePanel() {
  if (g_selected) {
    g_selected = false;
    HRESULT hr = g_im->Deselect();
    int left = 0;
    for (HWND w = GetWindow(g_panel, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) ++left;
    wcesim::Journal("sip", "Deselect " + Hex(unsigned(hr)) + " windows left in the panel " + std::to_string(left));
  }
  if (g_panel) DestroyWindow(g_panel);
}

void Show(bool show) {
  if (show) {
    g_im->Showing();
    ShowWindow(g_panel, SW_SHOWNOACTIVATE);
  } else {
    g_im->Hiding();
    ShowWindow(g_panel, SW_HIDE);
  }
  wcesim::Journal("sip", show ? "panel shown" : "panel hidden");
}

LRESULT CALLBACK PanelWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == g_msgShow && msg) {
    Show(true);
    return 0;
  }
  if (msg == g_msgHide && msg) {
    Show(false);
    return 0;
  }
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      ClosePanel();
      return 0;
    case WM_DESTROY:
      g_panel = NULL;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK TextWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      InflateRect(&rc, -8, -8);
      SetBkMode(hdc, TRANSPARENT);
      const std::u16string text = g_callback.Typed();
      DrawTextW(hdc, text.c_str(), int(text.size()), &rc, DT_LEFT | DT_WORDBREAK);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      wcesim::Journal("sip", "pen on the text window");
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The input method's class: the argument, else the unit's default input method;
// when there is none, what is wrong with the one named.
bool FindInputMethod(const std::u16string& arg, CLSID& clsid, std::string& why) {
  if (!arg.empty()) {
    if (CLSIDFromString(arg.c_str(), &clsid) == S_OK) return true;
    why = "not a class identifier: " + wcesim::ToUtf8(arg);
    return false;
  }
  WCHAR text[40] = {0};
  HKEY key;
  DWORD type = 0, size = sizeof text - sizeof(WCHAR);
  LONG rc = ERROR_FILE_NOT_FOUND;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Sip", 0, 0, &key) == ERROR_SUCCESS) {
    rc = RegQueryValueExW(key, u"DefaultIm", NULL, &type, reinterpret_cast<LPBYTE>(text), &size);
    RegCloseKey(key);
  }
  const std::string value = "HKEY_CURRENT_USER\\ControlPanel\\Sip \"DefaultIm\"";
  if (rc == ERROR_SUCCESS && type == REG_SZ && CLSIDFromString(text, &clsid) == S_OK) return true;
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
    why = value + " is not set";
  else if (type != REG_SZ)
    why = value + " is no text (type " + std::to_string(type) + ", " + std::to_string(size) + " bytes)";
  else if (rc == ERROR_MORE_DATA)
    why = value + " is longer than a class identifier (" + std::to_string(size) + " bytes)";
  else
    why = value + " is not a class identifier: \"" + wcesim::ToUtf8(text) + "\"";
  return false;
}

int RunHost(HINSTANCE instance, const std::u16string& arg) {
  CLSID clsid;
  std::string why;
  if (!FindInputMethod(arg, clsid, why)) {
    fprintf(stderr, "siphost: no input method: %s\n", why.c_str());
    fprintf(stderr,
            "usage: siphost [{CLSID}]   the input method of that class, or without one the unit's "
            "\"DefaultIm\" (the ready-made registry names padkeys.dll)\n");
    return 2;
  }
  CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
  HRESULT hr = CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IInputMethod, reinterpret_cast<void**>(&g_im));
  if (FAILED(hr)) {
    fprintf(stderr, "siphost: the input method cannot be created (error %s)\n", Hex(unsigned(hr)).c_str());
    wcesim::Journal("sip", "create failed " + Hex(unsigned(hr)));
    CoUninitialize();
    return 1;
  }
  g_msgShow = RegisterWindowMessageW(u"SIPHOST_SHOW");
  g_msgHide = RegisterWindowMessageW(u"SIPHOST_HIDE");

  WNDCLASSW wc = {};
  wc.lpfnWndProc = PanelWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kPanelClass;
  RegisterClassW(&wc);
  g_panel = CreateWindowExW(0, kPanelClass, u"Input Panel", WS_POPUP, 0, 0, 10, 10, NULL, NULL, instance, NULL);
  wc.lpfnWndProc = TextWndProc;
  wc.lpszClassName = kTextClass;
  RegisterClassW(&wc);

  wcesim::SetProgramEndHandler(JournalTyped);
  g_im->RegisterCallback(&g_callback);
  hr = g_im->Select(g_panel);
  g_selected = SUCCEEDED(hr);
  wcesim::Journal("sip", "Select " + Hex(unsigned(hr)));
  int code = 0;
  if (SUCCEEDED(hr)) {
    // The panel takes the size the input method asks for, centred at the bottom.
    IMINFO info = {};
    info.cbSize = sizeof info;
    g_im->GetInfo(&info);
    int w = info.rcSipRect.right - info.rcSipRect.left, h = info.rcSipRect.bottom - info.rcSipRect.top;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    RECT panel = {(sw - w) / 2, sh - h, (sw - w) / 2 + w, sh};
    MoveWindow(g_panel, panel.left, panel.top, w, h, FALSE);
    g_text = CreateWindowExW(0, kTextClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, sw, panel.top, NULL, NULL, instance,
                             NULL);
    SIPINFO si = {};
    si.cbSize = sizeof si;
    si.fdwFlags = SIPF_ON | (info.fdwFlags & SIPF_DOCKED);
    si.rcVisibleDesktop = RECT{0, 0, sw, panel.top};
    si.rcSipRect = panel;
    g_im->ReceiveSipInfo(&si);
    Show(true);

    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    DestroyWindow(g_text);
    g_text = NULL;
  } else {
    code = 1;
  }
  ClosePanel();
  JournalTyped();
  g_im->Release();
  g_im = NULL;
  CoFreeUnusedLibraries();
  CoUninitialize();
  return code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR cmdLine, int) {
  std::u16string arg(cmdLine ? cmdLine : u"");
  while (!arg.empty() && arg.back() == u' ') arg.pop_back();
  while (!arg.empty() && arg.front() == u' ') arg.erase(0, 1);
  return RunHost(instance, arg);
}

int main(int argc, char** argv) { return WceWinMain(argc, argv, WinMain); }
