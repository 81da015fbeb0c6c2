// The built datasets read by the library's own parsers: every dialog and style file
// of the pages and their dialogs parses, every style, text, bitmap, font and colour id they name exists,
// and the controls and looks that the page code asks for are there; for both screen
// sizes, the 480X272 one from its pack file when the pack writer built one. The
// datasets of a 32-bit screen hold the same bitmap ids in 32 bits.
#if __has_include("WceUiXml.h")
#include <gtest/gtest.h>
#include <wcesim/unit.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "WceUiXml.h"
#include "../text_match.h"
#if __has_include("QzConfDoc.h") && __has_include("QzFile.h")
#include "QzConfDoc.h"
#include "QzFile.h"
#define DATASET_CHECK_CONF 1
#endif
#if __has_include("QZLoadRes.h")
#include "QZLoadRes.h"
#include "WceUiGenericBitmap.h"
#define DATASET_CHECK_32 1
#endif

namespace {

namespace fs = std::filesystem;

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string N(LPCWSTR p) {
  std::string s;
  for (; p && *p; ++p) s += *p < 0x80 ? char(*p) : '?';
  return s;
}

// What the page code needs from its dialog and style files.
struct Page {
  const char* cls;
  std::vector<std::pair<const char*, const char*>> controls;  // name, type
  std::vector<const char*> looks;                              // styles switched by the code
};

const Page kPages[] = {
    {"CUsbSettingDlg",
     {{"back", "CWceUiButton"}, {"storage_btn", "CWceUiButton"}, {"activesync_btn", "CWceUiButton"}},
     {"storage_btn_check", "storage_btn_normal", "activesync_btn_check", "activesync_btn_normal"}},
    {"CFMSettingDlg",
     {{"back", "CWceUiButton"},
      {"fm_slider", "CWceUiSlider"},
      {"open_btn", "CWceUiButton"},
      {"close_btn", "CWceUiButton"},
      {"increase_btn", "CWceUiButton"},
      {"decrease_btn", "CWceUiButton"},
      {"frequency", "CWceUiLayer"}},
     {"open_btn_check", "open_btn_normal", "close_btn_check", "close_btn_normal"}},
    {"CSysInfoDlg", {{"back", "CWceUiButton"}, {"sysinfo", "CWceUiMEditBox"}}, {}},
    {"CPowerdownDlg",
     {{"time", "CWceUiLayer"},
      {"black_block", "CWceUiLayer"},
      {"sleep", "CWceUiButton"},
      {"shutdown", "CWceUiButton"},
      {"cancel", "CWceUiButton"}},
     {}},
    {"CBacklightDlg",
     {{"back", "CWceUiButton"}, {"backlight_slider", "CWceUiSlider"}, {"autooff_btn", "CWceUiButton"}},
     {}},
    {"CVolumeDlg", {{"back", "CWceUiButton"}, {"volume_slider", "CWceUiSlider"}, {"tabsound_btn", "CWceUiButton"}}, {}},
    {"CDateTimeDlg",
     {{"back", "CWceUiButton"},
      {"timezone", "CWceUiButton"},
      {"year", "CSetDateTimeListBox"},
      {"month", "CSetDateTimeListBox"},
      {"day", "CSetDateTimeListBox"},
      {"hour", "CSetDateTimeListBox"},
      {"minute", "CSetDateTimeListBox"}},
     {}},
    {"CLanguageDlg", {{"back", "CWceUiButton"}, {"listbox", "CWceUiListBox"}}, {}},
    {"CNaviPathDlg",
     {{"back", "CWceUiButton"}, {"auto_run_btn", "CWceUiButton"}, {"path_btn", "CWceUiButton"}},
     {"auto_run_btn_check", "auto_run_btn_normal"}},
    {"CEdogSetupDlg",
     {{"back", "CWceUiButton"}, {"auto_run_btn", "CWceUiButton"}, {"path_btn", "CWceUiButton"}},
     {"auto_run_btn_check", "auto_run_btn_normal"}},
    {"CNaviPathFileListDlg", {{"listbox", "CWceUiListBox"}}, {}},
    {"CSingleChoiceListDlg",
     {{"caption", "CWceUiLayer"}, {"listbox", "CWceUiListBox"}, {"ok", "CWceUiButton"}, {"cancel", "CWceUiButton"}},
     {}},
};

// The ids one dataset's files name, gathered while checking them.
struct Names {
  std::set<std::string> texts, bitmaps, fonts, colors;
};

// The built datasets, copied into a folder of this test inside the test unit (the
// platform keeps every path inside the unit).
class DatasetFiles : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The unit the platform found (WCE_UNIT, or the one the executable lies in).
    const std::string unit = wcesim::UnitRoot();
    m_folder = std::string("dataset_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : m_folder)
      if (c == '/') c = '_';
    m_host = fs::path(unit) / m_folder;
    fs::remove_all(m_host);
    fs::create_directories(m_host);
    const std::string pack = std::string("dataset_") + GetParam() + ".pack";
    ASSERT_TRUE(fs::exists(fs::path(WCE_UNIT_DIR) / pack)) << pack << " is not built";
    fs::copy(fs::path(WCE_UNIT_DIR) / pack, m_host / pack, fs::copy_options::recursive);
    m_base = u"\\" + W(m_folder) + u"\\" + W(pack) + u"\\";
    ASSERT_TRUE(fs::exists(fs::path(WCE_DATASETS32_DIR) / pack)) << "32-bit " << pack << " is not built";
    fs::create_directories(m_host / "32");
    fs::copy(fs::path(WCE_DATASETS32_DIR) / pack, m_host / "32" / pack, fs::copy_options::recursive);
    m_base32 = u"\\" + W(m_folder) + u"\\32\\" + W(pack) + u"\\";
  }
  void TearDown() override { fs::remove_all(m_host); }

