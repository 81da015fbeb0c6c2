// The system information page: the flash size table, the device id record
// from the hardware layer (sizes, offsets and counts checked), the versions
// and the text the page builds.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "SysInfoDlg.h"
#include "unit_state.h"

using settest::JournalMark;

namespace {

TEST(SysInfo, FlashSizesRoundUpToPowersOfTwo) {
  const ULONGLONG MB = 1048576;
  struct {
    ULONGLONG bytes;
    std::u16string shown;
  } cases[] = {
      {0, u"V.64M"},        {64 * MB, u"V.64M"},       {65 * MB, u"V.128M"},
      {200 * MB, u"V.256M"}, {1024 * MB, u"V.1G"},     {1536 * MB, u"V.2G"},
      {64 * MB + MB - 1, u"V.64M"},  // a part of a MB does not count
      // Beyond 4 GB the total stays whole (64-bit sums).
      {5ULL * 1024 * MB, u"V.8G"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CSysInfoDlg::RomVersionWithSize(u"V", CSysInfoDlg::FlashSizeFromBytes(c.bytes)), c.shown) << c.bytes;
}

// A device id answer: the record, then the bytes given.
std::vector<BYTE> Record(DWORD size, DWORD presetOffset, DWORD presetBytes, const std::vector<BYTE>& tail) {
  std::vector<BYTE> v;
  for (DWORD d : {size, presetOffset, presetBytes, 0u, 0u})
    for (int i = 0; i < 4; ++i) v.push_back((BYTE)(d >> (8 * i)));
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

TEST(SysInfo, DeviceIdRecordsAreCheckedAndShownInGroupsOfFour) {
  std::vector<BYTE> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<BYTE> many(100, 0xAB);
  struct {
    const char* what;
    std::vector<BYTE> answer;
    BOOL ok;
    std::u16string text;
  } cases[] = {
      {"eight bytes", Record(28, 20, 8, eight), TRUE, u"01020304 - 05060708"},
      {"four bytes", Record(24, 20, 4, {0xDE, 0xAD, 0xBE, 0xEF}), TRUE, u"DEADBEEF"},
      {"no preset id", Record(20, 0, 0, {}), TRUE, u""},
      {"bytes beyond the record", Record(24, 20, 8, eight), FALSE, u""},
      // A record that says it is larger than the answer holds only what the answer holds.
      {"bytes beyond the answer", Record(200, 20, 16, eight), FALSE, u""},
      {"offset inside the header", Record(28, 4, 8, eight), FALSE, u""},
      {"offset far out", Record(28, 0xFFFFFFF0, 0x20, eight), FALSE, u""},
      {"record smaller than its header", Record(8, 20, 0, {}), FALSE, u""},
  };
  for (const auto& c : cases) {
    WCHAR text[SYSINFO_DEVICE_ID_CHARS] = u"unchanged";
    EXPECT_EQ(CSysInfoDlg::DeviceIdFromRecord(c.answer.data(), (DWORD)c.answer.size(), text), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(std::u16string(text), c.text) << c.what;
    }
  }
  // A long id is cut at whole bytes within the text.
  std::vector<BYTE> answer = Record(120, 20, 100, many);
  WCHAR text[SYSINFO_DEVICE_ID_CHARS];
  ASSERT_TRUE(CSysInfoDlg::DeviceIdFromRecord(answer.data(), (DWORD)answer.size(), text));
  std::u16string shown = text;
  EXPECT_LE(shown.size(), (size_t)SYSINFO_DEVICE_ID_CHARS - 1);
  EXPECT_EQ(shown.substr(shown.size() - 2), u"AB");
}

class SysInfoHal : public ::testing::Test {
 protected:
  void Hal(const std::vector<std::pair<std::string, std::string>>& keys) {
    for (const char* k : {"boot_version", "rom_version", "preset_id", "platform_id"}) wcesim::IniSet("HAL", k, "");
    settest::SetDriver("HAL", keys);
  }
  void TearDown() override { Hal({}); }
};

TEST_F(SysInfoHal, DeviceIdAsksAgainWithTheSizeNeeded) {
  // 600 bytes of platform id make the record larger than the first 512-byte buffer.
  Hal({{"preset_id", "0102030405"}, {"platform_id", std::string(1200, '7')}});
  JournalMark mark;
  CSysInfoDlg dlg;
  WCHAR text[SYSINFO_DEVICE_ID_CHARS];
  dlg.GetDeviceIdText(text);
  EXPECT_EQ(std::u16string(text), u"01020304 - 05");
  EXPECT_EQ(mark.Lines("ioctl"), (std::vector<std::string>{"ioctl HAL 0x01010054 - -> error 122",
                                                           "ioctl HAL 0x01010054 - -> ok"}));

  struct {
    const char* fail;
    const char* error;
  } failures[] = {{"0x01010054", "31"}, {"0x01010054", "122"}};
  for (const auto& f : failures) {
    Hal({{"preset_id", "01"}, {"fail_ioctl", f.fail}, {"fail_error", f.error}});
    dlg.GetDeviceIdText(text);
    EXPECT_EQ(std::u16string(text), u"00") << f.error;
  }
}

TEST_F(SysInfoHal, VersionsAndTheirFailures) {
  Hal({{"boot_version", "BL-1.2"}, {"rom_version", "OS 5.0"}, {"preset_id", "0A0B"}});
  CSysInfoDlg dlg;
  dlg.ReadSystemInfo();
  EXPECT_EQ(dlg.GetBootVersion(), u"BL-1.2");
  EXPECT_EQ(dlg.GetRomVersion().substr(0, 7), u"OS 5.0.");
  EXPECT_EQ(dlg.GetDeviceId(), u"0A0B");

  // A failing version leaves it empty; the size part stays.
  Hal({{"boot_version", "BL-1.2"}, {"fail_ioctl", "0x01012070,0x01012074"}});
  dlg.ReadSystemInfo();
  EXPECT_EQ(dlg.GetBootVersion(), u"");
  EXPECT_EQ(dlg.GetRomVersion()[0], u'.');
  // A version longer than the buffer is refused whole, never cut unterminated.
  Hal({{"boot_version", std::string(300, 'v')}});
  dlg.ReadSystemInfo();
  EXPECT_EQ(dlg.GetBootVersion(), u"");
}

}  // namespace
