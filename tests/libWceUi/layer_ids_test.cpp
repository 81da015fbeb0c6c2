// Layer ids and the coverage mask of the draw pass.
#include <gtest/gtest.h>
#include <windows.h>
#include "QZWUniqueID.h"
#include "TestFillRect.h"
#include "log_capture.h"

using wceui_test::LogCapture;

namespace {

TEST(WUniqueID, ReleasedSlotsAreReusedForRecordsAndUnknownIdsAreLogged) {
  LogCapture log;
  CWUniqueID ids;
  EXPECT_EQ(ids.GetID(), 1u);
  EXPECT_EQ(ids.GetID(), 2u);
  ids.ReleaseID(1);
  EXPECT_FALSE(ids.IsIDUsed(1));
  EXPECT_TRUE(ids.IsIDUsed(2));
  // ID 1 is free again, yet the next number is 3: numbers keep rising, so a stale ID cannot match
  // a newer holder here.
  EXPECT_EQ(ids.GetID(), 3u);
  ids.ReleaseID(9);
  EXPECT_TRUE(log.Contains(u"warning: CWUniqueID::ReleaseID, Release ID 9, but not found"));
  // 0x10001 has a nonzero high word, so it trips the range check instead of the not-found warning.
  ids.ReleaseID(0x10001);
  EXPECT_TRUE(log.Contains(u"check(0 == HIWORD(dwID))fail"));
  EXPECT_TRUE(ids.IsIDUsed(3));
}

TEST(TestFillRect, CoversRowsAndReportsAFullMask) {
  CTestFillRect mask;
  ASSERT_TRUE(mask.Init(7, 3));  // stride 8: one padding byte per row
  // Right and bottom edges are exclusive: left covers 12 pixels and right the other 9 of 21. With
  // top equal to bottom, none is empty and counts as filled even on a blank mask.
  RECT left = {0, 0, 4, 3}, right = {4, 0, 7, 3}, inner = {1, 1, 3, 2}, none = {2, 2, 5, 2};
  EXPECT_FALSE(mask.IsFilled(inner));
  EXPECT_TRUE(mask.IsFilled(none));
  EXPECT_FALSE(mask.Fill(left));
  EXPECT_TRUE(mask.IsFilled(inner));
  EXPECT_FALSE(mask.IsFilled(right));
  EXPECT_TRUE(mask.Fill(right));
  // Column 7 exists only as row padding, so a right edge of 8 is out of range although the stride
  // would hold it.
  RECT outside = {5, 0, 8, 1};
  LogCapture log;
  EXPECT_FALSE(mask.IsFilled(outside));
  EXPECT_FALSE(mask.Init(2, 2));  // already allocated
}

TEST(TestFillRect, OverlappingFillsCountEveryPixelOnce) {
  CTestFillRect mask;
  ASSERT_TRUE(mask.Init(7, 3));
  // The distinct pixels covered run 12, 15, 15, 19, 20, 20, 21, 21. Adding plain areas would
  // already reach 21 at the second step and report a full mask too early.
  struct Step {
    RECT rc;
    bool bFull;
  } steps[] = {
      {{0, 0, 4, 3}, false}, {{2, 0, 5, 3}, false}, {{0, 0, 5, 3}, false}, {{4, 0, 7, 2}, false},
      {{6, 2, 7, 3}, false}, {{3, 1, 3, 3}, false}, {{4, 2, 6, 3}, true},  {{1, 1, 2, 2}, true},
  };
  for (const Step& s : steps) EXPECT_EQ(mask.Fill(s.rc), s.bFull ? TRUE : FALSE) << s.rc.left << "," << s.rc.top;
  // Free must come first, since Init refuses a mask that is already allocated.
  mask.Free();
  ASSERT_TRUE(mask.Init(3, 2));  // a fresh mask counts from the start again
  RECT row = {0, 0, 3, 1};
  EXPECT_FALSE(mask.Fill(row));
}

}  // namespace
