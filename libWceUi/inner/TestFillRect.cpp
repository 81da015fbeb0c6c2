#include "TestFillRect.h"
#include <cstring>
#include <new>
#include "QZCheck.h"

CTestFillRect::CTestFillRect()
    : m_nWidth(0), m_nHeight(0), m_nStride(0), m_nSize(0), m_lpMem(NULL), m_lpDstMem(NULL) {}

CTestFillRect::~CTestFillRect() { Free(); }

BOOL CTestFillRect::Init(int nWidth, int nHeight) {
  if (!QZ_CHECK(nWidth > 0) || !QZ_CHECK(nHeight > 0) || !QZ_CHECK(NULL == m_lpMem)) return FALSE;
  const int nStride = (nWidth + 3) & ~3;
  if (!QZ_CHECK(nHeight <= 0x7FFFFFFF / nStride)) return FALSE;
  m_lpMem = new (std::nothrow) BYTE[(size_t)nStride * nHeight];
  m_lpDstMem = new (std::nothrow) BYTE[nStride];
  if (!QZ_CHECK(NULL != m_lpMem && NULL != m_lpDstMem)) {
    Free();
    return FALSE;
  }
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  m_nStride = nStride;
  m_nSize = nStride * nHeight;
  memset(m_lpMem, 0, (size_t)m_nSize);
  memset(m_lpDstMem, 0xFF, (size_t)nStride);
  // The padding at the end of every row counts as covered, so that whole-word
  // tests ignore it.
  if (nStride > nWidth)
    for (int y = 0; y < nHeight; ++y) memset(m_lpMem + (size_t)y * nStride + nWidth, 0xFF, (size_t)(nStride - nWidth));
  return TRUE;
}

void CTestFillRect::Free() {
  delete[] m_lpMem;
  delete[] m_lpDstMem;
  m_lpMem = m_lpDstMem = NULL;
  m_nWidth = m_nHeight = m_nStride = m_nSize = 0;
}

BOOL CTestFillRect::IsInside(const RECT& rc) const {
  return QZ_CHECK(NULL != m_lpMem) && QZ_CHECK(rc.left >= 0 && rc.top >= 0) &&
         QZ_CHECK(rc.right <= m_nWidth && rc.bottom <= m_nHeight);
}

BOOL CTestFillRect::Fill(const RECT& rcFill) {
  if (!IsInside(rcFill)) return FALSE;
  if (rcFill.left == 0 && rcFill.top == 0 && rcFill.right == m_nWidth && rcFill.bottom == m_nHeight) {
    memset(m_lpMem, 0xFF, (size_t)m_nSize);
    return TRUE;
  }
  const int cx = rcFill.right - rcFill.left;
  if (cx > 0)
    for (int y = rcFill.top; y < rcFill.bottom; ++y) memset(m_lpMem + (size_t)y * m_nStride + rcFill.left, 0xFF, (size_t)cx);
  // Rows are multiples of four bytes: test the mask a word at a time.
  const DWORD* pWord = (const DWORD*)m_lpMem;
  for (int i = 0, n = m_nSize / 4; i < n; ++i)
    if (pWord[i] != 0xFFFFFFFFu) return FALSE;
  return TRUE;
}

BOOL CTestFillRect::IsFilled(const RECT& rcMe) const {
  if (!IsInside(rcMe)) return FALSE;
  const int cx = rcMe.right - rcMe.left;
  if (cx <= 0) return TRUE;
  for (int y = rcMe.top; y < rcMe.bottom; ++y)
    if (memcmp(m_lpMem + (size_t)y * m_nStride + rcMe.left, m_lpDstMem, (size_t)cx) != 0) return FALSE;
  return TRUE;
}
