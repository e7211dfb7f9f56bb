#pragma once
// What the input method of each window was told (ImmSetOpenStatus, IME_ESC_SET_MODE): kept in
// memory for the process, so that tests read the open state and the mode a field asked for.

#include <windows.h>

namespace kelvor {

class InputMethodState {
public:
    struct Entry {
        bool open = false;
        DWORD mode = 0;
    };

    static void setOpen(HWND window, bool open);
    static void setMode(HWND window, DWORD mode);
    // False when nothing was told for the window yet.
    static bool of(HWND window, Entry& entry);
};

}  // namespace kelvor
