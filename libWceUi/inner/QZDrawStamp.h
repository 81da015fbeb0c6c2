// The draw stamp: a count, for the whole program, of the changes that can alter
// what a layer tree draws: layers and their tree, texts, styles and their parts,
// the bitmaps, fonts and colours by id, the pixels of any bitmap, the language, and
// every message that a window of the library handles (its handler may change
// anything). The records of layers, styles and background items count as changed
// whenever they are handed out, since they are changed in place, but not while the
// thread that takes them draws a layer tree: drawing is no change. A change counts
// where the state changes (a setter, or the accessor that hands a record out); an
// assignment or a setter built on those counts through them. A host window
// keeps its composed picture while the stamp stays as it was after its last
// drawing; any change, anywhere, makes it draw again.
#pragma once
#include <windows.h>

// Counts one change.
void WceUiDrawStateChanged();

// A record of a layer, a style or a background item handed out, which its taker
// may change in place: counted as a change, except while this thread draws a
// layer tree (a CWceUiDrawScope is alive), where the drawing reads the records it
// is handed out. What a drawing changes through a setter counts as ever; a host
// window takes its stamp after the drawing anyway.
void WceUiRecordHandedOut();

// Marks the drawing of a layer tree on this thread for its lifetime (nestable).
class CWceUiDrawScope {
 public:
  CWceUiDrawScope();
  ~CWceUiDrawScope();
  CWceUiDrawScope(const CWceUiDrawScope&) = delete;
  CWceUiDrawScope& operator=(const CWceUiDrawScope&) = delete;
};
// The count so far.
DWORD WceUiGetDrawStamp();

// A change that asks for a drawing (an invalidation, a new draw list): counted as
// a change and apart, so that a drawing during which one was asked for is not kept.
void WceUiRedrawAsked();
DWORD WceUiGetRedrawAsks();
