// Windows of the unit's other programs (the shell's task bar, the navigation
// software, the media players), declared in unit.ini:
//   [windows] names=taskbar,navi         the stand-ins, by a short name of their own
//   [window.taskbar] class=HHTaskBar title= visible=1
// FindWindowW finds them after the program's own windows; posts and sends to them
// are journalled ("post"); showing or hiding them writes visible= back. They never
// draw and never take input. None of these takes the window manager's lock.
#pragma once
#include <windows.h>

namespace user {

HWND StandinFind(LPCWSTR className, LPCWSTR windowName);
bool IsStandin(HWND hwnd);
// Each of these returns false when hwnd is not a stand-in (the caller goes on).
bool StandinMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool sent);
bool StandinShow(HWND hwnd, bool show, BOOL* wasVisible);
bool StandinVisible(HWND hwnd, BOOL* visible);

}  // namespace user
