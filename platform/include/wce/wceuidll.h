// WceUiDll.dll: the decompressor that the UI library uses for the items of
// ".pack" files (imported by ordinal 2 on the device).
#pragma once
#include "types.h"

// Decompresses the zlib stream of nSourceLen bytes at pSource into pDest, which
// has room for *pDestLen bytes. Returns 0 on success with *pDestLen set to the
// number of bytes produced; any other value is a failure (corrupt data, or a
// destination that is too small).
int WceUiDllUncompress(BYTE* pDest, DWORD* pDestLen, const BYTE* pSource, DWORD nSourceLen);
