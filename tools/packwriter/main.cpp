// packwriter: writes a folder as one ".pack" file for the unit's UI library.
//   packwriter [-p PASSWORD] [-n NAME] FOLDER OUTPUT.pack
// Every file below FOLDER becomes an item whose path is its lower-cased path
// relative to FOLDER. NAME (stored in the header) defaults to OUTPUT's file name.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include "packbuild.h"

static int Usage() {
  std::fprintf(stderr, "usage: packwriter [-p PASSWORD] [-n NAME] FOLDER OUTPUT.pack\n");
  return 2;
}

int main(int argc, char** argv) {
  packwriter::Options options;
  const char* name = nullptr;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    if (std::strcmp(argv[i], "-p") == 0) {
      options.password = packwriter::Utf16FromUtf8(argv[i + 1]);
    } else if (std::strcmp(argv[i], "-n") == 0) {
      name = argv[i + 1];
    } else {
      return Usage();
    }
  }
  if (argc - i != 2) return Usage();
  const std::string folder = argv[i];
  const std::string output = argv[i + 1];
  options.name = packwriter::Utf16FromUtf8(name ? name : std::filesystem::path(output).filename().string());

  std::string error;
  std::vector<packwriter::Item> items;
  std::vector<uint8_t> pack;
  if (!packwriter::CollectFolder(folder, items, error) || !packwriter::BuildPack(items, options, pack, error)) {
    std::fprintf(stderr, "packwriter: %s\n", error.c_str());
    return 1;
  }
  const std::string temp = output + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write((const char*)pack.data(), (std::streamsize)pack.size());
    if (!out.flush()) {
      std::fprintf(stderr, "packwriter: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, output, ec);
  if (ec) {
    std::fprintf(stderr, "packwriter: cannot write %s: %s\n", output.c_str(), ec.message().c_str());
    return 1;
  }
  std::printf("packwriter: %zu items, %zu bytes -> %s\n", items.size(), pack.size(), output.c_str());
  return 0;
}
