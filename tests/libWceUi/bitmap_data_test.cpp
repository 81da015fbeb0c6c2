// Shared pixel data: copies share, writes make private, locks hand out private
// pixels, and failed copies leave everything as it was.
#include <gtest/gtest.h>

#include "QZBmp.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "bitmap_test_util.h"

using bmptest::Px;

namespace {

class SharedBitmap : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<WORD> image(4 * 3);
    for (size_t i = 0; i < image.size(); ++i) image[i] = (WORD)(0x1000 + i);
    const auto rows = bmptest::Rows565(4, 3, image);
    ASSERT_TRUE(bmp.CreateDIB565(4, 3, rows.data(), NULL));
  }
  void TearDown() override { wceui::testing::FailNextSections(0); }
  CWceUi565Bitmap bmp;
};

TEST_F(SharedBitmap, CopiesShareUntilOneWrites) {
  CWceUi565Bitmap copy(bmp);
  EXPECT_EQ(bmp.GetData(), copy.GetData());
  EXPECT_EQ(2, bmp.GetData()->nRefs);
  EXPECT_TRUE(copy.MixColor(0, 0, 4, 3, 0, 255));
  EXPECT_NE(bmp.GetData(), copy.GetData());
  EXPECT_EQ(1, bmp.GetData()->nRefs);
  EXPECT_EQ(1, copy.GetData()->nRefs);
  EXPECT_EQ(0x1000, Px(bmp, 0, 0));
  EXPECT_EQ(0, Px(copy, 0, 0));
}

TEST_F(SharedBitmap, LockingTakesAPrivateCopy) {
  CWceUi565Bitmap b(bmp), c(bmp);
  const CQzBmpData* pOld = bmp.GetData();
  ASSERT_EQ(3, pOld->nRefs);
  EXPECT_TRUE(bmp.Lock());
  EXPECT_EQ(-1, bmp.GetData()->nRefs);
  EXPECT_NE(pOld, bmp.GetData());
  EXPECT_EQ(pOld, b.GetData());
  EXPECT_EQ(2, pOld->nRefs);
  EXPECT_TRUE(bmp.Unlock());
  EXPECT_EQ(1, bmp.GetData()->nRefs);
  EXPECT_FALSE(bmp.Unlock());
}

// An empty bitmap's data counts as locked, so unlocking it succeeds, and it
// stays empty and locked; a loaded bitmap unlocks once.
TEST(BitmapLock, UnlockAgreesWithIsLocked) {
  CWceUi565Bitmap bmp;
  EXPECT_TRUE(bmp.IsLocked());
  EXPECT_TRUE(bmp.Unlock());
  EXPECT_TRUE(bmp.IsLocked());
  EXPECT_FALSE(bmp.IsLoaded());

  ASSERT_TRUE(bmp.CreateDIB(2, 2));
  EXPECT_FALSE(bmp.IsLocked());
  EXPECT_FALSE(bmp.Unlock());
  ASSERT_TRUE(bmp.Lock());
  EXPECT_TRUE(bmp.Unlock());
  EXPECT_FALSE(bmp.IsLocked());
}

TEST_F(SharedBitmap, CopyOfALockedBitmapHasItsOwnPixels) {
  ASSERT_TRUE(bmp.SetTransColor(TRUE, RGB(1, 2, 3)));
  ASSERT_TRUE(bmp.SetConstantAlpha(TRUE, 77));
  void* pBits = NULL;
  ASSERT_NE(nullptr, bmp.GetHBitmap(&pBits));
  CWceUiGenericBitmap* pCopy = NULL;
  ASSERT_TRUE(bmp.MakeACopy(&pCopy));
  ASSERT_NE(nullptr, pCopy);
  CWceUi565Bitmap& copy = *static_cast<CWceUi565Bitmap*>(pCopy);
  EXPECT_NE(bmp.GetData(), copy.GetData());
  ((WORD*)pBits)[0] = 0xBEEF;  // bottom-left pixel
  EXPECT_EQ(0xBEEF, Px(bmp, 0, 2));
  EXPECT_NE(0xBEEF, Px(copy, 0, 2));
  COLORREF cr = 0;
  int nAlpha = 0;
  EXPECT_TRUE(copy.GetTransColor(cr));
  EXPECT_EQ(RGB(1, 2, 3), cr);
  EXPECT_TRUE(copy.GetConstantAlpha(nAlpha));
  EXPECT_EQ(77, nAlpha);
  delete pCopy;
}

