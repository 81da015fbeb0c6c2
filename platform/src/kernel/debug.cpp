// Debug output: to the unit's journal as "debug", one line per call, and to stderr
// when WCE_DEBUG_STDERR is set.
#include <wcesim/unit.h>

#include <cstdio>
#include <cstdlib>

#include <windows.h>

void OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  std::string utf8 = wcesim::ToUtf8(text);
  wcesim::Journal("debug", utf8);
  if (getenv("WCE_DEBUG_STDERR")) {
    // The same single line as in the journal.
    std::string line;
    bool pendingBreak = false;
    for (char c : utf8) {
      if (c == '\r' || c == '\n') {
        pendingBreak = !line.empty();
        continue;
      }
      if (pendingBreak) line += ' ';
      pendingBreak = false;
      line += c;
    }
    line += '\n';
    fputs(line.c_str(), stderr);
  }
}
