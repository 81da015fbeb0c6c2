/*
 * Pins the sizes of the basic Windows types, with LONG at 4 bytes even where the host's long has
 * 8, and two packing macros.
 */
#include <gtest/gtest.h>
#include <windows.h>

// The platform's types follow 64-bit Windows.
TEST(PlatformTypes, SizesFollowSixtyFourBitWindows) {
  EXPECT_EQ(sizeof(BYTE), 1u);
  EXPECT_EQ(sizeof(WORD), 2u);
  EXPECT_EQ(sizeof(DWORD), 4u);
  EXPECT_EQ(sizeof(LONG), 4u);
  EXPECT_EQ(sizeof(BOOL), 4u);
  EXPECT_EQ(sizeof(WCHAR), 2u);
  EXPECT_EQ(sizeof(WPARAM), sizeof(void*));
  EXPECT_EQ(sizeof(LPARAM), sizeof(void*));
  EXPECT_EQ(sizeof(LRESULT), sizeof(void*));
  // The first argument lands in the lowest byte.
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(HIWORD(0x12345678), 0x1234);
}
