// Local memory: fixed blocks from the C heap.
#include <cstdlib>

#include <windows.h>

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  // A zero-byte request still gets a block of its own, as on the device.
  void* p = (flags & LMEM_ZEROINIT) ? calloc(1, bytes ? bytes : 1) : malloc(bytes ? bytes : 1);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

HLOCAL LocalFree(HLOCAL mem) {
  free(mem);
  return NULL;
}
