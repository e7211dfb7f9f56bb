// Something the core runs later: after the user answered the route question, or once the open
// dialog was left. The core owns the action from the moment it is handed over and frees it
// after its run, or without running it when the user declines.
#pragma once

#include <cstdint>

namespace kelvor {

class CoreAction {
public:
    virtual ~CoreAction() = default;

    // The two values come from whoever releases the action; the core's own actions ignore them.
    virtual void run(int32_t first, int32_t second) = 0;
};

}  // namespace kelvor
