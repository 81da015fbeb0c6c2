// The root of every named library object: its class name, kind tests by name
// and creation by class name through the class registry (see QZDyc.h for the
// declaration macros).
#pragma once
#include <windows.h>
#include "QZDyc.h"

class CWceUiObject {
  // Set by the class-name member of every declared class; declared first so
  // that the root's own class-name member finds it ready.
  LPCWSTR m_pClassName = NULL;
  WCEUI_DYNCREATE_BEGIN(CWceUiObject, 0)

 public:
  CWceUiObject() {}
  virtual ~CWceUiObject() {}

  // Stores the pointer, not a copy. NULL is refused; an empty name is stored.
  void SetClassName(LPCWSTR pClassName);
  LPCWSTR GetClassName() const { return m_pClassName; }
  // TRUE when the object's class is pBaseClassName or derives from it.
  BOOL IsKindOf(LPCWSTR pBaseClassName) const;
};
WCEUI_DYNCREATE_END(CWceUiObject)

inline CWceUiClassNameMember::CWceUiClassNameMember(CWceUiObject* pObject, LPCWSTR pClassName) {
  pObject->SetClassName(pClassName);
}

// A new object of the named class, or NULL; the caller owns it and tests its
// kind with IsKindOf before casting.
CWceUiObject* WceUiCreateObject(LPCWSTR pClassName);
