// Hue shift and grey of whole bitmaps, in place, for both depths; the
// single-colour forms; and the rectangle copy of the animations' last frame.
//
// A hue shift turns each pixel's hue by a number of degrees while keeping its
// strongest and weakest channel; grey pixels stay as they are. A 16-bit pixel
// is grey when its red and blue equal the upper five bits of its green, so
// white and every light grey are grey too.
#pragma once
#include <windows.h>
#include "QZBmp.h"

class CWceUiGenericBitmap;

// nOffsetHue is -180..180 and not 0 (checked by the caller).
void QzBmp565SetHSLOffsetHue(CQzBmpData* pData, int nOffsetHue);
void QzBmp32SetHSLOffsetHue(CQzBmpData* pData, int nOffsetHue);
void QzBmp565SetGray(CQzBmpData* pData);
void QzBmp32SetGray(CQzBmpData* pData);

WORD WceUiSetHSLOffsetHue565(WORD wColor, int nOffsetHue, int* pnOldHue, int* pnNewHue);
DWORD WceUiSetHSLOffsetHue32(DWORD dwColor, int nOffsetHue, int* pnOldHue, int* pnNewHue);

BOOL QzCopyBmpRect(CWceUiGenericBitmap* pDstBmp, CWceUiGenericBitmap* pSrcBmp, LPCRECT lpRect);
