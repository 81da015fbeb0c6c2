// The wide C runtime of the platform, on 16-bit UTF-16 text (WCHAR), with the
// semantics of the device's runtime: in a wide format "%s" is a wide string and
// "%S" / "%hs" a narrow one; the counted formatters return -1 and store exactly
// the limit (without terminator) when the text is longer.
#pragma once
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include "types.h"

size_t wcslen(const WCHAR* s);
size_t wcsnlen(const WCHAR* s, size_t n);
WCHAR* wcscpy(WCHAR* d, const WCHAR* s);
WCHAR* wcsncpy(WCHAR* d, const WCHAR* s, size_t n);
WCHAR* wcscat(WCHAR* d, const WCHAR* s);
WCHAR* wcsncat(WCHAR* d, const WCHAR* s, size_t n);
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n);
int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n);
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* sub);
WCHAR* wcsstr(WCHAR* s, const WCHAR* sub);
const WCHAR* wcschr(const WCHAR* s, WCHAR c);
WCHAR* wcschr(WCHAR* s, WCHAR c);
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
WCHAR* wcsrchr(WCHAR* s, WCHAR c);
WCHAR* _wcslwr(WCHAR* s);
WCHAR* _wcsupr(WCHAR* s);
WCHAR* _wcsdup(const WCHAR* s);  // free() the result
WCHAR towlower(WCHAR c);
WCHAR towupper(WCHAR c);
int iswspace(WCHAR c);
int iswdigit(WCHAR c);
int iswxdigit(WCHAR c);
int iswalpha(WCHAR c);
int _wtoi(const WCHAR* s);
long _wtol(const WCHAR* s);
long wcstol(const WCHAR* s, WCHAR** end, int base);
unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base);
double _wtof(const WCHAR* s);
double wcstod(const WCHAR* s, WCHAR** end);

// Formatting. Supported conversions: d i u x X o c s S p e f g % with flags
// '-', '+', ' ', '#', '0', width and precision (also '*'), and the size prefixes
// h, l, ll, I64, hs/ls.
int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args);
int _snwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...);
int vswprintf(WCHAR* buf, const WCHAR* fmt, va_list args);  // unbounded, as on the device
int swprintf(WCHAR* buf, const WCHAR* fmt, ...);            // unbounded, as on the device
int swprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...);
int wsprintfW(WCHAR* buf, const WCHAR* fmt, ...);           // at most 1024 units, as on the device
int wvsprintfW(WCHAR* buf, const WCHAR* fmt, va_list args);
int _vsnprintf(char* buf, size_t count, const char* fmt, va_list args);
int _snprintf(char* buf, size_t count, const char* fmt, ...);
#define wsprintf wsprintfW
#define _stprintf swprintf
#define _sntprintf _snwprintf
#define _tcslen wcslen
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcscmp wcscmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcsstr wcsstr
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcslwr _wcslwr
#define _ttoi _wtoi
#define _ttol _wtol
#define lstrlenW(s) ((int)wcslen(s))
#define lstrcpyW wcscpy
#define lstrcmpW wcscmp
#define lstrcmpiW _wcsicmp
#define lstrlen lstrlenW
#define lstrcpy lstrcpyW
#define lstrcmp lstrcmpW
#define lstrcmpi lstrcmpiW

// Text conversions between the device's code pages and UTF-16.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, WCHAR* dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefault);
