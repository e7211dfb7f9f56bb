#pragma once
// The device shell's extras: the full-screen call, which shows or hides the task bar, the input
// panel's button and the start icon for a window, and the extra controls' initialisation. The
// shell's state is written to "shell.txt" of the device folder (see DeviceFolder.h).

#include "windef.h"

inline constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
inline constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
inline constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
inline constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
inline constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
inline constexpr DWORD SHFS_HIDESTARTICON = 0x0020;

// FALSE with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
BOOL SHFullScreen(HWND hwndRequester, DWORD dwState);
BOOL SHInitExtraControls();
