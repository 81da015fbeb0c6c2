// Setters handed the object's own state: the pack password given its own text,
// a bitmap created from its own pixels or loaded from its own section. Each
// must take its copy before it lets the old state go (the sanitizer build sees
// a read of freed memory; a lost picture shows in the pixels).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "WceUiCommon.h"
#include "bitmap_test_util.h"

using bmptest::Px;

namespace {

// An odd width makes a 16-bit row 10 bytes, not a multiple of four, so rows that ran together or
// lost their padding would shift the picture. The tests compare all 15 pixels.
const int kW = 5, kH = 3;

// Steps red by 1, green by 2 and blue by 1 per pixel, from 0x0841 to 0x7BCF at i = 14. No channel
// carries into the next and no two pixels match, so a moved pixel shows.
std::vector<WORD> Image565() {
  std::vector<WORD> image(kW * kH);
  for (size_t i = 0; i < image.size(); ++i) image[i] = (WORD)(0x0841 * (i + 1));
  return image;
}
std::vector<BYTE> ImageAlpha() {
  std::vector<BYTE> image(kW * kH);
  for (size_t i = 0; i < image.size(); ++i) image[i] = (BYTE)(4 * i);
  return image;
}
// The top byte stays 0x80 while the colours grow from 0x010203 to 0x0F1E2D, each channel below the
// alpha.
std::vector<DWORD> Image32() {
  std::vector<DWORD> image(kW * kH);
  for (size_t i = 0; i < image.size(); ++i) image[i] = 0x80000000u | (DWORD)(0x010203 * (i + 1));
  return image;
}

// The source vectors die on return, so the later picture checks read what the bitmap holds itself.
// A failed ASSERT leaves only this helper; the caller runs on.
void Make565(CWceUi565Bitmap& bmp) {
  const auto rows = bmptest::Rows565(kW, kH, Image565());
  const auto alpha = bmptest::RowsAlpha(kW, kH, ImageAlpha());
  ASSERT_TRUE(bmp.CreateDIB565(kW, kH, rows.data(), alpha.data()));
}
void Make32(CWceUi32Bitmap& bmp) {
  const auto rows = bmptest::Rows32(kW, kH, Image32());
  ASSERT_TRUE(bmp.CreateDIB32(kW, kH, rows.data(), TRUE));
}

// Size is asserted first, so the loop reads only pixels that exist. Pixel (2,1) is index 1 * 5 + 2
// = 7, expected 0x4208.
void ExpectPicture565(const CWceUi565Bitmap& bmp, bool bAlpha) {
  ASSERT_TRUE(bmp.IsLoaded());
  ASSERT_EQ(kW, bmp.GetWidth());
  ASSERT_EQ(kH, bmp.GetHeight());
  const auto image = Image565();
  const auto alpha = ImageAlpha();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      EXPECT_EQ(image[y * kW + x], Px(bmp, x, y)) << x << "," << y;
      if (bAlpha) {
        EXPECT_EQ(alpha[y * kW + x], bmptest::Alpha(bmp, x, y)) << x << "," << y;
      }
    }
}
void ExpectPicture32(const CWceUi32Bitmap& bmp) {
  ASSERT_TRUE(bmp.IsLoaded());
  ASSERT_EQ(kW, bmp.GetWidth());
  ASSERT_EQ(kH, bmp.GetHeight());
  const auto image = Image32();
  // The expected DWORD includes the 0x80 top byte, so losing the alpha fails here as well as
  // losing a colour.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) EXPECT_EQ(image[y * kW + x], Px(bmp, x, y)) << x << "," << y;
}

// Loads a bitmap from the section it hands out itself.
void LoadFromOwnSection(CWceUiGenericBitmap& bmp) {
  HBITMAP hOwn = bmp.GetHBitmap(NULL);
  ASSERT_NE(nullptr, hOwn);
  ASSERT_TRUE(bmp.LoadFromHBitmap(hOwn));
  // The load must not leave the bitmap locked.
  EXPECT_FALSE(bmp.IsLocked());
}

TEST(OwnState, ASetterGivenTheObjectsOwnStateKeepsIt) {
  struct Case {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"pack password set to its own text",
       [] {
         WceUiSetPackPassword(u"a password long enough for the heap");
         WceUiSetPackPassword(WceUiGetPackPassword());
         ASSERT_NE(nullptr, WceUiGetPackPassword());
         EXPECT_EQ(std::u16string(u"a password long enough for the heap"), std::u16string(WceUiGetPackPassword()));
         // Points two units into the stored text, past "a ", so a setter that only compares the
         // argument with its own start pointer would not notice the overlap.
         WceUiSetPackPassword(WceUiGetPackPassword() + 2);
         ASSERT_NE(nullptr, WceUiGetPackPassword());
         EXPECT_EQ(std::u16string(u"password long enough for the heap"), std::u16string(WceUiGetPackPassword()));
         // The password outlives this lambda, so it is reset for whatever runs next in the
         // process.
         WceUiSetPackPassword(NULL);
       }},
      {"16-bit bitmap created from its own pixels and alpha plane",
       [] {
         CWceUi565Bitmap bmp;
         Make565(bmp);
         const CQzBmpData* pData = bmp.GetData();
         // Both planes come from the bitmap being recreated, so neither may be released until both
         // are copied.
         ASSERT_TRUE(bmp.CreateDIB565(kW, kH, pData->pBmpBits, pData->pAlphaBits));
         ExpectPicture565(bmp, true);
         EXPECT_TRUE(bmp.HasPerPixelAlpha());
       }},
      {"32-bit bitmap created from its own pixels",
       [] {
         CWceUi32Bitmap bmp;
         Make32(bmp);
         ASSERT_TRUE(bmp.CreateDIB32(kW, kH, bmp.GetData()->pBmpBits, TRUE));
         ExpectPicture32(bmp);
       }},
      {"16-bit bitmap loaded from its own section",
       [] {
         CWceUi565Bitmap bmp;
         Make565(bmp);
         LoadFromOwnSection(bmp);
         ExpectPicture565(bmp, false);  // a GDI copy has no alpha plane
       }},
      {"32-bit bitmap loaded from its own section",
       [] {
         CWceUi32Bitmap bmp;
         Make32(bmp);
         LoadFromOwnSection(bmp);
         ExpectPicture32(bmp);
       }},
  };
  for (const Case& c : cases) {
    // Names the case in failure output; an ASSERT inside a case returns from its lambda only, and
    // the remaining cases still run.
    SCOPED_TRACE(c.name);
    c.run();
  }
}

}  // namespace
