#pragma once
// The shell's special folders.

#include "windef.h"

inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;

// The folder's device path ("\Program Files" for CSIDL_PROGRAM_FILES) into a buffer of MAX_PATH
// units; FALSE for a folder this device does not know.
BOOL SHGetSpecialFolderPath(HWND hwndOwner, LPWSTR lpszPath, int nFolder, BOOL fCreate);
