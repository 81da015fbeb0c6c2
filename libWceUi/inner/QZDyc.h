// The class registry: every class derived from CWceUiObject that is declared
// with the WCEUI_ macros is entered, during static initialisation, as
// (class name, base class name, creation function). It answers kind tests by
// name and creates objects by class name.
//
// Declaring a class (the BEGIN macro is the first thing in the class body, the
// END macro follows the class; BEGIN leaves the access at private):
//
//   class CWceUiButton : public CWceUiLayer {
//     WCEUI_DYNCREATE_BEGIN(CWceUiButton, CWceUiLayer)
//    public:
//     CWceUiButton();
//     ...
//   };
//   WCEUI_DYNCREATE_END(CWceUiButton)
//
// WCEUI_DYNAMIC_BEGIN / WCEUI_DYNAMIC_END declare a class that is known at run
// time (kind tests, class name) but cannot be created by name (abstract bases).
// The root class names the base 0. Kind tests: p->IsKindOf(WCEUI_CLASS_NAME(CWceUiLayer)).
//
// BEGIN gives the class its class-name member (the first data member behind the
// base part; it stores the class's name in the object, so GetClassName answers
// the most derived declared class) and the public statics s_szWceUiClassName,
// s_szWceUiBaseClassName and (DYNCREATE) WceUiNewObject. END puts a registering
// static object into every source file that includes the header; repeated
// registrations of one name pointer in a row are dropped.
#pragma once
#include <windows.h>
#include <new>
#include "QZCheck.h"
#include "QZMapStringToType.h"

class CWceUiObject;

typedef CWceUiObject* (*PFN_WCEUI_CREATE_OBJECT)();

// One record per class name the registry has seen.
struct CQzDycInfo {
  CQzDycInfo* m_pBaseDycInfo;               // NULL for the root (and until the class registers)
  PFN_WCEUI_CREATE_OBJECT m_pfnCreateObject;  // NULL until the class itself registers
};

class CQzHandleDycInfo {
 public:
  CQzHandleDycInfo();
  ~CQzHandleDycInfo();

  // Find-or-create: sets the class's creation function and base link (a base
  // name starting with the digit zero means no base). Keys are not copied.
  void RegisterDycClass(PFN_WCEUI_CREATE_OBJECT pFunc, LPCWSTR pClassName, LPCWSTR pBaseClassName);
  CQzDycInfo* GetDycInfo(LPCWSTR pClassName);
  // TRUE when the class is the base or derives from it (equal texts: TRUE at once).
  BOOL IsKindOf(LPCWSTR pClassName, LPCWSTR pBaseClassName);
  // A new object of the class, or NULL (unknown name, run-time only class,
  // failed allocation). The caller owns the object.
  CWceUiObject* CreateObject(LPCWSTR pClassName);

 private:
  CQzHandleDycInfo(const CQzHandleDycInfo&) = delete;
  CQzHandleDycInfo& operator=(const CQzHandleDycInfo&) = delete;
  CQzDycInfo* FindOrAddDycInfo(LPCWSTR pClassName);

  QZMapStringToType<CQzDycInfo*> m_mapDycInfo;
};

void WceUiRegisterDycClass(PFN_WCEUI_CREATE_OBJECT pFunc, LPCWSTR pClassName, LPCWSTR pBaseClassName);
// Creation function of run-time only classes: logs why and returns NULL.
CWceUiObject* WceUiCannotCreateObject();

// Constructing one registers one class, unless the class name is the very
// pointer that the previous registration passed on.
class CWceUiDycRegister {
 public:
  CWceUiDycRegister(PFN_WCEUI_CREATE_OBJECT pFunc, LPCWSTR pClassName, LPCWSTR pBaseClassName);
};

// The class-name member: an empty object whose constructor stores the class's
// name in the enclosing object.
class CWceUiClassNameMember {
 public:
  inline CWceUiClassNameMember(CWceUiObject* pObject, LPCWSTR pClassName);
};

#define WCEUI_CLASS_NAME(X) QZ_WIDEN(#X)

#define WCEUI_DECLARE_CLASS_NAMES_(X, B)                                  \
 public:                                                                   \
  static constexpr WCHAR s_szWceUiClassName[] = WCEUI_CLASS_NAME(X);      \
  static constexpr WCHAR s_szWceUiBaseClassName[] = WCEUI_CLASS_NAME(B);

#define WCEUI_CLASS_NAME_MEMBER_ \
 private:                        \
  CWceUiClassNameMember m_WceUiClassNameMember{this, s_szWceUiClassName};

#define WCEUI_DYNCREATE_BEGIN(X, B)                                      \
  WCEUI_DECLARE_CLASS_NAMES_(X, B)                                       \
  static CWceUiObject* WceUiNewObject() { return new (std::nothrow) X; } \
  WCEUI_CLASS_NAME_MEMBER_

#define WCEUI_DYNCREATE_END(X)                                                                        \
  static CWceUiDycRegister s_WceUiDycRegister_##X(&X::WceUiNewObject, X::s_szWceUiClassName, \
                                                  X::s_szWceUiBaseClassName);

#define WCEUI_DYNAMIC_BEGIN(X, B) \
  WCEUI_DECLARE_CLASS_NAMES_(X, B) \
  WCEUI_CLASS_NAME_MEMBER_

#define WCEUI_DYNAMIC_END(X)                                                                          \
  static CWceUiDycRegister s_WceUiDycRegister_##X(&WceUiCannotCreateObject, X::s_szWceUiClassName, \
                                                  X::s_szWceUiBaseClassName);
