#pragma once
#include <windows.h>
#include "wce/msgqueue.h"
