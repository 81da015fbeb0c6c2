/*
 * Counts drawing-relevant changes in one program-wide stamp, and pixel changes made inside a draw
 * scope also in a per-thread count; a watch compares how far both have moved.
 */
#include "QZDrawStamp.h"

namespace {

volatile LONG g_nDrawStamp = 0;
thread_local int t_nDrawing = 0;         // draw scopes alive on this thread
thread_local DWORD t_dwOwnPixels = 0;    // pixel changes counted while this thread drew

}  // namespace

void WceUiDrawStateChanged() { InterlockedIncrement(&g_nDrawStamp); }

void WceUiPixelsChanged() {
  if (t_nDrawing != 0) ++t_dwOwnPixels;
  InterlockedIncrement(&g_nDrawStamp);
}

void WceUiRecordHandedOut() {
  if (t_nDrawing == 0) InterlockedIncrement(&g_nDrawStamp);
}

CWceUiDrawScope::CWceUiDrawScope() { ++t_nDrawing; }
CWceUiDrawScope::~CWceUiDrawScope() { --t_nDrawing; }

DWORD WceUiGetDrawStamp() { return (DWORD)InterlockedCompareExchange(&g_nDrawStamp, 0, 0); }

CWceUiDrawWatch::CWceUiDrawWatch() : m_dwStamp(WceUiGetDrawStamp()), m_dwOwnPixels(t_dwOwnPixels) {}

BOOL CWceUiDrawWatch::NothingElseChanged() const {
  // If the stamp goes from 10 to 13 and own pixels from 4 to 7, 3 == 3 gives TRUE; one setter call
  // more makes it 4 and FALSE.
  return WceUiGetDrawStamp() - m_dwStamp == t_dwOwnPixels - m_dwOwnPixels;
}
