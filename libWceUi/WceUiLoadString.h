// A text handle: names a user-visible text by its id (a key of the language file)
// and hands out the text of the current language. Every handle is known to the
// language; a language change marks all of them dirty, and each fetches its text
// again the next time it is asked.
#pragma once
#include <windows.h>
#include "QuickString.h"
#include "WceUiHTList.h"

// The data of one handle. Ids and texts shorter than 16 units stay inside it.
struct CWceUiLoadStringData {
  CQuickString<16> m_TextResID;
  CQuickString<16> m_Text;  // the text last fetched
  BOOL m_bDirty;            // TRUE: the text must be fetched again
};

class CWceUiLoadString {
 public:
  // Each constructor registers the handle with the language (creating the
  // library's singletons when they do not exist yet); the handle starts dirty.
  CWceUiLoadString();
  // A NULL or empty id is refused with a check line: the id stays empty.
  explicit CWceUiLoadString(LPCTSTR pTextResID);
  // The id is the number in decimal ("7").
  explicit CWceUiLoadString(UINT nTextResID);
  // Copies take the id, not the text, and start dirty.
  CWceUiLoadString(const CWceUiLoadString& rhs);
  CWceUiLoadString& operator=(const CWceUiLoadString& rhs);
  ~CWceUiLoadString();

  // A different id (compared exactly) is stored and makes the handle dirty; the
  // same id changes nothing.
  void SetTextResID(LPCTSTR pTextResID);
  void SetTextResID(UINT nTextResID);
  LPCTSTR GetTextResID() const;

  // The text of the id in the current language: "" for an empty id, and "" with
  // the log line "LoadString <id> failed" (once until the handle turns dirty
  // again) when the language has no such text. The pointer stays valid until the
  // handle fetches again, its id changes or it is destroyed.
  LPCTSTR GetString();
  operator LPCTSTR() { return GetString(); }

  void SetDirty();
  CWceUiLoadStringData* GetData() const;

  // Byte offset of the language's list link inside a handle (0: its first word).
  static int LinkOffset() { return WCEUI_LINK_OFFSET(CWceUiLoadString, m_Link); }

 private:
  void Init();

  CWceUiListLink m_Link;  // must stay the first member
  CWceUiLoadStringData* m_pData;
};
