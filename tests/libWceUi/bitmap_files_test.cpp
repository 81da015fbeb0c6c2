// BMP and ".alpha" files: the exact bytes written, and malformed input refused
// cleanly by every reader.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "QZBmp.h"
#include "QzFile.h"
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "bitmap_test_util.h"
#include "log_capture.h"

namespace {

// Widens byte by byte, so names must be plain ASCII. The shared prefix keeps the files of these
// tests apart from others in the same root directory.
std::u16string Path(const char* pName) {
  std::u16string s = u"\\bitmap_files_";
  for (; *pName; ++pName) s += (char16_t)*pName;
  return s;
}

// CREATE_ALWAYS truncates, so a rerun with shorter content leaves no old tail behind. The ASSERT
// macros need a void function and return from this helper alone: the calling test carries on after
// a failure here.
void WriteBytes(const std::u16string& path, const std::vector<BYTE>& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, NULL));
  CloseHandle(h);
}

// The buffer from WceUiReadFile belongs to the caller, so it is copied into the vector and
// released with delete[].
std::vector<BYTE> ReadBytes(const std::u16string& path) {
  DWORD n = 0;
  BYTE* p = WceUiReadFile(path.c_str(), &n, NULL);
  std::vector<BYTE> v(p, p + n);
  delete[] p;
  return v;
}

// Stores x least significant byte first, as BMP fields are laid out: (DWORD)-2 becomes FE FF FF
// FF. The vector must already reach at + 4 bytes, since nothing is grown or checked here.
void Put32(std::vector<BYTE>& v, size_t at, DWORD x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (BYTE)(x >> (8 * i));
}

// 14 bytes of file header, 40 of info header and 16 of masks and padding make the 70 at byte 10;
// with 16 bytes of rows the file size at byte 2 is 86. The tests patch this layout by position:
// data offset at 10, width at 18, height at 22, bit count at 28, compression at 30, image size at
// 34.
const std::vector<BYTE> kHeader565 = {
    0x42, 0x4D, 86, 0, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0,                  // file header
    40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 16, 0, 3, 0, 0, 0,       // size, w, h, planes, bits, BI_BITFIELDS
    16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // image size, resolutions, colours
    0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0, 0, 0, 0, 0};     // masks, reserved
// Three 16-bit pixels take 6 bytes and are padded to 8, hence the zero pair closing each row.
const std::vector<BYTE> kRows565 = {4, 0, 5, 0, 6, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0};  // bottom row first

std::vector<BYTE> Good565File() {
  std::vector<BYTE> v = kHeader565;
  v.insert(v.end(), kRows565.begin(), kRows565.end());
  return v;
}

// The pixels are given in image order and turned into padded bottom-up rows by the helpers. The
// alphas stay within 0..63, the range of the 16-bit alpha plane. EXPECT is used because ASSERT
// cannot return from a function with a result.
CWceUi565Bitmap Make3x2() {
  CWceUi565Bitmap bmp;
  const auto rows = bmptest::Rows565(3, 2, {1, 2, 3, 4, 5, 6});
  const auto alpha = bmptest::RowsAlpha(3, 2, {10, 20, 30, 40, 50, 60});
  EXPECT_TRUE(bmp.CreateDIB565(3, 2, rows.data(), alpha.data()));
  return bmp;
}

TEST(BitmapFiles, Golden565AndAlpha) {
  CWceUi565Bitmap bmp = Make3x2();
  const auto bmpPath = Path("golden565.bmp"), alphaPath = Path("golden565.alpha");
  ASSERT_TRUE(bmp.SaveFileAndAlpha(bmpPath.c_str(), alphaPath.c_str()));
  EXPECT_EQ(Good565File(), ReadBytes(bmpPath));
  // The alpha plane: rows of even width, bottom row first.
  const std::vector<BYTE> alpha = {40, 50, 60, 0, 10, 20, 30, 0};
  EXPECT_EQ(alpha, ReadBytes(alphaPath));
  // And both read back.
  CWceUi565Bitmap back;
  ASSERT_TRUE(back.LoadFromFile(bmpPath.c_str(), alphaPath.c_str()));
  EXPECT_TRUE(back.HasPerPixelAlpha());
  // Pixel (2, 1) is the last one of the bottom row, so it shows both a flipped picture and a wrong
  // row length.
  EXPECT_EQ(6, bmptest::Px(back, 2, 1));
  EXPECT_EQ(60, bmptest::Alpha(back, 2, 1));
}

