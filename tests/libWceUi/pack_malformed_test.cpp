// Malformed pack files: every field of the header area wrong in turn, truncated
// files and corrupt item data. Each fails with its log line, returns nothing, and
// a failed load leaves the pack object empty.
#include <functional>
#include "QzFile.h"
#include "packtest_util.h"

using namespace packtest;

namespace {

// Two items; "b.txt" is the second (last) record.
std::vector<uint8_t> GoodPack() {
  // Both items are short texts, so a case can damage one record and still have a neighbour to
  // compare with. The options are the same on each call, which makes every image start from the
  // same settings.
  packwriter::Options options;
  options.name = u"good";
  return MakePack({{"a.txt", "alpha alpha alpha"}, {"b.txt", "beta"}}, options);
}

using Mutation = std::function<std::vector<uint8_t>(PackImage&)>;

// Changes a field of the plain header, which is not enciphered. PackImage keeps the header size it
// read when constructed, so Seal enciphers the original range even after H is overwritten with 0
// or -1.
Mutation Head(uint32_t offset, uint32_t value) {
  return [=](PackImage& p) {
    p.SetHead(offset, value);
    return p.Seal();
  };
}
// The offset counts from the end of the plain header. The field is changed in deciphered form and
// Seal enciphers it again, so the reader meets the wrong value after a normal decipher.
Mutation Body(uint32_t offset, uint32_t value) {
  return [=](PackImage& p) {
    p.SetBody(offset, value);
    return p.Seal();
  };
}
// The callback gets the image and the field's present value, so a case can replace it or shift it,
// such as v + 4. The position is found before the write because Record() walks the length fields,
// one of which may be the field being changed.
Mutation Record(int index, uint32_t field, std::function<uint32_t(const PackImage&, uint32_t)> value) {
  return [=](PackImage& p) {
    uint32_t at = p.Record(index) + field;
    p.SetBody(at, value(p, p.Body(at)));
    return p.Seal();
  };
}
// Seals the whole image first and cuts afterwards, so the bytes that remain are those of the good
// pack. The size callback can still read H from the image, which lets a case cut exactly at the
// end of the header area or one byte before it.
Mutation Truncate(std::function<size_t(const PackImage&)> size) {
  return [=](PackImage& p) {
    std::vector<uint8_t> out = p.Seal();
    out.resize(size(p));
    return out;
  };
}

}  // namespace

