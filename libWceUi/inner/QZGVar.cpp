#include "QZGVar.h"
#include <new>
#include "QZBmp.h"
#include "QZCheck.h"
#include "QZDyc.h"
#include "QZGetBitmap.h"
#include "QZGetColor.h"
#include "QZGetFont.h"
#include "QZGlobalData.h"
#include "QZIgnoreMsg.h"
#include "QZLanguage.h"
#include "QZWriteLogFile.h"
#include "QzFile.h"
#include "RealGenericWnd.h"

namespace {

// Plain pointer with constant initialisation: valid before any dynamic
// initialiser of any source file runs.
CQzGVar* g_pGVar = NULL;

// One singleton in static storage. It is built on the first call only (the
// guard of the function-local static); the compiler then registers its
// destruction at exit, which runs in the reverse order of construction. The
// holder's pointer is cleared before the object goes away.
template <class T>
class CQzSingletonBox {
 public:
  explicit CQzSingletonBox(T** ppSlot) : m_ppSlot(ppSlot) { *m_ppSlot = &m_object; }
  ~CQzSingletonBox() { *m_ppSlot = NULL; }

 private:
  T** m_ppSlot;
  T m_object;
};

template <class T>
void QzCreateSingleton(T** ppSlot) {
  static CQzSingletonBox<T> s_box(ppSlot);
}

// The one singleton that is never destroyed.
template <class T>
void QzCreateLastingSingleton(T** ppSlot) {
  alignas(T) static unsigned char s_storage[sizeof(T)];
  static T* s_pObject = new (s_storage) T;
  *ppSlot = s_pObject;
}

}  // namespace

void CQzGVar::CreateSingletons() {
  QzCreateSingleton(&m_pCQzWriteLogFile);
  QzCreateSingleton(&m_pCQzHandleDycInfo);
  QzCreateSingleton(&m_pCQzLanguage);
  QzCreateSingleton(&m_pCQzGlobalData);
  QzCreateSingleton(&m_pCQzIgnoreMsg);
  QzCreateLastingSingleton(&m_pCInitQzBitmapData);
  QzCreateSingleton(&m_pCQzPackedFileMgr);
  QzCreateSingleton(&m_pCJvWndHelper);
  QzCreateSingleton(&m_pCQzBitmapResLoader);
  QzCreateSingleton(&m_pCQzFontResLoader);
  QzCreateSingleton(&m_pCQzColorResLoader);
}

CQzGVar* QzGetGVar() {
  if (!g_pGVar) {
    CQzGVar* pGVar = new (std::nothrow) CQzGVar;
    if (!pGVar) return NULL;
    // Published before the singletons are built, so that a singleton whose
    // construction reaches the holder again finds it (and not yet the others).
    g_pGVar = pGVar;
    pGVar->CreateSingletons();
  }
  return g_pGVar;
}

CQzWriteLogFile* CQzGVar::GetWriteLogFile() const {
  QZ_ASSERT(NULL != m_pCQzWriteLogFile);
  return m_pCQzWriteLogFile;
}
CQzHandleDycInfo* CQzGVar::GetHandleDycInfo() const {
  QZ_ASSERT(NULL != m_pCQzHandleDycInfo);
  return m_pCQzHandleDycInfo;
}
CQzLanguage* CQzGVar::GetLanguage() const {
  QZ_ASSERT(NULL != m_pCQzLanguage);
  return m_pCQzLanguage;
}
CQzGlobalData* CQzGVar::GetGlobalData() const {
  QZ_ASSERT(NULL != m_pCQzGlobalData);
  return m_pCQzGlobalData;
}
CQzIgnoreMsg* CQzGVar::GetIgnoreMsg() const {
  QZ_ASSERT(NULL != m_pCQzIgnoreMsg);
  return m_pCQzIgnoreMsg;
}
CInitQzBitmapData* CQzGVar::GetInitBitmapData() const {
  QZ_ASSERT(NULL != m_pCInitQzBitmapData);
  return m_pCInitQzBitmapData;
}
CQzPackedFileMgr* CQzGVar::GetPackedFileMgr() const {
  QZ_ASSERT(NULL != m_pCQzPackedFileMgr);
  return m_pCQzPackedFileMgr;
}
CJvWndHelper* CQzGVar::GetWndHelper() const {
  QZ_ASSERT(NULL != m_pCJvWndHelper);
  return m_pCJvWndHelper;
}
CQzBitmapResLoader* CQzGVar::GetBitmapResLoader() const {
  QZ_ASSERT(NULL != m_pCQzBitmapResLoader);
  return m_pCQzBitmapResLoader;
}
CQzFontResLoader* CQzGVar::GetFontResLoader() const {
  QZ_ASSERT(NULL != m_pCQzFontResLoader);
  return m_pCQzFontResLoader;
}
CQzColorResLoader* CQzGVar::GetColorResLoader() const {
  QZ_ASSERT(NULL != m_pCQzColorResLoader);
  return m_pCQzColorResLoader;
}
