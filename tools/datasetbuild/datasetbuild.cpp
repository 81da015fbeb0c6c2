// datasetbuild: turns the editable sources of a settings dataset into the folder
// that the UI library reads, for one screen size and depth:
//   datasetbuild [--depth 16|32] SOURCE_DIR SIZE OUTPUT_DIR
// - SOURCE_DIR/wnd, res and language: UTF-8 text files are written as UTF-16 LE
//   with a byte-order mark. In wnd and res, every @NAME@ is replaced by the value
//   of NAME in SOURCE_DIR/layout/SIZE.ini (the coordinates that differ between the
//   screen sizes); an unknown name fails the build.
// - SOURCE_DIR/images/SIZE/**.png become res/bitmap/**.bmp, colour premultiplied:
//   for a 16-bit screen (the default) RGB565 with their ".alpha" planes, for a 32-bit
//   screen 32-bit files whose top byte is the alpha. The bitmap ids and their
//   configuration files are the same for both: a 32-bit screen draws 32-bit bitmaps
//   with per-pixel alpha, so the unit with that screen has the 32-bit dataset.
// - Every "src" of a bitmap configuration file must name a bitmap that exists.
// The dataset is assembled beside OUTPUT_DIR and then moved into its place, so a
// failed build never leaves half a dataset.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "imgconv.h"

namespace fs = std::filesystem;

