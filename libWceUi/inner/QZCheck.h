// The library's failure convention.
//
// QZ_CHECK(expr): a checked precondition of the library's own code. When expr
// is false it writes the log line "<function>,check(<expr>)fail" at level 3 and
// the debugger text, and yields false so the caller can return its failure value:
//     if (!QZ_CHECK(NULL != pWndDir)) return FALSE;
// QZ_ASSERT(expr): an inner assertion of the templates and headers; it writes
// only the debugger text. Neither ever ends the process.
#pragma once
#include <windows.h>

#define QZ_WIDEN2(s) u##s
#define QZ_WIDEN(s) QZ_WIDEN2(s)

// Writes "\r\n*** ASSERTION FAILED in <file>(<line>):\r\n<expr>\r\n" to the debugger.
void QzAssertFailed(const char* pFile, int nLine, LPCWSTR pExpr);
// Writes the check line for the function named by pPrettyFunction (a compiler
// function signature; the class and method are taken from it) and the debugger text.
void QzCheckFailed(const char* pPrettyFunction, LPCWSTR pExpr, const char* pFile, int nLine);
// The same with the function's name given as it is to be logged ("CQzGlobalData::SetWndDir").
void QzCheckFailedNamed(LPCWSTR pFunction, LPCWSTR pExpr, const char* pFile, int nLine);
// "BOOL CQuickString<N>::SetString(LPCWSTR) [with int N = 16]" -> "CQuickString::SetString".
void QzFunctionNameFromSignature(const char* pPrettyFunction, WCHAR* pOut, size_t nOut);

#define QZ_ASSERT(expr) ((expr) ? true : (QzAssertFailed(__FILE__, __LINE__, QZ_WIDEN(#expr)), false))
#define QZ_CHECK(expr) \
  ((expr) ? true : (QzCheckFailed(__PRETTY_FUNCTION__, QZ_WIDEN(#expr), __FILE__, __LINE__), false))
#define QZ_CHECK_NAMED(name, expr) \
  ((expr) ? true : (QzCheckFailedNamed(name, QZ_WIDEN(#expr), __FILE__, __LINE__), false))
