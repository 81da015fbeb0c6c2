// The real module, padkeys.dll, loaded from the unit: found by its class
// identifier through the registry, with its own state and only its entry points
// exported, and unloaded when it says so.
#include "padkeys_fixture.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace {

void RegisterPadKeysClass() {
  padtest::SetRegString(HKEY_CLASSES_ROOT, u"CLSID\\{A523DFC7-1A7E-4AF6-991A-510E75847828}\\InprocServer32", u"",
               u"\\Windows\\padkeys.dll");
}

TEST(Module, TheInputMethodLoadsFromTheUnitThroughItsClass) {
  RegisterPadKeysClass();

  IInputMethod* im = NULL;
  EXPECT_EQ(CoCreateInstance(CLSID_PadKeys, NULL, CLSCTX_INPROC_SERVER, IID_IInputMethod, reinterpret_cast<void**>(&im)),
            CO_E_NOTINITIALIZED);
  CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
  const CLSID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(CoCreateInstance(unknown, NULL, CLSCTX_INPROC_SERVER, IID_IInputMethod, reinterpret_cast<void**>(&im)),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(CoCreateInstance(CLSID_PadKeys, NULL, CLSCTX_INPROC_SERVER, IID_IInputMethod, reinterpret_cast<void**>(&im)),
            S_OK);
  // The module has its own state: this program's copy of the code sees no object.
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  HMODULE module = LoadLibraryW(u"padkeys.dll");  // found in \Windows, counted
  ASSERT_NE(module, nullptr);
  auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddressW(module, u"DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(GetProcAddressW(module, u"IsRussianLayout"), nullptr);  // only the entry points are exported
  EXPECT_EQ(canUnload(), S_FALSE);
  IMINFO info = {};
  EXPECT_EQ(im->GetInfo(&info), S_OK);
  EXPECT_EQ(info.rcSipRect.right, 364);
  EXPECT_EQ(im->Release(), 0u);
  EXPECT_EQ(canUnload(), S_OK);
  WCHAR name[MAX_PATH];
  EXPECT_GT(GetModuleFileNameW(module, name, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(name), u"\\Windows\\padkeys.dll");
  CoFreeUnusedLibraries();
  EXPECT_TRUE(FreeLibrary(module));  // the last load: unloaded
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(LoadLibraryW(u"nosuch.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  CoUninitialize();
}

// A host built against the interfaces' documented order, with no C++ of its own: it
// finds the exports by ordinal and calls the objects through plain tables of slots.
struct UnknownSlots {
  HRESULT (*QueryInterface)(void* self, REFIID iid, void** ppv);
  ULONG (*AddRef)(void* self);
  ULONG (*Release)(void* self);
};
struct FactorySlots {
  UnknownSlots unknown;
  HRESULT (*CreateInstance)(void* self, void* outer, REFIID iid, void** ppv);
  HRESULT (*LockServer)(void* self, BOOL lock);
};
struct InputMethodSlots {
  UnknownSlots unknown;
  HRESULT (*Select)(void* self, HWND panel);
  HRESULT (*Deselect)(void* self);
  HRESULT (*Showing)(void* self);
  HRESULT (*Hiding)(void* self);
  HRESULT (*GetInfo)(void* self, IMINFO* info);
  HRESULT (*ReceiveSipInfo)(void* self, SIPINFO* info);
  HRESULT (*RegisterCallback)(void* self, void* callback);
  HRESULT (*GetImData)(void* self, DWORD size, void* data);
  HRESULT (*SetImData)(void* self, DWORD size, void* data);
  HRESULT (*UserOptionsDlg)(void* self, HWND parent);
};
template <class Slots>
const Slots& SlotsOf(void* object) {
  return **static_cast<Slots* const*>(object);
}

// The host's callback: its slots in the documented order, then a few more that only
// a caller with another layout would reach. Each call is noted by its slot's name.
std::string g_called;
HRESULT Note(const char* what) {
  g_called += std::string(g_called.empty() ? "" : " ") + what;
  return S_OK;
}
// Laid out as a C++ compiler lays out a table (the offset to the object's top and its
// type lie before the slots, where the sanitizers' type checks look).
struct CallbackTable {
  std::ptrdiff_t offsetToTop;
  const std::type_info* type;
  void* slots[10];
};
const CallbackTable kCallbackTable = {0, &typeid(padtest::RecordingCallback), {
    reinterpret_cast<void*>(+[](void*, REFIID, void**) { return Note("QueryInterface"); }),
    reinterpret_cast<void*>(+[](void*) { return ULONG(Note("AddRef") + 1); }),
    reinterpret_cast<void*>(+[](void*) { return ULONG(Note("Release") + 1); }),
    reinterpret_cast<void*>(+[](void*, IMINFO*) { return Note("SetImInfo"); }),
    reinterpret_cast<void*>(+[](void*, BYTE, DWORD) { return Note("SendVirtualKey"); }),
    reinterpret_cast<void*>(+[](void*, UINT, UINT, UINT, UINT*, UINT*) { return Note("SendCharEvents"); }),
    reinterpret_cast<void*>(+[](void*, LPWSTR, DWORD) { return Note("SendString"); }),
    reinterpret_cast<void*>(+[](void*) { return Note("beyond the interface"); }),
    reinterpret_cast<void*>(+[](void*) { return Note("beyond the interface"); }),
    reinterpret_cast<void*>(+[](void*) { return Note("beyond the interface"); }),
}};
struct HostCallback {
  void* const* slots = kCallbackTable.slots;
};

// Runs the host's whole sequence; the first step that went wrong, or "".
std::string HostThroughSlots() {
  HMODULE module = LoadLibraryW(u"\\Windows\\padkeys.dll");
  if (!module) return "LoadLibraryW";
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddressW(module, MAKEINTRESOURCEW(1)));
  auto canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddressW(module, MAKEINTRESOURCEW(3)));
  if (!getClassObject || !canUnloadNow) return "the exports by ordinal";
  void* factory = NULL;
  if (getClassObject(CLSID_PadKeys, IID_IClassFactory, &factory) != S_OK || !factory) return "DllGetClassObject";
  const FactorySlots& fs = SlotsOf<FactorySlots>(factory);
  if (fs.LockServer(factory, TRUE) != S_OK) return "LockServer";
  void* im = NULL;
  if (fs.CreateInstance(factory, NULL, IID_IInputMethod, &im) != S_OK || !im) return "CreateInstance";
  if (fs.LockServer(factory, FALSE) != S_OK || fs.unknown.Release(factory) != 0) return "the factory's end";

  const InputMethodSlots& is = SlotsOf<InputMethodSlots>(im);
  HostCallback callback;
  if (is.RegisterCallback(im, &callback) != S_OK) return "RegisterCallback";
  IMINFO info = {};
  info.cbSize = sizeof info;
  if (is.GetInfo(im, &info) != S_OK || info.rcSipRect.right != 364 || info.rcSipRect.bottom != 121 ||
      info.fdwFlags != SIPF_DOCKED)
    return "GetInfo";
  if (g_called != "SetImInfo") return "the callback's slots: " + g_called;
  if (is.GetImData(im, 0, NULL) != E_NOTIMPL || is.SetImData(im, 0, NULL) != S_OK ||
      is.UserOptionsDlg(im, NULL) != E_NOTIMPL || is.Hiding(im) != S_OK)
    return "GetImData, SetImData, UserOptionsDlg, Hiding";
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"slot_host_panel";
  RegisterClassW(&wc);
  HWND panel = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 364, 121, NULL, NULL, NULL, NULL);
  if (is.Select(im, panel) != S_OK || !GetWindow(panel, GW_CHILD)) return "Select";
  if (is.Select(im, panel) != E_FAIL) return "a second Select";
  SIPINFO si = {};
  si.cbSize = sizeof si;
  si.rcSipRect = RECT{0, 0, 364, 121};
  if (is.ReceiveSipInfo(im, &si) != S_OK || is.Showing(im) != S_OK) return "ReceiveSipInfo, Showing";
  if (is.Deselect(im) != S_OK || GetWindow(panel, GW_CHILD)) return "Deselect";
  DestroyWindow(panel);
  void* unknown = NULL;
  if (is.unknown.QueryInterface(im, IID_IUnknown, &unknown) != S_OK || unknown != im) return "QueryInterface";
  if (is.unknown.AddRef(im) != 3 || is.unknown.Release(im) != 2 || is.unknown.Release(im) != 1) return "AddRef";
  if (canUnloadNow() != S_FALSE) return "DllCanUnloadNow with the object alive";
  if (is.unknown.Release(im) != 0 || canUnloadNow() != S_OK) return "the object's last Release";
  if (!FreeLibrary(module)) return "FreeLibrary";
  return "";
}

TEST(Module, AHostCallsTheInterfacesInTheirDocumentedSlots) {
  RegisterPadKeysClass();
  // In a child: a slot out of place calls whatever lies there.
  EXPECT_EXIT(
      {
        std::string failed = HostThroughSlots();
        fprintf(stderr, "host: %s\n", failed.empty() ? "all well" : failed.c_str());
        exit(failed.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "host: all well");
}

TEST(Module, ExportsByOrdinalAndOnlyTheEntryPoints) {
  HMODULE module = LoadLibraryW(u"\\Windows\\padkeys.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddressW(module, MAKEINTRESOURCEW(1)), GetProcAddressW(module, u"DllGetClassObject"));
  EXPECT_EQ(GetProcAddressW(module, MAKEINTRESOURCEW(3)), GetProcAddressW(module, u"DllCanUnloadNow"));
  EXPECT_NE(GetProcAddressW(module, MAKEINTRESOURCEW(3)), nullptr);
  const LPCWSTR absent[] = {MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(4), u"WceExportOrdinals", u"IsRussianLayout"};
  for (LPCWSTR name : absent) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddressW(module, name), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  }
  EXPECT_TRUE(FreeLibrary(module));
}

// A file that is not a whole library is refused before anything of it is mapped (a
// segment past the file's end would end the program with SIGBUS when touched).
TEST(Module, AFileThatIsNoWholeLibraryIsRefused) {
  const std::string dir = wcesim::UnitRoot() + "/Windows/";
  std::string whole;
  {
    std::ifstream in(dir + "padkeys.dll", std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(whole.size(), 65536u);
  const struct {
    const char16_t* name;
    std::string bytes;
  } cases[] = {
      {u"empty.dll", ""},
      {u"text.dll", "not a library\r\n"},
      {u"header.dll", whole.substr(0, 64)},
      {u"cut.dll", whole.substr(0, 16384)},
  };
  for (const auto& c : cases) std::ofstream(dir + wcesim::ToUtf8(c.name), std::ios::binary) << c.bytes;
  EXPECT_EXIT(
      {
        int wrong = 0;
        for (const auto& c : cases) {
          SetLastError(0);
          HMODULE m = LoadLibraryW(c.name);
          if (m || GetLastError() != ERROR_BAD_EXE_FORMAT) {
            fprintf(stderr, "%s: loaded or error %u\n", wcesim::ToUtf8(c.name).c_str(), unsigned(GetLastError()));
            ++wrong;
          }
        }
        exit(wrong);
      },
      ::testing::ExitedWithCode(0), "");
  for (const auto& c : cases) std::filesystem::remove(dir + wcesim::ToUtf8(c.name));
}

}  // namespace
