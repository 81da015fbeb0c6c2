// The COM server: the factory and object sequences, their refusals and the
// module's unload answer, and what the object tells the panel host.
#include "padkeys_fixture.h"

namespace {

using namespace padtest;

// Any class id other than CLSID_PadKeys would do here: the module hands out a factory for it, and
// only CreateInstance refuses.
const CLSID kOtherClass = {0x12345678, 0x1A7E, 0x4AF6, {0x99, 0x1A, 0x51, 0x0E, 0x75, 0x84, 0x78, 0x28}};

// Each test starts and must end with the module free to unload, so a test has to release every
// factory, object and lock it takes. A leak is reported in the test that caused it.
class ComServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The attach call is made by hand, with the test executable's own module handle.
    DllMain(GetModuleHandleW(NULL), DLL_PROCESS_ATTACH, NULL);
    ASSERT_EQ(DllCanUnloadNow(), S_OK);
  }
  void TearDown() override {
    ResetKeyboardState();
    EXPECT_EQ(DllCanUnloadNow(), S_OK) << "an object or lock was left behind";
  }
  // The caller owns the returned reference. A failed request is only recorded, so the result may
  // then be NULL.
  IClassFactory* Factory(REFCLSID clsid = CLSID_PadKeys) {
    IClassFactory* f = NULL;
    EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    return f;
  }
  // The factory is released at once; the object lives on by its own reference, which passes to the
  // caller.
  IInputMethod* NewInputMethod() {
    IClassFactory* f = Factory();
    IInputMethod* im = NULL;
    EXPECT_EQ(f->CreateInstance(NULL, IID_IInputMethod, reinterpret_cast<void**>(&im)), S_OK);
    f->Release();
    return im;
  }
};

TEST_F(ComServer, ModuleUnloadsOnlyWhenEveryObjectAndLockIsGone) {
  IClassFactory* f = Factory();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  IInputMethod* im = NULL;
  ASSERT_EQ(f->CreateInstance(NULL, IID_IInputMethod, reinterpret_cast<void**>(&im)), S_OK);
  EXPECT_EQ(f->LockServer(TRUE), S_OK);
  // Zero is returned although the server is locked: a lock holds the module, not the factory it
  // was taken through.
  EXPECT_EQ(f->Release(), 0u);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // the object and the lock

  IUnknown* unk = NULL;
  ASSERT_EQ(im->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)), S_OK);
  // One reference remains because both interface pointers share a single count, the one that im
  // still holds.
  EXPECT_EQ(unk->Release(), 1u);
  EXPECT_EQ(im->Release(), 0u);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // the lock
  IClassFactory* again = Factory();
  // A different factory can undo the lock, since the lock count belongs to the module. TearDown
  // then checks that nothing is left.
  EXPECT_EQ(again->LockServer(FALSE), S_OK);
  again->Release();
}

TEST_F(ComServer, RefusalsLeaveNullAndNothingBehind) {
  // Starting from a non-null value proves that the refusal itself cleared the pointer.
  void* const kJunk = reinterpret_cast<void*>(uintptr_t(0x1234));
  IClassFactory* f = Factory();

  void* p = kJunk;
  EXPECT_EQ(f->QueryInterface(IID_IInputMethod, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);

  // An outer object is refused even for the right class.
  p = kJunk;
  EXPECT_EQ(f->CreateInstance(f, IID_IInputMethod, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);

  // A refused interface frees the object made for it.
  p = kJunk;
  EXPECT_EQ(f->CreateInstance(NULL, IID_IClassFactory, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  f->Release();
  // Checked before the next object is made, so an object left by the refused CreateInstance would
  // show here.
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  IInputMethod* im = NewInputMethod();
  p = kJunk;
  EXPECT_EQ(im->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  im->Release();
}

TEST_F(ComServer, AnotherClassGetsAFactoryThatMakesNothing) {
  IClassFactory* f = Factory(kOtherClass);
  ASSERT_NE(f, nullptr);
  void* p = NULL;
  EXPECT_EQ(f->CreateInstance(NULL, IID_IInputMethod, &p), E_FAIL);
  EXPECT_EQ(p, nullptr);
  f->Release();

  p = reinterpret_cast<void*>(uintptr_t(1));
  EXPECT_EQ(DllGetClassObject(CLSID_PadKeys, IID_IInputMethod, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
}

TEST_F(ComServer, NullOutPointersAreRefused) {
  IClassFactory* f = Factory();
  IInputMethod* im = NewInputMethod();
  EXPECT_EQ(DllGetClassObject(CLSID_PadKeys, IID_IClassFactory, NULL), E_POINTER);
  EXPECT_EQ(f->QueryInterface(IID_IUnknown, NULL), E_POINTER);
  EXPECT_EQ(f->CreateInstance(NULL, IID_IInputMethod, NULL), E_POINTER);
  EXPECT_EQ(im->QueryInterface(IID_IUnknown, NULL), E_POINTER);
  EXPECT_EQ(im->GetInfo(NULL), E_POINTER);
  EXPECT_EQ(im->ReceiveSipInfo(NULL), E_POINTER);
  im->Release();
  f->Release();
}

TEST_F(ComServer, GetInfoAsksForADockedPanelOfTheKeyboardSize) {
  IInputMethod* im = NewInputMethod();
  RecordingCallback cb;
  IMINFO info;
  // The filler makes any field that GetInfo leaves unwritten fail the zero and null checks below.
  memset(&info, 0x55, sizeof info);
  // Only left and top are input. Right and bottom are computed from them: 10 + 364 = 374 and 300 +
  // 121 = 421.
  info.rcSipRect = RECT{10, 300, 0, 0};
  // Before a callback is registered nothing is told.
  ASSERT_EQ(im->GetInfo(&info), S_OK);
  EXPECT_TRUE(cb.sent.empty());
  ASSERT_EQ(im->RegisterCallback(&cb), S_OK);
  ASSERT_EQ(im->GetInfo(&info), S_OK);
  EXPECT_EQ(info.fdwFlags, DWORD(SIPF_DOCKED));
  EXPECT_EQ(info.hImageNarrow, nullptr);
  EXPECT_EQ(info.hImageWide, nullptr);
  EXPECT_EQ(info.iNarrow, 0);
  EXPECT_EQ(info.iWide, 0);
  EXPECT_EQ(info.rcSipRect.left, 10);
  EXPECT_EQ(info.rcSipRect.top, 300);
  EXPECT_EQ(info.rcSipRect.right, 10 + 364);
  EXPECT_EQ(info.rcSipRect.bottom, 300 + 121);
  // Just the second GetInfo is reported; the earlier one is not delivered late, and registering
  // sends nothing by itself.
  ASSERT_EQ(cb.sent.size(), 1u);
  EXPECT_EQ(cb.lastInfo, &info);

  BYTE data[4] = {};
  EXPECT_EQ(im->GetImData(sizeof data, data), E_NOTIMPL);
  EXPECT_EQ(im->SetImData(sizeof data, data), S_OK);
  EXPECT_EQ(im->UserOptionsDlg(NULL), E_NOTIMPL);
  EXPECT_EQ(im->Hiding(), S_OK);
  im->Release();
}

}  // namespace
