// The camera viewer's entry point.
#include "capture.h"

int main(int argc, char** argv) { return WceWinMain(argc, argv, WinMain); }
