#include "QZDrawStamp.h"

namespace {

volatile LONG g_nDrawStamp = 0;
volatile LONG g_nRedrawAsks = 0;

}  // namespace

void WceUiDrawStateChanged() { InterlockedIncrement(&g_nDrawStamp); }

DWORD WceUiGetDrawStamp() { return (DWORD)InterlockedCompareExchange(&g_nDrawStamp, 0, 0); }

void WceUiRedrawAsked() {
  InterlockedIncrement(&g_nRedrawAsks);
  InterlockedIncrement(&g_nDrawStamp);
}

DWORD WceUiGetRedrawAsks() { return (DWORD)InterlockedCompareExchange(&g_nRedrawAsks, 0, 0); }
