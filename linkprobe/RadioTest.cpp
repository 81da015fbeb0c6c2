// The radio test dialog and its commands to the radio test driver "HCE8:".
#include <windows.h>

#include <cstring>

#include "linkprobe.h"
#include "resource.h"

// Runs the radio test dialog: the chosen test decides which parameter lists are usable and which
// driver commands "Start" sends. WM_INITDIALOG must store the control handles before the lists are
// filled, since the helpers reach the controls through these globals. The entries chosen in the
// lists travel as plain indexes into 16-byte blocks, sent through one driver handle that is opened
// at the first command and then shared. A started test goes on after OnStart returns; "Stop" ends
// it with a reset, and leaving the dialog turns the radio off and then restores the saved mode.
const WCHAR g_szDutName[] = TEXT("MTK_43EVK_BT_DUT");

namespace {

// The values are the positions in kTestCases, because the list's selection is stored directly in
// g_nTestCase. The order matters too: from kEnterTestMode on, "Stop" has to reset, and from
// kTxRfTest on, a test has parameters.
enum TestCase { kReset, kEnterTestMode, kTxRfTest, kRxSpurious, kCarrier };

// Which parameter lists a test uses (EnableParamCombos).
enum ParamKind { kKindTx = 0, kKindRx = 1, kKindCarrier = 2 };

const WCHAR* const kTestCases[] = {TEXT("Reset"), TEXT("EnterTestMode"), TEXT("Tx RF Test"),
                                   TEXT("Rx Spurious Emission"),
                                   TEXT("Continuous Carrier Wave without Modulation")};
// The position in this list is the packet number sent to the driver: DM1 is 0 and 3-EV5 is 23.
// Reordering the entries changes what is sent.
const WCHAR* const kPacketTypes[] = {
    TEXT("DM1"),   TEXT("DH1"),   TEXT("HV1"),   TEXT("HV2"),   TEXT("HV3"),   TEXT("DV"),
    TEXT("AUX"),   TEXT("DM3"),   TEXT("DH3"),   TEXT("DM5"),   TEXT("DH5"),   TEXT("EV3"),
    TEXT("EV4"),   TEXT("EV5"),   TEXT("2-DH1"), TEXT("3-DH1"), TEXT("2-DH3"), TEXT("3-DH3"),
    TEXT("2-DH5"), TEXT("3-DH5"), TEXT("2-EV3"), TEXT("3-EV3"), TEXT("2-EV5"), TEXT("3-EV5")};
const WCHAR* const kPatterns[] = {TEXT("0000"), TEXT("1111"), TEXT("1010"), TEXT("1100")};
const WCHAR* const kHopping[] = {TEXT("NoHopping"), TEXT("Hopping")};
const int kChannels = 79;

// The carrier is the transmitter test with packet and pattern one past their lists.
const DWORD kCarrierPacket = sizeof(kPacketTypes) / sizeof(kPacketTypes[0]);
// With 24 packet types and 4 patterns the carrier test sends packet 24 and pattern 4, so adding an
// entry to either list also moves these values.
const DWORD kCarrierPattern = sizeof(kPatterns) / sizeof(kPatterns[0]);

const DWORD kBlockSize = 16;
const DWORD kCodeSetName = 1, kCodeWriteScan = 2, kCodeEventFilter = 3, kCodeDutMode = 4, kCodeReset = 5,
            kCodeTxTest = 6, kCodeRxChannel = 7, kCodeRxStart = 8;

int g_nTestCase = kReset;
HWND g_hTestCase, g_hStart, g_hStop, g_hChannel, g_hPacket, g_hPattern, g_hHopping;
HANDLE g_hTestDriver = INVALID_HANDLE_VALUE;

// Index -1 appends at the end without sorting, so a list position equals the array index that the
// commands rely on.
template <size_t N>
void FillList(HWND hList, const WCHAR* const (&items)[N]) {
  for (size_t i = 0; i < N; ++i) SendMessage(hList, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)items[i]);
}

// Gives CB_ERR (-1) when nothing is selected.
int Selected(HWND hList) { return (int)SendMessage(hList, CB_GETCURSEL, 0, 0); }

// Lowest byte first, whatever the processor's own order: 78 becomes 4E 00 00 00.
void PutLe32(BYTE* p, DWORD v) {
  p[0] = (BYTE)v, p[1] = (BYTE)(v >> 8), p[2] = (BYTE)(v >> 16), p[3] = (BYTE)(v >> 24);
}

