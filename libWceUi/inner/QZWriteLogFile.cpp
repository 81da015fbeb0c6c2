// Placeholder until the log file is written: lines are dropped.
#include "QZWriteLogFile.h"

void QzWriteLogW(int, LPCWSTR, ...) {}
void QzWriteLogA(int, LPCSTR, ...) {}
