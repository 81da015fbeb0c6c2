// The block pool of the inner containers. A block is a link word followed by
// room for nMax records; a container keeps its blocks in a chain, newest first,
// and never returns a single record to the heap: all blocks go back together.
#pragma once
#include <windows.h>

// A position of the inner containers: one word. NULL means that nothing follows;
// QZ_BEFORE_START_POSITION stands before the first association of a map.
typedef struct QZPositionTag* QZPOSITION;
#define QZ_BEFORE_START_POSITION ((QZPOSITION)(UINT_PTR)-1)

struct QZPlex {
  QZPlex* pNext;

  // The first record of this block, just behind the link word.
  void* data() { return this + 1; }

  // Allocates one block of nMax records of cbElement bytes, puts it at the front of
  // the chain and returns it; NULL (chain unchanged) when the heap is exhausted or
  // the size does not fit in memory.
  static QZPlex* Create(QZPlex*& pHead, UINT_PTR nMax, UINT_PTR cbElement);
  // Frees this block and every block behind it.
  void FreeDataChain();
};

// The heap of the inner containers (blocks, bucket arrays, key copies, arrays).
// Returns NULL when the heap is exhausted.
void* QzInnerAlloc(size_t cb);
void QzInnerFree(void* p);

// For tests of exhaustion: the next nAllowed inner allocations succeed and every
// one after them fails; a negative count lets all succeed again.
void QzInnerAllocFailAfter(int nAllowed);