// One command: the code and its 16-byte block.
DWORD SendCommand(DWORD dwCode, const BYTE (&block)[kBlockSize]) {
  if (DeviceIoControl(g_hTestDriver, dwCode, (LPVOID)block, kBlockSize, NULL, 0, NULL, NULL)) return 0;
  // Callers take 0 as success, so a failed call that left no error code must still give a nonzero
  // result.
  DWORD dwError = GetLastError();
  return dwError ? dwError : ERROR_GEN_FAILURE;
}

ParamKind KindOf(int nCase) { return nCase == kRxSpurious ? kKindRx : nCase == kCarrier ? kKindCarrier : kKindTx; }

// Back to idle: the test-case list and "Start" enabled, "Stop" disabled.
void ShowIdle() {
  EnableWindow(g_hTestCase, TRUE);
  EnableWindow(g_hStart, TRUE);
  EnableWindow(g_hStop, FALSE);
}

void OnTestCaseChanged() {
  int nSel = Selected(g_hTestCase);
  // Without a selection the previous test stays in force.
  if (nSel != CB_ERR) g_nTestCase = nSel;
  switch (g_nTestCase) {
    case kTxRfTest: EnableParamCombos(TRUE, TRUE, kKindTx); break;
    case kRxSpurious: EnableParamCombos(TRUE, TRUE, kKindRx); break;
    case kCarrier: EnableParamCombos(TRUE, TRUE, kKindCarrier); break;
    // Reset and EnterTestMode take no parameters, so the four lists go back to their first entries
    // and are disabled.
    default: EnableParamCombos(FALSE, TRUE, kKindTx); break;
  }
}

void OnStart() {
  BtDebug(TEXT("[linkprobe] Start TestCase: %d\n"), g_nTestCase);
  // Locking the list keeps g_nTestCase fixed while a test runs; OnStop relies on it to know what
  // to undo.
  EnableWindow(g_hTestCase, FALSE);
  EnableWindow(g_hStart, FALSE);
  EnableWindow(g_hStop, TRUE);

  DWORD dwResult = 0;
  const WCHAR* pszCaption = NULL;
  switch (g_nTestCase) {
    case kReset:
      dwResult = HciExtReset();
      BtDebug(TEXT("[linkprobe] Reset result: 0x%02x\n"), dwResult);
      // A reset leaves nothing running to stop, so the dialog is idle again at once, even when the
      // command failed.
      ShowIdle();
      pszCaption = TEXT("[linkprobe] Reset Fail");
      break;
    case kEnterTestMode:
      // The result of naming is ignored; only entering test mode decides whether the start failed.
      HciExtSetName();
      dwResult = HciExtEnterTestMode();
      BtDebug(TEXT("[linkprobe] HciExtEnterTestMode result: 0x%02x\n"), dwResult);
      pszCaption = TEXT("[linkprobe] HciExtEnterTestMode Fail");
      break;
    case kTxRfTest:
      // The lists are disabled without being reset, so the selections read next are still the
      // user's.
      EnableParamCombos(FALSE, FALSE, kKindTx);
      dwResult = HciExtTxTest(Selected(g_hChannel), Selected(g_hPacket), Selected(g_hPattern), Selected(g_hHopping));
      BtDebug(TEXT("[linkprobe] Tx RF Test result: 0x%02x\n"), dwResult);
      pszCaption = TEXT("[linkprobe] Tx RF Test Fail");
      break;
    case kRxSpurious:
      EnableParamCombos(FALSE, FALSE, kKindRx);
      dwResult = HciExtRxSpuriousTest(Selected(g_hChannel));
      BtDebug(TEXT("[linkprobe] Rx Spurious Emission Test result: 0x%02x\n"), dwResult);
      pszCaption = TEXT("[linkprobe] Rx Spurious Emission Test Fail");
      break;
    case kCarrier: {
      int nChannel = Selected(g_hChannel);
      EnableParamCombos(FALSE, FALSE, kKindCarrier);
      dwResult = HciExtTxTest(nChannel, kCarrierPacket, kCarrierPattern, 0);
      BtDebug(TEXT("[linkprobe] CW mode at CH:%d Test result: 0x%02x\n"), nChannel, dwResult);
      pszCaption = TEXT("[linkprobe] CW mode Test Fail");
      break;
    }
  }
  if (dwResult == 0) return;  // the test runs until "Stop" (a reset is over already)

  WCHAR szText[64];
  wsprintfW(szText, TEXT("ErrorCode:0x%02x\r\n"), dwResult);
  MessageBox(NULL, szText, pszCaption, MB_OK);
  EnableWindow(g_hTestCase, TRUE);
  // The selections are kept, so a failed test can be started again with the same parameters.
  if (g_nTestCase >= kTxRfTest) EnableParamCombos(TRUE, FALSE, KindOf(g_nTestCase));
  EnableWindow(g_hStart, TRUE);
  EnableWindow(g_hStop, FALSE);
}

