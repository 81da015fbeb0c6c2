// The wide C runtime of the platform, on 16-bit UTF-16 text (WCHAR), with the
// semantics of the device's runtime: in a wide format "%s" is a wide string and
// "%S" / "%hs" a narrow one; the counted formatters return -1 and store exactly
// the limit (without terminator) when the text is longer.
//
// These are C++ overloads on char16_t: they live beside the C library's wchar_t
// functions of the same names, and a WCHAR argument (or a u"" literal) always
// picks the ones here. The C library's headers are included first, so that
// the std:: names they bring in (std::wcstol, ...) stay the C library's alone.
//
// `long` follows the device (32 bits): wcstol/_wtol clamp to -2147483648..
// 2147483647 and wcstoul to 0..4294967295, and the "l" size prefix of the
// formatters reads a 32-bit value ("ll" / "I64" read 64 bits).
#pragma once
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include "types.h"

size_t wcslen(const WCHAR* s);
size_t wcsnlen(const WCHAR* s, size_t n);
WCHAR* wcscpy(WCHAR* d, const WCHAR* s);
WCHAR* wcsncpy(WCHAR* d, const WCHAR* s, size_t n);
WCHAR* wcscat(WCHAR* d, const WCHAR* s);
WCHAR* wcsncat(WCHAR* d, const WCHAR* s, size_t n);
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n);
// Compares the lower-cased texts (Latin, Greek and Cyrillic letters fold).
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
int iswdigit(WCHAR c);  // '0'..'9' only
int iswxdigit(WCHAR c);
int iswalpha(WCHAR c);
// Integer arguments (a character read into an int, as in `int c = *p;`) take
// these rather than the C library's wint_t forms.
inline WCHAR towlower(int c) { return towlower((WCHAR)c); }
inline WCHAR towupper(int c) { return towupper((WCHAR)c); }
inline int iswspace(int c) { return iswspace((WCHAR)c); }
inline int iswdigit(int c) { return iswdigit((WCHAR)c); }
inline int iswxdigit(int c) { return iswxdigit((WCHAR)c); }
inline int iswalpha(int c) { return iswalpha((WCHAR)c); }
int _wtoi(const WCHAR* s);
long _wtol(const WCHAR* s);
long wcstol(const WCHAR* s, WCHAR** end, int base);
unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base);
double _wtof(const WCHAR* s);
double wcstod(const WCHAR* s, WCHAR** end);

// Formatting. Conversions: d i u x X o c C s S p e E f g G %, with the flags
// '-', '+', ' ', '#', '0', width and precision (also '*'), and the size
// prefixes h, hh, l, ll, L, I, I32, I64, z, w. In a wide format %s / %c are
// wide, %S %hs / %C %hc narrow, %ls %ws / %lc %wc wide; in an 8-bit format %s / %c
// are narrow and %S %ls / %C %lc wide (written as UTF-8). Narrow text read by a
// wide format is taken as UTF-8, with bytes that are not UTF-8 read as the
// device's ANSI code page (Windows-1252). A NULL string prints "(null)".
int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args);
int _snwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...);
int vswprintf(WCHAR* buf, const WCHAR* fmt, va_list args);  // unbounded, as on the device
int swprintf(WCHAR* buf, const WCHAR* fmt, ...);            // unbounded, as on the device
// Always terminated (when count > 0); -1 when the text did not fit.
int swprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...);
int wsprintfW(WCHAR* buf, const WCHAR* fmt, ...);           // at most 1024 units, as on the device
int wvsprintfW(WCHAR* buf, const WCHAR* fmt, va_list args);
int _vsnprintf(char* buf, size_t count, const char* fmt, va_list args);
int _snprintf(char* buf, size_t count, const char* fmt, ...);
// The length the text would have, without terminator.
int _vscwprintf(const WCHAR* fmt, va_list args);
int _scwprintf(const WCHAR* fmt, ...);
#define wsprintf wsprintfW
#define wvsprintf wvsprintfW
#define _stprintf swprintf
#define _sntprintf _snwprintf
#define _vsntprintf _vsnwprintf
#define _tcslen wcslen
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcsncat wcsncat
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcsstr wcsstr
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcslwr _wcslwr
#define _tcsupr _wcsupr
#define _tcsdup _wcsdup
#define _ttoi _wtoi
#define _ttol _wtol
#define _tcstol wcstol
#define _tcstoul wcstoul
#define _tcstod wcstod
#define lstrlenW(s) ((int)wcslen(s))
#define lstrcpyW wcscpy
#define lstrcatW wcscat
#define lstrcmpW wcscmp
#define lstrcmpiW _wcsicmp
#define lstrlen lstrlenW
#define lstrcpy lstrcpyW
#define lstrcat lstrcatW
#define lstrcmp lstrcmpW
#define lstrcmpi lstrcmpiW

// Text conversions between the device's code pages and UTF-16. CP_ACP and
// CP_OEMCP are Windows-1252. UTF-8 input that is not valid becomes U+FFFD
// (or fails with ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS);
// a lone surrogate becomes U+FFFD in UTF-8 output.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400
#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, WCHAR* dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefault);
