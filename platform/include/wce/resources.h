// Program resources: the string tables, icons, bitmaps and dialog templates compiled
// into a program or a loadable module from its resource script. Each module has its
// own resources: a look-up names the module by its instance handle (NULL for the
// program itself).
#pragma once
#include "types.h"

#define MAKEINTRESOURCEW(i) ((LPWSTR)(ULONG_PTR)(WORD)(i))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)

#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// A resource by name and type (each an integer made with MAKEINTRESOURCEW, a name, or
// "#123"; names match without case). NULL with ERROR_RESOURCE_DATA_NOT_FOUND (the
// module has no resources), ERROR_RESOURCE_TYPE_NOT_FOUND or
// ERROR_RESOURCE_NAME_NOT_FOUND. The data stays valid while the module is loaded.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
#define FindResource FindResourceW
HGLOBAL LoadResource(HMODULE module, HRSRC res);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC res);
BOOL FreeResource(HGLOBAL data);

// Copies string id of the module's string table into buf (at most max - 1 characters
// and a terminator) and gives the number of characters copied; 0 when there is no
// such string. With max 0, buf receives a pointer to the string itself (not
// terminated) and the result is its length.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buf, int max);
#define LoadString LoadStringW

// An icon of the module (an ICON statement of its resource script), in the size
// closest to 32 x 32. DestroyIcon frees it.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
#define LoadIcon LoadIconW
BOOL DestroyIcon(HICON icon);
