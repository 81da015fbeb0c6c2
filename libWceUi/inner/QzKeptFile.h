// The dialog and style documents, and the files they include, are read again by
// every page. QzReadKeptFile reads such a file through WceUiReadFile once and then
// answers with a copy of what it read for as long as the platform's change
// notifications say that nothing changed in the folder of the file (or of the pack
// that holds it): the writes, names and attributes of its entries; nor any name in
// the folders above it. A file whose folder cannot be watched, or whose path names
// "." or "..", is read every time.
#pragma once
#include <windows.h>

// WceUiReadFile's result rules (and its log lines, each time the file is read).
BYTE* QzReadKeptFile(LPCWSTR pFilePath, DWORD* lpFileSize, LPCWSTR pPassword);