TEST(EmptyBitmap, UsesTheNilRecord) {
  CWceUi565Bitmap empty;
  EXPECT_EQ(wceui::GetBmpDataNil(), empty.GetData());
  EXPECT_TRUE(empty.IsLocked());
  EXPECT_FALSE(empty.IsLoaded());
  empty.Clean();
  EXPECT_EQ(-1, wceui::GetBmpDataNil()->nRefs);
  EXPECT_FALSE(empty.Lock());
  EXPECT_EQ(nullptr, empty.GetHBitmap(NULL));
  // Every attribute setter and writer refuses an empty bitmap.
  EXPECT_FALSE(empty.SetTransColor(TRUE, 0));
  EXPECT_FALSE(empty.SetConstantAlpha(TRUE, 10));
  EXPECT_FALSE(empty.SetPerPixelAlpha(TRUE));
  EXPECT_FALSE(empty.MixColor(0, 0, 1, 1, 0, 255));
  EXPECT_FALSE(empty.SetGray());
}

// The shared empty record is never written: assigning a locked, loaded bitmap
// to an empty one gives that one a record of its own.
TEST_F(SharedBitmap, AssigningALockedBitmapToAnEmptyOneLeavesTheNilRecordEmpty) {
  ASSERT_NE(nullptr, bmp.GetHBitmap(NULL));
  CWceUi565Bitmap empty;
  empty = bmp;
  EXPECT_TRUE(empty.IsLoaded());
  EXPECT_NE(wceui::GetBmpDataNil(), empty.GetData());
  EXPECT_EQ(0x1000, Px(empty, 0, 0));
  const CQzBmpData* pNil = wceui::GetBmpDataNil();
  EXPECT_EQ(nullptr, pNil->hBitmap);
  EXPECT_EQ(nullptr, pNil->pBmpBits);
  EXPECT_EQ(-1, pNil->nRefs);
  CWceUi565Bitmap other;
  EXPECT_FALSE(other.IsLoaded());
  CWceUi32Bitmap other32;
  EXPECT_FALSE(other32.IsLoaded());
}

// Assigning onto a locked bitmap that holds pixels replaces them.
TEST_F(SharedBitmap, AssigningOntoALockedBitmapReplacesItsPixels) {
  CWceUi565Bitmap target;
  ASSERT_TRUE(target.CreateDIB(2, 2));
  ASSERT_NE(nullptr, target.GetHBitmap(NULL));
  target = bmp;
  EXPECT_EQ(4, target.GetWidth());
  EXPECT_EQ(0x1000, Px(target, 0, 0));
  // And an empty source empties it.
  CWceUi565Bitmap empty;
  target = empty;
  EXPECT_FALSE(target.IsLoaded());
}

// A failed private copy leaves the shared record as it was and every writer fails.
TEST_F(SharedBitmap, FailedPrivateCopyKeepsTheSharedRecord) {
  CWceUi565Bitmap copy(bmp);
  const CQzBmpData* pShared = bmp.GetData();
  wceui::testing::FailNextSections(100);
  EXPECT_FALSE(copy.Lock());
  EXPECT_EQ(nullptr, copy.GetHBitmap(NULL));
  EXPECT_EQ(nullptr, copy.GetBmpData(NULL, NULL));
  EXPECT_FALSE(copy.MixColor(0, 0, 4, 3, 0, 255));
  EXPECT_FALSE(copy.SetGray());
  EXPECT_FALSE(copy.SetHSLOffsetHue(90));
  EXPECT_FALSE(copy.FillColor(RGB(255, 255, 255), NULL));
  CWceUi565Bitmap src;
  wceui::testing::FailNextSections(0);
  ASSERT_TRUE(src.CreateDIB(4, 3));
  wceui::testing::FailNextSections(100);
  BLENDFUNCTION bf = {0, 0, 255, 0};
  EXPECT_FALSE(copy.AlphaBlend(0, 0, 4, 3, &src, 0, 0, bf));
  EXPECT_FALSE(copy.BitBlt(0, 0, 4, 3, &src, 0, 0, SRCCOPY));
  EXPECT_EQ(pShared, copy.GetData());
  EXPECT_EQ(2, pShared->nRefs);
  EXPECT_EQ(0x1000, Px(copy, 0, 0));
  EXPECT_EQ(0x1000, Px(bmp, 0, 0));
}

