// The keyboard window inside a panel: its life with Select and Deselect, the
// legend pictures on the screen (plain, shifted, pressed keys inverted), and the
// real module loaded from the unit through COM.
#include <wcesim/screen.h>

#include "padkeys_fixture.h"

namespace {

using namespace padtest;

const int kPanelX = 200, kPanelY = 359;

// The screen's pixel as 0xRRGGBB (16-bit pixels widened).
unsigned ScreenPixel(int x, int y) {
  const wcesim::Framebuffer& fb = wcesim::Screen();
  std::lock_guard<std::recursive_mutex> lk(wcesim::GdiLock());
  const uint8_t* row = fb.pixels + size_t(y) * size_t(fb.stride);
  if (fb.bitsPerPixel == 32) return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  unsigned p = reinterpret_cast<const uint16_t*>(row)[x];
  unsigned r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// Pixels of a key's inside (one pixel in from its grid lines), keyboard coordinates.
std::vector<unsigned> KeyPixels(RECT rc) {
  std::vector<unsigned> px;
  for (int y = rc.top + 1; y < rc.bottom; ++y)
    for (int x = rc.left + 1; x < rc.right; ++x) px.push_back(ScreenPixel(kPanelX + x, kPanelY + y));
  return px;
}

class Panel : public ::testing::Test {
 protected:
  static LRESULT CALLBACK PanelProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }
  void SetUp() override {
    ResetKeyboardState();
    DllMain(GetModuleHandleW(NULL), DLL_PROCESS_ATTACH, NULL);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PanelProc;
    wc.lpszClassName = u"TestPanel";
    RegisterClassW(&wc);
    m_panel = CreateWindowExW(0, u"TestPanel", u"", WS_POPUP | WS_VISIBLE, kPanelX, kPanelY, 364, 121, NULL, NULL,
                              NULL, NULL);
    ASSERT_NE(m_panel, nullptr);
    IClassFactory* f = NULL;
    ASSERT_EQ(DllGetClassObject(CLSID_PadKeys, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    ASSERT_EQ(f->CreateInstance(NULL, IID_IInputMethod, reinterpret_cast<void**>(&m_im)), S_OK);
    f->Release();
  }
  void TearDown() override {
    if (m_im) {
      m_im->Deselect();
      m_im->Release();
    }
    DestroyWindow(m_panel);
    UnregisterClassW(u"TestPanel", NULL);
    ResetKeyboardState();
  }
  // Select, size and show as the panel host does, in the English layout.
  void Open() {
    ASSERT_EQ(m_im->RegisterCallback(&m_cb), S_OK);
    ASSERT_EQ(m_im->Select(m_panel), S_OK);
    SIPINFO si = {};
    si.rcSipRect = RECT{kPanelX, kPanelY, kPanelX + 364, kPanelY + 121};
    ASSERT_EQ(m_im->ReceiveSipInfo(&si), S_OK);
    g_LayoutRussian = 0;
    RedrawKeyboard();
  }
  void Pen(UINT msg, POINT p) { SendMessageW(g_Keyboard.hwnd, msg, 0, MAKELPARAM(p.x, p.y)); }

  HWND m_panel = NULL;
  IInputMethod* m_im = NULL;
  RecordingCallback m_cb;
};

TEST_F(Panel, SelectMakesOneKeyboardWindowAndDeselectTakesItAway) {
  // Drawing before Select does nothing.
  RedrawKeyboard();
  EXPECT_EQ(m_im->Deselect(), S_OK);  // without Select: nothing to do
  ASSERT_EQ(m_im->Select(m_panel), S_OK);
  HWND kb = g_Keyboard.hwnd;
  ASSERT_TRUE(IsWindow(kb));
  EXPECT_EQ(GetParent(kb), m_panel);
  EXPECT_EQ(m_im->Select(m_panel), E_FAIL);  // the class is still registered
  EXPECT_EQ(g_Keyboard.hwnd, kb);

  SIPINFO si = {};
  si.rcSipRect = RECT{0, 300, 364, 421};
  EXPECT_EQ(m_im->ReceiveSipInfo(&si), S_OK);
  RECT rc;
  GetClientRect(kb, &rc);
  EXPECT_EQ(rc.right, 364);
  EXPECT_EQ(rc.bottom, 121);

  // The module stays while its window exists, even with no object left.
  m_im->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  IClassFactory* f = NULL;
  DllGetClassObject(CLSID_PadKeys, IID_IClassFactory, reinterpret_cast<void**>(&f));
  f->CreateInstance(NULL, IID_IInputMethod, reinterpret_cast<void**>(&m_im));
  f->Release();
  // Deselect lets go of everything Select made: the window, both legend pictures
  // and their DCs, and the class (so a later Select succeeds).
  const HDC dcs[2] = {g_Keyboard.hdcLegend[0], g_Keyboard.hdcLegend[1]};
  const HBITMAP pictures[2] = {g_Keyboard.hbmLegend[0], g_Keyboard.hbmLegend[1]};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(GetObjectType(dcs[i]), DWORD(OBJ_MEMDC)) << i;
    ASSERT_EQ(GetObjectType(pictures[i]), DWORD(OBJ_BITMAP)) << i;
  }
  EXPECT_EQ(m_im->Deselect(), S_OK);
  EXPECT_FALSE(IsWindow(kb));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(GetObjectType(dcs[i]), 0u) << "legend DC " << i << " left behind";
    EXPECT_EQ(GetObjectType(pictures[i]), 0u) << "legend picture " << i << " left behind";
  }
  WNDCLASSW wc;
  EXPECT_FALSE(GetClassInfoW(g_hInstance, kKeyboardClass, &wc)) << "the keyboard's class stays registered";
  EXPECT_EQ(m_im->Deselect(), S_OK);
  m_im->Release();
  m_im = NULL;
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(Panel, AFailedSelectUndoesWhatItMade) {
  // A parent that is no window: the keyboard window cannot be made.
  EXPECT_EQ(m_im->Select(reinterpret_cast<HWND>(uintptr_t(0x7777))), E_FAIL);
  EXPECT_EQ(g_Keyboard.hwnd, nullptr);
  EXPECT_EQ(g_Keyboard.hdcLegend[0], nullptr);
  // A module without its legend pictures shows no keyboard at all.
  DllMain(reinterpret_cast<HINSTANCE>(uintptr_t(0x5555)), DLL_PROCESS_ATTACH, NULL);
  EXPECT_EQ(m_im->Select(m_panel), E_FAIL);
  EXPECT_EQ(g_Keyboard.hwnd, nullptr);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g_Keyboard.hdcLegend[i], nullptr) << i;
    EXPECT_EQ(g_Keyboard.hbmLegend[i], nullptr) << i;
  }
  DllMain(GetModuleHandleW(NULL), DLL_PROCESS_ATTACH, NULL);
  EXPECT_EQ(m_im->Select(m_panel), S_OK);
}

