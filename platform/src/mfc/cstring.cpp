// CString.
#include <afxstr.h>
#include <afxwin.h>

#include <algorithm>
#include <cstdarg>

namespace {

const WCHAR* Safe(LPCTSTR s) { return s ? s : u""; }

// wcschr also finds the terminator, so without the test for 0 a NUL inside a string would count as
// a member of every set.
bool Contains(LPCTSTR chars, WCHAR c) { return c != 0 && wcschr(Safe(chars), c) != nullptr; }

// Tries strict UTF-8 first and falls back to the ANSI code page for the whole text if any byte
// sequence is invalid. A lone byte E9, for example, is no UTF-8 and goes through CP_ACP.
std::u16string FromNarrow(const char* text) {
  if (!text || !*text) return std::u16string();
  int len = (int)strlen(text);
  UINT cp = CP_UTF8;
  // Measures only. The length passed leaves out the terminator, so n does too and the string is
  // sized to exactly n.
  int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, text, len, nullptr, 0);
  if (n <= 0) {
    cp = CP_ACP;
    n = MultiByteToWideChar(cp, 0, text, len, nullptr, 0);
  }
  if (n <= 0) return std::u16string();
  std::u16string out((size_t)n, u'\0');
  MultiByteToWideChar(cp, 0, text, len, &out[0], n);
  return out;
}

std::u16string FormatText(LPCTSTR format, va_list args) {
  if (!format) return std::u16string();
  va_list measure;
  // Measuring uses up a va_list, so it works on a copy and args stays fresh for the real print.
  va_copy(measure, args);
  int n = _vscwprintf(format, measure);
  va_end(measure);
  if (n <= 0) return std::u16string();
  // One unit more than the text, for the terminator the print adds; the resize below drops it.
  // "ab%d" with 7 measures 3, prints into 4 and ends at length 3.
  std::u16string out((size_t)n + 1, u'\0');
  int written = _vsnwprintf(&out[0], out.size(), format, args);
  out.resize(written >= 0 ? (size_t)std::min(written, n) : (size_t)n);
  return out;
}

}  // namespace

// Takes exactly length units, NULs included, so text needs no terminator but must be readable that
// far. A null text or a length below 1 gives an empty string.
CString::CString(LPCTSTR text, int length) {
  if (text && length > 0) m_str.assign(text, (size_t)length);
}

CString::CString(const char* text) : m_str(FromNarrow(text)) {}

CString::CString(WCHAR ch, int repeat) {
  if (repeat > 0) m_str.assign((size_t)repeat, ch);
}

CString& CString::operator=(LPCTSTR text) {
  m_str = Safe(text);  // a pointer into this string is copied before the old text goes
  return *this;
}

CString& CString::operator=(WCHAR ch) {
  m_str.assign(1, ch);
  return *this;
}

CString& CString::operator=(const char* text) {
  m_str = FromNarrow(text);
  return *this;
}

// An index outside the text reads as 0, and so does the one just past its end.
WCHAR CString::GetAt(int index) const {
  return index >= 0 && index < GetLength() ? m_str[(size_t)index] : 0;
}

// Never lengthens the string: a write outside the text is dropped.
void CString::SetAt(int index, WCHAR ch) {
  if (index >= 0 && index < GetLength()) m_str[(size_t)index] = ch;
}

CString& CString::operator+=(const CString& text) {
  m_str += text.m_str;
  return *this;
}

CString& CString::operator+=(LPCTSTR text) {
  // The text is copied before the append, so it may point into this string.
  m_str += std::u16string(Safe(text));
  return *this;
}

CString& CString::operator+=(WCHAR ch) {
  m_str += ch;
  return *this;
}

// Compares up to the first NUL, so text behind an embedded NUL does not count. A null pointer
// compares as an empty string.
int CString::Compare(LPCTSTR text) const { return wcscmp(m_str.c_str(), Safe(text)); }

