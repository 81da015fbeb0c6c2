// The script's lines on arbitrary bytes: every line is parsed into a step, or refused
// with a reason.
#include <wcesim/script.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string text((const char*)data, size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    wcesim::ScriptStep step;
    std::string error;
    if (!wcesim::ParseScriptLine(text.substr(start, end - start), step, error) && error.empty()) abort();
    start = end + 1;
  }
  return 0;
}