TEST(PackMalformed, EachFieldWrongInTurn) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  // The table expects this text where a check word does not match, including an H shortened by 2,
  // and failed2 where a size, count, length or offset does not fit. Neither text contains the
  // other, so a search for one cannot match the other.
  const std::u16string failed = u" failed, wrong password?";
  const std::u16string failed2 = u" failed2, wrong password?";
  // Makes a Record() callback that ignores both the image and the old value.
  auto constant = [](uint32_t v) { return [v](const PackImage&, uint32_t) { return v; }; };

  struct Case {
    const char* name;
    Mutation mutate;
    std::u16string logged;  // "load <pack>" is put in front of failed and failed2
  } cases[] = {
      {"check word differs", Head(QZ_PACK_HEAD_CHECK, 0x12345678), failed},
      {"H is 0", Head(QZ_PACK_HEAD_SIZE, 0), failed2},
      {"H is 11", Head(QZ_PACK_HEAD_SIZE, 11), failed2},
      {"H is 12", Head(QZ_PACK_HEAD_SIZE, 12), failed2},
      {"H leaves no room for the fixed body", Head(QZ_PACK_HEAD_SIZE, 27), failed2},
      {"H past the file", [](PackImage& p) { p.SetHead(QZ_PACK_HEAD_SIZE, (uint32_t)p.Bytes().size() + 4); return p.Seal(); }, failed2},
      {"H is -1", Head(QZ_PACK_HEAD_SIZE, 0xFFFFFFFF), failed2},
      {"H is not a whole number of words", [](PackImage& p) { p.SetHead(QZ_PACK_HEAD_SIZE, p.Head(QZ_PACK_HEAD_SIZE) - 2); return p.Seal(); }, failed},
      {"body check word differs", Body(QZ_PACK_BODY_CHECK, 1), failed},
      {"N one too many", Body(QZ_PACK_BODY_COUNT, 3), failed2},
      {"N huge", Body(QZ_PACK_BODY_COUNT, 0x7FFFFFFF), failed2},
      {"L is 260", Body(QZ_PACK_BODY_NAME_LEN, 260), failed2},
      {"L is -1", Body(QZ_PACK_BODY_NAME_LEN, 0xFFFFFFFF), failed2},
      {"L leaves the name unterminated", Body(QZ_PACK_BODY_NAME_LEN, 2), failed2},
      {"L past the area", Body(QZ_PACK_BODY_NAME_LEN, 200), failed2},
      {"record length 0", Record(0, QZ_PACK_REC_LENGTH, constant(0)), failed2},
      {"record shorter than its fixed part", Record(0, QZ_PACK_REC_LENGTH, constant(QZ_PACK_RECORD_FIXED_SIZE)), failed2},
      {"record length negative", Record(1, QZ_PACK_REC_LENGTH, constant(0x80000000)), failed2},
      {"record past the area", Record(1, QZ_PACK_REC_LENGTH, [](const PackImage&, uint32_t v) { return v + 4; }), failed2},
      {"record length odd", Record(0, QZ_PACK_REC_LENGTH, [](const PackImage&, uint32_t v) { return v - 1; }), failed2},
      {"path not terminated in its record", Record(1, QZ_PACK_REC_LENGTH, constant(QZ_PACK_RECORD_FIXED_SIZE + 10)), failed2},
      {"unpacked size absurd", Record(0, QZ_PACK_REC_UNPACKED, constant(0xFFFFFFF0)), failed2},
      {"stored size past the file", Record(1, QZ_PACK_REC_STORED, constant(0x7FFFFFFF)), failed2},
      {"data offset past the file", Record(0, QZ_PACK_REC_OFFSET, [](const PackImage& p, uint32_t) { return (uint32_t)p.Head(QZ_PACK_HEAD_SIZE) + 4096; }), failed2},
      {"data offset wraps", Record(1, QZ_PACK_REC_OFFSET, constant(0xFFFFFFFE)), failed2},
      {"truncated to nothing", Truncate([](const PackImage&) { return 0; }), u"ReadFile failed "},
      {"truncated in the plain header", Truncate([](const PackImage&) { return 11; }), u"ReadFile failed "},
      {"truncated after the plain header", Truncate([](const PackImage&) { return 12; }), failed2},
      {"truncated in the header area", Truncate([](const PackImage& p) { return p.Head(QZ_PACK_HEAD_SIZE) - 1; }), failed2},
      {"truncated after the header area", Truncate([](const PackImage& p) { return p.Head(QZ_PACK_HEAD_SIZE); }), failed2},
      {"truncated in the last item", Truncate([](const PackImage& p) { return p.Size() - 1; }), failed2},
  };

  int index = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file name and so its own pack object, since the manager looks packs
    // up by path. The loaded state checked below therefore belongs to this case alone.
    const std::u16string name = u"case" + U16(std::to_string(index++)) + u".pack";
    // Rebuilt for each case because the mutation changes the image in place.
    PackImage image(GoodPack());
    WriteUnitFile(dir + name, c.mutate(image));

    // Starts at a value other than 0, so the check below proves that the failed read wrote the
    // size.
    DWORD size = 99;
    BYTE* data = WceUiReadFile((dir + name + u"\\a.txt").c_str(), &size, NULL);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    // Does nothing for the expected null, but frees the buffer if a damaged pack is read after
    // all.
    delete[] data;
    // The manager's keys and the logged pack paths are in lower case, while the test folder's name
    // has capitals.
    const std::u16string packPath = Lower(dir + name);
    // For failed and failed2 the path stands in the middle, as in "load ...case0.pack failed,
    // wrong password?"; for a short read it comes last, after "ReadFile failed ".
    const std::u16string line = c.logged == failed || c.logged == failed2 ? u"load " + packPath + c.logged : c.logged + packPath;
    EXPECT_TRUE(log.Has(line)) << Narrow(line);
    CQzPackedFile* pack = QzGetGVar()->GetPackedFileMgr()->GetPackedFile(packPath.c_str());
    EXPECT_FALSE(pack->IsLoaded());
    EXPECT_EQ(pack->GetItemCount(), 0);
  }
}

