// The picture converter: the exact bytes of the 16-bit BMP, its alpha plane and the
// 32-bit BMP for a tiny picture, the premultiplication bound, files and bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "imgconv.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

void Set(imgconv::Image& img, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint8_t* p = img.At(x, y);
  p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

// 3 x 2: top row opaque red, half-transparent white, transparent green;
// bottom row opaque blue, opaque white, opaque black.
imgconv::Image Tiny() {
  imgconv::Image img(3, 2);
  Set(img, 0, 0, 255, 0, 0, 255);
  Set(img, 1, 0, 255, 255, 255, 128);
  Set(img, 2, 0, 0, 255, 0, 0);
  Set(img, 0, 1, 0, 0, 255, 255);
  Set(img, 1, 1, 255, 255, 255, 255);
  Set(img, 2, 1, 0, 0, 0, 255);
  return img;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Files of one test: names unique to the test and the process.
class ImgConvFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() /
            ("imgconv_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(getpid()));
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string Path(const std::string& name) const { return (m_dir / name).string(); }

  std::filesystem::path m_dir;
};

TEST(ImgConv, Bmp565HeaderRowsAndPremultipliedPixels) {
  const std::vector<uint8_t> b = imgconv::Encode565Bmp(Tiny(), true);
  ASSERT_EQ(b.size(), 70u + 16u);  // rows of 3 pixels padded to 8 bytes
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32(b, 2), 86u);
  EXPECT_EQ(U32(b, 6), 0u);
  EXPECT_EQ(U32(b, 10), 70u);
  EXPECT_EQ(U32(b, 14), 40u);
  EXPECT_EQ(U32(b, 18), 3u);
  EXPECT_EQ(U32(b, 22), 2u);  // positive: bottom-up
  EXPECT_EQ(U16(b, 26), 1u);
  EXPECT_EQ(U16(b, 28), 16u);
  EXPECT_EQ(U32(b, 30), 3u);  // BI_BITFIELDS
  EXPECT_EQ(U32(b, 34), 16u);
  for (size_t at : {38u, 42u, 46u, 50u, 66u}) EXPECT_EQ(U32(b, at), 0u) << at;
  EXPECT_EQ(U32(b, 54), 0xF800u);
  EXPECT_EQ(U32(b, 58), 0x07E0u);
  EXPECT_EQ(U32(b, 62), 0x001Fu);
  // First row in the file: the picture's bottom row, then its padding pixel.
  EXPECT_EQ(U16(b, 70), 0x001Fu);  // blue
  EXPECT_EQ(U16(b, 72), 0xFFFFu);  // white
  EXPECT_EQ(U16(b, 74), 0x0000u);  // black
  EXPECT_EQ(U16(b, 76), 0x0000u);  // padding
  // Second row: the top row, colour scaled by the 6-bit alpha (128 -> 32).
  EXPECT_EQ(U16(b, 78), 0xF800u);                               // opaque red
  EXPECT_EQ(U16(b, 80), (15u << 11) | (32u << 5) | 15u);        // white at alpha 32 of 63
  EXPECT_EQ(U16(b, 82), 0x0000u);                               // transparent: no colour
  EXPECT_EQ(U16(b, 84), 0x0000u);
}

TEST(ImgConv, Bmp565WithoutPremultiplyKeepsTheColour) {
  const std::vector<uint8_t> b = imgconv::Encode565Bmp(Tiny(), false);
  EXPECT_EQ(U16(b, 80), 0xFFFFu);
  EXPECT_EQ(U16(b, 82), 0x07E0u);
}

TEST(ImgConv, AlphaPlaneRowsAreEvenAndBottomUp) {
  const std::vector<uint8_t> a = imgconv::EncodeAlphaPlane(Tiny());
  EXPECT_EQ(a, (std::vector<uint8_t>{63, 63, 63, 0, 63, 32, 0, 0}));
}

TEST(ImgConv, Bmp32HeaderAndPremultipliedBgra) {
  const std::vector<uint8_t> b = imgconv::Encode32Bmp(Tiny());
  ASSERT_EQ(b.size(), 58u + 24u);
  EXPECT_EQ(U32(b, 2), 82u);
  EXPECT_EQ(U32(b, 10), 58u);
  EXPECT_EQ(U32(b, 14), 40u);
  EXPECT_EQ(U16(b, 28), 32u);
  EXPECT_EQ(U32(b, 30), 0u);  // BI_RGB
  EXPECT_EQ(U32(b, 34), 24u);
  EXPECT_EQ(U32(b, 54), 0u);
  EXPECT_EQ(U32(b, 58), 0xFF0000FFu);  // bottom row first: opaque blue
  EXPECT_EQ(U32(b, 62), 0xFFFFFFFFu);
  EXPECT_EQ(U32(b, 66), 0xFF000000u);
  EXPECT_EQ(U32(b, 70), 0xFFFF0000u);  // red
  EXPECT_EQ(U32(b, 74), 0x80808080u);  // white at 128, premultiplied
  EXPECT_EQ(U32(b, 78), 0x00000000u);  // transparent green
}

// The blend adds the source colour to the destination scaled by (63 - alpha) / 63,
// so no premultiplied channel may exceed its alpha's share of the channel's maximum.
TEST(ImgConv, PremultipliedChannelsNeverExceedTheirAlpha) {
  imgconv::Image img(256, 256);
  for (int a = 0; a < 256; ++a)
    for (int c = 0; c < 256; ++c) Set(img, c, a, uint8_t(c), uint8_t(c), uint8_t(c), uint8_t(a));
  const std::vector<uint8_t> b = imgconv::Encode565Bmp(img, true);
  const std::vector<uint8_t> plane = imgconv::EncodeAlphaPlane(img);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const size_t i = size_t(255 - y) * 256 + size_t(x);
      const uint32_t v = U16(b, 70 + i * 2), a6 = plane[i];
      ASSERT_LE((v >> 11) * 63, 31 * a6) << x << "," << y;
      ASSERT_LE(((v >> 5) & 63) * 63, 63 * a6) << x << "," << y;
      ASSERT_LE((v & 31) * 63, 31 * a6) << x << "," << y;
    }
  }
  EXPECT_EQ(imgconv::Alpha6(0), 0);
  EXPECT_EQ(imgconv::Alpha6(255), 63);
}