int CString::CompareNoCase(LPCTSTR text) const { return _wcsicmp(m_str.c_str(), Safe(text)); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  first = std::max(first, 0);
  count = std::max(count, 0);
  if (first >= GetLength()) return CString();
  // Clipped by subtraction, since first + count could overflow. Mid(3, 10) of "hello" takes
  // min(10, 2) units, "lo".
  count = std::min(count, GetLength() - first);
  return CString(m_str.substr((size_t)first, (size_t)count));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
  // Clipped first, so that the start handed to Mid is not negative: Right(9) of "hello" becomes
  // Mid(0, 5).
  count = std::min(std::max(count, 0), GetLength());
  return Mid(GetLength() - count, count);
}

CString CString::SpanIncluding(LPCTSTR chars) const {
  size_t n = 0;
  while (n < m_str.size() && Contains(chars, m_str[n])) ++n;
  return CString(m_str.substr(0, n));
}

// With a null or empty set nothing stops the scan and the whole string comes back, where
// SpanIncluding gives an empty one.
CString CString::SpanExcluding(LPCTSTR chars) const {
  size_t n = 0;
  while (n < m_str.size() && !Contains(chars, m_str[n])) ++n;
  return CString(m_str.substr(0, n));
}

// The caller keeps start between calls, beginning with 0; -1 with an empty result means no more
// tokens. Runs of delimiters are skipped, so no empty token is returned. For ",a,,b" split at ",",
// the calls give "a" (start 3), "b" (start 5), then -1.
CString CString::Tokenize(LPCTSTR delimiters, int& start) const {
  if (start < 0 || start >= GetLength()) {
    start = -1;
    return CString();
  }
  size_t b = (size_t)start;
  while (b < m_str.size() && Contains(delimiters, m_str[b])) ++b;
  if (b >= m_str.size()) {
    start = -1;
    return CString();
  }
  size_t e = b;
  while (e < m_str.size() && !Contains(delimiters, m_str[e])) ++e;
  // Steps over the delimiter that ended the token. The last token may have none, so the position
  // is held at the length, which ends the next call.
  start = (int)std::min(e + 1, m_str.size());
  return CString(m_str.substr(b, e - b));
}

int CString::Find(WCHAR ch, int start) const {
  if (start < 0) start = 0;
  if (start >= GetLength()) return -1;
  size_t p = m_str.find(ch, (size_t)start);
  return p == std::u16string::npos ? -1 : (int)p;
}

int CString::Find(LPCTSTR text, int start) const {
  if (!text) return -1;
  if (start < 0) start = 0;
  // A start equal to the length is allowed here, unlike in the search for a character: an empty
  // text is found there.
  if (start > GetLength()) return -1;
  size_t p = m_str.find(text, (size_t)start);
  return p == std::u16string::npos ? -1 : (int)p;
}

int CString::ReverseFind(WCHAR ch) const {
  size_t p = m_str.rfind(ch);
  return p == std::u16string::npos ? -1 : (int)p;
}

int CString::FindOneOf(LPCTSTR chars) const {
  for (size_t i = 0; i < m_str.size(); ++i)
    if (Contains(chars, m_str[i])) return (int)i;
  return -1;
}

CString& CString::MakeLower() {
  for (char16_t& c : m_str) c = towlower((WCHAR)c);
  return *this;
}

CString& CString::MakeUpper() {
  for (char16_t& c : m_str) c = towupper((WCHAR)c);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_str.begin(), m_str.end());
  return *this;
}

CString& CString::TrimLeft() {
  size_t n = 0;
  while (n < m_str.size() && iswspace((WCHAR)m_str[n])) ++n;
  m_str.erase(0, n);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = m_str.size();
  while (n > 0 && iswspace((WCHAR)m_str[n - 1])) --n;
  m_str.resize(n);
  return *this;
}

CString& CString::TrimLeft(LPCTSTR chars) {
  size_t n = 0;
  while (n < m_str.size() && Contains(chars, m_str[n])) ++n;
  m_str.erase(0, n);
  return *this;
}

CString& CString::TrimRight(LPCTSTR chars) {
  size_t n = m_str.size();
  while (n > 0 && Contains(chars, m_str[n - 1])) --n;
  m_str.resize(n);
  return *this;
}

// A ch of 0 makes an empty set, so nothing is trimmed.
CString& CString::TrimLeft(WCHAR ch) {
  const WCHAR set[2] = {ch, 0};
  return TrimLeft(set);
}

