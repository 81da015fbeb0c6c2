// Path helpers of the library. Every path buffer holds MAX_PATH (260) units
// including the terminator; a result that would not fit is refused with a
// check line and the failure result, never written past the buffer.
#pragma once
#include <windows.h>

// Resolves pInputPath against pBaseDir (NULL: the executable's folder) into
// pRealPath (MAX_PATH units): "" and "." give the base, "\x" and "c:\x" stay as
// they are, relative paths are walked segment by segment ("." skipped, ".."
// removes the last folder). FALSE (and an empty pRealPath) when the result does
// not fit or an argument is missing.
BOOL QzGetRealPath(LPWSTR pRealPath, LPCWSTR pInputPath, LPCWSTR pBaseDir);
// The executable's folder, ending in '\', into pExePath (MAX_PATH units); the
// result is the length of the executable's full path (0 on failure).
int QzGetExeDir(LPWSTR pExePath);
// Whether one of the path's names, between '\' or '/', is "." or "..": such a path
// does not lead through the folders its names spell.
BOOL QzPathNamesDots(LPCWSTR pPath);
// Cuts the path after its last '\' or '/'; FALSE when it has none.
BOOL QzGetDirPathFromFilePath(LPWSTR pFilePath);
// Creates every missing level of the folder; TRUE when it exists afterwards.
BOOL QzMakeDir(LPCWSTR pMakeDir);
