// The start-up of programs: the command line made from the arguments, for WinMain
// and for the class library's start-up alike.
#include <wcesim/unit.h>

#include <string>

#include <windows.h>

LPWSTR WceCommandLine(int argc, char** argv) {
  static std::u16string* text = new std::u16string;  // lives as long as the process
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  *text = wcesim::FromUtf8(joined);
  return &(*text)[0];
}

int WceWinMain(int argc, char** argv, WCE_WINMAIN winMain) {
  wcesim::JournalRun(argc, argv);
  return winMain(GetModuleHandleW(NULL), NULL, WceCommandLine(argc, argv), SW_SHOW);
}
