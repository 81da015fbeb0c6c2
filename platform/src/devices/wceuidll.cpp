// WceUiDll.dll of the unit: its decompressor is zlib's uncompress.
#include <wce/wceuidll.h>
#include <zlib.h>

int WceUiDllUncompress(BYTE* pDest, DWORD* pDestLen, const BYTE* pSource, DWORD nSourceLen) {
  if (pDest == nullptr || pDestLen == nullptr || (pSource == nullptr && nSourceLen != 0)) return Z_STREAM_ERROR;
  uLongf nDest = *pDestLen;
  int nResult = uncompress(pDest, &nDest, pSource, nSourceLen);
  *pDestLen = nResult == Z_OK ? (DWORD)nDest : 0;
  return nResult;
}