  std::u16string Path(const std::string& rel) const { return m_base + W(rel); }

  void CheckPage(const Page& page, Names& names) {
    SCOPED_TRACE(page.cls);
    CWceUiXmlDoc dlg, style;
    ASSERT_TRUE(dlg.LoadXmlFile(Path(std::string("wnd\\") + page.cls + ".dlg.xml").c_str(), FALSE));
    ASSERT_TRUE(style.LoadXmlFile(Path(std::string("wnd\\") + page.cls + ".style.xml").c_str(), FALSE));
    ASSERT_NE(dlg.GetRootElem(), nullptr);
    CWceUiXmlElem* body = dlg.GetRootElem()->GetChildByName(u"body");
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body->GetAttribute(u"windowrect"), nullptr);

    // Styles in file order; "overwrite" must name an earlier one.
    ASSERT_NE(style.GetRootElem(), nullptr);
    CWceUiXmlElem* styles = style.GetRootElem()->GetChildByName(u"style");
    ASSERT_NE(styles, nullptr);
    std::set<std::string> defined;
    for (CWceUiXmlElem* s = styles->GetFirstChild(); s; s = s->GetNextSibling()) {
      const std::string name = N(s->GetTagName());
      if (LPCWSTR base = s->GetAttribute(u"overwrite")) {
        EXPECT_TRUE(defined.count(N(base))) << name << " overwrites " << N(base);
      }
      EXPECT_TRUE(defined.insert(name).second) << name << " twice";
      CollectStyleIds(s, names);
    }

