// The application object and the framework's start-up.
#include <afxwin.h>

#include <wcesim/unit.h>

#include <cstdio>
#include <string>

namespace {
// Set by the first CWinApp constructed and cleared by its destructor. It starts as a constant
// null, so it is valid before the constructors of global objects run.
CWinApp* g_app = nullptr;

// The start-up's texts live as long as the process.
std::u16string& ExeName() {
  // Never deleted, so m_pszExeName, which points into it, still holds while global objects are
  // destroyed.
  static std::u16string* text = new std::u16string;
  return *text;
}
}  // namespace

void WceMfcBadIndex(const char* what, INT_PTR index, INT_PTR size) {
  fprintf(stderr, "%s: CArray::%s: index %lld outside 0..%lld\n", wcesim::ProgramName().c_str(), what,
          (long long)index, (long long)size - 1);
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The root of the message map chain: just the all-zero end entry, and null where a derived class
  // names its base map.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CWinThread::InitInstance() { return FALSE; }
int CWinThread::Run() { return ExitInstance(); }
int CWinThread::ExitInstance() { return 0; }

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(appName) {
  if (g_app) fprintf(stderr, "%s: a second application object is ignored\n", wcesim::ProgramName().c_str());
  else g_app = this;
}

CWinApp::~CWinApp() {
  // The test keeps the end of an ignored second object from unregistering the first.
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

CWinApp* AfxGetApp() { return g_app; }
CWinThread* AfxGetThread() { return g_app; }
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : NULL; }
HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

// Needs an application object already constructed, usually a global one. Its fields are filled
// before InitInstance, which may read them.
int AfxWinMain(HINSTANCE instance, HINSTANCE prev, LPTSTR cmdLine, int cmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app) {
    fprintf(stderr, "%s: no application object\n", wcesim::ProgramName().c_str());
    return 1;
  }
  WCHAR path[MAX_PATH] = {0};
  GetModuleFileNameW(NULL, path, MAX_PATH);
  std::u16string exe(path);
  // "C:\Apps\demo.exe" becomes "demo.exe" here and "demo" after the next step; a path without a
  // backslash is kept whole.
  exe = exe.substr(exe.find_last_of(u'\\') == std::u16string::npos ? 0 : exe.find_last_of(u'\\') + 1);
  // A dot in first place is part of the name, so ".exe" does not shrink to nothing.
  if (size_t dot = exe.rfind(u'.'); dot != std::u16string::npos && dot > 0) exe.resize(dot);
  ExeName() = exe;

  app->m_hInstance = instance;
  app->m_hPrevInstance = prev;
  app->m_lpCmdLine = cmdLine;
  app->m_nCmdShow = cmdShow;
  app->m_pszExeName = ExeName().c_str();
  if (!app->m_pszAppName) app->m_pszAppName = app->m_pszExeName;
  // When InitInstance fails, Run is skipped and ExitInstance alone gives the exit code.
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

int WceMfcMain(int argc, char** argv) {
  wcesim::JournalRun(argc, argv);
  return AfxWinMain(GetModuleHandleW(NULL), NULL, WceCommandLine(argc, argv), SW_SHOWNORMAL);
}
