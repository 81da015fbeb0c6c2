#include "QZDrawStamp.h"

namespace {

volatile LONG g_nDrawStamp = 0;
volatile LONG g_nRedrawAsks = 0;
thread_local int t_nDrawing = 0;  // draw scopes alive on this thread

}  // namespace

void WceUiDrawStateChanged() { InterlockedIncrement(&g_nDrawStamp); }

void WceUiRecordHandedOut() {
  if (t_nDrawing == 0) InterlockedIncrement(&g_nDrawStamp);
}

CWceUiDrawScope::CWceUiDrawScope() { ++t_nDrawing; }
CWceUiDrawScope::~CWceUiDrawScope() { --t_nDrawing; }

DWORD WceUiGetDrawStamp() { return (DWORD)InterlockedCompareExchange(&g_nDrawStamp, 0, 0); }

void WceUiRedrawAsked() {
  InterlockedIncrement(&g_nRedrawAsks);
  InterlockedIncrement(&g_nDrawStamp);
}

DWORD WceUiGetRedrawAsks() { return (DWORD)InterlockedCompareExchange(&g_nRedrawAsks, 0, 0); }
