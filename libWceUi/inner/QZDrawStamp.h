// The draw stamp: a count, for the whole program, of the changes that can alter
// what a layer tree draws: layers and their tree, texts, styles and their parts,
// the controls' own state, the bitmaps, fonts and colours by id, the pixels of any
// bitmap, the language, an invalidation, and every message that a window of the
// library handles (its handler may change anything). The records of layers, styles
// and background items, and a style's list of items, count as changed whenever
// they are handed out, since they are changed in place, but not while the thread
// that takes them draws a layer tree: drawing is no change. A change counts where
// the state changes: in a setter (also one that writes a record whose accessor
// counts, since a layer may call it while the tree is drawn) and in the accessor
// that hands a record out; an assignment or a setter built on a counted setter
// counts through it.
//
// A host window keeps its composed picture after a drawing of the whole tree
// during which nothing changed but the pixels that the drawing itself wrote
// (CWceUiDrawWatch), and copies it again while the stamp stays as it was after
// that drawing; any change, anywhere, makes it draw again.
#pragma once
#include <windows.h>

// Counts one change.
void WceUiDrawStateChanged();

// Counts a change of a bitmap's pixels (or of its pixel record). While this thread
// draws a layer tree, it is the drawing's own writing (into the picture it makes,
// a cache of its own, a picture it loads): a CWceUiDrawWatch lets it pass.
void WceUiPixelsChanged();

// A record of a layer, a style or a background item (or a list of items) handed
// out, which its taker may change in place: counted as a change, except while
// this thread draws a layer tree (a CWceUiDrawScope is alive), where the drawing
// reads the records it is handed out. What a drawing changes through a setter
// counts as ever.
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

// Made before a drawing on this thread: whether, since then, nothing changed (on
// any thread) but the pixels that this thread wrote while it drew. A layer that
// changes something while the tree is drawn (a setter, an invalidation) may have
// changed what a layer drew before it, so that such a drawing is no picture of
// the tree to keep. Pixels that a drawing writes into a bitmap that an earlier
// layer of the same drawing showed are not told apart from its own.
class CWceUiDrawWatch {
 public:
  CWceUiDrawWatch();
  BOOL NothingElseChanged() const;

 private:
  DWORD m_dwStamp;
  DWORD m_dwOwnPixels;
};
