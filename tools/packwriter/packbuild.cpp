/*
 * Gathers the files of a folder and lays them out as one pack in memory. CollectFolder supplies
 * items with raw data and relative paths; BuildPack normalises and sorts them, compresses the
 * data, then writes the headers, the records and the stored data into a single buffer. The order
 * matters: compressed sizes decide the layout, and the check word is computed and stored before
 * the body is encrypted. Writing the result to disk is left to the caller.
 */
#include "packbuild.h"
#include <zlib.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "QZPackCommon.h"
#include <wcesim/unit.h>

namespace packwriter {

namespace {

void Put32(std::vector<uint8_t>& v, size_t offset, uint32_t value) { QzWriteLE32(v.data() + offset, value); }

// Stores each unit low byte first and writes no terminator; the NUL comes from the zero-filled
// buffer, which must already be large enough.
void PutText(std::vector<uint8_t>& v, size_t offset, const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    v[offset + 2 * i] = (uint8_t)s[i];
    v[offset + 2 * i + 1] = (uint8_t)(s[i] >> 8);
  }
}

size_t RoundUp4(size_t n) { return (n + 3) & ~(size_t)3; }
size_t RoundUp2(size_t n) { return (n + 1) & ~(size_t)1; }

}  // namespace

// The lead byte gives the number of continuation bytes, each adding 6 bits: D0 96 gives (0x10 <<
// 6) | 0x16 = U+0416. Malformed input is not reported; a sequence cut off by the end of the string
// yields the bits read so far.
std::u16string Utf16FromUtf8(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    uint8_t b = (uint8_t)s[i];
    uint32_t c = b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra) c = b & (0x3F >> extra);
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) c = (c << 6) | ((uint8_t)s[i] & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      // Code points beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, giving D83D
      // DE00.
      out += (char16_t)(0xD800 + (c >> 10));
      out += (char16_t)(0xDC00 + (c & 0x3FF));
    } else {
      out += (char16_t)c;
    }
  }
  return out;
}

