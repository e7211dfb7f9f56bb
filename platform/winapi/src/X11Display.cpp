#include "platform/winapi/src/X11Display.h"

namespace kelvor {

void X11Display::windowChanged(HWND topLevel) { (void)topLevel; }

void X11Display::raise(HWND topLevel) { (void)topLevel; }

unsigned long X11Display::xWindowOf(HWND topLevel) {
    (void)topLevel;
    return 0;
}

}  // namespace kelvor
