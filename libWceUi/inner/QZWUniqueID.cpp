/*
 * Ids come from a rising counter first and from a search of the used list afterwards. The list
 * keeps its slots: releasing an id writes 65535 over its entry, and recording an id fills the
 * first such slot before a new one is appended. GetID goes through AddID for both sources, so an
 * id it returns stays on the list until ReleaseID.
 */
#include "QZWUniqueID.h"
#include "QZCheck.h"
#include "QZWriteLogFile.h"

namespace {
const int kUsedIDsGrowBy = 128;
const DWORD kFirstID = 1;
const DWORD kLastID = 65534;
}  // namespace

CWUniqueID::CWUniqueID() : m_dwNextID(kFirstID) { m_UsedIDs.SetSize(0, kUsedIDsGrowBy); }

DWORD CWUniqueID::GetID() {
  DWORD dwID;
  if (m_dwNextID < WCEUI_INVALID_LAYER_ID) {
    // The last id from here is 65534; the counter then rests at 65535, so later calls take the
    // search below.
    dwID = m_dwNextID++;
  } else {
    // The counter has run out: the smallest id not in use.
    dwID = WCEUI_INVALID_LAYER_ID;
    for (DWORD id = kFirstID; id <= kLastID; ++id) {
      if (!IsIDUsed(id)) {
        dwID = id;
        break;
      }
    }
    if (dwID == WCEUI_INVALID_LAYER_ID) {
      QzWriteLogW(3, u"CWUniqueID::GetID failed, all 1-65534 is used.");
      return dwID;
    }
  }
  AddID(dwID);
  return dwID;
}

void CWUniqueID::ReleaseID(DWORD dwID) {
  if (!QZ_CHECK(0 == HIWORD(dwID))) return;
  DWORD* pIDs = m_UsedIDs.GetData();
  for (int i = 0; i < m_UsedIDs.GetSize(); ++i) {
    if (pIDs[i] == dwID) {
      pIDs[i] = WCEUI_INVALID_LAYER_ID;
      return;
    }
  }
  QzWriteLogW(2, u"CWUniqueID::ReleaseID, Release ID %d, but not found", (int)dwID);
}

BOOL CWUniqueID::IsIDUsed(DWORD dwID) const {
  const DWORD* pIDs = m_UsedIDs.GetData();
  for (int i = 0; i < m_UsedIDs.GetSize(); ++i)
    if (pIDs[i] == dwID) return TRUE;
  return FALSE;
}

void CWUniqueID::AddID(DWORD dwID) {
  if (!QZ_CHECK(0 == HIWORD(dwID))) return;
  DWORD* pIDs = m_UsedIDs.GetData();
  for (int i = 0; i < m_UsedIDs.GetSize(); ++i) {
    if (pIDs[i] == WCEUI_INVALID_LAYER_ID) {
      pIDs[i] = dwID;
      return;
    }
  }
  m_UsedIDs.Add(dwID);
}
