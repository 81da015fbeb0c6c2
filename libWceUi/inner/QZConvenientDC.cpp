/*
 * Creates the memory context on construction and deletes it on destruction, unless creation
 * failed.
 */
#include "QZConvenientDC.h"
#include "QZCheck.h"

QZConvenientDC::QZConvenientDC(HDC hDC) : m_hDC(CreateCompatibleDC(hDC)) { QZ_ASSERT(0 != m_hDC); }

QZConvenientDC::~QZConvenientDC() {
  if (m_hDC != NULL) DeleteDC(m_hDC);
  m_hDC = NULL;
}
