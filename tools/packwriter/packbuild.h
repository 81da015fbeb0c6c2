// Building ".pack" files: a folder of items in, one pack file out, in the format
// that the UI library reads (see libWceUi/inner/QZPackCommon.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace packwriter {

struct Item {
  std::u16string path;        // relative to the pack; '/' or '\' separators, any case
  std::vector<uint8_t> data;  // the item's bytes
};

struct Options {
  std::optional<std::u16string> password;  // none: the library's default (no password)
  std::u16string name;                     // the pack's own name, stored in its header
  std::optional<uint32_t> checkWord;       // none: derived from the contents
  int level = 9;                           // zlib compression level
};

// Builds the pack image. Paths are lower-cased (the device's case folding, as the
// reader folds the paths it looks up) with '\' separators
// and the items sorted by UTF-16 code units, as the reader's binary search needs.
// False with a message for an empty, too long or duplicate path.
bool BuildPack(std::vector<Item> items, const Options& options, std::vector<uint8_t>& out,
               std::string& error);

// Reads every file below folder (recursively) as an item with its relative path.
bool CollectFolder(const std::string& folder, std::vector<Item>& items, std::string& error);

std::u16string Utf16FromUtf8(const std::string& s);

}  // namespace packwriter