// Takes the items by value, so folding and sorting don't touch the caller's list. Every check that
// can fail comes before out is first changed.
bool BuildPack(std::vector<Item> items, const Options& options, std::vector<uint8_t>& out, std::string& error) {
  for (Item& item : items) {
    // The reader lower-cases the path it looks up with the device's own case
    // folding (_wcslwr), so the stored path is folded the same way.
    for (char16_t& c : item.path) c = c == '/' ? u'\\' : towlower(c);
    if (item.path.empty() || item.path.find(u'\0') != std::u16string::npos) {
      error = "an item has an empty path";
      return false;
    }
    // The comparison leaves room for the terminating NUL within QZ_PACK_MAX_NAME.
    if (item.path.size() >= QZ_PACK_MAX_NAME) {
      error = "path too long: " + wcesim::ToUtf8(item.path);
      return false;
    }
    if (item.data.size() > QZ_PACK_MAX_ITEM_SIZE) {
      error = "item too large: " + wcesim::ToUtf8(item.path);
      return false;
    }
  }
  // Sorting puts equal paths side by side, so comparing neighbours finds every duplicate,
  // including names that differed only in case before folding. It also fixes the order of records
  // and data in the file.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.path < b.path; });
  for (size_t i = 1; i < items.size(); ++i) {
    if (items[i].path == items[i - 1].path) {
      error = "two items have the path " + wcesim::ToUtf8(items[i].path);
      return false;
    }
  }
  if (RoundUp2(options.name.size() + 1) >= QZ_PACK_MAX_NAME) {
    error = "pack name too long";
    return false;
  }

  // Compress every item.
  std::vector<std::vector<uint8_t>> stored(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    // n starts as the worst-case capacity; compress2 replaces it with the real length, to which
    // the buffer is then cut.
    uLongf n = compressBound(items[i].data.size());
    stored[i].resize(n);
    if (compress2(stored[i].data(), &n, items[i].data.data(), items[i].data.size(), options.level) != Z_OK) {
      error = "compression failed for " + wcesim::ToUtf8(items[i].path);
      return false;
    }
    stored[i].resize(n);
  }

  // The header area: plain header, body fixed part, name, records (each padded
  // to a multiple of 4 bytes, so the body is too).
  // The name is padded with NULs to an even count, so the records that follow it
  // start at a multiple of 4.
  const uint32_t nameLen = (uint32_t)RoundUp2(options.name.size() + 1);
  // Lengths here are in bytes but nameLen is in 16-bit units. A 6-character name plus its NUL is 7
  // units, padded to 8, or 16 bytes.
  size_t bodyLen = QZ_PACK_BODY_FIXED_SIZE + 2 * nameLen;
  std::vector<size_t> recordLen(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    recordLen[i] = RoundUp4(QZ_PACK_REC_PATH + 2 * (items[i].path.size() + 1));
    bodyLen += recordLen[i];
  }
  const size_t headSize = QZ_PACK_PLAIN_HEAD_SIZE + bodyLen;
  size_t fileSize = headSize;
  for (const auto& s : stored) fileSize += s.size();
  // Sizes and offsets are stored as 32-bit values, so the whole file must fit that range.
  if (fileSize > 0xFFFFFFFFu) {
    error = "the pack would exceed 4 GiB";
    return false;
  }

  // The zero fill supplies the text terminators and all padding.
  out.assign(fileSize, 0);
  const size_t body = QZ_PACK_PLAIN_HEAD_SIZE;
  Put32(out, QZ_PACK_HEAD_MAGIC, QZ_PACK_MAGIC);
  Put32(out, QZ_PACK_HEAD_SIZE, (uint32_t)headSize);
  Put32(out, body + QZ_PACK_BODY_COUNT, (uint32_t)items.size());
  Put32(out, body + QZ_PACK_BODY_FILE_SIZE, (uint32_t)fileSize);
  Put32(out, body + QZ_PACK_BODY_NAME_LEN, nameLen);
  PutText(out, body + QZ_PACK_BODY_NAME, options.name);
  size_t record = body + QZ_PACK_BODY_FIXED_SIZE + 2 * nameLen;
  size_t data = headSize;
  // Two positions advance together: record through the header area, data through the compressed
  // bytes. Offsets count from the start of the file: with headSize 200 and a first item stored in
  // 50 bytes, the second item's offset is 250.
  for (size_t i = 0; i < items.size(); ++i) {
    Put32(out, record + QZ_PACK_REC_LENGTH, (uint32_t)recordLen[i]);
    Put32(out, record + QZ_PACK_REC_METHOD, QZ_PACK_METHOD_ZLIB);
    Put32(out, record + QZ_PACK_REC_UNPACKED, (uint32_t)items[i].data.size());
    Put32(out, record + QZ_PACK_REC_STORED, (uint32_t)stored[i].size());
    Put32(out, record + QZ_PACK_REC_OFFSET, (uint32_t)data);
    // The checksum covers the unpacked bytes, not the stored ones.
    Put32(out, record + QZ_PACK_REC_CRC,
          (uint32_t)crc32(0, items[i].data.data(), (uInt)items[i].data.size()));
    PutText(out, record + QZ_PACK_REC_PATH, items[i].path);
    std::copy(stored[i].begin(), stored[i].end(), out.begin() + data);
    record += recordLen[i];
    data += stored[i].size();
  }

  // The check word tells the reader that a pack was replaced: by default it is
  // derived from everything else in the file.
  uint32_t check = options.checkWord ? *options.checkWord
                                     : (uint32_t)crc32(crc32(0, Z_NULL, 0), out.data() + body + 4, (uInt)(fileSize - body - 4));
  // The word goes into both the plain header and the body. It is computed from unencrypted bytes,
  // so changing only the password leaves it the same.
  Put32(out, QZ_PACK_HEAD_CHECK, check);
  Put32(out, body + QZ_PACK_BODY_CHECK, check);
  const std::u16string* password = options.password ? &*options.password : nullptr;
  // Must come last, since every body field is written in plain form above. Only bodyLen bytes are
  // covered: the plain header and the item data lie outside.
  QzEncryptPackData((DWORD*)(out.data() + body), (int)bodyLen, QzGetPackKey(password ? password->c_str() : NULL));
  return true;
}

// Appends to items without clearing it, and after a failure the items read so far remain there.
bool CollectFolder(const std::string& folder, std::vector<Item>& items, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path root(folder);
  if (!fs::is_directory(root, ec)) {
    error = folder + " is not a folder";
    return false;
  }
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Folders get no item of their own, so an empty one leaves no trace in the pack.
    if (!it->is_regular_file(ec)) continue;
    Item item;
    item.path = Utf16FromUtf8(fs::relative(it->path(), root, ec).generic_string());
    std::ifstream in(it->path(), std::ios::binary);
    if (!in) {
      error = "cannot read " + it->path().string();
      return false;
    }
    item.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    items.push_back(std::move(item));
  }
  // A listing error ends the loop just as reaching the end does; ec tells the two apart.
  if (ec) {
    error = "cannot list " + folder + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace packwriter
