// The real module, padkeys.dll, loaded from the unit: found by its class
// identifier through the registry, with its own state and only its entry points
// exported, and unloaded when it says so.
#include "padkeys_fixture.h"

namespace {

TEST(Module, TheInputMethodLoadsFromTheUnitThroughItsClass) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{A523DFC7-1A7E-4AF6-991A-510E75847828}\\InprocServer32", 0,
                            NULL, 0, 0, NULL, &key, NULL),
            ERROR_SUCCESS);
  const std::u16string path = u"\\Windows\\padkeys.dll";
  RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), DWORD((path.size() + 1) * 2));
  RegCloseKey(key);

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

}  // namespace
