#pragma once
// The device's screen shown on an X server: when DISPLAY is set and KELVOR_HEADLESS is unset,
// empty or "0", each visible top-level window appears as an X window of its size times the
// display's zoom. One thread owns the X connection: it shows the windows' frames when they change
// (several changes are shown once) and turns the X input into window input (WindowInput).
// Without a display, or with KELVOR_HEADLESS=1, the calls do nothing and programs run headless.

#include <windows.h>

namespace kelvor {

class X11Display {
public:
    // A top-level window was shown, hidden, resized, renamed, destroyed or drew a new frame.
    static void windowChanged(HWND topLevel);
    // Brings the window's X window to the front.
    static void raise(HWND topLevel);
    // The X window that shows the window, 0 while there is none (for tests).
    static unsigned long xWindowOf(HWND topLevel);
};

}  // namespace kelvor
