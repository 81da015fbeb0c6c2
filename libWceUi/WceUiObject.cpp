/*
 * Passes kind tests and creation by name on to the class registry held by the library's global
 * object, after refusing NULL and empty names.
 */
#include "WceUiObject.h"
#include "QZGVar.h"

void CWceUiObject::SetClassName(LPCWSTR pClassName) {
  if (!QZ_CHECK(NULL != pClassName)) return;
  QZ_CHECK(*pClassName);
  m_pClassName = pClassName;
}

BOOL CWceUiObject::IsKindOf(LPCWSTR pBaseClassName) const {
  if (!QZ_CHECK(NULL != pBaseClassName) || !QZ_CHECK(*pBaseClassName)) return FALSE;
  CQzGVar* pGVar = QzGetGVar();
  CQzHandleDycInfo* pRegistry = pGVar ? pGVar->GetHandleDycInfo() : NULL;
  // Without a registry the answer is FALSE, even for the object's own class name.
  return pRegistry ? pRegistry->IsKindOf(GetClassName(), pBaseClassName) : FALSE;
}

CWceUiObject* WceUiCreateObject(LPCWSTR pClassName) {
  if (!QZ_CHECK(NULL != pClassName) || !QZ_CHECK(*pClassName)) return NULL;
  CQzGVar* pGVar = QzGetGVar();
  CQzHandleDycInfo* pRegistry = pGVar ? pGVar->GetHandleDycInfo() : NULL;
  return pRegistry ? pRegistry->CreateObject(pClassName) : NULL;
}