// N of 0 or less means no items: such a pack loads and finds nothing.
TEST(PackMalformed, NonPositiveCountLoadsEmpty) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  // As signed 32-bit numbers these are 0, -1 and the lowest value, so the count has to be treated
  // as signed for all three to mean no items.
  for (uint32_t n : {0u, 0xFFFFFFFFu, 0x80000000u}) {
    PackImage image(GoodPack());
    image.SetBody(QZ_PACK_BODY_COUNT, n);
    WriteUnitFile(dir + u"n.pack", image.Seal());
    DWORD size = 0;
    EXPECT_EQ(WceUiReadFile((dir + u"n.pack\\a.txt").c_str(), &size, NULL), nullptr);
    CQzPackedFile* pack = QzGetGVar()->GetPackedFileMgr()->GetPackedFile(Lower(dir + u"n.pack").c_str());
    EXPECT_TRUE(pack->IsLoaded());
    EXPECT_EQ(pack->GetItemCount(), 0);
    // The same file name is used for each count with an unchanged check word, and a loaded
    // directory is kept while that word matches. Without this the later counts would not be
    // parsed.
    pack->Clear();
  }
  // One missing-item line for each of the three counts, which shows that the reads failed at the
  // lookup and not at the load.
  EXPECT_EQ(log.Count(u"Can not find the item a.txt in "), 3);
}

// Item data that does not decompress to its unpacked size fails the read with its
// own line; the directory stays loaded and the other items still read.
TEST(PackMalformed, CorruptItemData) {
  const std::u16string dir = TestDir();
  LogCapture log(dir);
  struct Case {
    const char* name;
    // Changes the deciphered image only; the loop seals it. All cases touch a.txt alone. The
    // damaged-bytes case uses the record's offset as an index into the whole image, and XOR with a
    // nonzero value is certain to change the byte.
    std::function<void(PackImage&)> mutate;
    std::u16string logged;
  } cases[] = {
      {"unpacked size one larger", [](PackImage& p) { uint32_t at = p.Record(0) + QZ_PACK_REC_UNPACKED; p.SetBody(at, p.Body(at) + 1); }, u"uncompress failed for a.txt in "},
      {"unpacked size one smaller", [](PackImage& p) { uint32_t at = p.Record(0) + QZ_PACK_REC_UNPACKED; p.SetBody(at, p.Body(at) - 1); }, u"uncompress failed for a.txt in "},
      {"stored bytes damaged", [](PackImage& p) { p.Bytes()[p.Body(p.Record(0) + QZ_PACK_REC_OFFSET) + 3] ^= 0x5A; }, u"uncompress failed for a.txt in "},
      {"stored size cut short", [](PackImage& p) { uint32_t at = p.Record(0) + QZ_PACK_REC_STORED; p.SetBody(at, p.Body(at) - 3); }, u"uncompress failed for a.txt in "},
      {"stored size zero", [](PackImage& p) { p.SetBody(p.Record(0) + QZ_PACK_REC_STORED, 0); }, u"uncompress failed for a.txt in "},
  };
  int index = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string name = u"item" + U16(std::to_string(index++)) + u".pack";
    PackImage image(GoodPack());
    c.mutate(image);
    WriteUnitFile(dir + name, image.Seal());
    DWORD size = 99;
    EXPECT_EQ(WceUiReadFile((dir + name + u"\\a.txt").c_str(), &size, NULL), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(log.Has(c.logged + Lower(dir) + name)) << Narrow(c.logged);
    // Reads through the same pack after the failure. The size was just 0 and must now be 4, the
    // length of "beta".
    BYTE* other = WceUiReadFile((dir + name + u"\\b.txt").c_str(), &size, NULL);
    EXPECT_EQ(std::string((const char*)other, size), "beta");
    delete[] other;
  }
  // One line per case; the b.txt reads must add none for a.txt.
  EXPECT_EQ(log.Count(u"uncompress failed for a.txt in "), 5);
}

// The fuzz target's entry: a directory parsed straight from memory.
TEST(PackMalformed, LoadHeadFromMemory) {
  std::vector<uint8_t> good = GoodPack();
  // Constructed directly, not fetched from the manager, and no file is written for its path: the
  // directory comes from the buffer alone.
  CQzPackedFile pack(u"\\mem.pack");
  ASSERT_TRUE(pack.LoadHeadFromMemory(good.data(), (DWORD)good.size(), NULL));
  EXPECT_EQ(pack.GetItemCount(), 2);
  EXPECT_EQ(std::u16string(pack.GetItemPath(1)), u"b.txt");
  EXPECT_NE(pack.FindItem(u"a.txt"), nullptr);
  // Tries every shorter length, leaving out the full one, which loads. The first pass, n = 0,
  // meets the directory loaded above and must drop it. Lengths that cut only item data must fail
  // too, so the parser has to check each item's extent against the given size.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(pack.LoadHeadFromMemory(good.data(), (DWORD)n, NULL)) << n;
    EXPECT_FALSE(pack.IsLoaded());
  }
}
