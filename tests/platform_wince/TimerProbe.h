// What the stand-in's window manager holds of a window's timer, read without waiting for it.
// Apart from the suites' own headers, since the stand-in's timer record and the scheduler's
// timer share their name.
#pragma once

#include <windows.h>

namespace kelvor {

// The period of the window's timer id; 0 when no such timer is set.
UINT standInTimerPeriod(HWND window, UINT_PTR id);

}  // namespace kelvor