// MakeACopy fails (and hands out nothing) when the copy's pixels cannot be made.
TEST_F(SharedBitmap, MakeACopyFailsWhenThePixelsCannotBeCopied) {
  ASSERT_NE(nullptr, bmp.GetHBitmap(NULL));  // locked: a copy needs its own pixels
  wceui::testing::FailNextSections(1);
  CWceUiGenericBitmap* pCopy = NULL;
  EXPECT_FALSE(bmp.MakeACopy(&pCopy));
  EXPECT_EQ(nullptr, pCopy);
  // An empty source copies to an empty bitmap.
  CWceUi32Bitmap empty;
  EXPECT_TRUE(empty.MakeACopy(&pCopy));
  ASSERT_NE(nullptr, pCopy);
  EXPECT_FALSE(pCopy->IsLoaded());
  delete pCopy;
}

TEST(BitmapObjects, CreatedByDepth) {
  EXPECT_EQ(nullptr, WceUiCreateBitmapObject(24));
  CWceUiGenericBitmap* p16 = WceUiCreateBitmapObject(16);
  CWceUiGenericBitmap* p32 = WceUiCreateBitmapObject(32);
  ASSERT_TRUE(p16 && p32);
  EXPECT_TRUE(p16->IsKindOf(WCEUI_CLASS_NAME(CWceUi565Bitmap)));
  EXPECT_TRUE(p16->IsKindOf(WCEUI_CLASS_NAME(CWceUiGenericBitmap)));
  EXPECT_FALSE(p16->IsKindOf(WCEUI_CLASS_NAME(CWceUi32Bitmap)));
  EXPECT_TRUE(p32->IsKindOf(WCEUI_CLASS_NAME(CWceUi32Bitmap)));
  delete p16;
  delete p32;
}

TEST(BitmapAttributes, SettersKeepTheirRules) {
  CWceUi565Bitmap bmp;
  ASSERT_TRUE(bmp.CreateDIB(2, 2));
  COLORREF cr = 0;
  ASSERT_TRUE(bmp.SetTransColor(TRUE, RGB(9, 9, 9)));
  EXPECT_FALSE(bmp.SetTransColor(TRUE, WCEUI_INVALID_TRANS_COLOR));
  EXPECT_TRUE(bmp.GetTransColor(cr));
  EXPECT_EQ(RGB(9, 9, 9), cr);
  EXPECT_TRUE(bmp.SetTransColor(FALSE, RGB(1, 1, 1)));
  EXPECT_FALSE(bmp.GetTransColor(cr));
  int nAlpha = 5;
  EXPECT_TRUE(bmp.SetConstantAlpha(TRUE, 0));  // stored, with a check line
  EXPECT_TRUE(bmp.GetConstantAlpha(nAlpha));
  EXPECT_EQ(0, nAlpha);
  EXPECT_FALSE(bmp.SetConstantAlpha(TRUE, 256));
  EXPECT_FALSE(bmp.SetConstantAlpha(TRUE, -1));
  EXPECT_TRUE(bmp.GetConstantAlpha(nAlpha));
  EXPECT_EQ(0, nAlpha);
  EXPECT_TRUE(bmp.SetConstantAlpha(FALSE, 100));
  EXPECT_FALSE(bmp.GetConstantAlpha(nAlpha));
  EXPECT_EQ(-1, nAlpha);
}

TEST(BitmapLengths, RowsAndLimits) {
  EXPECT_EQ(16u, QzGetBitmapDataLen(3, 2, 16));
  EXPECT_EQ(24u, QzGetBitmapDataLen(3, 2, 32));
  EXPECT_EQ(QzGetDIBDataLen(3, 2, 16), QzGetBitmapDataLen(3, 2, 16));
  EXPECT_EQ(QzGetDIBDataLen(3, 2, 32), QzGetBitmapDataLen(3, 2, 32));
  EXPECT_EQ(8u, QzGetAlphaDataLen(3, 2));
  EXPECT_EQ(8u, QzGetBitmapDataLen(3, 2, 8));
  // A length that would wrap 32 bits, and sides beyond the limit, give 0.
  EXPECT_EQ(0u, QzGetBitmapDataLen(0x40000001, 2, 32));
  EXPECT_EQ(0u, QzGetBitmapDataLen(8193, 1, 16));
  EXPECT_EQ(8192u * 8192u * 4u, QzGetBitmapDataLen(8192, 8192, 32));
  EXPECT_EQ(0u, QzGetBitmapDataLen(0, 2, 16));
  EXPECT_EQ(0u, QzGetBitmapDataLen(2, -1, 16));
}

}  // namespace
