// QZConvenientDC: a memory device context that lives as long as a local variable.
#pragma once
#include <windows.h>

class QZConvenientDC {
 public:
  // A memory context compatible with hDC (NULL: the screen). GetHDC() is NULL when
  // it cannot be created.
  explicit QZConvenientDC(HDC hDC = NULL);
  ~QZConvenientDC();
  QZConvenientDC(const QZConvenientDC&) = delete;
  QZConvenientDC& operator=(const QZConvenientDC&) = delete;

  HDC GetHDC() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

 private:
  HDC m_hDC;
};