void OnStop() {
  // The result of the reset is only logged: the dialog returns to idle even if it fails.
  if (g_nTestCase >= kEnterTestMode) {
    DWORD dwResult = HciExtReset();
    BtDebug(TEXT("[linkprobe] ExitTestMode! DoReset(0x%02x).\n"), dwResult);
  }
  if (g_nTestCase >= kTxRfTest) EnableParamCombos(TRUE, FALSE, KindOf(g_nTestCase));
  ShowIdle();
}

void OnExit(HWND hDlg) {
  BthSetMode(0);  // which also ends any test mode
  if (g_nSavedBtMode != 0) BthSetMode(g_nSavedBtMode);
  // The result 0 makes RunRadioTestDialog end the whole program, not just the dialog.
  EndDialog(hDlg, 0);
}

}  // namespace

// Emptying the lists first keeps a second call from doubling the entries. The lists end up
// disabled until a test that uses them is chosen.
void FillParamCombos(BOOL bSelectFirst) {
  HWND lists[] = {g_hChannel, g_hPacket, g_hPattern, g_hHopping};
  for (HWND hList : lists) SendMessage(hList, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < kChannels; ++i) {
    WCHAR szItem[8];
    wsprintfW(szItem, TEXT("CH%d"), i);
    SendMessage(g_hChannel, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)szItem);
  }
  FillList(g_hPacket, kPacketTypes);
  FillList(g_hPattern, kPatterns);
  FillList(g_hHopping, kHopping);
  for (HWND hList : lists) {
    if (bSelectFirst) SendMessage(hList, CB_SETCURSEL, 0, 0);
    EnableWindow(hList, FALSE);
  }
}

void InitTestCaseCombo() {
  SendMessage(g_hTestCase, CB_RESETCONTENT, 0, 0);
  FillList(g_hTestCase, kTestCases);
  SendMessage(g_hTestCase, CB_SETCURSEL, 0, 0);
  // Selecting by message sends no CBN_SELCHANGE, so the variable has to be set by hand.
  g_nTestCase = kReset;
  ShowWindow(g_hTestCase, SW_SHOW);
  EnableWindow(g_hTestCase, TRUE);
  EnableWindow(g_hChannel, FALSE);
  EnableWindow(g_hPacket, FALSE);
  EnableWindow(g_hPattern, FALSE);
  EnableWindow(g_hHopping, FALSE);
  FillParamCombos(TRUE);
}

void EnableParamCombos(BOOL bEnable, BOOL bReset, int nKind) {
  HWND lists[] = {g_hChannel, g_hPacket, g_hPattern, g_hHopping};
  if (bReset)
    for (HWND hList : lists) SendMessage(hList, CB_SETCURSEL, 0, 0);
  EnableWindow(g_hChannel, bEnable);
  // The channel follows bEnable for every kind, the other three only for the transmitter test. For
  // kKindRx with bEnable TRUE, just the channel list is usable.
  BOOL bOthers = nKind == kKindTx ? bEnable : FALSE;
  EnableWindow(g_hPacket, bOthers);
  EnableWindow(g_hPattern, bOthers);
  EnableWindow(g_hHopping, bOthers);
}

BOOL OpenTestDriver() {
  if (g_hTestDriver != INVALID_HANDLE_VALUE) return TRUE;
  // A failed open is not kept: the next command tries again.
  g_hTestDriver = CreateFile(TEXT("HCE8:"), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             OPEN_EXISTING, 0, NULL);
  return g_hTestDriver != INVALID_HANDLE_VALUE;
}

void CloseTestDriver() {
  if (g_hTestDriver != INVALID_HANDLE_VALUE) CloseHandle(g_hTestDriver);
  g_hTestDriver = INVALID_HANDLE_VALUE;
}

DWORD HciExtSetName() {
  if (!OpenTestDriver()) return ERROR_SERVICE_NOT_ACTIVE;
  // The block carries the address of the name, as wide as a pointer.
  BYTE block[kBlockSize] = {0};
  // The driver gets a pointer, not the text, so the name must stay in memory; a global constant
  // does.
  UINT_PTR address = (UINT_PTR)g_szDutName;
  memcpy(block, &address, sizeof(address));
  return SendCommand(kCodeSetName, block);
}

