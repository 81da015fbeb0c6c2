// The current language of the user interface (a library singleton): the loaded
// language file, and every live text handle, so that a language change can make
// each of them fetch its text again.
#pragma once
#include <windows.h>
#include "QuickString.h"
#include "QzConfDoc.h"
#include "WceUiHTList.h"

class CWceUiLoadString;

class CQzLanguage {
 public:
  CQzLanguage();
  ~CQzLanguage();

  // Loads a language file (relative paths against the executable's folder), with
  // or without the escapes of key-and-value documents. On success every text
  // handle turns dirty and the path is kept as given. On failure (logged by the
  // loader) the language loaded before stays in place, with its texts.
  BOOL SetLanguage(LPCWSTR pLangeFilePath, BOOL bEscape);

  // The text of an id, or NULL when no language is loaded or the id is missing.
  // The text stays valid until the next successful language change.
  LPCWSTR GetText(LPCWSTR pTextResID) const;
  // The text of the id written as a decimal number.
  LPCWSTR GetText(UINT nTextResID) const;
  // The path given to the last successful SetLanguage ("" before one).
  LPCWSTR GetLanguagePath() const { return m_LangPath.GetString(); }

  // Registers a handle (at the head of the list) and unregisters it again.
  void AddLoadStringItem(CWceUiLoadString* pLoadStringItem);
  void DelLoadStringItem(CWceUiLoadString* pLoadStringItem);
  // Marks every registered handle dirty.
  void SetAllDirty();

 private:
  CQzLanguage(const CQzLanguage&) = delete;
  CQzLanguage& operator=(const CQzLanguage&) = delete;

  const CQzConfDoc& Doc() const { return m_Docs[m_nCurDoc]; }

  CQuickString<32> m_LangPath;
  // The loaded document and a spare one: a new file is loaded into the spare and
  // only a successful load makes it the current one.
  CQzConfDoc m_Docs[2];
  int m_nCurDoc;
  CWceUiTypedHList<CWceUiLoadString> m_LoadStrings;
};
