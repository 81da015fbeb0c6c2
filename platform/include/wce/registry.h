// Filled by its area of the platform.
#pragma once
#include "types.h"
