// Synthesised key input of the stand-in Windows API: it reaches the windows as the keyboard's
// does (WindowInput).

#include <windows.h>

#include "platform/winapi/src/WindowInput.h"

void keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo) {
    (void)bScan;
    (void)dwExtraInfo;
    kelvor::WindowInput::key(bVk, (dwFlags & KEYEVENTF_KEYUP) == 0, false);
}