CString& CString::TrimRight(WCHAR ch) {
  const WCHAR set[2] = {ch, 0};
  return TrimRight(set);
}

// With the right end cut first, TrimLeft has less text to move down.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(WCHAR ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(LPCTSTR chars) { return TrimRight(chars).TrimLeft(chars); }

int CString::Replace(WCHAR from, WCHAR to) {
  int n = 0;
  for (char16_t& c : m_str)
    if (c == from) {
      c = to;
      ++n;
    }
  return n;
}

// One pass from left to right; inserted text is not searched again. Replacing "aa" by "b" in "aaa"
// hits at 0, goes on at 2 and gives "ba" with a count of 1. A null replacement deletes the
// matches.
int CString::Replace(LPCTSTR from, LPCTSTR to) {
  // An empty search text would match at the same position forever, as pos would not advance.
  if (!from || !*from) return 0;
  const std::u16string f(from), t(Safe(to));  // copies: either may point into this string
  std::u16string out;
  int n = 0;
  size_t pos = 0;
  for (size_t hit; (hit = m_str.find(f, pos)) != std::u16string::npos; pos = hit + f.size()) {
    out.append(m_str, pos, hit - pos);
    out += t;
    ++n;
  }
  // Without a match the string is left untouched; otherwise the tail after the last match is still
  // to be added.
  if (n) {
    out.append(m_str, pos, std::u16string::npos);
    m_str.swap(out);
  }
  return n;
}

int CString::Remove(WCHAR ch) {
  size_t before = m_str.size();
  m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
  return (int)(before - m_str.size());
}

int CString::Insert(int index, WCHAR ch) {
  // A negative index inserts at the front, one past the end appends.
  index = std::min(std::max(index, 0), GetLength());
  m_str.insert((size_t)index, 1, ch);
  return GetLength();
}

int CString::Insert(int index, LPCTSTR text) {
  index = std::min(std::max(index, 0), GetLength());
  m_str.insert((size_t)index, std::u16string(Safe(text)));
  return GetLength();
}

int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  // Delete(3, 10) on "hello" is clipped to 2 units, leaving "hel" and returning 3.
  if (count > 0 && index < GetLength()) m_str.erase((size_t)index, (size_t)std::min(count, GetLength() - index));
  return GetLength();
}

void CString::Format(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

// The new text is complete before the old is replaced, so the arguments may point into this
// string. A failed format leaves it empty.
void CString::FormatV(LPCTSTR format, va_list args) { m_str = FormatText(format, args); }

void CString::AppendFormat(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

void CString::AppendFormatV(LPCTSTR format, va_list args) { m_str += FormatText(format, args); }

// Makes room for minLength units by lengthening the string with NULs, and does not shorten it.
// GetLength counts that padding until ReleaseBuffer cuts it, and a change of the string may
// invalidate the pointer.
LPTSTR CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) m_str.resize((size_t)minLength);
  return &m_str[0];
}

LPTSTR CString::GetBufferSetLength(int length) {
  m_str.resize((size_t)std::max(length, 0));
  return &m_str[0];
}

void CString::ReleaseBuffer(int newLength) {
  // A negative length means up to the first NUL: "abc" written into GetBuffer(10) of an empty
  // string ends at 3. A given length can cut the text but not extend it.
  size_t n = newLength < 0 ? wcsnlen(m_str.c_str(), m_str.size()) : std::min((size_t)newLength, m_str.size());
  m_str.resize(n);
}

BOOL CString::LoadString(UINT id) {
  LPCWSTR text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource's own text in place of
  // copying it. That text need not end in a NUL, so the returned length decides how much is taken.
  int len = ::LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
  // A string that is not found leaves the old text in place.
  if (len <= 0 || !text) return FALSE;
  m_str.assign(text, (size_t)len);
  return TRUE;
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
// A null pointer adds nothing, as with +=.
CString operator+(const CString& a, LPCTSTR b) { return CString(a.m_str + Safe(b)); }
CString operator+(LPCTSTR a, const CString& b) { return CString(Safe(a) + b.m_str); }
CString operator+(const CString& a, WCHAR b) { return CString(a.m_str + b); }
CString operator+(WCHAR a, const CString& b) { return CString(a + b.m_str); }
