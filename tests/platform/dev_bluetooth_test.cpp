// The Bluetooth stack of the unit, the board's GPIO block and the tray. The stack
// keeps its state in unit.ini, so each case runs in child processes inside a unit of
// its own; the parent then reads the unit's journal and unit.ini.
#include "unit_fixture.h"

#include <bt_api.h>
#include <ceddk.h>
#include <msgqueue.h>
#include <pkfuncs.h>
#include <service.h>
#include <shellapi.h>

namespace {

class DevBluetooth : public ForkedUnitTest {};

// The argument of the service codes. Its size in bytes includes the terminator: five units, 10
// bytes.
const WCHAR kCard[] = u"card";

// Returns INVALID_HANDLE_VALUE on failure; a handle that was opened is the caller's to close.
HANDLE OpenDevice(const char16_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0,
                     NULL);
}

// Sends one service code with the text argument through a handle of its own. False means either
// that the device did not open or that the code was refused.
bool Service(DWORD code) {
  HANDLE h = OpenDevice(u"BTD0:");
  if (h == INVALID_HANDLE_VALUE) return false;
  BOOL ok = DeviceIoControl(h, code, (LPVOID)kCard, sizeof kCard, NULL, 0, NULL, NULL);
  CloseHandle(h);
  return ok;
}

// The reading end of an unnamed queue with room for ten events, each up to one BTEVENT long.
HANDLE ReadQueue() {
  MSGQUEUEOPTIONS o = {};
  o.dwSize = sizeof o;
  o.dwMaxMessages = 10;
  o.cbMaxMessage = sizeof(BTEVENT);
  o.bReadAccess = TRUE;
  return CreateMsgQueue(NULL, &o);
}

// The event ids waiting in a queue, taken without waiting.
std::vector<DWORD> Events(HANDLE q) {
  // Reading with a timeout of 0 fails as soon as the queue is empty, which ends the loop. Events
  // are consumed, so a second call sees only what arrived in between.
  std::vector<DWORD> ids;
  BTEVENT ev;
  DWORD got = 0, flags = 0;
  while (ReadMsgQueue(q, &ev, sizeof ev, &got, 0, &flags)) ids.push_back(ev.dwEventId);
  return ids;
}

