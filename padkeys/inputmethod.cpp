// The COM server: its exports, the class factory and the input-method object that
// the panel host drives.
#include <new>

#include "padkeys.h"

// Lets COM create the soft keyboard and passes the panel host's calls on to its window.
// DllGetClassObject makes a factory, its CreateInstance makes the input method, and Select then
// creates the window that later calls resize, redraw and destroy. Window and callback live in the
// global g_Keyboard, not in the input-method object, so such objects share one keyboard.
// g_cModuleObjects and the window handle together decide when the module may unload.
HINSTANCE g_hInstance = NULL;
// Sum of living factories, living input methods and LockServer locks; each constructor or lock
// adds one and its counterpart takes one away.
LONG g_cModuleObjects = 0;

// ---------------------------------------------------------------------------
// Exports

extern "C" const WCE_EXPORT_ORDINAL WceExportOrdinals[] = {
    {1, "DllGetClassObject"}, {3, "DllCanUnloadNow"}, {0, NULL}};

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  // The handle is kept because the window class and the legend bitmaps are later looked up under
  // it.
  if (dwReason == DLL_PROCESS_ATTACH) g_hInstance = hInstance;
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = NULL;
  CInputMethodClassFactory* factory = new (std::nothrow) CInputMethodClassFactory(rclsid);
  if (!factory) return E_OUTOFMEMORY;
  // The factory starts with one reference. A granted interface makes it two and the Release below
  // leaves the caller's one; a refused interface leaves it at one, so the same Release deletes the
  // factory.
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

// The keyboard window runs code of the module: it may not go while the window exists.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow(void) {
  return g_cModuleObjects == 0 && !g_Keyboard.hwnd ? S_OK : S_FALSE;
}

// ---------------------------------------------------------------------------
// Class factory

CInputMethodClassFactory::CInputMethodClassFactory(REFCLSID rclsid) : m_cRef(1), m_clsid(rclsid) {
  ++g_cModuleObjects;
}

CInputMethodClassFactory::~CInputMethodClassFactory() { --g_cModuleObjects; }

HRESULT CInputMethodClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = NULL;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
  *ppv = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG CInputMethodClassFactory::AddRef() { return ULONG(++m_cRef); }

ULONG CInputMethodClassFactory::Release() {
  LONG ref = --m_cRef;
  if (ref == 0) delete this;
  return ULONG(ref);
}

HRESULT CInputMethodClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = NULL;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  if (!IsEqualCLSID(m_clsid, CLSID_PadKeys)) return E_FAIL;
  CInputMethod* im = new (std::nothrow) CInputMethod(pUnkOuter);
  if (!im) return E_FAIL;
  // The object lives from its first reference: a refused interface frees it again.
  im->AddRef();
  HRESULT hr = im->QueryInterface(riid, ppv);
  im->Release();
  return hr;
}

HRESULT CInputMethodClassFactory::LockServer(BOOL fLock) {
  if (fLock)
    ++g_cModuleObjects;
  else
    --g_cModuleObjects;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Input method

CInputMethod::CInputMethod(IUnknown* pUnkOuter) : m_cRef(0), m_pUnkOuter(pUnkOuter ? pUnkOuter : this) {
  ++g_cModuleObjects;
}

CInputMethod::~CInputMethod() { --g_cModuleObjects; }

HRESULT CInputMethod::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (!IsEqualIID(riid, IID_IInputMethod) && !IsEqualIID(riid, IID_IUnknown)) {
    *ppv = NULL;
    return E_NOINTERFACE;
  }
  *ppv = static_cast<IInputMethod*>(this);
  AddRef();
  return S_OK;
}

ULONG CInputMethod::AddRef() { return ULONG(++m_cRef); }

ULONG CInputMethod::Release() {
  LONG ref = --m_cRef;
  if (ref == 0) {
    delete this;
    return 0;
  }
  return ULONG(ref);
}

HRESULT CInputMethod::Select(HWND hwndSip) { return CreateKeyboard(hwndSip) ? S_OK : E_FAIL; }

HRESULT CInputMethod::Deselect() {
  DestroyKeyboard();
  return S_OK;
}

HRESULT CInputMethod::Showing() {
  // The layout is decided afresh at every showing, so a change made with the layout key lasts only
  // until the panel is shown again.
  g_LayoutRussian = IsRussianLayout() ? 1 : 0;
  RedrawKeyboard();
  return S_OK;
}

HRESULT CInputMethod::Hiding() { return S_OK; }

HRESULT CInputMethod::GetInfo(IMINFO* pimi) {
  if (!pimi) return E_POINTER;
  pimi->fdwFlags = SIPF_DOCKED;
  pimi->hImageNarrow = NULL;
  pimi->hImageWide = NULL;
  pimi->iNarrow = 0;
  pimi->iWide = 0;
  // Only the size is set here; the left and top already in the structure stay. A top of 150, for
  // example, gives a bottom of 271.
  pimi->rcSipRect.right = pimi->rcSipRect.left + kKeyboardWidth;
  pimi->rcSipRect.bottom = pimi->rcSipRect.top + kKeyboardHeight;
  if (g_Keyboard.pCallback) g_Keyboard.pCallback->SetImInfo(pimi);
  if (g_Keyboard.hwnd) {
    InvalidateRect(g_Keyboard.hwnd, NULL, FALSE);
    UpdateWindow(g_Keyboard.hwnd);
  }
  return S_OK;
}

HRESULT CInputMethod::ReceiveSipInfo(SIPINFO* psi) {
  if (!psi) return E_POINTER;
  // The window is a child of the panel, hence position 0, 0; only the size of the rectangle is
  // used.
  if (g_Keyboard.hwnd)
    MoveWindow(g_Keyboard.hwnd, 0, 0, psi->rcSipRect.right - psi->rcSipRect.left,
               psi->rcSipRect.bottom - psi->rcSipRect.top, FALSE);
  return S_OK;
}

HRESULT CInputMethod::RegisterCallback(IIMCallback* pCallback) {
  // The pointer is borrowed without AddRef, so the host must keep the callback alive until it
  // registers another or NULL; with NULL, PressKey sends nothing.
  g_Keyboard.pCallback = pCallback;
  return S_OK;
}

HRESULT CInputMethod::GetImData(DWORD, void*) { return E_NOTIMPL; }

HRESULT CInputMethod::SetImData(DWORD, void*) { return S_OK; }

HRESULT CInputMethod::UserOptionsDlg(HWND) { return E_NOTIMPL; }
