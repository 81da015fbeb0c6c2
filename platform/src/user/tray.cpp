// The notification area. The unit has no task bar to draw the icons in: each change
// is a "tray" journal line naming the icon by its window's class and its id, and the
// script reaches the window with "post".
#include <wcesim/unit.h>

#include <shellapi.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr DWORD kErrorNotFound = 1168;

struct Icon {
  HWND hwnd;
  UINT id;
};

std::mutex& TrayMu() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<Icon>& Icons() {
  static auto* v = new std::vector<Icon>;
  return *v;
}

std::string Describe(const NOTIFYICONDATAW& d, DWORD size) {
  WCHAR cls[64] = {};
  if (!GetClassNameW(d.hWnd, cls, 64)) cls[0] = 0;
  char head[64];
  snprintf(head, sizeof head, " %u", d.uID);
  std::string s = "\"" + wcesim::ToUtf8(cls) + "\"" + head;
  if (d.uFlags & NIF_MESSAGE) {
    char msg[24];
    snprintf(msg, sizeof msg, " message 0x%04X", d.uCallbackMessage);
    s += msg;
  }
  if (d.uFlags & NIF_ICON) s += d.hIcon ? " icon" : " no-icon";
  if (d.uFlags & NIF_TIP) {
    // A device-sized record carries only the part of the tip that fits in it.
    size_t room = size > offsetof(NOTIFYICONDATAW, szTip) ? (size - offsetof(NOTIFYICONDATAW, szTip)) / 2 : 0;
    room = std::min<size_t>(room, 64);
    std::u16string tip;
    for (size_t i = 0; i < room && d.szTip[i]; ++i) tip += d.szTip[i];
    s += " tip \"" + wcesim::ToUtf8(tip) + "\"";
  }
  return s;
}

}  // namespace

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  if (!data || (data->cbSize != sizeof(NOTIFYICONDATAW) && data->cbSize != NOTIFYICONDATAW_DEVICE_SIZE) ||
      message > NIM_DELETE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  static const char* const kVerbs[] = {"add", "modify", "delete"};
  if (message != NIM_DELETE && !IsWindow(data->hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> g(TrayMu());
    std::vector<Icon>& icons = Icons();
    auto it = std::find_if(icons.begin(), icons.end(),
                           [&](const Icon& i) { return i.hwnd == data->hWnd && i.id == data->uID; });
    if (message == NIM_ADD) {
      if (it != icons.end()) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
      }
      icons.push_back({data->hWnd, data->uID});
    } else {
      if (it == icons.end()) {
        SetLastError(kErrorNotFound);
        return FALSE;
      }
      if (message == NIM_DELETE) icons.erase(it);
    }
  }
  wcesim::Journal("tray", std::string(kVerbs[message]) + " " + Describe(*data, data->cbSize));
  return TRUE;
}
