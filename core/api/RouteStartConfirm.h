// What the core asks of the route planning controller (handler 300) before a route starts.
#pragma once

#include <cstdint>

namespace kelvor {

class RouteStartConfirm {
public:
    virtual ~RouteStartConfirm() = default;

    // 0 holds the start back; any other answer lets it go ahead.
    virtual int32_t confirmStart(int32_t mode, int32_t value) = 0;
};

}  // namespace kelvor
