// The camera viewer's resource ids, shared by scopeview.rc and the code.
#define IDS_APP_TITLE 103
#define IDI_SCOPEVIEW 107
#define IDC_SCOPEVIEW 109
#define MAX_LOADSTRING 100
