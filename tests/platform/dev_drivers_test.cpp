// The stream drivers. Each case runs in child processes inside a unit of its own, since
// the drivers keep their state in unit.ini; the parent then reads the unit's journal
// and unit.ini.
#include "unit_fixture.h"

#include <pkfuncs.h>
#include <pm.h>

namespace {

// Opens the drivers by device name or by device search, sends them control codes and checks three
// things: the answer, the journal line and the value kept in unit.ini. The hardware layer, wave
// output and power calls are checked the same way. MakeUnit comes before a child, and where a case
// runs a second child on the same unit, that child must find what the first one left. Children
// report by exit code, so a failing number points to the check that broke.
class DevDrivers : public ForkedUnitTest {};

// OPEN_ALWAYS would normally create a file that does not exist. That makes this helper a strict
// check for a removed driver: the open must still fail with ERROR_FILE_NOT_FOUND.
HANDLE OpenFm() {
  return CreateFileW(u"fmc1:", GENERIC_READ | GENERIC_WRITE, 3, NULL, OPEN_ALWAYS, 0, NULL);
}

// Drops the byte count but still passes a variable for it, since DeviceIoControl needs one when
// there is no OVERLAPPED. Nothing runs after the call, so GetLastError still belongs to it when
// the caller looks.
BOOL Ioctl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out = nullptr, DWORD outSize = 0) {
  DWORD got = 0;
  return DeviceIoControl(h, code, const_cast<void*>(in), inSize, out, outSize, &got, NULL);
}

// Builds the fixed 256-byte name field the bus takes: UTF-16 with the low byte first, padded with
// zeros. 'S' becomes 53 00. The name must stay under 128 characters to leave room for its
// terminating zero.
std::vector<BYTE> NameBlock(const std::u16string& name) {
  std::vector<BYTE> block(256, 0);
  for (size_t i = 0; i < name.size(); ++i) {
    block[i * 2] = (BYTE)(name[i] & 0xFF);
    block[i * 2 + 1] = (BYTE)(name[i] >> 8);
  }
  return block;
}

// DeviceSearch flips one bit of this class to get one that no device has.
const GUID kUsbFnBus = {0xE2BDC372, 0x598F, 0x4619, {0xBC, 0x50, 0x54, 0xB3, 0xF7, 0x84, 0x8D, 0x35}};

