// Reading and writing the text of registry.reg.
#include "registry/reg_document.h"

#include <wcesim/unit.h>

#include <string_view>

namespace wcesim {
namespace {

const char kHeader[] = "REGEDIT4";
const size_t kMaxKeyDepth = 512;  // the root counts as the first level

// The registry's text is read through views of it: a line, a name or a value is
// copied only where it is kept.
std::string_view TrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Whether s starts with the lower-case word, ignoring the case of s.
bool StartsNoCase(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (tolower((unsigned char)s[i]) != word[i]) return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a line (blanks trimmed) goes on in the next one: a value line ending in '\'
// (long hex data). Any other line (a key line, a comment) never does.
bool GoesOn(std::string_view line) {
  return !line.empty() && line.back() == '\\' && (line[0] == '"' || line[0] == '@');
}

// Whether a line (blanks trimmed) can go on a value line: more hex data. A key line,
// a value line or a comment never can.
bool GoesOnWith(std::string_view next) { return !next.empty() && HexDigit(next[0]) >= 0; }

// Writes a line kept as it was read. One that ends in '\' is followed by a blank
// line, which ends it, so that it never takes in the line written after it.
void WriteRaw(const std::string& raw, std::string& out) {
  out += raw;
  out += GoesOn(TrimBlanks(raw)) ? "\n\n" : "\n";
}

// Reads a quoted string at s[pos] (which is '"'), with \\ and \" escapes; pos ends
// after the closing quote. Another backslash is kept as it is.
bool ReadQuoted(std::string_view s, size_t& pos, std::string& out) {
  if (pos >= s.size() || s[pos] != '"') return false;
  ++pos;
  out.clear();
  while (pos < s.size()) {
    // The characters up to the next quote or backslash, appended at once.
    size_t stop = pos;
    while (stop < s.size() && s[stop] != '"' && s[stop] != '\\') ++stop;
    out.append(s.data() + pos, stop - pos);
    pos = stop;
    if (pos == s.size()) break;
    char c = s[pos++];
    if (c == '"') return true;
    if (pos < s.size() && (s[pos] == '\\' || s[pos] == '"')) c = s[pos++];
    out += c;
  }
  return false;
}

void SkipBlanks(std::string_view s, size_t& pos) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
}

// "01,02, ff" -> bytes.
bool ReadHexBytes(std::string_view s, std::vector<BYTE>& out) {
  out.clear();
  out.reserve(s.size() / 2 + 1);  // a byte takes a digit and a comma at least
  size_t pos = 0;
  SkipBlanks(s, pos);
  if (pos == s.size()) return true;
  for (;;) {
    SkipBlanks(s, pos);
    int hi = pos < s.size() ? HexDigit(s[pos]) : -1;
    if (hi < 0) return false;
    ++pos;
    int lo = pos < s.size() ? HexDigit(s[pos]) : -1;
    int byte = hi;
    if (lo >= 0) {
      byte = hi * 16 + lo;
      ++pos;
    }
    out.push_back((BYTE)byte);
    SkipBlanks(s, pos);
    if (pos == s.size()) return true;
    if (s[pos] != ',') return false;
    ++pos;
    SkipBlanks(s, pos);
    if (pos == s.size()) return true;  // a trailing comma
  }
}

std::vector<BYTE> TextBytes(const std::u16string& text) {
  std::vector<BYTE> bytes(text.size() * 2 + 2, 0);  // the terminator's two zero bytes last
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = (BYTE)(text[i] & 0xFF);
    bytes[2 * i + 1] = (BYTE)(text[i] >> 8);
  }
  return bytes;
}

// Parses one value line (continuations already joined). False with why set.
bool ParseValueLine(std::string_view line, RegValue& value, bool& isDelete, std::string& why) {
  size_t pos = 0;
  std::string name;
  if (line[0] == '@') {
    pos = 1;
  } else if (!ReadQuoted(line, pos, name)) {
    why = "value name without closing quote";
    return false;
  }
  SkipBlanks(line, pos);
  if (pos >= line.size() || line[pos] != '=') {
    why = "no '=' after the value name";
    return false;
  }
  ++pos;
  SkipBlanks(line, pos);
  std::string_view rest = line.substr(pos);
  value.name = FromUtf8(name);
  isDelete = false;
  if (rest == "-") {
    isDelete = true;
    return true;
  }
  if (!rest.empty() && rest[0] == '"') {
    size_t p = 0;
    std::string text;
    if (!ReadQuoted(rest, p, text)) {
      why = "string without closing quote";
      return false;
    }
    SkipBlanks(rest, p);
    if (p != rest.size()) {
      why = "text after the closing quote";
      return false;
    }
    value.type = REG_SZ;
    value.data = TextBytes(FromUtf8(text));
    return true;
  }
  if (StartsNoCase(rest, "dword:")) {
    std::string_view digits = TrimBlanks(rest.substr(6));
    if (digits.empty() || digits.size() > 8) {
      why = "dword needs 1 to 8 hex digits";
      return false;
    }
    DWORD v = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) {
        why = "dword needs 1 to 8 hex digits";
        return false;
      }
      v = v * 16 + (DWORD)d;
    }
    value.type = REG_DWORD;
    value.data = {(BYTE)v, (BYTE)(v >> 8), (BYTE)(v >> 16), (BYTE)(v >> 24)};
    return true;
  }
  if (StartsNoCase(rest, "hex")) {
    size_t p = 3;
    DWORD type = REG_BINARY;
    if (p < rest.size() && rest[p] == '(') {
      size_t close = rest.find(')', p);
      if (close == std::string_view::npos || close == p + 1 || close - p - 1 > 8) {
        why = "bad hex(type)";
        return false;
      }
      type = 0;
      for (size_t i = p + 1; i < close; ++i) {
        int d = HexDigit(rest[i]);
        if (d < 0) {
          why = "bad hex(type)";
          return false;
        }
        type = type * 16 + (DWORD)d;
      }
      p = close + 1;
    }
    if (p >= rest.size() || rest[p] != ':') {
      why = "no ':' after hex";
      return false;
    }
    if (!ReadHexBytes(rest.substr(p + 1), value.data)) {
      why = "bad hex bytes";
      return false;
    }
    value.type = type;
    return true;
  }
  why = "unknown value data";
  return false;
}