TEST(BitmapFiles, Golden32) {
  CWceUi32Bitmap bmp;
  const auto rows = bmptest::Rows32(3, 2, {0x11223344, 2, 3, 4, 5, 0xAABBCCDD});
  ASSERT_TRUE(bmp.CreateDIB32(3, 2, rows.data(), TRUE));
  const auto path = Path("golden32.bmp");
  ASSERT_TRUE(bmp.SaveFile(path.c_str()));
  // A 32-bit file has four bytes after the info header instead of sixteen, so the rows start at 14
  // + 40 + 4 = 58. Three pixels fill 12 bytes with no padding; two rows give 24, and 58 + 24 = 82.
  std::vector<BYTE> want = {0x42, 0x4D, 82, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0,  // file header
                            40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0,
                            24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The bottom row 4, 5, 0xAABBCCDD comes first, each pixel with its lowest byte leading, so the
  // alpha byte is the last of its four.
  const std::vector<BYTE> pixels = {4, 0, 0, 0, 5, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA,
                                    0x44, 0x33, 0x22, 0x11, 2, 0, 0, 0, 3, 0, 0, 0};
  want.insert(want.end(), pixels.begin(), pixels.end());
  EXPECT_EQ(want, ReadBytes(path));
  CWceUi32Bitmap back;
  ASSERT_TRUE(back.LoadFromFile(path.c_str(), TRUE));
  EXPECT_EQ(0x11223344u, bmptest::Px(back, 0, 0));
  // A 32-bit reader refuses a 16-bit file, and the other way round.
  const auto path16 = Path("golden32_16.bmp");
  WriteBytes(path16, Good565File());
  EXPECT_FALSE(back.LoadFromFile(path16.c_str(), FALSE));
  CWceUi565Bitmap b16;
  EXPECT_FALSE(b16.LoadFromFile(path.c_str(), NULL));
}

// The path is rewritten in place and comes out two characters longer, so the buffer needs that
// room. The extension matches in either case, must end the path and needs a name before it; a
// refused path is left as it was.
TEST(BitmapFiles, AlphaPathFromBitmapPath) {
  const struct {
    const char16_t* in;
    const char16_t* out;
    BOOL result;
  } cases[] = {
      {u"\\res\\a.BMP", u"\\res\\a.alpha", TRUE}, {u"x.bmp", u"x.alpha", TRUE},
      {u"\\res\\a.bmpx", u"\\res\\a.bmpx", FALSE}, {u".bmp", u".bmp", FALSE},
      {u"a.png", u"a.png", FALSE},
  };
  for (const auto& c : cases) {
    // The copy below leaves out the terminator, so the zeroed buffer supplies it.
    WCHAR buf[64] = {};
    std::char_traits<char16_t>::copy(buf, c.in, std::char_traits<char16_t>::length(c.in));
    EXPECT_EQ(c.result, GetAlphaPathFromBmpPath(buf));
    EXPECT_EQ(std::u16string(c.out), std::u16string(buf));
  }
}

TEST(BitmapFiles, AlphaFilesOfEveryLength) {
  const auto bmpPath = Path("alpha_len.bmp");
  WriteBytes(bmpPath, Good565File());
  // A 3x2 plane has rows rounded up to 4 bytes, so 8 are needed: 7 is one short, 8 fits exactly
  // and 9 shows that a surplus byte is accepted.
  for (int len : {0, 7, 8, 9}) {
    SCOPED_TRACE(len);
    const auto alphaPath = Path(("alpha_len" + std::to_string(len) + ".alpha").c_str());
    std::vector<BYTE> bytes(len);
    for (int i = 0; i < len; ++i) bytes[i] = (BYTE)(i + 1);
    WriteBytes(alphaPath, bytes);
    const bool bEnough = len >= 8;
    BYTE* pAlpha = Read565Alpha(3, 2, alphaPath.c_str());
    EXPECT_EQ(bEnough, pAlpha != NULL);
    delete[] pAlpha;
    CWceUi565Bitmap bmp;
    EXPECT_EQ(bEnough, (bool)bmp.LoadFromFile(bmpPath.c_str(), alphaPath.c_str()));
    CWceUiGenericBitmap* p = WceUiLoadBmpFromFile(bmpPath.c_str(), TRUE, alphaPath.c_str());
    EXPECT_EQ(bEnough, p != NULL);
    if (p) {
      EXPECT_EQ(5, bmptest::Alpha(*static_cast<CWceUi565Bitmap*>(p), 0, 0));  // top row: bytes 5..7
    }
    delete p;
  }
  // Asking for per-pixel alpha on a 16-bit file makes the alpha file mandatory: a missing file and
  // a NULL path both fail the load instead of giving an opaque bitmap. With FALSE the same picture
  // loads without one.
  EXPECT_EQ(nullptr, Read565Alpha(3, 2, u"\\bitmap_files_missing.alpha"));
  EXPECT_EQ(nullptr, WceUiLoadBmpFromFile(bmpPath.c_str(), TRUE, u"\\bitmap_files_missing.alpha"));
  EXPECT_EQ(nullptr, WceUiLoadBmpFromFile(bmpPath.c_str(), TRUE, NULL));
  CWceUiGenericBitmap* p = WceUiLoadBmpFromFile(bmpPath.c_str(), FALSE, NULL);
  ASSERT_NE(nullptr, p);
  EXPECT_FALSE(p->HasPerPixelAlpha());
  delete p;
}

// Every reader refuses each malformed file without reading past it; the buffer
// parser then leaves a NULL pointer and a zero header.
TEST(BitmapFiles, MalformedBmpIsRefusedByEveryReader) {
  struct Case {
    const char* name;
    void (*mutate)(std::vector<BYTE>&);
  };
  // Each case damages one good file. 46 bytes end inside the headers, and offset 13 points into
  // the 14-byte file header. "wrap" makes a row of 0x40000001 * 4 bytes, which is 4 in 32 bits;
  // "wrap2" has 0x10000 * 0x10000 pixels, which is 0. Sizes computed without an overflow check
  // would therefore look small enough to fit the file. 8193 is one above the limit of 8192 pixels
  // a side.
  const Case cases[] = {
      {"len46", [](std::vector<BYTE>& v) { v.resize(46); }},
      {"MB", [](std::vector<BYTE>& v) { v[0] = 'M', v[1] = 'B'; }},
      {"offset13", [](std::vector<BYTE>& v) { Put32(v, 10, 13); }},
      {"offsetpastend", [](std::vector<BYTE>& v) { Put32(v, 10, 1000); }},
      {"rowsshort", [](std::vector<BYTE>& v) { v.pop_back(); }},
      {"topdown", [](std::vector<BYTE>& v) { Put32(v, 22, (DWORD)-2); }},
      {"width0", [](std::vector<BYTE>& v) { Put32(v, 18, 0); }},
      {"bits0", [](std::vector<BYTE>& v) { v[28] = 0, v[29] = 0; }},
      {"wrap", [](std::vector<BYTE>& v) { Put32(v, 18, 0x40000001), v[28] = 32; }},
      {"wrap2", [](std::vector<BYTE>& v) { Put32(v, 18, 0x10000), Put32(v, 22, 0x10000); }},
      {"huge", [](std::vector<BYTE>& v) { Put32(v, 22, 100000); }},
      {"bigwidth", [](std::vector<BYTE>& v) { Put32(v, 18, 8193); }},
      {"empty", [](std::vector<BYTE>& v) { v.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> file = Good565File();
    c.mutate(file);
    // The parser, on an exact heap copy so that the sanitizer sees any overread.
    BYTE* pBuf = new BYTE[file.size() + 1];
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!file.empty()) memcpy(pBuf, file.data(), file.size());
    // BITMAPINFO has room for a single colour entry; the extra masks give the parser space for the
    // three of a BI_BITFIELDS file.
    struct {
      BITMAPINFO info;
      DWORD masks[3];
    } bi;
    // The fill and the non-null pBits below make the later checks meaningful: zeros and NULL can
    // then come from the parser alone.
    memset(&bi, 0x5A, sizeof bi);
    const BYTE* pBits = pBuf;
    EXPECT_FALSE(GetBitmapInfoFromBuffer(pBuf, (DWORD)file.size(), &bi.info, &pBits));
    // Buffers of at most MIN_BITMAP_BUF_LEN bytes are tested for the refusal only, not for what
    // happens to the outputs.
    if (file.size() > MIN_BITMAP_BUF_LEN) {
      EXPECT_EQ(nullptr, pBits);
      const BYTE* p = (const BYTE*)&bi.info;
      // 44 bytes are the 40-byte header and one 4-byte colour entry.
      EXPECT_EQ(std::vector<BYTE>(44, 0), std::vector<BYTE>(p, p + 44));
    }
    delete[] pBuf;
    // The loaders, from a file.
    const auto path = Path((std::string("bad_") + c.name + ".bmp").c_str());
    WriteBytes(path, file);
    CWceUi565Bitmap b16;
    EXPECT_FALSE(b16.LoadFromFile(path.c_str(), NULL));
    EXPECT_FALSE(b16.IsLoaded());
    CWceUi32Bitmap b32;
    EXPECT_FALSE(b32.LoadFromFile(path.c_str(), FALSE));
    EXPECT_EQ(nullptr, WceUiLoadBmpFromFile(path.c_str(), FALSE, NULL));
    // A non-null start value proves that a failed load clears the caller's pointer.
    void* pSectionBits = (void*)1;
    EXPECT_EQ(nullptr, QzLoadBmpFile(path.c_str(), &pSectionBits));
    EXPECT_EQ(nullptr, pSectionBits);
  }
}

// A BMP file of the given depth (16 or 32 bits, any other for a refused one) with its
// pixel rows at dwOffset (the bytes between the headers and the rows random) and
// nTrailing random bytes after them.
std::vector<BYTE> RandomBmpFile(std::mt19937& rng, int nBits, int nWidth, int nHeight, DWORD dwOffset,
                                size_t nTrailing) {
  const DWORD dwData = QzGetBitmapDataLen(nWidth, nHeight, nBits);
  std::vector<BYTE> v(dwOffset + dwData + nTrailing);
  for (BYTE& b : v) b = (BYTE)rng();
  // The header goes over the random fill, then its fields are patched. All 70 bytes are copied, so
  // for a 32-bit file whose rows start before 70 the tail lands in the first pixels. That does no
  // harm, as the test compares against this same vector.
  std::copy(kHeader565.begin(), kHeader565.end(), v.begin());
  Put32(v, 2, (DWORD)v.size());
  Put32(v, 10, dwOffset);
  Put32(v, 18, (DWORD)nWidth);
  Put32(v, 22, (DWORD)nHeight);
  v[28] = (BYTE)nBits;
  // 3 is BI_BITFIELDS, which uses the masks in the header; 0 is BI_RGB.
  Put32(v, 30, nBits == 16 ? 3 : 0);
  Put32(v, 34, dwData);
  return v;
}

// Large pictures outside a pack are read straight into their section: random files of
// both depths, with and without per-pixel alpha, load exactly as the reader of whole
// files loads them, and a bad large file is refused with the same log lines.
TEST(BitmapFiles, LargeFilesLoadAsReadWhole) {
  // A fixed seed repeats the same files on each run, so a failing round can be reproduced.
  std::mt19937 rng(20261217);
  for (int round = 0; round < 12; ++round) {
    // Depth alternates by round and alpha by pairs of rounds, so the 12 rounds meet each of the
    // four combinations three times.
    const int nBits = round % 2 ? 32 : 16;
    const bool bAlpha = round % 4 >= 2;
    const int nWidth = 150 + (int)(rng() % 500);
    // Takes enough rows for more than 70000 bytes of pixels: width 150 at 16 bits has 300 bytes a
    // row, so 233 + 1 rows give 70200 before the random extra.
    const int nHeight = (int)(70000 / QzGetBitmapDataLen(nWidth, 1, nBits)) + 1 + (int)(rng() % 60);
    const DWORD dwOffset = (nBits == 16 ? 70 : 58) + rng() % 40;
    SCOPED_TRACE(testing::Message() << nBits << " bits " << nWidth << "x" << nHeight << " offset " << dwOffset
                                    << (bAlpha ? " alpha" : ""));
    const std::vector<BYTE> file = RandomBmpFile(rng, nBits, nWidth, nHeight, dwOffset, rng() % 9);
    const auto path = Path(("large" + std::to_string(round) + ".bmp").c_str());
    WriteBytes(path, file);
    std::vector<BYTE> alpha(QzGetAlphaDataLen(nWidth, nHeight));
    for (BYTE& b : alpha) b = (BYTE)(rng() % 64);
    const auto alphaPath = Path(("large" + std::to_string(round) + ".alpha").c_str());
    WriteBytes(alphaPath, alpha);
    // At 32 bits the alpha sits in the pixels themselves, so only the 16-bit bitmap is given a
    // separate file.
    const bool bAlphaFile = bAlpha && nBits == 16;

    CWceUiGenericBitmap* p = WceUiLoadBmpFromFile(path.c_str(), bAlpha, bAlphaFile ? alphaPath.c_str() : NULL);
    ASSERT_NE(p, nullptr);
    CWceUi565Bitmap whole16;
    CWceUi32Bitmap whole32;
    // The cast gives both branches the common base type, so the reference binds to the object
    // itself.
    CWceUiGenericBitmap& whole = nBits == 16 ? (CWceUiGenericBitmap&)whole16 : whole32;
    ASSERT_TRUE(nBits == 16 ? whole16.LoadFromFile(path.c_str(), bAlphaFile ? alphaPath.c_str() : NULL)
                            : whole32.LoadFromFile(path.c_str(), bAlpha));
    EXPECT_EQ(p->GetBitsPixel(), nBits);
    EXPECT_EQ(p->GetWidth(), nWidth);
    EXPECT_EQ(p->GetHeight(), nHeight);
    EXPECT_EQ(p->HasPerPixelAlpha(), (BOOL)bAlpha);
    const DWORD dwData = QzGetDIBDataLen(nWidth, nHeight, nBits);
    const CQzBmpData* pData = p->GetData();
    EXPECT_EQ(0, memcmp(pData->pBmpBits, whole.GetData()->pBmpBits, dwData));
    // Comparing with the file's own bytes as well catches an error that both loading paths share.
    EXPECT_EQ(0, memcmp(pData->pBmpBits, file.data() + dwOffset, dwData));
    if (bAlphaFile) {
      ASSERT_NE(pData->pAlphaBits, nullptr);
      EXPECT_EQ(0, memcmp(pData->pAlphaBits, alpha.data(), alpha.size()));
    }
    delete p;
    DeleteFileW(path.c_str());
    DeleteFileW(alphaPath.c_str());
  }

  struct Bad {
    const char* name;
    int nBits;
    void (*mutate)(std::vector<BYTE>&);
    const char16_t* log;
  };
  const Bad bad[] = {
      {"rowsshort", 16, [](std::vector<BYTE>& v) { v.pop_back(); }, u" is not a valid bitmap"},
      {"MB", 32, [](std::vector<BYTE>& v) { v[0] = 'M', v[1] = 'B'; }, u" is not a valid bitmap"},
      {"offsetpastend", 16, [](std::vector<BYTE>& v) { Put32(v, 10, (DWORD)v.size() + 1); }, u" is not a valid bitmap"},
      {"depth24", 24, [](std::vector<BYTE>&) {}, u" is neither  16 nor 32 bitmap"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    // 400x200 at 16 bits is 160000 bytes of pixels. With nothing after the rows, dropping a single
    // byte already makes them short.
    std::vector<BYTE> file = RandomBmpFile(rng, b.nBits, 400, 200, 70, 0);
    b.mutate(file);
    const auto path = Path((std::string("large_") + b.name + ".bmp").c_str());
    WriteBytes(path, file);
    wceui_test::LogCapture log;
    EXPECT_EQ(nullptr, WceUiLoadBmpFromFile(path.c_str(), FALSE, NULL));
    EXPECT_TRUE(log.Contains(u"WceUiLoadBmpFromFile, " + path + b.log));
    DeleteFileW(path.c_str());
  }
}

TEST(BitmapFiles, OtherDepthsAreNotLoaded) {
  for (int bits : {8, 24}) {
    std::vector<BYTE> file = Good565File();
    file[28] = (BYTE)bits;
    // The file is resized to the rows of its new depth, so the depth is the reason for the refusal
    // and not missing data. At 24 bits a row of 9 bytes is padded to 12, giving 70 + 24 bytes.
    file.resize(70 + QzGetBitmapDataLen(3, 2, bits));
    const auto path = Path(("depth" + std::to_string(bits) + ".bmp").c_str());
    WriteBytes(path, file);
    EXPECT_EQ(nullptr, WceUiLoadBmpFromFile(path.c_str(), FALSE, NULL)) << bits;
  }
}

TEST(BitmapFiles, LoadBmpFileIntoASection) {
  const auto path = Path("section.bmp");
  WriteBytes(path, Good565File());
  void* pBits = NULL;
  HBITMAP h = QzLoadBmpFile(path.c_str(), &pBits);
  ASSERT_NE(nullptr, h);
  ASSERT_NE(nullptr, pBits);
  // The section keeps the rows as they are in the file, bottom row first and with their padding.
  EXPECT_EQ(0, memcmp(pBits, kRows565.data(), kRows565.size()));
  // A bitmap object copies it.
  CWceUi565Bitmap bmp(h);
  ASSERT_TRUE(bmp.IsLoaded());
  EXPECT_EQ(1, bmptest::Px(bmp, 0, 0));
  EXPECT_EQ(6, bmptest::Px(bmp, 2, 1));
  // GDI converts it for a 32-bit bitmap.
  CWceUi32Bitmap b32;
  ASSERT_TRUE(b32.LoadFromHBitmap(h));
  EXPECT_EQ(32, b32.GetBitsPixel());
  EXPECT_EQ(3, b32.GetWidth());
  EXPECT_FALSE(b32.HasPerPixelAlpha());
  // The handle belongs to the caller and is deleted only after both bitmaps have read from it.
  DeleteObject(h);
  // A data offset inside the info header leaves the section reader no header.
  std::vector<BYTE> file = Good565File();
  // Offset 20 leaves 6 bytes after the 14-byte file header, far fewer than the 40 of the info
  // header.
  Put32(file, 10, 20);
  const auto bad = Path("section_offset20.bmp");
  WriteBytes(bad, file);
  pBits = (void*)1;
  EXPECT_EQ(nullptr, QzLoadBmpFile(bad.c_str(), &pBits));
  EXPECT_EQ(nullptr, pBits);
}

}  // namespace

namespace {

// Refusals name what was refused in the library log.
TEST(BitmapLog, RefusalsAreLogged) {
  wceui_test::LogCapture log;
  std::vector<BYTE> file = Good565File();
  file[28] = 24;
  file.resize(70 + QzGetBitmapDataLen(3, 2, 24));
  const auto path24 = Path("log24.bmp");
  WriteBytes(path24, file);
  EXPECT_EQ(nullptr, WceUiLoadBmpFromFile(path24.c_str(), FALSE, NULL));
  EXPECT_TRUE(log.Contains(u"WceUiLoadBmpFromFile, " + path24 + u" is neither  16 nor 32 bitmap"));
  const auto path16 = Path("log16.bmp");
  WriteBytes(path16, Good565File());
  CWceUi32Bitmap b32;
  EXPECT_FALSE(b32.LoadFromFile(path16.c_str(), FALSE));
  EXPECT_TRUE(log.Contains(u"CWceUi32Bitmap::LoadFromFile, " + path16 + u" is not a 32 bitmap"));
  CWceUi565Bitmap src, dst;
  // CreateDIB is given no alpha plane, so the source has no per-pixel alpha and the AC_SRC_ALPHA
  // blend below must be refused.
  ASSERT_TRUE(src.CreateDIB(2, 2));
  ASSERT_TRUE(dst.CreateDIB(2, 2));
  EXPECT_FALSE(dst.AlphaBlend(0, 0, 2, 2, &src, 0, 0, BLENDFUNCTION{0, 0, 255, AC_SRC_ALPHA}));
  EXPECT_TRUE(log.Contains(
      u"CWceUiGenericBitmap::AlphaBlend, Invalid argument:use AC_SRC_ALPHA but pSrcBmp->HasPerPixelAlpha() return FALSE"));
  // An alpha of 0 is outside 1..255, which is logged, yet the call still returns TRUE: the result
  // alone does not reveal a bad value.
  EXPECT_TRUE(dst.SetConstantAlpha(TRUE, 0));
  EXPECT_TRUE(log.Contains(u"CWceUiGenericBitmap::SetConstantAlpha,check(((nAlpha > 0) && (nAlpha <= 255)))fail"));
  // A side beyond the limit yields length 0, so callers must take 0 as a refusal and not as an
  // empty picture.
  EXPECT_EQ(0u, QzGetBitmapDataLen(9000, 2, 16));
  EXPECT_TRUE(log.Contains(u"beyond the limit of 8192 pixels a side"));
}

}  // namespace
