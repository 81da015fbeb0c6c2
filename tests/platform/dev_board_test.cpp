// The board's GPIO block, the hardware layer's Bluetooth pin, the API sets and the
// tray. Each case runs in a child process inside a unit of its own; the parent then
// reads the unit's journal and unit.ini.
#include "unit_fixture.h"

#include <ceddk.h>
#include <pkfuncs.h>
#include <shellapi.h>

namespace {

// Drives the board's services as a program on the unit would and checks two views of the result.
// MakeUnit lays down unit.ini first, because the child reads those settings after Enter. The child
// reports only through its exit code, a different number for each group of checks, and 0 means
// that the whole sequence passed. The parent then confirms what outlived the child.
class DevBoard : public ForkedUnitTest {};

TEST_F(DevBoard, GpioBanksMapFromUnitIniAndTheHalNamesTheModulePin) {
  MakeUnit("[GPIO]\nbank1=00000020\n[HAL]\nbt_pin=37\n[API]\nnot_ready=21\n");
  auto child = [&] {
    Enter();
    BYTE out[12] = {0xFF};
    DWORD got = 0;
    if (!KernelIoControl(IOCTL_HAL_GET_BT_HW_PIN, NULL, 0, out, sizeof out, &got) || got != 12 || out[0] != 37 ||
        out[1] || out[4])
      exit(2);
    // Two bytes cannot hold the 12-byte answer, so the call must fail instead of returning part of
    // it.
    if (KernelIoControl(IOCTL_HAL_GET_BT_HW_PIN, NULL, 0, out, 2, &got) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      exit(3);
    PHYSICAL_ADDRESS pa;
    pa.QuadPart = 0x80002310;
    volatile DWORD* reg = (volatile DWORD*)MmMapIoSpace(pa, 4, FALSE);
    if (!reg || *reg != 0x20) exit(4);
    *reg = 0x21;  // kept when unmapped
    MmUnmapIoSpace((PVOID)reg, 4);
    struct Bad {
      long long at;
      // One address below the block, one just past it, one range that straddles the end
      // (0x8000233E + 4 = 0x80002342, beyond 0x80002340), and a zero length at an otherwise good
      // address.
      ULONG size;
    } bad[] = {{0x80002200, 4}, {0x80002340, 4}, {0x8000233E, 4}, {0x80002300, 0}};
    for (const Bad& b : bad) {
      pa.QuadPart = b.at;
      if (MmMapIoSpace(pa, b.size, FALSE) || GetLastError() != ERROR_INVALID_PARAMETER) exit(5);
    }
    if (!IsAPIReady(SH_WMGR) || IsAPIReady(SH_SHELL)) exit(6);
    exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  EXPECT_NE(Ini().find("bank1=00000021"), std::string::npos) << Ini();
  EXPECT_EQ(Journal("io").front(), "map 0x80002310 4 -> ok");
}

TEST_F(DevBoard, TrayIconsAreJournalledOncePerChange) {
  MakeUnit("");
  auto child = [&] {
    Enter();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"TrayOwner";
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, u"TrayOwner", u"", 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    NOTIFYICONDATAW nid = {};
    nid.cbSize = NOTIFYICONDATAW_DEVICE_SIZE;  // the device's record
    nid.hWnd = h;
    nid.uID = 1;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = 0x401;
    std::u16string tip(63, u'x');
    std::copy(tip.begin(), tip.end(), nid.szTip);
    if (!Shell_NotifyIconW(NIM_ADD, &nid)) exit(2);
    if (Shell_NotifyIconW(NIM_ADD, &nid) || GetLastError() != ERROR_ALREADY_EXISTS) exit(3);
    nid.cbSize = 100;
    if (Shell_NotifyIconW(NIM_DELETE, &nid) || GetLastError() != ERROR_INVALID_PARAMETER) exit(4);
    // The full structure size is accepted too, and it finds the icon added with the device's size,
    // so the window and id identify an icon.
    nid.cbSize = sizeof nid;
    nid.uFlags = 0;
    // The second delete finds nothing. Of the five calls in this child only the two that changed
    // the tray reach the journal.
    if (!Shell_NotifyIconW(NIM_DELETE, &nid) || Shell_NotifyIconW(NIM_DELETE, &nid)) exit(5);
    exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  // The device's record holds 56 characters of the tip.
  EXPECT_EQ(Journal("tray"), (std::vector<std::string>{
                                 "add \"TrayOwner\" 1 message 0x0401 no-icon tip \"" + std::string(56, 'x') + "\"",
                                 "delete \"TrayOwner\" 1",
                             }));
}

}  // namespace
