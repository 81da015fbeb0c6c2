/*
 * Sets up and checks one control test at a time: it writes the test's pictures and styles under a
 * folder named after it, hosts a dialog in an 800 by 480 window and compares the pixels drawn.
 * SetUp has to come first, since the style, layer and page helpers work on the window's layer
 * controller or the dialog made there. Input reaches the dialog through window messages, which
 * Pump dispatches when they are queued. The picture checks read the simulated screen's memory
 * directly and count on the window lying at its origin.
 */
#include "host_fixture.h"
#include "QzFile.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "WceUiCommon.h"
#include "WceUiSlider.h"
#include "WceUiStyle.h"
#include "wcesim/screen.h"

namespace ctltest {

LRESULT CNoteDlg::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  int nPos = -1;
  // wParam is the slider itself, which must still exist when the message is dispatched. The
  // position is copied now because later moves would change it.
  if (nMsg == WCEUI_WM_SLIDER_CHANGE) nPos = ((CWceUiSlider*)wParam)->GetPos();
  m_Msgs.push_back({nMsg, wParam, lParam, nPos});
  return 0;
}

static std::u16string Widen(const char* p) {
  std::u16string s;
  // A parameterised suite's name holds '/', which no file name may.
  for (; *p; ++p) s += *p == '/' ? u'_' : (char16_t)*p;
  return s;
}

std::u16string TestDir() {
  // Null when no test is running, so this works only from within a test or its fixture.
  const testing::TestInfo* pInfo = testing::UnitTest::GetInstance()->current_test_info();
  return u"\\ctltest\\" + Widen(pInfo->test_suite_name()) + u"_" + Widen(pInfo->name());
}

void WriteUtf16File(const std::u16string& path, const std::u16string& text) {
  // Makes every parent in turn, the outermost first; starting at 1 skips the leading backslash,
  // which would give an empty name. Folders that already exist are no failure here, so the result
  // goes unread.
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == u'\\') CreateDirectoryW(path.substr(0, i).c_str(), NULL);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string bytes("\xFF\xFE", 2);
  for (char16_t c : text) {
    // Low byte first: u'A' (0x0041) becomes 41 00.
    bytes += (char)(c & 0xFF);
    bytes += (char)(c >> 8);
  }
  DWORD n = 0;
  WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, NULL);
  CloseHandle(h);
}

void WritePicture(const std::u16string& name, int cx, int cy, BOOL bAlpha, DWORD (*at)(int x, int y)) {
  const std::u16string res = TestDir() + u"\\res\\", path = res + u"bitmap\\" + name;
  // Goes first because WriteUtf16File also makes the bitmap folder that the pictures are saved
  // into.
  WriteUtf16File(path + u".conf", u"src=" + name + u".bmp\n" + (bAlpha ? u"pa=true\n" : u""));
  // A channel of 0..255 scaled to 0..nMax, rounded.
  auto Scale = [](DWORD v, DWORD nMax) { return (v * nMax + 127) / 255; };
  if (WceUiGetBitsPixel() == 32) {
    // Colour premultiplied by the alpha in the top byte, as the dataset's 32-bit pictures are.
    std::vector<DWORD> px((size_t)cx * cy);
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) {
        DWORD c = at(x, y);
        if (bAlpha) {
          const DWORD a = c >> 24;
          c = a << 24 | Scale((c >> 16 & 0xFF) * a, 255) << 16 | Scale((c >> 8 & 0xFF) * a, 255) << 8 |
              Scale((c & 0xFF) * a, 255);
        }
        px[(size_t)y * cx + x] = c;
      }
    CWceUi32Bitmap bmp;
    ASSERT_TRUE(bmp.CreateDIB32(cx, cy, px.data(), bAlpha));
    ASSERT_TRUE(bmp.SaveFile((path + u".bmp").c_str()));
  } else {
    // Rows of an even number of pixels; the alpha apart in an ".alpha" file, 0..63,
    // with the colour premultiplied by it, as the dataset's 16-bit pictures are.
    const int nRow = (cx + 1) & ~1;
    std::vector<WORD> px((size_t)nRow * cy);
    std::vector<BYTE> alpha((size_t)nRow * cy);
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) {
        const DWORD c = at(x, y);
        if (bAlpha) {
          const DWORD a = Scale(c >> 24, 63);
          // White at alpha 128: a is 32, red and blue are 31 * 32 / 63 = 15, green is 63 * 32 / 63
          // = 32. Dividing downwards keeps each channel within its alpha's share.
          const DWORD r = Scale(c >> 16 & 0xFF, 31) * a / 63, g = Scale(c >> 8 & 0xFF, 63) * a / 63,
                      b = Scale(c & 0xFF, 31) * a / 63;
          px[(size_t)y * nRow + x] = (WORD)(r << 11 | g << 5 | b);
          alpha[(size_t)y * nRow + x] = (BYTE)a;
        } else {
          // Opaque colour drops its low bits instead of rounding: 0xFF8040 becomes 0xFC08.
          px[(size_t)y * nRow + x] = (WORD)((c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x001F));
        }
      }
    CWceUi565Bitmap bmp;
    ASSERT_TRUE(bmp.CreateDIB565(cx, cy, px.data(), bAlpha ? alpha.data() : NULL));
    if (bAlpha)
      ASSERT_TRUE(bmp.SaveFileAndAlpha((path + u".bmp").c_str(), (path + u".alpha").c_str()));
    else
      ASSERT_TRUE(bmp.SaveFile((path + u".bmp").c_str()));
  }
  // This setting is global and TearDown leaves it in place; further pictures of the same test
  // share the folder.
  ASSERT_TRUE(QzGetGVar()->GetGlobalData()->SetResDir(res.c_str()));
}

