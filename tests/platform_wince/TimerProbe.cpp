/*
 * Asks the window manager for a timer's period and turns a failed lookup into 0.
 */
#include "tests/platform_wince/TimerProbe.h"

#include "platform/winapi/src/WindowManager.h"

namespace kelvor {

UINT standInTimerPeriod(HWND window, UINT_PTR id) {
    UINT period = 0;
    return WindowManager::instance().timerPeriod(window, id, period) ? period : 0;
}

}  // namespace kelvor
