// The settings program's entry: the application object and the framework's start-up.
#include "SetApp.h"

CSetApp theApp;

int main(int argc, char** argv) { return WceMfcMain(argc, argv); }
