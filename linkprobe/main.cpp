// linkprobe's entry point.
#include "linkprobe.h"

int main(int argc, char** argv) { return WceWinMain(argc, argv, WinMain); }
