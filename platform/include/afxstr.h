// CString: the class library's string of 16-bit characters (UTF-16), with the
// members the unit's programs use. Pass it to a formatter as (LPCTSTR)str.
#pragma once
#include <string>

#include <windows.h>

class CString {
 public:
  CString() = default;
  CString(const CString& other) = default;
  CString(CString&& other) noexcept = default;
  CString(LPCTSTR text) : m_str(text ? text : u"") {}  // NOLINT: implicit, as the class library's
  CString(LPCTSTR text, int length);
  CString(const char* text);  // UTF-8 (or the ANSI code page when not UTF-8)
  explicit CString(WCHAR ch, int repeat = 1);
  CString(const std::u16string& text) : m_str(text) {}

  CString& operator=(const CString& other) = default;
  CString& operator=(CString&& other) noexcept = default;
  CString& operator=(LPCTSTR text);
  CString& operator=(WCHAR ch);
  CString& operator=(const char* text);

  int GetLength() const { return (int)m_str.size(); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  operator LPCTSTR() const { return m_str.c_str(); }
  LPCTSTR GetString() const { return m_str.c_str(); }
  // The character at index; 0 outside the text.
  WCHAR GetAt(int index) const;
  WCHAR operator[](int index) const { return GetAt(index); }
  // Ignored outside the text.
  void SetAt(int index, WCHAR ch);

  CString& operator+=(const CString& text);
  CString& operator+=(LPCTSTR text);
  CString& operator+=(WCHAR ch);
  void Append(LPCTSTR text) { *this += text; }
  void AppendChar(WCHAR ch) { *this += ch; }

  // <0, 0, >0 as wcscmp / _wcsicmp; NULL counts as "".
  int Compare(LPCTSTR text) const;
  int CompareNoCase(LPCTSTR text) const;
  int Collate(LPCTSTR text) const { return Compare(text); }
  int CollateNoCase(LPCTSTR text) const { return CompareNoCase(text); }

  // Parts of the text; counts and positions outside the text are clamped.
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(LPCTSTR chars) const;
  CString SpanExcluding(LPCTSTR chars) const;
  // The next token after start (start moves on; -1 at the end, with an empty result).
  CString Tokenize(LPCTSTR delimiters, int& start) const;

  // Positions, or -1.
  int Find(WCHAR ch, int start = 0) const;
  int Find(LPCTSTR text, int start = 0) const;
  int ReverseFind(WCHAR ch) const;
  int FindOneOf(LPCTSTR chars) const;

  CString& MakeLower();
  CString& MakeUpper();
  CString& MakeReverse();
  CString& Trim();
  CString& Trim(WCHAR ch);
  CString& Trim(LPCTSTR chars);
  CString& TrimLeft();
  CString& TrimLeft(WCHAR ch);
  CString& TrimLeft(LPCTSTR chars);
  CString& TrimRight();
  CString& TrimRight(WCHAR ch);
  CString& TrimRight(LPCTSTR chars);
  // The number of replacements / removals.
  int Replace(WCHAR from, WCHAR to);
  int Replace(LPCTSTR from, LPCTSTR to);
  int Remove(WCHAR ch);
  // The new length.
  int Insert(int index, WCHAR ch);
  int Insert(int index, LPCTSTR text);
  int Delete(int index, int count = 1);

  void Format(LPCTSTR format, ...);
  void FormatV(LPCTSTR format, va_list args);
  void AppendFormat(LPCTSTR format, ...);
  void AppendFormatV(LPCTSTR format, va_list args);

  // A buffer of at least minLength characters plus a terminator, holding the text;
  // ReleaseBuffer(-1) takes the text up to its first NUL (at most the buffer's length).
  LPTSTR GetBuffer(int minLength);
  LPTSTR GetBuffer() { return GetBuffer(0); }
  LPTSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void FreeExtra() { m_str.shrink_to_fit(); }

  // The unit's programs carry no string resources: always FALSE, the text unchanged.
  BOOL LoadString(UINT id);

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCTSTR b);
  friend CString operator+(LPCTSTR a, const CString& b);
  friend CString operator+(const CString& a, WCHAR b);
  friend CString operator+(WCHAR a, const CString& b);

 private:
  std::u16string m_str;
};

inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCTSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCTSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCTSTR b) { return a.Compare(b) < 0; }
inline bool operator<(LPCTSTR a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCTSTR b) { return a.Compare(b) > 0; }
inline bool operator>(LPCTSTR a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, LPCTSTR b) { return a.Compare(b) <= 0; }
inline bool operator<=(LPCTSTR a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, LPCTSTR b) { return a.Compare(b) >= 0; }
inline bool operator>=(LPCTSTR a, const CString& b) { return b.Compare(a) <= 0; }

typedef CString CStringW;
