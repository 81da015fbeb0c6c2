// CQuickStack<T>: a stack of at most MAX_QUICK_STACK entries inside its owner's
// frame, so that the tree walks run without recursion and without heap memory.
#pragma once
#include <windows.h>
#include "QZCheck.h"

const int MAX_QUICK_STACK = 64;

template <class T>
class CQuickStack {
 public:
  CQuickStack() : m_nStack(0) {}

  // Copies the entry onto the stack; FALSE (stack unchanged) when it is full.
  BOOL Push(const T& entry) {
    if (!QZ_ASSERT(m_nStack < MAX_QUICK_STACK)) return FALSE;
    m_Stack[m_nStack++] = entry;
    return TRUE;
  }
  // Copies the top entry out and drops it; FALSE on an empty stack.
  BOOL Pop(T& entry) {
    if (m_nStack <= 0) return FALSE;
    entry = m_Stack[--m_nStack];
    return TRUE;
  }
  // The top entry; the stack must not be empty (callers test IsStackEmpty first).
  T& GetTop() {
    if (!QZ_ASSERT(!IsStackEmpty())) return m_Stack[0];
    return m_Stack[m_nStack - 1];
  }
  BOOL IsStackEmpty() const { return m_nStack == 0; }
  int GetDepth() const { return m_nStack; }

 private:
  T m_Stack[MAX_QUICK_STACK];
  int m_nStack;
};

class CWceUiXmlElem;
class CWceUiLayer;

// A stack entry of the layer creation walk: the XML element whose children are to
// be created, and the layer that becomes their parent.
struct CWceUiXmlLayerPair {
  CWceUiXmlLayerPair() : m_pXmlElem(NULL), m_pLayer(NULL) {}
  CWceUiXmlLayerPair(CWceUiXmlElem* pXmlElem, CWceUiLayer* pLayer) : m_pXmlElem(pXmlElem), m_pLayer(pLayer) {}

  CWceUiXmlElem* m_pXmlElem;
  CWceUiLayer* m_pLayer;
};
