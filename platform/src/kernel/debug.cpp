// Debug output. Placeholder: to stderr when WCE_DEBUG_STDERR is set.
#include <windows.h>
#include <cstdio>
#include <cstdlib>

void OutputDebugStringW(LPCWSTR text) {
  if (!text || !getenv("WCE_DEBUG_STDERR")) return;
  for (; *text; ++text) fputc(*text < 0x80 ? (int)*text : '?', stderr);
}
