// Registers the library's bitmap and window animation classes that the program
// creates only by name (from style files and the animation name list), so that
// they are present in the program. The registrations are the static objects of
// the headers, in this order.
#include "WceUi32Bitmap.h"
#include "WceUi565Bitmap.h"
#include "WceUiWndAnimate.h"
#include "WceUiBarnAni.h"
#include "WceUiBlendAni.h"
#include "WceUiSliderAni.h"
#include "WceUiComeAni.h"
#include "WceUiGoAni.h"
