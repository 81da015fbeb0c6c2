// The caret: one per thread, owned by a window, hidden until shown as often as hidden.
#include <thread>

#include "user_fixture.h"

TEST_F(WindowTest, CaretBelongsToItsThreadAndOwner) {
  HWND a = Make(0, 0, 10, 10);
  HWND b = Make(20, 0, 10, 10);
  POINT pt;
  EXPECT_FALSE(SetCaretPos(1, 1));  // no caret yet
  EXPECT_FALSE(ShowCaret(NULL));
  EXPECT_FALSE(CreateCaret((HWND)0x7777, NULL, 2, 16));

  ASSERT_TRUE(CreateCaret(a, NULL, 2, 16));
  EXPECT_TRUE(SetCaretPos(5, 7));
  ASSERT_TRUE(GetCaretPos(&pt));
  EXPECT_EQ(pt.x, 5);
  EXPECT_EQ(pt.y, 7);
  EXPECT_FALSE(ShowCaret(b));  // not the owner
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_TRUE(ShowCaret(a));
  EXPECT_TRUE(HideCaret(NULL));

  // Another thread has no caret of its own, and cannot move this one.
  bool otherSees = true;
  std::thread([&] { otherSees = SetCaretPos(9, 9) || GetCaretPos(&pt); }).join();
  EXPECT_FALSE(otherSees);
  ASSERT_TRUE(GetCaretPos(&pt));
  EXPECT_EQ(pt.x, 5);

  // A new caret replaces the old one; it dies with its window.
  ASSERT_TRUE(CreateCaret(b, NULL, 2, 16));
  ASSERT_TRUE(GetCaretPos(&pt));
  EXPECT_EQ(pt.x, 0);
  EXPECT_FALSE(ShowCaret(a));
  DestroyWindow(b);
  EXPECT_FALSE(GetCaretPos(&pt));
  EXPECT_FALSE(DestroyCaret());
  ASSERT_TRUE(CreateCaret(a, NULL, 2, 16));
  EXPECT_TRUE(DestroyCaret());
  EXPECT_FALSE(HideCaret(a));
  DestroyWindow(a);
}