DWORD HciExtEnterTestMode() {
  if (!OpenTestDriver()) return ERROR_SERVICE_NOT_ACTIVE;
  BYTE scan[kBlockSize] = {3};  // inquiry and page scan
  BYTE filter[kBlockSize] = {2, 0, 2};  // connection setup, all devices, auto-accept
  BYTE dut[kBlockSize] = {0};
  // Each command is sent only if the one before it succeeded, and the first error is returned.
  DWORD dwResult = SendCommand(kCodeWriteScan, scan);
  if (!dwResult) dwResult = SendCommand(kCodeEventFilter, filter);
  if (!dwResult) dwResult = SendCommand(kCodeDutMode, dut);
  return dwResult;
}

DWORD HciExtReset() {
  if (!OpenTestDriver()) return ERROR_SERVICE_NOT_ACTIVE;
  BYTE block[kBlockSize] = {0};
  return SendCommand(kCodeReset, block);
}

// Four 32-bit values fill the block exactly. CH10, DH1, pattern 1010 and Hopping are sent as 10,
// 1, 2, 1.
DWORD HciExtTxTest(DWORD dwChannel, DWORD dwPacket, DWORD dwPattern, DWORD dwHopping) {
  if (!OpenTestDriver()) return ERROR_SERVICE_NOT_ACTIVE;
  BYTE block[kBlockSize] = {0};
  PutLe32(block, dwChannel);
  PutLe32(block + 4, dwPacket);
  PutLe32(block + 8, dwPattern);
  PutLe32(block + 12, dwHopping);
  return SendCommand(kCodeTxTest, block);
}

DWORD HciExtRxSpuriousTest(DWORD dwChannel) {
  if (!OpenTestDriver()) return ERROR_SERVICE_NOT_ACTIVE;
  BYTE channel[kBlockSize] = {0};
  PutLe32(channel, dwChannel);
  BYTE start[kBlockSize] = {0};
  BYTE scan[kBlockSize] = {2};  // page scan only
  // The channel is set before the receiver starts, and the scan mask is written only once it has
  // started.
  DWORD dwResult = SendCommand(kCodeRxChannel, channel);
  if (!dwResult) dwResult = SendCommand(kCodeRxStart, start);
  if (!dwResult) dwResult = SendCommand(kCodeWriteScan, scan);
  return dwResult;
}

INT_PTR CALLBACK RadioTestDlgProc(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM) {
  switch (nMsg) {
    case WM_INITDIALOG:
      BtDebug(TEXT("[linkprobe] DlgProc WM_INITDIALOG\n"));
      // This must come before the mode is changed below. BthGetMode writes nothing when it fails,
      // so the variable then keeps its earlier value.
      BthGetMode(&g_nSavedBtMode);
      // If the stack is off, this can hold up the dialog for as long as 10 seconds while the
      // stack's event is awaited.
      if (g_nSavedBtMode != 4) BthSetMode(4);  // on, with inquiry and page scan
      // From here on a tap on the tray icon raises this dialog instead of opening another.
      g_pBtPowerApp->hDlg = hDlg;
      SetForegroundWindow(hDlg);
      g_hTestCase = GetDlgItem(hDlg, IDC_BT_TESTCASE);
      g_hStart = GetDlgItem(hDlg, IDC_BT_START);
      g_hStop = GetDlgItem(hDlg, IDC_BT_STOP);
      g_hChannel = GetDlgItem(hDlg, IDC_BT_CHANNEL);
      g_hPacket = GetDlgItem(hDlg, IDC_BT_PACKET);
      g_hPattern = GetDlgItem(hDlg, IDC_BT_PATTERN);
      g_hHopping = GetDlgItem(hDlg, IDC_BT_HOPPING);
      InitTestCaseCombo();
      EnableWindow(g_hStop, FALSE);
      // FALSE keeps the dialog manager from setting the default keyboard focus.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_BT_TESTCASE:
          if (HIWORD(wParam) == CBN_SELCHANGE) {
            OnTestCaseChanged();
            return TRUE;
          }
          break;
        case IDC_BT_START:
          if (HIWORD(wParam) == BN_CLICKED) OnStart();
          break;
        case IDC_BT_STOP:
          if (HIWORD(wParam) == BN_CLICKED) OnStop();
          break;
        case IDC_BT_EXIT:
          if (HIWORD(wParam) == BN_CLICKED) OnExit(hDlg);
          break;
      }
      return FALSE;
  }
  return FALSE;
}
