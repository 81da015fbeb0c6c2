// Helpers of the native window tests: the library's instance handle, a message
// pump that runs until a condition holds, and the queue left empty afterwards.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include "QZGVar.h"
#include "QZGlobalData.h"
#include "log_capture.h"

namespace wceui_test {

class WndTest : public ::testing::Test {
 protected:
  void SetUp() override { QzGetGVar()->GetGlobalData()->SetInstance(GetModuleHandleW(NULL)); }
  void TearDown() override { Drain(); }

  // Dispatches messages until done() holds (checked before each message) or the
  // queue has nothing but timers left for the given virtual time.
  static void PumpUntil(const std::function<bool()>& done, DWORD nMaxMs = 5000) {
    DWORD dwStart = GetTickCount();
    MSG msg;
    while (!done() && GetTickCount() - dwStart < nMaxMs) {
      if (!PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
        Sleep(1);
        continue;
      }
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  // Empties the thread's queue (a WM_QUIT left by a test included); paint
  // requests are dispatched, since they stay until the window is painted.
  static void Drain() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE); ++i)
      if (msg.message == WM_PAINT) DispatchMessageW(&msg);
  }
};

}  // namespace wceui_test
