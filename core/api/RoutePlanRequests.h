// What the core asks of the route plan handler (handler 500).
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"

namespace kelvor {

class Location;

class RoutePlanRequests {
public:
    virtual ~RoutePlanRequests() = default;

    // Requests a planned route in mode 0 or 1.
    virtual void requestRoute(int32_t mode, const SharedRef<Location>& origin,
                              const SharedRef<Location>& destination) = 0;
    // Cancels the request in flight and clears the plan.
    virtual void reset(int32_t value) = 0;
};

}  // namespace kelvor
