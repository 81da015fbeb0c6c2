/*
 * Keeps one record per class name, linked to its base's record, and follows these links for kind
 * tests and creation by name. Static CWceUiDycRegister objects feed it through
 * WceUiRegisterDycClass, whose first call may build the library's singletons. Lookups go through
 * GetDycInfo, which adds nothing.
 */
#include "QZDyc.h"
#include "QZGVar.h"
#include "QZWriteLogFile.h"
#include "WceUiObject.h"

namespace {

// The last class name passed on to the registry (constant-initialised, so it
// is valid before any registration runs).
LPCWSTR g_pLastRegisteredName = NULL;

CQzHandleDycInfo* Registry() {
  CQzGVar* pGVar = QzGetGVar();
  return pGVar ? pGVar->GetHandleDycInfo() : NULL;
}

}  // namespace

CQzHandleDycInfo::CQzHandleDycInfo() : m_mapDycInfo(10) { m_mapDycInfo.InitHashTable(47, TRUE); }

CQzHandleDycInfo::~CQzHandleDycInfo() {
  QZPOSITION pos = m_mapDycInfo.GetStartPosition();
  while (pos) {
    LPCWSTR pName = NULL;
    CQzDycInfo* pInfo = NULL;
    m_mapDycInfo.GetNextAssoc(pos, pName, pInfo);
    delete pInfo;
  }
  m_mapDycInfo.RemoveAll();
}

CQzDycInfo* CQzHandleDycInfo::GetDycInfo(LPCWSTR pClassName) {
  CQzDycInfo* pInfo = NULL;
  if (!pClassName || !m_mapDycInfo.Lookup(pClassName, pInfo)) return NULL;
  return pInfo;
}

// Lets a derived class register before its base: the base gets an empty record that its own
// registration later fills, so links made meanwhile stay valid.
CQzDycInfo* CQzHandleDycInfo::FindOrAddDycInfo(LPCWSTR pClassName) {
  CQzDycInfo* pInfo = GetDycInfo(pClassName);
  if (pInfo) return pInfo;
  pInfo = new (std::nothrow) CQzDycInfo{NULL, NULL};
  if (!QZ_ASSERT(0 != pInfo)) return NULL;
  // A record the map cannot hold would be owned by nobody.
  BOOL bEntered = m_mapDycInfo.SetAt(pClassName, pInfo, FALSE);
  if (!QZ_ASSERT(bEntered)) {
    delete pInfo;
    return NULL;
  }
  return pInfo;
}

void CQzHandleDycInfo::RegisterDycClass(PFN_WCEUI_CREATE_OBJECT pFunc, LPCWSTR pClassName,
                                        LPCWSTR pBaseClassName) {
  QZ_ASSERT(0 != pFunc);
  if (!QZ_ASSERT(0 != pClassName)) return;
  CQzDycInfo* pInfo = FindOrAddDycInfo(pClassName);
  if (!pInfo) return;
  pInfo->m_pfnCreateObject = pFunc;
  // The root's base, written as 0 in the macro, arrives as the text "0" and ends the chain that
  // IsKindOf walks.
  if (!QZ_ASSERT(0 != pBaseClassName) || pBaseClassName[0] == u'0') {
    pInfo->m_pBaseDycInfo = NULL;
  } else if (CQzDycInfo* pBaseInfo = FindOrAddDycInfo(pBaseClassName)) {
    pInfo->m_pBaseDycInfo = pBaseInfo;  // a base the registry cannot enter leaves the link as it was
  }
}

BOOL CQzHandleDycInfo::IsKindOf(LPCWSTR pClassName, LPCWSTR pBaseClassName) {
  if (!QZ_ASSERT(0 != pClassName) || !QZ_ASSERT(0 != pBaseClassName)) return FALSE;
  if (wcscmp(pClassName, pBaseClassName) == 0) return TRUE;
  CQzDycInfo* pClassInfo = GetDycInfo(pClassName);
  CQzDycInfo* pBaseClassInfo = GetDycInfo(pBaseClassName);
  if (!QZ_ASSERT(0 != pClassInfo) || !QZ_ASSERT(0 != pBaseClassInfo)) return FALSE;
  // One record per name makes comparing pointers enough: with CWceUiButton linked to CWceUiLayer,
  // button against layer matches on the second step, while layer against button runs to NULL and
  // gives FALSE.
  for (CQzDycInfo* p = pClassInfo; p; p = p->m_pBaseDycInfo)
    if (p == pBaseClassInfo) return TRUE;
  return FALSE;
}

CWceUiObject* CQzHandleDycInfo::CreateObject(LPCWSTR pClassName) {
  CQzDycInfo* pInfo = GetDycInfo(pClassName);
  BOOL bResult = pInfo != NULL;
  if (!QZ_ASSERT(bResult)) {
    QzWriteLogW(3, u"can not create class:%s, check WCEUI_DYNCREATE_BEGIN/ WCEUI_DYNCREATE_END", pClassName);
    return NULL;
  }
  // A class seen so far only as another's base has an empty record and yields NULL without a log
  // line.
  if (!pInfo->m_pfnCreateObject) return NULL;
  return pInfo->m_pfnCreateObject();
}

void WceUiRegisterDycClass(PFN_WCEUI_CREATE_OBJECT pFunc, LPCWSTR pClassName, LPCWSTR pBaseClassName) {
  if (CQzHandleDycInfo* pRegistry = Registry()) pRegistry->RegisterDycClass(pFunc, pClassName, pBaseClassName);
}

CWceUiObject* WceUiCannotCreateObject() {
  QzWriteLogW(3,
              u"you must use WCEUI_DYNCREATE_BEGIN/WCEUI_DYNCREATE_END for dynamic create object,"
              u"not WCEUI_DYNAMIC_BEGIN/WCEUI_DYNAMIC_END.");
  return NULL;
}

CWceUiDycRegister::CWceUiDycRegister(PFN_WCEUI_CREATE_OBJECT pFunc, LPCWSTR pClassName,
                                     LPCWSTR pBaseClassName) {
  // Pointers are compared, not texts: the order A, A registers once; A, B, A registers three
  // times, the last one refilling A's existing record.
  if (pClassName == g_pLastRegisteredName) return;
  WceUiRegisterDycClass(pFunc, pClassName, pBaseClassName);
  g_pLastRegisteredName = pClassName;
}
