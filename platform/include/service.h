// Control codes that every service of the unit answers.
#pragma once
#include <windows.h>

#define IOCTL_SERVICE_START 0x01040004
#define IOCTL_SERVICE_STOP 0x01040008
