// The Windows CE platform as the unit's programs see it.
#pragma once
#include "wce/types.h"
#include "wce/crt.h"
#include "wce/kernel.h"
#include "wce/fileapi.h"
#include "wce/gdi.h"
#include "wce/user.h"
#include "wce/dialogs.h"
#include "wce/registry.h"
#include "wce/devices.h"
#include "wce/sound.h"
#include "wce/com.h"
#include "wce/resources.h"
