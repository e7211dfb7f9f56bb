#pragma once
// The busy cursor shown while a device search runs, and the cursor to put back after it.

#include <cstdint>

namespace kelvor {

class WaitCursor {
public:
    // Shows the wait cursor; the cursor shown before, for restore.
    static uintptr_t show();
    static void restore(uintptr_t previous);
};

}  // namespace kelvor
