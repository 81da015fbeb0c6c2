/*
 * Hands out zeroless heap blocks linked into a chain and frees a chain in one walk; all
 * allocations pass through one malloc wrapper that a countdown can make return NULL.
 */
#include "QZPlex.h"
#include <cstdint>
#include <cstdlib>

namespace {
int g_nAllocsBeforeFailure = -1;  // negative: no failure injected
}

void* QzInnerAlloc(size_t cb) {
  if (g_nAllocsBeforeFailure == 0) return NULL;
  if (g_nAllocsBeforeFailure > 0) --g_nAllocsBeforeFailure;
  return malloc(cb ? cb : 1);
}

void QzInnerFree(void* p) { free(p); }

void QzInnerAllocFailAfter(int nAllowed) { g_nAllocsBeforeFailure = nAllowed < 0 ? -1 : nAllowed; }

QZPlex* QZPlex::Create(QZPlex*& pHead, UINT_PTR nMax, UINT_PTR cbElement) {
  if (nMax == 0 || cbElement == 0) return NULL;
  // Dividing keeps the test itself from wrapping, as nMax * cbElement could.
  if (nMax > (SIZE_MAX - sizeof(QZPlex)) / cbElement) return NULL;
  QZPlex* p = (QZPlex*)QzInnerAlloc(sizeof(QZPlex) + nMax * cbElement);
  if (p == NULL) return NULL;
  p->pNext = pHead;
  pHead = p;
  return p;
}

void QZPlex::FreeDataChain() {
  QZPlex* p = this;
  while (p != NULL) {
    QZPlex* pNext = p->pNext;
    QzInnerFree(p);
    p = pNext;
  }
}
