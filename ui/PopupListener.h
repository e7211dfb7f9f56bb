// What the popup box tells when the user dismisses it (the cancel soft key of its popup mode):
// the screen that opened it hides it and goes on.
#pragma once

#include <cstdint>

namespace kelvor {

class PopupListener {
public:
    virtual ~PopupListener() = default;

    // kind is 1 (dismissed); value is what the dismissing caller passed.
    virtual void onPopupEvent(int32_t kind, int32_t value) = 0;
};

}  // namespace kelvor
