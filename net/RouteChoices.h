// Where a route request takes the route options or parameters that the user's settings
// choose. The core implements it.
#pragma once

#include <vector>

#include "net/RouteOption.h"
#include "net/RouteParam.h"

namespace kelvor {

class RouteChoices {
public:
    virtual ~RouteChoices() = default;

    // Each empties the list, then fills it.
    virtual void addRouteOptions(std::vector<RouteOption>& options) const = 0;
    virtual void addRouteParams(std::vector<RouteParam>& params) const = 0;
};

}  // namespace kelvor
