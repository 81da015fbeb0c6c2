// Language choice: the keyboard shows Russian when the user's language setting
// names the Russian language file, or else when the navigation software's option
// files select Russian. Nothing is kept between two decisions.
#include "padkeys.h"

#include <string>
#include <vector>

namespace {

struct LanguageEntry {
  const WCHAR* pName;  // as LANGUAGE.txt names it
  const WCHAR* pFile;  // the language file of the settings program
};

const LanguageEntry kLanguages[] = {
    {u"CHINESEGB", u"CHINESEGB.XML"},   {u"CHINESEBIG5", u"CHINESEBIG5.XML"}, {u"ENGLISH", u"ENGLISH.XML"},
    {u"POLISH", u"POLAND.XML"},         {u"RUSSIAN", u"RUSSIAN.XML"},         {u"JAPANESE", u"JAPANESE.XML"},
    {u"GERMAN", u"GERMAN.XML"},         {u"SPANISH", u"SPANISH.XML"},         {u"FRENCH", u"FRENCH.XML"},
    {u"ITALIAN", u"ITALIAN.XML"},       {u"PORTUGUESS", u"PORTUGUESS.XML"},   {u"SLOVAK", u"SLOVAK.XML"},
    {u"FINLAND", u"FINLAND.XML"},       {u"ARABIC", u"ARABIC.XML"},           {u"HEHREW", u"HEHREW.XML"},
    {u"CZECH", u"CZECH.XML"},           {u"HUNGARIAN", u"HUNGARIAN.XML"},     {u"ROMANIAN", u"ROMANIAN.XML"},
    {u"THAI", u"THAI.XML"},             {u"UKRAINIAN", u"UKRAINIAN.XML"},     {u"SERBIAN", u"SERBIAN.XML"},
    {u"CROATIA", u"CROATIA.XML"},
};
const int kLanguageCount = int(sizeof kLanguages / sizeof kLanguages[0]);
const int kRussian = 4;

// Registry strings are read into 50 characters; the buffer keeps one more for the
// terminator, so a value that fills all 50 is still a terminated string.
const DWORD kRegChars = 50;
const int kMaxNameChars = 49;
const int kPathChars = 260;

// Reads a REG_SZ value of at most kRegChars characters into buf (kRegChars + 1
// characters, zero-filled by the caller); FALSE for a missing, longer or non-text value.
BOOL ReadRegString(HKEY root, LPCWSTR subKey, LPCWSTR name, WCHAR* buf) {
  HKEY key;
  if (RegOpenKeyExW(root, subKey, 0, 0, &key) != ERROR_SUCCESS) return FALSE;
  DWORD type = 0;
  DWORD size = kRegChars * sizeof(WCHAR);
  LONG rc = RegQueryValueExW(key, name, NULL, &type, reinterpret_cast<LPBYTE>(buf), &size);
  RegCloseKey(key);
  if ((rc == ERROR_SUCCESS && type != REG_SZ) || rc == ERROR_MORE_DATA) {
    WCHAR line[160];
    _snwprintf(line, 159, u"Registry value \"%s\" is type %u of %u bytes, not taken: treated as missing\r\n", name,
               (unsigned)type, (unsigned)size);
    line[159] = 0;
    OutputDebugStringW(line);
  }
  if (rc != ERROR_SUCCESS || type != REG_SZ) {
    buf[0] = 0;
    return FALSE;
  }
  buf[size / sizeof(WCHAR) < kRegChars ? size / sizeof(WCHAR) : kRegChars] = 0;
  return TRUE;
}

// The text of a whole option file in its encoding; false when there is none to decode.
bool DecodeText(const std::vector<char>& bytes, int encoding, std::u16string& text) {
  size_t n = bytes.size();
  switch (encoding) {
    case kEncodingAnsi:
      text = AnsiToWide(bytes.data(), n);
      return true;
    case kEncodingUtf8: {
      // The navigation software writes UTF-8 files with their mark; read the text behind it.
      int chars = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, int(n - 3), NULL, 0);
      text.assign(chars > 0 ? size_t(chars) : 0, u'\0');
      if (chars > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, int(n - 3), &text[0], chars);
      return true;
    }
    case kEncodingUtf16Le:
    case kEncodingUtf16Be: {
      bool swap = encoding == kEncodingUtf16Be;
      text.clear();
      for (size_t i = 2; i + 1 < n; i += 2) {
        unsigned char lo = (unsigned char)bytes[swap ? i + 1 : i], hi = (unsigned char)bytes[swap ? i : i + 1];
        text += char16_t(lo | (hi << 8));
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void UpperCaseAscii(WCHAR* text) {
  for (; text && *text; ++text)
    if (*text >= u'a' && *text <= u'z') *text = WCHAR(*text - u'a' + u'A');
}

int DetectTextEncoding(const void* data, size_t size) {
  const unsigned char* b = static_cast<const unsigned char*>(data);
  if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return kEncodingUtf8;
  if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) return size % 2 ? kEncodingInvalid : kEncodingUtf16Le;
  if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) return size % 2 ? kEncodingInvalid : kEncodingUtf16Be;
  return kEncodingAnsi;
}

std::u16string AnsiToWide(const char* bytes, size_t size) {
  if (size == 0 || size > 0x7FFFFFFF) return std::u16string();
  int chars = MultiByteToWideChar(CP_ACP, 0, bytes, int(size), NULL, 0);
  if (chars <= 0) return std::u16string();
  std::u16string text(size_t(chars), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes, int(size), &text[0], chars);
  return text;
}

BOOL GetOemFolder(WCHAR* buf) { return ReadRegString(HKEY_LOCAL_MACHINE, u"OEM", u"PATH", buf); }

int ReadOptionValue(LPCWSTR suffix, LPCWSTR key) {
  WCHAR folder[kRegChars + 1] = {0};
  GetOemFolder(folder);
  WCHAR path[kPathChars] = {0};
  if (wcslen(folder) + wcslen(suffix) >= kPathChars) return -1;
  wcscpy(path, folder);
  wcscat(path, suffix);

  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    OutputDebugStringW(u"-------CreateFile Fail!------------\r\n");
    return -1;
  }
  // The option files are a few lines; a larger file is read only as far as the cap
  // (an even count, so UTF-16 text is cut between characters).
  DWORD size = GetFileSize(file, NULL);
  if (size == INVALID_FILE_SIZE) {
    CloseHandle(file);
    return -1;
  }
  DWORD wanted = size < kMaxOptionFileBytes ? size : kMaxOptionFileBytes;
  std::vector<char> bytes(wanted);
  DWORD got = 0;
  BOOL ok = wanted == 0 || ReadFile(file, bytes.data(), wanted, &got, NULL);
  CloseHandle(file);
  if (!ok) return -1;
  bytes.resize(got);

  std::u16string text;
  if (!DecodeText(bytes, DetectTextEncoding(bytes.data(), bytes.size()), text)) return -1;
  if (text.empty()) return 0;

  if (!key) {
    const WCHAR* found = wcsstr(text.c_str(), u"Language=");
    return found ? int(_wtol(found + 9)) : 0;
  }
  const WCHAR* found = wcsstr(text.c_str(), key);
  if (!found) return 0;
  const WCHAR* value = found + wcslen(key);
  const WCHAR* end = wcschr(value, u'\n');
  if (!end || end == value) return 0;
  // The line ends in CR LF: the name is the value less its last character.
  size_t len = size_t(end - value) - 1;
  if (len > size_t(kMaxNameChars)) len = kMaxNameChars;
  WCHAR name[kMaxNameChars + 1] = {0};
  wcsncpy(name, value, len);
  name[len] = 0;
  UpperCaseAscii(name);
  for (int i = 0; i < kLanguageCount; ++i)
    if (wcscmp(name, kLanguages[i].pName) == 0) return i;
  return 0;
}

BOOL IsRussianByRegistry() {
  WCHAR value[kRegChars + 1] = {0};
  if (!ReadRegString(HKEY_CURRENT_USER, u"OEM\\ShellEx", u"Language", value)) return FALSE;
  UpperCaseAscii(value);
  return wcscmp(value, kLanguages[kRussian].pFile) == 0;
}

BOOL IsRussianByOptionFiles() {
  int n = ReadOptionValue(u"\\APP\\Options.txt", NULL);
  if (n == -1) return FALSE;
  // Line n + 1 names language n; computed wide so that the largest number has its line too.
  std::u16string key = u"sz_language";
  for (char c : std::to_string((long long)n + 1)) key += char16_t(c);
  key += u'=';
  int i = ReadOptionValue(u"\\APP\\LanguageTXT\\LANGUAGE.txt", key.c_str());
  if (i < 0 || i >= kLanguageCount) return FALSE;
  return wcscmp(kLanguages[i].pFile, kLanguages[kRussian].pFile) == 0;
}

BOOL IsRussianLayout() { return IsRussianByRegistry() || IsRussianByOptionFiles(); }