    // Layers: a type each, and every style they name defined.
    std::map<std::string, std::string> types;
    std::vector<CWceUiXmlElem*> todo{body};
    while (!todo.empty()) {
      CWceUiXmlElem* e = todo.back();
      todo.pop_back();
      for (LPCWSTR attr : {u"style", u"common.style", u"down.style", u"focus.style"}) {
        if (LPCWSTR v = e->GetAttribute(attr)) {
          EXPECT_TRUE(defined.count(N(v))) << N(attr) << "=" << N(v);
        }
      }
      for (LPCWSTR attr : {u"bg_bmp", u"bg_sel_bmp", u"thumb_bmp", u"line_bg_bmp", u"top_bmp", u"middle_bmp",
                           u"bottom_bmp", u"left-bmp", u"center-bmp", u"right-bmp"})
        if (LPCWSTR v = e->GetAttribute(attr)) names.bitmaps.insert(N(v));
      if (e != body) {
        EXPECT_NE(e->GetAttribute(u"type"), nullptr) << N(e->GetAttribute(u"name"));
        if (LPCWSTR name = e->GetAttribute(u"name")) types[N(name)] = N(e->GetAttribute(u"type"));
      }
      for (CWceUiXmlElem* c = e->GetFirstChild(); c; c = c->GetNextSibling()) todo.push_back(c);
    }
    for (const auto& c : page.controls) EXPECT_EQ(types[c.first], c.second) << c.first;
    for (const char* look : page.looks) EXPECT_TRUE(defined.count(look)) << look;
  }

  // A style colour written without "0x" (and not "transparent") names a colour id.
  static void CollectColor(CWceUiXmlElem* e, Names& names) {
    LPCWSTR color = e ? e->GetAttribute(u"color") : nullptr;
    if (color && std::u16string(color).rfind(u"0x", 0) != 0 && _wcsicmp(color, u"transparent") != 0)
      names.colors.insert(N(color));
  }

  static void CollectStyleIds(CWceUiXmlElem* s, Names& names) {
    if (CWceUiXmlElem* text = s->GetChildByName(u"text")) {
      if (LPCWSTR id = text->GetAttribute(u"res-id")) names.texts.insert(N(id));
      CollectColor(text, names);
      if (CWceUiXmlElem* font = text->GetChildByName(u"font"))
        if (LPCWSTR id = font->GetAttribute(u"id")) names.fonts.insert(N(id));
    }
    if (CWceUiXmlElem* bg = s->GetChildByName(u"background")) {
      CollectColor(bg, names);
      for (CWceUiXmlElem* item = bg->GetFirstChild(); item; item = item->GetNextSibling())
        if (LPCWSTR id = item->GetAttribute(u"id")) names.bitmaps.insert(N(id));
    }
    if (CWceUiXmlElem* filters = s->GetChildByName(u"filters")) CollectColor(filters->GetChildByName(u"mixcolor"), names);
  }

#ifdef DATASET_CHECK_CONF
  void CheckIds(const Names& names) {
    for (const char* lang : {"english.ini", "Russian.ini"}) {
      for (BOOL escape : {FALSE, TRUE}) {
        CQzConfDoc doc;
        ASSERT_TRUE(doc.LoadFile(Path(std::string("language\\") + lang).c_str(), escape)) << lang;
        for (const std::string& id : names.texts) {
          LPCWSTR text = doc.GetValue(W(id).c_str());
          EXPECT_TRUE(text && *text) << lang << ": " << id;
        }
        // The band's ends are written as the FM page writes the frequency ("98.1 MHz",
        // in every language), so the page never shows two units.
        for (const char16_t* id : {u"fm_band_low", u"fm_band_high"}) {
          LPCWSTR text = doc.GetValue(id);
          ASSERT_TRUE(text) << lang;
          std::string t = N(text);
          EXPECT_TRUE(texttest::Like(t, "#.# MHz") && t.size() - t.find('.') == 6)  // one decimal
              << lang << ": " << t;
        }
      }
    }
    CQzConfDoc colors;
    ASSERT_TRUE(colors.LoadFile(Path("res\\color\\wceui.color").c_str(), FALSE));
    for (const std::string& id : names.colors) EXPECT_NE(colors.GetValue(W(id).c_str()), nullptr) << id;
    for (const std::string& id : names.fonts) {
      CQzConfDoc font;
      EXPECT_TRUE(font.LoadFile(Path("res\\font\\" + id).c_str(), FALSE)) << id;
    }
    for (const std::string& id : names.bitmaps) {
      SCOPED_TRACE(id);
      CQzConfDoc conf;
      ASSERT_TRUE(conf.LoadFile(Path("res\\bitmap\\" + id).c_str(), FALSE));
      LPCWSTR src = conf.GetValue(u"src");
      ASSERT_NE(src, nullptr);
      const std::string folder = id.substr(0, id.rfind('\\') + 1);
      DWORD size = 0;
      BYTE* bmp = WceUiReadFile(Path("res\\bitmap\\" + folder + N(src)).c_str(), &size, NULL);
      ASSERT_NE(bmp, nullptr);
      ASSERT_GT(size, 70u);
      EXPECT_EQ(bmp[0], 'B');
      EXPECT_EQ(bmp[28], 16);  // RGB565
      const LONG width = LONG(bmp[18] | bmp[19] << 8), height = LONG(bmp[22] | bmp[23] << 8);
      delete[] bmp;
      LPCWSTR pa = conf.GetValue(u"pa");
      if (pa && _wcsicmp(pa, u"true") == 0) {
        std::string alpha = N(src);
        alpha.replace(alpha.size() - 4, 4, ".alpha");
        BYTE* plane = WceUiReadFile(Path("res\\bitmap\\" + folder + alpha).c_str(), &size, NULL);
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(size, DWORD((width + (width & 1)) * height));
        delete[] plane;
      }
    }
  }
