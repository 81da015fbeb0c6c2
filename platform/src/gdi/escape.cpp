// Display driver escapes.
#include <wcesim/unit.h>

#include <cstring>

#include <windows.h>

// Answers two driver escapes from a single switch. QUERYESCSUPPORT reports 1 or 0 for the escape
// number passed in, and DISPLAY_ESCAPE_GET_POWER_STATE copies a configured DWORD out. Unknown
// escapes give 0, while -1 with a last error marks a null DC or an unusable output buffer.
int ExtEscape(HDC hdc, int escape, int inSize, LPCSTR in, int outSize, LPSTR out) {
  if (!hdc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  switch (escape) {
    case QUERYESCSUPPORT: {
      if (!in || inSize < (int)sizeof(DWORD)) return 0;
      DWORD asked;
      std::memcpy(&asked, in, sizeof asked);
      return asked == QUERYESCSUPPORT || asked == DISPLAY_ESCAPE_GET_POWER_STATE ? 1 : 0;
    }
    case DISPLAY_ESCAPE_GET_POWER_STATE: {
      if (!out || outSize < (int)sizeof(DWORD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
      }
      DWORD state = (DWORD)wcesim::IniGetNumber("display", "power_state", 0, 0, UINT32_MAX);
      std::memcpy(out, &state, sizeof state);
      return 1;
    }
    default:
      return 0;
  }
}
