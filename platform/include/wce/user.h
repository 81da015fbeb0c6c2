// The window manager: windows, messages, timers, input, system metrics.
#pragma once
#include "types.h"

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
int GetSystemMetrics(int index);
