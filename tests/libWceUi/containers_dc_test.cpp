// The memory device context that lives as long as a local variable.
#include <gtest/gtest.h>
#include "QZConvenientDC.h"

namespace {

TEST(QZConvenientDCTest, OwnsAMemoryContextForItsLifetime) {
  HDC hDC = NULL;
  {
    QZConvenientDC dc(NULL);
    hDC = dc.GetHDC();
    ASSERT_NE((HDC)NULL, hDC);
    EXPECT_EQ((DWORD)OBJ_MEMDC, GetObjectType((HGDIOBJ)hDC));
    QZConvenientDC compatible(dc.GetHDC());
    EXPECT_NE((HDC)NULL, (HDC)compatible);
  }
  EXPECT_EQ(0u, GetObjectType((HGDIOBJ)hDC));
}

TEST(QZConvenientDCTest, ContextThatCannotBeCreatedStaysNull) {
  QZConvenientDC dc((HDC)(UINT_PTR)0x7A7A7A70);
  EXPECT_EQ((HDC)NULL, dc.GetHDC());
}

}  // namespace