TEST(ImgConv, AlphaPathReplacesTheBmpEnding) {
  EXPECT_EQ(imgconv::AlphaPathFor("a/b.bmp"), "a/b.alpha");
  EXPECT_EQ(imgconv::AlphaPathFor("a/b.BMP"), "a/b.alpha");
  EXPECT_EQ(imgconv::AlphaPathFor("a/b.png"), "a/b.png.alpha");
  EXPECT_EQ(imgconv::AlphaPathFor(".bmp"), ".bmp.alpha");
}

TEST_F(ImgConvFiles, PngToFilesMatchesTheEncoders) {
  std::string error;
  ASSERT_TRUE(imgconv::WritePng(Path("tiny.png"), Tiny(), error)) << error;
  imgconv::Image back;
  ASSERT_TRUE(imgconv::ReadPng(Path("tiny.png"), back, error)) << error;
  EXPECT_EQ(back.rgba, Tiny().rgba);

  ASSERT_TRUE(imgconv::ConvertFile(Path("tiny.png"), Path("tiny.bmp"), imgconv::Format::Rgb565, error)) << error;
  EXPECT_EQ(ReadBytes(Path("tiny.bmp")), imgconv::Encode565Bmp(Tiny(), true));
  EXPECT_EQ(ReadBytes(Path("tiny.alpha")), imgconv::EncodeAlphaPlane(Tiny()));
  ASSERT_TRUE(imgconv::ConvertFile(Path("tiny.png"), Path("t32.bmp"), imgconv::Format::Argb32, error)) << error;
  EXPECT_EQ(ReadBytes(Path("t32.bmp")), imgconv::Encode32Bmp(Tiny()));
  EXPECT_FALSE(std::filesystem::exists(Path("t32.alpha")));
}

TEST_F(ImgConvFiles, CommandWritesBmpAndAlpha) {
  std::string error;
  ASSERT_TRUE(imgconv::WritePng(Path("tiny.png"), Tiny(), error)) << error;
  const std::string cmd = std::string(IMGCONV_EXE) + " " + Path("tiny.png") + " " + Path("out.bmp");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(ReadBytes(Path("out.bmp")), imgconv::Encode565Bmp(Tiny(), true));
  EXPECT_EQ(ReadBytes(Path("out.alpha")), imgconv::EncodeAlphaPlane(Tiny()));

  const std::string usage = std::string(IMGCONV_EXE) + " --bogus a b 2>/dev/null";
  EXPECT_NE(std::system(usage.c_str()), 0);
}

TEST_F(ImgConvFiles, BadInputFailsWithAMessageAndWritesNothing) {
  std::string error;
  ASSERT_TRUE(imgconv::WritePng(Path("tiny.png"), Tiny(), error)) << error;
  std::vector<uint8_t> png = ReadBytes(Path("tiny.png"));
  {
    std::ofstream(Path("cut.png"), std::ios::binary).write((const char*)png.data(), std::streamsize(png.size() / 2));
    std::ofstream(Path("text.png"), std::ios::binary) << "not a picture";
  }
  for (const char* name : {"cut.png", "text.png", "missing.png"}) {
    error.clear();
    EXPECT_FALSE(imgconv::ConvertFile(Path(name), Path("out.bmp"), imgconv::Format::Rgb565, error)) << name;
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(Path("out.bmp"))) << name;
    EXPECT_FALSE(std::filesystem::exists(Path("out.alpha"))) << name;
  }
  EXPECT_FALSE(imgconv::WritePng(Path("empty.png"), imgconv::Image(), error));
}

}  // namespace
