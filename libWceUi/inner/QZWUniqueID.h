// CWUniqueID: the layer ids of one layer controller, 1 to 65534, handed out
// rising; a released id is used again only once the counter has reached 65535.
// 65535 means "no id".
#pragma once
#include <windows.h>
#include "QZArray.h"

#define WCEUI_INVALID_LAYER_ID 65535u

class CWUniqueID {
 public:
  CWUniqueID();
  ~CWUniqueID() {}

  // The next id; 65535 (logged) when all of 1..65534 are in use.
  DWORD GetID();
  void ReleaseID(DWORD dwID);
  BOOL IsIDUsed(DWORD dwID) const;
  // Records an id as used (in the first free slot).
  void AddID(DWORD dwID);

 private:
  CWUniqueID(const CWUniqueID&) = delete;
  CWUniqueID& operator=(const CWUniqueID&) = delete;

  DWORD m_dwNextID;
  QZArray<DWORD> m_UsedIDs;  // an id in use, or 65535 for a free slot
};