void HostTest::SetUp() {
  QzGetGVar()->GetGlobalData()->SetInstance(GetModuleHandleW(NULL));
  RECT rc = {0, 0, 800, 480};
  ASSERT_TRUE(m_wnd.CreateModeless(WS_VISIBLE, &rc, NULL));
  m_hWnd = m_wnd.m_hWnd;
  m_pDlg = new CNoteDlg;
  m_pDlg->SetLayerCtrl(Ctrl());
  Ctrl()->InitLayerInfo(m_pDlg, u"dlg");
  ASSERT_TRUE(m_pDlg->RunModeless());
  m_pDlg->RegisterMsg(WCEUI_WM_SLIDER_CHANGE);
}

void HostTest::TearDown() {
  // A test may have closed the window itself.
  if (IsWindow(m_hWnd)) m_wnd.EndModeless();
  MSG msg;
  // Empties the queue so that leftovers don't reach the next test. WM_PAINT is dispatched because
  // peeking doesn't remove it while an area still needs painting; the bound ends the loop if one
  // keeps coming back.
  for (int i = 0; i < 1000 && PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE); ++i)
    if (msg.message == WM_PAINT) DispatchMessageW(&msg);
}

void HostTest::LoadStyles(const std::u16string& styles) {
  std::u16string path = TestDir() + u".style.xml";
  WriteUtf16File(path, u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<wceui><style>" + styles + u"</style></wceui>\n");
  ASSERT_TRUE(m_pDlg->LoadStyleFile(path.c_str()));
}

CWceUiLayer* HostTest::AddXml(const std::u16string& xml) {
  CWceUiLayer* p = Ctrl()->CreateLayerByXmlStr(m_pDlg, xml.c_str());
  // Not an ASSERT, which needs a function returning void; after a failure the caller still gets
  // the null.
  EXPECT_NE(p, nullptr);
  return p;
}

void HostTest::AttachPage(CWceUiDlg* pPage, LPCWSTR pName, const std::u16string& styles, const std::u16string& xml) {
  pPage->SetLayerCtrl(Ctrl());
  Ctrl()->InitLayerInfo(pPage, pName);
  // The page's name keeps this file apart from the one LoadStyles writes.
  std::u16string path = TestDir() + u"_" + pName + u".style.xml";
  WriteUtf16File(path, u"<wceui><style>" + styles + u"</style></wceui>");
  ASSERT_TRUE(pPage->LoadStyleFile(path.c_str()));
  Ctrl()->CreateLayerByXmlStr(pPage, xml.c_str());
}

void HostTest::Pump() {
  MSG msg;
  // The limit stops messages that keep queueing others from hanging the test; what exceeds it
  // stays queued.
  for (int i = 0; i < 200 && PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void HostTest::CoverWindow() {
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  m_pDlg->MoveLayer(&rc, FALSE);
  // ScreenLetters shows this dark blue as '?', distinct from black and pure blue.
  m_pDlg->GetStyle()->GetBgColorCtrl()->SetColor(RGB(0, 0, 64));
}

void HostTest::PaintWhole() {
  InvalidateRect(m_hWnd, NULL, FALSE);
  // Sends WM_PAINT straight to the window, past the queue, so painting is done on return.
  UpdateWindow(m_hWnd);
}

namespace {

// The pixels of a picture of the window's size, top row first, which is deleted.
std::vector<DWORD> TakePixels(CWceUiGenericBitmap* p) {
  std::vector<DWORD> v;
  EXPECT_NE(p, nullptr);
  if (p == nullptr) return v;
  BYTE* pBits = nullptr;
  p->GetHBitmap((void**)&pBits);
  const int nW = p->GetWidth(), nH = p->GetHeight(), nStride = p->GetRowLength(), nBytes = p->GetBitsPixel() / 8;
  const bool bBottomUp = p->GetBitMapInfo()->bmHeight > 0;
  for (int y = 0; y < nH; ++y) {
    // In a bottom-up bitmap of 480 rows, y = 0 reads row 479.
    const BYTE* pRow = pBits + (size_t)(bBottomUp ? nH - 1 - y : y) * nStride;
    for (int x = 0; x < nW; ++x) v.push_back(nBytes == 2 ? ((const WORD*)pRow)[x] : ((const DWORD*)pRow)[x] & 0xFFFFFF);
  }
  p->Unlock();
  // The caller's pointer is dead from here on; only the copied pixels remain.
  delete p;
  return v;
}

}  // namespace

void HostTest::ExpectFreshPicture(const std::string& step) {
  const std::vector<DWORD> fresh = TakePixels(m_wnd.GetCurWndBmp());
  const std::vector<DWORD> last = TakePixels(m_wnd.GetLastWndBmp());
  // The loop below indexes both pictures by one counter.
  ASSERT_EQ(last.size(), fresh.size());
  int nWndStale = 0, nScreenStale = 0;
  for (size_t i = 0; i < fresh.size(); ++i) nWndStale += last[i] != fresh[i];
  // The window lies at the screen's origin, of the screen's depth.
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  const wcesim::Framebuffer& fb = wcesim::Screen();
  // Pixels are compared as raw values, which means something only at equal depth.
  ASSERT_EQ(fb.bitsPerPixel, WceUiGetBitsPixel());
  const int nBytes = fb.bitsPerPixel / 8;
  for (int y = 0; y < rc.bottom; ++y)
    for (int x = 0; x < rc.right; ++x) {
      const BYTE* p = fb.pixels + (size_t)y * fb.stride + (size_t)x * nBytes;
      nScreenStale += (nBytes == 2 ? *(const WORD*)p : *(const DWORD*)p & 0xFFFFFF) != fresh[(size_t)y * rc.right + x];
    }
  EXPECT_EQ(nWndStale, 0) << "window bitmap after " << step;
  EXPECT_EQ(nScreenStale, 0) << "screen after " << step;
}

std::string HostTest::ScreenLetters(int y, int x0, int x1) {
  const wcesim::Framebuffer& fb = wcesim::Screen();
  const int nBytes = fb.bitsPerPixel / 8;
  std::string s;
  for (int x = x0; x < x1; ++x) {
    const BYTE* p = fb.pixels + (size_t)y * fb.stride + (size_t)x * nBytes;
    DWORD c = nBytes == 2 ? *(const WORD*)p : *(const DWORD*)p & 0xFFFFFF;
    // Widens 5 and 6 bits to 8 so full channels reach 255: 0xF800 becomes 0xFF0000, 'R', while a
    // red of 30 gives 246 and so '?'.
    if (nBytes == 2) c = (c >> 11) * 255 / 31 << 16 | (c >> 5 & 0x3F) * 255 / 63 << 8 | (c & 0x1F) * 255 / 31;
    s += c == 0xFF0000 ? 'R' : c == 0x00FF00 ? 'G' : c == 0x0000FF ? 'B' : c == 0xFFFFFF ? 'W' : c == 0 ? '.' : '?';
  }
  return s;
}

}  // namespace ctltest