TEST_F(Panel, LegendsShowShiftedAndPressedKeys) {
  Open();
  RECT a = {27, 49, 53, 73};
  std::vector<unsigned> plain = KeyPixels(a);
  // The key's face and its legend.
  unsigned face = ScreenPixel(kPanelX + a.left + 2, kPanelY + a.top + 2);
  EXPECT_NE(std::count(plain.begin(), plain.end(), face), long(plain.size())) << "no legend drawn";
  // The grid line at the key's left edge differs from the face.
  EXPECT_NE(ScreenPixel(kPanelX + a.left, kPanelY + a.top + 5), face);

  // Pen down on the key: inverted while held.
  Pen(WM_LBUTTONDOWN, POINT{40, 60});
  std::vector<unsigned> pressed = KeyPixels(a);
  for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(pressed[i], ~plain[i] & 0xFFFFFF) << i;
  Pen(WM_LBUTTONUP, POINT{40, 60});
  EXPECT_EQ(KeyPixels(a), plain);

  // Shift down: the whole keyboard shows the shifted legends, which differ for "a".
  Pen(WM_LBUTTONDOWN, POINT{13, 85});
  Pen(WM_LBUTTONUP, POINT{13, 85});
  std::vector<unsigned> shifted = KeyPixels(a);
  EXPECT_NE(shifted, plain);
  // Caps Lock as well: plain again.
  Pen(WM_LBUTTONDOWN, POINT{13, 60});
  Pen(WM_LBUTTONUP, POINT{13, 60});
  EXPECT_EQ(KeyPixels(a), plain);

  // "a" lets go of Shift; Caps Lock alone shows the shifted legends. A key pressed
  // and let go then shows its shifted legend, inverted while held, like the rest.
  Pen(WM_LBUTTONDOWN, POINT{40, 60});
  Pen(WM_LBUTTONUP, POINT{40, 60});
  EXPECT_EQ(KeyPixels(a), shifted);
  Pen(WM_LBUTTONDOWN, POINT{40, 60});
  pressed = KeyPixels(a);
  for (size_t i = 0; i < shifted.size(); ++i) ASSERT_EQ(pressed[i], ~shifted[i] & 0xFFFFFF) << i;
  Pen(WM_LBUTTONUP, POINT{40, 60});
  EXPECT_EQ(KeyPixels(a), shifted);
}

TEST_F(Panel, ShowingFollowsTheLanguageSetting) {
  Open();
  RECT q = {27, 25, 53, 49};
  std::vector<unsigned> english = KeyPixels(q);
  SetRegString(HKEY_CURRENT_USER, u"OEM\\ShellEx", u"Language", u"Russian.xml");
  EXPECT_EQ(m_im->Showing(), S_OK);
  EXPECT_EQ(g_LayoutRussian, 1u);
  EXPECT_NE(KeyPixels(q), english);
  SetRegString(HKEY_CURRENT_USER, u"OEM\\ShellEx", u"Language", u"English.xml");
  DeleteRegValue(HKEY_LOCAL_MACHINE, u"OEM", u"PATH");
  EXPECT_EQ(m_im->Showing(), S_OK);
  EXPECT_EQ(g_LayoutRussian, 0u);
  EXPECT_EQ(KeyPixels(q), english);
}

TEST_F(Panel, ADoubleClickOnAStickyKeyLeavesThePenFree) {
  Open();
  Pen(WM_LBUTTONDOWN, POINT{13, 85});
  EXPECT_EQ(GetCapture(), g_Keyboard.hwnd);
  Pen(WM_LBUTTONUP, POINT{13, 85});
  Pen(WM_LBUTTONDBLCLK, POINT{13, 85});
  Pen(WM_LBUTTONUP, POINT{13, 85});
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(g_Keyboard.bShift);
}

}  // namespace