std::string Quote(const std::u16string& text) {
  std::string out = "\"";
  for (char c : ToUtf8(text)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The text of REG_SZ data when it can be written as a quoted string: one
// terminator at the end, no other NUL, no control characters, no lone surrogates.
bool PlainText(const std::vector<BYTE>& data, std::u16string& text) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  size_t n = data.size() / 2 - 1;
  if (data[n * 2] != 0 || data[n * 2 + 1] != 0) return false;
  text.clear();
  for (size_t i = 0; i < n; ++i) {
    char16_t c = (char16_t)(data[i * 2] | (data[i * 2 + 1] << 8));
    if (c < 0x20 || c == 0x7F) return false;
    text += c;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

const char kHexDigits[] = "0123456789abcdef";

// The digits of a number in lower-case hex: at least minDigits of them, zeros in front.
void AppendHex(std::string& out, DWORD n, int minDigits) {
  char buf[8];
  int len = 0;
  do {
    buf[len++] = kHexDigits[n & 0xF];
    n >>= 4;
  } while (n != 0 || len < minDigits);
  while (len > 0) out += buf[--len];
}

// A value's line. The bytes of a hex value are written digit by digit: a registry
// change writes every value of the file again (the time zones' 44-byte "TZI" among
// them), and a formatted print of each byte was most of the writing.
std::string ValueLine(const RegValue& v) {
  std::string line = v.name.empty() ? "@" : Quote(v.name);
  line += '=';
  std::u16string text;
  if (v.type == REG_SZ && PlainText(v.data, text)) return line + Quote(text);
  if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD d = (DWORD)v.data[0] | ((DWORD)v.data[1] << 8) | ((DWORD)v.data[2] << 16) | ((DWORD)v.data[3] << 24);
    line += "dword:";
    AppendHex(line, d, 8);
    return line;
  }
  if (v.type == REG_BINARY) {
    line += "hex:";
  } else {
    line += "hex(";
    AppendHex(line, v.type, 1);
    line += "):";
  }
  size_t at = line.size();
  line.resize(at + (v.data.empty() ? 0 : v.data.size() * 3 - 1));
  for (size_t i = 0; i < v.data.size(); ++i) {
    if (i) line[at++] = ',';
    line[at++] = kHexDigits[v.data[i] >> 4];
    line[at++] = kHexDigits[v.data[i] & 0xF];
  }
  return line;
}

void WriteKey(const RegKeyNode& node, const std::string& path, int depth, std::string& out) {
  // A root is written when it holds values or nothing at all; else its keys name it.
  if (depth > 1 || !node.items.empty() || node.children.empty()) {
    // A key whose root name starts with '-' is written after a '\', which names no
    // key, so that it does not read back as the removal of a key.
    out += (path[0] == '-' ? "[\\" : "[") + path + "]\n";
    // Lines after an unreadable key line come last, so that they never swallow a
    // value of this key when the file is read again.
    for (const RegKeyNode::Item& item : node.items)
      if (item.isRaw && !item.afterBadKey)
        WriteRaw(item.raw, out);
      else if (!item.isRaw) {
        out += ValueLine(item.value);
        out += '\n';
      }
    for (const RegKeyNode::Item& item : node.items)
      if (item.afterBadKey) WriteRaw(item.raw, out);
    out += "\n";
  }
  for (const auto& child : node.children) WriteKey(*child, path + "\\" + ToUtf8(child->name), depth + 1, out);
}

}  // namespace

std::vector<std::u16string> SplitRegPath(const std::u16string& path) {
  std::vector<std::u16string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// ---- RegKeyNode ----

namespace {

// Below this many subkeys or values a name is looked for along them.
const size_t kIndexedFrom = 16;

std::u16string Folded(const std::u16string& name) {
  std::u16string folded(name);
  for (char16_t& c : folded) c = FoldCase(c);
  return folded;
}

}  // namespace

template <class NameAt>
size_t RegKeyNode::NameIndex::Find(size_t count, const NameAt& nameAt, const std::u16string& name) {
  if (count < kIndexedFrom) {
    for (size_t i = 0; i < count; ++i)
      if (const std::u16string* n = nameAt(i); n && EqualNoCase(*n, name)) return i;
    return count;
  }
  if (covered > count) *this = NameIndex();
  for (; covered < count; ++covered)
    if (const std::u16string* n = nameAt(covered)) at.emplace(Folded(*n), covered);
  auto it = at.find(Folded(name));
  return it == at.end() ? count : it->second;
}

size_t RegKeyNode::ChildPos(const std::u16string& childName) const {
  return m_childIndex.Find(
      children.size(), [this](size_t i) -> const std::u16string* { return &children[i]->name; }, childName);
}

RegKeyNode* RegKeyNode::Child(const std::u16string& childName) const {
  const size_t pos = ChildPos(childName);
  return pos < children.size() ? children[pos].get() : nullptr;
}

RegKeyNode* RegKeyNode::AddChild(const std::u16string& childName) {
  children.push_back(std::make_unique<RegKeyNode>());
  children.back()->name = childName;
  return children.back().get();
}

bool RegKeyNode::RemoveChild(const std::u16string& childName) {
  const size_t pos = ChildPos(childName);
  if (pos == children.size()) return false;
  children.erase(children.begin() + (std::ptrdiff_t)pos);
  m_childIndex.Removed(pos, Folded(childName));
  return true;
}

size_t RegKeyNode::ValuePos(const std::u16string& valueName) const {
  return m_valueIndex.Find(
      items.size(),
      [this](size_t i) -> const std::u16string* { return items[i].isRaw ? nullptr : &items[i].value.name; },
      valueName);
}

RegValue* RegKeyNode::Value(const std::u16string& valueName) {
  const size_t pos = ValuePos(valueName);
  return pos < items.size() ? &items[pos].value : nullptr;
}

void RegKeyNode::SetValue(RegValue value) {
  if (RegValue* v = Value(value.name)) {
    v->type = value.type;
    v->data = std::move(value.data);
    return;
  }
  Item item;
  item.value = std::move(value);
  items.push_back(std::move(item));
}

bool RegKeyNode::RemoveValue(const std::u16string& valueName) {
  const size_t pos = ValuePos(valueName);
  if (pos == items.size()) return false;
  items.erase(items.begin() + (std::ptrdiff_t)pos);
  m_valueIndex.Removed(pos, Folded(valueName));
  return true;
}

std::vector<const RegValue*> RegKeyNode::Values() const {
  std::vector<const RegValue*> values;
  for (const Item& item : items)
    if (!item.isRaw) values.push_back(&item.value);
  return values;
}

// ---- RegDocument ----

RegDocument::RegDocument(const std::string& text, std::vector<std::string>* problems) { Parse(text, problems); }

RegKeyNode* RegDocument::Find(const std::vector<std::u16string>& path) const {
  const RegKeyNode* node = &m_top;
  for (const std::u16string& name : path) {
    node = node->Child(name);
    if (!node) return nullptr;
  }
  return const_cast<RegKeyNode*>(node);
}

RegKeyNode* RegDocument::Create(const std::vector<std::u16string>& path, bool* created) {
  RegKeyNode* node = &m_top;
  bool made = false;
  for (const std::u16string& name : path) {
    RegKeyNode* child = node->Child(name);
    if (!child) {
      child = node->AddChild(name);
      made = true;
    }
    node = child;
  }
  if (created) *created = made;
  return node;
}

bool RegDocument::Remove(const std::vector<std::u16string>& path) {
  if (path.empty()) return false;
  std::vector<std::u16string> parentPath(path.begin(), path.end() - 1);
  RegKeyNode* parent = Find(parentPath);
  return parent && parent->RemoveChild(path.back());
}

void RegDocument::Parse(const std::string& text, std::vector<std::string>* problems) {
  // Physical lines, without a byte order mark and CRs at their ends.
  std::vector<std::string_view> lines;
  lines.reserve(text.size() / 32 + 1);
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string_view line(text.data() + start, nl - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = nl + 1;
  }

  RegKeyNode* current = nullptr;  // the key whose lines follow
  bool lost = false;              // after an unreadable key line: lines are kept, not read
  bool headerNext = true;         // nothing but comments so far: the header may come
  auto keepRaw = [&](std::string_view raw) {
    if (current) {
      RegKeyNode::Item item;
      item.isRaw = true;
      item.afterBadKey = lost;
      item.raw = std::string(raw);
      current->items.push_back(std::move(item));
    } else {
      m_preamble.emplace_back(raw);
    }
  };
  auto report = [&](size_t n, const std::string& why) {
    if (problems)
      problems->push_back("line " + std::to_string(n + 1) + ": " + why + ": " + std::string(lines[n]) + " (kept, not read)");
  };
  // A file written here always ends in a line end; one without it was cut off (or
  // written by hand). Its last line is read as it stands.
  if (problems && !lines.empty() && text.back() != '\n' && !TrimBlanks(lines.back()).empty())
    problems->push_back("line " + std::to_string(lines.size()) + ": no line end, the file may be cut off: " +
                        std::string(lines.back()));

  std::string joinedRaw, joinedLine;  // a line that goes on in the next ones, joined
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t first = i;
    std::string_view raw = lines[i];
    std::string_view line = TrimBlanks(raw);
    // A value line ending in '\' goes on in the next one when that holds more hex data.
    if (GoesOn(line) && i + 1 < lines.size() && GoesOnWith(TrimBlanks(lines[i + 1]))) {
      joinedRaw.assign(raw);
      joinedLine.assign(line);
      while (GoesOn(joinedLine) && i + 1 < lines.size() && GoesOnWith(TrimBlanks(lines[i + 1]))) {
        ++i;
        joinedRaw += '\n';
        joinedRaw += lines[i];
        joinedLine.pop_back();
        joinedLine += TrimBlanks(lines[i]);
      }
      raw = joinedRaw;
      line = joinedLine;
    }
    if (line.empty()) continue;
    if (line[0] == ';') {
      keepRaw(raw);
      continue;
    }
    if (headerNext && (line == kHeader || line == "Windows Registry Editor Version 5.00")) {
      headerNext = false;
      continue;
    }
    headerNext = false;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) {
        report(first, "key line without closing ']'");
        lost = true;
        keepRaw(raw);
        continue;
      }
      std::u16string path = FromUtf8(std::string(line.substr(1, line.size() - 2)));
      bool remove = !path.empty() && path[0] == u'-';
      std::vector<std::u16string> names = SplitRegPath(remove ? path.substr(1) : path);
      if (names.empty()) {
        report(first, "key line without a name");
        lost = true;
        keepRaw(raw);
        continue;
      }
      // The registry's tree is at most 512 levels deep. A deeper key (a damaged line)
      // would be written back with the whole path of each of its levels.
      if (!remove && names.size() > kMaxKeyDepth) {
        report(first, "key deeper than " + std::to_string(kMaxKeyDepth) + " levels");
        lost = true;
        keepRaw(raw);
        continue;
      }
      lost = false;
      if (remove) {
        Remove(names);
        current = nullptr;
        lost = true;  // values after a removal have no key; they are kept as they are
        continue;
      }
      current = Create(names);
      continue;
    }
    if (lost || !current) {
      report(first, lost ? "line after an unreadable key line" : "line outside a key");
      keepRaw(raw);
      continue;
    }
    if (line[0] != '"' && line[0] != '@') {
      report(first, "not a value line");
      keepRaw(raw);
      continue;
    }
    RegValue value;
    bool isDelete = false;
    std::string why;
    if (!ParseValueLine(line, value, isDelete, why)) {
      report(first, why);
      keepRaw(raw);
      continue;
    }
    if (isDelete)
      current->RemoveValue(value.name);
    else
      current->SetValue(std::move(value));
  }
}

std::string RegDocument::Text() const {
  std::string out = std::string(kHeader) + "\n";
  for (const std::string& line : m_preamble) WriteRaw(line, out);
  out += "\n";
  for (const auto& root : m_top.children) WriteKey(*root, ToUtf8(root->name), 1, out);
  return out;
}

}  // namespace wcesim
