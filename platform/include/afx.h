// The class library's base: CObject and CString.
#pragma once
#include <windows.h>

#include <afxstr.h>

class CObject {
 public:
  virtual ~CObject() = default;

 protected:
  CObject() = default;
};

#define AFXAPI
#define AFX_CDECL
#define afx_msg
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(p) ((void)0)
#define TRACE(...) ((void)0)