namespace {

bool ReadAll(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool WriteAll(const fs::path& path, const std::string& bytes, std::string& error) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out.flush()) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// UTF-8 -> UTF-16 LE with a byte-order mark; false on malformed UTF-8.
bool Utf16LeWithBom(const std::string& in, std::string& out) {
  out.assign("\xFF\xFE", 2);
  auto put = [&out](uint32_t unit) {
    out.push_back(char(unit & 0xFF));
    out.push_back(char(unit >> 8));
  };
  size_t i = 0;
  if (in.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;  // a UTF-8 mark is dropped
  while (i < in.size()) {
    const unsigned char c = (unsigned char)in[i];
    uint32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c, extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, extra = 3;
    } else {
      return false;
    }
    if (i + size_t(extra) >= in.size()) return false;  // cut short
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = (unsigned char)in[i + size_t(k)];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
    i += size_t(extra) + 1;
  }
  return true;
}

// key=value lines; '#' and ';' start comments, [sections] are ignored.
bool ReadLayout(const fs::path& path, std::map<std::string, std::string>& vars, std::string& error) {
  std::string text;
  if (!ReadAll(path, text)) {
    error = "cannot read " + path.string();
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto trim = [](std::string s) {
    const char* blanks = " \t\r";
    s.erase(0, s.find_first_not_of(blanks));
    s.erase(s.find_last_not_of(blanks) + 1);
    return s;
  };
  while (std::getline(lines, line)) {
    ++number;
    line = trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
    const size_t eq = line.find('=');
    const std::string key = eq == std::string::npos ? "" : trim(line.substr(0, eq));
    if (key.empty()) {
      error = path.string() + ":" + std::to_string(number) + ": expected NAME=value";
      return false;
    }
    vars[key] = trim(line.substr(eq + 1));
  }
  return true;
}

// Replaces every @NAME@ (NAME of letters, digits and '_') by its layout value.
bool Substitute(const std::string& in, const std::map<std::string, std::string>& vars, std::set<std::string>& used,
                std::string& out, std::string& missing) {
  out.clear();
  size_t i = 0;
  while (i < in.size()) {
    if (in[i] == '@') {
      size_t j = i + 1;
      while (j < in.size() && (std::isalnum((unsigned char)in[j]) || in[j] == '_')) ++j;
      if (j < in.size() && in[j] == '@' && j > i + 1) {
        const std::string name = in.substr(i + 1, j - i - 1);
        auto it = vars.find(name);
        if (it == vars.end()) {
          missing = name;
          return false;
        }
        used.insert(name);
        out += it->second;
        i = j + 1;
        continue;
      }
    }
    out += in[i++];
  }
  return true;
}

bool IsTextFile(const fs::path& p) {
  static const std::set<std::string> kExt = {".xml", ".inc", ".conf", ".color", ".ini"};
  return kExt.count(p.extension().string()) != 0;
}

class Builder {
 public:
  Builder(fs::path source, std::string size, imgconv::Format format, fs::path stage)
      : m_src(std::move(source)), m_size(std::move(size)), m_format(format), m_stage(std::move(stage)) {}

  bool Run() {
    if (!ReadLayout(m_src / "layout" / (m_size + ".ini"), m_vars, m_error)) return false;
    for (const char* folder : {"wnd", "res", "language"}) {
      if (!Texts(folder, std::string(folder) != "language")) return false;
    }
    if (!Images()) return false;
    if (!CheckBitmapConfs()) return false;
    for (const auto& v : m_vars) {
      if (!m_used.count(v.first)) std::fprintf(stderr, "datasetbuild: note: %s is not used by the %s layout\n", v.first.c_str(), m_size.c_str());
    }
    return true;
  }

  const std::string& Error() const { return m_error; }

 private:
  bool Texts(const std::string& folder, bool substitute) {
    const fs::path root = m_src / folder;
    if (!fs::is_directory(root)) return true;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      const fs::path rel = fs::relative(e.path(), m_src);
      if (!IsTextFile(e.path())) {
        m_error = rel.string() + ": not a text file of the dataset (.xml .inc .conf .color .ini)";
        return false;
      }
      std::string text, expanded, missing, utf16;
      if (!ReadAll(e.path(), text)) {
        m_error = "cannot read " + e.path().string();
        return false;
      }
      if (substitute && !Substitute(text, m_vars, m_used, expanded, missing)) {
        m_error = rel.string() + ": @" + missing + "@ is not in layout/" + m_size + ".ini";
        return false;
      }
      if (!Utf16LeWithBom(substitute ? expanded : text, utf16)) {
        m_error = rel.string() + ": not valid UTF-8";
        return false;
      }
      if (!WriteAll(m_stage / rel, utf16, m_error)) return false;
    }
    return true;
  }

  bool Images() {
    const fs::path root = m_src / "images" / m_size;
    if (!fs::is_directory(root)) {
      m_error = root.string() + " is missing";
      return false;
    }
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file() || e.path().extension() != ".png") continue;
      fs::path out = m_stage / "res" / "bitmap" / fs::relative(e.path(), root);
      out.replace_extension(".bmp");
      fs::create_directories(out.parent_path());
      if (!imgconv::ConvertFile(e.path().string(), out.string(), m_format, m_error)) return false;
    }
    return true;
  }

  // A bitmap configuration file names its bitmap by "src", relative to itself.
  bool CheckBitmapConfs() {
    const fs::path root = m_src / "res" / "bitmap";
    if (!fs::is_directory(root)) return true;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file() || e.path().extension() != ".conf") continue;
      std::string text;
      ReadAll(e.path(), text);
      std::istringstream lines(text);
      std::string line, src;
      while (std::getline(lines, line)) {
        const size_t b = line.find_first_not_of(" \t");
        if (b != std::string::npos && line.compare(b, 3, "src") == 0) {
          const size_t eq = line.find('=');
          if (eq != std::string::npos) src = line.substr(line.find_first_not_of(" \t", eq + 1));
        }
      }
      while (!src.empty() && (src.back() == '\r' || src.back() == ' ')) src.pop_back();
      for (char& c : src)
        if (c == '\\') c = '/';
      const fs::path rel = fs::relative(e.path(), m_src);
      if (src.empty()) {
        m_error = rel.string() + ": no src";
        return false;
      }
      const fs::path bmp = (m_stage / rel).parent_path() / src;
      if (!fs::is_regular_file(bmp)) {
        m_error = rel.string() + ": src " + src + " has no picture images/" + m_size + "/" +
                  fs::relative(bmp, m_stage / "res" / "bitmap").replace_extension(".png").string();
        return false;
      }
    }
    return true;
  }

  fs::path m_src;
  std::string m_size;
  imgconv::Format m_format;
  fs::path m_stage;
  std::map<std::string, std::string> m_vars;
  std::set<std::string> m_used;
  std::string m_error;
};

}  // namespace

int main(int argc, char** argv) {
  imgconv::Format format = imgconv::Format::Rgb565;
  if (argc == 6 && std::string(argv[1]) == "--depth") {
    const std::string depth = argv[2];
    if (depth == "32") {
      format = imgconv::Format::Argb32;
    } else if (depth != "16") {
      std::fprintf(stderr, "datasetbuild: --depth takes 16 or 32, not %s\n", depth.c_str());
      return 2;
    }
    argv += 2;
    argc -= 2;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: datasetbuild [--depth 16|32] SOURCE_DIR SIZE OUTPUT_DIR\n");
    return 2;
  }
  const fs::path output = fs::absolute(argv[3]);
  const fs::path stage = output.string() + ".new";
  std::error_code ec;
  fs::remove_all(stage, ec);
  Builder builder(argv[1], argv[2], format, stage);
  if (!builder.Run()) {
    std::fprintf(stderr, "datasetbuild: %s\n", builder.Error().c_str());
    fs::remove_all(stage, ec);
    return 1;
  }
  fs::remove_all(output, ec);  // a folder, or a pack file of the same name
  fs::rename(stage, output, ec);
  if (ec) {
    std::fprintf(stderr, "datasetbuild: cannot move %s to %s: %s\n", stage.c_str(), output.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}