// The bus found by its device class, opened by the record's bus name.
HANDLE OpenUsbBus() {
  DEVMGR_DEVICE_INFORMATION di;
  memset(&di, 0, sizeof di);
  // The size must be set before the search, which refuses a wrong one: DeviceSearch sees 100
  // rejected with ERROR_INVALID_PARAMETER.
  di.dwSize = 1584;
  HANDLE search = FindFirstDevice(DeviceSearchByGuid, &kUsbFnBus, &di);
  if (search == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  // The search handle can go now, because the record it filled in is the caller's own memory and
  // still holds the bus name.
  FindClose(search);
  return CreateFileW(di.szBusName, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
}

// Asks the bus for its record and takes the name from the first 256 bytes, ending at a zero
// character or after 128 characters. A failed call gives "(failed)", which equals no client name,
// so the comparison in the caller fails without a separate check.
std::u16string CurrentClient(HANDLE bus) {
  BYTE record[756] = {0};
  if (!Ioctl(bus, 0x220014, nullptr, 0, record, sizeof record)) return u"(failed)";
  std::u16string name;
  for (int i = 0; i < 128 && (record[i * 2] || record[i * 2 + 1]); ++i)
    name += (char16_t)(record[i * 2] | (record[i * 2 + 1] << 8));
  return name;
}

TEST_F(DevDrivers, FmCallsAreJournaledAndItsStateStays) {
  MakeUnit("");
  {
    auto child = [&] {
        Enter();
        HANDLE h = OpenFm();
        if (h == INVALID_HANDLE_VALUE) exit(3);
        // The frequency travels as a little-endian DWORD: 0xD5 + 3 * 256 = 213 + 768 = 981.
        BYTE freq[4] = {0xD5, 0x03, 0, 0};  // 981
        bool ok = Ioctl(h, 0x22401C, nullptr, 0) && Ioctl(h, 0x224004, freq, 4);
        BYTE low[4] = {100, 0, 0, 0};
        // A value of 100 is refused and must not replace the stored 981, which the parent checks
        // in unit.ini.
        ok = ok && !Ioctl(h, 0x224004, low, 4) && GetLastError() == ERROR_INVALID_PARAMETER;
        ok = ok && !Ioctl(h, 0x224004, freq, 2) && !Ioctl(h, 0x224999, nullptr, 0);
        // This call and the one on the closed handle fail before the driver sees them, so neither
        // has a line in the journal below.
        ok = ok && !Ioctl(h, 0x22401C, nullptr, 4);  // NULL input with a size
        CloseHandle(h);
        ok = ok && !Ioctl(h, 0x22401C, nullptr, 0) && GetLastError() == ERROR_INVALID_HANDLE;
        exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  }
  // Input is journalled as its bytes lie in memory, with "-" for none. Calls the driver refuses
  // are recorded as well: 87 is ERROR_INVALID_PARAMETER and 50 is ERROR_NOT_SUPPORTED.
  EXPECT_EQ(Journal("ioctl"), (std::vector<std::string>{
                                  "fmc1: 0x0022401C - -> ok",
                                  "fmc1: 0x00224004 D5030000 -> ok",
                                  "fmc1: 0x00224004 64000000 -> error 87",
                                  "fmc1: 0x00224004 D503 -> error 87",
                                  "fmc1: 0x00224999 - -> error 50",
                              }));
  EXPECT_NE(Ini().find("[fmc1]\npower=1\nfreq=981\n"), std::string::npos) << Ini();

  // A later run powers off; the state it finds is the one the first run left.
  {
    auto child = [&] {
        Enter();
        // Checked before the device is opened, so exit code 4 means the first run's value was not
        // kept, and not that a call failed.
        if (wcesim::IniGet("fmc1", "freq") != "981") exit(4);
        // A leading backslash and capitals reach the same driver, and its state stays in the
        // [fmc1] section.
        HANDLE h = CreateFileW(u"\\FMC1:", GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
        exit(h != INVALID_HANDLE_VALUE && Ioctl(h, 0x224020, nullptr, 0) ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  }
  EXPECT_NE(Ini().find("[fmc1]\npower=0\nfreq=981\n"), std::string::npos) << Ini();
}

// Each item of fail_ioctl that is no control code is reported once, and makes nothing fail.
TEST_F(DevDrivers, UnitIniRemovesDriversAndMakesCallsFail) {
  MakeUnit("[fmc1]\npresent=0\n[UFN1]\nfail_ioctl=0x220010, reset, 0x220018, -1\nfail_error=0\n");
  {
    auto child = [&] {
        Enter();
        // A missing driver is never a file, even when one of that name exists.
        WriteHostFile(m_unit + "/fmc1:", "x");
        if (OpenFm() != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) exit(3);
        HANDLE bus = OpenUsbBus();
        if (bus == INVALID_HANDLE_VALUE) exit(4);
        std::vector<BYTE> block = NameBlock(u"Serial_Class");
        // A value no call here would set. Without it, a last error of 0 could not be told from one
        // the failing call left untouched.
        SetLastError(1234);
        if (Ioctl(bus, 0x220010, block.data(), 256)) exit(5);
        if (GetLastError() != 0) exit(6);  // the failure the section asked for, error 0 included
        // The failed switch must leave the client as it was. With no client in unit.ini that is
        // Mass_Storage_Class. The query's code is not in the failing list, so it still works.
        if (CurrentClient(bus) != u"Mass_Storage_Class") exit(7);
        CloseHandle(bus);
        exit(0);
    };
    // The text is matched as a regular expression, hence the escaped dot and brackets. The ^ and $
    // around the whole expected output let nothing else through, so a warning repeated for a
    // second call would fail the case.
    const std::string line = "test_platform: unit\\.ini \\[UFN1\\] fail_ioctl=0x220010, reset, 0x220018, -1 holds ";
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0),
                "^" + line + "reset, not a control code; using the other codes\n" + line +
                    "-1, not a control code; using the other codes\n$");
  }
  std::vector<std::string> calls = Journal("ioctl");
  // Stops here on a wrong count, since the lines below index both entries. In the first,
  // "Serial_Class" is 12 characters or 24 bytes, which leaves 256 - 24 = 232 zero bytes.
  ASSERT_EQ(calls.size(), 2u);
  // The long name block without its trailing zeros, which are counted (from the DWORD after the name's
  // last byte on).
  EXPECT_EQ(calls[0], "UFN1: 0x00220010 530065007200690061006C005F0043006C00610073007300 and 232 zero bytes -> error 0");
  EXPECT_EQ(calls[1], "UFN1: 0x00220014 - -> ok");
}

TEST_F(DevDrivers, UsbBusSwitchesClientsAndKeepsThemAcrossRuns) {
  MakeUnit("[UFN1]\nclient=serial_class\n");
  {
    auto child = [&] {
        Enter();
        HANDLE bus = OpenUsbBus();
        if (bus == INVALID_HANDLE_VALUE) exit(3);
        // The name comes back in the spelling unit.ini gave it, in lower case.
        if (CurrentClient(bus) != u"serial_class") exit(4);
        std::vector<BYTE> storage = NameBlock(u"Mass_Storage_Class");
        std::vector<BYTE> unknown = NameBlock(u"Printer_Class");
        // Every byte is 'A', so the block holds 128 characters and no terminating zero. The driver
        // must refuse it instead of reading on past the end.
        std::vector<BYTE> unterminated(256, 'A');
        // Between them these two requests write the client and default lines the parent looks for.
        // The refused requests that follow must leave both alone.
        if (!Ioctl(bus, 0x220018, storage.data(), 256) || !Ioctl(bus, 0x220010, storage.data(), 256)) exit(5);
        if (Ioctl(bus, 0x220010, unknown.data(), 256) || GetLastError() != ERROR_INVALID_PARAMETER) exit(6);
        if (Ioctl(bus, 0x220010, unterminated.data(), 256)) exit(7);
        // Smaller than the 756-byte record that CurrentClient reads, so the query must fail.
        BYTE small[100];
        if (Ioctl(bus, 0x220014, nullptr, 0, small, sizeof small)) exit(8);
        CloseHandle(bus);
        exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  }
  EXPECT_NE(Ini().find("client=Mass_Storage_Class\ndefault=Mass_Storage_Class\n"), std::string::npos) << Ini();
  {
    // A new process has no memory of the first one, so the client it reports can only come from
    // unit.ini.
    auto child = [&] {
        Enter();
        HANDLE bus = OpenUsbBus();
        exit(bus != INVALID_HANDLE_VALUE && CurrentClient(bus) == u"Mass_Storage_Class" ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(DevDrivers, DeviceSearch) {
  // The other devices are switched off so that a search for every name has a single answer, UFN1:,
  // and the check does not depend on the order of the results.
  MakeUnit("[fmc1]\npresent=0\n[BKL1]\npresent=0\n[BTD0]\npresent=0\n[HCE8]\npresent=0\n[MDK1]\npresent=0\n");
  {
    auto child = [&] {
        Enter();
        DEVMGR_DEVICE_INFORMATION di;
        memset(&di, 0, sizeof di);
        di.dwSize = sizeof di;
        HANDLE s = FindFirstDevice(DeviceSearchByLegacyName, u"*", &di);
        if (s == INVALID_HANDLE_VALUE || std::u16string(di.szLegacyName) != u"UFN1:") exit(3);
        if (FindNextDevice(s, &di) || GetLastError() != ERROR_NO_MORE_ITEMS) exit(4);  // fmc1 is removed
        if (!FindClose(s)) exit(5);
        GUID other = kUsbFnBus;
        other.Data1 ^= 1;
        if (FindFirstDevice(DeviceSearchByGuid, &other, &di) != INVALID_HANDLE_VALUE) exit(6);
        di.dwSize = 100;
        // The class is the right one again, so only the wrong dwSize can be the cause of this
        // refusal.
        if (FindFirstDevice(DeviceSearchByGuid, &kUsbFnBus, &di) != INVALID_HANDLE_VALUE ||
            GetLastError() != ERROR_INVALID_PARAMETER)
          exit(7);
        exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(DevDrivers, WaveOutput) {
  MakeUnit("");
  {
    auto child = [&] {
        Enter();
        DWORD vol = 0;
        // The two 0x41C messages differ in their first parameter, and the last one wins: fm_route
        // ends as 1. An unknown message returns MMSYSERR_NOTSUPPORTED but is still journalled. The
        // volume starts at full, 0xFFFF in each half for the two channels.
        bool ok = waveOutMessage(NULL, 0x41C, 0, 0) == MMSYSERR_NOERROR &&
                  waveOutMessage(NULL, 0x41C, 1, 0) == MMSYSERR_NOERROR &&
                  waveOutMessage(NULL, 0x999, 0, 0) == MMSYSERR_NOTSUPPORTED &&
                  waveOutGetVolume(NULL, &vol) == MMSYSERR_NOERROR && vol == 0xFFFFFFFFu &&
                  waveOutSetVolume(NULL, 0x80008000u) == MMSYSERR_NOERROR &&
                  waveOutGetVolume(NULL, &vol) == MMSYSERR_NOERROR && vol == 0x80008000u;
        exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  }
  EXPECT_EQ(Journal("sound"), (std::vector<std::string>{"waveOutMessage 0x0000041C 0x00000000 0x00000000",
                                                        "waveOutMessage 0x0000041C 0x00000001 0x00000000",
                                                        "waveOutMessage 0x00000999 0x00000000 0x00000000"}));
  // Setting the volume leaves a line, while the two reads around it leave none.
  EXPECT_EQ(Journal("volume"), (std::vector<std::string>{"0x80008000"}));
  EXPECT_NE(Ini().find("[wave]\nfm_route=1\nvolume=0x80008000\n"), std::string::npos) << Ini();
}

}  // namespace

namespace {

// One hardware-layer call; returns the result, the error and the bytes returned.
struct HalCall {
  BOOL ok;
  DWORD err;
  DWORD returned;
};
HalCall CallHal(DWORD code, void* out, DWORD outSize) {
  // A marker value: a call that sets the count to 0 can be told from one that does not touch it.
  DWORD got = 0xDEAD;
  // Clears any error an earlier call left, so err belongs to this call.
  SetLastError(0);
  BOOL ok = KernelIoControl(code, nullptr, 0, out, outSize, &got);
  return {ok, GetLastError(), got};
}

}  // namespace

TEST_F(DevDrivers, HalAnswersFromTheUnitAndReportsTheSizeItNeeds) {
  MakeUnit("[HAL]\nboot_version=BL 2.1\nrom_version=V3.0.7\npreset_id=01 02 03 04 05\nplatform_id=AABB\n");
  auto child = [&] {
      Enter();
      WCHAR text[64] = {0};
      HalCall c = CallHal(IOCTL_HAL_GET_BOOT_VERSION, text, sizeof text);
      // The count is in bytes and includes the terminating zero: (6 + 1) * 2 = 14.
      if (!c.ok || std::u16string(text) != u"BL 2.1" || c.returned != 14) exit(3);
      c = CallHal(IOCTL_HAL_GET_ROM_VERSION, text, sizeof text);
      if (!c.ok || std::u16string(text) != u"V3.0.7") exit(4);
      // A text that does not fit whole is refused, nothing cut.
      c = CallHal(IOCTL_HAL_GET_ROM_VERSION, text, 6);
      if (c.ok || c.err != ERROR_INSUFFICIENT_BUFFER) exit(5);

      // The device id: too small a buffer gives error 122 and the size needed.
      BYTE record[64];
      // Filled with a value the answer does not use, so bytes the call wrote stand out from bytes
      // it left alone.
      memset(record, 0xEE, sizeof record);
      c = CallHal(IOCTL_HAL_GET_DEVICEID, record, 8);
      // The returned count is 0 even though the needed size has been put in the first DWORD of the
      // record, so a caller has to read it from there.
      if (c.ok || c.err != ERROR_INSUFFICIENT_BUFFER || c.returned != 0) exit(6);
      DWORD need = record[0] | record[1] << 8;
      // A header of five DWORDs, then the 5 bytes of preset_id and the 2 of platform_id.
      if (need != 20 + 5 + 2) exit(7);
      c = CallHal(IOCTL_HAL_GET_DEVICEID, record, need);
      if (!c.ok || c.returned != need) exit(8);
      // The header in order: whole size 27, preset id at 20 with 5 bytes, platform id at 25 (20 +
      // 5) with 2 bytes. The ids follow one another without padding.
      const DWORD want[5] = {27, 20, 5, 25, 2};
      for (int i = 0; i < 5; ++i)
        if ((DWORD)(record[i * 4] | record[i * 4 + 1] << 8) != want[i]) exit(9);
      const BYTE ids[7] = {1, 2, 3, 4, 5, 0xAA, 0xBB};
      if (memcmp(record + 20, ids, 7) != 0) exit(10);
      // Under a DWORD, nothing is written.
      memset(record, 0xEE, sizeof record);
      c = CallHal(IOCTL_HAL_GET_DEVICEID, record, 3);
      if (c.ok || c.err != ERROR_INSUFFICIENT_BUFFER || record[0] != 0xEE) exit(11);
      // An unknown code fails with ERROR_NOT_SUPPORTED and is journalled all the same.
      c = CallHal(0x01012999, nullptr, 0);
      if (c.ok || c.err != ERROR_NOT_SUPPORTED) exit(12);
      exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Journal("ioctl"), (std::vector<std::string>{
                                  "HAL 0x01012074 - -> ok",
                                  "HAL 0x01012070 - -> ok",
                                  "HAL 0x01012070 - -> error 122",
                                  "HAL 0x01010054 - -> error 122",
                                  "HAL 0x01010054 - -> ok",
                                  "HAL 0x01010054 - -> error 122",
                                  "HAL 0x01012999 - -> error 50",
                              }));
}

TEST_F(DevDrivers, HalFailuresAndBadIdsFromTheUnit) {
  MakeUnit("[HAL]\nfail_ioctl=0x01012070\nfail_error=5\npreset_id=0G\n");
  auto child = [&] {
      Enter();
      WCHAR text[16];
      // The call named in fail_ioctl returns fail_error, here 5, while the other codes go on
      // working.
      HalCall c = CallHal(IOCTL_HAL_GET_ROM_VERSION, text, sizeof text);
      if (c.ok || c.err != 5) exit(3);
      // A missing version is an empty text.
      text[0] = u'x';
      // The 'x' put there beforehand shows that the call really wrote the terminating zero.
      c = CallHal(IOCTL_HAL_GET_BOOT_VERSION, text, sizeof text);
      if (!c.ok || text[0] != 0) exit(4);
      // An id that is not hex is no id: a record of the header alone.
      BYTE record[64];
      c = CallHal(IOCTL_HAL_GET_DEVICEID, record, sizeof record);
      // Bytes 4 and 8 begin the preset id's offset and length. Both are 0 when there is no id, so
      // the offset does not point just past the header.
      if (!c.ok || c.returned != 20 || record[4] != 0 || record[8] != 0) exit(5);
      exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "unit.ini \\[HAL\\] preset_id=0G is not a list of hex bytes; using none");
}

TEST_F(DevDrivers, PowerRequestsAreJournalledAndASuspendLastsItsTime) {
  MakeUnit("[power]\nsuspend_ms=1500\n");
  auto child = [&] {
      Enter();
      DWORD before = GetTickCount();
      if (SetSystemPowerState(NULL, POWER_STATE_SUSPEND, POWER_FORCE) != ERROR_SUCCESS) exit(3);
      // An exact comparison: the suspend must move the tick count by suspend_ms and nothing else
      // may add to it.
      if (GetTickCount() - before != 1500) exit(4);
      if (SetSystemPowerState(NULL, POWER_STATE_RESET, POWER_FORCE) != ERROR_SUCCESS) exit(5);
      // Neither a state name nor a flag leaves nothing to do, so the request is refused, and the
      // journal has no line for it.
      if (SetSystemPowerState(NULL, 0, 0) != ERROR_INVALID_PARAMETER) exit(6);
      // Set while the child runs, which shows that the next request already sees the new value.
      // The request that fails this way is journalled with its error.
      wcesim::IniSet("power", "fail", "5");
      if (SetSystemPowerState(NULL, POWER_STATE_RESET, POWER_FORCE) != 5) exit(7);
      exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Journal("power"), (std::vector<std::string>{
                                  "suspend 0x00200000 0x00001000",
                                  "resume",
                                  "reset 0x00800000 0x00001000",
                                  "reset 0x00800000 0x00001000 -> error 5",
                              }));
}

// A capture request that changes several of the driver's values writes unit.ini once:
// one change of the shared file (each change flushes the file and its folder).
TEST_F(DevDrivers, CaptureRequestChangesUnitIniOnce) {
  MakeUnit("[MDK1]\nsignal=1\nstate=idle\n");
  auto child = [&] {
      Enter();
      HANDLE h = CreateFileW(u"MDK1:", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
      if (h == INVALID_HANDLE_VALUE) exit(3);
      // A control request: header (kind 0, the code, the block's length 56), then the block.
      auto request = [&](DWORD code, DWORD rotation, WORD stopReason) {
        // A 16-byte header and a 56-byte block, 72 bytes in all. Bytes left at zero are the kind
        // and the high parts of the fields set below.
        std::vector<BYTE> in(16 + 56, 0);
        in[4] = (BYTE)code;
        in[8] = 56;
        BYTE* block = &in[16];
        block[26] = 0x20, block[27] = 0x03;  // width 800
        block[28] = 0xE0, block[29] = 0x01;  // height 480
        block[36] = (BYTE)rotation;
        block[52] = (BYTE)stopReason;
        const std::string ini = wcesim::UnitRoot() + "/unit.ini";
        const uint64_t before = wcesim::SharedFileGeneration(ini);
        // 99 is no count the callers accept, so a failed request cannot pass for a single change.
        // The cast keeps both returns of the lambda the same type.
        if (!Ioctl(h, 0x88000408, in.data(), (DWORD)in.size())) return (uint64_t)99;
        // The generation moves by 2 for each change of the file, so half the difference is the
        // number of changes.
        return (wcesim::SharedFileGeneration(ini) - before) / 2;
      };
      if (request(2, 1, 0) != 1) exit(4);  // run: rotation, mirror, width, height, state
      // The stop request carries rotation 0, yet the parent still expects rotation=1: a stop must
      // not overwrite the values of the run.
      if (request(4, 0, 3) != 1) exit(5);  // stop: stop_reason, state
      exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  const std::string ini = Ini();
  // The line breaks on both sides make it match a whole line, so rotation=1 is not found inside a
  // longer value.
  for (const char* line : {"rotation=1", "mirror=0", "width=800", "height=480", "stop_reason=3", "state=stopped"})
    EXPECT_NE(ini.find(std::string("\n") + line + "\n"), std::string::npos) << line;
}
