/*
 * Reports a failed check and then returns, leaving the caller to give its own failure value. A
 * plain check first cuts the function's name out of the compiler's signature, then joins the path
 * for a ready-made name, which writes the log line and ends in the debugger text. Name and
 * debugger text are built in fixed stack buffers and cut short when too long.
 */
#include "QZCheck.h"
#include "QZWriteLogFile.h"
#include <cstdio>

namespace {
// Appends narrow or wide text to a bounded buffer, always terminated.
struct TextBuilder {
  WCHAR* pBuf;
  size_t nCap;
  size_t nLen = 0;
  void Add(const char* p) {
    while (*p && nLen + 1 < nCap) pBuf[nLen++] = (WCHAR)(unsigned char)*p++;
    pBuf[nLen] = 0;
  }
  void Add(LPCWSTR p) {
    while (*p && nLen + 1 < nCap) pBuf[nLen++] = *p++;
    pBuf[nLen] = 0;
  }
  void Add(int n) {
    char digits[16];
    snprintf(digits, sizeof digits, "%d", n);
    Add(digits);
  }
};
}  // namespace

void QzAssertFailed(const char* pFile, int nLine, LPCWSTR pExpr) {
  WCHAR text[512];
  TextBuilder b{text, 512};
  b.Add("\r\n*** ASSERTION FAILED in ");
  b.Add(pFile);
  b.Add("(");
  b.Add(nLine);
  b.Add("):\r\n");
  b.Add(pExpr);
  b.Add("\r\n");
  OutputDebugStringW(text);
}

void QzFunctionNameFromSignature(const char* pPrettyFunction, WCHAR* pOut, size_t nOut) {
  if (nOut == 0) return;
  // The name ends at the '(' of the parameter list; "operator()" keeps its own.
  const char* pEnd = strstr(pPrettyFunction, "operator()");
  // 10 is the length of "operator()", so the search for '(' begins behind the operator's own pair.
  pEnd = pEnd ? pEnd + 10 : pPrettyFunction;
  while (*pEnd && *pEnd != '(') ++pEnd;
  // It starts behind the last blank outside template brackets (the return type).
  const char* pStart = pPrettyFunction;
  int nDepth = 0;
  // Depth hides blanks between template arguments: in "Pair<int, long> Get()" the last blank at
  // depth 0 is the one before Get.
  for (const char* p = pPrettyFunction; p < pEnd; ++p) {
    if (*p == '<') ++nDepth;
    else if (*p == '>') --nDepth;
    else if (*p == ' ' && nDepth == 0) pStart = p + 1;
  }
  size_t n = 0;
  nDepth = 0;
  // The bound n + 1 keeps one unit for the terminator.
  for (const char* p = pStart; p < pEnd && n + 1 < nOut; ++p) {
    if (*p == '<') ++nDepth;
    else if (*p == '>') --nDepth;
    else if (nDepth == 0) pOut[n++] = (WCHAR)(unsigned char)*p;
  }
  pOut[n] = 0;
}

void QzCheckFailedNamed(LPCWSTR pFunction, LPCWSTR pExpr, const char* pFile, int nLine) {
  QzWriteLogW(3, u"%s,check(%s)fail", pFunction, pExpr);
  QzAssertFailed(pFile, nLine, pExpr);
}

void QzCheckFailed(const char* pPrettyFunction, LPCWSTR pExpr, const char* pFile, int nLine) {
  WCHAR szName[128];
  QzFunctionNameFromSignature(pPrettyFunction, szName, 128);
  QzCheckFailedNamed(szName, pExpr, pFile, nLine);
}