#endif

  std::string m_folder;
  fs::path m_host;
  std::u16string m_base, m_base32;
};

TEST_P(DatasetFiles, PagesParseAndEveryIdResolves) {
  Names names;
  for (const Page& page : kPages) CheckPage(page, names);
  EXPECT_TRUE(names.texts.count("usb_title"));
  EXPECT_TRUE(names.bitmaps.count("slider\\thumb.565a.conf"));
#ifdef DATASET_CHECK_CONF
  CheckIds(names);
#endif
}

#ifdef DATASET_CHECK_32
// The 32-bit set has every bitmap id of the 16-bit one, loading as a 32-bit bitmap of
// the same size with per-pixel alpha where the id asks for it, its colour
// premultiplied (no channel above its alpha, so the blend never overflows).
TEST_P(DatasetFiles, The32BitSetHasEveryBitmapIn32Bits) {
  std::vector<std::string> ids;
  const fs::path confs = fs::path(WCE_UNIT_DIR) / "dataset_800X480.pack" / "res" / "bitmap";
  for (const auto& e : fs::recursive_directory_iterator(confs)) {
    if (e.path().extension() != ".conf") continue;
    std::string id = fs::relative(e.path(), confs).string();
    for (char& c : id)
      if (c == '/') c = '\\';
    ids.push_back(id);
  }
  ASSERT_GT(ids.size(), 20u);
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    const bool alpha = id.size() > 10 && id.compare(id.size() - 10, 10, ".565a.conf") == 0;
    std::unique_ptr<CWceUiGenericBitmap> b16(QzLoadBitmapFromConfFile(Path("res\\bitmap\\" + id).c_str()));
    std::unique_ptr<CWceUiGenericBitmap> b32(
        QzLoadBitmapFromConfFile((m_base32 + W("res\\bitmap\\" + id)).c_str()));
    ASSERT_TRUE(b16 && b32);
    EXPECT_EQ(b16->GetBitsPixel(), 16);
    ASSERT_EQ(b32->GetBitsPixel(), 32);
    EXPECT_EQ(b32->GetWidth(), b16->GetWidth());
    EXPECT_EQ(b32->GetHeight(), b16->GetHeight());
    EXPECT_EQ(b16->HasPerPixelAlpha(), alpha);
    EXPECT_EQ(b32->HasPerPixelAlpha(), alpha);
    const DWORD* px = static_cast<const DWORD*>(b32->GetData()->pBmpBits);
    int over = 0, translucent = 0;
    for (int i = 0; i < b32->GetWidth() * b32->GetHeight(); ++i) {
      const DWORD a = px[i] >> 24;
      if ((px[i] & 0xFF) > a || (px[i] >> 8 & 0xFF) > a || (px[i] >> 16 & 0xFF) > a) ++over;
      if (a < 255) ++translucent;
    }
    EXPECT_EQ(over, 0);
    if (!alpha) {
      EXPECT_EQ(translucent, 0);
    }
  }
  // The alpha is in the pixels: a 32-bit set carries no alpha planes.
  DWORD size = 0;
  BYTE* plane = WceUiReadFile(Path("res\\bitmap\\slider\\thumb.alpha").c_str(), &size, NULL);
  EXPECT_NE(plane, nullptr);
  delete[] plane;
  EXPECT_EQ(WceUiReadFile((m_base32 + u"res\\bitmap\\slider\\thumb.alpha").c_str(), &size, NULL), nullptr);
}
#endif

INSTANTIATE_TEST_SUITE_P(Sizes, DatasetFiles, ::testing::Values("800X480", "480X272"));

}  // namespace
#endif  // the XML document is in this tree