TEST_F(DevBluetooth, ServiceStartsAndStopsTheStackAndNotifiesQueues) {
  MakeUnit("[BTD0]\nrunning=0\nscan=0\n");
  // Runs in the child process. Each check has its own exit code, so a failure names the step that
  // broke; only reaching the end gives 0.
  auto child = [&] {
    Enter();
    int status = -1;
    unsigned char mask = 9;
    if (BthGetHardwareStatus(&status) != 0 || status != HCI_HARDWARE_SHUTDOWN) exit(2);
    if (BthReadScanEnableMask(&mask) != ERROR_SERVICE_NOT_ACTIVE) exit(3);
    // Stopped with nobody listening: the event waits for the first queue.
    HANDLE q = ReadQueue();
    HANDLE note = RequestBluetoothNotifications(BTE_CLASS_STACK, q);
    if (!note) exit(4);
    // The second start must be refused, because the stack already runs.
    if (!Service(IOCTL_SERVICE_START) || Service(IOCTL_SERVICE_START)) exit(5);
    if (BthGetHardwareStatus(&status) != 0 || status != HCI_HARDWARE_RUNNING) exit(6);
    if (BthWriteScanEnableMask(3) != 0 || BthReadScanEnableMask(&mask) != 0 || mask != 3) exit(7);
    // Exactly one event is expected, so the refused start must not have notified anybody.
    if (Events(q) != std::vector<DWORD>{BTE_STACK_UP}) exit(8);
    // The first call ends the registration, so the same handle is invalid the second time.
    if (StopBluetoothNotifications(note) != 0 || StopBluetoothNotifications(note) != ERROR_INVALID_HANDLE) exit(9);
    // Nobody listens at this moment, so the stop event is held; the next registration receives it
    // at once, although it came after the event.
    if (!Service(IOCTL_SERVICE_STOP)) exit(10);
    if (!Events(q).empty()) exit(11);  // stopped listening
    HANDLE later = ReadQueue();
    HANDLE note2 = RequestBluetoothNotifications(BTE_CLASS_STACK, later);
    if (Events(later) != std::vector<DWORD>{BTE_STACK_DOWN}) exit(12);  // held until now
    StopBluetoothNotifications(note2);
    // The argument must be the text "card".
    HANDLE h = OpenDevice(u"BTD0:");
    // "cart" has the same 10 bytes as the right argument, so it is the content that gets refused,
    // not the size.
    if (DeviceIoControl(h, IOCTL_SERVICE_START, (LPVOID)u"cart", 10, NULL, 0, NULL, NULL) ||
        GetLastError() != ERROR_INVALID_PARAMETER)
      exit(13);
    if (RequestBluetoothNotifications(BTE_CLASS_STACK, NULL)) exit(14);
    exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  // The child has exited, so this shows that both the stop and the scan mask of 3 reached
  // unit.ini.
  EXPECT_NE(Ini().find("[BTD0]\nrunning=0\nscan=3\n"), std::string::npos) << Ini();
  std::vector<std::string> bt = Journal("bt");
  // The journal must match entry for entry, in call order. The failures appear as Win32 codes:
  // 1062 for a service that is not active, 6 for an invalid handle and 87 for the null queue.
  std::vector<std::string> want = {"BthGetHardwareStatus -> 0 status 4",
                                   "BthReadScanEnableMask -> 1062",
                                   "RequestBluetoothNotifications 8 -> 0",
                                   "notify stack up (400) -> 1 queue(s)",
                                   "BthGetHardwareStatus -> 0 status 3",
                                   "BthWriteScanEnableMask 03 -> 0",
                                   "BthReadScanEnableMask -> 0 mask 03",
                                   "StopBluetoothNotifications -> 0",
                                   "StopBluetoothNotifications -> 6",
                                   "notify stack down (401) -> held",
                                   "RequestBluetoothNotifications 8 -> 0",
                                   "notify stack down (401) -> held until now, 1 queue(s)",
                                   "StopBluetoothNotifications -> 0",
                                   "RequestBluetoothNotifications 8 -> 87"};
  EXPECT_EQ(bt, want);
  EXPECT_EQ(Journal("ioctl").size(), 4u);  // start, refused second start, stop, bad argument
}

// The radio test driver takes its eight codes with 16-byte blocks, only while the
// stack runs, and shows what the controller does in unit.ini.
TEST_F(DevBluetooth, RadioTestDriverFollowsItsCodesWhileTheStackRuns) {
  MakeUnit("[BTD0]\nrunning=0\n");
  // One request and its expected outcome; error 0 means success. Code 0 is never sent: it tells
  // the child to start the stack at that point.
  struct Step {
    DWORD code;
    std::vector<BYTE> block;
    DWORD error;
    const char* test;  // [HCE8] test= afterwards, or null
  };
  // Packs up to four words, low byte first, into a zeroed 16-byte block: {3, 10} becomes 03 00 00
  // 00 0A 00 00 00 and then zeros. A fifth word would run past the block.
  auto le = [](std::initializer_list<DWORD> words) {
    std::vector<BYTE> b(16, 0);
    size_t i = 0;
    for (DWORD w : words) {
      for (int k = 0; k < 4; ++k) b[i * 4 + (size_t)k] = (BYTE)(w >> (8 * k));
      ++i;
    }
    return b;
  };
  std::vector<BYTE> zero(16, 0);
  // The order matters, since later steps rely on earlier ones. Channel 78 is accepted and 79
  // refused, and the refused request must leave the line for 78 in place. Code 7 supplies the
  // channel 40 that code 8 then reports. The last two steps fail for different reasons: a known
  // code with an 8-byte block, and an unknown code with a full block.
  std::vector<Step> steps = {
      {5, zero, ERROR_SERVICE_NOT_ACTIVE, nullptr},  // before the stack starts
      {0, {}, 0, nullptr},                           // (the stack starts here)
      {5, zero, 0, "idle"},
      {4, zero, 0, "dut"},
      {6, le({3, 10, 2, 1}), 0, "tx channel=3 packet=10 pattern=2 hopping=1"},
      {6, le({78, 24, 4, 0}), 0, "carrier channel=78"},
      {6, le({79, 0, 0, 0}), ERROR_INVALID_PARAMETER, "carrier channel=78"},
      {6, le({5, 24, 0, 0}), ERROR_INVALID_PARAMETER, nullptr},
      {7, le({40}), 0, nullptr},
      {8, zero, 0, "rx channel=40"},
      {2, le({2}), 0, nullptr},
      {5, std::vector<BYTE>(8, 0), ERROR_INVALID_PARAMETER, nullptr},
      {9, zero, ERROR_NOT_SUPPORTED, nullptr},
  };
  auto child = [&] {
    Enter();
    // The driver opens while the stack is still stopped, and this one handle serves all steps;
    // only the codes sent through it depend on the stack running.
    HANDLE h = OpenDevice(u"HCE8:");
    if (h == INVALID_HANDLE_VALUE) exit(2);
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      if (s.code == 0) {
        if (!Service(IOCTL_SERVICE_START)) exit(3);
        continue;
      }
      SetLastError(0);
      BOOL ok = DeviceIoControl(h, s.code, (LPVOID)s.block.data(), (DWORD)s.block.size(), NULL, 0, NULL, NULL);
      // Catches success where an error was due and the reverse; the last error is compared only
      // after a failure. Codes from 10 name the step with a wrong result and codes from 40 the
      // step with a wrong test line, and 13 steps keep the two ranges apart.
      if ((ok != 0) != (s.error == 0) || (!ok && GetLastError() != s.error)) exit(10 + (int)i);
      if (s.test && wcesim::IniGet("HCE8", "test") != s.test) exit(40 + (int)i);
    }
    unsigned char mask = 0;
    // The step with code 2 has no test line of its own; its value 2 is expected here as the scan
    // mask, read through the stack's own call.
    exit(BthReadScanEnableMask(&mask) == 0 && mask == 2 ? 0 : 4);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  std::vector<std::string> io = Journal("ioctl");
  ASSERT_GE(io.size(), 4u);
  // The journal also holds the service start, as its second entry, so the request at index 3 is
  // the one with code 4.
  EXPECT_EQ(io[0], "HCE8: 0x00000005 00000000000000000000000000000000 -> error 1062");
  EXPECT_EQ(io[3], "HCE8: 0x00000004 00000000000000000000000000000000 -> ok");
}

// The calls that unit.ini names fail with its error; each name of no call is reported
// once and makes nothing fail.
TEST_F(DevBluetooth, StackCallsFailAsUnitIniAsks) {
  // The list mixes two real calls with two names that are no calls, and puts a blank after just
  // one comma, so the splitting is tested as well.
  MakeUnit("[BTD0]\nrunning=1\nscan=1\nfail_api=BthReadScanEnableMask, RequestBluetoothNotifications,BthWriteScanMask,"
           "BthReadMode\nfail_api_error=5\n[HCE8]\nfail_open=2\n");
  auto child = [&] {
    Enter();
    int status = 0;
    unsigned char mask = 0;
    if (BthGetHardwareStatus(&status) != 0 || status != HCI_HARDWARE_RUNNING) exit(2);
    // This call returns the configured error itself, while the registration below returns null and
    // leaves the error as the last error.
    if (BthReadScanEnableMask(&mask) != 5) exit(3);
    HANDLE q = ReadQueue();
    if (RequestBluetoothNotifications(BTE_CLASS_STACK, q) || GetLastError() != 5) exit(4);
    if (OpenDevice(u"HCE8:") != INVALID_HANDLE_VALUE || GetLastError() != 2) exit(5);
    // The listed BthWriteScanMask only resembles this name, so the call must still work.
    if (BthWriteScanEnableMask(3) != 0) exit(6);
    exit(0);
  };
  // Matched as a regular expression against the child's error output, hence the escaped dot and
  // brackets. Anchors at both ends of the full pattern allow these two reports and nothing else,
  // although the child makes several stack calls.
  const std::string line = "test_platform: unit\\.ini \\[BTD0\\] fail_api=BthReadScanEnableMask, "
                           "RequestBluetoothNotifications,BthWriteScanMask,BthReadMode holds ";
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0),
              "^" + line + "BthWriteScanMask, not a stack call; using the other calls\n" + line +
                  "BthReadMode, not a stack call; using the other calls\n$");
}

}  // namespace
