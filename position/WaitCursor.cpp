/*
 * Swaps the cursor and carries the replaced handle as an integer, so callers need no Windows
 * types; 0 means that none was shown, and restoring it shows none.
 */
#include "position/WaitCursor.h"

#include <windows.h>

namespace kelvor {

uintptr_t WaitCursor::show() {
    return reinterpret_cast<uintptr_t>(SetCursor(LoadCursorW(nullptr, IDC_WAIT)));
}

void WaitCursor::restore(uintptr_t previous) {
    (void)SetCursor(reinterpret_cast<HCURSOR>(previous));  // answers the wait cursor
}

}  // namespace kelvor
