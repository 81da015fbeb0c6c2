#include "TestFillRect.h"
#include <cstring>
#include <new>
#include "QZCheck.h"

CTestFillRect::CTestFillRect()
    : m_nWidth(0), m_nHeight(0), m_nStride(0), m_nSize(0), m_lpMem(NULL), m_lpDstMem(NULL), m_nUncovered(0) {}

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
  m_nUncovered = nWidth * nHeight;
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
  m_nWidth = m_nHeight = m_nStride = m_nSize = m_nUncovered = 0;
}

BOOL CTestFillRect::IsInside(const RECT& rc) const {
  return QZ_CHECK(NULL != m_lpMem) && QZ_CHECK(rc.left >= 0 && rc.top >= 0) &&
         QZ_CHECK(rc.right <= m_nWidth && rc.bottom <= m_nHeight);
}

BOOL CTestFillRect::Fill(const RECT& rcFill) {
  if (!IsInside(rcFill)) return FALSE;
  if (rcFill.left == 0 && rcFill.top == 0 && rcFill.right == m_nWidth && rcFill.bottom == m_nHeight) {
    memset(m_lpMem, 0xFF, (size_t)m_nSize);
    m_nUncovered = 0;
    return TRUE;
  }
  // The mask keeps count of the pixels not yet covered, so that a fill costs
  // only its own rectangle, not a scan of the whole mask (a full-screen paint
  // fills once for every opaque layer).
  const int cx = rcFill.right - rcFill.left;
  for (int y = rcFill.top; cx > 0 && y < rcFill.bottom; ++y) {
    BYTE* pRow = m_lpMem + (size_t)y * m_nStride + rcFill.left;
    if (memcmp(pRow, m_lpDstMem, (size_t)cx) == 0) continue;  // the row is covered already
    for (int x = 0; x < cx; ++x) m_nUncovered -= pRow[x] == 0;
    memset(pRow, 0xFF, (size_t)cx);
  }
  return m_nUncovered == 0;
}

BOOL CTestFillRect::IsFilled(const RECT& rcMe) const {
  if (!IsInside(rcMe)) return FALSE;
  const int cx = rcMe.right - rcMe.left;
  if (cx <= 0) return TRUE;
  for (int y = rcMe.top; y < rcMe.bottom; ++y)
    if (memcmp(m_lpMem + (size_t)y * m_nStride + rcMe.left, m_lpDstMem, (size_t)cx) != 0) return FALSE;
  return TRUE;
}
