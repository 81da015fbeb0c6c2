// The stand-in windows of the unit's other programs (see standins.h).
#include "user/standins.h"

#include <wcesim/unit.h>

#include <mutex>
#include <string>
#include <vector>

#include "user/user_internal.h"

namespace user {
namespace {

// One declared window. At least one of cls and title is non-empty, and the entry never changes
// once it is in the list.
struct Standin {
  std::string key;  // the unit.ini name
  std::u16string cls, title;
  HWND handle;
};

// Handles of their own, far from those of the program's windows.
constexpr uintptr_t kFirstHandle = 0x7E000000;

// Makes the read, compare and write of visible= in StandinShow one step. It is never deleted, so
// threads still running at exit can lock it.
std::mutex& StandinMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// Read from unit.ini once, at the first use.
const std::vector<Standin>& Standins() {
  // The list is complete before any caller sees it and constant afterwards, so lookups take no
  // lock and pointers into it stay valid.
  static const std::vector<Standin>* list = [] {
    auto* v = new std::vector<Standin>;
    std::string names = wcesim::IniGet("windows", "names");
    size_t start = 0;
    while (start < names.size()) {
      size_t comma = names.find(',', start);
      // The last name has no comma: start then passes the end and the loop stops.
      if (comma == std::string::npos) comma = names.size();
      std::string key = names.substr(start, comma - start);
      while (!key.empty() && key.front() == ' ') key.erase(key.begin());
      while (!key.empty() && key.back() == ' ') key.pop_back();
      start = comma + 1;
      if (key.empty()) continue;
      std::string section = "window." + key;
      // Numbered by entries kept, not names read: "taskbar, navi" gives 0x7E000000 and 0x7E000004,
      // but navi gets the first if taskbar is dropped below.
      Standin st{key, wcesim::FromUtf8(wcesim::IniGet(section, "class")),
                 wcesim::FromUtf8(wcesim::IniGet(section, "title")),
                 reinterpret_cast<HWND>(kFirstHandle + 4 * v->size())};
      if (st.cls.empty() && st.title.empty()) continue;
      v->push_back(st);
    }
    return v;
  }();
  return *list;
}

const Standin* Of(HWND hwnd) {
  for (const Standin& st : Standins())
    if (st.handle == hwnd) return &st;
  return nullptr;
}

// Visibility is looked up at each call, not kept in Standin. The caller holds StandinMutex.
bool VisibleLocked(const Standin& st) { return wcesim::IniGetNumber("window." + st.key, "visible", 1, 0, 1) != 0; }

}  // namespace

// A null argument matches anything; among several matches the first in names= wins.
HWND StandinFind(LPCWSTR className, LPCWSTR windowName) {
  for (const Standin& st : Standins()) {
    if (className && Fold(className) != Fold(st.cls)) continue;
    if (windowName && Fold(windowName) != Fold(st.title)) continue;
    return st.handle;
  }
  return nullptr;
}

bool IsStandin(HWND hwnd) { return Of(hwnd) != nullptr; }

// The journal line names the window by its title, or by its class if the title is empty. Both
// parameters are written as plain numbers.
bool StandinMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool sent) {
  const Standin* st = Of(hwnd);
  if (!st) return false;
  std::string name = wcesim::ToUtf8(st->title.empty() ? st->cls : st->title);
  wcesim::Journal("post", "\"" + name + "\" " + MessageName(msg) + " " + std::to_string(wParam) + " " +
                              std::to_string(lParam) + (sent ? " (sent)" : ""));
  return true;
}

// wasVisible receives the state before the change, and stays untouched when false is returned.
bool StandinShow(HWND hwnd, bool show, BOOL* wasVisible) {
  const Standin* st = Of(hwnd);
  if (!st) return false;
  std::lock_guard<std::mutex> g(StandinMutex());
  *wasVisible = VisibleLocked(*st);
  if ((*wasVisible != FALSE) != show) wcesim::IniSet("window." + st->key, "visible", show ? "1" : "0");
  return true;
}

bool StandinVisible(HWND hwnd, BOOL* visible) {
  const Standin* st = Of(hwnd);
  if (!st) return false;
  std::lock_guard<std::mutex> g(StandinMutex());
  *visible = VisibleLocked(*st);
  return true;
}

}  // namespace user
