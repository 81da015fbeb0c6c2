/*
 * Gathers the unit's version, flash size and device id texts and lays them out as one block in an
 * edit box. OnInitDialog first runs ReadSystemInfo, which fills the member strings from
 * KernelIoControl, the registry and the volume sizes, then joins them with labels from the
 * language texts. A source that fails gives an empty text, a smallest size or "00", so the page
 * still opens. The static helpers hold the arithmetic and the parsing and touch no members.
 */
#include "SysInfoDlg.h"
#include <pkfuncs.h>
#include <memory>
#include <new>
#include "QZWriteLogFile.h"
#include "WceUiCommon.h"
#include "WceUiLoadString.h"
#include "WceUiMEditBox.h"

namespace {

// The largest device id answer the page accepts.
const DWORD kMaxDeviceIdAnswer = 64 * 1024;
// Size of the first attempt; GetDeviceIdText asks again with a larger buffer when the hardware
// layer reports that this one is too small.
const DWORD kFirstDeviceIdBuffer = 512;
// Five DWORDs, of which the first three are read here: the record's size, then the offset and the
// byte count of the id.
const DWORD kDeviceIdHeader = 5 * 4;

// The default folder is used when the profile key has no usable "Folder" text.
const struct {
  LPCWSTR pProfileKey;
  LPCWSTR pDefaultFolder;
} kFlashVolumes[] = {
    {u"System\\StorageManager\\Profiles\\FlashDisk", u"ResidentFlash"},
    {u"System\\StorageManager\\Profiles\\HFTL2", u"ResidentFlash2"},
};

const WCHAR kLabelIndent[] = u"            ";            // 12 blanks
const WCHAR kValueIndent[] = u"                       ";  // 23 blanks

// Puts the value together byte by byte, low byte first, so p needs no alignment: 00 02 00 00 gives
// 512.
DWORD GetLe32(const BYTE* p) { return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24; }

// A text value of at most nChars characters (terminator included); FALSE when
// it is missing, not text or empty.
BOOL ReadTextValue(HKEY hRoot, LPCWSTR pKey, LPCWSTR pName, WCHAR* pBuf, DWORD nChars) {
  HKEY hKey = NULL;
  if (RegOpenKeyExW(hRoot, pKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return FALSE;
  memset(pBuf, 0, nChars * sizeof(WCHAR));
  // A registry text may be stored without its terminator, so one character is held back from the
  // query and set to zero afterwards.
  DWORD cb = (nChars - 1) * sizeof(WCHAR);
  LONG lResult = WceUiRegQueryValue(hKey, pName, REG_SZ, pBuf, &cb, 0);
  RegCloseKey(hKey);
  pBuf[nChars - 1] = 0;
  return lResult == ERROR_SUCCESS && pBuf[0] != 0;
}

// One version text of the hardware layer; empty when the code fails.
std::u16string ReadVersion(DWORD dwCode, WCHAR* pBuf, DWORD nChars) {
  memset(pBuf, 0, nChars * sizeof(WCHAR));
  DWORD dwReturned = 0;
  // The last character stays the terminator whatever the answer holds.
  if (!KernelIoControl(dwCode, NULL, 0, pBuf, (nChars - 1) * sizeof(WCHAR), &dwReturned)) {
    QzWriteLogW(3, u"CSysInfoDlg: the version code 0x%X failed, error %u", (unsigned)dwCode, (unsigned)GetLastError());
    return std::u16string();
  }
  pBuf[nChars - 1] = 0;
  return std::u16string(pBuf);
}

// How far the box's lines reach below its bottom (0 when they fit); a final
// empty line shows nothing and does not count.
int GetOverflow(CWceUiMEditBox* pBox) {
  // For example, 11 filled lines of 35 pixels in a box 300 high give 385 - 300 = 85.
  int nLines = pBox->GetLineCount();
  if (nLines > 0 && pBox->GetLine(nLines - 1).nLength == 0) --nLines;
  RECT rc;
  pBox->GetClientRect(&rc);
  int nOverflow = nLines * pBox->GetLineHeight() - (rc.bottom - rc.top);
  return nOverflow > 0 ? nOverflow : 0;
}

}  // namespace

CSysInfoDlg::CSysInfoDlg() {}

CSysInfoDlg::~CSysInfoDlg() {}

// Rounds whole megabytes up by doubling from 64: 200 MB passes 64 and 128 and gives 256, while 0
// gives 64. The division leaves at most 44 bits, so the doubling cannot overflow before the loop
// ends.
int CSysInfoDlg::FlashSizeFromBytes(ULONGLONG nTotalBytes) {
  ULONGLONG nMB = nTotalBytes / 1048576;
  ULONGLONG nSize = 64;
  while (nSize < nMB) nSize *= 2;
  // Beyond anything a unit holds; kept within the int the page formats.
  return nSize > 0x40000000ULL ? 0x40000000 : (int)nSize;
}

std::u16string CSysInfoDlg::RomVersionWithSize(LPCWSTR pVersion, int nSizeMB) {
  WCHAR szSize[32];
  // 512 gives ".512M" and 2048 gives ".2G". The division drops any remainder, which loses nothing
  // for the powers of two that FlashSizeFromBytes returns.
  if (nSizeMB < 1024)
    swprintf(szSize, 32, u".%dM", nSizeMB);
  else
    swprintf(szSize, 32, u".%dG", nSizeMB / 1024);
  return std::u16string(pVersion != NULL ? pVersion : u"") + szSize;
}

int CSysInfoDlg::GetFlashSizeMB() {
  ULONGLONG nTotal = 0;
  // A volume that cannot be measured adds nothing to the sum; if both fail, the result is the
  // minimum of 64.
  for (const auto& volume : kFlashVolumes) {
    WCHAR szFolder[MAX_PATH];
    if (!ReadTextValue(HKEY_LOCAL_MACHINE, volume.pProfileKey, u"Folder", szFolder, MAX_PATH))
      wcscpy(szFolder, volume.pDefaultFolder);
    ULARGE_INTEGER total;
    total.QuadPart = 0;
    if (GetDiskFreeSpaceExW(szFolder, NULL, &total, NULL))
      nTotal += total.QuadPart;
    else
      QzWriteLogW(3, u"CSysInfoDlg: no size of the volume \"%s\", error %u", szFolder, (unsigned)GetLastError());
  }
  return FlashSizeFromBytes(nTotal);
}

BOOL CSysInfoDlg::DeviceIdFromRecord(const BYTE* pAnswer, DWORD cbAnswer, LPWSTR pszText) {
  if (pAnswer == NULL || cbAnswer < kDeviceIdHeader) return FALSE;
  // The record says how much of the answer it fills.
  ULONGLONG cbRecord = GetLe32(pAnswer);
  if (cbRecord < kDeviceIdHeader) return FALSE;
  // A record claiming more than the buffer holds is cut to the buffer, so the range check below
  // also bounds the reads.
  if (cbRecord > cbAnswer) cbRecord = cbAnswer;
  // Held in 64 bits so that the sum of offset and count cannot wrap: 0xFFFFFFF0 + 0x20 would be
  // 0x10 in 32 bits and pass the check.
  ULONGLONG nOffset = GetLe32(pAnswer + 4), nBytes = GetLe32(pAnswer + 8);
  // Offset 0 is accepted as a record without an id: the text becomes empty, not "00", and the byte
  // count is ignored.
  if (nOffset == 0) {
    pszText[0] = 0;
    return TRUE;
  }
  if (nOffset < kDeviceIdHeader || nOffset + nBytes > cbRecord) return FALSE;

  static const char kDigits[] = "0123456789ABCDEF";
  int n = 0;
  // Two hex digits a byte, with " - " between groups of four: 12 34 56 78 9A becomes "12345678 -
  // 9A". The 127 usable characters hold 47 bytes; further ones are dropped without an error.
  for (ULONGLONG i = 0; i < nBytes; ++i) {
    // Whole bytes only, with their separator, as far as the text holds them.
    int nNeed = (i > 0 && i % 4 == 0) ? 5 : 2;
    if (n + nNeed > SYSINFO_DEVICE_ID_CHARS - 1) break;
    if (i > 0 && i % 4 == 0) {
      pszText[n++] = u' ';
      pszText[n++] = u'-';
      pszText[n++] = u' ';
    }
    BYTE b = pAnswer[nOffset + i];
    pszText[n++] = (WCHAR)kDigits[b >> 4];
    pszText[n++] = (WCHAR)kDigits[b & 15];
  }
  pszText[n] = 0;
  return TRUE;
}

BOOL CSysInfoDlg::GetDeviceIdText(LPWSTR pszText) {
  std::unique_ptr<BYTE[]> pAnswer(new (std::nothrow) BYTE[kFirstDeviceIdBuffer]());
  DWORD cbAnswer = kFirstDeviceIdBuffer, dwReturned = 0;
  BOOL bOk = pAnswer && KernelIoControl(IOCTL_HAL_GET_DEVICEID, NULL, 0, pAnswer.get(), cbAnswer, &dwReturned);
  // On this error the first DWORD of the buffer is taken as the size needed. It must exceed the
  // first size and stay within the limit before it is allocated, and there is only one retry.
  if (!bOk && pAnswer && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    DWORD cbNeed = GetLe32(pAnswer.get());
    if (cbNeed > cbAnswer && cbNeed <= kMaxDeviceIdAnswer) {
      pAnswer.reset(new (std::nothrow) BYTE[cbNeed]());
      cbAnswer = cbNeed;
      bOk = pAnswer && KernelIoControl(IOCTL_HAL_GET_DEVICEID, NULL, 0, pAnswer.get(), cbAnswer, &dwReturned);
    } else {
      QzWriteLogW(3, u"CSysInfoDlg: the device id asks for %u bytes", (unsigned)cbNeed);
    }
  }
  // Failed calls, failed allocations and bad records all end in "00", so the result is TRUE in
  // every case.
  if (!bOk || !DeviceIdFromRecord(pAnswer.get(), cbAnswer, pszText)) {
    if (bOk) QzWriteLogW(3, u"CSysInfoDlg: the device id record does not fit its answer");
    wcscpy(pszText, u"00");
  }
  return TRUE;
}

void CSysInfoDlg::ReadSystemInfo() {
  // One buffer of the larger size serves both version reads; ReadVersion returns its own string,
  // so the second read may overwrite the first.
  WCHAR szBuf[SYSINFO_ROM_VERSION_CHARS];
  m_strBootVersion = ReadVersion(IOCTL_HAL_GET_BOOT_VERSION, szBuf, SYSINFO_BOOT_VERSION_CHARS);
  m_strRomVersion = RomVersionWithSize(ReadVersion(IOCTL_HAL_GET_ROM_VERSION, szBuf, SYSINFO_ROM_VERSION_CHARS).c_str(),
                                       GetFlashSizeMB());
  WCHAR szApp[257];
  m_strAppVersion = ReadTextValue(HKEY_CURRENT_USER, u"OEM\\ShellEx", u"Version", szApp, 257) ? szApp : u"";
  WCHAR szId[SYSINFO_DEVICE_ID_CHARS];
  GetDeviceIdText(szId);
  m_strDeviceId = szId;
}

void CSysInfoDlg::OnInitDialog() {
  CSetBaseDlg::OnInitDialog();
  ReadSystemInfo();

  CWceUiMEditBox* pBox = static_cast<CWceUiMEditBox*>(FindChild(u"sysinfo", WCEUI_CLASS_NAME(CWceUiMEditBox)));
  if (pBox != NULL) {
    const int nLine = WceUiGetScreenWidth() == 480 ? 25 : 35;
    pBox->SetExtraScroll(nLine);
    pBox->SetLineHeight(nLine);

    CWceUiLoadString maker(u"sysinfo_ZAV");
    // Must be filled before the text is built below, as the table holds references to the member
    // strings and not copies.
    m_strMaker = maker.GetString();
    const struct {
      LPCWSTR pLabel;
      const std::u16string& value;
    } kPairs[] = {
        {u"sysinfo_boot_version", m_strBootVersion}, {u"sysinfo_rom_version", m_strRomVersion},
        {u"sysinfo_app_version", m_strAppVersion},   {u"sysinfo_system_id", m_strDeviceId},
        {u"sysinfo_manufacturer", m_strMaker},
    };
    std::u16string text;
    for (const auto& pair : kPairs) {
      CWceUiLoadString label(pair.pLabel);
      text += kLabelIndent;
      text += label.GetString();
      text += u" \n";
      text += kValueIndent;
      text += pair.value;
      text += u"\n";
    }
    CWceUiLoadString tel(u"sysinfo_ZAV_tel");
    text += kValueIndent;
    text += tel.GetString();
    text += u"\n";

    // The text goes straight into the member, so the lines must be recalculated before GetOverflow
    // counts them; the line height it multiplies by was set above.
    pBox->m_strText = text;
    pBox->RecalcLines();
    pBox->UpdateScrollRange();
    // A text that fits stays put (only the extra overscroll moves it); one taller
    // than the box, as on the small screen, scrolls just far enough to show its end.
    pBox->SetScrollRange(0, GetOverflow(pBox), TRUE);
    pBox->SetFrameCount(15);
  }
  PlaySlideAnimate(FALSE);
}
