// The system information page: boot loader and system image versions (with the
// size of the internal flash), the application version, the device id and the
// maker's name and telephone, shown read-only as one text in the multi-line
// edit box "sysinfo". Versions and device id come from the board's hardware
// layer, the flash size from the two flash volumes, the application version
// from the registry and the maker's lines from the language file.
#pragma once
#include <windows.h>
#include <string>
#include "SetBaseDlg.h"

// Characters of the device id text, its terminator included.
#define SYSINFO_DEVICE_ID_CHARS 128
// Characters of the version buffers, their terminators included.
#define SYSINFO_BOOT_VERSION_CHARS 256
#define SYSINFO_ROM_VERSION_CHARS 260

class CWceUiMEditBox;

class CSysInfoDlg : public CSetBaseDlg {
  WCEUI_DYNCREATE_BEGIN(CSysInfoDlg, CSetBaseDlg)

 public:
  CSysInfoDlg();
  virtual ~CSysInfoDlg();

  virtual void OnInitDialog() override;

  void ReadSystemInfo();
  // The internal flash in MB, rounded up to a power of two of at least 64.
  int GetFlashSizeMB();
  // The device id as text (at most SYSINFO_DEVICE_ID_CHARS with the terminator):
  // "00" when the hardware layer gives no sound answer.
  BOOL GetDeviceIdText(LPWSTR pszText);

  // The flash size shown for volumes of nTotalBytes together.
  static int FlashSizeFromBytes(ULONGLONG nTotalBytes);
  // The version with the flash size: "<version>.<n>M", from 1024 MB on "<version>.<n>G".
  static std::u16string RomVersionWithSize(LPCWSTR pVersion, int nSizeMB);
  // The text of one device id answer of cbAnswer bytes; FALSE (and pszText
  // unchanged) when the record's offsets or counts leave the answer.
  static BOOL DeviceIdFromRecord(const BYTE* pAnswer, DWORD cbAnswer, LPWSTR pszText);

  const std::u16string& GetBootVersion() const { return m_strBootVersion; }
  const std::u16string& GetRomVersion() const { return m_strRomVersion; }
  const std::u16string& GetAppVersion() const { return m_strAppVersion; }
  const std::u16string& GetDeviceId() const { return m_strDeviceId; }

 private:
  std::u16string m_strBootVersion;
  std::u16string m_strRomVersion;
  std::u16string m_strAppVersion;
  std::u16string m_strDeviceId;
  std::u16string m_strMaker;
};
WCEUI_DYNCREATE_END(CSysInfoDlg)
