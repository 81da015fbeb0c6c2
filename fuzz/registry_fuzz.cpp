// The text of registry.reg on arbitrary bytes. Reading, writing back and reading again
// gives the same keys, values and unreadable lines (a kept line never turns into a
// value, nor swallows one), and the text written the second time is the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <wcesim/unit.h>

#include "../platform/src/registry/reg_document.h"

namespace {

using wcesim::RegDocument;
using wcesim::RegKeyNode;

// Every key with its values and kept lines, in a form that compares. Kept lines that
// follow an unreadable key line are listed after the others, where writing puts them.
void Walk(const RegKeyNode& node, const std::string& path, std::vector<std::string>& out) {
  out.push_back("[" + path + "]");
  for (const RegKeyNode::Item& item : node.items)
    if (!item.isRaw) {
      std::string v = "value " + wcesim::ToUtf8(item.value.name) + " " + std::to_string(item.value.type) + ":";
      for (BYTE b : item.value.data) v += std::to_string(b) + ",";
      out.push_back(v);
    }
  for (bool after : {false, true})
    for (const RegKeyNode::Item& item : node.items)
      if (item.isRaw && item.afterBadKey == after) out.push_back("raw " + item.raw);
  for (const auto& child : node.children) Walk(*child, path + "\\" + wcesim::ToUtf8(child->name), out);
}

std::vector<std::string> Contents(const RegDocument& doc) {
  std::vector<std::string> out;
  Walk(*doc.Find({}), "", out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<std::string> problems;
  RegDocument first(std::string((const char*)data, size), &problems);
  const std::string text = first.Text();
  RegDocument again(text);
  if (Contents(again) != Contents(first)) abort();
  if (again.Text() != text) abort();
  return 0;
}
