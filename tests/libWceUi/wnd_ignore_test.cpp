// The input-ignore filter: marks, codes, limits and the wrap of the tick counter.
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include "QZIgnoreMsg.h"
#include "log_capture.h"

using namespace wceui_test;

namespace {

// Checks CQzIgnoreMsg through its public calls: a test puts marks, each a window handle with a
// tick time, into a filter and then asks IgnoreMsg about MSG records built by hand. No real window
// or message queue takes part, so the handles are just distinct numbers. A message is dropped when
// its code is listed and its time is not newer than a mark of its window. Asking can also change
// the filter, because a newer listed message ends the marks of its window, so the order of calls
// within a test matters.
const HWND kWndA = (HWND)0x1000;
const HWND kWndB = (HWND)0x2000;

MSG Msg(HWND hWnd, UINT nMsg, DWORD dwTime) {
  MSG msg = {};
  msg.hwnd = hWnd;
  msg.message = nMsg;
  msg.time = dwTime;
  return msg;
}

}  // namespace

TEST(QzIgnoreMsg, MarkDropsPenMessagesQueuedAtOrBeforeIt) {
  // The expected results follow the wrapped 32-bit difference of the times, not their size: 0x10 -
  // 0xFFFFFF00 is 0x110, so that message is newer than its mark, while 0xFFFFFFF0 - 0x10 is -0x20
  // as a signed value, so that one is older.
  struct Case {
    DWORD dwMark;
    UINT nMsg;
    DWORD dwTime;
    BOOL bDropped;
  } cases[] = {
      {1000, WM_LBUTTONDOWN, 1000, TRUE},
      {1500, WM_LBUTTONDOWN, 1000, TRUE},
      {999, WM_LBUTTONDOWN, 1000, FALSE},
      {1000, WM_MOUSEMOVE, 10, TRUE},
      {1000, WM_LBUTTONUP, 1000, TRUE},
      {1000, WM_TIMER, 10, FALSE},  // not a listed code: never dropped
      {1000, WM_PAINT, 10, FALSE},
      // Marks set just before the tick counter wraps.
      {0xFFFFFF00u, WM_LBUTTONDOWN, 0xFFFFFE00u, TRUE},
      {0xFFFFFF00u, WM_LBUTTONDOWN, 0x00000010u, FALSE},
      {0x00000010u, WM_LBUTTONDOWN, 0xFFFFFFF0u, TRUE},
  };
  for (const Case& c : cases) {
    // A fresh filter for each case, since a case with a newer message ends the mark and would
    // spoil the next one.
    auto pFilter = std::make_unique<CQzIgnoreMsg>();
    ASSERT_TRUE(pFilter->AddHwndTime(kWndA, c.dwMark));
    MSG msg = Msg(kWndA, c.nMsg, c.dwTime);
    EXPECT_EQ(pFilter->IgnoreMsg(&msg), c.bDropped) << c.dwMark << " " << c.nMsg << " " << c.dwTime;
  }
  CQzIgnoreMsg filter;
  EXPECT_FALSE(filter.IgnoreMsg(NULL));
}

TEST(QzIgnoreMsg, FirstNewerPenMessageEndsTheMarksOfItsWindowOnly) {
  auto pFilter = std::make_unique<CQzIgnoreMsg>();
  pFilter->AddHwndTime(kWndA, 1000);
  pFilter->AddHwndTime(kWndA, 900);
  pFilter->AddHwndTime(kWndB, 1000);
  MSG oldB = Msg(kWndB, WM_LBUTTONDOWN, 950);
  MSG timer = Msg(kWndA, WM_TIMER, 5000);  // does not end a mark
  EXPECT_FALSE(pFilter->IgnoreMsg(&timer));
  MSG oldA = Msg(kWndA, WM_LBUTTONDOWN, 800);
  EXPECT_TRUE(pFilter->IgnoreMsg(&oldA));
  MSG newA = Msg(kWndA, WM_LBUTTONUP, 1001);
  EXPECT_FALSE(pFilter->IgnoreMsg(&newA));
  EXPECT_EQ(pFilter->GetHwndCount(), 1);
  EXPECT_FALSE(pFilter->IgnoreMsg(&oldA));  // the marks of A are gone
  EXPECT_TRUE(pFilter->IgnoreMsg(&oldB));   // B keeps its own
}

TEST(QzIgnoreMsg, CodesCanBeRemovedAndAdded) {
  auto pFilter = std::make_unique<CQzIgnoreMsg>();
  EXPECT_EQ(pFilter->GetIgnoreMsgCount(), 3);
  pFilter->AddHwndTime(kWndA, 1000);
  pFilter->RemoveIgnoreMsg(WM_MOUSEMOVE);
  MSG move = Msg(kWndA, WM_MOUSEMOVE, 10);
  EXPECT_FALSE(pFilter->IgnoreMsg(&move));
  EXPECT_TRUE(pFilter->AddIgnoreMsg(WM_KEYDOWN));
  MSG key = Msg(kWndA, WM_KEYDOWN, 10);
  EXPECT_TRUE(pFilter->IgnoreMsg(&key));
}

TEST(QzIgnoreMsg, FullTablesRefuseNewEntriesAndKeepWorking) {
  LogCapture log;
  auto pFilter = std::make_unique<CQzIgnoreMsg>();
  // The handles run from 0x100 to 0x8F0, so none of them equals kWndB, which must be the 129th.
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(pFilter->AddHwndTime((HWND)(UINT_PTR)(0x100 + 16 * i), 1000));
  EXPECT_FALSE(pFilter->AddHwndTime(kWndB, 1000));
  EXPECT_TRUE(log.Contains(u"error: In CQzIgnoreMsg::AddHwndTime, Too many ignore HWNDs"));
  MSG first = Msg((HWND)0x100, WM_LBUTTONDOWN, 900);
  MSG last = Msg((HWND)(UINT_PTR)(0x100 + 16 * 127), WM_LBUTTONDOWN, 900);
  MSG refused = Msg(kWndB, WM_LBUTTONDOWN, 900);
  EXPECT_TRUE(pFilter->IgnoreMsg(&first));
  EXPECT_TRUE(pFilter->IgnoreMsg(&last));
  EXPECT_FALSE(pFilter->IgnoreMsg(&refused));

  // Starts at 3 because a new filter already lists three codes; 61 more fill the table of 64.
  for (int i = 3; i < 64; ++i) ASSERT_TRUE(pFilter->AddIgnoreMsg(WM_USER + i));
  EXPECT_FALSE(pFilter->AddIgnoreMsg(WM_KEYDOWN));
  EXPECT_TRUE(log.Contains(u"error: In CQzIgnoreMsg::AddIgnoreMsg, Too many ignore messages"));
}

TEST(QzIgnoreMsg, ZeroMeansNowInTheSecondForm) {
  auto pFilter = std::make_unique<CQzIgnoreMsg>();
  // Read before the mark is set, so the mark cannot be older than a message with this time.
  DWORD dwNow = GetTickCount();
  pFilter->AddHwndTimeOrNow(kWndA, 0);
  MSG now = Msg(kWndA, WM_LBUTTONDOWN, dwNow);
  EXPECT_TRUE(pFilter->IgnoreMsg(&now));
  MSG later = Msg(kWndA, WM_LBUTTONDOWN, dwNow + 1);
  EXPECT_FALSE(pFilter->IgnoreMsg(&later));
}
