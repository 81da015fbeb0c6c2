// linkprobe's entry: the arguments joined by blanks make the command line that
// WinMain gets, as on the device.
#include <string>
#include <vector>

#include "linkprobe.h"

int main(int argc, char** argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  std::vector<WCHAR> cmdLine(joined.size() + 1, 0);
  if (!joined.empty())
    MultiByteToWideChar(CP_UTF8, 0, joined.c_str(), (int)joined.size(), cmdLine.data(), (int)joined.size());
  return WinMain(GetModuleHandleW(NULL), NULL, cmdLine.data(), SW_SHOW);
}
