// The class library's application framework, as far as the unit's programs use it:
// the application object and its start-up, message maps of command targets.
//
// A program defines one global object of its CWinApp-derived class and keeps a thin
// main:   int main(int argc, char** argv) { return WceMfcMain(argc, argv); }
#pragma once
#include <afx.h>
#include <afxcoll.h>

class CWnd;
class CCmdTarget;

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  UINT_PTR nSig;
  void (CCmdTarget::*pfn)();
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                     \
 protected:                                       \
  static const AFX_MSGMAP* GetThisMessageMap();   \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }    \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                     \
    typedef baseClass TheBaseClass;                                                     \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                         \
  {0, 0, 0, 0, 0, nullptr}};                                                                      \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                             \
  }

class CCmdTarget : public CObject {
 public:
  CCmdTarget() = default;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

class CWinThread : public CCmdTarget {
 public:
  CWinThread() = default;
  CWnd* m_pMainWnd = nullptr;

  virtual BOOL InitInstance();
  // Runs the thread's work and then ExitInstance; the framework's own message loop
  // is not part of this subset (the programs run their windows modally).
  virtual int Run();
  virtual int ExitInstance();
};

class CWinApp : public CWinThread {
 public:
  // The one application object of the program registers itself here.
  explicit CWinApp(LPCTSTR appName = NULL);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  BOOL InitInstance() override;

  HINSTANCE m_hInstance = NULL;
  HINSTANCE m_hPrevInstance = NULL;
  LPTSTR m_lpCmdLine = NULL;  // the command line without the program's name
  int m_nCmdShow = 1;
  LPCTSTR m_pszAppName = NULL;
  LPCTSTR m_pszExeName = NULL;
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// The framework's start-up: fills the application object (instance, command line),
// calls InitInstance; when it fails, ExitInstance gives the exit code, else Run does.
int AfxWinMain(HINSTANCE instance, HINSTANCE prev, LPTSTR cmdLine, int cmdShow);
// The process entry: the command line is the program's arguments joined by blanks,
// as the system passed them (one argument is taken as it is, blanks included).
int WceMfcMain(int argc, char** argv);
